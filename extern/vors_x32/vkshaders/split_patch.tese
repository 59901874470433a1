#version 450
// Places and colours each generated vertex by its barycentric coordinates.
layout(triangles, equal_spacing, cw) in;
layout(location = 0) in vec3 colourIn[];
layout(location = 0) out vec3 colour;
void main() {
  vec3 t = gl_TessCoord;
  gl_Position = t.x * gl_in[0].gl_Position + t.y * gl_in[1].gl_Position + t.z * gl_in[2].gl_Position;
  colour = t.x * colourIn[0] + t.y * colourIn[1] + t.z * colourIn[2];
}
