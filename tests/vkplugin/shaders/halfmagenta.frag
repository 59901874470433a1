#version 450
// Magenta at half opacity: (255, 0, 204) over anything, alpha 0.5.
layout(location = 0) out vec4 colour;
void main() { colour = vec4(1.0, 0.0, 0.8, 0.5); }
