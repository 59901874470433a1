#version 450
// An old photograph's look over the frame drawn off screen: sepia tones, a
// vignette darkening the corners, and faint scan lines that roll with time.
// frame.xy is the frame's size in pixels, frame.z the time in seconds.
layout(set = 0, binding = 0) uniform sampler2D scene;
layout(push_constant) uniform Frame {
  vec4 frame;
} pc;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 fragColour;

void main() {
  vec3 c = texture(scene, uv).rgb;
  float grey = dot(c, vec3(0.299, 0.587, 0.114));
  vec3 sepia = vec3(grey * 1.07, grey * 0.87, grey * 0.62) + vec3(0.08, 0.05, 0.0);
  vec2 centred = uv - 0.5;
  float vignette = clamp(1.0 - dot(centred, centred) * 2.2, 0.0, 1.0);
  float line = 0.93 + 0.07 * sin((uv.y * pc.frame.y + pc.frame.z * 40.0) * 1.5);
  fragColour = vec4(sepia * vignette * line, 1.0);
}
