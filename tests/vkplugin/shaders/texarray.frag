#version 450
// One of three textures at binding 0, chosen by the pushed index.
layout(push_constant) uniform Push {
  vec2 uv_min;
  vec2 uv_max;
  int index;
} pc;
layout(binding = 0) uniform sampler2D tex[3];
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main() { color = texture(tex[pc.index], uv); }
