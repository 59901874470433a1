// The core library's records as the 32-bit x86 deliverables lay them out.
// Hosts, the core library and renderer plug-ins are built apart and share
// these records through pointers: a field moved, widened or packed
// differently in one of them breaks the others without a compiler error.
// The 64-bit test build has other pointer sizes, so these hold for x86 only
// and are compiled in the 32-bit build.

#include "vorc/vorc.h"

#include <cstddef>

#if defined(_M_IX86) || defined(__i386__)

// The classes with virtual functions are not standard-layout; GCC lays
// them out as the Itanium ABI says (the vtable pointer first), which is
// what these offsets pin.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace vorc {

#define VORC_AT(type, field, offset) \
  static_assert(offsetof(type, field) == (offset), #type "::" #field " at " #offset)

static_assert(sizeof(RenderWindowDesc) == 20, "RenderWindowDesc is 20 bytes");
VORC_AT(RenderWindowDesc, native_window, 0);
VORC_AT(RenderWindowDesc, width, 4);
VORC_AT(RenderWindowDesc, height, 8);
VORC_AT(RenderWindowDesc, vsync, 12);
VORC_AT(RenderWindowDesc, no_immediate, 16);

static_assert(sizeof(GpuBuffer) == 36, "GpuBuffer is 36 bytes");
VORC_AT(GpuBuffer, size, 4);
VORC_AT(GpuBuffer, kind, 8);
VORC_AT(GpuBuffer, memory_bound, 12);
VORC_AT(GpuBuffer, mapped, 16);
VORC_AT(GpuBuffer, usage, 20);
VORC_AT(GpuBuffer, renderer_data, 24);
VORC_AT(GpuBuffer, renderer, 28);

static_assert(sizeof(GpuRenderTarget) == 44, "GpuRenderTarget is 44 bytes");
VORC_AT(GpuRenderTarget, kind, 4);
VORC_AT(GpuRenderTarget, width, 8);
VORC_AT(GpuRenderTarget, height, 12);
VORC_AT(GpuRenderTarget, layers, 16);
VORC_AT(GpuRenderTarget, pixel_format, 20);
VORC_AT(GpuRenderTarget, num_color_attachments, 24);
VORC_AT(GpuRenderTarget, has_depth, 28);
VORC_AT(GpuRenderTarget, create_flags, 29);
VORC_AT(GpuRenderTarget, create_param, 32);
VORC_AT(GpuRenderTarget, renderer_data, 36);

static_assert(sizeof(GpuCommandList) == 16, "GpuCommandList is 16 bytes");
VORC_AT(GpuCommandList, kind, 4);
VORC_AT(GpuCommandList, renderer_data, 8);

static_assert(sizeof(TextureSampler) == 36, "TextureSampler is 36 bytes");
VORC_AT(TextureSampler, filter, 4);
VORC_AT(TextureSampler, address_u, 8);
VORC_AT(TextureSampler, anisotropy, 20);
VORC_AT(TextureSampler, user_value, 24);
VORC_AT(TextureSampler, renderer_data, 28);

// 64-bit handles are 8-aligned in the Windows x86 ABI.
static_assert(sizeof(GpuProgramData) == 296, "GpuProgramData is 296 bytes");
VORC_AT(GpuProgramData, renderer_id, 0);
VORC_AT(GpuProgramData, shader_modules, 8);
VORC_AT(GpuProgramData, vertex_inputs, 72);
VORC_AT(GpuProgramData, renderer, 76);

VORC_AT(TextureData, type, 4);
VORC_AT(TextureData, mipmaps, 8);
VORC_AT(TextureData, upload_pending, 9);
VORC_AT(TextureData, image, 12);
VORC_AT(TextureData, read_back, 28);
VORC_AT(TextureData, renderer_data, 40);
VORC_AT(TextureData, renderer, 44);

static_assert(sizeof(FontVertex) == 64 && offsetof(FontVertex, color) == 48,
              "the interleaved vertex: four vec4 at 0, 16, 32, 48");

#undef VORC_AT

} // namespace vorc

#pragma GCC diagnostic pop

#endif
