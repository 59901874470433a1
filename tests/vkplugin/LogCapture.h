/*
 * Makes itself the sink of vorc::LogMgr while it lives and stores each line for the tests to
 * search. The destructor clears the sink and does not put back an earlier one.
 */
#pragma once
// Collects the core library's log lines while a test runs.

#include <vorc/vorc.h>

#include <string>
#include <vector>

struct LogLine {
  int level;
  std::string text;
};

class LogCapture {
public:
  LogCapture() { vorc::LogMgr::get()->set_sink(&LogCapture::sink, this); }
  ~LogCapture() { vorc::LogMgr::get()->set_sink(nullptr, nullptr); }

  // Matches the whole line; a negative level accepts any.
  bool has(const std::string& text, int level = -1) const {
    for (const LogLine& l : lines)
      if (l.text == text && (level < 0 || l.level == level)) return true;
    return false;
  }
  bool contains(const std::string& part) const {
    for (const LogLine& l : lines)
      if (l.text.find(part) != std::string::npos) return true;
    return false;
  }
  int count(int level) const {
    int n = 0;
    for (const LogLine& l : lines) n += l.level == level ? 1 : 0;
    return n;
  }

  std::vector<LogLine> lines;

private:
  // Static, so the object comes back through user, set in the constructor.
  static void __cdecl sink(int level, const char* line, void* user) {
    static_cast<LogCapture*>(user)->lines.push_back({level, line});
  }
};
