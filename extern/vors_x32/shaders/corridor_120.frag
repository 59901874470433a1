#version 120
// Alien corridor, first pass: a ribbed tunnel marched along the view ray,
// with a pulsing light down its middle.
uniform vec3 iResolution;
uniform float iTime;

float tunnel(vec3 p) {
  float r = length(p.xy + vec2(sin(p.z * 0.3), cos(p.z * 0.25)) * 0.4);
  float ribs = 0.12 * smoothstep(0.6, 1.0, sin(p.z * 4.0));
  return 1.2 - r - ribs;
}

void main() {
  vec2 uv = (gl_FragCoord.xy - 0.5 * iResolution.xy) / iResolution.y;
  vec3 eye = vec3(0.0, 0.0, iTime * 1.5);
  vec3 dir = normalize(vec3(uv, 1.0));
  float t = 0.0;
  for (int i = 0; i < 48; ++i) {
    float d = tunnel(eye + dir * t);
    if (d < 0.005) break;
    t += d * 0.8;
  }
  vec3 p = eye + dir * t;
  float ribs = smoothstep(0.6, 1.0, sin(p.z * 4.0));
  vec3 wall = mix(vec3(0.15, 0.35, 0.2), vec3(0.5, 0.8, 0.4), ribs);
  float glow = 0.6 + 0.4 * sin(iTime * 3.0 + p.z);
  vec3 colour = wall * glow / (1.0 + t * t * 0.04) + vec3(0.1, 0.4, 0.3) * exp(-length(uv) * 3.0);
  gl_FragColor = vec4(colour, 1.0);
}
