// Particles pulled towards the window centre and pushed away from the mouse.
// One work item per particle; positions are in window pixels, y upwards.
// The host rounds the particle count up to the work-group size: the extra
// particles are zero (no mass) and never move.

typedef struct {
  float2 pos;
  float2 accel;
  float2 vel;
  float mass;
  float radius;
} Particle;

// The particle's new velocity before damping: pull towards the centre scaled
// by pull, and inside the mouse's reach a push away from it.
float2 particle_velocity(__global const Particle* p, float2 position, float2 mouse, float2 window,
                         float pull, float reach, float massScale) {
  float2 diff = mouse - position;
  const float d2 = dot(diff, diff);
  float2 force = (window * 0.5f - position) * pull;
  if (d2 < reach * reach) {
    diff = diff * 300.0f / (d2 + 0.000001f);
    force = force - diff * p->mass * massScale;
  }
  return p->vel + force * p->mass * massScale;
}

__kernel void updateParticleWithoutCollision(__global Particle* particles, __global float2* positions,
                                             uint count, float2 mouse, float2 window, float time) {
  const size_t id = get_global_id(0);
  __global Particle* p = &particles[id];
  const float2 position = positions[id];
  const float2 vel = particle_velocity(p, position, mouse, window, 0.05f, 200.0f, 0.7f);
  positions[id] = position + vel;
  p->vel = vel * 0.85f;
}

__kernel void updateParticleWithoutCollisionSin(__global Particle* particles, __global float2* positions,
                                                uint count, float2 mouse, float2 window, float time) {
  const size_t id = get_global_id(0);
  __global Particle* p = &particles[id];
  const float2 position = positions[id];
  const float2 vel = particle_velocity(p, position, mouse, window, 0.01f, 100.0f, 1.0f);
  positions[id] = position + sin(vel * cos(time * 0.5f));
  p->vel = vel * 0.42f;
}

__kernel void updateParticleWithoutCollisionNativeSin(__global Particle* particles, __global float2* positions,
                                                      uint count, float2 mouse, float2 window, float time) {
  const size_t id = get_global_id(0);
  __global Particle* p = &particles[id];
  const float2 position = positions[id];
  const float2 vel = particle_velocity(p, position, mouse, window, 0.01f, 100.0f, 1.0f);
  positions[id] = position + native_sin(vel * native_cos(time * 0.5f));
  p->vel = vel * 0.42f;
}
