#version 450
// Places each generated vertex by its barycentric coordinates.
layout(triangles, equal_spacing, cw) in;
void main() {
  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +
                gl_TessCoord.z * gl_in[2].gl_Position;
}
