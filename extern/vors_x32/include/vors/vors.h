#pragma once
// vors_x32: the scene engine's host SDK. spectrine uses it at start-up (the
// application folder, initialisation with a log callback, library and plug-in
// folders, plug-in loading), to run one scene-engine demo at a time in a
// window of the host's, and at exit (terminate).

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

// ---- one demo at a time --------------------------------------------------
// A demo is a scene file (a small XML file naming a renderer, "gl" or "vk",
// and a built-in effect with its parameters). Every demo_* call of one demo
// must come from the thread that called demo_init: the renderer's context
// belongs to it.

// Loads the scene at scene_path and makes it render into the window whose
// handle is read from *window (an HWND field of the host's; read once, here).
// msaa is a label such as "Off", "2X", "4X", "8X" (null: "Off"); gpu_index
// picks the Vulkan GPU of a "vk" scene. False, with the reason logged, when
// the file cannot be read, another demo runs, or this machine lacks what the
// scene requires.
VORS_API bool demo_init(const char* scene_path, void* window, int width, int height,
                        const char* msaa, unsigned int gpu_index);
// The window's client area changed size.
VORS_API void demo_resize(int width, int height);
// Animates by dt seconds and draws one frame into the window.
VORS_API void demo_frame(float dt);
// Releases the demo's renderer; the window is left as it is.
VORS_API void demo_terminate();

// Texts of the running demo's renderer ("" when none runs); they stay valid
// until demo_terminate.
VORS_API const char* renderer_get_model();
VORS_API const char* renderer_get_opengl_version();

// Frame clock of the calling thread's demo loop.
VORS_API void timer_reset();
VORS_API void timer_update();
// Seconds between the last two timer_update calls.
VORS_API float timer_get_dt();
// Frames per second over the last whole second, and over the whole run.
VORS_API int timer_get_fps();
VORS_API int timer_get_avg_fps();

// Mouse input of the demo window, in client coordinates.
VORS_API void event_mouse_move(int x, int y);
VORS_API void event_mouse_button(int button, bool pressed, int x, int y);

// Unloads every plug-in and ends the SDK; the callback is no longer called.
VORS_API void terminate();

} // namespace vors
