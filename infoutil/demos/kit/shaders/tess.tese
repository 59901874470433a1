layout(triangles, equal_spacing, ccw) in;
in vec4 Colors[];
out vec4 Vertex_Color;

void main() {
  vec3 w = gl_TessCoord;
  gl_Position = w.x * gl_in[0].gl_Position + w.y * gl_in[1].gl_Position + w.z * gl_in[2].gl_Position;
  Vertex_Color = w.x * Colors[0] + w.y * Colors[1] + w.z * Colors[2];
}
