/*
 * Runs the start-up steps that wait for the CPU speed once: it stores the speed in gAppState,
 * fills a ReportSources from there and builds the report.
 */
#include "StartupReport.h"

#include "AppState.h"
#include "Probelux.h"
#include "Report.h"
#include "pages/GLExtensionTable.h"

namespace {

bool gDone = false;

} // namespace

bool cpuSpeedStepsDone() { return gDone; }

void runCpuSpeedSteps() {
  if (gDone) return;
  gAppState.cpuSpeedMhz = Probelux::getKeptCpuSpeed();

  // The report is built whether or not anything is exported.
  ReportSources sources;
  sources.cpuSpeedMhz = gAppState.cpuSpeedMhz;
  sources.physXVersion = gAppState.physXVersion;
  sources.cudaDevices = gAppState.cudaDevices;
  sources.cudaDeviceCount = gAppState.cudaDeviceCount;
  sources.openCL = &gAppState.openclInventory;
  sources.findExtensionSpec = findExtensionSpec;
  sources.developerSection = gAppState.reportDeveloperSection != 0;
  buildReport(sources);
  // Set after buildReport, so cpuSpeedStepsDone also stands for a finished report call.
  gDone = true;
}
