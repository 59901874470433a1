// replaced by the GL capability/database module
#pragma once
#include <cstdint>

struct GpuDatabaseRow {
  int32_t deviceId;
  int32_t unused;
  const char* codename;
  const char* key;
  const char* fullName;
  int32_t number;
  int32_t shaderCores;
  int32_t vertexPipes;
  int32_t pixelPipes;
  int32_t textureUnits;
  int32_t ropUnits;
  int32_t tdp;
};

namespace GpuDatabase {
int findRow(int vendorId, int deviceId);
const char* getFullName(int vendorId, int row);
const char* getCodename(int vendorId, int row);
int getShaderCores(int vendorId, int row);
int getVertexPipes(int vendorId, int row);
int getPixelPipes(int vendorId, int row);
int getTextureUnits(int vendorId, int row);
int getRopUnits(int vendorId, int row);
int getTdp(int vendorId, int row);
}  // namespace GpuDatabase
