#pragma once
// How the asteroid belt of the geometry instancing scene is cut into
// instanced draws: each draw carries its instances' positions and rotations
// as two vec4 uniform arrays, so a batch is bounded by the GPU's vertex
// uniform storage.

constexpr int kAsteroidCount = 10000;

// Instances per draw: 400, or 64 on vendor code 2 (whose shader is built
// without the GLSL 1.20 extensions), and never more than the vertex uniform
// components allow (8 per instance). 0 when not even one instance fits.
int instancesPerBatch(int vendorCode, int maxVertexUniformComponents);

// Draws needed for count instances at perBatch each (0 when perBatch < 1).
int instancingBatchCount(int count, int perBatch);
