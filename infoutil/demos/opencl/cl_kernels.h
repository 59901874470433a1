#pragma once
// The OpenCL demos' built-in kernels (kernels/) and their shaders (shaders/),
// embedded at build time into the generated cl_kernels.cpp. Each is a
// zero-terminated text; name_size counts its bytes without the zero.

#define CL_DEMO_EMBEDDED_DECLARE(name)                                              \
  extern const unsigned char name[];                                                \
  extern const unsigned name##_size;                                                \
  inline const char* name##_src() { return reinterpret_cast<const char*>(name); }

namespace clkernels {
CL_DEMO_EMBEDDED_DECLARE(particles_cl)
CL_DEMO_EMBEDDED_DECLARE(postfx_cl)
CL_DEMO_EMBEDDED_DECLARE(surface_deformer_cl)
}  // namespace clkernels

namespace clshaders {
CL_DEMO_EMBEDDED_DECLARE(particles_vert)
CL_DEMO_EMBEDDED_DECLARE(particles_frag)
CL_DEMO_EMBEDDED_DECLARE(cl_lit_vert)
CL_DEMO_EMBEDDED_DECLARE(cl_lit_frag)
}  // namespace clshaders

#undef CL_DEMO_EMBEDDED_DECLARE
