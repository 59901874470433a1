#include "OnScreenInfo.h"

#include <windows.h>

#include <vector>

#include "SdkInternal.h"
#include "vorc/vorc.h"

namespace vors {

namespace {

// A TrueType file in the system's font folder, empty when none of the usual
// ones is there.
std::string fontFolderFile() {
  char windows[MAX_PATH];
  const UINT n = GetWindowsDirectoryA(windows, sizeof(windows));
  if (n == 0 || n >= sizeof(windows)) return std::string();
  for (const char* name : {"tahoma.ttf", "segoeui.ttf", "arial.ttf", "verdana.ttf"}) {
    const std::string path = std::string(windows) + "\\Fonts\\" + name;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  }
  return std::string();
}

const DWORD kMaxFontFileSize = 32 * 1024 * 1024;

// The file of the sans-serif face GDI chooses, copied into a fresh temporary
// file (the font loader reads files only): for systems whose fonts live
// elsewhere than the font folder. Empty when GDI has no TrueType face.
std::string gdiFontCopy() {
  std::vector<char> data;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, "Tahoma");
  if (dc && font) {
    HGDIOBJ old = SelectObject(dc, font);
    const DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
    if (size != GDI_ERROR && size > 0 && size <= kMaxFontFileSize) {
      data.resize(size);
      if (GetFontData(dc, 0, 0, data.data(), size) != size) data.clear();
    }
    SelectObject(dc, old);
  }
  if (font) DeleteObject(font);
  if (dc) DeleteDC(dc);
  if (data.empty()) return std::string();

  char folder[MAX_PATH], path[MAX_PATH];
  const DWORD n = GetTempPathA(sizeof(folder), folder);
  if (n == 0 || n >= sizeof(folder) || !GetTempFileNameA(folder, "vos", 0, path)) return std::string();
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  DWORD written = 0;
  const bool ok = file != INVALID_HANDLE_VALUE &&
                  WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                  written == data.size();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!ok) {
    DeleteFileA(path);
    return std::string();
  }
  return path;
}

} // namespace

bool OnScreenInfo::init(vorc::Renderer* r, vorc::GpuCommandList* list, std::string& error) {
  release();
  std::string font = fontFolderFile();
  const bool copied = font.empty();
  if (copied) font = gdiFontCopy();
  if (font.empty()) {
    error = "no TrueType font for the on-screen information";
    return false;
  }
  // The font is baked into the overlay's glyph texture here; the file is
  // not read again.
  const bool made = r->text_overlay_init(list, font.c_str(), static_cast<float>(InfoLines::kFontSize));
  if (copied) DeleteFileA(font.c_str());
  if (!made) {
    error = "the Vulkan renderer plug-in could not make its text overlay with " + font;
    return false;
  }
  sdkLog("on-screen information in %s", copied ? "a copy of the font GDI chose" : font.c_str());
  m_r = r;
  m_lines.reset();
  return true;
}

void OnScreenInfo::frame(float dt) {
  if (m_r) m_lines.frame(dt);
}

void OnScreenInfo::record(vorc::GpuCommandList* list, int width, int height, const std::string& model,
                          const std::string& apiVersion) {
  if (!m_r || width <= 0 || height <= 0) return;
  m_lines.update(width, height, model, apiVersion);
  // The queue is the host's to empty: last frame's lines go first.
  m_r->text_overlay_reset();
  for (int i = 0; i < InfoLines::kCount; ++i)
    m_r->text_overlay_draw_text_2d(InfoLines::kLeft, InfoLines::kTop + i * InfoLines::kLineHeight, InfoLines::kRed,
                                   InfoLines::kGreen, InfoLines::kBlue, 1.0f, m_lines.line(i));
  m_r->text_overlay_render(list, width, height);
}

void OnScreenInfo::release() {
  if (!m_r) return;
  m_r->text_overlay_cleanup();
  m_r = nullptr;
}

} // namespace vors
