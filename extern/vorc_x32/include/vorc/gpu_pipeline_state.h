#pragma once
// GpuPipelineStateData: the fixed-function state a program draws with
// (primitive, rasterisation, depth, stencil and blending), which a renderer
// builds into one pipeline object. Made, owned and deleted by the renderer
// (gpu_pipeline_state_create / _kill / _killall, or with its GPU); the core
// library or the host configures the fields before the build.

#include <string>

#include "vorc/vorc.h"

namespace vorc {

class GpuProgramData;

enum PrimitiveType {
  PRIMITIVE_TRIANGLES = 0,
  PRIMITIVE_TRIANGLE_STRIP = 1,
  PRIMITIVE_LINES = 2,
  PRIMITIVE_LINE_STRIP = 3,
  PRIMITIVE_TRIANGLE_FAN = 4, // drawn as separate triangles
  PRIMITIVE_LINES_ADJACENCY = 5,
  PRIMITIVE_LINE_STRIP_ADJACENCY = 6,
  PRIMITIVE_PATCHES = 7,
  PRIMITIVE_POINTS = 8
};

enum BlendFactor {
  BLEND_ZERO = 0,
  BLEND_ONE = 1,
  BLEND_SRC_ALPHA = 2,
  BLEND_ONE_MINUS_DST_ALPHA = 3,
  BLEND_ONE_MINUS_DST_COLOR = 4,
  BLEND_ONE_MINUS_SRC_ALPHA = 5,
  BLEND_DST_COLOR = 6,
  BLEND_DST_ALPHA = 7,
  BLEND_SRC_COLOR = 8,
  BLEND_ONE_MINUS_SRC_COLOR = 9
};

enum FillMode { FILL_POINTS = 0, FILL_LINES = 1, FILL_SOLID = 2 };

enum CullMode { CULL_NONE = 0, CULL_BACK = 1, CULL_FRONT = 2, CULL_FRONT_AND_BACK = 3 };

enum DepthFunc {
  DEPTH_NEVER = 0,
  DEPTH_LESS = 1,
  DEPTH_LESS_OR_EQUAL = 2,
  DEPTH_GREATER = 3,
  DEPTH_GREATER_OR_EQUAL = 4,
  DEPTH_EQUAL = 5,
  DEPTH_NOT_EQUAL = 6,
  DEPTH_ALWAYS = 7
};

class VORC_API GpuPipelineStateData {
public:
  GpuPipelineStateData();
  virtual ~GpuPipelineStateData();

  int get_id() const { return m_id; }
  void set_name(const char* name) { m_name = name ? name : ""; }
  const char* get_name() const { return m_name.c_str(); }

  // The renderer may rewrite primitive_type and fill_mode when it builds the
  // state for a GPU that cannot draw them as asked.
  int primitive_type = PRIMITIVE_TRIANGLES;
  bool blending = false;
  int blend_src = BLEND_ONE;  // colour factors; alpha is not blended
  int blend_dst = BLEND_ZERO;
  float blend_constants[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int fill_mode = FILL_SOLID;
  int cull_mode = CULL_NONE;
  bool front_face_ccw = true;
  float line_width = 1.0f;
  bool depth_test = false;
  bool depth_writes_off = false;
  int depth_func = DEPTH_LESS_OR_EQUAL;
  bool stencil_test = false;
  GpuProgramData* program = nullptr;
  void* renderer_data = nullptr; // the renderer's pipeline record

private:
  int m_id;
  std::string m_name;
};

} // namespace vorc
