#version 400
// New vertices of the quad patch, lifted by travelling waves.
layout(quads, equal_spacing, cw) in;
out vec3 vNormal;
out vec3 vView;
out float vHeight;
uniform mat4 uModelView;
uniform mat4 uProj;
uniform float uTime;
uniform float uAmplitude;

float height(vec2 p) {
  return uAmplitude * (sin(p.x * 3.0 + uTime * 2.0) * 0.5 + cos(p.y * 2.5 + uTime * 1.3) * 0.5);
}

void main() {
  vec3 a = mix(gl_in[0].gl_Position.xyz, gl_in[1].gl_Position.xyz, gl_TessCoord.x);
  vec3 b = mix(gl_in[3].gl_Position.xyz, gl_in[2].gl_Position.xyz, gl_TessCoord.x);
  vec3 p = mix(a, b, gl_TessCoord.y);
  p.y = height(p.xz);
  float e = 0.02;
  vec3 n = normalize(vec3(height(p.xz - vec2(e, 0.0)) - height(p.xz + vec2(e, 0.0)), 2.0 * e,
                          height(p.xz - vec2(0.0, e)) - height(p.xz + vec2(0.0, e))));
  vec4 v = uModelView * vec4(p, 1.0);
  vNormal = mat3(uModelView) * n;
  vView = v.xyz;
  vHeight = p.y;
  gl_Position = uProj * v;
}
