// Cel shading: eye-space position and normal for the pixel stage.
varying vec3 v;
varying vec3 normal;

void main() {
  gl_Position = ftransform();
  v = (gl_ModelViewMatrix * gl_Vertex).xyz;
  normal = gl_NormalMatrix * gl_Normal;
}
