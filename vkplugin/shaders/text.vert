#version 450
// Text quads of the core library's font: x in pixels from the left, y in
// pixels upwards from the top edge (so negative on screen). Scale and
// translation give OpenGL-style clip space, flipped here for Vulkan.
layout(location = 0) in vec4 vposition;
layout(location = 1) in vec4 vtexcoord;
layout(location = 3) in vec4 vcolor;

layout(push_constant) uniform uPushConstant {
  vec2 uScale;
  vec2 uTranslate;
} pc;

layout(location = 0) out vec4 v_color;
layout(location = 1) out vec2 v_texcoord;

void main() {
  v_color = vcolor;
  v_texcoord = vtexcoord.xy;
  vec2 p = vposition.xy * pc.uScale + pc.uTranslate;
  gl_Position = vec4(p.x, -p.y, 0.0, 1.0);
}
