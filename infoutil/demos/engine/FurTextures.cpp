/*
 * Builds the density textures of the furry cube and maps each shell to one of them. A build first
 * kills what the slots held, then gives each texture a grey ground and random hits, fewer for each
 * later index, so the outer shells look thinner. Shells and textures meet only through the slot
 * index.
 */
#include "FurTextures.h"

#include <cstdlib>

#include "halvrend/hvTexture.h"

using namespace Halvio_nsp;

int furTextureForShell(int shell, int shellCount, int textureCount) {
  if (shellCount <= 0 || textureCount <= 0) return 0;
  int t = static_cast<int>(static_cast<float>(shell - 1) / shellCount * textureCount);
  return t < 0 ? 0 : (t >= textureCount ? textureCount - 1 : t);
}

void releaseFurTextures(void** slots, int textureCount) {
  if (!slots) return;
  for (int i = 0; i < textureCount; ++i) {
    hvTextureMgr::killTexture(static_cast<hvTexture*>(slots[i])); // false for a stale one: only cleared
    slots[i] = nullptr;
  }
}

int createFurTextures(void** slots, int textureCount, int size, int hairs) {
  if (!slots) return 0;
  releaseFurTextures(slots, textureCount);
  int made = 0;
  for (int i = 0; i < textureCount; ++i) {
    float d = 1.0f - static_cast<float>(i) / textureCount;
    hvTexture* t = hvTextureMgr::createTexture2D("fur_texture", size, size);
    if (!t) continue;
    t->setFormat(HV_TEXFMT_RGBA32F);
    float g = static_cast<float>(i) / textureCount;
    g = g < 0.3f ? 0.3f : (g > 0.9f ? 0.9f : g);
    t->fillWithColor(g, g, g, 0.0f);
    int n = static_cast<int>(hairs * d);
    // Seeding with the hit count makes every build of a texture repeat its pattern: 350,000 for i
    // = 0, 175,000 for i = 5.
    srand(static_cast<unsigned>(n));
    for (int k = 0; k < n; ++k) {
      // rand() reaches 32767 on Windows, so the result lies in 0 .. size - 1; the 64-bit product
      // does not overflow.
      int x = static_cast<int>(static_cast<long long>(rand()) * size / 32768);
      int y = static_cast<int>(static_cast<long long>(rand()) * size / 32768);
      t->setTexel(x, y, 1.0f - d, 1.0f - d, 1.0f - d, d);
    }
    if (!t->upload()) {
      hvTextureMgr::killTexture(t);
      continue;
    }
    slots[i] = t;
    ++made;
  }
  return made;
}
