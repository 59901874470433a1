#version 450
// Two triangles covering the framebuffer, with texture coordinates running
// from (0, 0) at the top-left to (1, 1) at the bottom-right.
layout(location = 0) out vec2 uv;
void main() {
  const vec2 corners[6] = vec2[](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0),
                                 vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));
  uv = corners[gl_VertexIndex] * 0.5 + 0.5;
  gl_Position = vec4(corners[gl_VertexIndex], 0.5, 1.0);
}
