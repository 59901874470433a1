#version 120
// Second pass: a radial blur of the whole first-pass picture towards its
// centre, added over the sharp picture.
uniform vec3 iResolution;
uniform float iTime;
uniform sampler2D iChannel0;

void main() {
  vec2 uv = gl_FragCoord.xy / iResolution.xy;
  vec2 toCentre = vec2(0.5) - uv;
  vec3 sum = vec3(0.0);
  float strength = 0.25 + 0.1 * sin(iTime);
  for (int i = 0; i < 16; ++i) {
    float s = float(i) / 16.0 * strength;
    sum += texture2D(iChannel0, uv + toCentre * s).rgb;
  }
  vec3 sharp = texture2D(iChannel0, uv).rgb;
  gl_FragColor = vec4(sharp * 0.5 + sum / 16.0 * 0.8, 1.0);
}
