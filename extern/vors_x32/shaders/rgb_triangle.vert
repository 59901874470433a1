#version 150
// Corners of the triangle with their colours, turned about the view axis.
in vec3 position;
in vec3 normal;
out vec3 vColour;
uniform float uAngle;
void main() {
  float c = cos(uAngle), s = sin(uAngle);
  vec2 p = mat2(c, s, -s, c) * position.xy;
  vColour = normal;  // the colour rides in the normal slot
  gl_Position = vec4(p, 0.0, 1.0);
}
