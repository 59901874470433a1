#version 450
// A six-pointed star turning about the centre of the frame, made from the
// vertex index alone: twelve triangles from the centre to the rim, whose
// points alternate between the star's tips and the notches between them.
layout(location = 0) uniform float uAngle;
layout(location = 1) uniform float uAspect;  // width / height

layout(location = 0) out vec3 vColour;

const float kPi = 3.14159265;

vec3 hue(float h) {
  return clamp(abs(mod(h * 6.0 + vec3(0.0, 4.0, 2.0), 6.0) - 3.0) - 1.0, 0.0, 1.0);
}

void main() {
  int triangle = gl_VertexID / 3;
  int corner = gl_VertexID % 3;
  vec2 p = vec2(0.0);
  vColour = vec3(1.0, 1.0, 0.9);
  if (corner != 0) {
    int rim = triangle + corner - 1;
    float a = uAngle + float(rim) * kPi / 6.0;
    float radius = (rim % 2 == 0) ? 0.85 : 0.38;
    p = radius * vec2(cos(a), sin(a));
    vColour = hue(float(rim / 2) / 6.0);
  }
  gl_Position = vec4(p.x / max(uAspect, 1.0), p.y * min(uAspect, 1.0), 0.0, 1.0);
}
