#pragma once
// Records for hosts that load the core library at run time (LoadLibrary and
// GetProcAddress, no import library): such a host cannot run the exported
// constructors and setters itself, so these C entry points make the records
// it hands to a renderer and delete them again. Included by vorc.h.

#include <cstdint>

namespace vorc {
class GpuBuffer;
class Mesh;
class TextureData;
} // namespace vorc

extern "C" {
// An empty buffer record for gpu_buffer_create; deleted with
// vorc_gpu_buffer_delete after gpu_buffer_kill.
VORC_API vorc::GpuBuffer* __cdecl vorc_gpu_buffer_new();
VORC_API void __cdecl vorc_gpu_buffer_delete(vorc::GpuBuffer* buffer);

// A mesh of numVertices interleaved vertices (16 floats each: position,
// texture coordinate, normal, colour) and numFaces triangles of three 32-bit
// indices. Null without vertices, faces or data. Released with
// Mesh::release(renderer, nullptr), which frees its GPU buffers first.
VORC_API vorc::Mesh* __cdecl vorc_mesh_new(unsigned int numVertices, const float* vertices,
                                           unsigned int numFaces, const uint32_t* indices);

// A 2D texture of tightly packed pixels (a vorc::PIXEL_FORMAT); null for a
// size below 1 or an unknown format. Deleted with vorc_texture_delete after
// texture_unload.
VORC_API vorc::TextureData* __cdecl vorc_texture_2d_new(int width, int height, int pixelFormat,
                                                        const void* pixels);
VORC_API void __cdecl vorc_texture_delete(vorc::TextureData* texture);
}
