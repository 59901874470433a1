#include "InstancingBatches.h"

#include <algorithm>
#include <cmath>

#include "halvrend/hvQuaternion.h"
#include "halvrend/hvRenderer.h"

using Halvio_nsp::hvVector4;

int instancesPerBatch(int vendorCode, int maxVertexUniformComponents) {
  int wanted = vendorCode == Halvio_nsp::HV_VENDOR_AMD ? 64 : 400;
  return std::max(0, std::min(wanted, maxVertexUniformComponents / 8));
}

int instancingBatchCount(int count, int perBatch) {
  if (perBatch < 1 || count < 1) return 0;
  return (count + perBatch - 1) / perBatch;
}

void initAsteroidBelt(AsteroidArrays& belt, int (*random)()) {
  auto r = [random] { return static_cast<float>(random()); };
  for (int i = 0; i < kAsteroidCount; ++i) {
    hvVector4& e = belt[ASTEROID_EULER_ANGLES][i];
    e.x = r() * 15 / 8192 - 30;
    e.y = r() * 15 / 8192 - 30;
    e.z = r() * 15 / 8192 - 30;
    e.w = 0;
    hvVector4& s = belt[ASTEROID_ANGULAR_SPEEDS][i];
    s.x = r() * 5 / 8192 - 10;
    s.y = r() * 5 / 8192 - 10;
    s.z = r() * 5 / 8192 - 10;
    s.w = 0;
    const float ang = static_cast<float>(i) * 0.0006283185f; // 2 pi / 10,000
    hvVector4& b = belt[ASTEROID_BASE_POSITIONS][i];
    b.x = r() * 5 / 4096 - 20 + 100 * std::sin(ang);
    b.y = r() * 5 / 16384 - 5;
    b.z = r() * 5 / 4096 - 20 + 100 * std::cos(ang);
    b.w = 1;
    belt[ASTEROID_POSITIONS][i] = b;
    belt[ASTEROID_ROTATIONS][i] = hvVector4(0, 0, 0, 1);
  }
}

void advanceAsteroids(AsteroidArrays& belt, int first, int count, float dt) {
  const int end = std::min(first + count, kAsteroidCount);
  for (int i = std::max(0, first); i < end; ++i) {
    hvVector4& e = belt[ASTEROID_EULER_ANGLES][i];
    belt[ASTEROID_ROTATIONS][i] = Halvio_nsp::hvQuaternionFromEuler(e.x, e.y, e.z);
    const hvVector4& b = belt[ASTEROID_BASE_POSITIONS][i];
    belt[ASTEROID_POSITIONS][i] = hvVector4(b.x, b.y, b.z, 1);
    const hvVector4& s = belt[ASTEROID_ANGULAR_SPEEDS][i];
    e.x += s.x * dt;
    e.y += s.y * dt;
    e.z += s.z * dt;
  }
}
