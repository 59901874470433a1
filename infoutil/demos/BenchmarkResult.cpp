/*
 * Turns the outcome of a finished demo into one CSV row and appends it to a results file that
 * several threads or programs may write. The adapter name is copied into a static buffer at
 * launch; when the demo ends, writeBenchmarkResult joins it with the application state and the
 * context's frame statistics in a BenchmarkRow. That row is shortened to fit and then written
 * under a file lock. The launch copy has to be finished before the demo thread runs, since the
 * buffer has no lock of its own.
 */
#include "BenchmarkResult.h"

#include <windows.h>
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "AppState.h"
#include "OpenCLCollector.h"
#include "Probelux.h"
#include "demos/DemoContext.h"
#include "vors/vors.h"

#ifndef GL_SAMPLES
// The Windows gl.h stops at OpenGL 1.1, before multisampling, so the token is supplied here.
#define GL_SAMPLES 0x80A9
#endif

const char kBenchmarkResultHeader[] =
    "Renderer,Driver,CL name,CL type,CL CU,CL CU Clock(MHz),CL Driver,Test name,MSAA,width,height,"
    "CL GL interop,CL native sin,CL explicit wkgrp size,CL local mem,AVG FPS,MIN FPS,MAX FPS,Misc\n";
static_assert(sizeof(kBenchmarkResultHeader) - 1 == 186, "the header is 186 bytes with its line feed");

namespace {

// Written on the main thread before a demo thread is resumed, read by demo
// threads afterwards.
char gLaunchRenderer[256] = "N.A.";

const char* yesNo(bool on) { return on ? "YES" : "NO"; }

std::string render(const BenchmarkRow& r) {
  char line[2048];
  const char* mem = r.clLocalMem ? "local mem" : "global mem";
  // Both formats give the 19 columns of the header. Without a device, the six commas after the
  // driver leave the five CL columns from name to driver empty, so the test name stays in column
  // 8.
  if (r.hasClDevice)
    snprintf(line, sizeof(line), "%s,%s,%s,%s,%d,%d,%s,%s,%d,%d,%d,%s,%s,%s,%s,%u,%u,%u, NULL",
             r.renderer.c_str(), r.driver.c_str(), r.clName.c_str(), r.clType.c_str(), r.clComputeUnits,
             r.clClockMhz, r.clDriver.c_str(), r.testName.c_str(), r.msaa, r.width, r.height,
             yesNo(r.clGLInterop), yesNo(r.clNativeSin), yesNo(r.clExplicitWorkgroup), mem, r.avgFps,
             r.minFps, r.maxFps);
  else
    snprintf(line, sizeof(line), "%s,%s,,,,,,%s,%d,%d,%d,%s,%s,%s,%s,%u,%u,%u,NULL", r.renderer.c_str(),
             r.driver.c_str(), r.testName.c_str(), r.msaa, r.width, r.height, yesNo(r.clGLInterop),
             yesNo(r.clNativeSin), yesNo(r.clExplicitWorkgroup), mem, r.avgFps, r.minFps, r.maxFps);
  return line;
}

}  // namespace

std::string formatBenchmarkRow(const BenchmarkRow& row) {
  BenchmarkRow r = row;
  // Each text is at most 255 characters to start with, so render() never
  // reaches its buffer's end.
  std::string* texts[] = {&r.testName, &r.renderer, &r.driver, &r.clName, &r.clDriver, &r.clType};
  // Six texts of 255 characters make 1530, which leaves room for the numbers and fixed words in
  // the 2048 bytes of render().
  for (std::string* t : texts)
    if (t->size() > kBenchmarkRowMaxLength) t->resize(kBenchmarkRowMaxLength);
  std::string line = render(r);
  // The longest text gives way first, down to the next longest, so that
  // every text keeps as much of its start as the row allows.
  while (line.size() > kBenchmarkRowMaxLength) {
    std::string* longest = texts[0];
    for (std::string* t : texts)
      if (t->size() > longest->size()) longest = t;
    // With every text empty there is nothing left to shorten, so the loop has to end here.
    if (longest->empty()) break;
    size_t next = 0;
    for (std::string* t : texts)
      if (t != longest && t->size() > next) next = t->size();
    // Example: a row of 300 whose longest texts have 120 and 80 characters is 45 over. The first
    // pass cuts 40, down to the next longest; the texts are then level, next equals the longest
    // size, and passes of 1 character bring the row from 260 to 255.
    const size_t over = line.size() - kBenchmarkRowMaxLength;
    size_t cut = longest->size() > next ? longest->size() - next : 1;
    if (cut > over) cut = over;
    longest->resize(longest->size() - cut);
    line = render(r);
  }
  return line;
}

bool appendBenchmarkRow(const char* path, const std::string& row) {
  // Sharing for reading and writing lets a second writer open the file too; it then queues at the
  // lock instead of failing here.
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // The whole file stays locked from the size check to the last byte, so two
  // writers never both see an empty file nor interleave their rows.
  OVERLAPPED whole = {};
  // Without LOCKFILE_FAIL_IMMEDIATELY the call waits until another holder unlocks.
  const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
  std::string text;
  LARGE_INTEGER size = {};
  if (GetFileSizeEx(file, &size) && size.QuadPart == 0) text = kBenchmarkResultHeader;
  text += row;
  text += '\n';
  LARGE_INTEGER zero = {};
  DWORD written = 0;
  // The seek comes after the lock, so the end found includes rows added while this call waited.
  // Header and row leave in a single write, and a short write counts as failure.
  bool ok = SetFilePointerEx(file, zero, nullptr, FILE_END) &&
            WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
            written == text.size();
  if (locked) {
    OVERLAPPED again = {};
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &again);
  }
  CloseHandle(file);
  return ok;
}

void captureBenchmarkLaunchValues() {
  const char* name = Probelux::getInstance()->getPrimaryAdapterName();
  snprintf(gLaunchRenderer, sizeof(gLaunchRenderer), "%s", name ? name : "N.A.");
}

void writeBenchmarkResult(DemoContext* ctx, const char* testName) {
  if (!gAppState.benchLogResults || !ctx) return;
  // The file name is joined on without a separator, so either folder must already end with one.
  const char* folder = vors::get_app_directory();
  if (!folder || !folder[0]) folder = gAppState.moduleFolder;
  if (!folder[0]) return;
  const std::string path = std::string(folder) + "bench_result.csv";

  BenchmarkRow row;
  row.renderer = gLaunchRenderer;
  row.driver = gAppState.gpuDriverText;
  // Any type other than CPU is looked up as a GPU. When no device is found, hasClDevice stays
  // false and the CL columns remain empty.
  const bool cpu = gAppState.clDemoDeviceType == kClDeviceTypeCpu;
  const OpenCLDeviceInfo* device = cpu ? findOpenCLCpuDevice(gAppState.openclInventory, 0)
                                       : findOpenCLGpuDevice(gAppState.openclInventory, 0);
  if (device) {
    row.hasClDevice = true;
    row.clName = device->name;
    row.clType = cpu ? "CPU" : "GPU";
    row.clComputeUnits = static_cast<int>(device->maxComputeUnits);
    row.clClockMhz = static_cast<int>(device->maxClockFrequency);
    row.clDriver = device->driverVersion;
  }
  row.testName = testName ? testName : "";
  // The sample count of the demo's own context, current on this thread.
  GLint samples = 0;
  // A context without multisampling rejects GL_SAMPLES and leaves samples at 0; glGetError then
  // takes the error flag away so that it doesn't surface in a later check.
  if (wglGetCurrentContext()) {
    glGetIntegerv(GL_SAMPLES, &samples);
    glGetError();
  }
  row.msaa = samples;
  row.width = ctx->width;
  row.height = ctx->height;
  row.clGLInterop = gAppState.clDemoGLInterop != 0;
  row.clNativeSin = gAppState.clDemoNativeSin != 0;
  row.clExplicitWorkgroup = gAppState.clDemoExplicitWorkgroup != 0;
  row.clLocalMem = gAppState.clDemoUseLocalMem != 0;
  row.avgFps = ctx->stats.avgFps;
  row.minFps = ctx->stats.minFps;
  row.maxFps = ctx->stats.maxFps;
  appendBenchmarkRow(path.c_str(), formatBenchmarkRow(row));
}
