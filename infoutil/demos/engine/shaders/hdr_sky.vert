// The sky box around the origin: its own corners are the lookup directions.
varying vec3 direction;
varying float depth_z;

void main() {
  gl_Position = ftransform();
  depth_z = gl_Position.z;
  direction = gl_Vertex.xyz;
}
