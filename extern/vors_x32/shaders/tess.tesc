#version 400
// Tessellation levels from the scene (animated or fixed).
layout(vertices = 4) out;
uniform float uOuter;
uniform float uInner;
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  if (gl_InvocationID == 0) {
    gl_TessLevelOuter[0] = uOuter;
    gl_TessLevelOuter[1] = uOuter;
    gl_TessLevelOuter[2] = uOuter;
    gl_TessLevelOuter[3] = uOuter;
    gl_TessLevelInner[0] = uInner;
    gl_TessLevelInner[1] = uInner;
  }
}
