#pragma once
// A host of the plug-in built on the core library's header alone, as any
// scene-engine host would be: it loads plugin_vorc_vulkan_x32.dll by its two
// exports, opens a real Win32 window, and drives acquire, clear, submit,
// capture and present through vorc::Renderer.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include <vorc/vorc.h>

// A borderless top-level window whose client area is exactly the size asked.
class TestWindow {
public:
  TestWindow(int width, int height) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VkPluginTestWindow";
    RegisterClassA(&wc); // fails harmlessly when already registered
    hwnd = CreateWindowExA(0, wc.lpszClassName, "vkplugin test", WS_POPUP | WS_VISIBLE, 0, 0,
                           width, height, nullptr, nullptr, wc.hInstance, nullptr);
    pump();
  }
  ~TestWindow() {
    if (hwnd) DestroyWindow(hwnd);
    pump();
  }
  void resize(int width, int height) {
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
  }
  static void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  HWND hwnd = nullptr;
};

// Ends the process when a block of work does not finish in time, so that a
// GPU wait that never returns fails the test instead of hanging it.
class Watchdog {
public:
  Watchdog(DWORD ms, const char* what) : m_ms(ms), m_what(what) {
    m_done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_thread = CreateThread(nullptr, 0, &Watchdog::main, this, 0, nullptr);
  }
  ~Watchdog() {
    SetEvent(m_done);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    CloseHandle(m_done);
  }

private:
  static DWORD WINAPI main(void* self) {
    Watchdog* w = static_cast<Watchdog*>(self);
    if (WaitForSingleObject(w->m_done, w->m_ms) == WAIT_TIMEOUT) {
      fprintf(stderr, "watchdog: %s did not finish within %lu ms\n", w->m_what,
              static_cast<unsigned long>(w->m_ms));
      fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    }
    return 0;
  }
  DWORD m_ms;
  const char* m_what;
  HANDLE m_done = nullptr;
  HANDLE m_thread = nullptr;
};

// The plug-in DLL and one renderer from it.
class PluginLib {
public:
  PluginLib() {
    lib = LoadLibraryA("plugin_vorc_vulkan_x32.dll");
    if (!lib) return;
    create = reinterpret_cast<vorc::PFN_vorc_plugin_create>(
        reinterpret_cast<void*>(GetProcAddress(lib, VORC_PLUGIN_CREATE_NAME)));
    destroy = reinterpret_cast<vorc::PFN_vorc_plugin_destroy>(
        reinterpret_cast<void*>(GetProcAddress(lib, VORC_PLUGIN_DESTROY_NAME)));
    if (create) r = create();
  }
  ~PluginLib() {
    if (r && destroy) destroy(r);
    if (lib) FreeLibrary(lib);
  }
  bool ok() const { return r != nullptr && destroy != nullptr; }

  HMODULE lib = nullptr;
  vorc::PFN_vorc_plugin_create create = nullptr;
  vorc::PFN_vorc_plugin_destroy destroy = nullptr;
  vorc::Renderer* r = nullptr;
};

// One initialised GPU drawing into one window: the sequence a host runs.
class Session {
public:
  Session(vorc::Renderer* renderer, HWND window) : r(renderer), hwnd(window) {}
  ~Session() { close(); }

  bool open(unsigned char vsync = 0) {
    if (!r->initialize()) return false;
    gpu = r->gpu_get_current();
    window = r->render_window_create();
    vorc::RenderWindowDesc desc;
    desc.native_window = &hwnd;
    RECT rc;
    GetClientRect(hwnd, &rc);
    desc.width = rc.right - rc.left;
    desc.height = rc.bottom - rc.top;
    desc.vsync = vsync;
    if (!gpu || !window || !r->render_window_init(window, &desc, nullptr)) return false;
    return r->gpu_init(gpu, window);
  }

  // The primary list for a swapchain image, made on first use.
  vorc::GpuCommandList* list_for(int image) {
    while (static_cast<int>(lists.size()) <= image)
      lists.push_back(r->command_list_create(gpu, vorc::COMMAND_LIST_PRIMARY));
    return lists[image];
  }

  // Acquire, clear with rp1, submit. The image stays acquired (capture may
  // follow) until present().
  bool draw_clear() {
    if (!r->swapchain_acquire_image(gpu, window)) return false;
    const int image = r->swapchain_get_image_index(gpu);
    vorc::GpuCommandList* list = list_for(image);
    return list && r->command_list_open(list) && (r->command_list_set_frame_index(list, image), true) &&
           r->command_list_render_pass_begin(list, 0) && r->command_list_render_pass_end(list) &&
           r->command_list_present_barrier(list) && r->command_list_close(list) &&
           r->command_list_submit(list);
  }
  bool present() { return r->swapchain_present(gpu, window); }
  bool frame() { return draw_clear() && present(); }

  std::vector<uint8_t> capture(int* width = nullptr, int* height = nullptr) {
    int size = 0, w = 0, h = 0;
    r->framebuffer_capture_get_size(&size, &w, &h);
    std::vector<uint8_t> pixels(static_cast<size_t>(size), 0xCD);
    if (size > 0) r->framebuffer_capture(pixels.data());
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
  }

  void close() {
    if (!r) return;
    if (gpu) r->gpu_terminate(gpu, window);
    if (window) r->render_window_kill(window);
    r->terminate();
    lists.clear();
    gpu = nullptr;
    window = nullptr;
    r = nullptr;
  }

  vorc::Renderer* r;
  HWND hwnd;
  vorc::RendererGpu* gpu = nullptr;
  vorc::RenderWindow* window = nullptr;
  std::vector<vorc::GpuCommandList*> lists;
};

// Number of pixels (RGBA) that differ from the colour.
inline int pixels_not(const std::vector<uint8_t>& px, uint8_t r, uint8_t g, uint8_t b,
                      uint8_t a) {
  int bad = 0;
  for (size_t i = 0; i + 3 < px.size(); i += 4)
    bad += (px[i] != r || px[i + 1] != g || px[i + 2] != b || px[i + 3] != a) ? 1 : 0;
  return bad;
}
