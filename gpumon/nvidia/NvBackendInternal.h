#pragma once
// Helpers shared by the two halves of the NVIDIA back-end; not used elsewhere.
#include <cstddef>
#include <cstdint>

#include "nvidia/NvApiDefs.h"

class HardwareCaps;
struct GpuInfo;

namespace nvbackend {

// A count the driver reported, limited to the capacity of the array it
// indexes (a driver that claims more never makes us read past the array).
int clampCount(uint32_t count, int capacity);

// Copies a driver text of at most srcSize bytes (it may lack its terminator)
// into dst, bounded and terminated.
void copyDriverText(char* dst, size_t dstSize, const char* src, size_t srcSize);

// The thermal query with all sensors, into the record's four thermal-target
// temperatures. False when the query fails.
bool readThermal(GpuInfo* gpu);

// Re-reads the fan-cooler status entries into the record. False when the
// query fails.
bool readCoolerStatus(GpuInfo* gpu);

}  // namespace nvbackend
