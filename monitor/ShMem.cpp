/*
 * Publishes GPU readings in a named block of shared memory. createShMem makes the mapping and
 * writes the header; from then on each writer goes through withBlock, which maps a view for one
 * change and unmaps it again. The per-GPU writers first pass withSlot, which checks the index.
 * They all share gShMemHandle, so a write before creation or after closing does nothing.
 */
#include "ShMem.h"

#include <cstring>

HANDLE gShMemHandle = nullptr;

namespace {

const char kMagic[] = "[Brennick_Orvanta]";
const char kLayoutTag[] = "[20170514]";

// Maps the block, lets fn change it, unmaps. A failing view skips the write.
template <typename Fn>
void withBlock(Fn fn) {
  if (!gShMemHandle) return;
  void* view = MapViewOfFile(gShMemHandle, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ShMemBlock));
  if (!view) return;
  fn(*static_cast<ShMemBlock*>(view));
  UnmapViewOfFile(view);
}

// Turns a GPU index into its slot: 0 to 3 pass, while -1 or 4 return before anything is mapped.
template <typename Fn>
void withSlot(int gpu, Fn fn) {
  if (gpu < 0 || gpu >= kShMemSlots) return;
  withBlock([&](ShMemBlock& b) { fn(b.slots[gpu]); });
}

// Fills the whole field, so no tail of a longer earlier text stays behind. With size 128, a
// 200-character name keeps 127 characters plus a zero; null gives 128 zeros.
void copyField(char* dst, size_t size, const char* src) {
  size_t len = src ? strnlen(src, size - 1) : 0;
  if (len) memcpy(dst, src, len);
  memset(dst + len, 0, size - len);
}

} // namespace

void createShMem() {
  gShMemHandle = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    sizeof(ShMemBlock), kShMemName);
  if (!gShMemHandle) return;
  void* view = MapViewOfFile(gShMemHandle, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ShMemBlock));
  if (!view) {
    // Dropping the handle as well makes later writes stop at the null check instead of using a
    // block without a header.
    CloseHandle(gShMemHandle);
    gShMemHandle = nullptr;
    return;
  }
  ShMemBlock* b = static_cast<ShMemBlock*>(view);
  // CreateFileMappingW opens an existing mapping of the same name with its old contents, so the
  // block is cleared first.
  memset(b, 0, sizeof(*b));
  copyField(b->magic, sizeof(b->magic), kMagic);
  copyField(b->layoutTag, sizeof(b->layoutTag), kLayoutTag);
  UnmapViewOfFile(view);
}

void closeShMem() {
  if (gShMemHandle) CloseHandle(gShMemHandle);
  gShMemHandle = nullptr;
}

void shMemWriteGpuCount(int count) {
  withBlock([&](ShMemBlock& b) { b.gpuCount = count; });
}
void shMemWriteIds(int gpu, int vendorId, int deviceId) {
  withSlot(gpu, [&](ShMemGpuSlot& s) {
    s.vendorId = vendorId;
    s.deviceId = deviceId;
  });
}
void shMemWriteName(int gpu, const char* name) {
  withSlot(gpu, [&](ShMemGpuSlot& s) { copyField(s.name, sizeof(s.name), name); });
}
void shMemWriteCodename(int gpu, const char* codename) {
  withSlot(gpu, [&](ShMemGpuSlot& s) { copyField(s.codename, sizeof(s.codename), codename); });
}
void shMemWriteTemperature(int gpu, float celsius) {
  withSlot(gpu, [&](ShMemGpuSlot& s) { s.gpuTemperature = celsius; });
}
void shMemWriteClocks(int gpu, float coreMHz, float memoryMHz) {
  withSlot(gpu, [&](ShMemGpuSlot& s) {
    s.coreClockMHz = coreMHz;
    s.memoryClockMHz = memoryMHz;
  });
}
void shMemWriteFan(int gpu, float percent) {
  withSlot(gpu, [&](ShMemGpuSlot& s) { s.fanPercent = percent; });
}
void shMemWriteUsage(int gpu, float gpuPercent, float memoryControllerPercent) {
  withSlot(gpu, [&](ShMemGpuSlot& s) {
    s.gpuUsagePercent = gpuPercent;
    s.memoryControllerUsagePercent = memoryControllerPercent;
  });
}
void shMemWritePower(int gpu, float percentOfTdp) {
  withSlot(gpu, [&](ShMemGpuSlot& s) { s.powerPercentOfTdp = percentOfTdp; });
}
