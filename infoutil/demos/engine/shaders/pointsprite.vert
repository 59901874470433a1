// A particle from its start values: texture coordinate 0 carries the
// velocity (xyz) and the age (w); gravity pulls it down, and it fades over
// its life.
uniform float timelife;
void main() {
  vec3 velocity = gl_MultiTexCoord0.xyz;
  float t = gl_MultiTexCoord0.w;
  vec4 position = gl_Vertex + vec4(velocity * t + vec3(0.0, -130.0, 0.0) * t * t / 2.0, 0.0);
  gl_FrontColor = vec4(gl_Color.rgb, 1.0 - t / timelife);
  gl_Position = gl_ModelViewProjectionMatrix * position;
  gl_PointSize = 10.0;
  gl_TexCoord[0] = vec4(gl_MultiTexCoord0.xy, 0.0, 1.0);
}
