#include "hvImage.h"

#include <windows.h>

#include <climits>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_HDR
#define STBI_NO_STDIO
#include <stb_image.h>

namespace Halvio_nsp {

bool hvDecodeImage(const void* bytes, size_t byteCount, hvImage& image, std::string& error) {
  if (!bytes || byteCount == 0 || byteCount > static_cast<size_t>(INT_MAX)) {
    error = "no image data";
    return false;
  }
  const stbi_uc* data = static_cast<const stbi_uc*>(bytes);
  int len = static_cast<int>(byteCount);
  int w = 0, h = 0, channels = 0;
  if (stbi_is_hdr_from_memory(data, len)) {
    float* px = stbi_loadf_from_memory(data, len, &w, &h, &channels, 4);
    if (!px) {
      error = stbi_failure_reason() ? stbi_failure_reason() : "undecodable";
      return false;
    }
    image.texels.assign(px, px + static_cast<size_t>(w) * h * 4);
    stbi_image_free(px);
  } else {
    stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
    if (!px) {
      error = stbi_failure_reason() ? stbi_failure_reason() : "undecodable";
      return false;
    }
    size_t n = static_cast<size_t>(w) * h * 4;
    image.texels.resize(n);
    for (size_t i = 0; i < n; ++i) image.texels[i] = px[i] / 255.0f;
    stbi_image_free(px);
  }
  image.width = w;
  image.height = h;
  return true;
}

bool hvReadFile(const char* path, std::vector<unsigned char>& bytes) {
  if (!path) return false;
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart > 0 && size.QuadPart <= (256LL << 20);
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
  }
  CloseHandle(f);
  return ok;
}

} // namespace Halvio_nsp
