#version 400
in vec3 vNormal;
in vec3 vView;
in float vHeight;
out vec4 fragColour;
uniform float uAmplitude;
void main() {
  vec3 n = normalize(vNormal);
  float d = max(dot(n, normalize(vec3(-0.4, 0.8, 0.4))), 0.0);
  float k = uAmplitude > 0.0 ? clamp(vHeight / uAmplitude * 0.5 + 0.5, 0.0, 1.0) : 0.5;
  vec3 base = mix(vec3(0.1, 0.3, 0.8), vec3(0.9, 0.9, 0.6), k);
  fragColour = vec4(base * (0.2 + 0.8 * d), 1.0);
}
