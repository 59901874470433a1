#version 150
in vec2 vMapUv;
out vec4 fragColour;
uniform sampler2D uEnvMap;
void main() { fragColour = vec4(texture(uEnvMap, vMapUv).rgb, 1.0); }
