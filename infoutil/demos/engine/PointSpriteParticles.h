#pragma once
// The particle pool of the point-sprite fountain. The CPU keeps only each
// particle's start values and age; the vertex shader moves and fades it, so
// a frame is one walk over the pool and one point draw.

#include <vector>

#include "halvrend/hvUtils.h"

struct PointSpriteParticle {
  Halvio_nsp::hvVector4 position; // start position
  Halvio_nsp::hvVector4 velocity;
  Halvio_nsp::hvVector4 color;
  float age; // seconds; kFreeParticle for a free slot
};

constexpr float kFreeParticle = -1.0f;

struct PointSpritePool {
  int poolSize = 40100;
  int emissionRate = 10000; // particles per second
  float lifetime = 4.0f;    // seconds
  float emissionRemainder = 0.0f;
  std::vector<PointSpriteParticle> particles;
  // What the frame draws: position, colour, (velocity xyz, age).
  std::vector<Halvio_nsp::hvVector4> positions, colors, texCoords;
};

// Sizes the pool and its draw arrays and frees every slot.
void initPointSpritePool(PointSpritePool& pool, int poolSize, int emissionRate, float lifetime);

// Particles to emit this frame: the whole ones of rate × dt, plus one more
// each time the carried fractions add up to a whole particle.
int pointSpriteEmissionBudget(int rate, float dt, float& remainder);

// One frame: frees expired particles, emits up to the budget into free
// slots (the part of the budget finding none is dropped), fills the draw
// arrays with the live particles and ages them. random() gives 0..32767.
// Returns the number of particles to draw.
int updatePointSpritePool(PointSpritePool& pool, float dt, int (*random)());
