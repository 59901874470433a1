// One three-vertex patch; the subdivision levels come from the demo.
layout(vertices = 3) out;
uniform float tessLevelOuter;
uniform float tessLevelInner;
out vec4 Colors[];

void main() {
  vec4 p = gl_in[gl_InvocationID].gl_Position;
  gl_out[gl_InvocationID].gl_Position = p;
  float y = (1.0 + sin(p.y)) * 0.5;
  Colors[gl_InvocationID] = vec4(1.0 - y, y, 0.0, 1.0);
  gl_TessLevelOuter[0] = tessLevelOuter;
  gl_TessLevelOuter[1] = tessLevelOuter;
  gl_TessLevelOuter[2] = tessLevelOuter;
  gl_TessLevelInner[0] = tessLevelInner;
}
