// The planet: fixed-function transform, lit in eye space like the asteroids.
uniform vec4 light_position[2];
uniform mat4 ViewMat4x4;

varying vec3 normal;
varying vec3 eyeVec;
varying vec3 lightDir0;
varying vec3 lightDir1;

void main()
{
  vec4 P = gl_ModelViewMatrix * gl_Vertex;
  gl_Position = gl_ProjectionMatrix * P;
  eyeVec = -P.xyz;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  lightDir0 = (ViewMat4x4 * -light_position[0]).xyz - P.xyz;
  lightDir1 = (ViewMat4x4 * -light_position[1]).xyz - P.xyz;
  normal = gl_NormalMatrix * gl_Normal;
}
