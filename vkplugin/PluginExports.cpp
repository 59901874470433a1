// The library's exports: the core library creates the renderer with
// vorc_plugin_create and destroys it with vorc_plugin_destroy.

#include <windows.h>

#include "VulkanPLugin.h"

extern "C" {

__declspec(dllexport) vorc::Renderer* vorc_plugin_create() { return new VulkanPLugin(); }

__declspec(dllexport) int vorc_plugin_destroy(vorc::Renderer* renderer) {
  if (!renderer) return 0;
  delete renderer;
  return 1;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

} // extern "C"
