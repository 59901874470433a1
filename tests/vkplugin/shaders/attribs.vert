#version 450
// Reads two attributes of the mesh layout (locations 0 and 2).
layout(location = 0) in vec4 position;
layout(location = 2) in vec4 texcoord;
layout(location = 0) out vec2 uv;
void main() {
  uv = texcoord.xy;
  gl_Position = position;
}
