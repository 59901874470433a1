#version 120
// Cell shading: lighting in a few hard bands; the outline pass pushes the
// back faces out along their normals.
attribute vec3 position;
attribute vec3 normal;
varying vec3 vNormal;
uniform mat4 uModelView;
uniform mat4 uProj;
uniform float uOutline;
void main() {
  vNormal = mat3(uModelView) * normal;
  gl_Position = uProj * (uModelView * vec4(position + normal * uOutline, 1.0));
}
