#pragma once
// spectrine.exe staged alone in a fresh folder with its DLLs and the scene
// files, so that its log ("_log.txt" beside it) and the benchmark result file
// (in the current folder) belong to one test.

#include <string>
#include <vector>

#include "TestDriver.h"

namespace vorl {

class StagedSpectrine {
public:
  StagedSpectrine();
  const std::string& dir() const { return m_dir.path(); }
  std::string exe() const { return m_dir.file("spectrine.exe"); }
  std::string resultFile() const { return m_dir.file("_vorl_benchmark_results.csv"); }
  // The texts of the log's lines, without the time and number prefix.
  std::vector<std::string> log() const;
  bool logHas(const std::string& line) const;
  bool logHasPart(const std::string& part) const;
  std::string logText() const { return testdrv::readFile(m_dir.file("_log.txt")); }

private:
  testdrv::TempDir m_dir{"vorl"};
};

// Sets the window's client area to width x height.
void resizeClient(HWND wnd, int width, int height);
// The window's client area once it is width x height and a few frames have
// reached the screen at that size (the last capture after 3 s otherwise).
testdrv::Image captureAtSize(HWND wnd, int width, int height);

// The fields of one CSV line; quoted fields may hold commas and doubled
// quotes.
std::vector<std::string> csvFields(const std::string& line);

} // namespace vorl
