#version 450
// A sea under an evening sky: rays from a camera above the water meet a
// height field of moving swells, whose normals reflect the sky and the sun.
// frame.xy is the frame's size in pixels, frame.z the time in seconds.
layout(push_constant) uniform Frame {
  vec4 frame;
} pc;
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 fragColour;

const vec3 kSunDirection = normalize(vec3(0.0, 0.25, 1.0));

vec3 sky(vec3 dir) {
  float up = clamp(dir.y, 0.0, 1.0);
  vec3 c = mix(vec3(0.95, 0.62, 0.38), vec3(0.22, 0.42, 0.78), pow(up, 0.45));
  float sun = max(dot(dir, kSunDirection), 0.0);
  return c + vec3(1.0, 0.85, 0.6) * (pow(sun, 400.0) * 4.0 + pow(sun, 12.0) * 0.25);
}

// The water's height and its slope at a point of the plane.
vec3 swell(vec2 p, float t) {
  const vec2 dirs[4] = vec2[](vec2(1.0, 0.3), vec2(-0.4, 1.0), vec2(0.7, -0.8), vec2(0.2, 1.0));
  const float freq[4] = float[](0.35, 0.6, 1.1, 1.9);
  const float amp[4] = float[](0.35, 0.2, 0.08, 0.04);
  vec3 h = vec3(0.0);
  for (int i = 0; i < 4; ++i) {
    vec2 d = normalize(dirs[i]);
    float phase = dot(d, p) * freq[i] + t * (0.8 + 0.5 * float(i));
    h.x += amp[i] * sin(phase);
    h.yz += amp[i] * freq[i] * cos(phase) * d;
  }
  return h;
}

void main() {
  vec2 res = max(pc.frame.xy, vec2(1.0));
  float t = pc.frame.z;
  vec2 q = (uv * 2.0 - 1.0) * vec2(res.x / res.y, -1.0);
  vec3 dir = normalize(vec3(q.x, q.y * 0.8 - 0.05, 1.6));
  vec3 eye = vec3(0.0, 2.5, t * 1.5);
  vec3 c;
  if (dir.y >= -0.005) {
    c = sky(dir);
  } else {
    float dist = -eye.y / dir.y;
    vec2 at = eye.xz + dir.xz * dist;
    vec3 h = swell(at, t);
    vec3 n = normalize(vec3(-h.y, 1.0, -h.z));
    vec3 refl = reflect(dir, n);
    refl.y = abs(refl.y);
    float fresnel = pow(1.0 - max(dot(n, -dir), 0.0), 4.0);
    vec3 deep = vec3(0.02, 0.12, 0.18), shallow = vec3(0.1, 0.35, 0.35);
    vec3 water = mix(deep, shallow, clamp(h.x * 1.2 + 0.4, 0.0, 1.0));
    c = mix(water, sky(refl), clamp(fresnel * 0.9 + 0.08, 0.0, 1.0));
    c = mix(c, sky(vec3(dir.x, 0.0, dir.z)), clamp(dist / 120.0, 0.0, 1.0));  // haze
  }
  fragColour = vec4(pow(c, vec3(0.85)), 1.0);
}
