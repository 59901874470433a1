/*
 * Drives another Windows program from a test: starts it, finds its windows, works its controls
 * through messages, and judges what it draws from screen captures. Messages to its controls carry
 * a time limit, so a hung program ends in a failure value. Where a message holds a pointer that
 * Windows does not marshal, the data goes through memory allocated in the other process. Process
 * and window waits are stretched by a common scale. A capture waits until the window is uncovered
 * and painted; it is then compared with the live controls, so the dialog must not change in
 * between.
 */
#include "TestDriver.h"

#include <GL/gl.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_OVERRIDE
#include <stb_image_write.h>

namespace testdrv {

// ===========================================================================
// folders and files
// ===========================================================================

std::string exeDir() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path);
  size_t slash = p.find_last_of("\\/");
  // The folder comes without a trailing backslash, so callers add their own. A path without any
  // separator gives the current folder.
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

static std::string fullPath(const std::string& p) {
  char out[MAX_PATH] = {};
  DWORD n = GetFullPathNameA(p.c_str(), MAX_PATH, out, nullptr);
  // When the buffer is too small the call returns the size it needs, so a result of MAX_PATH or
  // more is a failure too. The path then stays as it was given.
  return (n == 0 || n >= MAX_PATH) ? p : std::string(out);
}

std::string installDir() {
  // Test programs live in <build>/tests/bin or <build>/tests/bin/<name>;
  // the installation folder is <build>/bin.
  std::string dir = exeDir();
  // Four rounds are just enough for the deepest place. From <build>/tests/bin/<name> they try bin
  // below <name>, below tests/bin, below tests and at last below <build>.
  for (int up = 0; up < 4; ++up) {
    std::string candidate = fullPath(dir + "\\bin");
    // The program file decides, not the folder: on the way up tests/bin is itself a folder named
    // bin.
    if (GetFileAttributesA((candidate + "\\spectrine.exe").c_str()) != INVALID_FILE_ATTRIBUTES)
      return candidate;
    dir = fullPath(dir + "\\..");
  }
  // When the program was not found, this still names the expected folder, without checking that it
  // exists.
  return fullPath(exeDir() + "\\..\\..\\bin");
}

std::string installed(const std::string& fileName) { return installDir() + "\\" + fileName; }

// A folder of that name does not count as a file.
bool fileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string readFile(const std::string& path) {
  std::string data;
  // Sharing for writing lets the test read a file that the program still has open, such as its
  // log. A file that cannot be opened gives the same empty text as an empty one.
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return data;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof(buf), &got, nullptr) && got > 0) data.append(buf, got);
  CloseHandle(f);
  return data;
}

bool writeFile(const std::string& path, const std::string& data) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(f, data.data(), DWORD(data.size()), &written, nullptr);
  CloseHandle(f);
  // A write cut short, as on a full disk, counts as a failure even if the call itself succeeded.
  return ok && written == data.size();
}

bool copyFileTo(const std::string& src, const std::string& dstDir) {
  size_t slash = src.find_last_of("\\/");
  std::string name = slash == std::string::npos ? src : src.substr(slash + 1);
  // The last argument allows an existing file of that name to be replaced.
  return CopyFileA(src.c_str(), (dstDir + "\\" + name).c_str(), FALSE) != 0;
}

// Works from the bottom up, because RemoveDirectoryA removes only empty folders. Errors are
// ignored, so a file that is still in use leaves its folder behind.
static void removeTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      // Following these two entries would make the recursion visit the same folder again or climb
      // to its parent.
      if (name == "." || name == "..") continue;
      std::string p = dir + "\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        removeTree(p);
      else {
        // DeleteFileA refuses read-only files, so the attribute is cleared first.
        SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(p.c_str());
      }
    } while (FindNextFileA(h, &fd));
    // An open search can keep the folder in use, so it is closed before the folder is removed.
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

TempDir::TempDir(const std::string& tag) {
  char base[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, base);
  for (unsigned n = 0;; ++n) {
    char name[MAX_PATH];
    snprintf(name, sizeof(name), "%s%s-%lu-%lu-%u", base, tag.c_str(), GetCurrentProcessId(),
             GetTickCount(), n);
    // Creation fails for a name that exists, so success means that the folder is new and belongs
    // to this object. Process id, tick count and n keep programs and objects running at the same
    // time apart.
    if (CreateDirectoryA(name, nullptr)) {
      m_path = name;
      break;
    }
  }
}

TempDir::~TempDir() {
  // With an empty path removeTree would search \"\\*\", the root of the current drive.
  if (!m_path.empty()) removeTree(m_path);
}

// ===========================================================================
// processes
// ===========================================================================

Process::~Process() {
  // The order matters: ending the program closes its end of the pipe, which ends the reader's
  // ReadFile. Only then are the thread and the read end closed.
  if (running()) kill();
  if (m_readerThread) {
    WaitForSingleObject(m_readerThread, 2000);
    CloseHandle(m_readerThread);
  }
  if (m_outRead) CloseHandle(m_outRead);
  if (m_pi.hThread) CloseHandle(m_pi.hThread);
  if (m_pi.hProcess) CloseHandle(m_pi.hProcess);
}

Process::Process(Process&& other) noexcept { *this = std::move(other); }

// Swapping hands this object's former handles to other, whose destructor closes them, so no handle
// is closed twice or lost.
Process& Process::operator=(Process&& other) noexcept {
  std::swap(m_pi, other.m_pi);
  std::swap(m_outRead, other.m_outRead);
  std::swap(m_readerThread, other.m_readerThread);
  std::swap(m_output, other.m_output);
  std::swap(m_exitCode, other.m_exitCode);
  return *this;
}

DWORD WINAPI Process::readerMain(void* self) {
  static_cast<Process*>(self)->drainOutput();
  return 0;
}

// Runs on the reader thread, so that a program with much output does not stall on a full pipe. It
// ends when the last write end is closed. Nothing locks m_output, so the text is to be read after
// wait() has joined the thread.
void Process::drainOutput() {
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(m_outRead, buf, sizeof(buf), &got, nullptr) && got > 0) m_output.append(buf, got);
}

bool Process::start(const std::string& exe, const std::string& args, const std::string& cwd,
                    bool captureOutput) {
  // The quotes keep a path with blanks together as the program's first argument.
  std::string cmd = "\"" + exe + "\"";
  if (!args.empty()) cmd += " " + args;
  // CreateProcessA takes a writable buffer for the command line, which c_str() is not.
  std::vector<char> cmdBuf(cmd.begin(), cmd.end());
  cmdBuf.push_back('\0');

  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  HANDLE outWrite = nullptr;
  if (captureOutput) {
    SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
    if (!CreatePipe(&m_outRead, &outWrite, &sa, 0)) return false;
    // Both pipe ends are created inheritable, but the program should get only the write end. With
    // a copy of the read end it would keep its own pipe alive after the test has closed it.
    SetHandleInformation(m_outRead, HANDLE_FLAG_INHERIT, 0);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = outWrite;
    si.hStdError = outWrite;
    // STARTF_USESTDHANDLES replaces all three standard handles, so the input has to be passed on
    // as well.
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  BOOL ok = CreateProcessA(exe.c_str(), cmdBuf.data(), nullptr, nullptr, captureOutput, 0, nullptr,
                           cwd.empty() ? nullptr : cwd.c_str(), &si, &m_pi);
  // The test's own copy of the write end must go, or the reader would wait for more output after
  // the program has ended.
  if (outWrite) CloseHandle(outWrite);
  if (!ok) return false;
  m_exitCode = STILL_ACTIVE;
  // The thread keeps the address of this object, so the object must stay where it is until the
  // reader has finished.
  if (captureOutput) m_readerThread = CreateThread(nullptr, 0, readerMain, this, 0, nullptr);
  return true;
}

// Stretches time limits for slow environments: with TESTDRV_TIMEOUT_SCALE at 3, a limit of 5000
// becomes 15000. The variable is read once, at the first call, and a missing value or one outside
// 1 to 100 counts as 1.
DWORD scaledTimeout(DWORD timeoutMs) {
  static const DWORD scale = [] {
    char text[16] = {};
    DWORD n = GetEnvironmentVariableA("TESTDRV_TIMEOUT_SCALE", text, sizeof(text));
    long value = (n > 0 && n < sizeof(text)) ? strtol(text, nullptr, 10) : 1;
    return static_cast<DWORD>(value >= 1 && value <= 100 ? value : 1);
  }();
  // INFINITE keeps its meaning, and a limit so large that the product could overflow stays as it
  // is.
  if (timeoutMs == INFINITE || timeoutMs > INFINITE / 2 / scale) return timeoutMs;
  return timeoutMs * scale;
}

bool Process::wait(DWORD timeoutMs) {
  // A process that was not started counts as finished.
  if (!m_pi.hProcess) return true;
  if (WaitForSingleObject(m_pi.hProcess, scaledTimeout(timeoutMs)) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(m_pi.hProcess, &m_exitCode);
  if (m_readerThread) {
    // The output is complete only when the reader has ended. The wait is limited because a program
    // started by this one may still hold the pipe open.
    WaitForSingleObject(m_readerThread, 5000);
    CloseHandle(m_readerThread);
    m_readerThread = nullptr;
  }
  return true;
}

void Process::kill() {
  if (!m_pi.hProcess) return;
  // The exit code 0xDEAD, 57005, marks a program ended by the test. TerminateProcess does not wait
  // for the end, so the exit code is read only after the handle is signalled.
  TerminateProcess(m_pi.hProcess, 0xDEAD);
  WaitForSingleObject(m_pi.hProcess, 5000);
  GetExitCodeProcess(m_pi.hProcess, &m_exitCode);
}

bool Process::running() const {
  // Asks the handle and not the exit code, since a program may itself exit with the value of
  // STILL_ACTIVE.
  return m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT;
}

RunResult run(const std::string& exe, const std::string& args, const std::string& cwd,
              DWORD timeoutMs) {
  RunResult r;
  Process p;
  if (!p.start(exe, args, cwd, true)) {
    r.output = "could not start " + exe;
    r.exitCode = GetLastError();
    return r;
  }
  // finished stays false after a time limit even though the program is then killed. The second
  // wait joins the reader, so the output up to the kill is complete, and it returns at once if the
  // program had already ended.
  r.finished = p.wait(timeoutMs);
  if (!r.finished) p.kill();
  p.wait(5000);
  r.exitCode = p.exitCode();
  r.output = p.output();
  return r;
}

// ===========================================================================
// windows
// ===========================================================================

namespace {

struct WindowsOfProcess {
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK collectTopLevel(HWND w, LPARAM lp) {
  auto* c = reinterpret_cast<WindowsOfProcess*>(lp);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  // A pid of 0 takes the windows of all processes.
  if (c->pid == 0 || owner == c->pid) c->found.push_back(w);
  return TRUE;
}

struct DescendantOfClass {
  const char* cls;
  HWND found;
};

BOOL CALLBACK findFirstOfClass(HWND w, LPARAM lp) {
  auto* c = reinterpret_cast<DescendantOfClass*>(lp);
  // Compares the exact spelling the control reports. Returning FALSE ends the enumeration at the
  // first match.
  if (className(w) == c->cls) {
    c->found = w;
    return FALSE;
  }
  return TRUE;
}

} // namespace

// Hidden windows are included; callers test visibility themselves.
std::vector<HWND> topLevelWindows(DWORD pid) {
  WindowsOfProcess ctx{pid, {}};
  EnumWindows(collectTopLevel, reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

std::string className(HWND wnd) {
  char buf[256] = {};
  GetClassNameA(wnd, buf, sizeof(buf));
  return buf;
}

std::string windowText(HWND wnd) {
  // WM_GETTEXT is marshalled between processes, GetWindowText is not for
  // controls of another process. A program busy starting up answers late, so
  // wait for it rather than give up as for a hung window.
  DWORD_PTR len = 0;
  // When the window does not answer, GetWindowTextA returns the caption the system keeps, without
  // asking the other process.
  if (!SendMessageTimeoutA(wnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 20000, &len)) {
    char caption[512] = {};
    GetWindowTextA(wnd, caption, sizeof(caption));
    return caption;
  }
  // The buffer is zeroed and larger than the reported length, so the text is terminated, and it is
  // empty if the second message fails.
  std::vector<char> buf(len + 2, '\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutA(wnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                      SMTO_NORMAL, 20000, &got);
  return std::string(buf.data());
}

// A null class or title matches everything, and the title needs only to contain the part. The
// class comes first because reading the text sends messages to the other process.
static bool matches(HWND w, const char* cls, const char* titlePart) {
  if (cls && className(w) != cls) return false;
  if (titlePart && windowText(w).find(titlePart) == std::string::npos) return false;
  return true;
}

HWND waitForWindow(DWORD pid, const char* cls, const char* titlePart, DWORD timeoutMs) {
  timeoutMs = scaledTimeout(timeoutMs);
  DWORD start = GetTickCount();
  for (;;) {
    for (HWND w : topLevelWindows(pid))
      if (IsWindowVisible(w) && matches(w, cls, titlePart)) return w;
    // The limit is tested after a search, so even 0 looks once. The unsigned difference stays
    // right when the tick count wraps. A window slow to give its text can delay the return beyond
    // the limit.
    if (GetTickCount() - start > timeoutMs) return nullptr;
    pause(50);
  }
}

// #32770 is the class of all standard dialogs, not of message boxes alone, so the title has to
// tell them apart. This looks once and does not wait.
HWND findMessageBox(DWORD pid, const char* titlePart) {
  for (HWND w : topLevelWindows(pid))
    if (IsWindowVisible(w) && matches(w, "#32770", titlePart)) return w;
  return nullptr;
}

std::string controlText(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  // A missing control and an empty one give the same empty text.
  return c ? windowText(c) : std::string();
}

bool controlEnabled(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c && IsWindowEnabled(c);
}

bool controlVisible(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  // IsWindowVisible also considers the parents, so a control on a hidden page counts as not
  // visible.
  return c && IsWindowVisible(c);
}

HWND findDescendant(HWND parent, const char* cls) {
  DescendantOfClass ctx{cls, nullptr};
  EnumChildWindows(parent, findFirstOfClass, reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

// Lists direct children only, topmost first, whereas findDescendant searches all levels.
std::vector<HWND> children(HWND parent) {
  std::vector<HWND> out;
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) out.push_back(w);
  return out;
}

// BN_CLICKED is 0, the code a menu command carries too, so this serves buttons and menu items.
// False means no answer within the limit; the command may still be carried out later.
bool sendCommand(HWND wnd, int id, DWORD timeoutMs) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(wnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0, SMTO_NORMAL, timeoutMs,
                             &result) != 0;
}

// Returns without waiting, as is needed for a command that opens a modal dialog: a sent one would
// be answered only after the dialog closes.
bool postCommand(HWND wnd, int id) {
  return PostMessageA(wnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0) != 0;
}

// ===========================================================================
// common controls of another process
// ===========================================================================

namespace {

// A block of memory inside the process that owns a window: common-control
// messages carry pointers that are not marshalled between processes.
class RemoteMemory {
public:
  // If the process cannot be opened or the memory not allocated, m_ptr stays null, so callers
  // check ok() first.
  RemoteMemory(HWND wnd, size_t size) : m_size(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (m_process)
      m_ptr = VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteMemory() {
    // Freeing needs the process handle, so the handle is closed last.
    if (m_ptr) VirtualFreeEx(m_process, m_ptr, 0, MEM_RELEASE);
    if (m_process) CloseHandle(m_process);
  }
  bool ok() const { return m_ptr != nullptr; }
  // The result is an address in the other process. It may be put into messages, but must not be
  // followed here.
  char* at(size_t offset) const { return static_cast<char*>(m_ptr) + offset; }
  bool write(size_t offset, const void* data, size_t n) {
    SIZE_T done = 0;
    return offset + n <= m_size && WriteProcessMemory(m_process, at(offset), data, n, &done);
  }
  bool read(size_t offset, void* data, size_t n) const {
    SIZE_T done = 0;
    return offset + n <= m_size && ReadProcessMemory(m_process, at(offset), data, n, &done);
  }

private:
  HANDLE m_process = nullptr;
  void* m_ptr = nullptr;
  size_t m_size;
};

// No answer within five seconds gives -1, the value list and combo boxes also use for an error, so
// callers of those cannot tell the two apart.
LRESULT send(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, 5000, &result)) return -1;
  return LRESULT(result);
}

// The position is in client coordinates of w. Both messages are sent, not posted, so the control
// has handled the press before the release arrives.
void clickAt(HWND w, int x, int y) {
  LPARAM pos = MAKELPARAM(x, y);
  send(w, WM_LBUTTONDOWN, MK_LBUTTON, pos);
  send(w, WM_LBUTTONUP, 0, pos);
}

} // namespace

int tabCount(HWND tab) { return int(send(tab, TCM_GETITEMCOUNT, 0, 0)); }
int tabSelected(HWND tab) { return int(send(tab, TCM_GETCURSEL, 0, 0)); }

std::string tabText(HWND tab, int index) {
  const size_t textSize = 256;
  // One block holds the structure at offset 0 and the text buffer right behind it.
  RemoteMemory mem(tab, sizeof(TCITEMA) + textSize);
  if (!mem.ok()) return "";
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  // The control writes the text in its own process, so the pointer must be valid there, not here.
  item.pszText = mem.at(sizeof(TCITEMA));
  item.cchTextMax = textSize;
  mem.write(0, &item, sizeof(item));
  if (!send(tab, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(mem.at(0)))) return "";
  char text[textSize] = {};
  // Reads one byte less than the buffer holds, so the last zero stays and the text is terminated.
  mem.read(sizeof(TCITEMA), text, textSize - 1);
  return text;
}

// Clicks the middle of the tab instead of sending TCM_SETCURSEL, which changes the selection
// without notifying the parent, so the page would not follow.
bool selectTab(HWND tab, int index) {
  RemoteMemory mem(tab, sizeof(RECT));
  if (!mem.ok()) return false;
  if (!send(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(mem.at(0)))) return false;
  RECT r = {};
  mem.read(0, &r, sizeof(r));
  clickAt(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  // The control is asked again, because the parent can refuse the change.
  return tabSelected(tab) == index;
}

int listBoxCount(HWND list) { return int(send(list, LB_GETCOUNT, 0, 0)); }

// A wide text of another process's control in the ANSI code page.
static std::string narrowText(const wchar_t* wide) {
  // The size includes the terminator: \"abc\" gives 4, an empty text 1 and a failure 0. The
  // terminator is cut off again at the end.
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return "";
  std::string text(size_t(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, -1, &text[0], size, nullptr, nullptr);
  text.resize(size_t(size - 1));
  return text;
}

// Through the wide messages, as comboText below: Wine answers the ANSI
// LB_GETTEXT for another process's list box with a wide text, which overflows
// a buffer sized in ANSI characters.
std::string listBoxText(HWND list, int index) {
  DWORD_PTR len = 0;
  // LB_ERR arrives in an unsigned variable as a huge number. The cast to LRESULT turns it back to
  // -1, so an invalid index does not size the buffer.
  if (!SendMessageTimeoutW(list, LB_GETTEXTLEN, index, 0, SMTO_NORMAL, 5000, &len) ||
      LRESULT(len) < 0)
    return "";
  std::vector<wchar_t> wide(size_t(len) + 2, L'\0');
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(wide.data()), SMTO_NORMAL,
                      5000, &ignored);
  return narrowText(wide.data());
}

int comboCount(HWND combo) { return int(send(combo, CB_GETCOUNT, 0, 0)); }

// Through the wide messages: Wine answers the ANSI CB_GETLBTEXT for another
// process's combo box with a wide text, which overflows a buffer sized in
// ANSI characters.
std::string comboText(HWND combo, int index) {
  DWORD_PTR len = 0;
  // An invalid index gives CB_ERR, which needs the same signed test as in listBoxText.
  if (!SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, index, 0, SMTO_NORMAL, 5000, &len) ||
      LRESULT(len) < 0)
    return "";
  std::vector<wchar_t> wide(size_t(len) + 2, L'\0');
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(wide.data()),
                      SMTO_NORMAL, 5000, &ignored);
  return narrowText(wide.data());
}

// Setting a selection by message sends no notification, so the parent is told here in the form the
// control itself would use: id and code in one parameter, the control's handle in the other.
static bool notifyParent(HWND ctl, int code) {
  HWND parent = GetParent(ctl);
  int id = GetDlgCtrlID(ctl);
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(ctl),
                             SMTO_NORMAL, 5000, &result) != 0;
}

bool selectComboItem(HWND combo, int index) {
  if (send(combo, CB_SETCURSEL, index, 0) != index) return false;
  return notifyParent(combo, CBN_SELCHANGE);
}

bool selectListItem(HWND list, int index) {
  // An index of -1 clears the list, but is also answered with LB_ERR, so it returns false without
  // a notification.
  if (send(list, LB_SETCURSEL, index, 0) == LB_ERR) return false;
  return notifyParent(list, LBN_SELCHANGE);
}

// ===========================================================================
// pixels
// ===========================================================================

size_t Image::distinctColours() const {
  // An evenly filled picture counts 1 and an empty image 0, so a low number tells that little was
  // drawn.
  std::set<uint32_t> colours(pixels.begin(), pixels.end());
  return colours.size();
}

// A visible window above wnd, or above one of its ancestors, that covers
// part of area (screen coordinates); null when none does.
static HWND windowOver(HWND wnd, const RECT& area) {
  const HWND desktop = GetDesktopWindow();
  // GW_HWNDPREV walks to the siblings higher in the stacking order. The ancestors are searched as
  // well, because a window over the parent also hides its children.
  for (HWND w = wnd; w && w != desktop; w = GetAncestor(w, GA_PARENT))
    for (HWND above = GetWindow(w, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
      RECT r = {}, both = {};
      if (IsWindowVisible(above) && GetWindowRect(above, &r) && IntersectRect(&both, &r, &area)) return above;
    }
  return nullptr;
}

static BOOL CALLBACK findPendingPaint(HWND child, LPARAM found) {
  // GetUpdateRect only asks here: the region stays invalid and nothing is erased. Hidden children
  // are skipped because they do not paint.
  if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
    *reinterpret_cast<bool*>(found) = true;
    return FALSE;
  }
  return TRUE;
}

// Whether wnd or one of its visible descendants has yet to paint a part.
static bool paintPending(HWND wnd) {
  bool found = GetUpdateRect(wnd, nullptr, FALSE) != FALSE;
  if (!found) EnumChildWindows(wnd, findPendingPaint, reinterpret_cast<LPARAM>(&found));
  return found;
}

static RECT captureArea(HWND wnd, bool clientOnly) {
  RECT r = {};
  if (clientOnly) {
    GetClientRect(wnd, &r);
    // Maps the client rectangle to screen coordinates, which GetWindowRect gives already. The 2
    // treats the rectangle as two corner points.
    MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
  } else {
    GetWindowRect(wnd, &r);
  }
  return r;
}

Image captureWindow(HWND wnd, bool clientOnly) {
  Image img;
  // There is no compositor: the screen shows what the window drew where no
  // other window lies over it (a message box that has just gone, a window
  // of another program), once it has painted what was exposed and its
  // process has put that on screen, which it does when it next waits.
  RECT r = captureArea(wnd, clientOnly);
  HWND over = windowOver(wnd, r);
  // Up to 100 rounds of 50 ms, about five seconds. The area is read again each time, as the window
  // may have moved. Painting still pending at the end does not stop the capture; only a covering
  // window does.
  for (int i = 0; i < 100 && (over || paintPending(wnd)); ++i) {
    pause(50);
    r = captureArea(wnd, clientOnly);
    over = windowOver(wnd, r);
  }
  if (over) {
    std::fprintf(stderr, "captureWindow: window \"%s\" (class %s) lies over the window\n", windowText(over).c_str(),
                 className(over).c_str());
    return img;
  }
  DWORD_PTR ignored = 0;
  // WM_NULL does nothing, but its answer shows that the window's thread is handling messages
  // again. The pause leaves it time to bring its drawing to the screen.
  SendMessageTimeoutA(GetAncestor(wnd, GA_ROOT), WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
  pause(50);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return img;

  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  // A negative height stores the top row first, so pixel 0 is the upper left corner.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bmp && bits) {
    HGDIOBJ old = SelectObject(mem, bmp);
    // Copies from the screen and not from the window's own context, so the picture holds what is
    // really shown.
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // GDI may batch its calls, so the copy has to be completed before the bits are read directly.
    GdiFlush();
    img.width = w;
    img.height = h;
    img.pixels.resize(size_t(w) * h);
    const uint32_t* src = static_cast<const uint32_t*>(bits);
    // With 32 bits per pixel the rows have no padding, so i counts the same pixels on both sides.
    // The top byte carries no colour and is cleared, so that equal colours compare equal.
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = src[i] & 0x00FFFFFF;
    // A bitmap cannot be deleted properly while it is selected into a context.
    SelectObject(mem, old);
  }
  if (bmp) DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return img;
}

// ---- judging a capture of a dialog -----------------------------------------

// The rectangle of wnd (its client area when client) in dlg's client
// coordinates.
static RECT rectIn(HWND dlg, HWND wnd, bool client) {
  RECT r = captureArea(wnd, client);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The part of dlg's client area that can be on screen: inside the client
// area of each ancestor and inside the screen (a page may reach past its
// tab control).
static RECT visiblePart(HWND dlg) {
  RECT part = {};
  GetClientRect(dlg, &part);
  const HWND desktop = GetDesktopWindow();
  // Each ancestor can only shrink the part. Once nothing is left, IntersectRect makes it empty,
  // and dialogDrawnFaults reports that.
  for (HWND a = GetAncestor(dlg, GA_PARENT); a && a != desktop; a = GetAncestor(a, GA_PARENT)) {
    const RECT r = rectIn(dlg, a, true);
    IntersectRect(&part, &part, &r);
  }
  // These metrics describe the primary screen only, so a dialog on another one counts as off
  // screen.
  RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&screen), 2);
  IntersectRect(&part, &part, &screen);
  return part;
}

// Whether a pixel of r (clipped to the image) differs from colour.
static bool showsOtherThan(const Image& img, const RECT& r, uint32_t colour) {
  // The rectangle may begin left of or above the image, so negative starts are raised to 0. An
  // empty rectangle gives false.
  for (int y = std::max(0L, r.top); y < r.bottom && y < img.height; ++y)
    for (int x = std::max(0L, r.left); x < r.right && x < img.width; ++x)
      if (img.at(x, y) != colour) return true;
  return false;
}

// The colour most pixels of r have.
static uint32_t commonest(const Image& img, const RECT& r) {
  std::map<uint32_t, size_t> counts;
  for (int y = std::max(0L, r.top); y < r.bottom && y < img.height; ++y)
    for (int x = std::max(0L, r.left); x < r.right && x < img.width; ++x) ++counts[img.at(x, y)];
  uint32_t best = 0;
  size_t most = 0;
  // The map is ordered by colour and the test is strict, so among equally frequent colours the
  // lowest value wins. An area without pixels gives 0.
  for (const auto& c : counts)
    if (c.second > most) {
      best = c.first;
      most = c.second;
    }
  return best;
}

// A static that shows text and has none draws nothing.
static bool drawsNothing(HWND ctl, const std::string& text) {
  if (className(ctl) != "Static" || text.find_first_not_of(" \t\r\n") != std::string::npos) return false;
  // The mask isolates the kind of static. Icons, frames and filled rectangles fall to the default:
  // they draw without a text and must be visible.
  switch (GetWindowLongA(ctl, GWL_STYLE) & SS_TYPEMASK) {
  case SS_LEFT: case SS_CENTER: case SS_RIGHT: case SS_SIMPLE: case SS_LEFTNOWORDWRAP: return true;
  default: return false;
  }
}

struct DescendantList {
  std::vector<HWND> windows;
  static BOOL CALLBACK add(HWND w, LPARAM self) {
    reinterpret_cast<DescendantList*>(self)->windows.push_back(w);
    return TRUE;
  }
};

// shot must be a capture of dlg's client area, since positions in client coordinates are used as
// pixel positions. The result has one line per fault and is empty when there is none.
std::string dialogDrawnFaults(const Image& shot, HWND dlg) {
  std::string faults;
  auto fault = [&faults](HWND ctl, const std::string& what) {
    faults += "control " + std::to_string(GetDlgCtrlID(ctl)) + " (" + className(ctl) + " \"" +
              windowText(ctl).substr(0, 40) + "\"): " + what + "\n";
  };
  const RECT part = visiblePart(dlg);
  if (shot.empty() || IsRectEmpty(&part)) return "no part of the dialog is on screen\n";
  // Where no control lies, the dialog shows what an empty dialog of its size
  // shows: its background.
  const uint32_t background = GetSysColor(COLOR_3DFACE);
  // A COLORREF has red in the low byte, the image has it in the third, so red and blue change
  // places: 0xC8D0D4 becomes 0xD4D0C8.
  const uint32_t emptyColour = (background & 0xFF) << 16 | (background & 0xFF00) | (background >> 16 & 0xFF);
  std::vector<char> covered(size_t(shot.width) * shot.height, 0);

  DescendantList all;
  EnumChildWindows(dlg, DescendantList::add, reinterpret_cast<LPARAM>(&all));
  for (HWND ctl : all.windows) {
    if (!IsWindowVisible(ctl) || className(ctl) == "#32770") continue;  // pages hold controls, checked themselves
    RECT r = rectIn(dlg, ctl, false), shown = {};
    // A control wholly outside the visible part cannot be judged from the picture.
    if (!IntersectRect(&shown, &r, &part)) continue;
    // The area is marked before the control is judged, so neither an empty static nor a faulty
    // control counts in the background check at the end.
    for (int y = std::max(0L, shown.top); y < shown.bottom && y < shot.height; ++y)
      for (int x = std::max(0L, shown.left); x < shown.right && x < shot.width; ++x)
        covered[size_t(y) * shot.width + x] = 1;
    const std::string text = windowText(ctl);
    if (drawsNothing(ctl, text)) continue;
    if (!showsOtherThan(shot, shown, emptyColour)) {
      fault(ctl, "nothing drawn where it lies");
      continue;
    }
    // Text: more than the fill of the control's own area.
    RECT inner = rectIn(dlg, ctl, true);
    IntersectRect(&inner, &inner, &part);
    // The fill is taken as the commonest colour of the inner area, because edits and buttons need
    // not have the dialog's background. If no pixel differs from it, no text was drawn.
    if (!text.empty() && !showsOtherThan(shot, inner, commonest(shot, inner)))
      fault(ctl, "its text is not drawn");
    // A list box: each row wholly on screen that has text.
    if (className(ctl) == "ListBox") {
      const int count = listBoxCount(ctl);
      DWORD_PTR top = 0, rowHeight = 0;
      // The list may be scrolled, so the first row on screen is the top index and not 0.
      SendMessageTimeoutA(ctl, LB_GETTOPINDEX, 0, 0, SMTO_NORMAL, 5000, &top);
      SendMessageTimeoutA(ctl, LB_GETITEMHEIGHT, 0, 0, SMTO_NORMAL, 5000, &rowHeight);
      const uint32_t fill = commonest(shot, inner);
      // Row i lies i - top rows below the inner edge: with top 3 and height 13, row 5 covers 26 to
      // 39. A height of 0, left when the list does not answer, skips the loop.
      for (int i = int(top); i < count && rowHeight > 0; ++i) {
        RECT row = inner;
        row.top = inner.top + LONG((i - int(top)) * rowHeight);
        row.bottom = row.top + LONG(rowHeight);
        // A row cut off at the bottom may show too little of its text. The rows after it lie lower
        // still, so the loop ends.
        if (row.bottom > inner.bottom) break;
        if (!listBoxText(ctl, i).empty() && !showsOtherThan(shot, row, fill))
          fault(ctl, "row " + std::to_string(i) + " shows no text");
      }
    }
  }
  size_t free = 0, plain = 0;
  for (int y = std::max(0L, part.top); y < part.bottom && y < shot.height; ++y)
    for (int x = std::max(0L, part.left); x < part.right && x < shot.width; ++x)
      if (!covered[size_t(y) * shot.width + x]) {
        ++free;
        if (shot.at(x, y) == emptyColour) ++plain;
      }
  // At least nine tenths must show the background: of 1000 free pixels 900 pass and 899 are a
  // fault. With no free pixel both sides are 0 and nothing is reported.
  if (plain * 10 < free * 9) {
    char line[160];
    std::snprintf(line, sizeof(line), "only %zu of the %zu pixels where no control lies show the background %06X\n",
                  plain, free, static_cast<unsigned>(emptyColour));
    faults += line;
  }
  return faults;
}

bool savePng(const Image& img, const std::string& path) {
  if (img.empty()) return false;
  // The image holds one 32-bit number per pixel, while the PNG writer wants three separate bytes
  // in the order red, green, blue.
  std::vector<unsigned char> rgb(size_t(img.width) * img.height * 3);
  for (size_t i = 0; i < img.pixels.size(); ++i) {
    rgb[i * 3 + 0] = red(img.pixels[i]);
    rgb[i * 3 + 1] = green(img.pixels[i]);
    rgb[i * 3 + 2] = blue(img.pixels[i]);
  }
  int len = 0;
  // Encoded in memory and saved through writeFile, so a failed write is reported like any other.
  // The buffer belongs to the library's allocator and is released with its macro.
  unsigned char* png = stbi_write_png_to_mem(rgb.data(), img.width * 3, img.width, img.height, 3, &len);
  if (!png) return false;
  bool ok = writeFile(path, std::string(reinterpret_cast<char*>(png), size_t(len)));
  STBIW_FREE(png);
  return ok;
}

// Waits while handling this thread's messages, so the test's own windows stay responsive and other
// processes that send to them are not held up. It runs at least one round, even for 0 ms.
void pause(DWORD ms) {
  DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  } while (GetTickCount() - start < ms);
}

// ===========================================================================
// OpenGL
// ===========================================================================

GLWindow::GLWindow() {
  WNDCLASSA wc = {};
  // With CS_OWNDC the window keeps one device context for its whole life, and with it the pixel
  // format the GL context depends on.
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TestDriverGL";
  RegisterClassA(&wc); // fails harmlessly when a previous window registered it
  wnd = CreateWindowA(wc.lpszClassName, "gl", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr,
                      wc.hInstance, nullptr);
  if (!wnd) return;
  dc = GetDC(wnd);
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 24;
  const int format = ChoosePixelFormat(dc, &pfd);
  // The pixel format must be set before the context is created. Returning here leaves rc as it was
  // and the window without a current context, while the destructor still releases what exists.
  if (!format || !SetPixelFormat(dc, format, &pfd)) return;
  rc = wglCreateContext(dc);
  m_current = rc && wglMakeCurrent(dc, rc);
}

GLWindow::~GLWindow() {
  // Undone in reverse order: the context is released from the thread, then deleted, and only then
  // do the device context and the window it belonged to go.
  wglMakeCurrent(nullptr, nullptr);
  if (rc) wglDeleteContext(rc);
  if (dc) ReleaseDC(wnd, dc);
  if (wnd) DestroyWindow(wnd);
}

std::string glText(unsigned name) {
  // glGetString returns null without a current context, which becomes an empty text.
  const GLubyte* s = glGetString(name);
  return s ? reinterpret_cast<const char*>(s) : "";
}

// ===========================================================================
// clipboard
// ===========================================================================

std::string clipboardText() {
  std::string text;
  // Another process may hold the clipboard for a moment.
  for (int i = 0; i < 20 && !OpenClipboard(nullptr); ++i) pause(50);
  // The handle belongs to the clipboard, so the text is copied while it is locked and the handle
  // is not freed. If the clipboard holds no text, the result is empty.
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(h))) {
      text = p;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return text;
}

void clearClipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

std::string copyThroughCommand(HWND wnd, int commandId, DWORD timeoutMs) {
  // Emptied first, so that a text found later comes from the command and not from an earlier copy.
  clearClipboard();
  // A busy program may answer later than the send's time limit; the command
  // is still carried out, so the clipboard is watched all the same.
  if (!sendCommand(wnd, commandId) && !IsWindow(wnd)) return "";
  std::string text;
  // Looks every 100 ms and stops at the first text. The time spent opening the clipboard is not
  // counted, so the whole wait can exceed timeoutMs.
  for (DWORD waited = 0; waited < timeoutMs && text.empty(); waited += 100) {
    pause(100);
    text = clipboardText();
  }
  return text;
}

// Empty lines are kept, but a newline at the end opens no further line: \"a\\n\\nb\\n\" gives a,
// an empty line and b. A carriage return stays at the end of its line.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

} // namespace testdrv
