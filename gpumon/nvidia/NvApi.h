#pragma once
// The library's loader layer for the NVIDIA driver interface.
//
// "nvapi.dll" is loaded by name once per process and never freed; its one
// export "nvapi_QueryInterface" resolves each entry by its 32-bit identifier,
// and every resolved entry is cached per identifier. Each row of
// NVAPI_INTERFACE_LIST becomes a function nvapi::<name>(...) here that
// returns kNoImplementation when the library or the entry is missing.

#include "nvidia/NvApiDefs.h"

#include <windows.h>

namespace nvapi {

// Loads "nvapi.dll" by name on the first call; later calls return the same
// handle (null when the library is absent; the load is tried again then).
HMODULE loadLibrary();
// The module-wide handle, null before loadLibrary() or without the library.
HMODULE module();

// The cached entry of an identifier (null when the library or the entry is
// missing). Thread-safe.
void* resolve(uint32_t id);

// Asks the library's nvapi_QueryInterface afresh, bypassing the cache
// (null without the library or the export).
void* queryInterfaceDirect(uint32_t id);

// Counts of driver look-ups made through the cache, for tests of the cache.
unsigned resolveLookups();

// Loads the library and runs the driver's initialise (Initialize) under the
// loader's lock: kLibraryNotFound without "nvapi.dll", else the driver's
// status. Safe to call again; every call asks the driver.
NvStatus initializeDriver();

#define NVAPI_DECLARE_CALLER(name, id, params, args) NvStatus name params;
NVAPI_INTERFACE_LIST(NVAPI_DECLARE_CALLER)
#undef NVAPI_DECLARE_CALLER

}  // namespace nvapi
