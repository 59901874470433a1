#version 450
// One flat colour: (255, 128, 0, 255) once stored in an 8-bit frame.
layout(location = 0) out vec4 color;
void main() { color = vec4(1.0, 128.0 / 255.0, 0.0, 1.0); }
