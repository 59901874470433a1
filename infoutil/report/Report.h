// spectrine's full report: built once per run from the GPU monitoring
// library and the collectors' records into three buffers (text for display
// with CR LF, text for a file with LF, XML body), written to files, shown by
// the "Report" dialog and exported unattended from the command line.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ReportWriter.h"

struct CudaDeviceInfo;
struct OpenCLInventory;

// Everything the report reads that is not the library's or the Vulkan
// collector's own (the application state's copies).
struct ReportSources {
  int cpuSpeedMhz = 0;
  int physXVersion = 0;
  const CudaDeviceInfo *cudaDevices = nullptr;
  int cudaDeviceCount = 0;
  const OpenCLInventory *openCL = nullptr; // null or no platform: no OpenCL section
  // Core-version text of an OpenGL extension for the developer section;
  // null or a null answer: the name alone.
  const char *(*findExtensionSpec)(const char *extensionName) = nullptr;
  bool developerSection = false; // "/exp_txt_report_wexlo"
};

// The three report buffers and the built flag.
struct ReportBuffers {
  ReportBuffer displayText; // every line + CR LF
  ReportBuffer fileText;    // every line + LF
  ReportBuffer xmlBody;     // XML fragments, no root element
  bool built = false;
  bool xmlTruncated = false;

  // False when a buffer could not be allocated: such a report is never
  // written to a file.
  bool allocated() const {
    return displayText.allocated() && fileText.allocated() && xmlBody.allocated();
  }
};

// The process's report, created on first use, freed by freeReport.
ReportBuffers &getReport();
void freeReport();

// Builds the report into the buffers once; later calls do nothing.
void buildReport(const ReportSources &sources);
// Builds into the given buffers (once per buffers object).
void buildReportInto(ReportBuffers &buffers, const ReportSources &sources);

// Writes the sections through any writer (the build tees text and XML).
void writeReportSections(ReportWriter &writer, const ReportSources &sources);

// File writers: false when the path is null or empty, the buffer the file is
// written from could not be allocated (errno ENOMEM; no file is created), or
// the file cannot be written completely (errno says why).
bool writeTxtReport(const char *path);
bool writeXmlReport(const char *path);
bool writeTxtReportFrom(const ReportBuffers &buffers, const char *path);
bool writeXmlReportFrom(const ReportBuffers &buffers, const char *path);

// ---- command-line export ----

struct ReportExportOptions {
  bool exportXml = false;           // "/exp_xml_report"
  bool exportTxt = false;           // "/exp_txt_report"
  const char *reportPath = nullptr; // "/exp_full_filename=", null or empty: default names
  bool appendTimestamp = false;     // "/append_timestamp_to_report"
};

struct ReportExportPaths {
  char xml[MAX_PATH] = {};
  char txt[MAX_PATH] = {};
};

// The file names the export uses. Default names are "./_report.xml" and
// "./_report.txt", or "./_report_YYYYMMDD.hhmmss.xml|txt" with the timestamp.
// A given full name with both exports: the export whose extension the name
// carries (".txt" for text, anything else for XML) gets it, the other one the
// same name with its own extension in place of the last one. False, with
// both paths empty, when a name does not fit MAX_PATH characters: a name is
// never cut, since a cut name could name another file.
bool makeReportExportPaths(const ReportExportOptions &options, const SYSTEMTIME &now,
                           ReportExportPaths *paths);

// Checks before anything is collected that the export's file names fit.
// False with the reason in *failure (one line) when they do not.
bool checkReportExportPaths(const ReportExportOptions &options, std::string *failure);

// Runs the export with the process's report; 0 when every requested file was
// written, 1 when something failed, -1 when no export was requested. Each
// failure adds one line to *failures (when given) saying what failed and
// where. A timestamped default name that exists already (another run in the
// same second and folder) gets the first free variant "_report_<stamp>_2",
// "_3", ..., the same for both files of a run; the fixed names and a given
// name replace an existing file.
int runReportExport(const ReportExportOptions &options, std::vector<std::string> *failures = nullptr);
// The same with the given buffers.
int runReportExportFrom(const ReportBuffers &buffers, const ReportExportOptions &options,
                        std::vector<std::string> *failures);

// ---- "Report" dialog ----

// Opens the dialog modally (template IDD_REPORT of report.rc); the sources
// build the report when it does not exist yet.
INT_PTR showReportDialog(HINSTANCE instance, HWND owner, const ReportSources *sources);
INT_PTR CALLBACK reportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
