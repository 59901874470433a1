#version 450
// A vertex module whose entry point is not "main", which a host that
// specialises "main" must refuse.
void main() {
  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
