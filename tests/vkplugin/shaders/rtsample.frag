#version 450
// The colour attachment of a render target bound at binding 0.
layout(binding = 0) uniform sampler2D target;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 color;
void main() { color = texture(target, uv); }
