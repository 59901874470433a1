// Fake "nvcpl.dll", the legacy NVIDIA control-panel library: answers the
// display information of display "0" (driver text "441.61") and the data items
// 2 (video memory 8192 MB) and 7 (GPU count; 2 when FAKE_NVAPI_SCENARIO is
// "two", else 1). A record whose size word or marker words are wrong fails.

#include "nvidia/NvApiDefs.h"

#include <cstring>

extern "C" int WINAPI NvGetDisplayInfo(const char* display, nvcpl::DisplayInfo* info) {
  if (!display || strcmp(display, "0") != 0 || !info) return 0;
  if (info->size != sizeof(nvcpl::DisplayInfo) || info->word1 != -1 || info->word3 != -1) return 0;
  strcpy(info->driverText, "441.61");
  return 1;
}

extern "C" int WINAPI NvCplGetDataInt(long item, long* value) {
  if (!value) return 0;
  if (item == nvcpl::kItemVideoMemoryMB) {
    *value = 8192;
    return 1;
  }
  if (item == nvcpl::kItemGpuCount) {
    char scenario[16] = {};
    GetEnvironmentVariableA("FAKE_NVAPI_SCENARIO", scenario, sizeof(scenario));
    *value = strcmp(scenario, "two") == 0 ? 2 : 1;
    return 1;
  }
  return 0;
}
