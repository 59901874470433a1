// The plane under the belt: bright where it faces the eye.
varying vec3 normal;
varying vec3 eyeVec;

void main()
{
  vec4 P = gl_ModelViewMatrix * gl_Vertex;
  gl_Position = gl_ProjectionMatrix * P;
  eyeVec = -P.xyz;
  normal = gl_NormalMatrix * gl_Normal;
  gl_TexCoord[0] = gl_MultiTexCoord0;
}
