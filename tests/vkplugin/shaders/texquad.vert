#version 450
// A quad over the whole viewport. Texture coordinates run from uv_min at
// the top-left corner to uv_max at the bottom-right one.
layout(push_constant) uniform Push {
  vec2 uv_min;
  vec2 uv_max;
  int index;
} pc;
layout(location = 0) out vec2 uv;
void main() {
  const vec2 corners[6] = vec2[](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                                 vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));
  vec2 c = corners[gl_VertexIndex];
  uv = mix(pc.uv_min, pc.uv_max, c);
  gl_Position = vec4(c * 2.0 - 1.0, 0.5, 1.0);
}
