#pragma once
// Win32 test driver: runs the real programs, finds their windows, reads and
// drives their controls, captures pixels. Used by end-to-end tests under Wine.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testdrv {

// ---- folders and files ---------------------------------------------------

// Folder of the running test program, without a trailing backslash.
std::string exeDir();
// The installation folder build/bin, found from the test program's folder.
std::string installDir();
// Path of a file in the installation folder.
std::string installed(const std::string& fileName);

bool fileExists(const std::string& path);
std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& data);
bool copyFileTo(const std::string& src, const std::string& dstDir);

// A fresh, empty folder under %TEMP%, removed with everything in it when the
// object goes away.
class TempDir {
public:
  explicit TempDir(const std::string& tag = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "\\" + name; }

private:
  std::string m_path;
};

// ---- processes ------------------------------------------------------------

class Process {
public:
  Process() = default;
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts exe with the given argument text in cwd (empty: the current one).
  // Standard output and error are collected when captureOutput is set.
  bool start(const std::string& exe, const std::string& args, const std::string& cwd = "",
             bool captureOutput = false);
  // Waits for the end; false on timeout. The exit code is stored.
  bool wait(DWORD timeoutMs);
  void kill();
  bool running() const;

  DWORD pid() const { return m_pi.dwProcessId; }
  HANDLE handle() const { return m_pi.hProcess; }
  DWORD exitCode() const { return m_exitCode; }
  // Collected output (after wait()).
  const std::string& output() const { return m_output; }

private:
  void drainOutput();
  PROCESS_INFORMATION m_pi = {};
  HANDLE m_outRead = nullptr;
  HANDLE m_readerThread = nullptr;
  std::string m_output;
  DWORD m_exitCode = STILL_ACTIVE;
  static DWORD WINAPI readerMain(void* self);
};

struct RunResult {
  bool finished = false; // false: timed out and killed
  DWORD exitCode = 0;
  std::string output;
};

// Runs a program to its end (or kills it after timeoutMs).
RunResult run(const std::string& exe, const std::string& args, const std::string& cwd,
              DWORD timeoutMs);

// A wait of timeoutMs, times TESTDRV_TIMEOUT_SCALE from the environment (a
// whole number from 1 to 100; 1 without it): the 32-bit programs start far
// more slowly under an emulator. Process::wait and waitForWindow apply it.
DWORD scaledTimeout(DWORD timeoutMs);

// ---- windows ----------------------------------------------------------------

// Waits for a visible top-level window of the process (pid 0: any process)
// whose class equals cls (null: any) and whose title contains titlePart
// (null: any). Returns null after timeoutMs.
HWND waitForWindow(DWORD pid, const char* cls, const char* titlePart, DWORD timeoutMs);
// All top-level windows of a process.
std::vector<HWND> topLevelWindows(DWORD pid);
// A message box (dialog class "#32770") of the process whose title contains
// titlePart; null when there is none.
HWND findMessageBox(DWORD pid, const char* titlePart);

std::string className(HWND wnd);
std::string windowText(HWND wnd);
// Text of a dialog control by identifier.
std::string controlText(HWND dlg, int id);
bool controlEnabled(HWND dlg, int id);
bool controlVisible(HWND dlg, int id);
// First descendant window of a class (null if none).
HWND findDescendant(HWND parent, const char* cls);
// Direct children, in Z order.
std::vector<HWND> children(HWND parent);

// Sends WM_COMMAND(id, BN_CLICKED) to the window and waits until it is
// handled (SendMessageTimeout), so the effect is visible on return.
bool sendCommand(HWND wnd, int id, DWORD timeoutMs = 5000);
bool postCommand(HWND wnd, int id);

// ---- common controls of another process ------------------------------------

int tabCount(HWND tab);
std::string tabText(HWND tab, int index);
int tabSelected(HWND tab);
// Selects a tab the way a click does: the control changes and its parent
// receives TCN_SELCHANGING and TCN_SELCHANGE.
bool selectTab(HWND tab, int index);

int listBoxCount(HWND list);
std::string listBoxText(HWND list, int index);
int comboCount(HWND combo);
std::string comboText(HWND combo, int index);
// Selects a combo-box or list-box item and notifies the parent as a user
// choice would (CBN_SELCHANGE / LBN_SELCHANGE).
bool selectComboItem(HWND combo, int index);
bool selectListItem(HWND list, int index);

// ---- pixels -----------------------------------------------------------------

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels; // 0x00RRGGBB, rows top to bottom

  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
  bool empty() const { return pixels.empty(); }
  // Number of distinct colours (a blank capture has one).
  size_t distinctColours() const;
};

// Captures what the screen shows of a window (client area when clientOnly),
// once no other window lies over it and it has painted what was exposed
// (waiting a few seconds at most). Empty when another window still lies
// over it: the capture would not be the window's own drawing.
Image captureWindow(HWND wnd, bool clientOnly = false);
// What a capture of a dialog or page (captureWindow(dlg, true)) lacks, judged
// without its fonts, on the part of it that is on screen: where no control
// lies it must show the background an empty dialog shows, and every visible
// control must have drawn there (a pixel that is not that background; text
// over its own fill where it has text; in a list box, every row on screen
// that has text). "" when nothing lacks, else one line per fault.
std::string dialogDrawnFaults(const Image& shot, HWND dlg);
bool savePng(const Image& img, const std::string& path);

inline int red(uint32_t c) { return (c >> 16) & 0xFF; }
inline int green(uint32_t c) { return (c >> 8) & 0xFF; }
inline int blue(uint32_t c) { return c & 0xFF; }

// Lets the waiting program (and Wine) catch up; pumps this thread's messages.
void pause(DWORD ms);

// ---- CPU time --------------------------------------------------------------

// The CPU time (kernel and user) a thread has spent, in milliseconds; -1 where
// it cannot be read. Tests bound work by it, never by a clock on the wall, so
// a busy machine gives the same answer as an idle one.
int64_t threadCpuMs(HANDLE thread = GetCurrentThread());

// ---- clipboard -------------------------------------------------------------

// The clipboard's text ("" when it holds none).
std::string clipboardText();
void clearClipboard();
// Empties the clipboard, sends a window the command that copies its text, and
// waits up to timeoutMs for the text to arrive.
std::string copyThroughCommand(HWND wnd, int commandId, DWORD timeoutMs = 6000);

// The lines of a text split at '\n' (a last empty line is not counted).
std::vector<std::string> splitLines(const std::string& text);

// ---- OpenGL in the test program --------------------------------------------

// A hidden window with an RGBA double-buffered pixel format and a legacy WGL
// context made current, so a test can ask the driver what the program under
// test should see. dc stays valid for creating further contexts.
class GLWindow {
public:
  GLWindow();
  ~GLWindow();
  GLWindow(const GLWindow&) = delete;
  GLWindow& operator=(const GLWindow&) = delete;

  bool current() const { return m_current; }
  HWND wnd = nullptr;
  HDC dc = nullptr;
  HGLRC rc = nullptr;

private:
  bool m_current = false;
};

// glGetString as a std::string ("" when the driver gives none).
std::string glText(unsigned name);

} // namespace testdrv
