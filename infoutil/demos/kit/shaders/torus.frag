#define NUM_LIGHTS 13

#ifdef LIGHT_LOOP_CONSTANT
#define LIGHT_COUNT NUM_LIGHTS
#else
uniform int numLights;
#define LIGHT_COUNT numLights
#endif
uniform vec4 lightsDiffuse[NUM_LIGHTS];

in vec3 Vertex_Normal;
in vec3 EyeVec;
in vec3 LightsDir[NUM_LIGHTS];
in vec4 Vertex_Color;
out vec4 Out_Color;

const vec4 lightDiffuse = vec4(0.1, 0.1, 0.1, 1.0);
const vec4 materialDiffuse = vec4(0.8, 0.8, 0.8, 1.0);
const vec4 materialSpecular = vec4(0.9, 0.9, 0.9, 1.0);
const float shininess = 90.0;

void main() {
  vec3 N = normalize(Vertex_Normal);
  vec4 colour = vec4(0.0);
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    vec3 L = normalize(LightsDir[i]);
    float lambert = dot(N, L);
    if (lambert > 0.0) {
      colour += lightDiffuse * materialDiffuse * lambert;
      vec3 E = normalize(EyeVec);
      vec3 R = reflect(-L, N);
      float specular = pow(max(dot(R, E), 0.0), shininess);
      colour += lightsDiffuse[i] * materialSpecular * specular * lambert;
    }
  }
  Out_Color = vec4(colour.rgb, 1.0);
}
