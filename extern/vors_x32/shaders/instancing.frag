#version 150
in vec3 vNormal;
in vec3 vView;
in vec2 vUv;
in vec3 vTint;
out vec4 fragColour;
void main() {
  vec3 n = normalize(vNormal);
  vec3 l = normalize(vec3(-0.4, 0.8, 0.5));
  float diffuse = max(dot(n, l), 0.0);
  float highlight = pow(max(dot(reflect(-l, n), normalize(-vView)), 0.0), 24.0);
  fragColour = vec4(vTint * (0.15 + 0.85 * diffuse) + vec3(0.6) * highlight, 1.0);
}
