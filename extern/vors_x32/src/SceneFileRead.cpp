// Reading a scene file whole: kept apart from the parsing (SceneFile.cpp),
// which builds without Windows for the native sanitizer check.
#include "SceneFile.h"

#include <windows.h>

namespace vors {

bool loadSceneFile(const char* path, SceneDesc& scene, std::string& error) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot open the scene file";
    return false;
  }
  std::string text;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= static_cast<LONGLONG>(kMaxSceneFileSize);
  if (ok) {
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = text.empty() || (ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &read, nullptr) &&
                          read == text.size());
  }
  CloseHandle(file);
  if (!ok) {
    error = "cannot read the scene file (or it is larger than 64 KiB)";
    return false;
  }
  return parseScene(text, scene, error);
}

} // namespace vors
