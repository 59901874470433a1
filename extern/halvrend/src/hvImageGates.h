#pragma once
// The walks of image files that run before stb_image sees them: each format's
// structure checked the way the decoder will meet it, so that the decoder's
// faults (tables it trusts, scans it decodes again and again, output it
// grows without bound, loops that never end on short data) cannot be
// reached. No system calls: the native reader check builds this file on its
// own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Halvio_nsp {

enum class hvImageFormat { Jpeg, Png, Bmp, Hdr, Tga };

// The format the decoder takes the data for, from its first bytes; TGA has
// no signature and is what is left.
hvImageFormat hvImageFormatOf(const unsigned char* d, size_t n);
const char* hvImageFormatName(hvImageFormat format);
// The name of a format the decoder is not built for (GIF, PSD, TIFF, WebP,
// the Netpbm family) when the data starts with its signature, else null.
// None of them can start a TGA file the decoder takes (its second byte is a
// colour-map type of 0 or 1).
const char* hvUnreadFormatName(const unsigned char* d, size_t n);

// ---- JPEG ----------------------------------------------------------------------

// Most scans the decoder takes in one JPEG. Each scan decodes every block of
// its components again (a scan of no data reads zeros), so a few kilobytes of
// scans at the pixel cap hold the decoder for seconds: 1000 took 9 s. Real
// files have one scan per component when sequential and 10 (colour) to 18
// (four components) when progressive.
constexpr int kHvMaxJpegScans = 32;
// Most steps the decoder may take over all scans of one JPEG (a step is
// about what one Huffman symbol costs it on its fast path: 200 million take
// it some 0.6 s). The cap on scans bounds their number, not their cost: 32
// scans at the pixel cap whose codes are 16 bits long, each without data,
// took 5.8 s. A 2048 x 2048 progressive CMYK photo in the 18 scans of the
// usual script comes to 53 million, one of 32 scans each refining a whole
// band of one component to 150 million.
constexpr uint64_t kHvMaxJpegDecodeSteps = 200000000;

// Offset after a JPEG's start-of-image marker (0xFF, fill bytes, 0xD8), or 0
// when the data does not start like a JPEG.
size_t hvJpegStart(const unsigned char* d, size_t n);
// Null when every segment after the start-of-image marker (at) is whole, its
// tables fit, every scan uses only Huffman tables defined before it, and the
// frame is one the decoder reads; otherwise why not (in text when the reason
// has numbers in it). decodeSteps: what the scans cost the decoder at most,
// in the steps of kHvMaxJpegDecodeSteps, judged from the blocks each covers,
// its band, its tables and the data it holds.
const char* hvJpegProblem(const unsigned char* d, size_t n, size_t at, char* text, size_t textSize,
                          uint64_t& decodeSteps);

// ---- PNG -----------------------------------------------------------------------

struct hvPngLayout {
  // The header chunk as the decoder reads it (first, or after CgBI chunks
  // only); valid only when header is true.
  bool header = false;
  uint32_t width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  // A CgBI chunk: the compressed data has no zlib header.
  bool headerless = false;
  // Where each image-data chunk's data lies, in file order, up to the end
  // chunk (the decoder reads no further).
  struct Range {
    size_t offset, size;
  };
  std::vector<Range> data;
  // An image-data chunk of no bytes before any with bytes: the decoder
  // copies its 0 bytes to a buffer it has not allocated yet.
  bool emptyDataFirst = false;
};

// Null when every chunk up to the end chunk lies inside the file; otherwise
// why not. Fills layout with what the decoder will use.
const char* hvPngProblem(const unsigned char* d, size_t n, hvPngLayout& layout);
// Bytes the image's compressed data must inflate to: per row (of each of the
// seven Adam7 passes when interlaced) a filter byte and the row's samples.
// 0 when the header is not one the decoder takes.
uint64_t hvPngInflatedSize(const hvPngLayout& layout);
// The file without image-data chunks of no bytes.
std::vector<unsigned char> hvPngWithoutEmptyData(const unsigned char* d, size_t n);

// ---- BMP -------------------------------------------------------------------------

// An OS/2 BMP with a palette (a 12-byte header) laid out so that the decoder
// reads every entry of its palette; empty for any other data, which the
// decoder reads as it is.
std::vector<unsigned char> hvBmpWithOs2PaletteSized(const unsigned char* d, size_t n);

// ---- Radiance HDR ----------------------------------------------------------------

// Null when the pixel data is whole: every run-length scanline complete and
// inside its row, flat pixels all there; otherwise why not. Data whose
// header the decoder refuses is left to it.
const char* hvHdrProblem(const unsigned char* d, size_t n, char* text, size_t textSize);

// ---- reasons ---------------------------------------------------------------------

// A reason fit for a log line: bytes outside printable ASCII as \xHH (the
// decoder puts a PNG chunk's raw type into its reason).
std::string hvPrintableReason(const char* reason);

} // namespace Halvio_nsp
