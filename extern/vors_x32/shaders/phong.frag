#version 150
// Phong lighting with one white light at the viewer's upper left.
in vec3 vNormal;
in vec3 vView;
in vec2 vUv;
out vec4 fragColour;
uniform vec3 uColour;
void main() {
  vec3 n = normalize(vNormal);
  vec3 l = normalize(vec3(-0.5, 0.7, 0.6));
  vec3 v = normalize(-vView);
  vec3 r = reflect(-l, n);
  float diffuse = max(dot(n, l), 0.0);
  float specular = pow(max(dot(r, v), 0.0), 32.0);
  float stripes = 0.85 + 0.15 * step(0.5, fract(vUv.x * 12.0));
  vec3 c = uColour * (0.12 + 0.8 * diffuse) * stripes + vec3(0.9) * specular;
  fragColour = vec4(c, 1.0);
}
