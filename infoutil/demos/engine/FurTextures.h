#pragma once
// The furry cube's fur density textures and which shell uses which.

// Texture of shell k (1 .. shellCount): trunc((k - 1) / shellCount ×
// textureCount), so every shellCount / textureCount shells share one.
int furTextureForShell(int shell, int shellCount, int textureCount);

// Builds textureCount density textures of size × size float RGBA texels in
// the current render window into slots (engine textures, as void*). Texture
// i, with d = 1 - i / textureCount: grey i / textureCount clamped to
// 0.3 .. 0.9 with alpha 0, then hairs × d hits (the random generator seeded
// with that number) of (1 - d, 1 - d, 1 - d, d). Whatever the slots held
// before is killed first (a texture of a render window that is gone is only
// cleared); a texture that cannot be made leaves its slot null. Returns the
// number of textures made.
int createFurTextures(void** slots, int textureCount, int size, int hairs);

// Kills the slots' textures and clears the slots.
void releaseFurTextures(void** slots, int textureCount);
