// AGS kit: one device per GPU, found through the ADL adapters (ADL2 calls when
// the library has them, else the first-generation ones). ADL lists one
// adapter per output, so the adapters of one GPU (same bus number) are folded
// into one device that keeps the first adapter's index.

#include "ags.h"

#include "AdlTypes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Also keeps the byte count of the adapter array small: 256 x 1,572 = 402,432, which fits the int
// that the library call takes.
constexpr int kMaxAdapters = 256;  // bound for the driver's adapter count

// Hides which generation of calls is in use. After openAdl succeeds, the count and list functions
// of the chosen generation are non-null, so the two helpers call them unchecked; coreInfo and
// clockInfo may still be null.
struct AdlForAgs {
  HMODULE lib = nullptr;
  // ADL2 when the library has it, else the first-generation calls.
  bool adl2 = false;
  // Records that a first-generation session exists and must be closed; a loaded destroy1 pointer
  // alone does not prove that.
  bool adl1Created = false;
  AdlContext context = nullptr;
  AdlFn_ADL2_Main_Control_Create create = nullptr;
  AdlFn_ADL2_Main_Control_Destroy destroy = nullptr;
  AdlFn_ADL2_Adapter_NumberOfAdapters_Get numberOfAdapters = nullptr;
  AdlFn_ADL2_Adapter_AdapterInfo_Get adapterInfo = nullptr;
  AdlFn_ADL2_Adapter_Graphic_Core_Info_Get coreInfo = nullptr;
  AdlFn_ADL2_Adapter_ObservedClockInfo_Get clockInfo = nullptr;
  AdlFn_ADL_Main_Control_Create create1 = nullptr;
  AdlFn_ADL_Main_Control_Destroy destroy1 = nullptr;
  AdlFn_ADL_Adapter_NumberOfAdapters_Get numberOfAdapters1 = nullptr;
  AdlFn_ADL_Adapter_AdapterInfo_Get adapterInfo1 = nullptr;

  int adapterCount(int* count) const {
    return adl2 ? numberOfAdapters(context, count) : numberOfAdapters1(count);
  }
  int adapters(AdlAdapterInfo* info, int bytes) const {
    return adl2 ? adapterInfo(context, info, bytes) : adapterInfo1(info, bytes);
  }
};

}  // namespace

// Lives in a zero-filled block from ctxAlloc and is not constructed, so the member initialisers of
// AdlForAgs do not run here. Zero must remain the right starting value for new fields.
struct AGSContext {
  AGSConfiguration config;
  AdlForAgs adl;
  int numDevices;
  AGSDeviceInfo* devices;
  // Backing store for the adapterString pointers in devices, so both arrays must live equally
  // long.
  char (*adapterNames)[ADL_MAX_PATH];
};

namespace {

void* WINAPI agsAdlAlloc(int size) {
  return size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
}

// The zero fill is relied on: device fields that the driver does not supply stay 0, and a
// half-built context can be released.
void* ctxAlloc(const AGSConfiguration& config, size_t bytes) {
  void* block = config.allocCallback ? config.allocCallback(bytes) : std::malloc(bytes);
  if (block) std::memset(block, 0, bytes);
  return block;
}

// Needs the same configuration as the allocation, so that a block returns to the heap it came
// from.
void ctxFree(const AGSConfiguration& config, void* block) {
  if (!block) return;
  if (config.freeCallback)
    config.freeCallback(block);
  else
    std::free(block);
}

// Leaves null in the slot when the library lacks the export, so callers test the slot before use.
template <typename Fn>
void fetch(HMODULE lib, Fn& slot, const char* name) {
  slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

// Four hexadecimal digits at `pos` of `text` (which holds at least pos + 4
// characters), or -1.
int hex4At(const char* text, size_t length, size_t pos) {
  // Positions 8 to 11 need a length of at least 12; a shorter text gives -1 before any character
  // is read.
  if (pos + 4 > length) return -1;
  int value = 0;
  for (size_t i = pos; i < pos + 4; ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return -1;
    // Traced for "1002": 1, 16, 256, then 256 x 16 + 2 = 4098, which is 0x1002.
    value = value * 16 + digit;
  }
  return value;
}

// Revision from the "REV_rr" piece of a PnP or UDID text; 0 when absent.
int revisionOf(const char* text) {
  const char* rev = std::strstr(text, "REV_");
  if (!rev) return 0;
  unsigned value = 0;
  // At most two hexadecimal digits are read, so "REV_C7" gives 199 and text behind them is
  // ignored.
  if (std::sscanf(rev + 4, "%2x", &value) != 1) return 0;
  return static_cast<int>(value);
}

// Sessions are closed before FreeLibrary, because the destroy functions lie inside the library.
// The final reset makes a second call do nothing.
void releaseAdl(AdlForAgs& adl) {
  if (adl.context && adl.destroy)
    adl.destroy(adl.context);
  if (adl.adl1Created && adl.destroy1)
    adl.destroy1();
  if (adl.lib)
    FreeLibrary(adl.lib);
  adl = AdlForAgs{};
}

void releaseContext(AGSContext* ctx) {
  releaseAdl(ctx->adl);
  // Copied out because the last ctxFree releases the block that holds the original, callbacks
  // included.
  AGSConfiguration config = ctx->config;
  ctxFree(config, ctx->devices);
  ctxFree(config, ctx->adapterNames);
  ctxFree(config, ctx);
}

// On failure the library may stay loaded; agsInit then cleans up through releaseContext.
AGSReturnCode openAdl(AdlForAgs& adl) {
  adl.lib = LoadLibraryA("atiadlxx.dll");
  // The 32-bit library has this name on 64-bit Windows, so a 32-bit process finds it on the second
  // try.
  if (!adl.lib)
    adl.lib = LoadLibraryA("atiadlxy.dll");
  if (!adl.lib)
    return AGS_MISSING_ADL;
  fetch(adl.lib, adl.create, "ADL2_Main_Control_Create");
  fetch(adl.lib, adl.destroy, "ADL2_Main_Control_Destroy");
  fetch(adl.lib, adl.numberOfAdapters, "ADL2_Adapter_NumberOfAdapters_Get");
  fetch(adl.lib, adl.adapterInfo, "ADL2_Adapter_AdapterInfo_Get");
  fetch(adl.lib, adl.coreInfo, "ADL2_Adapter_Graphic_Core_Info_Get");
  fetch(adl.lib, adl.clockInfo, "ADL2_Adapter_ObservedClockInfo_Get");
  // Only the calls needed for listing decide here; the two info calls are optional extras.
  if (adl.create && adl.destroy && adl.numberOfAdapters && adl.adapterInfo) {
    if (adl.create(agsAdlAlloc, 1, &adl.context) == ADL_OK && adl.context) {
      adl.adl2 = true;
      return AGS_SUCCESS;
    }
    // Cleared so that releaseAdl does not destroy a session that never started.
    adl.context = nullptr;
  }
  // Older drivers, or an ADL2 that does not start: the first-generation calls
  // list the same adapters.
  fetch(adl.lib, adl.create1, "ADL_Main_Control_Create");
  fetch(adl.lib, adl.destroy1, "ADL_Main_Control_Destroy");
  fetch(adl.lib, adl.numberOfAdapters1, "ADL_Adapter_NumberOfAdapters_Get");
  fetch(adl.lib, adl.adapterInfo1, "ADL_Adapter_AdapterInfo_Get");
  if (!adl.create1 || !adl.destroy1 || !adl.numberOfAdapters1 || !adl.adapterInfo1)
    return AGS_ADL_FAILURE;
  if (adl.create1(agsAdlAlloc, 1) != ADL_OK)
    return AGS_ADL_FAILURE;
  // Set only after success, which keeps create and destroy in balance.
  adl.adl1Created = true;
  return AGS_SUCCESS;
}

// Builds one device per bus number in the order first seen. Adapters on buses 3, 3 and 7 give two
// devices, with numAdlAdapters 2 and 1.
AGSReturnCode enumerateDevices(AGSContext* ctx) {
  AdlForAgs& adl = ctx->adl;
  int count = 0;
  if (adl.adapterCount(&count) != ADL_OK) return AGS_ADL_FAILURE;
  // No adapters is a valid result: the context is kept with zero devices.
  if (count <= 0) return AGS_SUCCESS;
  if (count > kMaxAdapters) count = kMaxAdapters;

  const size_t bytes = sizeof(AdlAdapterInfo) * static_cast<size_t>(count);
  AdlAdapterInfo* info = static_cast<AdlAdapterInfo*>(ctxAlloc(ctx->config, bytes));
  if (!info) return AGS_OUT_OF_MEMORY;
  for (int i = 0; i < count; ++i) info[i].size = sizeof(AdlAdapterInfo);
  if (adl.adapters(info, static_cast<int>(bytes)) != ADL_OK) {
    ctxFree(ctx->config, info);
    return AGS_ADL_FAILURE;
  }

  // Sized for the worst case of one GPU per adapter, so numDevices cannot pass the end of either
  // array.
  ctx->devices = static_cast<AGSDeviceInfo*>(
      ctxAlloc(ctx->config, sizeof(AGSDeviceInfo) * static_cast<size_t>(count)));
  ctx->adapterNames = static_cast<char(*)[ADL_MAX_PATH]>(
      ctxAlloc(ctx->config, ADL_MAX_PATH * static_cast<size_t>(count)));
  // Whichever array was obtained stays in the context, and releaseContext frees it; only the local
  // info is freed here.
  if (!ctx->devices || !ctx->adapterNames) {
    ctxFree(ctx->config, info);
    return AGS_OUT_OF_MEMORY;
  }

  for (int i = 0; i < count; ++i) {
    const AdlAdapterInfo& a = info[i];
    bool known = false;
    for (int d = 0; d < ctx->numDevices; ++d) {
      if (ctx->devices[d].busNumber == a.busNumber) {
        ++ctx->devices[d].numAdlAdapters;
        known = true;
        break;
      }
    }
    if (known) continue;

    const int n = ctx->numDevices++;
    AGSDeviceInfo& dev = ctx->devices[n];
    // The driver's texts need not be terminated: bound every read.
    char udid[ADL_MAX_PATH];
    std::memcpy(udid, a.udid, sizeof(udid));
    udid[sizeof(udid) - 1] = '\0';
    char pnp[ADL_MAX_PATH];
    std::memcpy(pnp, a.pnpString, sizeof(pnp));
    pnp[sizeof(pnp) - 1] = '\0';
    std::memcpy(ctx->adapterNames[n], a.adapterName, ADL_MAX_PATH);
    ctx->adapterNames[n][ADL_MAX_PATH - 1] = '\0';

    // A text shorter than expected makes hex4At return -1, and the vendor then falls back to the
    // driver's own field.
    const size_t udidLength = std::strlen(udid);
    const int vendor = hex4At(udid, udidLength, 8);
    const int device = hex4At(udid, udidLength, 17);
    dev.adapterString = ctx->adapterNames[n];
    dev.busNumber = a.busNumber;
    dev.numAdlAdapters = 1;
    dev.vendorId = vendor >= 0 ? vendor : a.vendorId;
    dev.deviceId = device >= 0 ? device : 0;
    dev.revisionId = revisionOf(pnp[0] ? pnp : udid);
    dev.adapterExists = a.exist;
    dev.adlAdapterIndex = a.adapterIndex;

    // Without ADL2 or this entry point the counts keep their zero from ctxAlloc. Negative answers
    // are also stored as 0.
    if (adl.adl2 && adl.coreInfo) {
      AdlGraphicCoreInfo core = {};
      if (adl.coreInfo(adl.context, a.adapterIndex, &core) == ADL_OK) {
        dev.numComputeUnits = core.numComputeUnits > 0 ? core.numComputeUnits : 0;
        dev.numROPs = core.numRops > 0 ? core.numRops : 0;
      }
    }
    if (adl.adl2 && adl.clockInfo) {
      int core = 0, memory = 0;
      if (adl.clockInfo(adl.context, a.adapterIndex, &core, &memory) == ADL_OK) {
        dev.coreClock = core > 0 ? core : 0;
        dev.memoryClock = memory > 0 ? memory : 0;
      }
    }
  }
  ctxFree(ctx->config, info);
  return AGS_SUCCESS;
}

}  // namespace

// Sets the outputs to empty before anything can fail, then opens the library and lists devices. A
// failure in either step releases everything and leaves *context null.
AGS_API AGSReturnCode AGS_CALL agsInit(AGSContext** context, const AGSConfiguration* config,
                                       AGSGPUInfo* gpuInfo) {
  if (!context || !gpuInfo) return AGS_INVALID_ARGS;
  *context = nullptr;
  gpuInfo->numDevices = 0;
  gpuInfo->devices = nullptr;

  AGSConfiguration cfg = {};
  if (config) cfg = *config;
  // One callback without the other would free blocks with the wrong heap.
  if (!cfg.allocCallback != !cfg.freeCallback) return AGS_INVALID_ARGS;

  AGSContext* ctx = static_cast<AGSContext*>(ctxAlloc(cfg, sizeof(AGSContext)));
  if (!ctx) return AGS_OUT_OF_MEMORY;
  ctx->config = cfg;

  AGSReturnCode rc = openAdl(ctx->adl);
  if (rc == AGS_SUCCESS) rc = enumerateDevices(ctx);
  if (rc != AGS_SUCCESS) {
    releaseContext(ctx);
    return rc;
  }
  gpuInfo->numDevices = ctx->numDevices;
  // Points into memory owned by the context, so the caller must not free it or use it after
  // agsDeInit.
  gpuInfo->devices = ctx->numDevices > 0 ? ctx->devices : nullptr;
  *context = ctx;
  return AGS_SUCCESS;
}

AGS_API AGSReturnCode AGS_CALL agsDeInit(AGSContext* context) {
  if (!context) return AGS_INVALID_ARGS;
  releaseContext(context);
  return AGS_SUCCESS;
}

// Needs three numbers separated by dots: "22.5.1" is compared, while "22.5" is undefined because
// only two fields are read.
AGS_API AGSDriverVersionResult AGS_CALL agsCheckDriverVersion(
    const char* radeonSoftwareVersionReported, unsigned int radeonSoftwareVersionRequired) {
  if (!radeonSoftwareVersionReported) return AGS_SOFTWAREVERSIONCHECK_UNDEFINED;
  unsigned major = 0, minor = 0, patch = 0;
  if (std::sscanf(radeonSoftwareVersionReported, "%u.%u.%u", &major, &minor, &patch) != 3)
    return AGS_SOFTWAREVERSIONCHECK_UNDEFINED;
  // The limits are 10, 10 and 12 bits, 32 together, so no part can spill into its neighbour when
  // packed into one unsigned value.
  if (major > 0x3FF || minor > 0x3FF || patch > 0xFFF) return AGS_SOFTWAREVERSIONCHECK_UNDEFINED;
  const unsigned reported = AGS_MAKE_VERSION(major, minor, patch);
  return reported < radeonSoftwareVersionRequired ? AGS_SOFTWAREVERSIONCHECK_OLDER
                                                  : AGS_SOFTWAREVERSIONCHECK_OK;
}

AGS_API AGSReturnCode AGS_CALL agsSetDisplayMode(AGSContext* context, int deviceIndex,
                                                 int displayIndex,
                                                 const AGSDisplaySettings* settings) {
  if (!context || !settings) return AGS_INVALID_ARGS;
  // Valid indexes run from 0 to numDevices - 1, so a context without devices refuses every index.
  if (deviceIndex < 0 || deviceIndex >= context->numDevices) return AGS_INVALID_ARGS;
  // The kit lists no displays of its own, so no display index is valid.
  (void)displayIndex;
  return AGS_INVALID_ARGS;
}
