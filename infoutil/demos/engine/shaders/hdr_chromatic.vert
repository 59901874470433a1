// The knot: world-space normal and view vector for the environment lookups,
// clip-space depth for the depth of field.
uniform mat4 ModelWorld4x4;
uniform vec3 eyePos;
varying vec3 N;
varying vec3 E;
varying float depth_z;

void main() {
  gl_Position = ftransform();
  depth_z = gl_Position.z;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  N = mat3(ModelWorld4x4[0].xyz, ModelWorld4x4[1].xyz, ModelWorld4x4[2].xyz) * gl_Normal;
  E = (ModelWorld4x4 * gl_Vertex).xyz - eyePos;
}
