#pragma once
// "bench_result.csv": one row per finished built-in demo, appended in the
// program's folder when "/bench_log_results" (or a sister option) is given.

#include <string>

class DemoContext;

// The header line, 19 columns, with its line feed (186 bytes).
extern const char kBenchmarkResultHeader[];
// Longest row, without its line feed.
const size_t kBenchmarkRowMaxLength = 255;

// What one row records.
struct BenchmarkRow {
  std::string renderer, driver;
  bool hasClDevice = false;
  std::string clName, clType, clDriver;
  int clComputeUnits = 0, clClockMhz = 0;
  std::string testName;
  int msaa = 0, width = 0, height = 0;
  bool clGLInterop = false, clNativeSin = false, clExplicitWorkgroup = false, clLocalMem = false;
  unsigned avgFps = 0, minFps = 0, maxFps = 0;
};

// The row's text without line end, at most kBenchmarkRowMaxLength
// characters: when it would be longer, the texts (test name, renderer,
// driver, OpenCL names) are shortened, longest first; the numbers and the
// column count always stay.
std::string formatBenchmarkRow(const BenchmarkRow& row);

// Appends row and a line feed to the file at path, writing the header first
// when the file is empty. The file is locked while it is written, so rows of
// demos (or programs) that end at once never mix and the header is written
// once. False when the file cannot be opened or written.
bool appendBenchmarkRow(const char* path, const std::string& row);

// The renderer name of the next rows, taken on the main thread when a demo is
// launched: demo threads never call into the GPU monitoring library, whose
// queries the main thread's timer runs at any time.
void captureBenchmarkLaunchValues();

// The result row of a demo that ended, written on the demo's thread while its
// OpenGL context is current. Does nothing unless benchLogResults is set.
void writeBenchmarkResult(DemoContext* ctx, const char* testName);
