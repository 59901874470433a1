// Bright pass: only what is brighter than the threshold stays.
uniform sampler2D tex;
uniform float brightThreshold;

void main() {
  vec4 colour = texture2D(tex, gl_TexCoord[0].st);
  float lum = dot(vec4(0.30, 0.59, 0.11, 0.0), colour);
  gl_FragColor = lum > brightThreshold ? colour : vec4(0.0);
}
