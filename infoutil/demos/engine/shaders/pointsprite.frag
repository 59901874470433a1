// Point sprites replace texture coordinate 0 with the sprite's own.
uniform sampler2D colorMap;
void main() {
  vec4 sprite = texture2D(colorMap, gl_TexCoord[0].xy);
  gl_FragColor = vec4(sprite.rgb * gl_Color.rgb, gl_Color.a);
}
