#version 120
// Rain forest, first pass: rows of trees as noisy silhouettes in a misty
// green valley, with falling rain streaks.
uniform vec3 iResolution;
uniform float iTime;

float hash(float n) { return fract(sin(n) * 43758.5453); }
float noise(float x) {
  float i = floor(x), f = fract(x);
  return mix(hash(i), hash(i + 1.0), f * f * (3.0 - 2.0 * f));
}

void main() {
  vec2 uv = gl_FragCoord.xy / iResolution.xy;
  vec3 colour = mix(vec3(0.75, 0.85, 0.8), vec3(0.35, 0.55, 0.6), uv.y);
  for (int layer = 0; layer < 5; ++layer) {
    float depth = float(layer) / 4.0;
    float x = uv.x * (3.0 + depth * 6.0) + iTime * 0.05 * (1.0 + depth) + float(layer) * 17.0;
    float canopy = 0.25 + 0.45 * (1.0 - depth) + 0.12 * noise(x * 3.0) + 0.06 * noise(x * 11.0);
    if (uv.y < canopy) {
      vec3 leaves = mix(vec3(0.05, 0.25, 0.08), vec3(0.25, 0.45, 0.25), depth);
      colour = mix(leaves, colour, depth * 0.6);
    }
  }
  float rain = step(0.97, hash(floor(uv.x * 160.0)) * fract(uv.y * 3.0 + iTime * 2.5 + hash(floor(uv.x * 160.0))));
  colour += vec3(0.15) * rain;
  gl_FragColor = vec4(colour, 1.0);
}
