/*
 * Formats log lines for a caller's sink and copies text into fixed buffers with a guaranteed
 * terminator.
 */
#include "CollectorLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void collectorLog(CollectorLogSink sink, const char *format, ...) {
  if (!sink)
    return;
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  line[sizeof(line) - 1] = '\0';
  sink(line);
}

void copyBoundedText(char *dst, std::size_t maxChars, const char *src) {
  std::size_t n = 0;
  if (src) {
    // The limit is tested first, so src[maxChars] is not read.
    while (n < maxChars && src[n] != '\0')
      ++n;
    std::memcpy(dst, src, n);
  }
  dst[n] = '\0';
}
