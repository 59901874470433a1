// Model files: the .3ds reader on files built here (a small valid one and
// every way of breaking it), files on disk, and the engine's models made from
// them in a render window, with the shipped knot.

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "HostWindow.h"
#include "TestDriver.h"
#include "halvrend/Halvio.h"
#include "halvrend/hvModel.h"
#include "halvrend/hvModelFile.h"
#include "halvrend/hvScene.h"

using namespace Halvio_nsp;

namespace {

// ---- a .3ds file as a tree of chunks ----------------------------------------

std::string u16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string u32(uint32_t v) { return u16(static_cast<uint16_t>(v & 0xFFFF)) + u16(static_cast<uint16_t>(v >> 16)); }
std::string f32(float f) {
  uint32_t bits;
  memcpy(&bits, &f, sizeof(bits));
  return u32(bits);
}
std::string floats(std::initializer_list<float> values) {
  std::string s;
  for (float f : values) s += f32(f);
  return s;
}
std::string name(const char* text) { return std::string(text) + '\0'; }

struct Chunk {
  uint16_t id;
  std::string data; // the chunk's own bytes, before its children
  std::vector<Chunk> children;
  int64_t length = -1; // written in place of the true length when set
  std::string tail;    // bytes after the children
  std::string bytes() const {
    std::string body = data;
    for (const Chunk& c : children) body += c.bytes();
    body += tail;
    const uint32_t n = length >= 0 ? static_cast<uint32_t>(length) : static_cast<uint32_t>(6 + body.size());
    return u16(id) + u32(n) + body;
  }
  // The first chunk of an id, depth first (this one included).
  Chunk* find(uint16_t wanted) {
    if (id == wanted) return this;
    for (Chunk& c : children)
      if (Chunk* f = c.find(wanted)) return f;
    return nullptr;
  }
};

// A quad "quad" (4 vertices, texture coordinates, 2 faces in material
// "quad_mat"), a triangle "tri" with no material, a light object and a
// keyframer chunk the reader steps over.
Chunk validModel() {
  Chunk material{0xAFFF, "", {{0xA000, name("quad_mat")}, {0xA020, "", {{0x0011, std::string("\xFF\x80\x00", 3)}}}}};
  Chunk quadFaces{0x4120, u16(2) + u16(0) + u16(1) + u16(2) + u16(0) + u16(0) + u16(2) + u16(3) + u16(0),
                  {{0x4130, name("quad_mat") + u16(2) + u16(0) + u16(1)}}};
  Chunk quad{0x4000,
             name("quad"),
             {{0x4100,
               "",
               {{0x4110, u16(4) + floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})},
                {0x4140, u16(4) + floats({0, 0, 1, 0, 1, 1, 0, 1})},
                quadFaces}}}};
  Chunk tri{0x4000,
            name("tri"),
            {{0x4100, "", {{0x4110, u16(3) + floats({0, 0, 1, 1, 0, 1, 0, 1, 1})}, {0x4120, u16(1) + u16(0) + u16(1) + u16(2) + u16(0)}}}}};
  Chunk light{0x4000, name("lamp"), {{0x4600, floats({0, 10, 0})}}};
  Chunk editor{0x3D3D, "", {{0x3D3E, u32(3)}, material, quad, tri, light}};
  return Chunk{0x4D4D, "", {{0x0002, u32(3)}, editor, {0xB000, std::string("keys\x01\x02", 6)}}};
}

bool parse(const std::string& bytes, hvModelFile& model, std::string& error) {
  return hvParse3ds(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), model, error);
}

TEST(ModelFile, ValidFileGivesNamedMeshesAndMaterials) {
  hvModelFile model;
  std::string error;
  std::string bytes = validModel().bytes();
  ASSERT_TRUE(parse(bytes, model, error)) << error;
  ASSERT_EQ(model.meshes.size(), 2u) << "the light is no mesh";
  const hvModelFileMesh& quad = model.meshes[0];
  EXPECT_EQ(quad.name, "quad");
  EXPECT_EQ(quad.vertexCount(), 4);
  EXPECT_EQ(quad.faceCount(), 2);
  EXPECT_EQ(quad.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(quad.texCoords, (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
  EXPECT_FLOAT_EQ(quad.positions[7], 1.0f) << "vertex 2's y";
  EXPECT_EQ(quad.material, "quad_mat");
  EXPECT_EQ(model.meshes[1].name, "tri");
  EXPECT_TRUE(model.meshes[1].texCoords.empty());
  EXPECT_EQ(model.meshes[1].material, "");
  ASSERT_EQ(model.materials.size(), 1u);
  EXPECT_EQ(model.materials[0].name, "quad_mat");
  EXPECT_FLOAT_EQ(model.materials[0].diffuse[0], 1.0f);
  EXPECT_NEAR(model.materials[0].diffuse[1], 128 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(model.materials[0].ambient[0], 0.2f) << "the default where the file gives none";

  // Bytes after the main chunk are not the model's.
  ASSERT_TRUE(parse(bytes + "tail", model, error)) << error;
  EXPECT_EQ(model.meshes.size(), 2u);
}

// Every shorter piece of the valid file: a chunk cut anywhere never gives a
// model, nor a part of one.
TEST(ModelFile, EveryTruncationIsRefused) {
  const std::string bytes = validModel().bytes();
  for (size_t n = 0; n < bytes.size(); ++n) {
    hvModelFile model;
    model.meshes.resize(1);
    std::string error;
    ASSERT_FALSE(parse(bytes.substr(0, n), model, error)) << n << " bytes";
    EXPECT_TRUE(model.meshes.empty() && model.materials.empty()) << n << " bytes";
    EXPECT_FALSE(error.empty()) << n << " bytes";
  }
}

TEST(ModelFile, BrokenFilesAreRefusedWithTheirReason) {
  const struct {
    const char* what;
    std::function<void(Chunk&)> breakIt;
    const char* reason;
  } cases[] = {
      {"main chunk longer than the file", [](Chunk& m) { m.length = static_cast<int64_t>(m.bytes().size()) + 1; },
       "runs past the end of the file"},
      {"vertex list longer than its mesh", [](Chunk& m) { m.find(0x4110)->length = 0xFFFFFFF0; },
       "runs past the end of its parent 0x4100"},
      {"material longer than the editor", [](Chunk& m) { m.find(0xAFFF)->length = 4096; },
       "runs past the end of its parent 0x3D3D"},
      {"zero-length chunk", [](Chunk& m) { m.find(0x3D3E)->length = 0; }, "of length 0, shorter than its header"},
      {"zero-length unknown chunk", [](Chunk& m) { m.children.push_back({0x1234, "", {}, 0}); },
       "of length 0, shorter than its header"},
      {"length shorter than the header", [](Chunk& m) { m.find(0x4140)->length = 5; }, "shorter than its header"},
      {"editor nested in itself", [](Chunk& m) { m.find(0x3D3D)->children.push_back(*m.find(0x3D3D)); },
       "chunk 0x3D3D nested in itself"},
      {"main chunk nested in itself", [](Chunk& m) { m.children.push_back(validModel()); },
       "chunk 0x4D4D nested in itself"},
      {"mesh nested in itself", [](Chunk& m) { m.find(0x4100)->children.push_back({0x4100, "", {}}); },
       "chunk 0x4100 nested in itself"},
      {"bytes less than a header left in a chunk", [](Chunk& m) { m.find(0x3D3D)->tail = "abc"; },
       "less than a chunk header"},
      {"vertex count beyond the bytes", [](Chunk& m) { m.find(0x4110)->data.replace(0, 2, u16(5)); },
       "vertex list of 5 entries needs 60 bytes, the chunk has 48"},
      {"vertex list without its count", [](Chunk& m) { m.find(0x4110)->data = "\x01"; }, "vertex list without its count"},
      {"face count beyond the bytes", [](Chunk& m) { m.find(0x4120)->data.replace(0, 2, u16(0xFFFF)); },
       "face list of 65535 entries"},
      {"texture-coordinate count beyond the bytes", [](Chunk& m) { m.find(0x4140)->data.replace(0, 2, u16(9)); },
       "texture-coordinate list of 9 entries"},
      {"face index past the vertices", [](Chunk& m) { m.find(0x4120)->data.replace(2 + 8 + 4, 2, u16(4)); },
       "face 1 of mesh \"quad\" uses vertex 4 of 4"},
      {"fewer texture coordinates than vertices",
       [](Chunk& m) { m.find(0x4140)->data = u16(3) + floats({0, 0, 1, 0, 1, 1}); },
       "has 3 texture coordinates for 4 vertices"},
      {"face group naming a face past the list",
       [](Chunk& m) { m.find(0x4130)->data = name("quad_mat") + u16(2) + u16(0) + u16(2); }, "names face 2 of 2"},
      {"face group count beyond the bytes", [](Chunk& m) { m.find(0x4130)->data = name("quad_mat") + u16(3) + u16(0); },
       "face group of 3 entries"},
      {"face group of an unknown material", [](Chunk& m) { m.find(0x4130)->data = name("other") + u16(0); },
       "uses the unknown material \"other\""},
      {"object name without its zero", [](Chunk& m) { *m.find(0x4000) = Chunk{0x4000, "quad", {}}; },
       "object name without its terminating zero"},
      {"name longer than 127", [](Chunk& m) { m.find(0x4000)->data = name(std::string(128, 'k').c_str()); },
       "name of 128 characters"},
      {"material without a name", [](Chunk& m) { m.find(0xAFFF)->children.erase(m.find(0xAFFF)->children.begin()); },
       "material without a name"},
      {"mesh without faces", [](Chunk& m) { m.find(0x4100)->children.pop_back(); }, "mesh \"quad\" without faces"},
      {"mesh without vertices", [](Chunk& m) { m.find(0x4100)->children.erase(m.find(0x4100)->children.begin()); },
       "mesh \"quad\" without vertices"},
      {"second vertex list", [](Chunk& m) { m.find(0x4100)->children.push_back(*m.find(0x4110)); },
       "second vertex list"},
      {"vertex that is no number",
       [](Chunk& m) { m.find(0x4110)->data.replace(2 + 4, 4, f32(std::nanf(""))); }, "not a finite number"},
      {"other format", [](Chunk& m) { m.id = 0x4D4C; }, "not a 3D-studio file"},
      {"no mesh", [](Chunk& m) { m.find(0x3D3D)->children.resize(2); }, "no triangle mesh"},
      {"one material past the cap",
       [](Chunk& m) {
         for (size_t i = 0; i < kHvMaxModelMaterials; ++i) m.find(0x3D3D)->children.push_back(*m.find(0xAFFF));
       },
       "more than 1024 materials, the most a model may have"},
      {"one mesh past the cap",
       [](Chunk& m) {
         Chunk tri = m.find(0x3D3D)->children[3];
         for (size_t i = 0; i + 1 < kHvMaxModelMeshes; ++i) m.find(0x3D3D)->children.push_back(tri);
       },
       "more than 1024 meshes, the most a model may have"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Chunk file = validModel();
    c.breakIt(file);
    hvModelFile model;
    std::string error;
    EXPECT_FALSE(parse(file.bytes(), model, error));
    EXPECT_TRUE(model.meshes.empty() && model.materials.empty());
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// One material chunk holding only its name.
std::string materialChunk(const std::string& materialName) {
  const std::string n = name(materialName.c_str());
  return u16(0xAFFF) + u32(static_cast<uint32_t>(12 + n.size())) + u16(0xA000) + u32(static_cast<uint32_t>(6 + n.size())) +
         n;
}

// One object chunk: a mesh of one vertex and one face, its face group in the
// named material, or without a face group when the name is empty.
std::string meshObject(const std::string& meshName, const std::string& material) {
  const std::string vertices = u16(0x4110) + u32(20) + u16(1) + floats({0, 0, 0});
  std::string group;
  if (!material.empty()) {
    const std::string n = name(material.c_str());
    group = u16(0x4130) + u32(static_cast<uint32_t>(10 + n.size())) + n + u16(1) + u16(0);
  }
  const std::string faces =
      u16(0x4120) + u32(static_cast<uint32_t>(16 + group.size())) + u16(1) + u16(0) + u16(0) + u16(0) + u16(0) + group;
  const std::string trimesh =
      u16(0x4100) + u32(static_cast<uint32_t>(6 + vertices.size() + faces.size())) + vertices + faces;
  const std::string object = name(meshName.c_str()) + trimesh;
  return u16(0x4000) + u32(static_cast<uint32_t>(6 + object.size())) + object;
}

// The main and editor chunks around an editor's parts.
std::string modelOfParts(const std::string& editor) {
  const std::string main = u16(0x3D3D) + u32(static_cast<uint32_t>(6 + editor.size())) + editor;
  return u16(0x4D4D) + u32(static_cast<uint32_t>(6 + main.size())) + main;
}

// A file of many small parts, built byte by byte: materials named "m<i>"
// and meshes "o<i>" in material m<i mod count>; or, as small as can be,
// materials all "m" but the last, "z", and meshes all "o" in material "z".
std::string manyParts(size_t materials, size_t meshes, bool lastNamed) {
  std::string editor;
  for (size_t i = 0; i < materials; ++i)
    editor += materialChunk(lastNamed ? (i + 1 == materials ? "z" : "m") : "m" + std::to_string(i));
  for (size_t i = 0; i < meshes; ++i)
    editor += meshObject(lastNamed ? "o" : "o" + std::to_string(i), lastNamed ? "z" : "m" + std::to_string(i % materials));
  return modelOfParts(editor);
}

// Parts up to the caps are read; past them the file is refused. Under the
// size cap a file holds 800,001 materials and 80,000 meshes: the reader
// stops at the first material past the cap instead of reading them all.
TEST(ModelFile, PartsAreCapped) {
  hvModelFile model;
  std::string error;
  const std::string atCaps = manyParts(kHvMaxModelMaterials, kHvMaxModelMeshes, false);
  ASSERT_TRUE(parse(atCaps, model, error)) << error;
  ASSERT_EQ(model.meshes.size(), kHvMaxModelMeshes);
  ASSERT_EQ(model.materials.size(), kHvMaxModelMaterials);
  EXPECT_EQ(model.meshes[1023].material, "m1023");

  const std::string crowded = manyParts(800001, 80000, true);
  ASSERT_LT(crowded.size(), kHvMaxModelFileSize);
  ASSERT_GT(crowded.size(), 15u << 20);
  const int64_t start = testdrv::threadCpuMs();
  ASSERT_GE(start, 0) << "no thread times";
  EXPECT_FALSE(parse(crowded, model, error));
  EXPECT_LT(testdrv::threadCpuMs() - start, 2000) << "ms of CPU time";
  EXPECT_NE(error.find("more than 1024 materials"), std::string::npos) << error;
}

// Files on disk: the name's extension picks the reader, and the size is
// checked before anything is read.
TEST(ModelFile, FilesAreReadWholeUpToTheirCap) {
  testdrv::TempDir dir("modelfiles");
  const std::string valid = validModel().bytes();
  ASSERT_TRUE(testdrv::writeFile(dir.file("quad.3DS"), valid));
  ASSERT_TRUE(testdrv::writeFile(dir.file("quad.obj"), valid));
  ASSERT_TRUE(testdrv::writeFile(dir.file("empty.3ds"), ""));
  // A file one byte over the cap, made without writing its bytes.
  HANDLE big = CreateFileA(dir.file("big.3ds").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(big, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = static_cast<LONGLONG>(kHvMaxModelFileSize) + 1;
  EXPECT_TRUE(SetFilePointerEx(big, size, nullptr, FILE_BEGIN) && SetEndOfFile(big));
  CloseHandle(big);

  const struct {
    const char* file;
    bool read;
    const char* reason;
  } cases[] = {
      {"quad.3DS", true, ""},
      {"quad.obj", false, "not a model format"},
      {"empty.3ds", false, "less than a chunk header"},
      {"big.3ds", false, "larger than the 16777216"},
      {"missing.3ds", false, "cannot open the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    hvModelFile model;
    std::string error;
    EXPECT_EQ(hvReadModelFile(dir.file(c.file).c_str(), model, error), c.read) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(model.meshes.size(), c.read ? 2u : 0u);
  }
}

// ---- models in a render window -----------------------------------------------

constexpr int kSize = 64;

class Models : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(host.hwnd, nullptr);
    ASSERT_TRUE(Halvio::getInstance()->startup(4, 5, nullptr));
    window = Halvio::getInstance()->createRenderWindow(host.hwnd, kSize, kSize, 32, 24, 8, 0, 2, 0, 1);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    if (window) Halvio::getInstance()->destroyRenderWindow(window);
  }
  TestHostWindow host{"model_test_host", "model test", 10, 10, kSize};
  hvRenderWindow* window = nullptr;
};

// The generated knot: one mesh "knot" in material "knot_mat", with the
// generator's counts (96 segments x 12 sides), unit normals pointing away
// from the tube's axis, and texture coordinates; a scene takes its mesh, and
// killing the model frees mesh and material.
TEST_F(Models, ShippedKnotLoadsWithItsNamesAndCounts) {
  hvModel* model =
      hvObjectMgr::createAndLoadModel("knot_model", testdrv::installed("media\\models\\knot.3DS").c_str());
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->getNumMeshes(), 1);
  hvMesh* knot = model->findMesh("knot");
  ASSERT_NE(knot, nullptr);
  EXPECT_EQ(knot->getNumFaces(), 2 * 96 * 12);
  EXPECT_EQ(knot->getNumVertices(), 97 * 13);
  EXPECT_EQ(model->getNumFaces(), 2 * 96 * 12);
  ASSERT_EQ(model->getNumMaterials(), 1);
  hvMaterial* mat = model->findMaterial("knot_mat");
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(knot->getMaterial(), mat);
  EXPECT_EQ(hvMaterialMgr::findMaterial("knot_mat"), mat);

  // The tube's rings: vertex (i, j) of ring i; its normal is the direction
  // from the ring's centre, which lies halfway to the vertex opposite.
  const float* v = knot->getVertexData();
  float maxU = 0.0f;
  for (int i = 0; i < 96; ++i)
    for (int j = 0; j < 6; ++j) {
      const float* a = v + (i * 13 + j) * kHvVertexFloats;
      const float* b = v + (i * 13 + j + 6) * kHvVertexFloats;
      const float out[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
      const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
      EXPECT_NEAR(length, 48.0f, 0.5f) << "tube diameter";
      EXPECT_NEAR(std::sqrt(a[3] * a[3] + a[4] * a[4] + a[5] * a[5]), 1.0f, 1e-4f);
      EXPECT_GT((a[3] * out[0] + a[4] * out[1] + a[5] * out[2]) / length, 0.95f) << "ring " << i << " side " << j;
      maxU = std::fmax(maxU, a[6]);
    }
  EXPECT_GT(maxU, 1.0f) << "the texture repeats along the knot";

  hvScene* scene = hvSceneMgr::createScene("scene");
  scene->addObject(model);
  EXPECT_EQ(scene->getObjectCount(), 1);
  EXPECT_EQ(scene->getTriangleCount(), 2 * 96 * 12);

  model->setRenderState(HV_STATE_LIGHTING, false);
  EXPECT_FALSE(mat->getRenderState(HV_STATE_LIGHTING));
  EXPECT_TRUE(hvObjectMgr::killObject(model));
  EXPECT_FALSE(hvResource::isLive(knot));
  EXPECT_FALSE(hvResource::isLive(mat));
  EXPECT_EQ(window->getResourceCount(HV_RES_MESH), 0);
}

// A model of as many meshes and materials as a file may hold: each mesh gets
// the material its face group names.
TEST_F(Models, EveryMeshGetsItsNamedMaterial) {
  testdrv::TempDir dir("manyparts");
  const std::string path = dir.file("parts.3ds");
  ASSERT_TRUE(testdrv::writeFile(path, manyParts(kHvMaxModelMaterials / 2, kHvMaxModelMeshes, false)));
  hvModel* model = hvObjectMgr::createAndLoadModel("parts", path.c_str());
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->getNumMeshes(), static_cast<int>(kHvMaxModelMeshes));
  EXPECT_EQ(model->getNumMaterials(), static_cast<int>(kHvMaxModelMaterials / 2));
  for (int i = 0; i < model->getNumMeshes(); ++i) {
    const std::string material = "m" + std::to_string(static_cast<size_t>(i) % (kHvMaxModelMaterials / 2));
    ASSERT_EQ(model->getMesh(i)->getMaterial(), model->findMaterial(material.c_str())) << "mesh " << i;
  }
  EXPECT_TRUE(hvObjectMgr::killObject(model));
}

// Each mesh takes the material its face group names, by the whole name; of
// materials that share a name the first wins; a name no material has (one
// that only shares a start with one) refuses the file. Mesh i is "o<i>";
// -1 is the model's own material, for a mesh without a face group.
TEST_F(Models, MeshesFindTheirMaterialByItsWholeName) {
  const struct {
    const char* what;
    std::vector<std::string> materials;
    std::vector<std::string> meshMaterials;
    std::vector<int> expected; // index in materials, for each mesh
    const char* refusal;       // null: the file is read
  } cases[] = {
      {"a later material of the same name", {"steel", "steel"}, {"steel"}, {0}, nullptr},
      {"the first of a name among others", {"a", "b", "a", "b"}, {"b", "a", "b"}, {1, 0, 1}, nullptr},
      {"names that start alike", {"mat", "mat_long", "ma"}, {"mat_long", "ma", "mat"}, {1, 2, 0}, nullptr},
      {"names that differ in their last character",
       {"material_0001", "material_0002"},
       {"material_0002", "material_0001"},
       {1, 0},
       nullptr},
      {"a mesh without a face group", {"a"}, {"", "a"}, {-1, 0}, nullptr},
      {"the start of a material's name", {"mat_long"}, {"mat"}, {}, "uses the unknown material \"mat\""},
      {"a material's name and more", {"mat"}, {"mat_"}, {}, "uses the unknown material \"mat_\""},
      {"a material's name in other case", {"mat"}, {"MAT"}, {}, "uses the unknown material \"MAT\""},
  };
  testdrv::TempDir dir("materialnames");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string editor;
    for (const std::string& m : c.materials) editor += materialChunk(m);
    for (size_t i = 0; i < c.meshMaterials.size(); ++i) editor += meshObject("o" + std::to_string(i), c.meshMaterials[i]);
    const std::string path = dir.file("names.3ds");
    ASSERT_TRUE(testdrv::writeFile(path, modelOfParts(editor)));

    hvModelFile file;
    std::string error;
    ASSERT_EQ(hvReadModelFile(path.c_str(), file, error), c.refusal == nullptr) << error;
    if (c.refusal) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
      EXPECT_EQ(hvObjectMgr::createAndLoadModel("names", path.c_str()), nullptr);
      continue;
    }
    hvModel* model = hvObjectMgr::createAndLoadModel("names", path.c_str());
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->getNumMeshes(), static_cast<int>(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      SCOPED_TRACE(i);
      const int index = c.expected[i] < 0 ? static_cast<int>(c.materials.size()) : c.expected[i];
      ASSERT_NE(model->getMaterial(index), nullptr);
      EXPECT_EQ(model->getMesh(static_cast<int>(i))->getMaterial(), model->getMaterial(index));
    }
    EXPECT_TRUE(hvObjectMgr::killObject(model));
  }
}

// A broken or missing file: no model, one error line naming the file and the
// reason, and nothing made in the window.
TEST_F(Models, BrokenFileLeavesNothingBehindAndSaysWhy) {
  testdrv::TempDir dir("brokenmodel");
  const std::string knot = testdrv::readFile(testdrv::installed("media\\models\\knot.3DS"));
  ASSERT_GT(knot.size(), 10000u);
  ASSERT_TRUE(testdrv::writeFile(dir.file("half.3ds"), knot.substr(0, knot.size() / 2)));
  Chunk withBadIndex = validModel();
  withBadIndex.find(0x4120)->data.replace(2, 2, u16(7));
  ASSERT_TRUE(testdrv::writeFile(dir.file("badindex.3ds"), withBadIndex.bytes()));

  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"half.3ds", "runs past the end of the file"},
      {"badindex.3ds", "face 0 of mesh \"quad\" uses vertex 7 of 4"},
      {"none.3ds", "cannot open the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    struct Line {
      int level;
      std::string text;
    };
    std::vector<Line> traced;
    hvTraceMgr::getInstance()->setSink(
        [](int level, const char* text, void* user) { static_cast<std::vector<Line>*>(user)->push_back({level, text}); },
        &traced);
    const std::string path = dir.file(c.file);
    EXPECT_EQ(hvObjectMgr::createAndLoadModel("broken", path.c_str()), nullptr);
    hvTraceMgr::getInstance()->setSink(nullptr, nullptr);
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_EQ(traced[0].level, HV_TRACE_ERROR);
    EXPECT_NE(traced[0].text.find(path), std::string::npos) << traced[0].text;
    EXPECT_NE(traced[0].text.find(c.reason), std::string::npos) << traced[0].text;
    for (int kind = 0; kind < HV_RES_KIND_COUNT; ++kind)
      EXPECT_EQ(window->getResourceCount(static_cast<hvResourceKind>(kind)), 0) << "kind " << kind;
  }
}

} // namespace
