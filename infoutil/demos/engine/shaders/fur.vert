// Furry cube: one shell of the fur, pushed out along the normals.
uniform mat4 mv; // the camera's view matrix
uniform float FurLength;
uniform float UVScale;
uniform float Layer;

varying vec3 normal;
varying vec3 lightDir0;
varying vec3 lightDir1;

void main() {
  vec4 p = vec4(gl_Vertex.xyz + gl_Normal * FurLength, 1.0);
  gl_TexCoord[0] = gl_MultiTexCoord0 * UVScale;
  gl_Position = gl_ModelViewProjectionMatrix * p;
  vec4 eyePos = gl_ModelViewMatrix * p;
  // Lit from two fixed points of the world, whatever the engine lights do.
  lightDir0 = (mv * vec4(20.0, 150.0, 100.0, 1.0) - eyePos).xyz;
  lightDir1 = (mv * vec4(-20.0, -150.0, 100.0, 1.0) - eyePos).xyz;
  normal = gl_NormalMatrix * gl_Normal;
}
