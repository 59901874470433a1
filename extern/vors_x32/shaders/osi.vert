#version 150
// The information's quad, made from the vertex index (a strip of four
// corners), so no vertex buffer is needed.
uniform vec4 uRect;    // left, top, right, bottom in clip space
uniform vec2 uTexEnd;  // texture coordinate of the bottom-right corner
out vec2 vUv;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  vUv = corner * uTexEnd;
  gl_Position = vec4(mix(uRect.xy, uRect.zw, corner), 0.0, 1.0);
}
