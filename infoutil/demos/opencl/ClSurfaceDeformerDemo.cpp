// "CL GPU/CPU - Mesh Deformer": an OpenCL kernel computes the positions and
// normals of a rippling grid every frame, optionally with extra arithmetic
// load per vertex; the result is copied into the grid's vertex buffers and
// drawn lit with a colour that drifts over time.
#include <GL/glew.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "AppLog.h"
#include "AppState.h"
#include "AppUtils.h"
#include "opencl/ClDemoFrame.h"
#include "opencl/cl_kernels.h"
#include "demos/DemoContext.h"

namespace {

// Keeps every buffer (vertex count x 16 bytes) well inside 32 bits.
const int kMaxSegments = 4095;
// All the grid's arrays together: a 32-bit process holds them next to the
// OpenGL and OpenCL drivers' own copies, so they get an eighth of its 2 GB.
const uint64_t kMaxGridBytes = 256ull * 1024 * 1024;
const uint64_t kMegabyte = 1024 * 1024;
const float kFrequency = 4.1f;

// Bytes of every array a grid of segmentsX by segmentsZ makes, in 64 bits:
// per vertex the mesh's four vec4 arrays, the positions and normals in
// OpenGL and in OpenCL, and in check mode the check array and buffer; per
// face three indices (counted at 32 bits) and the face's vec4.
uint64_t gridBytes(int segmentsX, int segmentsZ, bool checkMode) {
  const uint64_t vertices = static_cast<uint64_t>(segmentsX + 1) * static_cast<uint64_t>(segmentsZ + 1);
  const uint64_t faces = 2 * static_cast<uint64_t>(segmentsX) * static_cast<uint64_t>(segmentsZ);
  const uint64_t perVertex = 4 * 16 + 2 * 16 + 2 * 16 + (checkMode ? 2 * 4 : 0);
  return vertices * perVertex + faces * (3 * 4 + 16);
}

class ClSurfaceDeformerDemo : public ClDemo {
public:
  ClSurfaceDeformerDemo() {
    windowMessage = "OpenGL 3.2 window creation failed!";
    clTitle = "%dFPS, OpenCL %s Surface Deformer - %s";
    buildErrorResult = "CL_SurfaceDeformer(kernel ERROR)";
    startFlag = START_DEMO_CL_DEFORMER;
    char name[128];
    snprintf(name, sizeof(name), "CL_SurfaceDeformer(X=%d_Z=%d_sin=%d)", gAppState.clSurfaceSegsX,
             gAppState.clSurfaceSegsZ, gAppState.clKernelWorkloadSin);
    result = name;
    resultName = result.c_str();
  }

  bool setUp(KitFrame& frame) override {
    const int sx = gAppState.clSurfaceSegsX, sz = gAppState.clSurfaceSegsZ;
    if (sx < 1 || sx > kMaxSegments) return refuseSize("/cl_surface_segs_x", sx, kMaxSegments);
    if (sz < 1 || sz > kMaxSegments) return refuseSize("/cl_surface_segs_z", sz, kMaxSegments);
    checkMode = gAppState.clKernelWorkloadSinCheck != 0;
    const uint64_t bytes = gridBytes(sx, sz, checkMode);
    if (bytes > kMaxGridBytes) {
      closeAppAfterFailedSetUp = true;
      showErrorBox("The mesh deformer grid of %d by %d segments needs %llu MB of mesh arrays; at most %llu MB "
                   "are allowed.\n\rBye...",
                   sx, sz, static_cast<unsigned long long>((bytes + kMegabyte - 1) / kMegabyte),
                   static_cast<unsigned long long>(kMaxGridBytes / kMegabyte));
      return false;
    }
    width = static_cast<cl_uint>(sx + 1);
    height = static_cast<cl_uint>(sz + 1);
    const size_t vertices = static_cast<size_t>(width) * height;

    view.setLookAt(0, 3, 3, 0, 0, 0, 0, 1, 0);
    // Within the bound the arrays normally fit; a fragmented address space
    // may still refuse them, which must not end the whole program.
    try {
      grid.makeGrid(10, 10, sx, sz);
      if (checkMode) check.assign(vertices, 0.0f);
    } catch (const std::bad_alloc&) {
      grid.destroy();
      closeAppAfterFailedSetUp = true;
      showErrorBox("The mesh deformer grid of %d by %d segments could not be allocated.\n\rBye...", sx, sz);
      return false;
    }
    const bool v140 = std::string(frame.versionLine) == "#version 140";
    std::string defines = "#define LIGHT_POSITION vec4(-10.0, 20.0, 10.0, 1.0)\n"
                          "#define LIGHT_SPECULAR vec4(0.6, 0.6, 0.6, 1.0)\n"
                          "#define MATERIAL_DIFFUSE matDiffuse\n"
                          "#define NORMAL_SIGN -1.0\n";
    defines += v140 ? "#define LIGHT_DIFFUSE vec4(0.9, 0.9, 0.9, 1.0)\n" : "#define LIGHT_DIFFUSE vec4(0.8, 0.4, 0.4, 1.0)\n";
    if (!frame.loadProgram(shader, clshaders::cl_lit_vert_src(), clshaders::cl_lit_frag_src(), defines.c_str()))
      return false;
    GlMatrix4 identity;
    identity.setIdentity();
    shader.setUniformMatrix4fv("WorldMatrix", identity.m);
    shader.setUniformMatrix4fv("ViewMatrix", view.m);
    shader.setUniformMatrix4fv("ProjectionMatrix", frame.projection.m);
    grid.positionLocation = shader.getAttribLocation("In_Position");
    grid.normalLocation = shader.getAttribLocation("In_Normal");
    shader.unbind();
    // The grid's own buffers, filled by the kernel's results: drawing only
    // binds them.
    for (auto [buffer, data] : {std::pair<uint32_t*, const float*>{&grid.positionBuffer, grid.positions},
                                {&grid.normalBuffer, grid.normals}}) {
      glGenBuffers(1, buffer);
      glBindBuffer(GL_ARRAY_BUFFER, *buffer);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices * 16), data, GL_DYNAMIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    const char* source = clkernels::surface_deformer_cl_src();
    if (!openCL(frame, source, clkernels::surface_deformer_cl_size, true, false)) return false;
    const bool native = gAppState.clDemoNativeSin != 0;
    const char* kernel = checkMode ? (native ? "surface_deformer_with_check_native_sin" : "surface_deformer_with_check")
                                   : (native ? "surface_deformer_native_sin" : "surface_deformer");
    if (!createKernel(kernel)) return false;
    positions = cl.createBuffer(CL_MEM_WRITE_ONLY, vertices * 16);
    normals = cl.createBuffer(CL_MEM_WRITE_ONLY, vertices * 16);
    bool ok = positions && normals && cl.setArg(0, positions) && cl.setArg(1, normals) && cl.setArg(2, width) &&
              cl.setArg(3, height) && cl.setArg(4, cl_float(kFrequency));
    if (ok && checkMode) {
      checkBuffer = cl.createBuffer(CL_MEM_WRITE_ONLY, vertices * 4);
      ok = checkBuffer && cl.setArg(8, checkBuffer);
    }
    if (!ok) {
      showErrorBox("OpenCL surface buffers could not be created. Bye...");
      return false;
    }
    sizes = clDemoWorkSizes(gAppState.clDemoExplicitWorkgroup != 0, cl.kernelWorkGroupSize(), 2, width, height);
    surfaceValid = runKernel(0.0f, 0, 0);
    return true;
  }

  bool draw(KitFrame& frame, float) override {
    glClearColor(0.3f, 0.3f, 0.3f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float t = static_cast<float>(frame.ctx->stats.elapsedMs) * 0.001f;
    // The surface drawn is the one computed in the previous frame.
    if (surfaceValid && gAppState.glRenderInCLDemos) {
      if (!shader.bind()) return false;
      shader.setUniform4f("matDiffuse", (std::cos(0.9f * t) + 1.0f) * 0.5f, (std::sin(1.1f * t) + 1.0f) * 0.5f,
                          (std::cos(-1.2f * t) + 1.0f) * 0.5f, 1.0f);
      GlMeshDrawOptions options;
      options.withNormals = true;
      grid.draw(options);
      shader.unbind();
    }
    const cl_uint sinLoops = static_cast<cl_uint>(gAppState.clKernelWorkloadSin);
    surfaceValid = runKernel(t, sinLoops, static_cast<cl_uint>(gAppState.clKernelWorkloadMad));
    if (surfaceValid && checkMode && sinLoops != 0) {
      if (!cl.read(checkBuffer, check.size() * 4, check.data())) return false;
      double sum = 0.0;
      for (float v : check) sum += v;
      checkSum = sum;
      checkSumRead = true;
    }
    return surfaceValid;
  }

  void release(KitFrame&) override {
    // Only a sum that a frame produced is written: a set-up that failed has none.
    if (gAppState.benchLogResults && gAppState.clKernelWorkloadSin && checkMode && checkSumRead) writeCheckSum();
    cl.release();
    shader.destroy();
    grid.releaseBuffers();
    grid.destroy();
  }

private:
  bool runKernel(float time, cl_uint sinLoops, cl_uint madLoops) {
    if (!cl.setArg(5, cl_float(time)) || !cl.setArg(6, sinLoops) || !cl.setArg(7, madLoops)) return false;
    if (!cl.run(2, sizes)) return false;
    if (!gAppState.glRenderInCLDemos) return true;
    const size_t bytes = static_cast<size_t>(width) * height * 16;
    for (auto [buffer, source] : {std::pair<uint32_t, cl_mem>{grid.positionBuffer, positions}, {grid.normalBuffer, normals}}) {
      glBindBuffer(GL_ARRAY_BUFFER, buffer);
      void* mapped = glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY);
      const bool read = mapped && cl.read(source, bytes, mapped);
      if (mapped) glUnmapBuffer(GL_ARRAY_BUFFER);
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      if (!read) return false;
    }
    return true;
  }

  // "./opencl_sincossum.txt": the last frame's check sum, in the log's line form.
  void writeCheckSum() const {
    FILE* f = fopen("./opencl_sincossum.txt", "wb");
    if (!f) return;
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    fprintf(f, "%.2i:%.2i:%.2i | %u >> sum = %f\r\n", now.wHour, now.wMinute, now.wSecond, 0u, checkSum);
    fclose(f);
  }

  GlGpuShader shader;
  GlMesh grid;
  GlMatrix4 view;
  std::string result;
  cl_uint width = 0, height = 0;
  bool checkMode = false, surfaceValid = false, checkSumRead = false;
  ClWorkSizes sizes;
  cl_mem positions = nullptr, normals = nullptr, checkBuffer = nullptr;
  std::vector<float> check;
  double checkSum = 0.0;
};

}  // namespace

DWORD WINAPI clSurfaceDeformerDemoThread(LPVOID ctx) {
  ClSurfaceDeformerDemo demo;
  return runClDemo(static_cast<DemoContext*>(ctx), demo, ClFirstCheck::Platform);
}
