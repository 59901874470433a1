#pragma once
// vors_x32: the scene engine's host SDK.

#ifdef VORS_BUILD
#define VORS_API __declspec(dllexport)
#else
#define VORS_API __declspec(dllimport)
#endif

namespace vors {

// Folder of the running program, with a trailing backslash. Works before
// initialisation.
VORS_API const char* get_app_directory();

VORS_API const char* get_name();
VORS_API const char* get_version();

} // namespace vors
