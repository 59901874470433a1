// Radial blur around blurCenter added to the picture, then the exposure.
uniform sampler2D tex;
uniform float exposure;
uniform float brightThreshold;
uniform float blurStart;
uniform float blurWidth;
uniform int blurSamples;
uniform vec2 blurCenter;
uniform float radialBlurFactor;

void main() {
  vec2 st = gl_TexCoord[0].st;
  float steps = max(float(blurSamples - 1), 1.0);
  vec4 c = vec4(0.0);
  for (int i = 0; i < blurSamples; ++i) {
    float scale = blurStart + blurWidth * float(i) / steps;
    c += texture2D(tex, (st - blurCenter) * scale + blurCenter);
  }
  c /= max(float(blurSamples), 1.0);
  vec4 colour = texture2D(tex, st) + c * radialBlurFactor;
  gl_FragColor = colour * exposure * (exposure / brightThreshold + 1.0) / (exposure + 1.0);
}
