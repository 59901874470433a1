// Glow: every pixel becomes the average of the pixels of a disc around it,
// the bright ones (luminance above threshold) counted highlight times over.
// Pixels are 32-bit words with blue in the lowest byte; coordinates outside
// the image are clamped to its edge. Work items outside the image write
// nothing.

uint glow_pack(float3 sum, int count) {
  const float3 average = clamp(sum / (float)count, 0.0f, 255.0f);
  return (uint)average.x | ((uint)average.y << 8) | ((uint)average.z << 16);
}

float3 glow_sample(uint pixel, float threshold, float highlight) {
  float3 c = (float3)((float)(pixel & 0xFFu), (float)((pixel >> 8) & 0xFFu), (float)((pixel >> 16) & 0xFFu));
  if ((c.x + c.y + c.z) / 765.0f > threshold) c = c * highlight;
  return c;
}

__kernel void post_fx_kernel_global_mem(__global const uint* input, __global uint* output, int width,
                                        int height, int tileWidth, int radius, float threshold,
                                        float highlight) {
  const int x = get_global_id(0);
  const int y = get_global_id(1);
  if (x >= width || y >= height) return;
  float3 sum = (float3)(0.0f);
  int count = 0;
  for (int dy = -radius; dy <= radius; ++dy) {
    const int sy = clamp(y + dy, 0, height - 1);
    for (int dx = -radius; dx <= radius; ++dx) {
      if (dx * dx + dy * dy > radius * radius) continue;
      const int sx = clamp(x + dx, 0, width - 1);
      sum += glow_sample(input[sy * width + sx], threshold, highlight);
      ++count;
    }
  }
  output[y * width + x] = glow_pack(sum, count);
}

// The same from a tile in local memory: the group's pixels plus a border of
// radius on every side, rows of tileWidth pixels (local size + 2 radius).
__kernel void post_fx_kernel_local_mem(__global const uint* input, __global uint* output, int width,
                                       int height, int tileWidth, int radius, float threshold,
                                       float highlight, __local uint* tile) {
  const int lx = get_local_id(0), ly = get_local_id(1);
  const int groupWidth = get_local_size(0), groupHeight = get_local_size(1);
  const int originX = get_group_id(0) * groupWidth - radius;
  const int originY = get_group_id(1) * groupHeight - radius;
  const int tileHeight = groupHeight + 2 * radius;
  for (int ty = ly; ty < tileHeight; ty += groupHeight) {
    const int sy = clamp(originY + ty, 0, height - 1);
    for (int tx = lx; tx < tileWidth; tx += groupWidth) {
      const int sx = clamp(originX + tx, 0, width - 1);
      tile[ty * tileWidth + tx] = input[sy * width + sx];
    }
  }
  barrier(CLK_LOCAL_MEM_FENCE);

  const int x = get_global_id(0);
  const int y = get_global_id(1);
  if (x >= width || y >= height) return;
  float3 sum = (float3)(0.0f);
  int count = 0;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      if (dx * dx + dy * dy > radius * radius) continue;
      sum += glow_sample(tile[(ly + radius + dy) * tileWidth + lx + radius + dx], threshold, highlight);
      ++count;
    }
  output[y * width + x] = glow_pack(sum, count);
}
