#pragma once
// The demos' shader sources (shaders/), embedded at build time into the
// generated kit_shaders.cpp. Each is a zero-terminated text.

#define KIT_SHADER_FILES(X) \
  X(logo_vert) X(logo_frag) X(triangle_vert) X(triangle_frag) X(torus_vert) X(torus_frag) \
  X(tess_vert) X(tess_tesc) X(tess_tese) X(tess_frag)

namespace kitshaders {
#define KIT_SHADER_DECLARE(name)                                                     \
  extern const unsigned char name[];                                                 \
  extern const unsigned name##_size;                                                 \
  inline const char* name##_src() { return reinterpret_cast<const char*>(name); }
KIT_SHADER_FILES(KIT_SHADER_DECLARE)
#undef KIT_SHADER_DECLARE
}  // namespace kitshaders
