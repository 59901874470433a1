/*
 * Copies the installed programs and their demos into a directory of the test's own, and helps
 * tests read the log, size the window and split CSV lines. The log searches go through log(),
 * which reads the text again at each call, so they see lines added since. resizeClient and
 * captureAtSize belong together: one asks for a client size, the other waits for a capture that
 * has it.
 */
#include "VorlRun.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace vorl {

namespace {

void copyTree(const std::string& from, const std::string& to) {
  CreateDirectoryA(to.c_str(), nullptr);
  WIN32_FIND_DATAA fd;
  HANDLE find = FindFirstFileA((from + "\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = fd.cFileName;
    // Windows lists the directory itself and its parent as entries; following them would recurse
    // without end.
    if (name == "." || name == "..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      copyTree(from + "\\" + name, to + "\\" + name);
    else
      CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
  } while (FindNextFileA(find, &fd));
  FindClose(find);
}

} // namespace

StagedSpectrine::StagedSpectrine() {
  const std::string bin = testdrv::installDir();
  // EXPECT rather than ASSERT, which gtest does not allow in a constructor; each file that fails
  // is named.
  for (const char* f : {"spectrine.exe", "halvrend.dll", "vors_x32.dll", "vorc_x32.dll", "plugin_vorc_vulkan_x32.dll"})
    EXPECT_TRUE(testdrv::copyFileTo(bin + "\\" + f, m_dir.path())) << f;
  copyTree(bin + "\\vorldemos", m_dir.file("vorldemos"));
}

std::vector<std::string> StagedSpectrine::log() const {
  std::vector<std::string> texts;
  for (std::string line : testdrv::splitLines(logText())) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t mark = line.find(" >> ");
    // Skips the four characters of the first mark: "a >> b >> c" gives "b >> c".
    texts.push_back(mark == std::string::npos ? line : line.substr(mark + 4));
  }
  return texts;
}

bool StagedSpectrine::logHas(const std::string& text) const {
  for (const std::string& l : log())
    if (l == text) return true;
  return false;
}

bool StagedSpectrine::logHasPart(const std::string& part) const {
  for (const std::string& l : log())
    if (l.find(part) != std::string::npos) return true;
  return false;
}

void resizeClient(HWND wnd, int width, int height) {
  RECT outer = {0, 0, width, height};
  // Grows the wanted client area by the borders of the window's own styles; FALSE means no menu
  // bar.
  AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(wnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(wnd, GWL_EXSTYLE)));
  SetWindowPos(wnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER);
}

testdrv::Image captureAtSize(HWND wnd, int width, int height) {
  testdrv::Image shot;
  for (int i = 0; i < 30; ++i) {
    Sleep(100);
    shot = testdrv::captureWindow(wnd, true);
    // Takes at least four captures and at most 30. On a timeout the last one is returned whatever
    // its size, so callers must check it.
    if (shot.width == width && shot.height == height && i >= 3) break;
  }
  return shot;
}

std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      // A doubled quote inside quotes is one literal quote: "a ""b"", c",d gives two fields, a
      // "b", c and d.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

} // namespace vorl
