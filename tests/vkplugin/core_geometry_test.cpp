// The core library's geometry on its own: the interleaved layout, separate
// attribute arrays, index sizes, the update flags a renderer reads and the
// mesh's allocation parameters.

#include <gtest/gtest.h>

#include <cstring>

#include <vorc/vorc.h>

namespace {

// A mesh released at the end of a test (meshes are deleted by release only).
struct MeshHolder {
  vorc::Mesh* mesh = new vorc::Mesh;
  ~MeshHolder() { mesh->release(nullptr, nullptr); }
};

// The holder is passed by reference because a copied MeshHolder would release the same mesh a
// second time. The returned pointer still belongs to h and must not outlive it.
vorc::Mesh* make_mesh(MeshHolder& h, bool interleaved, bool separate, unsigned vertices) {
  vorc::MeshDataVertexAttribsAllocParams p;
  // The record is read, changed and written back, so fields other than the two layout flags keep
  // the mesh's own values.
  h.mesh->get_vertex_alloc_params(&p);
  p.interleaved = interleaved;
  p.separate_arrays = separate;
  h.mesh->set_vertex_alloc_params(&p);
  h.mesh->set_vertex_alloc_params_num_vertices(vertices);
  return h.mesh;
}

} // namespace

TEST(CoreGeometry, InterleavedVerticesAreFourVec4InAttributeOrder) {
  MeshHolder h;
  vorc::Mesh* m = make_mesh(h, true, false, 3);
  ASSERT_TRUE(m->alloc_vertex_data());
  // Vertex 1 gets the values 1 to 16 across its four attributes, so each float's value tells its
  // place, and a swapped attribute or component shows up below.
  ASSERT_TRUE(m->set_vertex_position(1, 1, 2, 3, 4));
  ASSERT_TRUE(m->set_vertex_texcoord(1, 5, 6, 7, 8));
  ASSERT_TRUE(m->set_vertex_normal(1, 9, 10, 11, 12));
  ASSERT_TRUE(m->set_vertex_color(1, 13, 14, 15, 16));
  EXPECT_FALSE(m->set_vertex_color(3, 0, 0, 0, 0)) << "past the last vertex";

  vorc::GeometryCore* g = m->get_mesh_data();
  ASSERT_NE(g->get_interleaved_vertex_array(), nullptr);
  // 3 vertices x 4 attributes x 16 bytes for a vec4 = 192.
  EXPECT_EQ(g->get_interleaved_vertex_array_size(), 192u);
  EXPECT_EQ(g->get_total_vertex_buffer_size(), 192u);
  EXPECT_EQ(g->get_vertex_attrib_array(0), nullptr) << "no separate arrays kept";
  // The pointer counts floats: 16 of them, or 64 bytes, skip vertex 0.
  const float* v1 = g->get_interleaved_vertex_array() + 16;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(v1[i], float(i + 1)) << "float " << i;
  EXPECT_EQ(g->get_num_vertices_to_draw(), 3u);
  EXPECT_EQ(g->get_base_vertex(), 0);
  EXPECT_TRUE(g->is_update_interleaved_vertex_array_needed());
  EXPECT_FALSE(g->is_update_separate_vertex_arrays_needed());
}

TEST(CoreGeometry, SeparateArraysCarryTheirOwnUpdateFlags) {
  MeshHolder h;
  vorc::Mesh* m = make_mesh(h, false, true, 3);
  ASSERT_TRUE(m->alloc_vertex_data());
  vorc::GeometryCore* g = m->get_mesh_data();
  EXPECT_EQ(g->get_interleaved_vertex_array(), nullptr);
  EXPECT_EQ(g->get_interleaved_vertex_array_size(), 0u);
  // Four arrays of 3 x 16 = 48 bytes give the same 192 as the interleaved layout.
  EXPECT_EQ(g->get_total_vertex_buffer_size(), 192u);
  ASSERT_NE(g->get_vertex_attrib_array(3), nullptr);
  EXPECT_EQ(g->get_vertex_attrib_array(4), nullptr);
  EXPECT_TRUE(g->is_update_separate_vertex_arrays_needed());
  // The flags start raised after allocation. They are lowered here so that the later check can
  // pass only through what set_vertex_normal does.
  for (int a = 0; a < 4; ++a) g->get_vertex_attrib_array(a)->update_needed(false);
  EXPECT_FALSE(g->is_update_separate_vertex_arrays_needed());

  ASSERT_TRUE(m->set_vertex_normal(1, 0.5f, 0.25f, 0.125f, 1.0f));
  EXPECT_TRUE(g->is_update_separate_vertex_arrays_needed());
  // Attribute 2 is the normal. The values written are exact binary fractions.
  const vorc::vec4 n = g->get_vertex_attrib_array(2)->get_element_vec4(1);
  EXPECT_EQ(n.x, 0.5f);
  EXPECT_EQ(n.w, 1.0f);
  // Elements run from 0 to 2, so this read is one past the end and is expected to give zero.
  const vorc::vec4 outside = g->get_vertex_attrib_array(2)->get_element_vec4(3);
  EXPECT_EQ(outside.x, 0.0f);
}

TEST(CoreGeometry, DefaultParamsKeepBothLayoutsAndAnEmptyLayoutIsRefused) {
  MeshHolder h;
  vorc::MeshDataVertexAttribsAllocParams p;
  h.mesh->get_vertex_alloc_params(&p);
  // The second byte of the record is the separate-arrays flag.
  unsigned char bytes[sizeof p];
  std::memcpy(bytes, &p, sizeof p);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 1);
  // The flag is cleared through its raw byte, not the field, so the allocation below shows that
  // the byte's position really controls the separate arrays.
  bytes[1] = 0;
  std::memcpy(&p, bytes, sizeof p);
  h.mesh->set_vertex_alloc_params(&p);
  h.mesh->set_vertex_alloc_params_num_vertices(3);
  ASSERT_TRUE(h.mesh->alloc_vertex_data());
  EXPECT_NE(h.mesh->get_mesh_data()->get_interleaved_vertex_array(), nullptr);
  EXPECT_EQ(h.mesh->get_mesh_data()->get_vertex_attrib_array(0), nullptr);

  MeshHolder empty;
  make_mesh(empty, false, false, 3);
  EXPECT_FALSE(empty.mesh->alloc_vertex_data());
}

TEST(CoreGeometry, BothLayoutsStayEqual) {
  MeshHolder h;
  vorc::Mesh* m = make_mesh(h, true, true, 2);
  ASSERT_TRUE(m->alloc_vertex_data());
  ASSERT_TRUE(m->set_vertex_color(1, 0.1f, 0.2f, 0.3f, 0.4f));
  vorc::GeometryCore* g = m->get_mesh_data();
  // 16 floats skip vertex 0, 12 skip position, texcoord and normal, and 2 selects z, so this is
  // float 30 of the array.
  EXPECT_EQ(g->get_interleaved_vertex_array()[16 + 12 + 2], 0.3f);
  EXPECT_EQ(g->get_vertex_attrib_array(3)->get_element_vec4(1).z, 0.3f);
}

TEST(CoreGeometry, IndexSizesAndFaceData) {
  struct Case {
    int bits;
    unsigned bytes;
  };
  // A request for 8 bits is expected to take four bytes an index, while get_index_size still
  // reports 8.
  for (const Case& c : {Case{16, 2}, Case{32, 4}, Case{8, 4}}) {
    SCOPED_TRACE(c.bits);
    MeshHolder h;
    vorc::Mesh* m = make_mesh(h, true, false, 4);
    ASSERT_TRUE(m->alloc_vertex_data());
    vorc::GeometryCore* g = m->get_mesh_data();
    EXPECT_EQ(g->get_total_index_buffer_size(), 0u);
    EXPECT_EQ(g->get_index_buffer_data_ptr(), nullptr);
    ASSERT_TRUE(m->alloc_face_data(2, c.bits));
    EXPECT_EQ(g->get_index_size(), c.bits);
    EXPECT_TRUE(g->is_ib_update_faces_list_needed());
    // Lowered so that the flag seen after set_face comes from that call and not from the
    // allocation.
    g->ib_update_faces_list_set_state(false);
    // Face 1 holds indices 3 to 5, so 0x1234 lands at index 5. It is far above the four vertices,
    // and set_face is expected to take it all the same.
    ASSERT_TRUE(m->set_face(1, 2, 3, 0x1234));
    EXPECT_FALSE(m->set_face(2, 0, 0, 0));
    EXPECT_TRUE(g->is_ib_update_faces_list_needed());
    // Two triangles have 6 indices: 12 bytes at two bytes each, 24 at four.
    EXPECT_EQ(g->get_total_index_buffer_size(), 6 * c.bytes);
    EXPECT_EQ(g->get_index(5), 0x1234u);
    const unsigned char* raw = static_cast<const unsigned char*>(g->get_index_buffer_data_ptr());
    // The low byte comes first, at offset 10 for two-byte indices and 20 for four-byte ones.
    EXPECT_EQ(raw[5 * c.bytes], 0x34);
    EXPECT_EQ(raw[5 * c.bytes + 1], 0x12);
  }
}

TEST(CoreGeometry, CountsWhoseBytesWrapAreRefused) {
  MeshHolder h;
  vorc::GeometryCore* g = h.mesh->get_mesh_data();
  // 0x04000000 x 64 is exactly 2^32, which would wrap to a size of 0.
  EXPECT_FALSE(g->alloc_vertices(0x04000000u, true, false)) << "64 bytes a vertex wraps 32 bits";
  // 0x20000000 faces x 3 indices x 4 bytes is 0x180000000, which would wrap to 0x80000000, a size
  // that still looks plausible.
  EXPECT_FALSE(g->alloc_faces(0x20000000u, 32));
  EXPECT_EQ(g->get_num_vertices(), 0u);
  ASSERT_TRUE(g->alloc_vertices(4, true, false));
  g->set_num_vertices_to_draw(9);
  EXPECT_EQ(g->get_num_vertices_to_draw(), 4u) << "kept within the vertices";
}
