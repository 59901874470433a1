#version 150
// Environment sphere mapping: the view-space reflection vector picks a texel
// of the sphere map.
in vec3 position;
in vec3 normal;
out vec2 vMapUv;
uniform mat4 uModelView;
uniform mat4 uProj;
void main() {
  vec4 p = uModelView * vec4(position, 1.0);
  vec3 n = normalize(mat3(uModelView) * normal);
  vec3 r = reflect(normalize(p.xyz), n);
  float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
  vMapUv = r.xy / m + 0.5;
  gl_Position = uProj * p;
}
