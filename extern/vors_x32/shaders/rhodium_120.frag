#version 120
// Rhodium liquid carbon, first pass: metallic blobs that melt into each other,
// marched as a smooth union of moving spheres and lit like polished metal.
uniform vec3 iResolution;
uniform float iTime;

float smin(float a, float b, float k) {
  float h = clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
  return mix(b, a, h) - k * h * (1.0 - h);
}

float field(vec3 p) {
  float d = 10.0;
  for (int i = 0; i < 5; ++i) {
    float fi = float(i);
    vec3 c = vec3(sin(iTime * 0.7 + fi * 1.3), cos(iTime * 0.9 + fi * 2.1), sin(iTime * 0.5 + fi)) * 0.8;
    d = smin(d, length(p - c) - 0.45, 0.4);
  }
  return d;
}

void main() {
  vec2 uv = (gl_FragCoord.xy - 0.5 * iResolution.xy) / iResolution.y;
  vec3 eye = vec3(0.0, 0.0, -3.5);
  vec3 dir = normalize(vec3(uv, 1.5));
  float t = 0.0;
  bool hit = false;
  for (int i = 0; i < 40; ++i) {
    float d = field(eye + dir * t);
    if (d < 0.003) { hit = true; break; }
    t += d;
    if (t > 8.0) break;
  }
  vec3 colour = mix(vec3(0.05, 0.05, 0.07), vec3(0.2, 0.2, 0.25), uv.y + 0.5);
  if (hit) {
    vec3 p = eye + dir * t;
    vec2 e = vec2(0.01, 0.0);
    vec3 n = normalize(vec3(field(p + e.xyy) - field(p - e.xyy), field(p + e.yxy) - field(p - e.yxy),
                            field(p + e.yyx) - field(p - e.yyx)));
    vec3 r = reflect(dir, n);
    float env = 0.5 + 0.5 * r.y;
    float highlight = pow(max(dot(r, normalize(vec3(0.5, 0.8, -0.4))), 0.0), 40.0);
    colour = vec3(0.12, 0.12, 0.14) + vec3(0.55, 0.57, 0.6) * env * env + vec3(1.0) * highlight;
  }
  gl_FragColor = vec4(colour, 1.0);
}
