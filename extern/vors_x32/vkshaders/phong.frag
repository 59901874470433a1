#version 450
// Phong lighting per fragment: ambient, diffuse and a white specular
// highlight from one point light.
layout(set = 0, binding = 0) uniform Scene {
  mat4 view;
  mat4 projection;
  vec4 lightPosition;
  vec4 lightColour;
  vec4 ambient;
  vec4 specular;
} scene;
layout(push_constant) uniform Turn {
  vec4 turn;
  vec4 lightOffset;
} pc;
layout(location = 0) in vec3 viewPosition;
layout(location = 1) in vec3 viewNormal;
layout(location = 2) in vec3 baseColour;
layout(location = 3) in vec2 uv;
layout(location = 4) in vec3 viewTangent;
layout(location = 0) out vec4 fragColour;
void main() {
  vec3 n = normalize(viewNormal);
  vec3 l = normalize(scene.lightPosition.xyz + pc.lightOffset.xyz - viewPosition);
  vec3 v = normalize(-viewPosition);
  vec3 r = reflect(-l, n);
  float diffuse = max(dot(n, l), 0.0);
  float highlight = diffuse > 0.0 ? pow(max(dot(r, v), 0.0), scene.specular.w) : 0.0;
  vec3 c = scene.ambient.rgb * baseColour + diffuse * scene.lightColour.rgb * baseColour +
           highlight * scene.specular.rgb;
  fragColour = vec4(c, 1.0);
}
