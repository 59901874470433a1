#pragma once
// The "Tools" page: the system facts the GPU monitoring library gathered,
// the Windows system-information tool, the 3D applications running on the
// first GPU, the report dialog with its exports, two driver links and an
// inactive "Validation" group.
//
// Below the page's operations are its rules, kept free of windows and of
// the library so that tests can run them as tables.

#include <windows.h>

#include <cstddef>

// ---- the page (main thread only) ------------------------------------------------

// Fills the page once (the page's WM_INITDIALOG); later calls do nothing.
void initToolsPage(HWND page);

// The system facts the page shows.
struct ToolsSystemFacts {
  const char* cpuName = nullptr;
  int cpuSpeedMhz = 0;  // -1 while the measurement runs
  int cpuLogicalCores = 0;
  int memoryMB = 0;
  int memoryKB = 0;
  const char* osDescription = nullptr;
  int displayWidth = 0, displayHeight = 0, displayFrequency = 0, displayBitsPerPixel = 0;
};

// Where the page reads its facts: the library unless a test sets a source of
// its own (null: the library again).
using ToolsFactsSource = ToolsSystemFacts (*)();
void setToolsFactsSource(ToolsFactsSource source);
ToolsSystemFacts readToolsSystemFacts();

// Fills the CPU, memory, OS, display-mode, CPU speed and core fields of the
// page from readToolsSystemFacts(); the CPU, memory and OS texts are kept in
// the application state's page buffers. A speed below 0 (not measured yet)
// leaves its field as it is, for showToolsCpuSpeed.
void fillToolsSystemFields(HWND page);
// The CPU speed field: "%d MHz".
void showToolsCpuSpeed(HWND page, int mhz);

// ---- rules of the page ------------------------------------------------------------

// Memory in MB: the MB figure, or the KB figure shifted right by 10 when the
// MB figure is 0.
int toolsMemoryMB(int memoryMB, int memoryKB);

// "W x H @ F Hz - B bpp" as the page writes it.
void formatDisplayMode(char* text, size_t size, int width, int height, int frequency, int bitsPerPixel);

// One running 3D application of the first GPU.
struct ActiveApplication {
  const char* name;  // may be null
  int pid;
};

// Longest text of the active-applications box and of one application's line
// (characters, without the terminating zero).
const size_t kActiveAppsTextLength = 4095;
const size_t kActiveAppLineLength = 255;

// The active-applications box: the "no application" text when count < 1,
// else the header, one line per application (each cut at
// kActiveAppLineLength; lines that no longer fit are dropped) and the closing
// line, all within kActiveAppsTextLength characters.
void formatActiveApplications(char* text, size_t size, const ActiveApplication* apps, int count);

// Texts of the page.
extern const char kNoActiveApplicationText[];
extern const char kValidationText[];
