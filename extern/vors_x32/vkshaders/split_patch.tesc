#version 450
// Splits the triangle patch by the levels of the push constant: levels.x
// outer, levels.y inner (after the vertex stage's turn).
layout(vertices = 3) out;
layout(push_constant) uniform Levels {
  vec4 turn;
  vec4 levels;
} pc;
layout(location = 0) in vec3 colourIn[];
layout(location = 0) out vec3 colourOut[];
void main() {
  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
  colourOut[gl_InvocationID] = colourIn[gl_InvocationID];
  if (gl_InvocationID == 0) {
    gl_TessLevelOuter[0] = pc.levels.x;
    gl_TessLevelOuter[1] = pc.levels.x;
    gl_TessLevelOuter[2] = pc.levels.x;
    gl_TessLevelInner[0] = pc.levels.y;
  }
}
