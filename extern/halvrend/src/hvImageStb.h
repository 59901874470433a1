#pragma once
// stb_image as the engine builds it (hvImageStb.cpp): the formats it may
// decode, and what the decoder needs of it beyond its public API.

#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_HDR
#define STBI_NO_STDIO
#include <stb_image.h>

namespace Halvio_nsp {

// Forgets the reason of an earlier failure: some of stb_image's checks fail
// without setting one.
void hvStbClearReason();

} // namespace Halvio_nsp
