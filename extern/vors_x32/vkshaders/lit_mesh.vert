#version 450
// A mesh turned by the push constant's angle (turn.x, about the vertical
// axis, then tilted towards the camera by turn.z) and seen through the
// scene's camera; turn.y is the frame's width / height. Outputs are in view
// space for the lighting.
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 texcoord;
layout(location = 2) in vec4 normal;
layout(location = 3) in vec4 colour;
layout(set = 0, binding = 0) uniform Scene {
  mat4 view;
  mat4 projection;  // for a square frame; x is divided by the aspect here
  vec4 lightPosition;  // view space
  vec4 lightColour;
  vec4 ambient;
  vec4 specular;  // rgb, shininess in w
} scene;
layout(push_constant) uniform Turn {
  vec4 turn;
  vec4 lightOffset;  // view space, added to the scene's light
} pc;
layout(location = 0) out vec3 viewPosition;
layout(location = 1) out vec3 viewNormal;
layout(location = 2) out vec3 baseColour;
layout(location = 3) out vec2 uv;
layout(location = 4) out vec3 viewTangent;

mat3 turnMatrix(float angle, float t) {
  float c = cos(angle), s = sin(angle);
  mat3 spin = mat3(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c);
  mat3 tilt = mat3(1.0, 0.0, 0.0, 0.0, cos(t), sin(t), 0.0, -sin(t), cos(t));
  return tilt * spin;
}

void main() {
  mat3 model = turnMatrix(pc.turn.x, pc.turn.z);
  mat3 toView = mat3(scene.view) * model;
  vec4 p = scene.view * vec4(model * position.xyz, 1.0);
  viewPosition = p.xyz;
  viewNormal = toView * normal.xyz;
  viewTangent = toView * vec3(1.0, 0.0, 0.0);
  baseColour = colour.rgb;
  uv = texcoord.xy;
  gl_Position = scene.projection * p;
  gl_Position.x /= max(pc.turn.y, 0.01);
}
