// Model files on disk: the whole file read (up to its cap) and handed to the
// reader its extension names. Kept apart from the parsers, which need no
// system calls and are built natively too (tests/native_readers/).

#include "halvrend/hvFileRead.h"
#include "halvrend/hvModelFile.h"

#include <cstring>

namespace Halvio_nsp {

namespace {

bool endsWithNoCase(const char* text, const char* suffix) {
  const size_t n = strlen(text), m = strlen(suffix);
  return n >= m && _stricmp(text + n - m, suffix) == 0;
}

} // namespace

bool hvReadModelFile(const char* path, hvModelFile& out, std::string& error) {
  out = hvModelFile();
  if (!path || !endsWithNoCase(path, ".3ds")) {
    error = "not a model format the engine reads (.3ds)";
    return false;
  }
  std::vector<unsigned char> bytes;
  if (!hvReadWholeFile(path, kHvMaxModelFileSize, bytes, error)) return false;
  return hvParse3ds(bytes.data(), bytes.size(), out, error);
}

} // namespace Halvio_nsp
