/*
 * Keeps one process-wide SDK state, made of the host's details, the log callback, two directories
 * and a table of plug-in modules, behind a single reader-writer lock. initialize_v2 has to come
 * first: until then the directory setters and load_plugin refuse, and sdkLog drops its text. Host
 * name and version are accepted earlier, so that the first log line can show them. The log
 * callback runs with the lock held, so it must not call back into functions that take that lock.
 * terminate frees the modules and clears the callback, after which initialize_v2 can start again.
 */
#include "vors/vors.h"

#include "SdkInternal.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vors {

namespace {

const int kMaxPlugins = 16;

struct SdkState {
  bool initialized = false;
  log_callback callback = nullptr;
  void* user = nullptr;
  char hostName[64] = "";
  int hostVersion[4] = {};
  char libsDir[MAX_PATH] = "";
  char pluginsDir[MAX_PATH] = "";
  // A null entry is a free slot; a plug-in's public handle is its index plus one.
  HMODULE plugins[kMaxPlugins] = {};
};

// The SDK is used from the host's main thread and its demo threads; one lock
// keeps its state whole.
SRWLOCK gLock = SRWLOCK_INIT;
SdkState gSdk;

void logLine(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Called with gLock held.
void logLine(const char* format, ...) {
  // Formats and calls back without touching the lock, since its callers already hold it
  // exclusively. Using sdkLog there would hang, because an SRW lock cannot be taken twice by one
  // thread.
  if (!gSdk.callback) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  gSdk.callback(text, gSdk.user);
}

// Taking the array by reference keeps its size known, so 259 characters plus the terminator fit
// and 260 are refused. It also refuses before initialization, which would overwrite the directory
// anyway.
bool setDir(char (&target)[MAX_PATH], const char* dir) {
  if (!dir || std::strlen(dir) >= sizeof(target)) return false;
  AcquireSRWLockExclusive(&gLock);
  bool ok = gSdk.initialized;
  if (ok) std::strcpy(target, dir);
  ReleaseSRWLockExclusive(&gLock);
  return ok;
}

} // namespace

void sdkLog(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // The text is formatted before locking to keep the hold short. The shared lock stops terminate
  // from clearing callback and user in mid-call, but lets several threads enter the callback at
  // once.
  AcquireSRWLockShared(&gLock);
  if (gSdk.initialized && gSdk.callback) gSdk.callback(text, gSdk.user);
  ReleaseSRWLockShared(&gLock);
}

std::string pluginsDirCopy() {
  AcquireSRWLockShared(&gLock);
  std::string dir = gSdk.pluginsDir;
  ReleaseSRWLockShared(&gLock);
  return dir;
}

const char* get_app_directory() {
  // Filled once; later calls from any thread see the finished text.
  static char dir[MAX_PATH + 1];
  static volatile LONG ready = 0;
  if (ready) return dir;
  char path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A return of MAX_PATH or more means the path was cut off. Failure is not remembered, so the
  // next call tries again.
  if (n == 0 || n >= MAX_PATH) return "";
  char* slash = std::strrchr(path, '\\');
  if (slash) slash[1] = '\0';
  AcquireSRWLockExclusive(&gLock);
  // Checked again under the lock, since another thread may have filled dir meanwhile; ready is set
  // only after the text is complete.
  if (!ready) {
    std::strncpy(dir, path, MAX_PATH);
    InterlockedExchange(&ready, 1);
  }
  ReleaseSRWLockExclusive(&gLock);
  return dir;
}

const char* get_name() { return "Vorlune SDK"; }
const char* get_version() { return "0.1.0"; }

void set_host_app_name_and_version(const char* name, int major, int minor, int build,
                                   int revision) {
  AcquireSRWLockExclusive(&gLock);
  snprintf(gSdk.hostName, sizeof(gSdk.hostName), "%s", name ? name : "");
  gSdk.hostVersion[0] = major;
  gSdk.hostVersion[1] = minor;
  gSdk.hostVersion[2] = build;
  gSdk.hostVersion[3] = revision;
  ReleaseSRWLockExclusive(&gLock);
}

bool initialize_v2(void* reserved, log_callback callback, void* user) {
  if (reserved) return false;
  // Fetched before locking, because get_app_directory may take gLock itself.
  const char* appDir = get_app_directory();
  AcquireSRWLockExclusive(&gLock);
  // A repeated call still returns true but keeps the first callback, user pointer and directories.
  if (!gSdk.initialized) {
    gSdk.initialized = true;
    gSdk.callback = callback;
    gSdk.user = user;
    snprintf(gSdk.libsDir, sizeof(gSdk.libsDir), "%s", appDir);
    snprintf(gSdk.pluginsDir, sizeof(gSdk.pluginsDir), "%s", appDir);
    logLine("%s %s initialized (host: %s %d.%d.%d.%d)", get_name(), get_version(),
            gSdk.hostName[0] ? gSdk.hostName : "unknown", gSdk.hostVersion[0],
            gSdk.hostVersion[1], gSdk.hostVersion[2], gSdk.hostVersion[3]);
  }
  ReleaseSRWLockExclusive(&gLock);
  return true;
}

bool is_initialized() {
  AcquireSRWLockShared(&gLock);
  bool ok = gSdk.initialized;
  ReleaseSRWLockShared(&gLock);
  return ok;
}

bool set_libs_dir(const char* dir) { return setDir(gSdk.libsDir, dir); }
bool set_plugins_dir(const char* dir) { return setDir(gSdk.pluginsDir, dir); }
const char* get_libs_dir() { return gSdk.libsDir; }
const char* get_plugins_dir() { return gSdk.pluginsDir; }

int load_plugin(const char* file_name) {
  // A bare file name only: the plug-in folder is the one place searched.
  if (!file_name || !*file_name || std::strpbrk(file_name, "\\/:")) return 0;
  AcquireSRWLockExclusive(&gLock);
  int handle = 0;
  if (gSdk.initialized) {
    char path[MAX_PATH];
    // The two parts are joined without a separator, so pluginsDir must end in one.
    int n = snprintf(path, sizeof(path), "%s%s", gSdk.pluginsDir, file_name);
    HMODULE module = nullptr;
    // snprintf returns the length it wanted, so a path that would have been truncated is never
    // loaded.
    if (n > 0 && n < static_cast<int>(sizeof(path)))
      module = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    int slot = -1;
    for (int i = 0; i < kMaxPlugins && module; ++i)
      if (!gSdk.plugins[i]) {
        slot = i;
        break;
      }
    if (module && slot >= 0) {
      gSdk.plugins[slot] = module;
      handle = slot + 1;
      logLine("plugin %s loaded", file_name);
    } else {
      // With all 16 slots taken, the module just loaded is released again and the handle stays 0.
      if (module) FreeLibrary(module);
      logLine("plugin %s could not be loaded from %s", file_name, gSdk.pluginsDir);
    }
  }
  ReleaseSRWLockExclusive(&gLock);
  return handle;
}

bool unload_plugin(int handle) {
  AcquireSRWLockExclusive(&gLock);
  bool ok = handle >= 1 && handle <= kMaxPlugins && gSdk.plugins[handle - 1];
  if (ok) {
    FreeLibrary(gSdk.plugins[handle - 1]);
    gSdk.plugins[handle - 1] = nullptr;
  }
  ReleaseSRWLockExclusive(&gLock);
  return ok;
}

int get_num_loaded_plugins() {
  AcquireSRWLockShared(&gLock);
  int n = 0;
  for (HMODULE m : gSdk.plugins) n += m ? 1 : 0;
  ReleaseSRWLockShared(&gLock);
  return n;
}

void terminate() {
  // Runs before the lock is taken, so code it reaches can still call sdkLog without hanging.
  endDemoAtTerminate();
  AcquireSRWLockExclusive(&gLock);
  if (gSdk.initialized) {
    for (HMODULE& m : gSdk.plugins)
      if (m) {
        FreeLibrary(m);
        m = nullptr;
      }
    // Must precede the clearing of callback, or the message would be lost.
    logLine("%s terminated", get_name());
    gSdk.initialized = false;
    gSdk.callback = nullptr;
    gSdk.user = nullptr;
  }
  ReleaseSRWLockExclusive(&gLock);
}

} // namespace vors
