#version 120
// A full scene for the radial blur: bright rings and dots turning round the
// centre on a dark ground.
uniform vec3 iResolution;
uniform float iTime;

void main() {
  vec2 uv = (gl_FragCoord.xy - 0.5 * iResolution.xy) / iResolution.y;
  vec3 colour = vec3(0.02, 0.02, 0.05);
  for (int i = 0; i < 6; ++i) {
    float a = iTime * (0.5 + 0.1 * float(i)) + float(i) * 1.047;
    vec2 c = vec2(cos(a), sin(a)) * (0.15 + 0.05 * float(i));
    float d = length(uv - c);
    vec3 tint = 0.5 + 0.5 * cos(vec3(0.0, 2.0, 4.0) + float(i));
    colour += tint * 0.02 / (d * d + 0.002);
  }
  float ring = abs(length(uv) - 0.4 - 0.05 * sin(iTime * 2.0));
  colour += vec3(1.0, 0.6, 0.2) * 0.004 / (ring + 0.004);
  gl_FragColor = vec4(min(colour, vec3(1.0)), 1.0);
}
