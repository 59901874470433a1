// vorc_x32: pipeline states, the core's side (the renderer makes them).

#include "vorc/vorc.h"

namespace vorc {

GpuPipelineStateData::GpuPipelineStateData() : m_id(utils::gen_id()) {}
GpuPipelineStateData::~GpuPipelineStateData() = default;

} // namespace vorc
