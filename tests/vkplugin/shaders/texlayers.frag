#version 450
// One layer of the array texture at binding 0, chosen by the pushed index.
layout(push_constant) uniform Push {
  vec2 uv_min;
  vec2 uv_max;
  int index;
} pc;
layout(binding = 0) uniform sampler2DArray tex;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main() { color = texture(tex, vec3(uv, float(pc.index))); }
