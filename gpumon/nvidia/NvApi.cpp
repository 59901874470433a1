/*
 * Turns 32-bit identifiers into callable driver entries. A generated caller asks resolve() for its
 * pointer, which comes from the cache or, after loading the DLL if needed, from the driver. One
 * mutex guards the shared loader state, but generated callers run their entry after it is
 * released.
 */
#include "nvidia/NvApi.h"

#include <mutex>

namespace nvapi {
namespace {

struct CacheSlot {
  uint32_t id;
  void* entry;
};

// Enough for every identifier the library knows, with room for more.
constexpr int kCacheSlots = 128;

struct Loader {
  std::mutex lock;  // guards everything below; the driver's own initialise runs under it
  HMODULE library = nullptr;
  PFN_QueryInterface queryInterface = nullptr;
  CacheSlot cache[kCacheSlots] = {};
  int cacheCount = 0;
  unsigned lookups = 0;
};

Loader& loader() {
  static Loader instance;
  return instance;
}

// The caller must hold l.lock, which is not recursive. A failed load leaves library null, so the
// next call tries again.
HMODULE loadLocked(Loader& l) {
  if (!l.library) {
    l.library = LoadLibraryA("nvapi.dll");
    l.queryInterface = nullptr;
    if (l.library)
      l.queryInterface = reinterpret_cast<PFN_QueryInterface>(
          reinterpret_cast<void*>(GetProcAddress(l.library, kQueryInterfaceExport)));
  }
  return l.library;
}

}  // namespace

HMODULE loadLibrary() {
  Loader& l = loader();
  std::lock_guard<std::mutex> guard(l.lock);
  return loadLocked(l);
}

HMODULE module() {
  Loader& l = loader();
  std::lock_guard<std::mutex> guard(l.lock);
  return l.library;
}

void* resolve(uint32_t id) {
  Loader& l = loader();
  std::lock_guard<std::mutex> guard(l.lock);
  for (int i = 0; i < l.cacheCount; ++i)
    if (l.cache[i].id == id) return l.cache[i].entry;
  if (!loadLocked(l) || !l.queryInterface) return nullptr;
  // Counts cache misses that reach the driver: resolving one cached identifier twice adds 1.
  ++l.lookups;
  void* entry = l.queryInterface(id);
  // A missing entry is not cached: a driver that gains it later is asked again.
  if (entry && l.cacheCount < kCacheSlots) l.cache[l.cacheCount++] = CacheSlot{id, entry};
  // With all 128 slots taken, a new entry is still returned but is looked up again each time.
  return entry;
}

// Never loads the DLL and leaves the look-up count unchanged.
void* queryInterfaceDirect(uint32_t id) {
  HMODULE library = module();
  if (!library) return nullptr;
  auto query = reinterpret_cast<PFN_QueryInterface>(
      reinterpret_cast<void*>(GetProcAddress(library, kQueryInterfaceExport)));
  return query ? query(id) : nullptr;
}

unsigned resolveLookups() {
  Loader& l = loader();
  std::lock_guard<std::mutex> guard(l.lock);
  return l.lookups;
}

NvStatus initializeDriver() {
  auto fn = reinterpret_cast<PFN_Initialize>(resolve(kId_Initialize));
  // module() separates an absent DLL from a missing entry.
  if (!fn) return module() ? kNoImplementation : kLibraryNotFound;
  // Locked only now because resolve() and module() take the same mutex; holding it earlier would
  // deadlock.
  Loader& l = loader();
  std::lock_guard<std::mutex> guard(l.lock);
  return fn();
}

// The Initialize row also gets a caller, which runs without the lock initializeDriver() holds.
#define NVAPI_DEFINE_CALLER(name, id, params, args)                    \
  NvStatus name params {                                               \
    auto fn = reinterpret_cast<PFN_##name>(resolve(kId_##name));       \
    return fn ? fn args : kNoImplementation;                           \
  }
NVAPI_INTERFACE_LIST(NVAPI_DEFINE_CALLER)
#undef NVAPI_DEFINE_CALLER

}  // namespace nvapi
