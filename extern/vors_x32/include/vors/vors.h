#pragma once
// vors_x32: the scene engine's host SDK. spectrine uses it at start-up (the
// application folder, initialisation with a log callback, library and plug-in
// folders, plug-in loading) and at exit (terminate).

#ifdef VORS_BUILD
#define VORS_API __declspec(dllexport)
#else
#define VORS_API __declspec(dllimport)
#endif

namespace vors {

// Receives each line the SDK logs, without a line end.
typedef void(__cdecl* log_callback)(const char* text, void* user);

// Folder of the running program, with a trailing backslash. Works before
// initialisation and from any thread.
VORS_API const char* get_app_directory();

VORS_API const char* get_name();
VORS_API const char* get_version();

// Name and version of the host program, logged by initialize_v2.
VORS_API void set_host_app_name_and_version(const char* name, int major, int minor, int build,
                                            int revision);

// Starts the SDK. reserved must be null; callback (may be null) receives the
// SDK's log lines until terminate. True when the SDK is usable; calling it
// again while initialised returns true.
VORS_API bool initialize_v2(void* reserved, log_callback callback, void* user);
VORS_API bool is_initialized();

// Folders searched for the scene engine's libraries and plug-ins. A folder is
// kept as given (it should end with a separator). False before initialisation
// or for a null or over-long text.
VORS_API bool set_libs_dir(const char* dir);
VORS_API bool set_plugins_dir(const char* dir);
VORS_API const char* get_libs_dir();
VORS_API const char* get_plugins_dir();

// Loads a plug-in DLL by file name from the plug-in folder. Returns a handle
// above 0, or 0 when it cannot be loaded (logged through the callback).
VORS_API int load_plugin(const char* file_name);
// Unloads a plug-in loaded by load_plugin; false for an unknown handle.
VORS_API bool unload_plugin(int handle);
VORS_API int get_num_loaded_plugins();

// Unloads every plug-in and ends the SDK; the callback is no longer called.
VORS_API void terminate();

} // namespace vors
