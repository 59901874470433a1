#pragma once
// The kit's image decoder: JPEG, PNG, BMP, TGA and the other formats that
// stb_image reads, handed over as the kit's textures expect them: rows from
// the bottom row up, blue-green-red byte order, 24 bits per pixel, or 32 with
// alpha for images that carry an alpha channel.

#include <cstddef>
#include <cstdint>

struct KitImage {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;        // 24 (BGR) or 32 (BGRA)
  uint8_t* pixels = nullptr;   // width * height * bitsPerPixel / 8 bytes, bottom row first
};

// Decodes bytes into image. False, with image left empty, when the bytes are
// no image of a known format or do not decode.
bool kitDecodeImage(const void* bytes, size_t size, KitImage* image);
void kitFreeImage(KitImage* image);
