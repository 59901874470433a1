// Depth of field: twelve taps spread by the pixel's circle of confusion. A
// tap nearer than the pixel weighs with the pixel's own blur, so sharp
// foreground edges do not bleed into the blurred background.
uniform sampler2D SceneColorSampler;
uniform sampler2D DepthBlurSampler;
uniform float fMaxCoC;
uniform vec2 vFilterTaps[12];

void main() {
  vec2 st = gl_TexCoord[0].st;
  vec2 centre = texture2D(DepthBlurSampler, st).xy; // depth, blur
  float size = centre.y * fMaxCoC;
  vec4 sum = texture2D(SceneColorSampler, st);
  float total = 1.0;
  for (int i = 0; i < 12; ++i) {
    vec2 coord = st + vFilterTaps[i] * size;
    vec2 tap = texture2D(DepthBlurSampler, coord).xy;
    float weight = tap.x < centre.x ? centre.y : tap.y;
    sum += texture2D(SceneColorSampler, coord) * weight;
    total += weight;
  }
  gl_FragColor = sum / total;
}
