// The OpenCL demos' failures, run by the real spectrine.exe: a broken kernel
// file, a kernel whose every run fails, refused sizes and kernel files over
// their cap.

#include "ClDemoRun.h"

namespace {

using namespace cldemo;

// ---- failures -----------------------------------------------------------------------

TEST(ClDemoFailures, BrokenKernelFileWritesTheKernelErrorRowAndEnds) {
  ClStagedProgram program;
  // The missing expression after the equals sign is a syntax error, so the file loads but cannot
  // be built.
  program.writeMedia("particles.cl", "__kernel void updateParticleWithoutCollision(__global float* p) { p[0] = ; }\n");
  testdrv::Process p;
  ASSERT_TRUE(program.startCl(p, "cl_particles", "/cl_particles_cpu=1000"));
  // The box has to be closed before the wait below. If none appears in time, the helper returns a
  // placeholder text, which fails the prefix check.
  const std::string text = takeErrorBox(p.pid());
  // rfind with start position 0 can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(text.rfind("CL kernel compil error: ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("CL kernel compil error: ").size()) << "with the build log";
  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs)) << "the unattended run ends after the message";
  EXPECT_EQ(p.exitCode(), 0u);
  const auto lines = program.resultLines();
  // An ASSERT, because lines[1] is read next. The failure is expected as a row of its own after
  // the first line.
  ASSERT_EQ(lines.size(), 2u) << testdrv::readFile(program.resultPath());
  EXPECT_EQ(kitdemo::fields(lines[1])[kitdemo::kTestName], "CL_Particles(kernel ERROR)");
}

TEST(ClDemoFailures, AKernelThatNeverRunsRecordsTheFailureNotAnFpsRow) {
  // Builds, but only runs in groups of 3 by 3, which the demo never asks for:
  // every frame's enqueue fails.
  ClStagedProgram program;
  // Replaces the working kernel that the staging constructor copied. OpenCL rejects an enqueue
  // whose local size differs from reqd_work_group_size, so the build succeeds and the failure
  // comes only when a frame is run.
  program.writeMedia("qjulia_kernel.cl",
                     "__kernel __attribute__((reqd_work_group_size(3, 3, 1)))\n"
                     "void QJuliaKernel(__global uint* image, float4 mu, float4 diffuse, float epsilon, uint size) {\n"
                     "  image[get_global_id(1) * size + get_global_id(0)] = 0xFF0000FFu;\n"
                     "}\n");
  testdrv::Process p;
  ASSERT_TRUE(program.startCl(p, "cl_julia", "/cl_julia_rtt_size=64"));
  // No error box is awaited or closed here: this failure must let the run end by itself and appear
  // in the result row.
  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs));
  EXPECT_EQ(p.exitCode(), 0u);
  const auto lines = program.resultLines();
  ASSERT_EQ(lines.size(), 2u) << testdrv::readFile(program.resultPath());
  EXPECT_EQ(kitdemo::fields(lines[1])[kitdemo::kTestName], "CL_Julia4D (frame ERROR)");
}

struct RefusedSizeCase {
  const char* flag;
  // Passed on as command line text, so one entry may hold several options separated by spaces.
  const char* option;
  const char* message;
};

// The first four rows break the range of a single value, and the message must repeat that value
// with its sign. The others pass the range checks and fail on the memory total; 1208 by 1208 is
// just over, at 257 MB against 256.
const RefusedSizeCase kRefusedSizes[] = {
    {"cl_deformer", "/cl_surface_segs_x=-5", "/cl_surface_segs_x must be from 1 to 4095 (it is -5).\n\rBye..."},
    {"cl_deformer", "/cl_surface_segs_z=-1", "/cl_surface_segs_z must be from 1 to 4095 (it is -1).\n\rBye..."},
    {"cl_particles", "/cl_particles_cpu=0", "The particle count must be from 1 to 16777216 (it is 0).\n\rBye..."},
    {"cl_julia", "/cl_julia_rtt_size=-512", "The Julia image size must be from 1 to 8192 (it is -512).\n\rBye..."},
    // Each side is allowed, but the arrays of the whole grid are not.
    {"cl_deformer", "/cl_surface_segs_x=4095 /cl_surface_segs_z=4095",
     "The mesh deformer grid of 4095 by 4095 segments needs 2944 MB of mesh arrays; at most 256 MB are "
     "allowed.\n\rBye..."},
    {"cl_deformer", "/cl_surface_segs_x=1208 /cl_surface_segs_z=1208",
     "The mesh deformer grid of 1208 by 1208 segments needs 257 MB of mesh arrays; at most 256 MB are "
     "allowed.\n\rBye..."},
    // 253 MB without check mode; its check array and buffer tip it over.
    {"cl_deformer", "/cl_surface_segs_x=1200 /cl_surface_segs_z=1200 /cl_kernel_workload_sin_do_check",
     "The mesh deformer grid of 1200 by 1200 segments needs 264 MB of mesh arrays; at most 256 MB are "
     "allowed.\n\rBye..."},
};

class ClRefusedSize : public ::testing::TestWithParam<RefusedSizeCase> {};

// The whole message is compared, line breaks included. Unlike a kernel that does not build, a
// refused size must leave no result file at all, not just no row.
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
                           // The flags repeat in the table and would give duplicate test names, so
                           // the index is used.
                           return std::to_string(info.index);
                         });

// ---- kernel files over the size cap --------------------------------------------------

struct OversizeKernelCase {
  const char* flag;
  const char* file;
};

const OversizeKernelCase kOversizeKernels[] = {
    {"cl_particles", "particles.cl"},
    {"cl_postfx", "postfx.cl"},
    {"cl_julia", "qjulia_kernel.cl"},
};

class ClOversizeKernelFile : public ::testing::TestWithParam<OversizeKernelCase> {};

TEST_P(ClOversizeKernelFile, IsRefusedWithItsNameAndTheRunEnds) {
  const OversizeKernelCase& c = GetParam();
  ClStagedProgram program;
  // One byte over 64 KiB of comment lines.
  std::string text;
  while (text.size() < 64 * 1024) text += "// padding padding padding padding padding padding padding padding\n";
  // The loop stops at or past 65536 bytes; the cut makes it exactly 65536, which is still allowed,
  // and the added newline makes it 65537, the smallest size to be refused.
  text.resize(64 * 1024);
  text += "\n";
  program.writeMedia(c.file, text);
  testdrv::Process p;
  // One option string serves all three demos, so a row needs only its flag and file. The small
  // sizes keep the run from being refused for another reason.
  ASSERT_TRUE(program.startCl(p, c.flag, "/cl_particles_cpu=1000 /cl_julia_rtt_size=64"));
  EXPECT_EQ(takeErrorBox(p.pid()),
            std::string("The OpenCL kernel file media/") + c.file + " is larger than 64 KB.\n\rBye...");
  ASSERT_TRUE(p.wait(kitdemo::kRunTimeoutMs)) << "the unattended run ends after the message";
  EXPECT_EQ(p.exitCode(), 0u);
  EXPECT_FALSE(testdrv::fileExists(program.resultPath()));
}

INSTANTIATE_TEST_SUITE_P(Demos, ClOversizeKernelFile, ::testing::ValuesIn(kOversizeKernels),
                         [](const ::testing::TestParamInfo<OversizeKernelCase>& info) {
                           // The flags differ from row to row and use only letters and
                           // underscores, so they can serve directly as test names.
                           return std::string(info.param.flag);
                         });

}  // namespace
