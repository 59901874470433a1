#pragma once
// The walks of image files that run before stb_image sees them: each format's
// structure checked the way the decoder will meet it, so that the decoder's
// faults (tables it trusts, scans it decodes again and again) cannot be
// reached. No system calls: the native reader check builds this file on its
// own.

#include <cstddef>
#include <cstdint>

namespace Halvio_nsp {

enum class hvImageFormat { Jpeg, Png, Bmp, Hdr, Tga };

// The format the decoder takes the data for, from its first bytes; TGA has
// no signature and is what is left.
hvImageFormat hvImageFormatOf(const unsigned char* d, size_t n);
const char* hvImageFormatName(hvImageFormat format);

// ---- JPEG ----------------------------------------------------------------------

// Most scans the decoder takes in one JPEG. Each scan decodes every block of
// its components again (a scan of no data reads zeros), so a few kilobytes of
// scans at the pixel cap hold the decoder for seconds: 1000 took 9 s. Real
// files have one scan per component when sequential and 10 (colour) to 18
// (four components) when progressive.
constexpr int kHvMaxJpegScans = 32;

// Offset after a JPEG's start-of-image marker (0xFF, fill bytes, 0xD8), or 0
// when the data does not start like a JPEG.
size_t hvJpegStart(const unsigned char* d, size_t n);
// Null when every segment after the start-of-image marker (at) is whole, its
// tables fit, and every scan uses only Huffman tables defined before it;
// otherwise why not (in text when the reason has numbers in it).
const char* hvJpegProblem(const unsigned char* d, size_t n, size_t at, char* text, size_t textSize);

} // namespace Halvio_nsp
