#pragma once
// The asteroid belt of the geometry instancing scene and how it is cut into
// instanced draws: each draw carries its instances' positions and rotations
// as two vec4 uniform arrays, so a batch is bounded by the GPU's vertex
// uniform storage.

#include "halvrend/hvUtils.h"

constexpr int kAsteroidCount = 10000;

// Instances per draw: 400, or 64 on vendor code 2 (whose shader is built
// without the GLSL 1.20 extensions), and never more than the vertex uniform
// components allow (8 per instance). 0 when not even one instance fits.
int instancesPerBatch(int vendorCode, int maxVertexUniformComponents);

// Draws needed for count instances at perBatch each (0 when perBatch < 1).
int instancingBatchCount(int count, int perBatch);

// The five arrays of the belt, one entry per asteroid; positions and
// rotations are what the shader reads.
enum AsteroidArray {
  ASTEROID_POSITIONS,      // (base xyz, 1)
  ASTEROID_BASE_POSITIONS, // fixed for the run
  ASTEROID_ROTATIONS,      // unit quaternions
  ASTEROID_EULER_ANGLES,   // degrees
  ASTEROID_ANGULAR_SPEEDS, // degrees per second
  ASTEROID_ARRAY_COUNT
};
using AsteroidArrays = Halvio_nsp::hvVector4[ASTEROID_ARRAY_COUNT][kAsteroidCount];

// The asteroids on a ring of radius 100 in the x-z plane, jittered about ±20
// across and ±5 in height, with random angles (±30 degrees) and spins (±10
// degrees per second). random() gives 0..32767, a fresh value for each
// number.
void initAsteroidBelt(AsteroidArrays& belt, int (*random)());

// For the asteroids first .. first + count - 1: the rotation of their current
// angles and their position for the draw, then the angles turned on by dt.
void advanceAsteroids(AsteroidArrays& belt, int first, int count, float dt);
