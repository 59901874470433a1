#version 450
// Glyph coverage sits in the red channel of the glyph texture.
layout(set = 0, binding = 0) uniform sampler2D tex;

layout(location = 0) in vec4 v_color;
layout(location = 1) in vec2 v_texcoord;

layout(location = 0) out vec4 FragColor;

void main() {
  FragColor = vec4(v_color.rgb, v_color.a * texture(tex, v_texcoord).r);
}
