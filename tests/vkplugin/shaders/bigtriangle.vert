#version 450
// One triangle that covers the whole framebuffer, wound clockwise on screen
// (top-left, then right, then down).
void main() {
  const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  gl_Position = vec4(corners[gl_VertexIndex], 0.5, 1.0);
}
