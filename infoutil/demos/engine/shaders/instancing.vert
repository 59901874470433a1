// One asteroid per instance: its rotation (a unit quaternion x, y, z, w) and
// position come from the batch's uniform arrays. INSTANCE_COUNT is defined by
// the program in front of this text, with the version line where the driver
// needs it.
uniform vec4 position[INSTANCE_COUNT];
uniform vec4 rotation[INSTANCE_COUNT];
uniform vec4 light_position[2];
uniform mat4 ViewMat4x4;

varying vec3 normal;
varying vec3 eyeVec;
varying vec3 lightDir0;
varying vec3 lightDir1;

// v turned by the unit quaternion q: the same as the rotation matrix of q
// times v, for a fraction of the work per vertex.
vec3 turn(vec4 q, vec3 v)
{
  return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v);
}

void main()
{
  vec4 q = rotation[gl_InstanceID];
  // model = the rotation with the instance's translation; model-view =
  // ViewMat4x4 x model, applied to the vertex and the normal in two steps.
  vec4 P = ViewMat4x4 * vec4(turn(q, gl_Vertex.xyz) + position[gl_InstanceID].xyz, 1.0);
  gl_Position = gl_ProjectionMatrix * P;
  eyeVec = -P.xyz;
  gl_TexCoord[0] = gl_MultiTexCoord0;
  lightDir0 = (ViewMat4x4 * -light_position[0]).xyz - P.xyz;
  lightDir1 = (ViewMat4x4 * -light_position[1]).xyz - P.xyz;
  normal = (ViewMat4x4 * vec4(turn(q, gl_Normal), 0.0)).xyz;
}
