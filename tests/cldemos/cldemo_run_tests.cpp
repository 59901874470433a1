// The OpenCL demos run by the real spectrine.exe under Wine: each CPU row
// unattended on the machine's OpenCL CPU device, a broken kernel file, a
// kernel whose every run fails, refused sizes, and the GPU rows on a machine
// without an OpenCL GPU.

#include "DemoRun.h"

#include <regex>

#include "OpenCLCollector.h"

namespace {

const int kWindowSize = 360;
const int kDurationMs = 2500;
const DWORD kBoxTimeoutMs = 60000;

void quietLog(const char*) {}

// The name of the first OpenCL CPU device, as the program reports it.
std::string cpuDeviceName() {
  OpenCLInventory inventory;
  detectOpenCL(inventory, OpenCLScanOptions(), quietLog);
  std::string name;
  for (int p = 0; p < inventory.platformCount && name.empty(); ++p)
    if (const OpenCLDeviceInfo* d = findOpenCLCpuDevice(inventory, p)) name = d->name;
  releaseOpenCL(inventory);
  return name;
}

// The program staged with the media folder the Julia demo needs.
struct ClStagedProgram : kitdemo::StagedProgram {
  ClStagedProgram() {
    CreateDirectoryA(dir.file("media").c_str(), nullptr);
    EXPECT_TRUE(testdrv::copyFileTo(testdrv::installed("media\\qjulia_kernel.cl"), dir.file("media")));
  }
  void writeMedia(const char* name, const std::string& text) {
    ASSERT_TRUE(testdrv::writeFile(dir.file("media") + "\\" + name, text));
  }
  bool startCl(testdrv::Process& p, const std::string& demo, const std::string& extra, const char* device = "/cl_cpu") {
    const std::string size = " /demo_win_width=" + std::to_string(kWindowSize) +
                             " /demo_win_height=" + std::to_string(kWindowSize);
    return start(p, demo, kDurationMs, std::string(device) + size + " " + extra);
  }
};

// Waits for an error box of the program, returns its text and closes it.
std::string takeErrorBox(DWORD pid) {
  HWND box = nullptr;
  const DWORD start = GetTickCount();
  while (!box && GetTickCount() - start < kBoxTimeoutMs) {
    box = testdrv::findMessageBox(pid, "Spectrine Error");
    if (!box) testdrv::pause(100);
  }
  if (!box) return "(no error box)";
  const std::string text = testdrv::controlText(box, 0xFFFF);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  return text;
}

// Ends a program that stays open after a refused start.
void closeProgram(testdrv::Process& p) {
  for (HWND w : testdrv::topLevelWindows(p.pid()))
    if (IsWindowVisible(w)) PostMessageA(w, WM_CLOSE, 0, 0);
  if (!p.wait(30000)) p.kill();
}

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

// ---- failures -----------------------------------------------------------------------

TEST(ClDemoFailures, BrokenKernelFileWritesTheKernelErrorRowAndEnds) {
  ClStagedProgram program;
  program.writeMedia("particles.cl", "__kernel void updateParticleWithoutCollision(__global float* p) { p[0] = ; }\n");
  testdrv::Process p;
  ASSERT_TRUE(program.startCl(p, "cl_particles", "/cl_particles_cpu=1000"));
  const std::string text = takeErrorBox(p.pid());
  EXPECT_EQ(text.rfind("CL kernel compil error: ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("CL kernel compil error: ").size()) << "with the build log";
  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs)) << "the unattended run ends after the message";
  EXPECT_EQ(p.exitCode(), 0u);
  const auto lines = program.resultLines();
  ASSERT_EQ(lines.size(), 2u) << testdrv::readFile(program.resultPath());
  EXPECT_EQ(kitdemo::fields(lines[1])[kitdemo::kTestName], "CL_Particles(kernel ERROR)");
}

TEST(ClDemoFailures, AKernelThatNeverRunsRecordsTheFailureNotAnFpsRow) {
  // Builds, but only runs in groups of 3 by 3, which the demo never asks for:
  // every frame's enqueue fails.
  ClStagedProgram program;
  program.writeMedia("qjulia_kernel.cl",
                     "__kernel __attribute__((reqd_work_group_size(3, 3, 1)))\n"
                     "void QJuliaKernel(__global uint* image, float4 mu, float4 diffuse, float epsilon, uint size) {\n"
                     "  image[get_global_id(1) * size + get_global_id(0)] = 0xFF0000FFu;\n"
                     "}\n");
  testdrv::Process p;
  ASSERT_TRUE(program.startCl(p, "cl_julia", "/cl_julia_rtt_size=64"));
  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs));
  EXPECT_EQ(p.exitCode(), 0u);
  const auto lines = program.resultLines();
  ASSERT_EQ(lines.size(), 2u) << testdrv::readFile(program.resultPath());
  EXPECT_EQ(kitdemo::fields(lines[1])[kitdemo::kTestName], "CL_Julia4D (frame ERROR)");
}

struct RefusedSizeCase {
  const char* flag;
  const char* option;
  const char* message;
};

const RefusedSizeCase kRefusedSizes[] = {
    {"cl_deformer", "/cl_surface_segs_x=-5", "/cl_surface_segs_x must be from 1 to 4095 (it is -5).\n\rBye..."},
    {"cl_deformer", "/cl_surface_segs_z=-1", "/cl_surface_segs_z must be from 1 to 4095 (it is -1).\n\rBye..."},
    {"cl_particles", "/cl_particles_cpu=0", "The particle count must be from 1 to 16777216 (it is 0).\n\rBye..."},
    {"cl_julia", "/cl_julia_rtt_size=-512", "The Julia image size must be from 1 to 8192 (it is -512).\n\rBye..."},
};

class ClRefusedSize : public ::testing::TestWithParam<RefusedSizeCase> {};

TEST_P(ClRefusedSize, IsShownAndTheRunEndsWithoutARow) {
  const RefusedSizeCase& c = GetParam();
  ClStagedProgram program;
  testdrv::Process p;
  ASSERT_TRUE(program.startCl(p, c.flag, c.option));
  EXPECT_EQ(takeErrorBox(p.pid()), c.message);
  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs)) << "the unattended run ends after the message";
  EXPECT_EQ(p.exitCode(), 0u);
  EXPECT_FALSE(testdrv::fileExists(program.resultPath()));
}

INSTANTIATE_TEST_SUITE_P(Options, ClRefusedSize, ::testing::ValuesIn(kRefusedSizes),
                         [](const ::testing::TestParamInfo<RefusedSizeCase>& info) {
                           return std::to_string(info.index);
                         });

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
