#pragma once
// GpuProgramData: one GPU program as the core library hands it to a renderer:
// compiled code per shader stage, which the renderer turns into its own
// shader objects, kept here by stage slot.
//
// The host allocates the program; the renderer's gpu_program_shader_create
// fills a stage slot and gpu_program_cleanup empties them all again. A
// program's shader objects live on one GPU device. The record is defined
// here in full, so that a host that loads the core library at run time can
// make one from the header alone.

#include <cstdint>
#include <string>

#include "vorc/vorc.h"

namespace vorc {

// Stage slots of a program. Slots 6 and 7 are kept free for later stages.
enum GPU_SHADER_TYPE {
  GPU_SHADER_VERTEX = 0,
  GPU_SHADER_FRAGMENT = 1,
  GPU_SHADER_GEOMETRY = 2,
  GPU_SHADER_TESS_CONTROL = 3,
  GPU_SHADER_TESS_EVALUATION = 4,
  GPU_SHADER_COMPUTE = 5,
  GPU_SHADER_SLOT_COUNT = 8
};

class GpuProgramData {
public:
  GpuProgramData() = default;
  // Still holding shader objects on a GPU: the renderer empties it first.
  // Inline, so that a host without an import library can delete one.
  ~GpuProgramData() {
    if (renderer) renderer->gpu_program_cleanup(this);
  }
  // One set of shader objects per program: not copied.
  GpuProgramData(const GpuProgramData&) = delete;
  GpuProgramData& operator=(const GpuProgramData&) = delete;

  void set_gpu_program_name(const char* name) { m_name = name ? name : ""; }
  const char* get_gpu_program_name() const { return m_name.c_str(); }

  // A stage's entry point; null or empty leaves the renderer's default.
  void set_entry_point_name(int stage, const char* name) {
    if (stage >= 0 && stage < GPU_SHADER_SLOT_COUNT) m_entryPoints[stage] = name ? name : "";
  }
  const char* get_entry_point_name(int stage) const {
    return (stage >= 0 && stage < GPU_SHADER_SLOT_COUNT) ? m_entryPoints[stage].c_str() : "";
  }

  // "vertex", "fragment", ...; "unknown" outside the stages.
  static const char* shader_type_to_string(int stage) {
    static const char* const kNames[] = {"vertex",
                                         "fragment",
                                         "geometry",
                                         "tessellation control",
                                         "tessellation evaluation",
                                         "compute"};
    return (stage >= 0 && stage < GPU_SHADER_COMPUTE + 1) ? kNames[stage] : "unknown";
  }

  // The renderer's id for the program: 0 until its first shader exists.
  int renderer_id = 0;
  // The renderer's shader object per stage slot (a 64-bit handle), 0 when
  // the slot is empty.
  uint64_t shader_modules[GPU_SHADER_SLOT_COUNT] = {};
  // Vertex attribute locations the vertex stage reads, one bit each, as the
  // renderer found them in its code.
  uint32_t vertex_inputs = 0;
  // The renderer whose GPU lists this program while it has shader objects.
  Renderer* renderer = nullptr;

private:
  std::string m_name;
  std::string m_entryPoints[GPU_SHADER_SLOT_COUNT];
};

} // namespace vorc
