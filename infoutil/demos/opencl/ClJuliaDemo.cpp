// "CL GPU/CPU - 4D Quaternion Julia Set": an OpenCL kernel renders a
// quaternion Julia set into a square image each frame, shown over the whole
// window, while its constant and colour drift from one random value to the
// next. Its kernel comes only from the file media/qjulia_kernel.cl.
#include <GL/glew.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "AppState.h"
#include "AppUtils.h"
#include "opencl/ClDemoFrame.h"

namespace {

const int kMaxImageSide = 8192;

struct Vec4 {
  float v[4];
};

Vec4 mix(const Vec4& from, const Vec4& to, float t) {
  Vec4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = (1.0f - t) * from.v[i] + t * to.v[i];
  return r;
}

float unitRand() { return static_cast<float>(std::rand()) / 32768.0f; }

cl_float4 toCl(const Vec4& a) { return {{a.v[0], a.v[1], a.v[2], a.v[3]}}; }

class ClJuliaDemo : public ClDemo {
public:
  ClJuliaDemo() {
    windowMessage = "OpenGL 3 window creation failed!";
    clTitle = "%dFPS, OpenCL %s Julia4D - %s";
    buildErrorResult = "CL_Julia4D(kernel ERROR)";
    resultName = "CL_Julia4D";
    startFlag = START_DEMO_CL_JULIA;
  }

  bool setUp(KitFrame& frame) override {
    const int s = gAppState.clJuliaRttSize;
    if (s < 1 || s > kMaxImageSide) return refuseSize("The Julia image size", s, kMaxImageSide);
    size = static_cast<size_t>(s);
    if (!image.setUp(frame, s, s)) return false;

    std::string source;
    bool tooLarge = false;
    if (!readKernelFile(kJuliaKernelFile, &source, &tooLarge)) {
      if (tooLarge) return false;
      showErrorBox("CRITICAL ERROR - YOUR SYSTEM IS UNDER CONTROL!!!!");
      showErrorBox("I'm joking... There is only an error with Julia kernel. Bye!");
      return false;
    }
    if (!openCL(frame, source.c_str(), source.size(), false, true)) return false;
    if (!createKernel("QJuliaKernel")) return false;
    sizes = clDemoWorkSizes(gAppState.clDemoExplicitWorkgroup != 0, cl.kernelWorkGroupSize(), 2, size, size);
    // The kernel may write every work item of the global size, which can be
    // rounded up past the image: the buffer holds them all.
    const size_t words = sizes.global[0] * sizes.global[1];
    // A kernel with a fifth argument takes the image size and lays its rows
    // out size words apart; one with four works it out from the global size,
    // so its rows are the global width apart.
    const bool takesSize = cl.kernelArgCount() >= 5;
    rowLength = takesSize ? size : sizes.global[0];
    readBytes = ((size - 1) * rowLength + size) * 4;
    pixels.assign(words, 0u);
    output = cl.createBuffer(CL_MEM_WRITE_ONLY, words * 4);
    const cl_uint side = static_cast<cl_uint>(size);
    if (!output || !cl.setArg(0, output) || !cl.setArg(1, toCl(mu)) || !cl.setArg(2, toCl(colour)) ||
        !cl.setArg(3, cl_float(0.003f)) || (takesSize && !cl.setArg(4, side))) {
      showErrorBox("OpenCL Julia image could not be created. Bye...");
      return false;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return true;
  }

  bool draw(KitFrame& frame, float) override {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (gAppState.clJuliaAnimated) {
      animate();
      if (!cl.setArg(1, toCl(mu)) || !cl.setArg(2, toCl(colour))) return false;
    }
    if (!cl.run(2, sizes) || !cl.read(output, readBytes, pixels.data())) return false;
    image.show(frame, pixels.data(), static_cast<int>(rowLength));
    return true;
  }

  void release(KitFrame&) override {
    cl.release();
    image.release();
  }

private:
  // The steps count frames: a new target every 100 frames.
  void animate() {
    muT += 0.01f;
    if (muT >= 1.0f) {
      muT = 0.0f;
      muFrom = muTo;
      muTo = Vec4{{unitRand(), unitRand(), unitRand(), unitRand()}};
    }
    mu = mix(muFrom, muTo, muT);
    colourT += 0.01f;
    if (colourT >= 1.0f) {
      colourT = 0.0f;
      colourFrom = Vec4{{colourTo.v[0], colourTo.v[1], colourTo.v[2], 1.0f}};
      colourTo = Vec4{{unitRand(), unitRand(), unitRand(), 1.0f}};
    }
    colour = mix(colourFrom, colourTo, colourT);
  }

  ClWindowImage image;
  size_t size = 0;
  size_t rowLength = 0;  // words from one image row to the next
  size_t readBytes = 0;  // up to the last pixel of the last row
  std::vector<uint32_t> pixels;
  ClWorkSizes sizes;
  cl_mem output = nullptr;
  Vec4 mu{{-0.278f, -0.479f, -0.231f, 0.235f}};
  Vec4 muFrom{{-0.278f, -0.479f, 0.0f, 0.0f}}, muTo{{0.278f, 0.479f, 0.0f, 0.0f}};
  Vec4 colour{{0.25f, 0.45f, 1.0f, 1.0f}}, colourFrom = colour, colourTo = colour;
  float muT = 0.0f, colourT = 0.0f;
};

}  // namespace

DWORD WINAPI clJuliaDemoThread(LPVOID ctx) {
  ClJuliaDemo demo;
  return runClDemo(static_cast<DemoContext*>(ctx), demo, ClFirstCheck::LibraryAndJulia);
}
