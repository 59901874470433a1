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

// Hosts call the exports through the core library's types.
#include <type_traits>
static_assert(std::is_same<decltype(&vorc_plugin_create), vorc::PFN_vorc_plugin_create>::value,
              "vorc_plugin_create matches the core library's type");
static_assert(std::is_same<decltype(&vorc_plugin_destroy), vorc::PFN_vorc_plugin_destroy>::value,
              "vorc_plugin_destroy matches the core library's type");
