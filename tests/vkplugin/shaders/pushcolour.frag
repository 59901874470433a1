#version 450
// The uniform buffer's colour (binding 0) plus the push-constant colour
// (offset 64, fragment stage).
layout(binding = 0) uniform Material {
  vec4 colour;
} material;
layout(push_constant) uniform Tint {
  layout(offset = 64) vec4 colour;
} tint;
layout(location = 0) out vec4 result;
void main() {
  result = material.colour + tint.colour;
}
