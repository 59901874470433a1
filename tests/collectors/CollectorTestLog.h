// Log sink for the collector tests: keeps every line in order.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

inline std::vector<std::string> &testLogLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void __cdecl testLogSink(const char *line) { testLogLines().push_back(line); }

inline bool testLogHas(const std::string &line) {
  const std::vector<std::string> &lines = testLogLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
