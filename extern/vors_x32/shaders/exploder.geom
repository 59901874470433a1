#version 150
// Each triangle flies out along its face normal, by an amount that pulses.
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in vec3 gNormal[];
out vec3 vNormal;
out vec3 vView;
uniform mat4 uProj;
uniform float uExplode;
void main() {
  vec3 a = gl_in[0].gl_Position.xyz, b = gl_in[1].gl_Position.xyz, c = gl_in[2].gl_Position.xyz;
  vec3 face = normalize(cross(b - a, c - a));
  vec3 push = face * uExplode;
  for (int i = 0; i < 3; ++i) {
    vec3 p = gl_in[i].gl_Position.xyz + push;
    vNormal = gNormal[i];
    vView = p;
    gl_Position = uProj * vec4(p, 1.0);
    EmitVertex();
  }
  EndPrimitive();
}
