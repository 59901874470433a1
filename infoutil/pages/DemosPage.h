#pragma once
// The "3D Demos" page: the three demo lists (scene-engine, built-in OpenGL
// and OpenCL demos) with their start buttons, the program's version, the
// on-demand update check and four links.
//
// Below the page's operations are its rules, kept free of windows and of
// the library so that tests can run them as tables.

#include <windows.h>

#include <cstddef>

#include "demos/DemoCatalogue.h"

// ---- the page (main thread only) ------------------------------------------------

// Fills the page once (the page's WM_INITDIALOG); later calls do nothing.
void initDemosPage(HWND page);

// Fills one demo list with names (item data: the row) and selects row 0;
// its start button is enabled only when the list has a demo.
void fillDemoList(HWND page, int listId, int startId, const char* const* names, int count);

// The update button: checks synchronously, then tells the result (dialog 140
// for a newer version, a box of its own when up to date or failed).
void checkForUpdateFromPage(HWND page);

// ---- rules of the page ------------------------------------------------------------

// The version text: "Spectrine 1.44.0 (build: <date>@<time>)" and the
// maker's lines.
void formatDemosVersionText(char* text, size_t size, const char* buildDate, const char* buildTime);

// What the OpenGL demos may ask of the implementation.
struct GLDemoFeatureSource {
  bool (*isFeatureSupported)(int flag);  // GLFeature flags
  bool (*isExtensionSupported)(const char* name);
  int (*maxDrawBuffers)();
  int (*maxVertexTextureUnits)();
};
// The library's answers.
const GLDemoFeatureSource& libraryGLDemoFeatures();

// The built-in OpenGL demos in list order, with what each needs.
struct GLDemoRequirement {
  const char* demo;
  int features[2];            // GLFeature flags that must be supported; 0: none
  const char* extension;      // must be supported too; null: none
  int minDrawBuffers;         // 0: no need
  int minVertexTextureUnits;  // 0: no need
  const char* message;        // shown when something is missing
};
const int kGLDemoCount = 11;
extern const GLDemoRequirement kGLDemoRequirements[kGLDemoCount];

// The row of a demo name; -1 when no row has it.
int findGLDemoRow(const char* demo);

// Null when the demo of row can run on source's implementation, else the
// message that says what is missing (also for a row out of range).
const char* glDemoMissingRequirement(int row, const GLDemoFeatureSource& source);

// The built-in OpenCL demos: rows in pairs, GPU then CPU, per demo.
const int kCLDemoCount = 8;
// The demo of a row, named by its GPU row (row 0 for a row out of range).
ClDemoRow clDemoKindOfRow(int row);
// kClDeviceTypeGpu for even rows, kClDeviceTypeCpu for odd ones.
int clDemoDeviceTypeOfRow(int row);

// Texts of the page.
extern const char kLatestVersionText[];
