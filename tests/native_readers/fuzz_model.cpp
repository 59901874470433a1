// The model-file reader (hvModelFile.cpp) on one input; files past its size
// cap are refused before they are read, so they are not fed to it.

#include "halvrend/hvModelFile.h"
#include "reader_bound.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > Halvio_nsp::kHvMaxModelFileSize) return 0;
  native_readers::Bound bound("model");
  Halvio_nsp::hvModelFile model;
  std::string error;
  if (!Halvio_nsp::hvParse3ds(data, size, model, error)) {
    if (error.empty()) native_readers::fault("model", "refused without a reason");
    if (!model.meshes.empty() || !model.materials.empty()) native_readers::fault("model", "refused but parts kept");
    return 0;
  }
  if (model.meshes.empty() || model.meshes.size() > Halvio_nsp::kHvMaxModelMeshes ||
      model.materials.size() > Halvio_nsp::kHvMaxModelMaterials)
    native_readers::fault("model", "taken with a count outside the caps");
  for (const Halvio_nsp::hvModelFileMesh& m : model.meshes)
    for (uint32_t index : m.indices)
      if (index >= static_cast<uint32_t>(m.vertexCount())) native_readers::fault("model", "a face index past the vertices");
  return 0;
}
