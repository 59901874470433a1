// Each CPU row of the OpenCL demos run unattended by the real spectrine.exe
// under Wine on the machine's OpenCL CPU device: its caption, its picture,
// the exit code and its one result row.

#include "ClDemoRun.h"

#include <regex>

namespace {

using namespace cldemo;

// ---- each CPU row ------------------------------------------------------------------

struct ClRunCase {
  const char* flag;
  const char* title;
  const char* extra;  // small sizes, to keep runs short
  const char* resultName;
};

const ClRunCase kCpuRows[] = {
    {"cl_julia", "Julia4D", "/cl_julia_rtt_size=100", "CL_Julia4D"},
    {"cl_particles", "Particles", "/cl_particles_cpu=20000", "CL_Particles"},
    {"cl_postfx", "PostFX", "", "CL_PostFX"},
    {"cl_deformer", "Surface Deformer", "/cl_surface_segs_x=63 /cl_surface_segs_z=31",
     "CL_SurfaceDeformer(X=63_Z=31_sin=0)"},
};

class ClCpuRow : public ::testing::TestWithParam<ClRunCase> {};

TEST_P(ClCpuRow, RunsUnattendedOnTheCpuDeviceAndWritesOneRow) {
  const ClRunCase& demo = GetParam();
  const std::string device = cpuDeviceName();
  ASSERT_FALSE(device.empty()) << "this machine has an OpenCL CPU device";
  ClStagedProgram program;
  testdrv::Process p;
  ASSERT_TRUE(program.startCl(p, demo.flag, demo.extra));

  // The caption once a statistics second has completed, then the picture.
  const std::regex form(std::string("^\\d+FPS, OpenCL CPU ") + demo.title + " - Spectrine$");
  HWND host = nullptr;
  const DWORD start = GetTickCount();
  while (!host && GetTickCount() - start < 60000) {
    HWND w = testdrv::waitForWindow(p.pid(), "#32770", (std::string(demo.title) + " - Spectrine").c_str(), 200);
    if (w && std::regex_match(testdrv::windowText(w), form)) host = w;
  }
  ASSERT_NE(host, nullptr) << "no host window with the frames-per-second caption";
  const testdrv::Image shot = testdrv::captureWindow(host, true);
  ASSERT_FALSE(shot.empty());
  // Left of the logo the demo's picture differs from a plain background.
  const uint32_t corner = shot.at(2, 2);
  int differing = 0, total = 0;
  for (int y = 0; y < shot.height; y += 2)
    for (int x = 0; x < shot.width - 140; x += 2, ++total)
      if (std::abs(kitdemo::brightness(shot.at(x, y)) - kitdemo::brightness(corner)) > 40) ++differing;
  EXPECT_GT(differing * 100, total) << differing << " of " << total << " sampled pixels differ from the corner";
  if (HasFailure()) testdrv::savePng(shot, testdrv::exeDir() + "\\" + demo.flag + ".png");

  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs)) << "the program must end with its demo";
  EXPECT_EQ(p.exitCode(), 0u);
  const auto lines = program.resultLines();
  ASSERT_EQ(lines.size(), 2u) << testdrv::readFile(program.resultPath());
  const auto f = kitdemo::fields(lines[1]);
  ASSERT_EQ(f.size(), 19u) << lines[1];
  EXPECT_EQ(f[2], device) << "the OpenCL device that ran the kernel";
  EXPECT_EQ(f[3], "CPU");
  EXPECT_EQ(f[kitdemo::kTestName], demo.resultName);
  EXPECT_EQ(f[11], "NO") << "no OpenCL/OpenGL sharing: results go through blocking reads";
  EXPECT_GE(std::stoi(f[kitdemo::kAvgFps]), 1);
}

INSTANTIATE_TEST_SUITE_P(Demos, ClCpuRow, ::testing::ValuesIn(kCpuRows),
                         [](const ::testing::TestParamInfo<ClRunCase>& info) { return std::string(info.param.flag); });

}  // namespace
