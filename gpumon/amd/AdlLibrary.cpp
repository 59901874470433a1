/*
 * Fills gAdl in three passes over the one ADL_ENTRY_POINTS list, each pass fetching a single group
 * and skipping the other two. The handle from adlLoadLibrary goes to adlBindRequired first, whose
 * result says whether the library is usable, then to the other two binders. A name GetProcAddress
 * does not find ends up null in the table.
 */
#include "AdlLibrary.h"

#include <cstdlib>

AdlEntryPoints gAdl = {};
AdlContext gAdl2Context = nullptr;

const char* const kAdlLibraryNames[2] = {"atiadlxx.dll", "atiadlxy.dll"};

namespace {

template <typename Fn>
void fetch(HMODULE lib, Fn& slot, const char* name) {
  slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

}  // namespace

HMODULE adlLoadLibrary() {
  for (const char* name : kAdlLibraryNames) {
    HMODULE lib = LoadLibraryA(name);
    if (lib) return lib;
  }
  return nullptr;
}

bool adlBindRequired(HMODULE lib) {
  bool complete = true;
#define ADL_FETCH_REQUIRED(name)      \
  fetch(lib, gAdl.name, #name);       \
  if (!gAdl.name) complete = false;
// Stays defined for both binders below, so they have to follow this function; adlBindOptional
// undefines it.
#define ADL_SKIP(name)
  ADL_ENTRY_POINTS(ADL_FETCH_REQUIRED, ADL_SKIP, ADL_SKIP)
#undef ADL_FETCH_REQUIRED
  return complete;
}

void adlBindControl2(HMODULE lib) {
#define ADL_FETCH(name) fetch(lib, gAdl.name, #name);
  ADL_ENTRY_POINTS(ADL_SKIP, ADL_FETCH, ADL_SKIP)
}

void adlBindOptional(HMODULE lib) {
  ADL_ENTRY_POINTS(ADL_SKIP, ADL_SKIP, ADL_FETCH)
#undef ADL_FETCH
#undef ADL_SKIP
}

void adlClearEntryPoints() { gAdl = AdlEntryPoints{}; }

int adlCountBoundEntryPoints() {
  int n = 0;
#define ADL_COUNT(name) \
  if (gAdl.name) ++n;
  ADL_ENTRY_POINTS(ADL_COUNT, ADL_COUNT, ADL_COUNT)
#undef ADL_COUNT
  return n;
}

void* WINAPI adlAllocCallback(int size) {
  if (size <= 0) return nullptr;
  return std::malloc(static_cast<size_t>(size));
}

void adlFree(void* block) { std::free(block); }
