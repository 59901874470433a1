// Diffuse and specular light; the defines give the light's diffuse colour,
// its specular colour, the material's diffuse colour and NORMAL_SIGN (-1 for normals that point
// away from the lit side).
in vec4 Vertex_Normal;
in vec3 EyeVec;
in vec3 LightDir;
uniform vec4 matDiffuse;
out vec4 Out_Color;

void main() {
  const vec4 materialSpecular = vec4(0.9, 0.9, 0.9, 1.0);
  vec3 N = normalize(Vertex_Normal.xyz);
  vec3 L = normalize(LightDir);
  float lambert = NORMAL_SIGN * dot(N, L);
  if (lambert > 0.0) {
    vec3 R = reflect(-L, N);
    vec3 E = normalize(EyeVec);
    float specular = pow(max(dot(R, E), 0.0), 90.0);
    Out_Color = LIGHT_DIFFUSE * MATERIAL_DIFFUSE * lambert + LIGHT_SPECULAR * materialSpecular * specular * lambert;
  } else {
    Out_Color = vec4(0.0);
  }
}
