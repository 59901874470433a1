#version 450
// A horizontal line across the middle row of the framebuffer.
void main() {
  const vec2 ends[2] = vec2[](vec2(-1.0, 0.0), vec2(1.0, 0.0));
  gl_Position = vec4(ends[gl_VertexIndex], 0.5, 1.0);
}
