#version 450
// A mesh vertex of the interleaved layout, placed as given and coloured by
// its colour attribute.
layout(location = 0) in vec4 vposition;
layout(location = 1) in vec4 vtexcoord;
layout(location = 2) in vec4 vnormal;
layout(location = 3) in vec4 vcolour;
layout(location = 0) out vec4 colour;
void main() {
  gl_Position = vposition;
  // The texture coordinate and the normal are read so that the whole vertex
  // is consumed; they are zero in the tests' meshes.
  colour = vcolour + 0.0 * (vtexcoord + vnormal);
}
