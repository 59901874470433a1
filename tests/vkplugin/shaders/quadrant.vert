#version 450
// Two triangles covering the top-left quarter of the framebuffer, from the
// vertex index alone (no vertex buffer).
void main() {
  const vec2 corners[6] = vec2[](vec2(-1.0, -1.0), vec2(0.0, -1.0), vec2(0.0, 0.0),
                                 vec2(-1.0, -1.0), vec2(0.0, 0.0), vec2(-1.0, 0.0));
  gl_Position = vec4(corners[gl_VertexIndex], 0.5, 1.0);
}
