#version 120
// Soft shadows, lit pass of one light: eye-space vectors for per-pixel
// lighting, and the point's place in the light's shadow map (texture matrix
// 0 takes eye space there).
varying vec4 projCoord;
varying vec3 normal;
varying vec3 eyeVec;
varying vec3 lightDir;

void main() {
  vec4 vertex = gl_ModelViewMatrix * gl_Vertex;
  projCoord = gl_TextureMatrix[0] * vertex;
  normal = gl_NormalMatrix * gl_Normal;
  eyeVec = -vertex.xyz;
  lightDir = gl_LightSource[0].position.xyz - vertex.xyz;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  gl_Position = ftransform();
}
