#version 450
// A red-green-blue triangle from the vertex index alone (no mesh), turned by
// turn.x radians and kept in shape by turn.y, the frame's width / height.
layout(push_constant) uniform Turn {
  vec4 turn;
} pc;
layout(location = 0) out vec3 colour;
void main() {
  const vec2 corners[3] = vec2[](vec2(0.0, -0.8), vec2(0.69, 0.4), vec2(-0.69, 0.4));
  const vec3 colours[3] = vec3[](vec3(1.0, 0.1, 0.1), vec3(0.1, 1.0, 0.1), vec3(0.1, 0.1, 1.0));
  float c = cos(pc.turn.x), s = sin(pc.turn.x);
  vec2 p = mat2(c, s, -s, c) * corners[gl_VertexIndex];
  p.x /= max(pc.turn.y, 0.01);
  gl_Position = vec4(p, 0.5, 1.0);
  colour = colours[gl_VertexIndex];
}
