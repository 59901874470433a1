// Per-pixel lighting of the torus by NUM_LIGHTS point lights: the vertex
// stage hands each light's direction and the eye vector on, in view space.
#define NUM_LIGHTS 13

in vec4 In_Position;
in vec4 In_Normal;
in vec4 In_Color;
#ifdef LIGHT_LOOP_CONSTANT
#define LIGHT_COUNT NUM_LIGHTS
#else
uniform int numLights;
#define LIGHT_COUNT numLights
#endif
uniform vec4 lightsPosition[NUM_LIGHTS];
uniform mat4 WorldMatrix;
uniform mat4 ViewMatrix;
uniform mat4 ProjectionMatrix;

out vec3 Vertex_Normal;
out vec3 EyeVec;
out vec3 LightsDir[NUM_LIGHTS];
out vec4 Vertex_Color;

void main() {
  mat4 modelView = ViewMatrix * WorldMatrix;
  gl_Position = ProjectionMatrix * modelView * In_Position;
  Vertex_Normal = mat3(modelView) * In_Normal.xyz;
  vec4 vVertex = modelView * In_Position;
  EyeVec = -vVertex.xyz;
  for (int i = 0; i < LIGHT_COUNT; ++i)
    LightsDir[i] = (ViewMatrix * lightsPosition[i]).xyz - vVertex.xyz;
  Vertex_Color = In_Color;
}
