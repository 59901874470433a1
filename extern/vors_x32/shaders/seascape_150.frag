#version 150
// A sea under an evening sky: a height field of travelling waves, found by a
// short march along each view ray, lit by the sun and the sky it reflects.
uniform vec3 iResolution;
uniform float iTime;
out vec4 fragColour;

float waves(vec2 p) {
  float h = 0.0, amp = 0.5, freq = 0.6;
  for (int i = 0; i < 4; ++i) {
    h += amp * sin(p.x * freq + iTime * (1.0 + float(i) * 0.3)) * cos(p.y * freq * 0.8 - iTime * 0.7);
    p = mat2(0.8, 0.6, -0.6, 0.8) * p * 1.9;
    amp *= 0.45;
    freq *= 1.1;
  }
  return h * 0.6;
}

vec3 sky(vec3 d) {
  vec3 c = mix(vec3(0.95, 0.6, 0.35), vec3(0.2, 0.35, 0.7), clamp(d.y * 3.0, 0.0, 1.0));
  float sun = pow(max(dot(d, normalize(vec3(0.0, 0.15, 1.0))), 0.0), 200.0);
  return c + vec3(1.0, 0.8, 0.5) * sun;
}

void main() {
  vec2 uv = (gl_FragCoord.xy - 0.5 * iResolution.xy) / iResolution.y;
  vec3 eye = vec3(0.0, 2.5, iTime * 2.0);
  vec3 dir = normalize(vec3(uv.x, uv.y - 0.2, 1.2));
  vec3 colour = sky(dir);
  if (dir.y < 0.0) {
    float t = (eye.y - 0.5) / -dir.y;
    for (int i = 0; i < 24; ++i) {
      vec3 p = eye + dir * t;
      float d = p.y - waves(p.xz);
      if (abs(d) < 0.01) break;
      t += d * 0.7 / max(-dir.y, 0.2);
    }
    vec3 p = eye + dir * t;
    vec2 e = vec2(0.05, 0.0);
    vec3 n = normalize(vec3(waves(p.xz - e.xy) - waves(p.xz + e.xy), 2.0 * e.x,
                            waves(p.xz - e.yx) - waves(p.xz + e.yx)));
    float fresnel = pow(1.0 - max(dot(n, -dir), 0.0), 3.0);
    vec3 water = vec3(0.0, 0.12, 0.18) + vec3(0.1, 0.2, 0.18) * max(p.y + 0.6, 0.0);
    colour = mix(water, sky(reflect(dir, n)), fresnel * 0.8 + 0.1);
    colour = mix(colour, sky(dir), clamp(t / 80.0, 0.0, 1.0));
  }
  fragColour = vec4(pow(colour, vec3(0.85)), 1.0);
}
