#version 150
// Mesh exploder, first stage: positions and normals in view space.
in vec3 position;
in vec3 normal;
out vec3 gNormal;
uniform mat4 uModelView;
void main() {
  gNormal = mat3(uModelView) * normal;
  gl_Position = uModelView * vec4(position, 1.0);
}
