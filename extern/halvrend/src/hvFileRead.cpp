// Whole files read for the engine's readers, under their callers' caps.

#include "halvrend/hvFileRead.h"

#include <windows.h>

#include <cstdio>
#include <new>

namespace Halvio_nsp {

// A file of exactly maxBytes is accepted, and an empty one succeeds with no bytes. Each failure
// leaves bytes empty and sets error; success leaves error untouched.
bool hvReadWholeFile(const char* path, size_t maxBytes, std::vector<unsigned char>& bytes, std::string& error) {
  bytes.clear();
  HANDLE file = path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr)
                     : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) {
    char text[64];
    // With a null path no system call was made, so GetLastError would report something unrelated.
    snprintf(text, sizeof(text), "cannot open the file (error %lu)",
             static_cast<unsigned long>(path ? GetLastError() : ERROR_INVALID_PARAMETER));
    error = text;
    return false;
  }
  LARGE_INTEGER size = {};
  bool read = GetFileSizeEx(file, &size) != 0;
  if (read && (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > maxBytes)) {
    char text[96];
    snprintf(text, sizeof(text), "file of %lld bytes, larger than the %llu the engine reads",
             static_cast<long long>(size.QuadPart), static_cast<unsigned long long>(maxBytes));
    error = text;
    CloseHandle(file);
    return false;
  }
  // A failed allocation joins the read-error path, so the handle is still closed below.
  try {
    if (read) bytes.resize(static_cast<size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    read = false;
  }
  // ReadFile takes at most a DWORD at a time and may give back less.
  size_t got = 0;
  while (read && got < bytes.size()) {
    const size_t left = bytes.size() - got;
    // Requests are capped at 1 GiB to fit a DWORD: 2.5 GiB takes at least three reads.
    const DWORD ask = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD n = 0;
    // A successful read of zero bytes means the file ended early; counting it as failure keeps the
    // loop from running forever.
    read = ReadFile(file, bytes.data() + got, ask, &n, nullptr) && n > 0;
    got += n;
  }
  CloseHandle(file);
  if (!read) {
    bytes.clear();
    error = "cannot read the file";
    return false;
  }
  return true;
}

} // namespace Halvio_nsp
