// Copies the bound texture.
uniform sampler2D tex;

void main() { gl_FragColor = texture2D(tex, gl_TexCoord[0].st); }
