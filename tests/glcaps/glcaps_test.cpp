// OpenGL capabilities read from the real driver (Mesa llvmpipe under Wine):
// extension lists, feature flags, the limit table and its facade queries.
// The same program runs once per context version: MESA_GL_VERSION_OVERRIDE
// (set by CTest) makes the driver give 3.3 compatibility or 2.1 contexts.

#include <GL/glew.h>
#include <GL/wglew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "GLCaps.h"
#include "Probelux.h"
#include "RenderWindow.h"
#include "TestDriver.h"

namespace {

// The list stores untyped pointers, so this is only for lists whose items are NUL-terminated
// strings; the caps list holds GLCapsEntry records and is read by entries(). Each name is copied
// into a std::string, in list order, and the order matters to the test that compares positions.
std::vector<std::string> listNames(const ItemList& list) {
  std::vector<std::string> out;
  for (ItemListNode* n = list.getHead(); n; n = n->next) out.push_back(static_cast<const char*>(n->item));
  return out;
}

// Runs the library's own splitter and gathers what it reports. The lambda captures nothing, so it
// can convert to a plain function pointer, and the vector reaches it through ctx. Each name is
// copied during the callback, so nothing depends on how long the splitter keeps its name buffer.
std::vector<std::string> split(const char* text) {
  std::vector<std::string> out;
  forEachExtensionName(text, [](const char* name, void* ctx) {
    static_cast<std::vector<std::string>*>(ctx)->push_back(name);
  }, &out);
  return out;
}

// The version the environment asks the driver for, or 4.5 by default.
void expectedVersion(int* major, int* minor) {
  const char* o = std::getenv("MESA_GL_VERSION_OVERRIDE");
  // Only one digit, a dot and one more digit are read, and a suffix is ignored: "3.3COMPAT" gives
  // 3 and 3. The tests run left to right, so o[1] is not read when the string is empty. An unset
  // variable or another form falls through to the default.
  if (o && o[0] >= '1' && o[0] <= '9' && o[1] == '.') {
    *major = o[0] - '0';
    *minor = o[2] - '0';
  } else {
    *major = 4;
    *minor = 5;
  }
}

// A hidden window with a legacy WGL context (the newest compatibility
// version the driver gives), GLEW initialised, and a render window whose
// reading steps run on it.
class GLContext : public ::testing::Test {
protected:
  // The order matters: GLEW can load its entry points only while a context is current, and the
  // render window needs both the DC and those entry points. A failed ASSERT ends SetUp early;
  // GoogleTest then skips the test body but still runs TearDown.
  void SetUp() override {
    gl_ = new testdrv::GLWindow();
    ASSERT_TRUE(gl_->current());
    dc_ = gl_->dc;
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));

    rw_ = new Probeluxnm::RenderWindow();
    rw_->m_pRWCtx->deviceContext = dc_;
    // The DC belongs to gl_, so the render window must not give it up when it is deleted.
    rw_->m_pRWCtx->keepDeviceContext = true;
    HardwareCaps& c = caps();
    // Starting values that the reading steps are expected to replace. Later tests compare the
    // viewport width with the driver's own answer and require an anisotropy above this 1.0, which
    // shows that the value was really read.
    c.mMaxViewportWidth = 1024;
    c.mMaxAnisotropy = 1.0f;
    c.mMaxPointSize = 1.0f;
    // The steps fill one shared HardwareCaps, and each test looks at their combined result. EXPECT
    // lets the later steps run after a failed one, so a single run can report more than one broken
    // step.
    EXPECT_TRUE(rw_->buildOpenGLExtensionsList());
    rw_->buildOpenGLSpirvExtensionsList();
    EXPECT_TRUE(rw_->detectOpenGLApiVersion());
    EXPECT_TRUE(rw_->initOpenGLRendererData());
    EXPECT_TRUE(rw_->readOpenGLCaps());
  }
  // The render window goes first because it still holds the DC of gl_. Both pointers start as null
  // and deleting null does nothing, so this also works after SetUp has stopped halfway.
  void TearDown() override {
    delete rw_;  // keeps our DC, owns no GL context
    delete gl_;
  }
  HardwareCaps& caps() { return rw_->m_pRWCtx->mHardwareCaps; }

  // Keeps the table's order, which the separator test relies on for its positions. The pointers
  // refer to the records in the list itself, so fetch them again after buildOpenGLCapsTable, which
  // replaces the table.
  std::vector<const GLCapsEntry*> entries() {
    std::vector<const GLCapsEntry*> out;
    for (ItemListNode* n = caps().mGLCapsList.getHead(); n; n = n->next) {
      out.push_back(static_cast<const GLCapsEntry*>(n->item));
    }
    return out;
  }
  // The name alone is not a key: GL_MAX_SERVER_WAIT_TIMEOUT stands under GL_VERSION_3_2 as an int
  // and under GL_ARB_sync as a 64-bit value. The result is null when no entry has both texts,
  // which some tests expect, so others must check it before use.
  const GLCapsEntry* find(const char* name, const char* group) {
    for (const GLCapsEntry* e : entries()) {
      if (std::strcmp(e->name, name) == 0 && std::strcmp(e->group, group) == 0) return e;
    }
    return nullptr;
  }

  testdrv::GLWindow* gl_ = nullptr;
  HDC dc_ = nullptr;
  Probeluxnm::RenderWindow* rw_ = nullptr;
};

TEST_F(GLContext, RunsTheVersionTheEnvironmentAsksFor) {
  int major = 0, minor = 0;
  expectedVersion(&major, &minor);
  EXPECT_EQ(caps().mGLMajor, major);
  EXPECT_EQ(caps().mGLMinor, minor);
  // The minor version is one decimal digit: 4 and 5 give 4 + 0.5 = 4.5. The tolerance is there
  // because a value such as 3.3 has no exact float form.
  EXPECT_NEAR(caps().mGLVersion, major + minor / 10.0f, 0.001f);
  // Only the first three characters are compared, since the driver may add a profile and its own
  // version after the number.
  EXPECT_EQ(std::string(caps().mGLVersionText).substr(0, 3), std::to_string(major) + "." + std::to_string(minor));
  EXPECT_NE(std::string(caps().mGLRenderer).find("llvmpipe"), std::string::npos);
  EXPECT_STRNE(caps().mGLVendor, "n.a.");
  EXPECT_STRNE(caps().mGlslVersion, "n.a.");
}

TEST_F(GLContext, VendorCodeFromGlVendorOnlyWithoutDisplayDevice) {
  // The fixture's HardwareCaps has no primary display device: llvmpipe's
  // vendor ("Mesa" or "VMware") names none of the four GPU makers.
  EXPECT_EQ(caps().mPrimaryVendor, PrimaryVendorOther);
  caps().mPrimaryVendor = PrimaryVendorIntel;  // as discovery would have set it
  // The second run must leave a maker that is already set alone. The vendor text from GL would
  // give PrimaryVendorOther here, as the first check showed, so an overwrite would be noticed.
  EXPECT_TRUE(rw_->initOpenGLRendererData());
  EXPECT_EQ(caps().mPrimaryVendor, PrimaryVendorIntel);
}

TEST_F(GLContext, ExtensionListCountsGlAndWglNames) {
  HardwareCaps& c = caps();
  const std::vector<std::string> names = listNames(c.mExtensionNames);
  ASSERT_FALSE(names.empty());
  // GL and WGL names share one list, and the two counters together must account for each of its
  // items.
  EXPECT_EQ(static_cast<int>(names.size()), c.mGLExtensionCount + c.mWGLExtensionCount);
  const std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size()) << "a WGL name was added twice";

  std::vector<std::string> glNames;
  // GLEW leaves this pointer null when it could not load the function, so the test picks its
  // reference source by what the context offers.
  if (glGetStringi) {
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    int wgl = 0;
    for (GLint i = 0; i < n; ++i) {
      const char* s = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
      glNames.push_back(s);
      // Names beginning with WGL in the indexed list are not expected in the GL counter, although
      // they stay in glNames for the comparison of positions below.
      if (std::strncmp(s, "WGL", 3) == 0) ++wgl;
    }
    EXPECT_EQ(c.mGLExtensionCount, n - wgl);
  } else {
    // Legacy context: the names come from the GL_EXTENSIONS text, its last
    // name included although no blank follows it.
    glNames = split(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    EXPECT_EQ(c.mGLExtensionCount, static_cast<int>(glNames.size()));
    ASSERT_FALSE(glNames.empty());
    EXPECT_TRUE(c.isOpenGLExtensionSupported(glNames.back().c_str())) << glNames.back();
  }
  // The GL names must open the shared list in the driver's order; the WGL names may only follow
  // them.
  for (size_t i = 0; i < glNames.size(); ++i) EXPECT_EQ(names[i], glNames[i]);

  ASSERT_NE(wglGetExtensionsStringARB, nullptr);
  const std::vector<std::string> wglNames = split(wglGetExtensionsStringARB(dc_));
  ASSERT_FALSE(wglNames.empty());
  std::set<std::string> expectedWgl;
  for (const std::string& w : wglNames) {
    EXPECT_TRUE(c.isOpenGLExtensionSupported(w.c_str())) << w;
    // Collects the names that WGL alone should add. A name already present as a GL name is left
    // out, and the set absorbs one that both the ARB and the EXT string report: if both list the
    // same name, it counts once.
    if (std::find(glNames.begin(), glNames.end(), w) == glNames.end()) expectedWgl.insert(w);
  }
  if (wglGetExtensionsStringEXT) {
    for (const std::string& w : split(wglGetExtensionsStringEXT())) {
      if (std::find(glNames.begin(), glNames.end(), w) == glNames.end()) expectedWgl.insert(w);
    }
  }
  EXPECT_EQ(c.mWGLExtensionCount, static_cast<int>(expectedWgl.size()));
  EXPECT_FALSE(c.isOpenGLExtensionSupported("GL_NO_such_extension"));
  // A null name must be answered with false, just like an unknown one.
  EXPECT_FALSE(c.isOpenGLExtensionSupported(nullptr));
}

TEST_F(GLContext, FeatureFlagsFollowTheVersion) {
  const HardwareCaps& c = caps();
  const int major = c.mGLMajor, minor = c.mGLMinor;
  // Compares major first and looks at minor only when the majors are equal. So 4.0 is at least 3.3
  // although 0 is less than 3, and 3.3 is not at least 4.0.
  auto atLeast = [&](int ma, int mi) { return major > ma || (major == ma && minor >= mi); };
  EXPECT_EQ(c.isOpenGLFeatureSupported(6), atLeast(1, 3));
  EXPECT_EQ(c.isOpenGLFeatureSupported(13), atLeast(1, 4));
  EXPECT_EQ(c.isOpenGLFeatureSupported(23), major >= 2);
  EXPECT_EQ(c.isOpenGLFeatureSupported(25), atLeast(2, 0));
  const int versions[][2] = {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {4, 0}, {4, 1},
                             {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}};
  // Flags 42 to 52 stand for the versions above in the same order: i = 3 checks flag 45 against
  // 3.3, and i = 10 checks flag 52 against 4.6. Moving a row would pair flags with the wrong
  // versions.
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(c.isOpenGLFeatureSupported(42 + i), atLeast(versions[i][0], versions[i][1]))
        << "flag " << 42 + i;
  }
  // These flags must be off in whichever context the program runs, unlike the version flags above.
  for (int never : {0, 1, 4, 12, 16, 34, 35, 40}) EXPECT_FALSE(c.isOpenGLFeatureSupported(never));
  // One past the last version flag, 42 + 10 = 52, and one below zero: a number outside the range
  // must answer false.
  EXPECT_FALSE(c.isOpenGLFeatureSupported(53));
  EXPECT_FALSE(c.isOpenGLFeatureSupported(-1));
  // Flags llvmpipe offers in every one of these contexts.
  EXPECT_TRUE(c.isOpenGLFeatureSupported(GLFeatureVertexBufferObject));
  EXPECT_TRUE(c.isOpenGLFeatureSupported(GLFeatureAnisotropicFiltering));
  EXPECT_GT(c.mMaxAnisotropy, 1.0f);
  // The flag and the extension name must agree in both directions, so the check also holds in a
  // context that lacks the extension.
  EXPECT_EQ(c.isOpenGLFeatureSupported(GLFeatureTessellationShader),
            c.isOpenGLExtensionSupported("GL_ARB_tessellation_shader"));
  EXPECT_EQ(c.isOpenGLFeatureSupported(GLFeatureGpuShader5),
            c.isOpenGLExtensionSupported("GL_ARB_gpu_shader5"));
}

TEST_F(GLContext, NamedLimitsMatchTheDriver) {
  const HardwareCaps& c = caps();
  // This query writes two integers, width and height, so a single GLint would be overrun. Only the
  // width is compared with the caps.
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  EXPECT_GT(dims[0], 0);
  EXPECT_EQ(c.mMaxViewportWidth, dims[0]);
  GLint v = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
  EXPECT_EQ(c.mMaxTextureSize, v);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &v);
  EXPECT_EQ(c.mMaxTextureImageUnits, v);
  glGetIntegerv(GL_MAX_DRAW_BUFFERS, &v);
  EXPECT_EQ(c.mMaxDrawBuffers, v);
  glGetIntegerv(GL_MAX_LIGHTS, &v);
  EXPECT_EQ(c.mMaxLights, v);
  // Geometry shaders are core from 3.2 on; llvmpipe does not list
  // GL_EXT_geometry_shader4, so only the version tells.
  ASSERT_FALSE(c.isOpenGLExtensionSupported("GL_EXT_geometry_shader4"));
  if (c.isGLVersionAtLeast(3, 2)) {
    glGetIntegerv(GL_MAX_GEOMETRY_TEXTURE_IMAGE_UNITS, &v);
    EXPECT_GT(v, 0);
    EXPECT_EQ(c.mMaxGeometryTextureImageUnits, v);
  } else {
    EXPECT_EQ(c.mMaxGeometryTextureImageUnits, 0);
  }
  // GL keeps an error until glGetError reads it, so this also catches one that a reading step
  // raised during SetUp.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the steps leave no GL error behind";
}

TEST_F(GLContext, LimitValuesEqualGlGetIntegerv) {
  // The rows reach beyond what the older contexts support on purpose: these core entries must be
  // in the table whatever the version, with value 0 where the driver refuses the query.
  const struct {
    const char* name;
    GLenum e;
    const char* group;
  } cases[] = {
      {"GL_MAX_TEXTURE_SIZE", GL_MAX_TEXTURE_SIZE, "GL_VERSION_1_1"},
      {"GL_MAX_LIGHTS", GL_MAX_LIGHTS, "GL_VERSION_1_1"},
      {"GL_MAX_VIEWPORT_DIMS", GL_MAX_VIEWPORT_DIMS, "GL_VERSION_1_1"},
      {"GL_MAX_3D_TEXTURE_SIZE", GL_MAX_3D_TEXTURE_SIZE, "GL_VERSION_1_2"},
      {"GL_MAX_CUBE_MAP_TEXTURE_SIZE", GL_MAX_CUBE_MAP_TEXTURE_SIZE, "GL_VERSION_1_3"},
      {"GL_MAX_DRAW_BUFFERS", GL_MAX_DRAW_BUFFERS, "GL_VERSION_2_0"},
      {"GL_MAX_VERTEX_ATTRIBS", GL_MAX_VERTEX_ATTRIBS, "GL_VERSION_2_0"},
      {"GL_MAX_SAMPLES", GL_MAX_SAMPLES, "GL_VERSION_3_0"},
      {"GL_MAX_UNIFORM_BLOCK_SIZE", GL_MAX_UNIFORM_BLOCK_SIZE, "GL_VERSION_3_1"},
      {"GL_MAX_GEOMETRY_OUTPUT_VERTICES", GL_MAX_GEOMETRY_OUTPUT_VERTICES, "GL_VERSION_3_2"},
      {"GL_MAX_PATCH_VERTICES", GL_MAX_PATCH_VERTICES, "GL_VERSION_4_0"},
      {"GL_MAX_COMPUTE_SHARED_MEMORY_SIZE", GL_MAX_COMPUTE_SHARED_MEMORY_SIZE, "GL_VERSION_4_3"},
      {"GL_MAX_CULL_DISTANCES", GL_MAX_CULL_DISTANCES, "GL_VERSION_4_5"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const GLCapsEntry* e = find(k.name, k.group);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, GLCapsInt);
    EXPECT_EQ(e->glEnum, k.e);
    // The zeros are the expected value when the query fails, because a refused glGetIntegerv
    // writes nothing. The extra slots take limits with several values, such as the two of
    // GL_MAX_VIEWPORT_DIMS, of which the first is compared.
    GLint values[16] = {};
    glGetIntegerv(k.e, values);
    glGetError();  // a limit the context does not know reads as 0
    EXPECT_EQ(e->value, values[0]);
  }
  // Without this, the loop would also pass if each query failed and zero was compared with zero.
  EXPECT_GT(find("GL_MAX_TEXTURE_SIZE", "GL_VERSION_1_1")->value, 0);
}

TEST_F(GLContext, SeparatorBetweenCoreAndExtensionGroups) {
  const std::vector<const GLCapsEntry*> all = entries();
  // Three core limits need a newer context than 2.1: the program-binary
  // format count (4.1) and the two compute work-group entries (4.3).
  int expectedCore = GLCapsCoreLimitCount;
  // Both conditions add up: 2.1 and 3.3 lose 2 + 1 = 3 entries, 4.1 would lose 2, and 4.5 loses
  // none.
  if (!caps().isGLVersionAtLeast(4, 3)) expectedCore -= 2;
  if (!caps().isGLVersionAtLeast(4, 1)) expectedCore -= 1;
  // Strictly greater, because the separator is read at index expectedCore, just behind the last
  // core entry.
  ASSERT_GT(static_cast<int>(all.size()), expectedCore);
  const GLCapsEntry* sep = all[expectedCore];
  EXPECT_STREQ(sep->name, "GL_CAP_SEPARATOR_01");
  EXPECT_EQ(sep->kind, GLCapsSeparator);
  EXPECT_EQ(sep->glEnum, 0u);
  EXPECT_STREQ(sep->group, "");
  // The compared prefix is 11 characters long, so any core version group passes.
  for (int i = 0; i < expectedCore; ++i) {
    EXPECT_EQ(std::strncmp(all[i]->group, "GL_VERSION_", 11), 0) << all[i]->name;
  }
  // Behind the separator, a group is an extension name. Its entries may be present only if the
  // driver lists that extension, and no second separator may follow.
  for (size_t i = expectedCore + 1; i < all.size(); ++i) {
    EXPECT_TRUE(caps().isOpenGLExtensionSupported(all[i]->group)) << all[i]->group;
    EXPECT_NE(all[i]->kind, GLCapsSeparator);
  }
  // The separator is not a limit, hence the extra one. Groups of unsupported extensions are
  // missing, so the table may be shorter.
  EXPECT_LE(all.size(), static_cast<size_t>(GLCapsLimitCount + 1));
  EXPECT_EQ(find("GL_NUM_PROGRAM_BINARY_FORMATS", "GL_VERSION_4_1") != nullptr,
            caps().isGLVersionAtLeast(4, 1));
}

TEST_F(GLContext, MultiValueAnd64BitLimits) {
  const GLCapsEntry* size = find("GL_MAX_COMPUTE_WORK_GROUP_SIZE", "GL_VERSION_4_3");
  // In an older context the missing entry is the correct result, and the rest of the test has
  // nothing to check.
  if (!caps().isGLVersionAtLeast(4, 3)) {
    EXPECT_EQ(size, nullptr);
    return;
  }
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->kind, GLCapsInt3);
  // The limit has one value per dimension and is read with the indexed query, once for each of 0,
  // 1 and 2.
  for (GLuint i = 0; i < 3; ++i) {
    GLint v = 0;
    glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_SIZE, i, &v);
    EXPECT_EQ(size->values3[i], v);
    EXPECT_GT(v, 0);
  }
  const GLCapsEntry* timeout = find("GL_MAX_SERVER_WAIT_TIMEOUT", "GL_ARB_sync");
  ASSERT_TRUE(caps().isOpenGLExtensionSupported("GL_ARB_sync"));
  ASSERT_NE(timeout, nullptr);
  EXPECT_EQ(timeout->kind, GLCapsInt64);
  GLint64 t = 0;
  glGetInteger64v(GL_MAX_SERVER_WAIT_TIMEOUT, &t);
  EXPECT_EQ(timeout->value64, t);
  // The kind belongs to the entry and not to the enum: the same limit that was 64-bit under
  // GL_ARB_sync is a plain int in its core group.
  const GLCapsEntry* asCore = find("GL_MAX_SERVER_WAIT_TIMEOUT", "GL_VERSION_3_2");
  ASSERT_NE(asCore, nullptr);
  EXPECT_EQ(asCore->kind, GLCapsInt);
  const GLCapsEntry* aniso = find("GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT", "GL_EXT_texture_filter_anisotropic");
  ASSERT_NE(aniso, nullptr);
  EXPECT_EQ(aniso->kind, GLCapsFloat);
  EXPECT_FLOAT_EQ(aniso->valueFloat, caps().mMaxAnisotropy);
}

TEST_F(GLContext, EntriesNeedingAMissingEntryPointAreLeftOut) {
  const int before = static_cast<int>(caps().mGLCapsList.getCount());
  // GLEW's function names are macros over the __glew variables, so the test reads the pointers
  // through the former and replaces them through the latter. Clearing them imitates a driver
  // without these functions.
  PFNGLGETINTEGERI_VPROC savedIndexed = glGetIntegeri_v;
  PFNGLGETINTEGER64VPROC saved64 = glGetInteger64v;
  __glewGetIntegeri_v = nullptr;
  __glewGetInteger64v = nullptr;
  ASSERT_TRUE(buildOpenGLCapsTable(caps()));
  // The pointers are shared by the whole process, so they go back before the rebuild below and
  // before other tests need them.
  __glewGetIntegeri_v = savedIndexed;
  __glewGetInteger64v = saved64;
  int kind3or64 = 0;
  for (const GLCapsEntry* e : entries()) {
    if (e->kind == GLCapsInt3 || e->kind == GLCapsInt64) ++kind3or64;
  }
  EXPECT_EQ(kind3or64, 0);
  EXPECT_EQ(find("GL_MAX_COMPUTE_WORK_GROUP_SIZE", "GL_ARB_compute_shader"), nullptr);
  EXPECT_EQ(find("GL_MAX_SERVER_WAIT_TIMEOUT", "GL_ARB_sync"), nullptr);
  // The int entry of the same limit does not depend on the cleared functions and must stay.
  EXPECT_NE(find("GL_MAX_SERVER_WAIT_TIMEOUT", "GL_VERSION_3_2"), nullptr);
  // Rebuilding replaces the table rather than adding to it.
  ASSERT_TRUE(buildOpenGLCapsTable(caps()));
  // With the pointers restored, the count must return to its first value. A build that added to
  // the old table would give a larger one.
  EXPECT_EQ(static_cast<int>(caps().mGLCapsList.getCount()), before);
}

// ---------------------------------------------------------------------------
// Extension strings

TEST(ExtensionString, Splitting) {
  const struct {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"GL_A GL_B", {"GL_A", "GL_B"}},
      {"GL_A GL_B ", {"GL_A", "GL_B"}},
      {"GL_A", {"GL_A"}},
      {"", {}},
      {"  GL_A   GL_B  ", {"GL_A", "GL_B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.text), c.names) << '"' << c.text << '"';
  EXPECT_TRUE(split(nullptr).empty());
  const std::string longName(200, 'X');
  // A name longer than 127 characters is cut, and its remaining 73 characters are dropped rather
  // than reported as a name of their own. The next name must still be found whole.
  const std::vector<std::string> cut = split((longName + " GL_B").c_str());
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0], std::string(127, 'X'));
  EXPECT_EQ(cut[1], "GL_B");
}

// ---------------------------------------------------------------------------
// The facade after the library's own start-up

TEST(GLCapsFacade, LimitTableQueries) {
  Probelux* plx = Probelux::getInstance();
  // This test uses the library's singleton instead of the fixture, and the queries below need a
  // successful start.
  ASSERT_TRUE(plx->startupEx(1, 0, 0, 32, 32, 4, 6, true));
  const int n = plx->getNumGLCaps();
  EXPECT_GT(n, GLCapsCoreLimitCount);

  int first = -1;
  // A null group asks for the separator, the one entry without a group, and first receives its
  // index.
  EXPECT_EQ(plx->countGLCapsByGroup(nullptr, &first), 1);
  const int separator = first;
  // At most three core limits can be left out by an older context, so the separator cannot stand
  // earlier than this.
  EXPECT_GE(separator, GLCapsCoreLimitCount - 3);
  // Groups stand together in the table: 13 entries fill indices 0 to 12, so the next group starts
  // at 13.
  EXPECT_EQ(plx->countGLCapsByGroup("GL_VERSION_1_1", &first), 13);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(plx->countGLCapsByGroup("GL_VERSION_1_2", &first), 3);
  EXPECT_EQ(first, 13);
  // When nothing matches, the output must keep what the caller put there; 77 makes a stray write
  // visible.
  int untouched = 77;
  EXPECT_EQ(plx->countGLCapsByGroup("GL_NO_such_group", &untouched), 0);
  EXPECT_EQ(untouched, 77);

  int index = -1;
  ASSERT_TRUE(plx->findGLCap("GL_MAX_TEXTURE_SIZE", &index));
  EXPECT_EQ(index, 4);
  // Failed lookups must also leave index alone: it is used again below, where the name check would
  // expose a change.
  EXPECT_FALSE(plx->findGLCap("GL_NO_SUCH_LIMIT", &index));
  EXPECT_FALSE(plx->findGLCap(nullptr, &index));
  EXPECT_FALSE(plx->findGLCap("GL_MAX_TEXTURE_SIZE", nullptr));

  char name[128] = {}, group[128] = {};
  // The -1 values mark what the call did not write. For an int record only value may change.
  int kind = -1, value = -1, values3[3] = {-1, -1, -1};
  int64_t value64 = -1;
  float valueFloat = -1.0f;
  ASSERT_TRUE(plx->getGLCap(index, name, &kind, &value, values3, &value64, &valueFloat, group));
  EXPECT_STREQ(name, "GL_MAX_TEXTURE_SIZE");
  EXPECT_STREQ(group, "GL_VERSION_1_1");
  EXPECT_EQ(kind, GLCapsInt);
  EXPECT_EQ(value, plx->getMaxTextureSize());
  EXPECT_EQ(values3[0], -1) << "only the record's own kind is written";
  EXPECT_EQ(value64, -1);
  EXPECT_EQ(valueFloat, -1.0f);

  // The value outputs may be null when the caller does not want them; name, kind and group are
  // still filled.
  ASSERT_TRUE(plx->getGLCap(separator, name, &kind, nullptr, nullptr, nullptr, nullptr, group));
  EXPECT_STREQ(name, "GL_CAP_SEPARATOR_01");
  EXPECT_EQ(kind, GLCapsSeparator);
  EXPECT_STREQ(group, "");
  // Valid indices run from 0 to n - 1, so both n and -1 must be refused.
  EXPECT_FALSE(plx->getGLCap(n, name, &kind, &value, values3, &value64, &valueFloat, group));
  EXPECT_FALSE(plx->getGLCap(-1, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

  EXPECT_GT(plx->getNumGLExtensions(), 0);
  EXPECT_GT(plx->getNumWGLExtensions(), 0);
  EXPECT_TRUE(plx->isOpenGLExtensionSupported("WGL_ARB_extensions_string"));
  EXPECT_FALSE(plx->isOpenGLFeatureSupported(53));
  EXPECT_NE(std::string(plx->getOpenGLRenderer()).find("llvmpipe"), std::string::npos);
  EXPECT_GT(plx->getMaxTextureImageUnits(), 0);
  EXPECT_TRUE(plx->shutdown());
}

}  // namespace
