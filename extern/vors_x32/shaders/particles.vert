#version 430
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 velocity;
out vec3 vColour;
void main() {
  float speed = length(velocity.xyz);
  vColour = mix(vec3(0.2, 0.4, 1.0), vec3(1.0, 0.7, 0.2), clamp(speed * 0.5, 0.0, 1.0));
  gl_PointSize = 2.0;
  gl_Position = vec4(position.xy, 0.0, 1.0);
}
