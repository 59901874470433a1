#version 450
// The test triangle: OpenGL-style clip-space positions, y flipped for Vulkan.
layout(location = 0) in vec4 vposition;
layout(location = 1) in vec4 vtexcoord;
layout(location = 2) in vec4 vnormal;
layout(location = 3) in vec4 vcolor;

layout(location = 0) out vec4 v_color;

void main() {
  v_color = vcolor;
  gl_Position = vec4(vposition.x, -vposition.y, vposition.z, vposition.w);
}
