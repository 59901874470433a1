// Model files on disk: the whole file read (up to its cap) and handed to the
// reader its extension names. Kept apart from the parsers, which need no
// system calls and are built natively too (tests/native_readers/).

#include "halvrend/hvModelFile.h"

#include <windows.h>

#include <cstdio>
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
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    char text[64];
    snprintf(text, sizeof(text), "cannot open the file (error %lu)", static_cast<unsigned long>(GetLastError()));
    error = text;
    return false;
  }
  LARGE_INTEGER size = {};
  std::vector<unsigned char> bytes;
  bool read = GetFileSizeEx(file, &size) != 0;
  if (read && (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > kHvMaxModelFileSize)) {
    char text[96];
    snprintf(text, sizeof(text), "file of %lld bytes, larger than the %lu the engine reads",
             static_cast<long long>(size.QuadPart), static_cast<unsigned long>(kHvMaxModelFileSize));
    error = text;
    CloseHandle(file);
    return false;
  }
  if (read) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    read = bytes.empty() ||
           (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size());
  }
  CloseHandle(file);
  if (!read) {
    error = "cannot read the file";
    return false;
  }
  return hvParse3ds(bytes.data(), bytes.size(), out, error);
}

} // namespace Halvio_nsp
