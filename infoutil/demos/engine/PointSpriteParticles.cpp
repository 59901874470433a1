#include "PointSpriteParticles.h"

#include <cmath>

using Halvio_nsp::hvVector4;

void initPointSpritePool(PointSpritePool& pool, int poolSize, int emissionRate, float lifetime) {
  pool.poolSize = poolSize;
  pool.emissionRate = emissionRate;
  pool.lifetime = lifetime;
  pool.emissionRemainder = 0.0f;
  PointSpriteParticle free = {hvVector4(0, 0, 0, 1), hvVector4(0, 0, 0, 1), hvVector4(1, 1, 1, 1), kFreeParticle};
  pool.particles.assign(static_cast<size_t>(poolSize), free);
  pool.positions.assign(static_cast<size_t>(poolSize), hvVector4());
  pool.colors.assign(static_cast<size_t>(poolSize), hvVector4());
  pool.texCoords.assign(static_cast<size_t>(poolSize), hvVector4());
}

int pointSpriteEmissionBudget(int rate, float dt, float& remainder) {
  float wanted = static_cast<float>(rate) * dt;
  float whole = std::trunc(wanted);
  int budget = static_cast<int>(whole);
  remainder += wanted - whole;
  if (remainder >= 1.0f) {
    float carried = std::trunc(remainder);
    budget += static_cast<int>(carried);
    remainder -= carried;
  }
  return budget;
}

namespace {

float unit(int (*random)()) { return static_cast<float>(random()) / 32767.0f; }

void emit(PointSpriteParticle& p, int (*random)()) {
  float speed = 300.0f + 30.0f * unit(random);
  float x, z, length;
  // A direction across the fountain, its length between 0.1 and 0.2.
  do {
    x = unit(random) * 0.4f - 0.2f;
    z = unit(random) * 0.4f - 0.2f;
    length = std::sqrt(x * x + z * z);
  } while (length < 0.1f || length > 0.2f);
  p.position = hvVector4(0, 0, 0, 1);
  p.velocity = hvVector4(x * speed, (0.6f + 0.3f * unit(random)) * speed, z * speed, 1);
  float r = unit(random), g = unit(random), b = unit(random);
  p.color = hvVector4(0.8f + 0.2f * r, 0.8f + 0.2f * g, 0.8f + 0.2f * b, 1);
  p.age = 0.0f;
}

} // namespace

int updatePointSpritePool(PointSpritePool& pool, float dt, int (*random)()) {
  int budget = pointSpriteEmissionBudget(pool.emissionRate, dt, pool.emissionRemainder);
  int drawn = 0;
  for (PointSpriteParticle& p : pool.particles) {
    if (p.age >= pool.lifetime) p.age = kFreeParticle;
    if (budget > 0 && p.age < 0.0f) {
      emit(p, random);
      --budget;
    }
    if (p.age >= 0.0f && p.age < pool.lifetime) {
      pool.positions[static_cast<size_t>(drawn)] = p.position;
      pool.colors[static_cast<size_t>(drawn)] = p.color;
      pool.texCoords[static_cast<size_t>(drawn)] = hvVector4(p.velocity.x, p.velocity.y, p.velocity.z, p.age);
      ++drawn;
      p.age += dt;
    }
  }
  return drawn;
}
