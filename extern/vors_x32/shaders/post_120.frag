#version 120
// Second pass of the multipass scenes: the first pass's picture, softened at
// its edges, with a gentle vignette and film grain.
uniform vec3 iResolution;
uniform float iTime;
uniform sampler2D iChannel0;

void main() {
  vec2 uv = gl_FragCoord.xy / iResolution.xy;
  vec2 px = 1.0 / iResolution.xy;
  vec3 c = texture2D(iChannel0, uv).rgb * 0.6;
  c += (texture2D(iChannel0, uv + vec2(px.x, 0.0)).rgb + texture2D(iChannel0, uv - vec2(px.x, 0.0)).rgb +
        texture2D(iChannel0, uv + vec2(0.0, px.y)).rgb + texture2D(iChannel0, uv - vec2(0.0, px.y)).rgb) * 0.1;
  float vignette = 0.35 + 0.65 * pow(16.0 * uv.x * uv.y * (1.0 - uv.x) * (1.0 - uv.y), 0.25);
  float grain = fract(sin(dot(uv + iTime, vec2(12.9898, 78.233))) * 43758.5453) * 0.04;
  gl_FragColor = vec4(c * vignette + grain, 1.0);
}
