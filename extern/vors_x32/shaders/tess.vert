#version 400
// Tessellated patch: the vertex stage passes the patch corners on.
in vec3 position;
void main() { gl_Position = vec4(position, 1.0); }
