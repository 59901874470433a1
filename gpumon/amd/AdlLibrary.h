#pragma once
// The AMD Display Library loaded by name: the library handle, the table of
// entry points fetched with GetProcAddress and the ADL2 context. Process-wide,
// written only while the library is loaded or released on the thread that
// starts the GPU monitoring library, read-only afterwards.

#include "AdlTypes.h"

struct AdlEntryPoints {
#define ADL_DECLARE_ENTRY(name) AdlFn_##name name;
  ADL_ENTRY_POINTS(ADL_DECLARE_ENTRY, ADL_DECLARE_ENTRY, ADL_DECLARE_ENTRY)
#undef ADL_DECLARE_ENTRY
};

// Entry points, each null while the library is not loaded or lacks it.
extern AdlEntryPoints gAdl;
// ADL2 context; null when ADL2_Main_Control_Create is missing or failed.
extern AdlContext gAdl2Context;

// The names tried in order by adlLoadLibrary.
extern const char* const kAdlLibraryNames[2];

// LoadLibraryA of "atiadlxx.dll", else "atiadlxy.dll"; null when neither loads.
HMODULE adlLoadLibrary();

// Fetches the required entry points; false when one is missing (the others
// may be set, adlClearEntryPoints undoes them).
bool adlBindRequired(HMODULE lib);
// Fetches ADL2_Main_Control_Create and ADL2_Main_Control_Destroy.
void adlBindControl2(HMODULE lib);
// Fetches every optional entry point (missing ones stay null).
void adlBindOptional(HMODULE lib);
// Sets every entry point back to null.
void adlClearEntryPoints();
// Number of entry points that are set (diagnostics and tests).
int adlCountBoundEntryPoints();

// The allocation callback handed to ADL: a plain heap block of `size` bytes
// (null for a size at or below 0). Blocks ADL returns through it are freed
// with adlFree.
void* WINAPI adlAllocCallback(int size);
void adlFree(void* block);

// Upper bounds for counts that come from the driver: arrays and loops sized
// by them never grow past these.
constexpr int kAdlMaxAdapters = 256;
constexpr int kAdlMaxPerformanceLevels = 64;
