// C entry points that make and delete records for hosts without an import
// library of the core.

#include "vorc/vorc.h"

vorc::GpuBuffer* __cdecl vorc_gpu_buffer_new() { return new vorc::GpuBuffer(); }

void __cdecl vorc_gpu_buffer_delete(vorc::GpuBuffer* buffer) { delete buffer; }

vorc::Mesh* __cdecl vorc_mesh_new(unsigned int numVertices, const float* vertices, unsigned int numFaces,
                                  const uint32_t* indices) {
  if (numVertices == 0 || numFaces == 0 || !vertices || !indices) return nullptr;
  vorc::Mesh* mesh = new vorc::Mesh();
  vorc::MeshDataVertexAttribsAllocParams params;
  params.interleaved = 1;
  params.separate_arrays = 0;
  params.num_vertices = numVertices;
  mesh->set_vertex_alloc_params(&params);
  bool ok = mesh->alloc_vertex_data() && mesh->alloc_face_data(numFaces, 32);
  vorc::GeometryCore* geometry = mesh->get_mesh_data();
  for (unsigned int v = 0; ok && v < numVertices; ++v)
    for (int a = 0; ok && a < vorc::VERTEX_ATTRIB_COUNT; ++a) {
      const float* f = vertices + (static_cast<size_t>(v) * vorc::VERTEX_ATTRIB_COUNT + a) * 4;
      vorc::vec4 value;
      value.x = f[0];
      value.y = f[1];
      value.z = f[2];
      value.w = f[3];
      ok = geometry->set_vertex_attrib(v, a, value);
    }
  for (unsigned int f = 0; ok && f < numFaces; ++f)
    ok = mesh->set_face(f, indices[3 * f], indices[3 * f + 1], indices[3 * f + 2]);
  if (!ok) {
    mesh->release(nullptr, nullptr);
    return nullptr;
  }
  return mesh;
}

vorc::TextureData* __cdecl vorc_texture_2d_new(int width, int height, int pixelFormat, const void* pixels) {
  vorc::TextureData* texture = new vorc::TextureData();
  if (!texture->create_2d(width, height, pixelFormat, pixels)) {
    delete texture;
    return nullptr;
  }
  return texture;
}

void __cdecl vorc_texture_delete(vorc::TextureData* texture) { delete texture; }
