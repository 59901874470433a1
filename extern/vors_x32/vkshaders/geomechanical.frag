#version 450
// Three meshing gears turning over a dark plate, shaded as brushed metal
// with a light from the upper left. frame.xy is the frame's size in pixels,
// frame.z the time in seconds.
layout(push_constant) uniform Frame {
  vec4 frame;
} pc;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 fragColour;

// Signed distance to a gear (negative inside) and the angle at the point.
float gear(vec2 p, vec2 centre, float radius, float teeth, float angle) {
  vec2 d = p - centre;
  float a = atan(d.y, d.x) - angle;
  float tooth = smoothstep(-0.25, 0.25, cos(a * teeth)) * 0.06;
  float rim = length(d) - (radius + tooth);
  float hub = 0.22 * radius - length(d);
  return max(rim, hub);
}

vec3 metal(vec2 p, vec2 centre, float dist, vec3 tint) {
  vec2 d = p - centre;
  vec2 lightDir = normalize(vec2(-0.6, 0.8));
  float rings = 0.5 + 0.5 * sin(length(d) * 160.0);
  float edge = smoothstep(0.0, 0.03, -dist);  // bevel: darker at the rim
  float facing = 0.55 + 0.45 * dot(normalize(d + 1e-4), lightDir);
  return tint * (0.35 + 0.65 * edge * facing) + vec3(0.06) * rings;
}

void main() {
  vec2 res = max(pc.frame.xy, vec2(1.0));
  float t = pc.frame.z;
  vec2 p = (uv * 2.0 - 1.0) * vec2(res.x / res.y, -1.0);
  // Gear ratios keep the teeth in mesh: angle * teeth is the same for all.
  const vec2 centres[3] = vec2[](vec2(-0.42, 0.1), vec2(0.38, 0.36), vec2(0.12, -0.56));
  const float radii[3] = float[](0.5, 0.3, 0.3);
  const float teeth[3] = float[](20.0, 12.0, 12.0);
  const vec3 tints[3] = vec3[](vec3(0.85, 0.65, 0.3), vec3(0.75, 0.78, 0.82), vec3(0.72, 0.5, 0.35));
  vec3 c = mix(vec3(0.07, 0.08, 0.1), vec3(0.16, 0.17, 0.2), uv.y);
  for (int i = 0; i < 3; ++i) {
    float dir = i == 0 ? 1.0 : -1.0;
    float angle = dir * t * 0.6 * 20.0 / teeth[i] + (i == 0 ? 0.0 : 3.14159 / teeth[i]);
    float d = gear(p, centres[i], radii[i], teeth[i], angle);
    float shadow = gear(p - vec2(0.03, -0.03), centres[i], radii[i], teeth[i], angle);
    c *= mix(0.55, 1.0, smoothstep(0.0, 0.04, shadow));
    c = mix(c, metal(p, centres[i], d, tints[i]), 1.0 - smoothstep(0.0, 0.006, d));
  }
  fragColour = vec4(c, 1.0);
}
