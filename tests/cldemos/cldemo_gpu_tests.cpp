// The GPU rows of the OpenCL demos run by the real spectrine.exe on a machine
// without an OpenCL GPU: each is refused at launch with its message.

#include "ClDemoRun.h"

namespace {

using namespace cldemo;

// ---- the GPU rows without an OpenCL GPU -------------------------------------------------

class ClGpuRow : public ::testing::TestWithParam<const char*> {};

TEST_P(ClGpuRow, IsRefusedWithItsMessageAndWritesNoRow) {
  ClStagedProgram program;
  testdrv::Process p;
  ASSERT_TRUE(program.startCl(p, GetParam(), "", "/cl_gpu"));
  EXPECT_EQ(takeErrorBox(p.pid()), "OpenCL GPU not supported on the selected platform.\n\rBye...");
  testdrv::pause(500);
  EXPECT_EQ(testdrv::waitForWindow(p.pid(), "#32770", "CL GPU", 200), nullptr) << "no demo window";
  closeProgram(p);
  EXPECT_FALSE(testdrv::fileExists(program.resultPath()));
}

INSTANTIATE_TEST_SUITE_P(Demos, ClGpuRow, ::testing::Values("cl_julia", "cl_particles", "cl_postfx", "cl_deformer"));

}  // namespace
