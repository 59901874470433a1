// Mesh buffers on the machine's driver, drawn into a real window and
// captured: quads of 16- and 32-bit indices, one face of a mesh by range, a
// vertex update showing in the next frame, and the buffers' life cycle
// (the id map, freeing with and without uploads, release with the GPU).
// The staging memory's type choice is checked on tables of memory types.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "LogCapture.h"
#include "RendererTest.h"
#include "VulkanPLugin.h"
#include "WindowHost.h"
#include "meshcolour_frag.h"
#include "meshcolour_vert.h"

namespace {

// A mesh released at the end of a test (meshes are deleted by release only).
struct MeshHolder {
  explicit MeshHolder(bool interleaved = true, bool separate = false) {
    vorc::MeshDataVertexAttribsAllocParams p;
    mesh->get_vertex_alloc_params(&p);
    p.interleaved = interleaved;
    p.separate_arrays = separate;
    mesh->set_vertex_alloc_params(&p);
  }
  ~MeshHolder() { mesh->release(nullptr, nullptr); }
  vorc::GeometryCore* g() { return mesh->get_mesh_data(); }
  vorc::Mesh* mesh = new vorc::Mesh;
};

VulkanMeshBuffers* record(vorc::GeometryCore* g) {
  return static_cast<VulkanMeshBuffers*>(g->renderer_data);
}

// An axis-aligned rectangle in clip space as vertices first..first+3 (lower
// left, lower right, upper right, upper left), all of one colour.
void put_rect(vorc::Mesh* m, unsigned first, float x0, float y0, float x1, float y1,
              const float rgba[4]) {
  const float xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  for (unsigned i = 0; i < 4; ++i) {
    m->set_vertex_position(first + i, xy[i][0], xy[i][1], 0.5f, 1.0f);
    m->set_vertex_color(first + i, rgba[0], rgba[1], rgba[2], rgba[3]);
  }
}

const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};
const float kBlue[4] = {0, 0, 1, 1};

const int W = 32, H = 32;

// meshcolour.vert/.frag drawn from the interleaved layout.
struct MeshPipeline : TestPipeline {
  explicit MeshPipeline(VulkanGpuContext* c)
      : TestPipeline(c, kMeshcolour_vert, kMeshcolour_frag, TestPipelineOptions().with_mesh_vertices()) {}
};

class Meshes : public RendererTest {
protected:
  // Acquire, begin rp1 on a black clear, bind the pipeline, run draw, end,
  // submit, run afterSubmit and capture; the image is presented afterwards.
  template <class Draw, class After>
  std::vector<uint8_t> frame(Session& s, const MeshPipeline& pipe, Draw draw, After afterSubmit) {
    r.set_clear_color(0, 0, 0, 1);
    const bool drawn = record_frame(s, pipe.pipeline, [&](vorc::GpuCommandList*) {
      r.set_viewport_scissor(s.gpu, 0, 0, W, H);
      draw();
      return true;
    });
    if (!drawn) return {};
    afterSubmit();
    std::vector<uint8_t> px = s.capture();
    s.present();
    return px;
  }
  template <class Draw>
  std::vector<uint8_t> frame(Session& s, const MeshPipeline& pipe, Draw draw) {
    return frame(s, pipe, draw, [] {});
  }
};

// The captured pixel at (x, y), top row first, as 0xRRGGBBAA.
uint32_t pixel(const std::vector<uint8_t>& px, int x, int y) {
  const size_t i = size_t((y * W + x) * 4);
  if (i + 3 >= px.size()) return 0xDEADBEEFu;
  return uint32_t(px[i]) << 24 | uint32_t(px[i + 1]) << 16 | uint32_t(px[i + 2]) << 8 | px[i + 3];
}

const uint32_t kRedPx = 0xFF0000FFu, kGreenPx = 0x00FF00FFu, kBluePx = 0x0000FFFFu,
               kClearPx = 0x000000FFu;

} // namespace

// A quad in the middle half of the window from two indexed faces. The 32-bit
// quad's vertices sit past 65535, so only 32-bit indices reach them.
TEST_F(Meshes, IndexedQuadsOf16And32BitIndices) {
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  MeshPipeline pipe(context());
  ASSERT_NE(pipe.pipeline, VK_NULL_HANDLE);

  struct Case {
    int bits;
    unsigned first; // the quad's first vertex
  };
  for (const Case& c : {Case{16, 0}, Case{32, 65536}}) {
    SCOPED_TRACE(c.bits);
    MeshHolder m;
    m.mesh->set_vertex_alloc_params_num_vertices(c.first + 4);
    ASSERT_TRUE(m.mesh->alloc_vertex_data());
    put_rect(m.mesh, c.first, -0.5f, -0.5f, 0.5f, 0.5f, c.bits == 16 ? kRed : kGreen);
    ASSERT_TRUE(m.mesh->alloc_face_data(2, c.bits));
    m.mesh->set_face(0, c.first, c.first + 1, c.first + 2);
    m.mesh->set_face(1, c.first, c.first + 2, c.first + 3);
    ASSERT_TRUE(r.mesh_buffers_create(s.gpu, m.g()));
    ASSERT_TRUE(r.mesh_vb_update(m.g()));
    EXPECT_FALSE(m.g()->is_ib_update_faces_list_needed()) << "the indices were copied";

    const std::vector<uint8_t> px = frame(s, pipe, [&] {
      EXPECT_TRUE(r.mesh_buffers_bind(m.g()));
      r.mesh_draw(m.g());
    });
    ASSERT_EQ(px.size(), size_t(W * H * 4));
    const uint32_t want = c.bits == 16 ? kRedPx : kGreenPx;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool inside = x >= W / 4 && x < 3 * W / 4 && y >= H / 4 && y < 3 * H / 4;
        ASSERT_EQ(pixel(px, x, y), inside ? want : kClearPx) << "at " << x << "," << y;
      }
    ASSERT_TRUE(r.wait_for_gpu(s.gpu));
    EXPECT_TRUE(r.mesh_buffers_free(m.g()));
  }
}

// Two triangles as separate faces: the lower-left one red, the upper-right
// one green. A range draws one face; the same mesh without indices draws one
// triangle from a vertex start.
TEST_F(Meshes, DrawRangeDrawsOneFace) {
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  MeshPipeline pipe(context());

  auto fill = [](vorc::Mesh* mesh) {
    mesh->set_vertex_alloc_params_num_vertices(6);
    EXPECT_TRUE(mesh->alloc_vertex_data());
    const float xy[6][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}, {-1, 1}};
    for (unsigned i = 0; i < 6; ++i) {
      mesh->set_vertex_position(i, xy[i][0], xy[i][1], 0.5f, 1.0f);
      const float* c = i < 3 ? kRed : kGreen;
      mesh->set_vertex_color(i, c[0], c[1], c[2], c[3]);
    }
  };
  // Clip-space y grows downwards: the first triangle covers the top-left
  // corner of the capture, the second the bottom-right one.
  const int tlX = 2, tlY = 2, brX = W - 3, brY = H - 3;

  MeshHolder indexed;
  fill(indexed.mesh);
  ASSERT_TRUE(indexed.mesh->alloc_face_data(2, 16));
  indexed.mesh->set_face(0, 0, 1, 2);
  indexed.mesh->set_face(1, 3, 4, 5);
  ASSERT_TRUE(r.mesh_buffers_create(s.gpu, indexed.g()));
  ASSERT_TRUE(r.mesh_vb_update(indexed.g()));

  // A mesh without indices: create answers false, its vertex buffer exists.
  MeshHolder plain;
  fill(plain.mesh);
  EXPECT_FALSE(r.mesh_buffers_create(s.gpu, plain.g()));
  ASSERT_NE(record(plain.g()), nullptr);
  EXPECT_NE(record(plain.g())->vertex.device_buffer, VK_NULL_HANDLE);
  EXPECT_EQ(record(plain.g())->index.device_buffer, VK_NULL_HANDLE);
  ASSERT_TRUE(r.mesh_vb_update(plain.g()));

  struct Case {
    const char* what;
    vorc::GeometryCore* g;
    vorc::MeshRange range;
    uint32_t topLeft, bottomRight;
  };
  const Case cases[] = {
      {"face 1", indexed.g(), {indexed.g(), 0, 1, 1, 0}, kClearPx, kGreenPx},
      {"face 0 of one", indexed.g(), {indexed.g(), 0, 0, 1, 0}, kRedPx, kClearPx},
      {"faces from 0", indexed.g(), {indexed.g(), 0, 0, 0, 0}, kRedPx, kGreenPx},
      {"first face past the end", indexed.g(), {indexed.g(), 0, 2, 0, 0}, kClearPx, kClearPx},
      {"vertices from 3", plain.g(), {plain.g(), 3, 0, 0, 0}, kClearPx, kGreenPx},
      {"3 vertices from 0", plain.g(), {plain.g(), 0, 0, 0, 3}, kRedPx, kClearPx},
      {"vertex start past the end", plain.g(), {plain.g(), 6, 0, 0, 0}, kClearPx, kClearPx},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> px = frame(s, pipe, [&] {
      EXPECT_TRUE(r.mesh_buffers_bind(c.g));
      r.mesh_draw_range(&c.range);
    });
    EXPECT_EQ(pixel(px, tlX, tlY), c.topLeft);
    EXPECT_EQ(pixel(px, brX, brY), c.bottomRight);
  }
  ASSERT_TRUE(r.wait_for_gpu(s.gpu));
}

// A colour changed and uploaded right after a frame that reads the mesh was
// submitted shows in the next frame and not in that one, for interleaved
// vertices, separate attribute arrays and both.
TEST_F(Meshes, AnAttributeUpdateChangesTheNextCapture) {
  TestWindow win(W, H);
  Session s(&r, win.hwnd);
  ASSERT_TRUE(s.open());
  MeshPipeline pipe(context());

  struct Case {
    const char* what;
    bool interleaved, separate;
  };
  for (const Case& c : {Case{"interleaved", true, false}, Case{"separate arrays", false, true},
                        Case{"both", true, true}}) {
    SCOPED_TRACE(c.what);
    MeshHolder m(c.interleaved, c.separate);
    m.mesh->set_vertex_alloc_params_num_vertices(4);
    ASSERT_TRUE(m.mesh->alloc_vertex_data());
    put_rect(m.mesh, 0, -1, -1, 1, 1, kRed);
    ASSERT_TRUE(m.mesh->alloc_face_data(2, 32));
    m.mesh->set_face(0, 0, 1, 2);
    m.mesh->set_face(1, 0, 2, 3);
    ASSERT_TRUE(r.mesh_buffers_create(s.gpu, m.g()));
    ASSERT_TRUE(r.mesh_vb_update(m.g()));
    auto draw = [&] {
      r.mesh_buffers_bind(m.g());
      r.mesh_draw(m.g());
    };
    std::vector<uint8_t> px = frame(s, pipe, draw);
    EXPECT_EQ(pixels_not(px, 255, 0, 0, 255), 0);

    // Nothing changed: the update still succeeds (and runs the index update).
    VkCommandBuffer firstCmd = record(m.g())->vertex.upload_cmd;
    ASSERT_NE(firstCmd, nullptr);
    EXPECT_FALSE(m.g()->is_update_interleaved_vertex_array_needed());
    EXPECT_FALSE(m.g()->is_update_separate_vertex_arrays_needed());
    EXPECT_TRUE(r.mesh_vb_update(m.g()));

    // Changed and uploaded while a red frame is in flight: that frame stays
    // red, the next one is blue.
    px = frame(s, pipe, draw, [&] {
      for (unsigned i = 0; i < 4; ++i) m.mesh->set_vertex_color(i, 0, 0, 1, 1);
      EXPECT_TRUE(r.mesh_vb_update(m.g()));
    });
    EXPECT_EQ(pixels_not(px, 255, 0, 0, 255), 0) << "the frame submitted before the update";
    EXPECT_EQ(record(m.g())->vertex.upload_cmd, firstCmd) << "the upload buffer is reused";
    px = frame(s, pipe, draw);
    EXPECT_EQ(pixels_not(px, 0, 0, 255, 255), 0);
    ASSERT_TRUE(r.wait_for_gpu(s.gpu));
    EXPECT_TRUE(r.mesh_buffers_free(m.g()));
  }
}

// Vertex 1's normal of a three-vertex mesh of separate arrays lands at bytes
// 96 to 111 of the 192-byte upload.
TEST_F(Meshes, SeparateArraysAreInterleavedIntoTheUpload) {
  ASSERT_TRUE(r.initialize());
  vorc::RendererGpu* gpu = r.gpu_get_current();
  ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  MeshHolder m(false, true);
  m.mesh->set_vertex_alloc_params_num_vertices(3);
  ASSERT_TRUE(m.mesh->alloc_vertex_data());
  m.mesh->set_vertex_normal(1, 0.25f, 0.5f, 0.75f, 1.0f);
  EXPECT_FALSE(r.mesh_ib_create(gpu, m.g())) << "no indices";
  ASSERT_TRUE(r.mesh_vb_create(gpu, m.g()));
  EXPECT_EQ(record(m.g())->vertex.data_size, VkDeviceSize(192));
  ASSERT_TRUE(r.mesh_vb_update(m.g()));
  const uint8_t* staging = static_cast<const uint8_t*>(record(m.g())->vertex.mapped);
  ASSERT_NE(staging, nullptr) << "the staging memory stays mapped";
  float normal[4];
  std::memcpy(normal, staging + 96, sizeof normal);
  EXPECT_EQ(normal[0], 0.25f);
  EXPECT_EQ(normal[3], 1.0f);
  float before[4], after[4];
  std::memcpy(before, staging + 80, sizeof before);
  std::memcpy(after, staging + 112, sizeof after);
  EXPECT_EQ(before[0], 0.0f) << "vertex 1's texture coordinate";
  EXPECT_EQ(after[0], 0.0f) << "vertex 1's colour";
}

// Freeing destroys the buffers, deletes the record and takes its id out of
// the map; geometries still holding buffers when their GPU ends are freed
// with it.
TEST_F(Meshes, FreeUnmapsTheIdAndTheGpuReleasesWhatIsLeft) {
  ASSERT_TRUE(r.initialize());
  vorc::RendererGpu* gpu = r.gpu_get_current();
  ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  const size_t mapped = r.gpu_context_map_size();

  MeshHolder updated, fresh, left;
  for (MeshHolder* m : {&updated, &fresh, &left}) {
    m->mesh->set_vertex_alloc_params_num_vertices(3);
    ASSERT_TRUE(m->mesh->alloc_vertex_data());
    ASSERT_TRUE(m->mesh->alloc_face_data(1, 16));
    m->mesh->set_face(0, 0, 1, 2);
    ASSERT_TRUE(r.mesh_buffers_create(gpu, m->g()));
  }
  EXPECT_EQ(r.gpu_context_map_size(), mapped + 3);
  ASSERT_TRUE(r.mesh_vb_update(updated.g()));
  const int id = record(updated.g())->id;

  EXPECT_TRUE(r.mesh_buffers_free(updated.g()));
  EXPECT_EQ(updated.g()->renderer_data, nullptr);
  EXPECT_EQ(r.gpu_context_map_size(), mapped + 2) << "the id left the map";
  // Never updated: nothing mapped and no upload buffers to give back.
  EXPECT_EQ(record(fresh.g())->vertex.mapped, nullptr);
  EXPECT_TRUE(r.mesh_buffers_free(fresh.g()));
  EXPECT_EQ(r.gpu_context_map_size(), mapped + 1);
  // (A lookup of an unknown id leaves an empty entry: look only now.)
  EXPECT_EQ(r.gpu_context_by_id_get(id), nullptr);
  EXPECT_FALSE(r.mesh_buffers_free(fresh.g())) << "already freed";
  EXPECT_FALSE(r.mesh_vb_update(fresh.g()));
  EXPECT_FALSE(r.mesh_buffers_bind(fresh.g()));

  // Created again after a free: a new record on the map.
  ASSERT_TRUE(r.mesh_buffers_create(gpu, updated.g()));
  EXPECT_NE(record(updated.g())->id, id);
  ASSERT_TRUE(r.mesh_vb_update(updated.g()));

  // The GPU ends with two geometries holding buffers.
  ASSERT_TRUE(r.gpu_terminate(gpu, nullptr));
  EXPECT_EQ(left.g()->renderer_data, nullptr);
  EXPECT_EQ(updated.g()->renderer_data, nullptr);
  EXPECT_FALSE(r.mesh_buffers_free(left.g()));
}

// Vertex data that outgrew the buffers made for it is refused (and keeps its
// update flag) instead of being copied past the staging memory.
TEST_F(Meshes, DataLargerThanItsBuffersIsRefused) {
  LogCapture log;
  ASSERT_TRUE(r.initialize());
  vorc::RendererGpu* gpu = r.gpu_get_current();
  ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  MeshHolder m;
  m.mesh->set_vertex_alloc_params_num_vertices(3);
  ASSERT_TRUE(m.mesh->alloc_vertex_data());
  ASSERT_TRUE(r.mesh_vb_create(gpu, m.g()));
  m.mesh->set_vertex_alloc_params_num_vertices(300);
  ASSERT_TRUE(m.mesh->alloc_vertex_data());
  EXPECT_FALSE(r.mesh_vb_update(m.g()));
  EXPECT_TRUE(m.g()->is_update_interleaved_vertex_array_needed());
  char want[200];
  snprintf(want, sizeof want,
           "mesh %d - the vertex data (19200 bytes) is larger than its vertex buffer object "
           "(192 bytes): free and create the mesh buffers again.",
           m.g()->get_mesh_id());
  EXPECT_TRUE(log.has(want, vorc::LOG_ERROR));
  // Freed and made again at the new size, the update goes through.
  ASSERT_TRUE(r.mesh_buffers_free(m.g()));
  ASSERT_TRUE(r.mesh_vb_create(gpu, m.g()));
  EXPECT_TRUE(r.mesh_vb_update(m.g()));
  EXPECT_TRUE(r.mesh_buffers_free(m.g()));
}

static VKAPI_ATTR VkResult VKAPI_CALL refuse_map(VkDevice, VkDeviceMemory, VkDeviceSize, VkDeviceSize,
                                          VkMemoryMapFlags, void** data) {
  *data = nullptr;
  return VK_ERROR_MEMORY_MAP_FAILED;
}

// Staging memory must be mappable: without a host-visible type creation
// fails with its message, and a map the driver refuses fails the update
// (with its message, the data still marked) instead of copying through null.
TEST_F(Meshes, StagingNeedsHostVisibleMemoryAndAWorkingMap) {
  LogCapture log;
  ASSERT_TRUE(r.initialize());
  vorc::RendererGpu* gpu = r.gpu_get_current();
  ASSERT_TRUE(r.gpu_init(gpu, nullptr));
  VulkanGpuDesc* desc = VulkanPLugin::desc_of(gpu);
  MeshHolder m;
  m.mesh->set_vertex_alloc_params_num_vertices(3);
  ASSERT_TRUE(m.mesh->alloc_vertex_data());
  char want[200];

  const VkPhysicalDeviceMemoryProperties real = desc->memory_properties;
  for (uint32_t i = 0; i < desc->memory_properties.memoryTypeCount; ++i)
    desc->memory_properties.memoryTypes[i].propertyFlags &= ~VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
  EXPECT_FALSE(r.mesh_vb_create(gpu, m.g()));
  desc->memory_properties = real;
  snprintf(want, sizeof want,
           "mesh %d - unable to find a memory type for vertex buffer object (required size: 192 "
           "bytes)",
           m.g()->get_mesh_id());
  EXPECT_TRUE(log.has(want, vorc::LOG_ERROR));
  ASSERT_NE(record(m.g()), nullptr);
  EXPECT_EQ(record(m.g())->vertex.staging_memory, VK_NULL_HANDLE) << "nothing allocated";
  EXPECT_EQ(record(m.g())->vertex.device_buffer, VK_NULL_HANDLE);
  EXPECT_FALSE(r.mesh_buffers_bind(m.g()));

  // Created again with the real memory types, the half-made stream is
  // replaced.
  ASSERT_TRUE(r.mesh_vb_create(gpu, m.g()));
  VulkanGpuContext* ctx = desc->current_context;
  const PFN_vkMapMemory map = ctx->vk.vkMapMemory;
  ctx->vk.vkMapMemory = refuse_map;
  EXPECT_FALSE(r.mesh_vb_update(m.g()));
  ctx->vk.vkMapMemory = map;
  snprintf(want, sizeof want,
           "mesh %d - unable to map the mappable memory of the vertex buffer object (alloc size: "
           "%u bytes) - err: %s.",
           m.g()->get_mesh_id(), unsigned(record(m.g())->vertex.staging_size),
           vk_result_to_string(VK_ERROR_MEMORY_MAP_FAILED));
  EXPECT_TRUE(log.has(want, vorc::LOG_ERROR)) << want;
  EXPECT_TRUE(m.g()->is_update_interleaved_vertex_array_needed());
  EXPECT_EQ(record(m.g())->vertex.upload_cmd, nullptr) << "no copy recorded";
  EXPECT_TRUE(r.mesh_vb_update(m.g())) << "the next update maps and copies";
  EXPECT_FALSE(m.g()->is_update_interleaved_vertex_array_needed());
  EXPECT_NE(record(m.g())->vertex.mapped, nullptr);
}

// Refusals on null and on geometries the renderer never saw.
TEST_F(Meshes, MissingGeometryOrRecord) {
  ASSERT_TRUE(r.initialize());
  MeshHolder m;
  EXPECT_FALSE(r.mesh_vb_create(nullptr, m.g())) << "no device yet";
  EXPECT_EQ(m.g()->renderer_data, nullptr);
  ASSERT_TRUE(r.gpu_init(r.gpu_get_current(), nullptr));
  EXPECT_FALSE(r.mesh_vb_create(nullptr, nullptr));
  EXPECT_FALSE(r.mesh_ib_create(nullptr, nullptr));
  EXPECT_FALSE(r.mesh_vb_update(nullptr));
  EXPECT_FALSE(r.mesh_ib_update(m.g()));
  EXPECT_FALSE(r.mesh_buffers_bind(m.g()));
  EXPECT_FALSE(r.mesh_ib_bind(nullptr));
  EXPECT_FALSE(r.mesh_buffers_free(m.g()));
  r.mesh_draw(m.g());
  r.mesh_draw_range(nullptr);
  vorc::MeshRange none;
  r.mesh_draw_range(&none);
  EXPECT_FALSE(r.mesh_vb_create(nullptr, m.g())) << "no vertices";
}

// The staging memory's type: host-visible always; coherent and cached when
// offered; never a type the host cannot map.
TEST(MeshStagingMemory, HostVisibleTypesOnlyCoherentAndCachedFirst) {
  const VkMemoryPropertyFlags L = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                              V = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT,
                              C = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                              K = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
  struct Case {
    const char* what;
    VkMemoryPropertyFlags types[4];
    uint32_t allowed;
    bool found;
    uint32_t index;
    bool coherent;
  };
  const Case cases[] = {
      {"device-local only", {L, L, 0, 0}, 0x3, false, 0, false},
      {"host-visible not allowed", {L, V | C, 0, 0}, 0x1, false, 0, false},
      {"cached coherent first", {V | C, L, V | C | K, 0}, 0x7, true, 2, true},
      {"coherent before plain visible", {V, V | C, 0, 0}, 0x3, true, 1, true},
      {"visible, not coherent", {L, V | K, 0, 0}, 0x3, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VkPhysicalDeviceMemoryProperties props = {};
    props.memoryTypeCount = 4;
    for (int i = 0; i < 4; ++i) props.memoryTypes[i].propertyFlags = c.types[i];
    uint32_t index = 99;
    bool coherent = false;
    ASSERT_EQ(vk_choose_staging_memory_type(props, c.allowed, &index, &coherent), c.found);
    if (!c.found) continue;
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(coherent, c.coherent);
  }
}
