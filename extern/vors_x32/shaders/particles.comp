#version 430
// Particles pulled by two attractors that circle the centre; one invocation
// per particle.
layout(local_size_x = 256) in;
layout(std430, binding = 0) buffer Positions { vec4 pos[]; };
layout(std430, binding = 1) buffer Velocities { vec4 vel[]; };
uniform float uDt;
uniform float uTime;
uniform uint uCount;
void main() {
  uint i = gl_GlobalInvocationID.x;
  if (i >= uCount) return;
  vec3 p = pos[i].xyz, v = vel[i].xyz;
  vec3 attractors[2] = vec3[2](vec3(cos(uTime) * 0.6, sin(uTime * 1.3) * 0.3, 0.0),
                               vec3(-cos(uTime * 0.7) * 0.6, -sin(uTime) * 0.3, 0.0));
  for (int k = 0; k < 2; ++k) {
    vec3 d = attractors[k] - p;
    v += normalize(d) * uDt * 1.5 / (dot(d, d) + 0.05);
  }
  // Damped by time, not by frame: the swarm looks the same at any frame rate.
  const float kVelocityKeptPerSecond = 0.84;
  v *= pow(kVelocityKeptPerSecond, uDt);
  p += v * uDt;
  pos[i] = vec4(p, 1.0);
  vel[i] = vec4(v, 0.0);
}
