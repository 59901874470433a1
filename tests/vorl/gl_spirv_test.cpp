// SPIR-V programs on the machine's OpenGL driver: the SPIR-V scene's own
// modules specialise and link, and broken modules are refused with their
// reason and leave no program behind. (Mesa links a module cut in half, so
// the host checks a module is whole before the driver sees it.)

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "GlContext.h"
#include "GlSpirv.h"
#include "gl_star_frag.h"
#include "gl_star_vert.h"
#include "spirv_other_entry_vert.h"

namespace {

// A hidden window with an OpenGL 4.5 core context current.
class GlSpirvTest : public ::testing::Test {
protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VorlSpirvTest";
    RegisterClassA(&wc);
    m_window = CreateWindowA("VorlSpirvTest", "spirv", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_NE(m_window, nullptr);
    vors::GlContextRequest request;
    request.major = 4;
    request.minor = 5;
    request.core = true;
    std::string error;
    ASSERT_TRUE(m_context.create(m_window, request, error)) << error;
    ASSERT_TRUE(vors::currentGlTakesSpirv()) << "llvmpipe offers GL_ARB_gl_spirv on 4.5";
  }
  void TearDown() override {
    m_context.destroy();
    if (m_window) DestroyWindow(m_window);
  }

  HWND m_window = nullptr;
  vors::GlContext m_context;
};

const vors::SpirvStage kStarVertex = {GL_VERTEX_SHADER, kGl_star_vert, sizeof(kGl_star_vert), "vertex"};
const vors::SpirvStage kStarFragment = {GL_FRAGMENT_SHADER, kGl_star_frag, sizeof(kGl_star_frag), "fragment"};

TEST_F(GlSpirvTest, TheStarsModulesBuildAProgram) {
  const vors::SpirvStage stages[] = {kStarVertex, kStarFragment};
  GLuint program = 0;
  std::string error;
  ASSERT_TRUE(vors::buildSpirvProgram(stages, 2, program, error)) << error;
  EXPECT_TRUE(glIsProgram(program));
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);
  // Its uniforms sit at the locations the scene sets.
  GLint uniforms = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
  EXPECT_EQ(uniforms, 2);
  glDeleteProgram(program);
}

TEST_F(GlSpirvTest, BrokenModulesAreRefusedWithTheirReason) {
  std::vector<uint32_t> truncated(kGl_star_vert, kGl_star_vert + sizeof(kGl_star_vert) / 4 / 2);
  std::vector<uint32_t> notSpirv(64, 0x20746f6eu);
  std::vector<uint32_t> wrongStage(kGl_star_frag, kGl_star_frag + sizeof(kGl_star_frag) / 4);
  const struct {
    const char* name;
    vors::SpirvStage stage;
    const char* reason;
  } cases[] = {
      {"not SPIR-V", {GL_VERTEX_SHADER, notSpirv.data(), notSpirv.size() * 4, "vertex"},
       "the SPIR-V vertex module is not a SPIR-V module"},
      {"cut short", {GL_VERTEX_SHADER, truncated.data(), truncated.size() * 4, "vertex"},
       "the SPIR-V vertex module is cut short"},
      // Compiled with its entry point named "other": "main" is not there.
      {"no main", {GL_VERTEX_SHADER, kSpirv_other_entry_vert, sizeof(kSpirv_other_entry_vert), "vertex"},
       "the SPIR-V vertex module has no entry point \"main\" for this stage (execution model:name of those it "
       "has: 0:other)"},
      // A fragment module handed over as the vertex stage.
      {"wrong stage", {GL_VERTEX_SHADER, wrongStage.data(), wrongStage.size() * 4, "vertex"},
       "the SPIR-V vertex module has no entry point \"main\" for this stage (execution model:name of those it "
       "has: 4:main)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const vors::SpirvStage stages[] = {c.stage, kStarFragment};
    GLuint program = 12345;
    std::string error;
    EXPECT_FALSE(vors::buildSpirvProgram(stages, 2, program, error));
    EXPECT_EQ(program, 12345u) << "no program is handed out";
    EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "no error left behind";
  }
}

} // namespace
