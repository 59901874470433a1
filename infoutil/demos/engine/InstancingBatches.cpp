#include "InstancingBatches.h"

#include <algorithm>

#include "halvrend/hvRenderer.h"

int instancesPerBatch(int vendorCode, int maxVertexUniformComponents) {
  int wanted = vendorCode == Halvio_nsp::HV_VENDOR_AMD ? 64 : 400;
  return std::max(0, std::min(wanted, maxVertexUniformComponents / 8));
}

int instancingBatchCount(int count, int perBatch) {
  if (perBatch < 1 || count < 1) return 0;
  return (count + perBatch - 1) / perBatch;
}
