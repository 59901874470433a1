// The programs start under Wine from a fresh folder, show their windows with
// the right version and end when asked; the plug-in loads and exports its
// entry points.

#include <windows.h>

#include <gtest/gtest.h>

#include "TestDriver.h"

#include <string>

namespace {

// Checks an installed copy from the outside: version resources are read from the files on disk, a
// fixed list of names is looked up in the install folder, the plug-in is loaded into the test
// process itself, and orvanta.exe runs as a child with a temporary folder. The helper below turns
// a file's fixed version block into dotted text and returns an empty string as soon as one query
// fails, so a missing file shows as a mismatch with the expected version.
std::string fileVersion(const std::string& path) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (!size) return "";
  std::string data(size, '\0');
  if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data())) return "";
  // VerQueryValueA sets this to an address inside data, so it is not freed and is valid only while
  // data lives.
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &len)) return "";
  char text[64];
  snprintf(text, sizeof(text), "%d.%d.%d.%d", HIWORD(info->dwFileVersionMS),
           LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
  return text;
}

} // namespace

TEST(Deliverables, VersionResources) {
  EXPECT_EQ(fileVersion(testdrv::installed("spectrine.exe")), "1.44.0.0");
  EXPECT_EQ(fileVersion(testdrv::installed("orvanta.exe")), "0.16.0.0");
}

TEST(Deliverables, InstallFolderLayout) {
  for (const char* f : {"spectrine.exe", "orvanta.exe", "orvanta.bat", "plugin_vorc_vulkan_x32.dll",
                        "halvrend.dll", "vors_x32.dll", "vorc_x32.dll"})
    EXPECT_TRUE(testdrv::fileExists(testdrv::installed(f))) << f;
}

TEST(Deliverables, PluginLoadsWithItsExports) {
  // The plug-in imports vorc_x32.dll, which sits beside it.
  SetDllDirectoryA(testdrv::installDir().c_str());
  HMODULE plugin = LoadLibraryA(testdrv::installed("plugin_vorc_vulkan_x32.dll").c_str());
  ASSERT_NE(plugin, nullptr) << GetLastError();
  EXPECT_NE(GetProcAddress(plugin, "vorc_plugin_create"), nullptr);
  EXPECT_NE(GetProcAddress(plugin, "vorc_plugin_destroy"), nullptr);
  FreeLibrary(plugin);
  SetDllDirectoryA(nullptr);
}

TEST(Deliverables, OrvantaShowsItsWindowAndCloses) {
  testdrv::TempDir dir("orvanta");
  testdrv::Process p;
  ASSERT_TRUE(p.start(testdrv::installed("orvanta.exe"), "", dir.path()));
  HWND wnd = testdrv::waitForWindow(p.pid(), "ORVW", nullptr, 20000);
  ASSERT_NE(wnd, nullptr);
  EXPECT_NE(testdrv::windowText(wnd).find("0.16.0.0"), std::string::npos) << testdrv::windowText(wnd);
  // Posting returns at once, so the wait below is what gives the exit code a finished process to
  // read.
  PostMessageA(wnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(p.wait(20000));
  EXPECT_EQ(p.exitCode(), 0u);
}
