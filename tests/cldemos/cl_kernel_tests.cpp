// The OpenCL demos' kernels run on the machine's OpenCL CPU device in the
// test's own process, their results checked against what they must compute;
// and the work-size rule the demos share.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <GL/glew.h>

#include "opencl/ClDemoFrame.h"
#include "OpenCLCollector.h"
#include "TestDriver.h"
#include "opencl/cl_kernels.h"
#include "kit/GlRenderWindow.h"

namespace {

// ---- work sizes -----------------------------------------------------------------

struct WorkSizeCase {
  const char* what;
  // True asks for a rounded global size with a local size; false expects width and height back
  // unchanged and no local size.
  bool explicitGroup;
  size_t group;
  int dims;
  size_t width, height;
  // In one dimension the second entry of both arrays is 1. Rows whose hasLocal is false still fill
  // local, but the test does not compare it.
  size_t global[2], local[2];
  bool hasLocal;
};

// For 500 by 500 with a group of 256, the local size is 8 by 32 (8 * 32 = 256), so the global size
// becomes 63 * 8 = 504 by 16 * 32 = 512. A group of 31 gives one row of 31, and 100 rounds up to 4
// * 31 = 124.
const WorkSizeCase kWorkSizes[] = {
    {"256 in one dimension", true, 256, 1, 1000, 1, {1000, 1}, {8, 1}, true},
    {"256 in two dimensions", true, 256, 2, 500, 500, {504, 512}, {8, 32}, true},
    {"1024 rounds 1000 up", true, 1024, 1, 1000, 1, {1024, 1}, {32, 1}, true},
    {"4096 as 128 by 32", true, 4096, 2, 500, 500, {512, 512}, {128, 32}, true},
    {"exact multiple stays", true, 1024, 2, 512, 512, {512, 512}, {32, 32}, true},
    {"2 runs as one row", true, 2, 2, 7, 5, {8, 5}, {2, 1}, true},
    {"31 runs as one row", true, 31, 1, 100, 1, {124, 1}, {31, 1}, true},
    {"16 in two dimensions", true, 16, 2, 33, 3, {48, 3}, {16, 1}, true},
    {"1 stays 1", true, 1, 2, 9, 9, {9, 9}, {1, 1}, true},
    {"0 (not read) counts as 1", true, 0, 2, 9, 9, {9, 9}, {1, 1}, true},
    {"without the option: exact", false, 256, 2, 63, 127, {63, 127}, {1, 1}, false},
    {"without the option, 1D", false, 1024, 1, 1000, 1, {1000, 1}, {1, 1}, false},
};

class WorkSizeRule : public ::testing::TestWithParam<WorkSizeCase> {};

// Checks the table's exact values first, then the rules behind them, so a new row with a wrong
// expectation also shows up as a broken rule.
TEST_P(WorkSizeRule, GivesTheLocalAndRoundedGlobalSizes) {
  const WorkSizeCase& c = GetParam();
  const ClWorkSizes s = clDemoWorkSizes(c.explicitGroup, c.group, c.dims, c.width, c.height);
  EXPECT_EQ(s.hasLocal, c.hasLocal);
  EXPECT_EQ(s.global[0], c.global[0]);
  EXPECT_EQ(s.global[1], c.global[1]);
  if (c.hasLocal) {
    EXPECT_EQ(s.local[0], c.local[0]);
    EXPECT_EQ(s.local[1], c.local[1]);
    EXPECT_GT(s.local[0], 0u);
    // A group of 0 is treated as 1 here too; otherwise the row for 0 would demand a product of at
    // most 0, which a 1 by 1 local size cannot meet.
    EXPECT_LE(s.local[0] * s.local[1], c.group ? c.group : 1u) << "never more than the kernel's group";
    // OpenCL 1.x refuses an enqueue whose global size is not a multiple of its local size, so the
    // remainder must be 0 in both dimensions.
    EXPECT_EQ(s.global[0] % s.local[0], 0u);
    EXPECT_EQ(s.global[1] % s.local[1], 0u);
  }
}

// Tests are named by row index because gtest names may hold only letters, digits and underscores,
// and the descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(Cases, WorkSizeRule, ::testing::ValuesIn(kWorkSizes),
                         [](const ::testing::TestParamInfo<WorkSizeCase>& info) { return std::to_string(info.index); });

// The choice is made from the platform's version text, so a hand-filled inventory is enough and no
// OpenCL call is needed. The expected result is either the option string or null.
TEST(FastMathRule, OnlyForNvidiaOrCudaPlatforms) {
  OpenCLInventory inventory;
  // The vector's size and platformCount are separate values and have to be set together.
  inventory.platforms.resize(3);
  inventory.platformCount = 3;
  snprintf(inventory.platforms[0].version, 128, "OpenCL 3.0 PoCL 3.1");
  snprintf(inventory.platforms[1].version, 128, "OpenCL 1.2 CUDA 11.2.0");
  snprintf(inventory.platforms[2].version, 128, "OpenCL 1.1 NVIDIA");
  EXPECT_EQ(clFastMathOptions(inventory, 0), nullptr);
  EXPECT_STREQ(clFastMathOptions(inventory, 1), "-cl-fast-relaxed-math");
  EXPECT_STREQ(clFastMathOptions(inventory, 2), "-cl-fast-relaxed-math");
  // Index 3 is one past the last of the three platforms and must give null rather than a read
  // beyond the vector.
  EXPECT_EQ(clFastMathOptions(inventory, 3), nullptr);
}

// ---- kernels on the CPU device ----------------------------------------------------

void quietLog(const char*) {}

// Shared by the kernel tests below. gtest runs the static set-up and tear-down once for each suite
// derived from this class, so each suite detects the devices anew and releases them after its last
// test, all through the one static inventory.
class ClKernels : public ::testing::Test {
protected:
  static void SetUpTestSuite() { detectOpenCL(inventory, OpenCLScanOptions(), quietLog); }
  static void TearDownTestSuite() { releaseOpenCL(inventory); }

  // Builds source on the first platform with a CPU device and makes kernel.
  void open(ClDemoSession& cl, const std::string& source, const char* kernel) {
    // The request only points at the inventory and at the characters of source, so both must stay
    // alive until cl.open has returned.
    ClSessionRequest request;
    request.inventory = &inventory;
    request.deviceType = CL_DEVICE_TYPE_CPU;
    request.source = source.c_str();
    request.sourceLength = source.size();
    std::string message;
    // A failed ASSERT leaves just this helper, not the test that called it. Callers therefore wrap
    // open in ASSERT_NO_FATAL_FAILURE, or they would go on with a session that has no kernel.
    ASSERT_EQ(cl.open(request, &message), ClOpenResult::Ok) << message;
    ASSERT_TRUE(cl.createKernel(kernel)) << kernel;
  }

  static OpenCLInventory inventory;
};

OpenCLInventory ClKernels::inventory;

// Calls the session directly because the fixture's open helper insists on Ok. The unknown
// identifier must appear in the returned text, which shows that the compiler's own log is passed
// on and not just a general message.
TEST_F(ClKernels, ABrokenSourceGivesItsBuildLog) {
  ClDemoSession cl;
  const std::string source = "__kernel void broken(__global float* a) { a[0] = undeclared; }";
  ClSessionRequest request;
  request.inventory = &inventory;
  request.deviceType = CL_DEVICE_TYPE_CPU;
  request.source = source.c_str();
  request.sourceLength = source.size();
  std::string log;
  EXPECT_EQ(cl.open(request, &log), ClOpenResult::BuildFailed);
  EXPECT_NE(log.find("undeclared"), std::string::npos) << log;
}

// Needs a machine without an OpenCL GPU device. The two refusals differ: with no platform chosen
// the search over the platforms fails, while a chosen platform without a GPU gives the advice to
// select another.
TEST_F(ClKernels, NoGpuPlatformIsRefusedWithItsMessage) {
  ClDemoSession cl;
  const std::string source = clkernels::postfx_cl_src();
  ClSessionRequest request;
  request.inventory = &inventory;
  request.deviceType = CL_DEVICE_TYPE_GPU;
  request.source = source.c_str();
  request.sourceLength = source.size();
  std::string message;
  EXPECT_EQ(cl.open(request, &message), ClOpenResult::Failed);
  EXPECT_EQ(message, "Unable to find a OpenCL GPU platform. Bye...");
  // The same session and request are used again, so a failed open must leave the session able to
  // take another one.
  request.platformIndex = 0;
  EXPECT_EQ(cl.open(request, &message), ClOpenResult::Failed);
  EXPECT_EQ(message,
            "OpenCL GPU support not available with the current platform.\n\rSelect another platform (if available) in "
            "the OpenCL panel.");
}

// ---- post-processing --------------------------------------------------------------

const int kRadius = 8;

// Repeats v in the three colour bytes and sets the top byte to 0x7F: grey(220) is 0x7FDCDCDC. v
// must stay within 0 to 255, or it carries into the next channel. The non-zero top byte lets the
// test see that the kernel writes 0 there instead of copying it.
uint32_t grey(int v) { return static_cast<uint32_t>(v) * 0x010101u | 0x7F000000u; }

// The glow as the host computes it: disc average, bright pixels times 4.
uint32_t expectedGlow(const std::vector<uint32_t>& in, int w, int h, int x, int y) {
  double sum[3] = {};
  int count = 0;
  for (int dy = -kRadius; dy <= kRadius; ++dy)
    for (int dx = -kRadius; dx <= kRadius; ++dx) {
      // Keeps the disc and drops the corners of the square: (8, 0) gives 64 and counts, (8, 8)
      // gives 128 and is skipped.
      if (dx * dx + dy * dy > kRadius * kRadius) continue;
      // Samples outside the image repeat the nearest edge pixel, so the divisor is the same for a
      // corner as for the middle.
      const int sx = std::min(std::max(x + dx, 0), w - 1), sy = std::min(std::max(y + dy, 0), h - 1);
      const uint32_t p = in[static_cast<size_t>(sy * w + sx)];
      double c[3] = {double(p & 0xFF), double((p >> 8) & 0xFF), double((p >> 16) & 0xFF)};
      // The mean of the three channels on a scale of 0 to 1. Grey 220 gives 660 / 765 = 0.863 and
      // is boosted; the darkest half's highest value, 119, gives 357 / 765 = 0.467 and is not.
      const bool bright = (c[0] + c[1] + c[2]) / 765.0 > 0.8;
      for (int i = 0; i < 3; ++i) sum[i] += bright ? c[i] * 4.0 : c[i];
      ++count;
    }
  uint32_t out = 0;
  // The clamp comes after the average, so boosted samples enter the sum at full strength: 220 * 4
  // = 880 ends as 255. The cast cuts off the fraction, and the top byte stays 0.
  for (int i = 0; i < 3; ++i)
    out |= static_cast<uint32_t>(std::min(255.0, sum[i] / count)) << (8 * i);
  return out;
}

struct PostFXCase {
  const char* kernel;
  // The local memory kernel takes one argument more, a work-group buffer at index 8.
  bool localMem;
};

// ClKernels already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class PostFX : public ClKernels, public ::testing::WithParamInterface<PostFXCase> {};

TEST_P(PostFX, BrightRegionGlowsDarkRegionIsOnlyBlurred) {
  const PostFXCase& c = GetParam();
  ClDemoSession cl;
  ASSERT_NO_FATAL_FAILURE(open(cl, clkernels::postfx_cl_src(), c.kernel));
  // 70 by 45: not a multiple of any group; left half light grey (220, above
  // the threshold), right half a dark pattern below it.
  const int w = 70, h = 45;
  std::vector<uint32_t> in(static_cast<size_t>(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) in[static_cast<size_t>(y * w + x)] = x < w / 2 ? grey(220) : grey((x * 7 + y * 13) % 120);
  // Set by hand so that the padding is known: 80 = 5 * 16 and 48 = 3 * 16 cover 70 by 45, leaving
  // work items with x from 70 or y from 45 that have no pixel of their own.
  ClWorkSizes sizes;
  sizes.hasLocal = true;
  sizes.local[0] = sizes.local[1] = 16;
  sizes.global[0] = 80;
  sizes.global[1] = 48;
  const size_t bytes = in.size() * 4;
  const uint32_t canary = 0xC0FFEE11u;
  cl_mem input = cl.createBuffer(CL_MEM_READ_ONLY, bytes);
  // The output has a tail after the image: work items beyond it must leave it.
  cl_mem output = cl.createBuffer(CL_MEM_READ_WRITE, bytes + 4096);
  // 1024 extra entries match the 4096 extra bytes of the output buffer. The whole vector is
  // uploaded before the run, so any changed entry in the tail was written by the kernel.
  std::vector<uint32_t> out(in.size() + 1024, canary);
  ASSERT_TRUE(input && output);
  ASSERT_TRUE(cl.write(input, bytes, in.data()));
  ASSERT_TRUE(cl.write(output, out.size() * 4, out.data()));
  // The kernel's integer arguments need their exact OpenCL types, since the size of an argument is
  // checked when it is set. tile is the group side plus the radius on both sides: 16 + 2 * 8 = 32.
  const cl_int width = w, height = h, tile = 16 + 2 * kRadius, radius = kRadius;
  ASSERT_TRUE(cl.setArg(0, input) && cl.setArg(1, output) && cl.setArg(2, width) && cl.setArg(3, height) &&
              cl.setArg(4, tile) && cl.setArg(5, radius) && cl.setArg(6, cl_float(0.8f)) &&
              cl.setArg(7, cl_float(4.0f)));
  if (c.localMem) {
    // A null data pointer with a size is how OpenCL reserves __local memory: here 48 * 48 * 4 =
    // 9216 bytes for each work group.
    ASSERT_TRUE(cl.setArg(8, (16 + 32) * (16 + 32) * 4, nullptr));
  }
  ASSERT_TRUE(cl.run(2, sizes));
  ASSERT_TRUE(cl.read(output, out.size() * 4, out.data()));

  // Pixel (10, 20) reaches right to x = 18 at most, well inside the light half that ends at x =
  // 34, so every sample of its disc is boosted.
  EXPECT_EQ(out[static_cast<size_t>(20 * w + 10)], 0x00FFFFFFu) << "220 x 4, clamped to 255, alpha byte 0";
  int mismatches = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t got = out[static_cast<size_t>(y * w + x)], want = expectedGlow(in, w, h, x, y);
      for (int i = 0; i < 4; ++i) {
        // Compares byte by byte, alpha included, and lets each differ by 1, because the host
        // averages in double and an average close to a whole number may be cut off differently.
        const int d = static_cast<int>((got >> (8 * i)) & 0xFF) - static_cast<int>((want >> (8 * i)) & 0xFF);
        if (d < -1 || d > 1) ++mismatches;
      }
      if (mismatches == 1) {
        ADD_FAILURE() << "first difference at " << x << "," << y << ": " << std::hex << got << " for " << want;
        ++mismatches;
      }
    }
  EXPECT_EQ(mismatches, 0);
  // Deep in the dark half: an average of values below 120, nothing boosted.
  const uint32_t dark = out[static_cast<size_t>(22 * w + 60)];
  EXPECT_LT(dark & 0xFF, 120u);
  EXPECT_EQ(dark & 0xFF, (dark >> 8) & 0xFF);
  for (size_t i = in.size(); i < out.size(); ++i) ASSERT_EQ(out[i], canary) << "written past the image at " << i;
}

INSTANTIATE_TEST_SUITE_P(Kernels, PostFX,
                         ::testing::Values(PostFXCase{"post_fx_kernel_global_mem", false},
                                           PostFXCase{"post_fx_kernel_local_mem", true}),
                         [](const ::testing::TestParamInfo<PostFXCase>& info) {
                           return std::string(info.param.localMem ? "LocalMem" : "GlobalMem");
                         });

// ---- mesh deformer --------------------------------------------------------------

class Deformer : public ClKernels, public ::testing::WithParamInterface<const char*> {};

// Runs for both sine variants. The check array proves how much sine work was done, and one vertex
// away from the axes proves that the positions and normals are right as well.
TEST_P(Deformer, CheckModeSumsOnePerSineLoopAndSurfaceIsRight) {
  ClDemoSession cl;
  ASSERT_NO_FATAL_FAILURE(open(cl, clkernels::surface_deformer_cl_src(), GetParam()));
  const cl_uint w = 64, h = 48;
  const size_t n = static_cast<size_t>(w) * h;
  // 16 bytes for each vertex, four floats; the check array below holds one float for each.
  cl_mem positions = cl.createBuffer(CL_MEM_WRITE_ONLY, n * 16);
  cl_mem normals = cl.createBuffer(CL_MEM_WRITE_ONLY, n * 16);
  cl_mem check = cl.createBuffer(CL_MEM_WRITE_ONLY, n * 4);
  ASSERT_TRUE(positions && normals && check);
  const float time = 0.5f;
  ASSERT_TRUE(cl.setArg(0, positions) && cl.setArg(1, normals) && cl.setArg(2, w) && cl.setArg(3, h) &&
              cl.setArg(4, cl_float(4.1f)) && cl.setArg(5, cl_float(time)) && cl.setArg(6, cl_uint(10)) &&
              cl.setArg(7, cl_uint(0)) && cl.setArg(8, check));
  // The local size follows from what this device allows for this kernel, so it can differ between
  // the variants and between machines.
  const ClWorkSizes sizes = clDemoWorkSizes(true, cl.kernelWorkGroupSize(), 2, w, h);
  ASSERT_TRUE(cl.run(2, sizes));
  std::vector<float> sums(n), pos(4 * n), nor(4 * n);
  ASSERT_TRUE(cl.read(check, n * 4, sums.data()));
  ASSERT_TRUE(cl.read(positions, n * 16, pos.data()));
  ASSERT_TRUE(cl.read(normals, n * 16, nor.data()));
  double total = 0;
  for (float s : sums) {
    // The workload argument is 10, so a vertex that ran its ten loops sums to about 10; a skipped
    // loop would be off by 1, far beyond the tolerance.
    ASSERT_NEAR(s, 10.0f, 0.01f);
    total += s;
  }
  EXPECT_NEAR(total, 10.0 * w * h, 10.0 * w * h * 1e-3);

  // Vertex (13, 29) against the surface's formula.
  const int x = 13, y = 29;
  // Maps the grid to -2 up to just under 2. For x = 13, u = (26 / 64 - 1) * 2 = -1.1875; for y =
  // 29, v = (58 / 48 - 1) * 2 = 0.4167, and the distance d is about 1.258.
  const float u = (float(x) / w * 2 - 1) * 2, v = (float(y) / h * 2 - 1) * 2;
  const float f = 4.1f * (4 + 2 * std::cos(0.8f * u)), d = std::sqrt(u * u + v * v);
  const float height = 0.5f * std::sin(f * d + 2 * time) + 1 / (d + 0.6f);
  // Four floats a vertex, row by row: 4 * (29 * 64 + 13) = 7476.
  const size_t i = 4 * static_cast<size_t>(y * w + x);
  EXPECT_NEAR(pos[i + 0], u, 1e-5);
  // The height depends on a sine, so its tolerance is wider than that of u and v, which are plain
  // arithmetic.
  EXPECT_NEAR(pos[i + 1], height, 2e-3);
  EXPECT_NEAR(pos[i + 2], v, 1e-5);
  EXPECT_EQ(pos[i + 3], 1.0f);
  // The small addend keeps the division finite at the centre, where d is 0. The normal checked
  // below is (c * u, -1, c * v) divided by its length.
  const float c = std::cos(f * d + 2 * time) / (d + 0.00001f);
  const float len = std::sqrt(c * u * c * u + 1 + c * v * c * v);
  EXPECT_NEAR(nor[i + 1], -1.0f / len, 2e-3) << "normals point downwards";
  EXPECT_NEAR(nor[i + 0], c * u / len, 2e-3);
}

INSTANTIATE_TEST_SUITE_P(Kernels, Deformer,
                         ::testing::Values("surface_deformer_with_check", "surface_deformer_with_check_native_sin"));

// ---- particles ---------------------------------------------------------------------

// A kernel's constants and how it moves a particle: pull to the centre, the
// mouse's reach, the mass scale, the velocity's damping; the move is
// P + vel, or P + sin(vel cos(time / 2)).
struct ParticleKernelCase {
  const char* kernel;
  float pull, reach, massScale, damping;
  bool sinMove;
  float tolerance;  // relative, at least absolute below 1
  bool nativeSin;   // compared only while the sine's argument is within [-pi, pi]
};

const ParticleKernelCase kParticleKernels[] = {
    {"updateParticleWithoutCollision", 0.05f, 200.0f, 0.7f, 0.85f, false, 1e-4f, false},
    {"updateParticleWithoutCollisionSin", 0.01f, 100.0f, 1.0f, 0.42f, true, 1e-4f, false},
    // native_sin and native_cos have no set precision, and may have none at
    // all outside one period.
    {"updateParticleWithoutCollisionNativeSin", 0.01f, 100.0f, 1.0f, 0.42f, true, 5e-3f, true},
};

// One particle's step as the host computes it, in single precision; returns
// the largest sine argument of the move (0 without one).
float hostParticleStep(const ParticleKernelCase& k, float* pos, float* vel, float mass, const float mouse[2],
                       const float window[2], float time) {
  // Both differences and the squared distance are taken before either coordinate moves; computing
  // them inside the last loop would let the new x affect the force on y.
  float diff[2] = {mouse[0] - pos[0], mouse[1] - pos[1]};
  const float d2 = diff[0] * diff[0] + diff[1] * diff[1];
  float force[2];
  for (int i = 0; i < 2; ++i) force[i] = (window[i] * 0.5f - pos[i]) * k.pull;
  // Subtracting the difference pushes away from the mouse. At (200, 150) with the mouse at (320.5,
  // 60.5) the squared distance is 22530.5: inside a reach of 200 (40000), outside one of 100
  // (10000). The small addend avoids a division by zero when the particle is exactly under the
  // mouse.
  if (d2 < k.reach * k.reach)
    for (int i = 0; i < 2; ++i) force[i] -= diff[i] * 300.0f / (d2 + 0.000001f) * mass * k.massScale;
  float largest = 0.0f;
  for (int i = 0; i < 2; ++i) {
    // The order matters: the move uses the new velocity, and damping acts only on the next step.
    // For the first kernel, mass 5 at (200, 150) gets an x force of about -5.62, a velocity of
    // -19.66 and so x = 180.34, then keeps -16.71 as its velocity.
    vel[i] += force[i] * mass * k.massScale;
    const float argument = vel[i] * std::cos(time * 0.5f);
    if (k.sinMove) largest = std::max(largest, std::fabs(argument));
    pos[i] += k.sinMove ? std::sin(argument) : vel[i];
    vel[i] *= k.damping;
  }
  return largest;
}

bool closeTo(float got, float want, float tolerance) {
  // With a tolerance of 1e-4, a wanted 400 may be off by 0.04 and a wanted 0.2 by 0.0001. A NaN
  // result fails, since the comparison is then false.
  return std::fabs(got - want) <= tolerance * std::max(1.0f, std::fabs(want));
}

class Particles : public ClKernels, public ::testing::WithParamInterface<ParticleKernelCase> {};

// Steps a host copy beside the kernel for the first frames, then lets the kernel run on alone and
// checks that its result is finite, has moved and left the padding untouched.
TEST_P(Particles, FollowTheHostReferenceStayFiniteAndMove) {
  const ParticleKernelCase& k = GetParam();
  ClDemoSession cl;
  ASSERT_NO_FATAL_FAILURE(open(cl, clkernels::particles_cl_src(), k.kernel));
  const size_t n = 1000;
  const ClWorkSizes sizes = clDemoWorkSizes(true, cl.kernelWorkGroupSize(), 1, n, 1);
  // The buffers are sized by the rounded global size, not by n, so that the extra work items have
  // entries of their own.
  const size_t total = sizes.global[0];
  // A particle is eight floats: position at 0 and 1, velocity at 4 and 5, mass at 6. The second
  // array repeats the positions as pairs, and both must start out equal.
  std::vector<float> particles(8 * total, 0.0f), positions(2 * total, 0.0f);
  // A quarter near the centre, where the pull is weak and the sine's
  // argument stays small; the rest spread over the window.
  for (size_t i = 0; i < n; ++i) {
    const bool centre = i % 4 == 0;
    positions[2 * i] = particles[8 * i] = centre ? float(190 + (i * 7) % 21) : float((i * 37) % 400);
    positions[2 * i + 1] = particles[8 * i + 1] = centre ? float(140 + (i * 13) % 21) : float((i * 91) % 300);
    particles[8 * i + 6] = 5.0f + float(i % 15);  // mass
    particles[8 * i + 7] = 10.0f;
  }
  // A real copy is needed: the buffer below may use the memory of positions itself, so the
  // starting values would be lost in the first frame.
  const std::vector<float> start = positions;
  std::vector<float> hostPos(positions.begin(), positions.begin() + 2 * n), hostVel(2 * n, 0.0f);
  std::vector<char> compared(n, 1);
  // CL_MEM_USE_HOST_PTR ties the buffer to the vector's storage, so neither vector may be resized
  // while the buffers are in use.
  cl_mem pb = cl.createBuffer(CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, total * 32, particles.data());
  cl_mem qb = cl.createBuffer(CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, total * 8, positions.data());
  ASSERT_TRUE(pb && qb);
  // The mouse off the centre and between whole pixels: some particles are
  // pushed, others only pulled.
  const float mouse[2] = {320.5f, 60.5f}, window[2] = {400.0f, 300.0f};
  const cl_float2 clMouse = {{mouse[0], mouse[1]}}, clWindow = {{window[0], window[1]}};
  ASSERT_TRUE(cl.setArg(0, pb) && cl.setArg(1, qb) && cl.setArg(2, cl_uint(total)) && cl.setArg(3, clMouse) &&
              cl.setArg(4, clWindow));
  // Frames 0 to 3 are compared with the host; the other 26 only carry the motion on for the checks
  // after the loop.
  const int referenceFrames = 4;
  for (int frame = 0; frame < 30; ++frame) {
    const float time = 1.0f + frame * 0.25f;
    ASSERT_TRUE(cl.setArg(5, cl_float(time)));
    ASSERT_TRUE(cl.run(1, sizes));
    ASSERT_TRUE(cl.read(qb, total * 8, positions.data()));
    if (frame >= referenceFrames) continue;
    ASSERT_TRUE(cl.read(pb, total * 32, particles.data()));
    int pushed = 0, checked = 0;
    for (size_t i = 0; i < n; ++i) {
      // pos points into hostPos, and the step below updates it in place. The distance for the
      // pushed count must therefore be taken before that call.
      float* pos = &hostPos[2 * i];
      const float dx = mouse[0] - pos[0], dy = mouse[1] - pos[1];
      pushed += dx * dx + dy * dy < k.reach * k.reach;
      const float argument = hostParticleStep(k, pos, &hostVel[2 * i], particles[8 * i + 6], mouse, window, time);
      // The exclusion lasts for the remaining frames: after one imprecise sine the kernel's
      // particle may be somewhere else than the host's, and later steps would differ even with
      // small arguments.
      if (k.nativeSin && argument > 3.14159f) compared[i] = 0;
      if (!compared[i]) continue;
      ++checked;
      for (int c = 0; c < 2; ++c) {
        ASSERT_TRUE(closeTo(positions[2 * i + c], pos[c], k.tolerance))
            << "frame " << frame << ", particle " << i << ", position " << c << ": " << positions[2 * i + c]
            << " for " << pos[c];
        ASSERT_TRUE(closeTo(particles[8 * i + 4 + c], hostVel[2 * i + c], k.tolerance))
            << "frame " << frame << ", particle " << i << ", velocity " << c << ": " << particles[8 * i + 4 + c]
            << " for " << hostVel[2 * i + c];
      }
    }
    // More than 200 of the 1000 must remain, so the comparison cannot pass by having excluded
    // nearly everything. The 250 particles placed near the centre are there to keep this number
    // up.
    EXPECT_GT(checked, int(n) / 5) << "frame " << frame << ": particles compared";
    EXPECT_GT(pushed, 0) << "some particles are within the mouse's reach";
    EXPECT_LT(pushed, int(n)) << "and some outside it";
  }
  // Counts coordinates, not particles: more than 1000 of the 2000 values must have changed by over
  // 0.5.
  size_t moved = 0;
  for (size_t i = 0; i < 2 * n; ++i) {
    ASSERT_TRUE(std::isfinite(positions[i])) << "entry " << i;
    if (std::fabs(positions[i] - start[i]) > 0.5f) ++moved;
  }
  EXPECT_GT(moved, n) << "most particles move";
  // Mass multiplies the whole force, so entries with mass 0 keep velocity 0 and stay at 0. The
  // loop is empty when 1000 needed no rounding.
  for (size_t i = 2 * n; i < 2 * total; ++i) EXPECT_EQ(positions[i], 0.0f) << "padding without mass stays";
}

INSTANTIATE_TEST_SUITE_P(Kernels, Particles, ::testing::ValuesIn(kParticleKernels),
                         [](const ::testing::TestParamInfo<ParticleKernelCase>& info) {
                           return std::string(info.param.kernel);
                         });

// ---- Julia ----------------------------------------------------------------------------

TEST_F(ClKernels, JuliaDrawsAnImageAndNothingPastIt) {
  std::string source;
  ASSERT_EQ(readClSourceFile(testdrv::installed("media\\qjulia_kernel.cl").c_str(), &source), ClSourceFile::Read)
      << "the kernel file ships in the installation folder";
  ClDemoSession cl;
  ASSERT_NO_FATAL_FAILURE(open(cl, source, "QJuliaKernel"));
  // 100 is no multiple of the 16 by 8 group: the global size is 112 by 104.
  const cl_uint s = 100;
  ClWorkSizes sizes;
  sizes.hasLocal = true;
  sizes.local[0] = 16;
  sizes.local[1] = 8;
  sizes.global[0] = 112;
  sizes.global[1] = 104;
  // 112 * 104 = 11648 work items against 10000 pixels leave a tail of 1648 entries, one for each
  // work item outside the image.
  const size_t pixels = size_t(s) * s, tail = 112 * 104 - pixels;
  // Its top byte is 0x5A, not 0xFF, so a pixel the kernel skipped would also be missing from the
  // opaque count.
  const uint32_t canary = 0x5A5A5A5Au;
  std::vector<uint32_t> image(pixels + tail, canary);
  cl_mem out = cl.createBuffer(CL_MEM_READ_WRITE, image.size() * 4);
  ASSERT_TRUE(out && cl.write(out, image.size() * 4, image.data()));
  const cl_float4 mu = {{-0.278f, -0.479f, -0.231f, 0.235f}}, colour = {{0.25f, 0.45f, 1.0f, 1.0f}};
  ASSERT_TRUE(cl.setArg(0, out) && cl.setArg(1, mu) && cl.setArg(2, colour) && cl.setArg(3, cl_float(0.003f)) &&
              cl.setArg(4, s));
  ASSERT_TRUE(cl.run(2, sizes));
  ASSERT_TRUE(cl.read(out, image.size() * 4, image.data()));
  for (size_t i = pixels; i < image.size(); ++i) ASSERT_EQ(image[i], canary) << "written past the image at " << i;
  std::set<uint32_t> values(image.begin(), image.begin() + static_cast<long>(pixels));
  EXPECT_GT(values.size(), 50u) << "a shaded surface, not a uniform image";
  int opaque = 0, surface = 0;
  for (size_t i = 0; i < pixels; ++i) {
    opaque += (image[i] >> 24) == 0xFF;
    surface += (image[i] & 0xFF) > 60;  // the blue-tinted surface, brighter than the background
  }
  EXPECT_EQ(opaque, int(pixels)) << "every pixel written, alpha 255";
  EXPECT_GT(surface, int(pixels) / 20) << "the set covers part of the image";
  EXPECT_LT(surface, int(pixels)) << "and the background shows around it";
  // The alpha byte is masked off, leaving the colours of the first row's two ends to be compared.
  EXPECT_EQ(image[0] & 0xFFFFFFu, image[s - 1] & 0xFFFFFFu) << "background in the bottom corners";
}

// ---- kernel files ---------------------------------------------------------------------

struct KernelFileCase {
  const char* what;
  long long bytes;  // -1: no file
  ClSourceFile result;
};

const KernelFileCase kKernelFiles[] = {
    {"empty", 0, ClSourceFile::Read},
    {"exactly the cap", static_cast<long long>(kMaxClSourceFileSize), ClSourceFile::Read},
    {"one byte over", static_cast<long long>(kMaxClSourceFileSize) + 1, ClSourceFile::TooLarge},
    {"a megabyte", 1 << 20, ClSourceFile::TooLarge},
    {"missing", -1, ClSourceFile::Missing},
};

// Covers both sides of the cap, and that a refused or missing file leaves the caller's string
// alone.
TEST(KernelFiles, AreReadWholeUpToTheirCap) {
  testdrv::TempDir dir("clsource");
  for (const KernelFileCase& c : kKernelFiles) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(std::string("k") + std::to_string(c.bytes) + ".cl");
    std::string content;
    // Letters with a newline as every 251st byte, so lost, repeated or converted bytes would show
    // in the comparison. For sizes 0 and -1 the loop does not run.
    for (long long i = 0; i < c.bytes; ++i) content += static_cast<char>(i % 251 == 250 ? '\n' : 'a' + i % 26);
    if (c.bytes >= 0) {
      ASSERT_TRUE(testdrv::writeFile(path, content));
    }
    // A known value tells an empty file, which must replace it with an empty string, from a
    // refusal, which must not touch it.
    std::string text = "untouched";
    EXPECT_EQ(readClSourceFile(path.c_str(), &text), c.result);
    EXPECT_EQ(text, c.result == ClSourceFile::Read ? content : std::string("untouched"));
  }
}

// ---- the window image's texture --------------------------------------------------------

class ClImageTexture : public ::testing::Test {
protected:
  void SetUp() override {
    wnd = CreateWindowExA(0, "STATIC", "climage", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr,
                          nullptr);
    ASSERT_TRUE(rw.create(wnd, 64, 48, 0, GL_VERSION_CODE_3_2));
  }
  // The order is fixed: deleting the texture needs the context, and the context needs the window.
  void TearDown() override {
    image.release();
    rw.destroy();
    DestroyWindow(wnd);
  }
  HWND wnd = nullptr;
  GlRenderWindow rw;
  ClWindowImage image;
};

TEST_F(ClImageTexture, AnErrorLeftPendingByEarlierCallsIsNotTheTextures) {
  glEnable(0x7FFF);  // not a capability: GL_INVALID_ENUM stays pending
  std::string failure;
  EXPECT_TRUE(image.createTexture(100, 60, &failure)) << failure;
  // Starts at -1 so that a query that writes nothing is not taken for the unbound value 0.
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0) << "left unbound";
  // The error raised on purpose must also be gone, so createTexture has to clear it and not merely
  // ignore it.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ClImageTexture, ATextureTheContextCannotHoldIsRefusedWithTheReason) {
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  ASSERT_GT(maxSide, 0);
  std::string failure;
  // One side a single pixel over the limit is enough for a refusal; the other side, 1, is valid.
  EXPECT_FALSE(image.createTexture(maxSide + 1, 1, &failure));
  EXPECT_EQ(failure, "The OpenCL demo image of " + std::to_string(maxSide + 1) +
                         " by 1 pixels cannot be shown: OpenGL textures are 1 to " + std::to_string(maxSide) +
                         " pixels on a side here.");
}

}  // namespace
