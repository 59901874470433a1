#version 150
// The text texture as it is: colour, and coverage in alpha for blending.
uniform sampler2D uText;
in vec2 vUv;
out vec4 fragColour;
void main() { fragColour = texture(uText, vUv); }
