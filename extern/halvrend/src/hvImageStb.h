#pragma once
// stb_image as the engine builds it (hvImageStb.cpp): the formats it may
// decode, and what the decoder needs of it beyond its public API.

#include "hvImageGates.h"

#include <cstdint>

#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_HDR
#define STBI_NO_STDIO
#include <stb_image.h>

namespace Halvio_nsp {

// The sides of the image as the probe of the format the data's signature
// names reads them. stb_image's own probe tries every format in turn, and a
// failure keeps the reason of the last format tried rather than the data's
// own ("unknown image type" for a run-length BMP). Clears the reason first.
bool hvStbInfo(const unsigned char* d, int n, hvImageFormat format, int& width, int& height);
// Forgets the reason of an earlier failure: some of stb_image's checks fail
// without setting one.
void hvStbClearReason();

// While one lives, the decoder's allocations on this thread hold at most
// bytes at once: past that an allocation fails (and the decode with it),
// whatever the layout of the file that asked for it. One at a time.
class hvStbBudget {
public:
  explicit hvStbBudget(uint64_t bytes);
  ~hvStbBudget();
  hvStbBudget(const hvStbBudget&) = delete;
  hvStbBudget& operator=(const hvStbBudget&) = delete;
  // Whether an allocation was refused for the budget.
  bool exceeded() const;
};

} // namespace Halvio_nsp
