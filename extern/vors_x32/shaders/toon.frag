#version 120
varying vec3 vNormal;
uniform float uOutline;
void main() {
  if (uOutline > 0.0) {
    gl_FragColor = vec4(0.02, 0.02, 0.05, 1.0);
    return;
  }
  float d = max(dot(normalize(vNormal), normalize(vec3(-0.4, 0.7, 0.6))), 0.0);
  float band = d > 0.8 ? 1.0 : d > 0.45 ? 0.7 : d > 0.15 ? 0.45 : 0.25;
  gl_FragColor = vec4(vec3(0.2, 0.65, 1.0) * band, 1.0);
}
