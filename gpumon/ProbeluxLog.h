#pragma once
// The library's log. Both instances (gGlobals.mLog and gPlxLog, the "_plx.log"
// log of the render window and the vendor back-ends) are constructed disabled,
// so neither program writes a line or creates a file.
#include <cstdio>

class ProbeluxLog {
public:
  // Disabled, no file.
  ProbeluxLog();
  // Opens the file only when enabled: appending or truncating as asked.
  ProbeluxLog(const char* path, bool append, bool enabled);
  ~ProbeluxLog();
  ProbeluxLog(const ProbeluxLog&) = delete;
  ProbeluxLog& operator=(const ProbeluxLog&) = delete;

  void open(const char* path, bool append, bool enabled);
  // One line: "y/m/d @ hh:mm:ss >> " and the message, cut to 4,096 bytes.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool isEnabled() const { return m_enabled; }

private:
  bool m_enabled = false;
  FILE* m_file = nullptr;
};

// The second log, on "_plx.log".
extern ProbeluxLog gPlxLog;
