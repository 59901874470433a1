// "CL GPU/CPU - 1M Particles": particles pulled to the window centre and
// pushed away from the mouse, moved by an OpenCL kernel every frame and drawn
// as points in window pixels.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AppLog.h"
#include "AppState.h"
#include "AppUtils.h"
#include "opencl/ClDemoFrame.h"
#include "demos/DemoContext.h"
#include "opencl/cl_kernels.h"

namespace {

// The particle record shared with the kernel.
struct Particle {
  // The fields pack without padding: pos at byte 0, accel at 8, vel at 16, mass at 24 and radius
  // at 28, which makes 32. Changing their order or size means changing the kernel's record too.
  float pos[2];
  float accel[2];
  float vel[2];
  float mass;
  float radius;
};
static_assert(sizeof(Particle) == 32, "the kernel reads 32-byte particles");

// Buffers above this many bytes are refused rather than wrapped on 32 bits.
const long long kMaxParticles = 16 * 1024 * 1024;

// Particle state lives in OpenCL buffers. Each frame the kernel updates it, the positions are read
// back to host memory, and from there they are copied into an OpenGL vertex buffer and drawn.
class ClParticlesDemo : public ClDemo {
public:
  ClParticlesDemo() {
    windowMessage = "OpenGL 3 window creation failed!";
    clTitle = "%dFPS, OpenCL %s Particles - %s";
    buildErrorResult = "CL_Particles(kernel ERROR)";
    resultName = gAppState.clParticlesSin ? "CL_Particles(with sin)" : "CL_Particles";
    startFlag = START_DEMO_CL_PARTICLES;
  }

  bool setUp(KitFrame& frame) override {
    const int requested = gAppState.clDemoDeviceType == kClDeviceTypeGpu ? gAppState.clParticlesGpu
                                                                           : gAppState.clParticlesCpu;
    // The limit counts particles: 16,777,216 records of 32 bytes take 512 MiB.
    if (requested < 1 || requested > kMaxParticles) return refuseSize("The particle count", requested, kMaxParticles);
    count = static_cast<size_t>(requested);
    if (!frame.loadProgram(shader, clshaders::particles_vert_src(), clshaders::particles_frag_src())) return false;
    GlMatrix4 projection;
    // One unit is one pixel with the origin at the bottom left, so in a 1024 by 768 window the
    // position (512, 384) lands in the centre.
    projection.setOrtho(0, static_cast<float>(frame.width), 0, static_cast<float>(frame.height), -1, 1);
    shader.setUniformMatrix4fv("WorldViewProjectionMatrix", projection.m);
    positionLocation = shader.getAttribLocation("In_Position");
    shader.unbind();

    // A kernel file beside the program replaces the built-in one.
    std::string source;
    bool tooLarge = false;
    if (!readKernelFile("media/particles.cl", &source, &tooLarge)) {
      // An oversized file has already shown its message and ends the set-up; only a missing one
      // falls back to the built-in source.
      if (tooLarge) return false;
      source = clkernels::particles_cl_src();
    }
    if (!openCL(frame, source.c_str(), source.size(), true, false)) return false;
    const char* kernel = !gAppState.clParticlesSin ? "updateParticleWithoutCollision"
                         : gAppState.clDemoNativeSin ? "updateParticleWithoutCollisionNativeSin"
                                                     : "updateParticleWithoutCollisionSin";
    if (!createKernel(kernel)) return false;
    // The kernel must exist by now, since its work group size decides the rounding. With a group
    // of 1024 the local size is 32, so 1000 particles give a global size of 1024.
    sizes = clDemoWorkSizes(gAppState.clDemoExplicitWorkgroup != 0, cl.kernelWorkGroupSize(), 1, count, 1);
    if (sizes.hasLocal)
      gAppLog.print("OpenCL 1M particle - global_work_items: %d - local_work_items: %d",
                    static_cast<int>(sizes.global[0]), static_cast<int>(sizes.local[0]));
    const size_t total = sizes.global[0];
    // The entries beyond count (rounding) stay zero: without mass they never move.
    particles.assign(total, Particle{});
    positions.assign(2 * total, 0.0f);
    for (size_t i = 0; i < count; ++i) {
      Particle& p = particles[i];
      // rand() stops at 32767 on Windows, so the quotient stays below 1 and the particle starts
      // inside the window.
      p.pos[0] = static_cast<float>(std::rand()) * static_cast<float>(frame.width) / 32768.0f;
      p.pos[1] = static_cast<float>(std::rand()) * static_cast<float>(frame.height) / 32768.0f;
      // Masses run from 5 to just under 20; a rand() of 16384 gives (0.75 + 0.5) * 10 = 12.5.
      p.mass = (static_cast<float>(std::rand()) * 1.5f / 32768.0f + 0.5f) * 10.0f;
      p.radius = 10.0f;
      positions[2 * i] = p.pos[0];
      positions[2 * i + 1] = p.pos[1];
    }
    glGenBuffers(1, &vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * 8), positions.data(), GL_DYNAMIC_COPY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The kernel reads the positions back each frame: both buffers read-write.
    particleBuffer = cl.createBuffer(CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, total * sizeof(Particle), particles.data());
    positionBuffer = cl.createBuffer(CL_MEM_READ_WRITE | CL_MEM_USE_HOST_PTR, total * 8, positions.data());
    // The kernel is told the rounded total, matching the buffers and the work items, not the
    // requested count.
    const cl_uint n = static_cast<cl_uint>(total);
    const cl_float2 origin = {{0.0f, 0.0f}};
    const cl_float2 window = {{static_cast<float>(frame.width), static_cast<float>(frame.height)}};
    const cl_float time = 0.0f;
    if (!particleBuffer || !positionBuffer || !cl.setArg(0, particleBuffer) || !cl.setArg(1, positionBuffer) ||
        !cl.setArg(2, n) || !cl.setArg(3, origin) || !cl.setArg(4, window) || !cl.setArg(5, time)) {
      showErrorBox("OpenCL particle buffers could not be created. Bye...");
      return false;
    }
    glPointSize(1.2f);
    gAppState.demoMouseX = frame.width / 2;
    gAppState.demoMouseY = frame.height / 2;
    return true;
  }

  bool draw(KitFrame& frame, float) override {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const float t = static_cast<float>(frame.ctx->stats.elapsedMs) * 0.001f;
    // Mouse y is flipped to match the projection's upward axis: at height 768, a mouse y of 100
    // becomes 668.
    const cl_float2 mouse = {{static_cast<float>(gAppState.demoMouseX),
                              static_cast<float>(frame.height - gAppState.demoMouseY)}};
    // Arguments 3 and 5 change each frame and must be set before the run; the others keep their
    // values from setUp.
    if (!cl.setArg(3, mouse) || !cl.setArg(5, t) || !cl.run(1, sizes)) return false;
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    if (!cl.read(positionBuffer, sizes.global[0] * 8, positions.data())) {
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      return false;
    }
    // Only the first count positions are uploaded, so the rounding entries are never drawn.
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * 8), positions.data());
    shader.bind();
    // Red and blue swing between 0.2 and 1.0, green between 0.5 and 1.0.
    shader.setUniform4f("partColor", (std::cos(0.4f * t) * 0.8f + 1.2f) * 0.5f,
                        (std::sin(0.6f * t) * 0.5f + 1.5f) * 0.5f, (std::cos(-0.8f * t) * 0.8f + 1.2f) * 0.5f,
                        1.0f);
    const GLuint location = static_cast<GLuint>(positionLocation);
    glEnableVertexAttribArray(location);
    // With a buffer bound, the null pointer means offset 0, and stride 0 means tightly packed
    // pairs.
    glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(count));
    glDisableVertexAttribArray(location);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
  }

  void release(KitFrame&) override {
    // The OpenCL buffers use the memory of particles and positions, so they go before those
    // vectors are destroyed.
    cl.release();
    shader.destroy();
    if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
    vertexBuffer = 0;
  }

private:
  GlGpuShader shader;
  int positionLocation = 0;
  GLuint vertexBuffer = 0;
  size_t count = 0;
  ClWorkSizes sizes;
  // Neither vector may be resized while the OpenCL buffers exist, because that could move the
  // memory they were created on.
  std::vector<Particle> particles;
  std::vector<float> positions;
  cl_mem particleBuffer = nullptr, positionBuffer = nullptr;
};

}  // namespace

DWORD WINAPI clParticlesDemoThread(LPVOID ctx) {
  ClParticlesDemo demo;
  // Only the library is checked, as the kernel file is optional here.
  return runClDemo(static_cast<DemoContext*>(ctx), demo, ClFirstCheck::Library);
}
