// A rippling surface on a grid of width by height vertices, one work item per
// vertex (x, y), stored at y * width + x. Optional load per vertex: sine
// loops (each adds 1 up to rounding) and thousands of multiply-add loops; the
// check kernels write the load's sum so the host can verify it.

#define DEFORM_VERTEX(NAME, SIN, COS, SQRT)                                                       \
  float NAME(__global float4* positions, __global float4* normals, uint x, uint y, uint width,    \
             uint height, float frequency, float time, uint sinLoops, uint madLoops) {            \
    const float u = ((float)x / (float)width * 2.0f - 1.0f) * 2.0f;                              \
    const float v = ((float)y / (float)height * 2.0f - 1.0f) * 2.0f;                             \
    const float f = frequency * (4.0f + 2.0f * COS(0.8f * u));                                    \
    const float d = SQRT(u * u + v * v);                                                          \
    const float h = 0.5f * SIN(f * d + 2.0f * time) + 1.0f / (d + 0.6f);                          \
    const float c = COS(f * d + 2.0f * time) / (d + 0.00001f);                                    \
    const uint i = y * width + x;                                                                 \
    positions[i] = (float4)(u, h, v, 1.0f);                                                       \
    normals[i] = normalize((float4)(c * u, -1.0f, c * v, 0.0f));                                  \
    float s = 0.0f;                                                                               \
    const float p = 4.0f * atan(1.0f);                                                            \
    for (uint k = 0; k < sinLoops; ++k) {                                                         \
      const float a = COS(p * (float)x), b = SIN(p * (float)y);                                   \
      s += SQRT(a * a + b * b);                                                                   \
    }                                                                                             \
    const float r2 = u * u + h * h + v * v + 0.001f;                                              \
    for (uint k = 0; k < madLoops * 1000u; ++k) s += 1.0f / r2;                                   \
    return s;                                                                                     \
  }

DEFORM_VERTEX(deform_vertex, sin, cos, sqrt)
DEFORM_VERTEX(deform_vertex_native, native_sin, native_cos, native_sqrt)

#define DEFORMER_ARGS                                                                             \
  __global float4 *positions, __global float4 *normals, uint width, uint height, float frequency, \
      float time, uint sinLoops, uint madLoops

__kernel void surface_deformer(DEFORMER_ARGS) {
  const uint x = get_global_id(0), y = get_global_id(1);
  if (x >= width || y >= height) return;
  deform_vertex(positions, normals, x, y, width, height, frequency, time, sinLoops, madLoops);
}

__kernel void surface_deformer_native_sin(DEFORMER_ARGS) {
  const uint x = get_global_id(0), y = get_global_id(1);
  if (x >= width || y >= height) return;
  deform_vertex_native(positions, normals, x, y, width, height, frequency, time, sinLoops, madLoops);
}

__kernel void surface_deformer_with_check(DEFORMER_ARGS, __global float* check) {
  const uint x = get_global_id(0), y = get_global_id(1);
  if (x >= width || y >= height) return;
  check[y * width + x] =
      deform_vertex(positions, normals, x, y, width, height, frequency, time, sinLoops, madLoops);
}

__kernel void surface_deformer_with_check_native_sin(DEFORMER_ARGS, __global float* check) {
  const uint x = get_global_id(0), y = get_global_id(1);
  if (x >= width || y >= height) return;
  check[y * width + x] =
      deform_vertex_native(positions, normals, x, y, width, height, frequency, time, sinLoops, madLoops);
}
