// The checked build's IM_ASSERT (imgui_checked.h).

#include "imgui_checked.h"

#include <cstdio>

namespace {
int gFailed = 0;
} // namespace

int __cdecl vorc_checked_imgui_asserts() { return gFailed; }

void __cdecl vorc_checked_imgui_assert_failed(const char* expression, const char* file, int line) {
  ++gFailed;
  std::fprintf(stderr, "ImGui assertion failed: %s (%s:%d)\n", expression, file, line);
  std::fflush(stderr);
}
