#pragma once
// spectrine's log file. Every line starts with the local time and a running
// line number: "hh:mm:ss | n >> text".

#include <windows.h>

#include <cstdint>

class AppLog {
public:
  AppLog() = default;
  ~AppLog();
  AppLog(const AppLog&) = delete;
  AppLog& operator=(const AppLog&) = delete;

  // Opens (truncates) the file for writing; other programs may read and write
  // it meanwhile. False when it cannot be opened: lines are then lost.
  bool open(const char* path);
  // Closes the file; later lines are dropped. Safe while other threads print.
  void close();
  bool isOpen() const;

  // Writes one whole line (the text carries no line end of its own) with its
  // own line number, whichever thread calls; concurrent calls never
  // interleave. Nothing is written and the number is not taken when enabled
  // is 0. A text longer than 32,767 characters is cut.
  void print(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  volatile uint8_t enabled = 0;
  volatile uint8_t timestamps = 1;
  volatile uint32_t lineNumber = 0;

  static constexpr size_t kMaxLineLength = 32767;

private:
  // The lock and the handle need no destruction, so a thread that prints
  // while the process runs its exit code finds them whole.
  SRWLOCK m_lock = SRWLOCK_INIT;
  HANDLE m_file = INVALID_HANDLE_VALUE;
};

extern AppLog gAppLog;

// One whole line into gAppLog; the sink handed to the collectors, the update
// check and the host SDK.
void __cdecl appLogLine(const char* line);
