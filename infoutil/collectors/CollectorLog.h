// Log sink shared by the device collectors (CUDA, OpenCL, Vulkan).
//
// The collectors do not own the application log: the caller hands in a sink
// that receives every finished line (without a line end). A null sink drops
// the lines, so a collector can run on its own (tests, tools).
#pragma once

#include <cstddef>

typedef void(__cdecl *CollectorLogSink)(const char *line);

// Formats one line (at most 1023 characters, longer lines are cut) and hands
// it to the sink.
void collectorLog(CollectorLogSink sink, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Copies at most maxChars characters of src into dst (which holds maxChars + 1)
// and always terminates dst. A null src gives an empty text.
void copyBoundedText(char *dst, std::size_t maxChars, const char *src);
