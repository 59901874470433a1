#version 450
// The vertex colour tinted by the font atlas (white where ImGui draws shapes).
layout(set = 0, binding = 0) uniform sampler2D sTexture;

layout(location = 0) in vec4 vColor;
layout(location = 1) in vec2 vUV;

layout(location = 0) out vec4 fColor;

void main() {
  fColor = vColor * texture(sTexture, vUV);
}
