#version 150
in vec3 vNormal;
in vec3 vView;
out vec4 fragColour;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 l = normalize(vec3(-0.5, 0.7, 0.6));
  float diffuse = max(dot(n, l), 0.0);
  float highlight = pow(max(dot(reflect(-l, n), normalize(-vView)), 0.0), 20.0);
  fragColour = vec4(vec3(0.95, 0.55, 0.15) * (0.15 + 0.85 * diffuse) + vec3(0.7) * highlight, 1.0);
}
