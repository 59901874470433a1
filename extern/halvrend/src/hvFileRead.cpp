// Whole files read for the engine's decoders. Kept apart from them: the
// decoders need no system calls and are built natively too
// (tests/native_readers/).

#include "hvImage.h"

#include <windows.h>

#include <new>

namespace Halvio_nsp {

bool hvReadFile(const char* path, std::vector<unsigned char>& bytes) {
  if (!path) return false;
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart > 0 && size.QuadPart <= (256LL << 20);
  if (ok) {
    try {
      bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (ok) {
    DWORD read = 0;
    ok = ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
  }
  CloseHandle(f);
  return ok;
}

} // namespace Halvio_nsp
