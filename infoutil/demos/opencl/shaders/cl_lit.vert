// Lit mesh of the OpenCL demos: the torus of the post-processing demo and the
// deformed surface. LIGHT_POSITION (world space) comes as a define.
in vec4 In_Position;
in vec4 In_Normal;
uniform mat4 WorldMatrix;
uniform mat4 ViewMatrix;
uniform mat4 ProjectionMatrix;
out vec4 Vertex_Normal;
out vec3 EyeVec;
out vec3 LightDir;

void main() {
  mat4 modelView = ViewMatrix * WorldMatrix;
  vec4 vertex = modelView * In_Position;
  gl_Position = ProjectionMatrix * vertex;
  Vertex_Normal = vec4(mat3(modelView) * In_Normal.xyz, 0.0);
  EyeVec = -vertex.xyz;
  LightDir = (ViewMatrix * LIGHT_POSITION).xyz - vertex.xyz;
}
