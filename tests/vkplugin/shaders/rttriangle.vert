#version 450
// One triangle around the centre of the framebuffer, its corners left clear,
// from the vertex index alone.
void main() {
  const vec2 corners[3] = vec2[](vec2(-0.75, -0.75), vec2(0.75, -0.75), vec2(0.0, 0.75));
  gl_Position = vec4(corners[gl_VertexIndex], 0.5, 1.0);
}
