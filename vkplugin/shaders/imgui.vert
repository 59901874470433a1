#version 450
// ImGui's vertices: positions in display pixels, placed in clip space by the
// pushed scale and translation (ImGui's y grows downwards, as Vulkan's does).
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;

layout(push_constant) uniform uPushConstant {
  vec2 uScale;
  vec2 uTranslate;
} pc;

layout(location = 0) out vec4 vColor;
layout(location = 1) out vec2 vUV;

void main() {
  vColor = aColor;
  vUV = aUV;
  gl_Position = vec4(aPos * pc.uScale + pc.uTranslate, 0.0, 1.0);
}
