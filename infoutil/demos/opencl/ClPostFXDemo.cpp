// "CL GPU/CPU - Post FX": a lit, turning torus drawn with OpenGL, read back
// each frame, blurred with a glow by an OpenCL kernel and shown over the
// whole window.
#include <GL/glew.h>

#include "AppState.h"
#include "AppUtils.h"
#include "opencl/ClDemoFrame.h"
#include "opencl/cl_kernels.h"

namespace {

// The kernel gets this as argument 5, and setUp widens the tile by it on both sides when a
// work-group size is set.
const int kRadius = 8;
const float kThreshold = 0.8f;
const float kHighlight = 4.0f;
const int kLocalMemGroup = 16;
// With both sides at this bound the image takes 16384 * 16384 * 4 = 1073741824 bytes, which still
// fits a 32-bit size_t.
const int kMaxImageSide = 16384;

// setUp fixes everything that depends on the window size: the pixel buffers, the OpenCL buffers,
// the work sizes and the kernel arguments. draw only reuses them, so a different frame size would
// need a new setUp.
class ClPostFXDemo : public ClDemo {
public:
  ClPostFXDemo() {
    windowMessage = "OpenGL 3.2 window creation failed!";
    clTitle = "%dFPS, OpenCL %s PostFX - %s";
    buildErrorResult = "CL_PostFX(kernel ERROR)";
    resultName = "CL_PostFX";
    startFlag = START_DEMO_CL_POSTFX;
  }

  bool setUp(KitFrame& frame) override {
    if (frame.width < 1 || frame.width > kMaxImageSide) return refuseSize("The window width", frame.width, kMaxImageSide);
    if (frame.height < 1 || frame.height > kMaxImageSide)
      return refuseSize("The window height", frame.height, kMaxImageSide);
    // Four bytes per pixel, matching the GL_BGRA and GL_UNSIGNED_BYTE read in draw: 1024 x 768
    // gives 3145728. Both pixel buffers and both OpenCL buffers have this size.
    imageBytes = static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4;

    view.setLookAt(0, 20, 50, 0, 0, 0, 0, 1, 0);
    torus.makeTorus(20.0f, 8.0f, 100);
    const char* defines =
        "#define LIGHT_POSITION vec4(20.0, 100.0, 500.0, 1.0)\n"
        "#define LIGHT_DIFFUSE vec4(0.9, 0.9, 0.8, 1.0)\n"
        "#define LIGHT_SPECULAR vec4(0.96, 0.96, 0.96, 1.0)\n"
        "#define MATERIAL_DIFFUSE vec4(0.9, 0.2, 0.2, 1.0)\n"
        "#define NORMAL_SIGN 1.0\n";
    if (!frame.loadProgram(shader, clshaders::cl_lit_vert_src(), clshaders::cl_lit_frag_src(), defines))
      return false;
    GlMatrix4 identity;
    identity.setIdentity();
    // The world matrix is only a starting value that draw replaces each frame; the view and
    // projection are uploaded just this once.
    shader.setUniformMatrix4fv("WorldMatrix", identity.m);
    shader.setUniformMatrix4fv("ViewMatrix", view.m);
    shader.setUniformMatrix4fv("ProjectionMatrix", frame.projection.m);
    torus.positionLocation = shader.getAttribLocation("In_Position");
    torus.normalLocation = shader.getAttribLocation("In_Normal");
    shader.unbind();
    if (!image.setUp(frame, frame.width, frame.height)) return false;
    // Buffer 0 receives the frame read back from OpenGL, buffer 1 carries the kernel's result to
    // the window image.
    glGenBuffers(2, pixelBuffers);
    for (GLuint b : pixelBuffers) {
      glBindBuffer(GL_PIXEL_PACK_BUFFER, b);
      glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(imageBytes), nullptr, GL_DYNAMIC_DRAW);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);

    std::string source;
    bool tooLarge = false;
    // A readable file replaces the built-in kernel. One that is too large ends the set-up instead
    // of falling back to the built-in source.
    if (!readKernelFile("media/postfx.cl", &source, &tooLarge)) {
      if (tooLarge) return false;
      source = clkernels::postfx_cl_src();
    }
    if (!openCL(frame, source.c_str(), source.size(), true, false)) return false;
    // The kernel name, the work sizes and argument 8 all follow this one choice and have to agree.
    const bool localMem = gAppState.clDemoUseLocalMem != 0;
    if (!createKernel(localMem ? "post_fx_kernel_local_mem" : "post_fx_kernel_global_mem")) return false;
    const size_t w = static_cast<size_t>(frame.width), h = static_cast<size_t>(frame.height);
    // This is 32, the group of 16 plus the radius of 8 on each side. It also stays when no local
    // size is chosen below.
    int tileWidth = 2 * kLocalMemGroup;
    if (localMem) {
      sizes.hasLocal = true;
      sizes.local[0] = sizes.local[1] = kLocalMemGroup;
      // The global size has to be a multiple of the local size: a width of 1366 becomes 1376. The
      // kernel still gets the real width and height as arguments 2 and 3.
      sizes.global[0] = roundUpToMultiple(kLocalMemGroup, static_cast<unsigned>(w));
      sizes.global[1] = roundUpToMultiple(kLocalMemGroup, static_cast<unsigned>(h));
    } else {
      sizes = clDemoWorkSizes(gAppState.clDemoExplicitWorkgroup != 0, cl.kernelWorkGroupSize(), 2, w, h);
      if (sizes.hasLocal) tileWidth = static_cast<int>(sizes.local[0]) + 2 * kRadius;
    }
    input = cl.createBuffer(CL_MEM_READ_ONLY, imageBytes);
    output = cl.createBuffer(CL_MEM_WRITE_ONLY, imageBytes);
    const cl_int width = frame.width, height = frame.height, tile = tileWidth, radius = kRadius;
    bool ok = input && output && cl.setArg(0, input) && cl.setArg(1, output) && cl.setArg(2, width) &&
              cl.setArg(3, height) && cl.setArg(4, tile) && cl.setArg(5, radius) &&
              cl.setArg(6, cl_float(kThreshold)) && cl.setArg(7, cl_float(kHighlight));
    // A size with a null pointer reserves local memory for each work-group: (16 + 32) * (16 + 32)
    // * 4 = 9216 bytes.
    if (ok && localMem)
      ok = cl.setArg(8, (sizes.local[1] + 32) * (sizes.local[0] + 32) * 4, nullptr);
    if (!ok) showErrorBox("OpenCL image buffers could not be created. Bye...");
    return ok;
  }

  bool draw(KitFrame& frame, float dt) override {
    GlMatrix4 rz, rx, ry, zx, world;
    rz.setRotation(angle - 90.0f, 2);
    rx.setRotation(angle, 0);
    ry.setRotation(90.0f - angle, 1);
    rz.multiply(zx, rx);
    zx.multiply(world, ry);
    // The matrices above were built before this step, so the first frame uses 90: rx turns by 90,
    // rz and ry by 0.
    angle += 14.5f * dt;
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!shader.bind()) return false;
    shader.setUniformMatrix4fv("WorldMatrix", world.m);
    GlMeshDrawOptions options;
    options.withNormals = true;
    torus.draw(options);
    shader.unbind();

    // The frame goes to the kernel's input through a pixel buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelBuffers[0]);
    // With a pack buffer bound, the last argument is a byte offset into it, so null means its
    // start.
    glReadPixels(0, 0, frame.width, frame.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    const void* frameBytes = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    const bool written = frameBytes && cl.write(input, imageBytes, frameBytes);
    // Unmapped even when the write failed, because OpenGL must not read pixels into a buffer that
    // is still mapped.
    if (frameBytes) glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!written || !cl.run(2, sizes)) return false;

    // This buffer stays bound until after show, which gets null for its pixels: with an unpack
    // buffer bound, OpenGL takes a null pixel pointer as offset 0 in that buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pixelBuffers[1]);
    void* resultBytes = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
    const bool read = resultBytes && cl.read(output, imageBytes, resultBytes);
    if (resultBytes) glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
    if (read) image.show(frame, nullptr);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return read;
  }

  void release(KitFrame&) override {
    cl.release();
    shader.destroy();
    torus.releaseBuffers();
    torus.destroy();
    image.release();
    // The names are zero until setUp generates them, so a set-up that failed earlier skips this.
    if (pixelBuffers[0]) glDeleteBuffers(2, pixelBuffers);
    pixelBuffers[0] = pixelBuffers[1] = 0;
  }

private:
  GlGpuShader shader;
  GlMesh torus;
  GlMatrix4 view;
  ClWindowImage image;
  GLuint pixelBuffers[2] = {};
  size_t imageBytes = 0;
  ClWorkSizes sizes;
  cl_mem input = nullptr, output = nullptr;
  float angle = 90.0f;
};

}  // namespace

DWORD WINAPI clPostFXDemoThread(LPVOID ctx) {
  ClPostFXDemo demo;
  return runClDemo(static_cast<DemoContext*>(ctx), demo, ClFirstCheck::Library);
}
