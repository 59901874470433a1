#version 150
// Lit mesh: normals and positions in view space for per-pixel lighting.
in vec3 position;
in vec3 normal;
in vec2 uv;
out vec3 vNormal;
out vec3 vView;
out vec2 vUv;
uniform mat4 uModelView;
uniform mat4 uProj;
void main() {
  vec4 p = uModelView * vec4(position, 1.0);
  vNormal = mat3(uModelView) * normal;
  vView = p.xyz;
  vUv = uv;
  gl_Position = uProj * p;
}
