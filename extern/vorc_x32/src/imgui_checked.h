#pragma once
// ImGui's configuration in the checked build of the core library (tests
// only, see CMakeLists.txt): IM_ASSERT stays live whatever the build type. A
// failed assertion is printed and counted rather than aborting, so a test
// goes on to report which call reached it, and no dialog ever opens.

extern "C" {
// Failed ImGui assertions since the library was loaded.
__declspec(dllexport) int __cdecl vorc_checked_imgui_asserts();
void __cdecl vorc_checked_imgui_assert_failed(const char* expression, const char* file, int line);
}

#define IM_ASSERT(_EXPR) ((_EXPR) ? (void)0 : vorc_checked_imgui_assert_failed(#_EXPR, __FILE__, __LINE__))
