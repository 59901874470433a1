#version 450
// Phong lighting with the normal taken from a normal map (tangent space,
// stored as 0.5 + 0.5 * n), on a surface whose tangent follows u.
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
layout(set = 0, binding = 1) uniform sampler2D normalMap;
layout(location = 0) in vec3 viewPosition;
layout(location = 1) in vec3 viewNormal;
layout(location = 2) in vec3 baseColour;
layout(location = 3) in vec2 uv;
layout(location = 4) in vec3 viewTangent;
layout(location = 0) out vec4 fragColour;
void main() {
  vec3 n0 = normalize(viewNormal);
  vec3 t = normalize(viewTangent - dot(viewTangent, n0) * n0);
  vec3 b = cross(n0, t);
  vec3 m = texture(normalMap, uv).xyz * 2.0 - 1.0;
  vec3 n = normalize(mat3(t, b, n0) * m);
  vec3 l = normalize(scene.lightPosition.xyz + pc.lightOffset.xyz - viewPosition);
  vec3 v = normalize(-viewPosition);
  float diffuse = max(dot(n, l), 0.0);
  float highlight = diffuse > 0.0 ? pow(max(dot(reflect(-l, n), v), 0.0), scene.specular.w) : 0.0;
  vec3 c = scene.ambient.rgb * baseColour + diffuse * scene.lightColour.rgb * baseColour +
           highlight * scene.specular.rgb;
  fragColour = vec4(c, 1.0);
}
