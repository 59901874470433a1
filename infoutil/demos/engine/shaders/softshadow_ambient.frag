// Soft shadows, ambient pass: the scene's ambient light on the material's
// ambient colour and its picture; the lights add themselves later.
uniform sampler2D colorMap;

void main() {
  vec4 texel = texture2D(colorMap, gl_TexCoord[0].st);
  gl_FragColor = gl_FrontLightModelProduct.sceneColor * gl_FrontMaterial.ambient * texel;
}
