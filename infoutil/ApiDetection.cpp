/*
 * Runs the OpenCL scan and then the Vulkan one, either on a background thread or directly in the
 * caller. The thread handle doubles as the state: it is set from a successful start until the
 * finish, and null at the finish means the scan runs there, its lines going straight to the log.
 */
#include "ApiDetection.h"

#include <windows.h>

#include <string>
#include <vector>

#include "AppLog.h"
#include "AppState.h"
#include "OpenCLCollector.h"
#include "VulkanCollector.h"

namespace {

HANDLE gThread = nullptr;
// Written by the detection thread alone until finishApiDetection has waited
// for it.
std::vector<std::string> gHeldLines;

void __cdecl holdLine(const char* line) {
  if (line) gHeldLines.emplace_back(line);
}

void detect(CollectorLogSink log) {
  if (gAppState.clSupportEnabled) {
    OpenCLScanOptions options;
    options.readPlatformExtensions = gAppState.clReadPlatformExtensions != 0;
    detectOpenCL(gAppState.openclInventory, options, log);
  }
  // Returns at once when the scene-engine path has already collected.
  if (gAppState.vkSupportEnabled) {
    VulkanScanOptions options;
    options.readExtPciBusInfo = gAppState.vkReadExtPciBusInfo != 0;
    options.readKhrDriverProps = gAppState.vkReadKhrDriverProps != 0;
    options.readAmdShaderCoreProps = gAppState.vkReadAmdShaderCoreProps != 0;
    initVulkanInfo(options, log);
  }
}

DWORD WINAPI detectionThread(void*) {
  detect(holdLine);
  return 0;
}

} // namespace

void startApiDetection() {
  // A second start while the thread is pending would clear the vector that thread appends to.
  if (gThread) return;
  gHeldLines.clear();
  gThread = CreateThread(nullptr, 0, detectionThread, nullptr, 0, nullptr);
}

void finishApiDetection() {
  if (!gThread) {
    detect(appLogLine);
    return;
  }
  // Once this wait ends nothing else touches the held lines, so they need no lock.
  WaitForSingleObject(gThread, INFINITE);
  CloseHandle(gThread);
  gThread = nullptr;
  for (const std::string& line : gHeldLines) gAppLog.print("%s", line.c_str());
  gHeldLines.clear();
}
