#version 150
// Geometry instancing: one draw call, each instance placed on a grid from its
// index and turned by its own angle.
in vec3 position;
in vec3 normal;
in vec2 uv;
out vec3 vNormal;
out vec3 vView;
out vec2 vUv;
out vec3 vTint;
uniform mat4 uView;
uniform mat4 uProj;
uniform int uGrid;
uniform float uTime;
void main() {
  int ix = gl_InstanceID % uGrid;
  int iz = gl_InstanceID / uGrid;
  vec3 offset = vec3(float(ix) - 0.5 * float(uGrid - 1), 0.0, float(iz) - 0.5 * float(uGrid - 1)) * 1.6;
  float a = uTime + float(gl_InstanceID) * 0.37;
  mat3 rot = mat3(cos(a), 0.0, -sin(a), 0.0, 1.0, 0.0, sin(a), 0.0, cos(a));
  offset.y = 0.6 * sin(uTime * 2.0 + float(ix + iz) * 0.5);
  vec4 p = uView * vec4(rot * position + offset, 1.0);
  vNormal = mat3(uView) * (rot * normal);
  vView = p.xyz;
  vUv = uv;
  vTint = vec3(0.3 + 0.7 * float(ix) / float(uGrid), 0.4, 0.3 + 0.7 * float(iz) / float(uGrid));
  gl_Position = uProj * p;
}
