#include "hvImage.h"

#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_HDR
#define STBI_NO_STDIO
#include <stb_image.h>

namespace Halvio_nsp {

size_t hvTexelFloatCount(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX) return 0;
  const uint64_t floats = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
  // Bytes must stay addressable as a signed distance too (pointer arithmetic
  // over the array).
  if (floats > static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(float)) return 0;
  return static_cast<size_t>(floats);
}

float* hvAllocTexels(size_t count) {
  if (count == 0) return nullptr;
  return new (std::nothrow) float[count]();
}

bool hvDecodeImage(const void* bytes, size_t byteCount, int maxWidth, int maxHeight, hvImage& image,
                   std::string& error) {
  if (!bytes || byteCount == 0 || byteCount > static_cast<size_t>(INT_MAX)) {
    error = "no image data";
    return false;
  }
  const stbi_uc* data = static_cast<const stbi_uc*>(bytes);
  int len = static_cast<int>(byteCount);
  int w = 0, h = 0, channels = 0;
  // The header's sides first: a few bytes can claim an image of gigabytes.
  if (!stbi_info_from_memory(data, len, &w, &h, &channels)) {
    error = stbi_failure_reason() ? stbi_failure_reason() : "undecodable";
    return false;
  }
  if (w > maxWidth || h > maxHeight) {
    char text[160];
    snprintf(text, sizeof(text), "%d x %d is larger than the texture limit of %d x %d", w, h, maxWidth, maxHeight);
    error = text;
    return false;
  }
  const size_t count = hvTexelFloatCount(w, h);
  if (count == 0) {
    error = "image too large for memory";
    return false;
  }
  std::unique_ptr<float[]> texels(hvAllocTexels(count));
  if (!texels) {
    error = "out of memory";
    return false;
  }
  int dw = 0, dh = 0;
  if (stbi_is_hdr_from_memory(data, len)) {
    float* px = stbi_loadf_from_memory(data, len, &dw, &dh, &channels, 4);
    if (px && (dw != w || dh != h)) {
      stbi_image_free(px);
      px = nullptr;
    }
    if (!px) {
      error = stbi_failure_reason() ? stbi_failure_reason() : "undecodable";
      return false;
    }
    memcpy(texels.get(), px, count * sizeof(float));
    stbi_image_free(px);
  } else {
    stbi_uc* px = stbi_load_from_memory(data, len, &dw, &dh, &channels, 4);
    if (px && (dw != w || dh != h)) {
      stbi_image_free(px);
      px = nullptr;
    }
    if (!px) {
      error = stbi_failure_reason() ? stbi_failure_reason() : "undecodable";
      return false;
    }
    for (size_t i = 0; i < count; ++i) texels[i] = px[i] / 255.0f;
    stbi_image_free(px);
  }
  image.width = w;
  image.height = h;
  image.texels = std::move(texels);
  return true;
}

bool hvReadFile(const char* path, std::vector<unsigned char>& bytes) {
  if (!path) return false;
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart > 0 && size.QuadPart <= (256LL << 20);
  if (ok) {
    try {
      bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (ok) {
    DWORD read = 0;
    ok = ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
  }
  CloseHandle(f);
  return ok;
}

} // namespace Halvio_nsp
