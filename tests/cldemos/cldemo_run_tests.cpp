// Each CPU row of the OpenCL demos run unattended by the real spectrine.exe
// under Wine on the machine's OpenCL CPU device: its caption, its picture,
// the exit code and its one result row; the post-processed picture, a Julia
// kernel of the short form and the deformer's check-sum file.

#include "ClDemoRun.h"

#include <algorithm>
#include <regex>

namespace {

using namespace cldemo;

// The host window's client area once its caption shows a completed
// statistics second; empty when that never comes.
testdrv::Image captureRunningDemo(testdrv::Process& p, const char* title) {
  const std::regex form(std::string("^\\d+FPS, OpenCL CPU ") + title + " - Spectrine$");
  HWND host = nullptr;
  const DWORD start = GetTickCount();
  while (!host && GetTickCount() - start < 60000) {
    HWND w = testdrv::waitForWindow(p.pid(), "#32770", (std::string(title) + " - Spectrine").c_str(), 200);
    if (w && std::regex_match(testdrv::windowText(w), form)) host = w;
  }
  return host ? testdrv::captureWindow(host, true) : testdrv::Image();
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
    // Negative loads and durations are ignored: no extra loops, and the run
    // ends after the duration of the earlier row.
    {"cl_deformer", "Surface Deformer",
     "/cl_surface_segs_x=63 /cl_surface_segs_z=31 /cl_kernel_workload_sin=-1 /cl_kernel_workload_mad=-1 "
     "/benchmark_duration=-1",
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

  const testdrv::Image shot = captureRunningDemo(p, demo.title);
  ASSERT_FALSE(shot.empty()) << "no host window with the frames-per-second caption";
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

// ---- post-processing: the picture shown is the blurred frame ---------------------------

// Neighbouring pixels, left of the logo, whose colours differ by more than a
// blur of radius 8 allows in one step. The glow of the highlights, counted
// four times over and clamped to white, may rise faster: pairs with a
// whitish pixel do not count.
int sharpSteps(const testdrv::Image& shot) {
  auto whitish = [](uint32_t c) { return std::min({testdrv::red(c), testdrv::green(c), testdrv::blue(c)}) >= 160; };
  auto sharp = [&](uint32_t a, uint32_t b) {
    const int step = std::max({std::abs(testdrv::red(a) - testdrv::red(b)),
                               std::abs(testdrv::green(a) - testdrv::green(b)),
                               std::abs(testdrv::blue(a) - testdrv::blue(b))});
    return step > 48 && !whitish(a) && !whitish(b);
  };
  int steps = 0;
  for (int y = 0; y + 1 < shot.height; ++y)
    for (int x = 0; x + 1 < shot.width - 140; ++x)
      steps += sharp(shot.at(x, y), shot.at(x + 1, y)) + sharp(shot.at(x, y), shot.at(x, y + 1));
  return steps;
}

struct PostFXPictureCase {
  const char* what;
  const char* kernelFile;  // media/postfx.cl, or null for the built-in kernel
  bool blurred;
};

// A kernel file that passes the frame through: the raw torus, sharp-edged.
const char kPassThroughKernel[] =
    "__kernel void post_fx_kernel_global_mem(__global const uint* input, __global uint* output, int width,\n"
    "    int height, int tileWidth, int radius, float threshold, float highlight) {\n"
    "  const int x = get_global_id(0), y = get_global_id(1);\n"
    "  if (x < width && y < height) output[y * width + x] = input[y * width + x];\n"
    "}\n";

const PostFXPictureCase kPostFXPictures[] = {
    {"BuiltInKernel", nullptr, true},
    {"PassThroughKernel", kPassThroughKernel, false},
};

class ClPostFXPicture : public ::testing::TestWithParam<PostFXPictureCase> {};

TEST_P(ClPostFXPicture, ShowsTheTorusBlurredOnlyByTheBlurKernel) {
  const PostFXPictureCase& c = GetParam();
  ClStagedProgram program;
  if (c.kernelFile) program.writeMedia("postfx.cl", c.kernelFile);
  testdrv::Process p;
  ASSERT_TRUE(program.startCl(p, "cl_postfx", ""));
  const testdrv::Image shot = captureRunningDemo(p, "PostFX");
  ASSERT_FALSE(shot.empty()) << "no host window with the frames-per-second caption";
  // The torus covers much of the picture...
  const uint32_t corner = shot.at(2, 2);
  int torus = 0, total = 0;
  for (int y = 0; y < shot.height; y += 2)
    for (int x = 0; x < shot.width - 140; x += 2, ++total)
      if (std::abs(kitdemo::brightness(shot.at(x, y)) - kitdemo::brightness(corner)) > 40) ++torus;
  EXPECT_GT(torus * 10, total) << torus << " of " << total << " sampled pixels differ from the background";
  // ...and only the blur leaves no sharp edge along its outline.
  const int steps = sharpSteps(shot);
  if (c.blurred) {
    EXPECT_LT(steps, 40) << "sharp steps in the blurred picture";
  } else {
    EXPECT_GT(steps, 300) << "sharp steps along the raw torus's outline";
  }
  if (HasFailure()) testdrv::savePng(shot, testdrv::exeDir() + "\\postfx_" + c.what + ".png");
  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs));
  EXPECT_EQ(p.exitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Kernels, ClPostFXPicture, ::testing::ValuesIn(kPostFXPictures),
                         [](const ::testing::TestParamInfo<PostFXPictureCase>& info) {
                           return std::string(info.param.what);
                         });

// ---- Julia: a kernel without the image-size argument ---------------------------------------

TEST(ClJuliaKernelForms, AFourArgumentKernelRunsWithRowsTheGlobalWidthApart) {
  // Works its size out from the global size: rows get_global_size(0) words
  // apart, every work item writes, also past the 100 by 100 image. Red left
  // of column 50, blue from it.
  ClStagedProgram program;
  program.writeMedia("qjulia_kernel.cl",
                     "__kernel void QJuliaKernel(__global uint* image, float4 mu, float4 diffuse, float epsilon) {\n"
                     "  const size_t x = get_global_id(0), y = get_global_id(1);\n"
                     "  image[y * get_global_size(0) + x] = x < 50 ? 0xFFFF0000u : 0xFF0000FFu;\n"
                     "}\n");
  testdrv::Process p;
  ASSERT_TRUE(program.startCl(p, "cl_julia", "/cl_julia_rtt_size=100"));
  const testdrv::Image shot = captureRunningDemo(p, "Julia4D");
  ASSERT_FALSE(shot.empty()) << "no host window with the frames-per-second caption";
  // The image stretched over the window: red left of 45 %, blue right of
  // 55 % (above the logo), on every row sampled.
  int wrong = 0, sampled = 0;
  for (int y = 2; y < shot.height - 2; y += 7)
    for (int x = 2; x < shot.width - 2; x += 7) {
      const bool left = x * 100 < shot.width * 45, right = x * 100 > shot.width * 55;
      if (!left && !(right && y < shot.height / 2)) continue;
      const uint32_t c = shot.at(x, y);
      const bool red = testdrv::red(c) > 200 && testdrv::blue(c) < 50, blue = testdrv::blue(c) > 200 && testdrv::red(c) < 50;
      ++sampled;
      if (left ? !red : !blue) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "of " << sampled << " sampled pixels";
  if (HasFailure()) testdrv::savePng(shot, testdrv::exeDir() + "\\julia_four_arguments.png");
  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs));
  EXPECT_EQ(p.exitCode(), 0u);
  const auto lines = program.resultLines();
  ASSERT_EQ(lines.size(), 2u) << testdrv::readFile(program.resultPath());
  EXPECT_EQ(kitdemo::fields(lines[1])[kitdemo::kTestName], "CL_Julia4D") << "frames ran";
}

// ---- mesh deformer: the check-sum file -----------------------------------------------------

TEST(ClDeformerCheckSum, IsWrittenOnlyAfterARun) {
  const std::string checkMode = "/cl_kernel_workload_sin=10 /cl_kernel_workload_sin_do_check ";
  ClStagedProgram program;
  const std::string sumFile = program.dir.file("opencl_sincossum.txt");
  {
    // A set-up that fails once check mode is on computes no sum: no file.
    testdrv::Process p;
    ASSERT_TRUE(program.startCl(p, "cl_deformer", checkMode + "/cl_surface_segs_x=1200 /cl_surface_segs_z=1200"));
    EXPECT_EQ(takeErrorBox(p.pid()), "The mesh deformer grid of 1200 by 1200 segments needs 264 MB of mesh arrays; at "
                                     "most 256 MB are allowed.\n\rBye...");
    ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs));
    EXPECT_FALSE(testdrv::fileExists(sumFile)) << testdrv::readFile(sumFile);
  }
  // A run of 16 by 16 vertices, each summing 10 sine loops of 1.
  testdrv::Process p;
  ASSERT_TRUE(program.startCl(p, "cl_deformer", checkMode + "/cl_surface_segs_x=15 /cl_surface_segs_z=15"));
  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs));
  EXPECT_EQ(p.exitCode(), 0u);
  const std::string text = testdrv::readFile(sumFile);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, std::regex("\\d\\d:\\d\\d:\\d\\d \\| 0 >> sum = (\\d+\\.\\d{6})\r\n"))) << text;
  EXPECT_NEAR(std::stod(m[1].str()), 2560.0, 2.56);
}

}  // namespace
