// A 4D quaternion Julia set, q <- q^2 + mu, ray-marched through its 3D slice
// w = 0 with the distance estimate 0.5 |q| log|q| / |q'| and lit by one
// light. One work item per pixel of a size by size image: 32-bit words with
// blue in the lowest byte, first row at the bottom. Work items beyond the
// image (the global size rounded up to the work-group size) write nothing.

#define JULIA_ITERATIONS 10
#define JULIA_ESCAPE 16.0f
#define JULIA_BOUND 2.0f
#define JULIA_MAX_STEPS 96

float4 quat_mul(float4 a, float4 b) {
  return (float4)(a.x * b.x - a.y * b.y - a.z * b.z - a.w * b.w,
                  a.x * b.y + a.y * b.x + a.z * b.w - a.w * b.z,
                  a.x * b.z - a.y * b.w + a.z * b.x + a.w * b.y,
                  a.x * b.w + a.y * b.z - a.z * b.y + a.w * b.x);
}

float4 quat_sqr(float4 a) {
  return (float4)(a.x * a.x - a.y * a.y - a.z * a.z - a.w * a.w, 2.0f * a.x * a.y,
                  2.0f * a.x * a.z, 2.0f * a.x * a.w);
}

// Distance from point p to the set (negative or tiny inside it).
float julia_distance(float3 p, float4 mu) {
  float4 q = (float4)(p, 0.0f);
  float4 dq = (float4)(1.0f, 0.0f, 0.0f, 0.0f);
  for (int i = 0; i < JULIA_ITERATIONS; ++i) {
    dq = 2.0f * quat_mul(q, dq);
    q = quat_sqr(q) + mu;
    if (dot(q, q) > JULIA_ESCAPE) break;
  }
  const float r = length(q);
  return 0.5f * r * log(fmax(r, 1e-6f)) / fmax(length(dq), 1e-6f);
}

float3 julia_normal(float3 p, float4 mu, float epsilon) {
  const float h = epsilon * 2.0f;
  const float3 n = (float3)(julia_distance(p + (float3)(h, 0, 0), mu) - julia_distance(p - (float3)(h, 0, 0), mu),
                            julia_distance(p + (float3)(0, h, 0), mu) - julia_distance(p - (float3)(0, h, 0), mu),
                            julia_distance(p + (float3)(0, 0, h), mu) - julia_distance(p - (float3)(0, 0, h), mu));
  const float len = length(n);
  return len > 0.0f ? n / len : (float3)(0.0f, 0.0f, 1.0f);
}

uint pack_bgra(float3 rgb) {
  const float3 c = clamp(rgb, 0.0f, 1.0f) * 255.0f;
  return (uint)c.z | ((uint)c.y << 8) | ((uint)c.x << 16) | 0xFF000000u;
}

__kernel void QJuliaKernel(__global uint* image, float4 mu, float4 diffuse, float epsilon, uint size) {
  const uint x = get_global_id(0), y = get_global_id(1);
  if (x >= size || y >= size) return;

  // Camera on the z axis looking at the origin.
  const float u = ((float)x + 0.5f) / (float)size * 2.0f - 1.0f;
  const float v = ((float)y + 0.5f) / (float)size * 2.0f - 1.0f;
  const float3 eye = (float3)(0.0f, 0.0f, 3.0f);
  const float3 dir = normalize((float3)(u * 1.1f, v * 1.1f, -2.0f));

  // Start and end where the ray meets the bounding sphere.
  const float b = dot(eye, dir);
  const float disc = b * b - (dot(eye, eye) - JULIA_BOUND * JULIA_BOUND);
  float3 colour = (float3)(0.05f, 0.05f, 0.1f + 0.15f * (v + 1.0f));
  if (disc > 0.0f) {
    float t = -b - sqrt(disc);
    const float tEnd = -b + sqrt(disc);
    for (int step = 0; step < JULIA_MAX_STEPS && t < tEnd; ++step) {
      const float3 p = eye + dir * t;
      const float d = julia_distance(p, mu);
      if (d < epsilon) {
        const float3 n = julia_normal(p, mu, epsilon);
        const float3 light = normalize((float3)(-1.0f, 1.5f, 2.0f));
        const float lambert = fmax(dot(n, light), 0.0f);
        const float3 halfway = normalize(light - dir);
        const float specular = pow(fmax(dot(n, halfway), 0.0f), 40.0f);
        colour = diffuse.xyz * (0.15f + 0.85f * lambert) + (float3)(specular * 0.6f);
        break;
      }
      t += d;
    }
  }
  image[y * size + x] = pack_bgra(colour);
}
