// Soft shadows, ambient pass: the fixed-function transform, with the front
// colour and the first texture coordinate passed on.
void main() {
  gl_Position = ftransform();
  gl_FrontColor = gl_Color;
  gl_TexCoord[0] = gl_MultiTexCoord0;
}
