#include "vors/vors.h"

#include <windows.h>

#include <cstring>

namespace vors {

const char* get_app_directory() {
  static char dir[MAX_PATH + 1];
  if (dir[0] == '\0') {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return "";
    char* slash = std::strrchr(path, '\\');
    if (slash) slash[1] = '\0';
    std::strncpy(dir, path, MAX_PATH);
  }
  return dir;
}

const char* get_name() { return "vors"; }
const char* get_version() { return "0.1.0"; }

} // namespace vors
