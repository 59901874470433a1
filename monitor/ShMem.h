#pragma once
// The shared-memory block "Orvanta_ShMem": key readings of the first four
// GPUs for any other process to read. Its layout is an outside interface:
// every offset is fixed and checked below.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ShMemGpuSlot {
  char name[128];               // as the library gives it, at most 127 characters
  char codename[128];
  int32_t vendorId;             // PCI ids
  int32_t deviceId;
  float gpuTemperature;         // degrees C
  float coreClockMHz;           // current
  float memoryClockMHz;         // current
  float fanPercent;             // fan 1, -1.0 when unknown
  float gpuUsagePercent;
  float memoryControllerUsagePercent;
  float powerPercentOfTdp;
  uint8_t reserved[28];         // always 0
};

struct ShMemBlock {
  char magic[32];               // "[Brennick_Orvanta]"
  char layoutTag[16];           // "[20170514]"
  int32_t gpuCount;             // every GPU found, also above 4
  ShMemGpuSlot slots[4];        // GPUs 0 to 3
};
#pragma pack(pop)

static_assert(sizeof(ShMemGpuSlot) == 320, "slot layout");
static_assert(offsetof(ShMemGpuSlot, name) == 0, "slot layout");
static_assert(offsetof(ShMemGpuSlot, codename) == 128, "slot layout");
static_assert(offsetof(ShMemGpuSlot, vendorId) == 256, "slot layout");
static_assert(offsetof(ShMemGpuSlot, deviceId) == 260, "slot layout");
static_assert(offsetof(ShMemGpuSlot, gpuTemperature) == 264, "slot layout");
static_assert(offsetof(ShMemGpuSlot, coreClockMHz) == 268, "slot layout");
static_assert(offsetof(ShMemGpuSlot, memoryClockMHz) == 272, "slot layout");
static_assert(offsetof(ShMemGpuSlot, fanPercent) == 276, "slot layout");
static_assert(offsetof(ShMemGpuSlot, gpuUsagePercent) == 280, "slot layout");
static_assert(offsetof(ShMemGpuSlot, memoryControllerUsagePercent) == 284, "slot layout");
static_assert(offsetof(ShMemGpuSlot, powerPercentOfTdp) == 288, "slot layout");
static_assert(offsetof(ShMemGpuSlot, reserved) == 292, "slot layout");
static_assert(sizeof(ShMemBlock) == 1332, "block layout");
static_assert(offsetof(ShMemBlock, magic) == 0, "block layout");
static_assert(offsetof(ShMemBlock, layoutTag) == 32, "block layout");
static_assert(offsetof(ShMemBlock, gpuCount) == 48, "block layout");
static_assert(offsetof(ShMemBlock, slots) == 52, "block layout");

constexpr wchar_t kShMemName[] = L"Orvanta_ShMem";
constexpr int kShMemSlots = 4;

// Handle of the mapping; null when it could not be made or after closing.
extern HANDLE gShMemHandle;

// Creates and initialises the block (header written, everything else 0).
void createShMem();
// Closes the mapping; only once no thread writes any more.
void closeShMem();

// Each write maps the block, changes the named fields and unmaps it. Writes
// are skipped without a mapping, and slot writes for GPUs above 3.
void shMemWriteGpuCount(int count);
void shMemWriteIds(int gpu, int vendorId, int deviceId);
void shMemWriteName(int gpu, const char* name);
void shMemWriteCodename(int gpu, const char* codename);
void shMemWriteTemperature(int gpu, float celsius);
void shMemWriteClocks(int gpu, float coreMHz, float memoryMHz);
void shMemWriteFan(int gpu, float percent);
void shMemWriteUsage(int gpu, float gpuPercent, float memoryControllerPercent);
void shMemWritePower(int gpu, float percentOfTdp);
