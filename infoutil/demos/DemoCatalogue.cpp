/*
 * Fills the two constant tables from which the launch code takes a demo's title, description and
 * web page. The OpenGL rows are written out one by one, while the OpenCL rows come from macros
 * that emit a GPU row and a CPU row per demo. Callers address both tables by number, so the order
 * of the rows is part of the interface. The texts are stored in fixed-size arrays inside each
 * entry, so a literal too long for its field doesn't compile.
 */
#include "DemoCatalogue.h"

// Web pages of the full benchmarks of two demos.
#define TESSELLATION_BENCHMARK_URL "https://www.brennick.com/spectrine/benchmarks/tessellation"
#define FUR_BENCHMARK_URL "https://www.brennick.com/spectrine/benchmarks/fur"

// The order must match GlDemoRow: GL_DEMO_FURRY_CUBE is 3, and the fourth entry is the furry cube.
// An empty last string makes the options dialog disable its link button. The closing entry of
// empty strings fills index 11, for which the enum has no name.
const DemoInfo glDemoTable[kGlDemoCount] = {
    {"GL 4.x - Tessellation",
     "This demo shows the tessellation of a simple triangle\r\nrendered with an OpenGL 4.0 (core profile) "
     "context.\r\nThis demo requires a NVIDIA Geforce GTX 400+\r\nor an ATI Radeon HD 5000+.",
     TESSELLATION_BENCHMARK_URL},
    {"GL 3.x - Illuminated Torus",
     "This demo shows a torus lit by several dynamic lights\r\nrendered with an OpenGL 3.2 (core profile) "
     "\r\nor OpenGL 3.1. context.\r\nThis demo requires a NVIDIA Geforce 8+\r\nor an ATI Radeon HD 2000+.",
     ""},
    {"GL 3.x - Triangle of Death",
     "This demo shows a simple triangle rendered with\r\nan OpenGL 3.2 (core profile) \r\nor OpenGL 3.1 "
     "context.\r\nThis demo requires a NVIDIA Geforce 8+\r\nor an ATI Radeon HD 2000+.",
     ""},
    {"GL 2.1 - Furry Cube",
     "This demo shows a fur rendering using a multipass algorithm + GLSL Shader.\r\nThis demo requires a "
     "NVIDIA Geforce 5+\r\nor an ATI Radeon 9600+.",
     FUR_BENCHMARK_URL},
    {"GL 2.1 - HDR, DoF and RadialBlur",
     "This demo shows a mesh rendered with High Dynamic Range (HDR), Depth of Field (DoF), radial blur and a "
     "little bit of chromatic aberration.\r\nThis demo requires at least 2 render targets\n\r(NVIDIA Geforce 6 "
     "and higher, ATI Radeon 1k\r\nand higher or S3 Graphics Chrome 430 GT).",
     ""},
    {"GL 2.1 - HW Geometry Instancing",
     "This demo shows an asteroid belt rendering with hardware geometry instancing. There are 10000 asteroids "
     "and each asteroid is made of 800 triangles.\r\nThis demo requires a NVIDIA Geforce 8 and higher or a S3 "
     "Graphics 430 GT\r\nand higher.",
     ""},
    {"GL 2.1 - Soft Shadows",
     "This demo shows the rendering of soft shadows using GLSL shaders, FBO and a\r\npoisson disk filter to "
     "blur shadow edges. This demo requires a NVIDIA Geforce 6 and higher, an ATI Radeon 1k\r\nand higher or "
     "a S3 Graphics Chrome 400 series and higher.",
     ""},
    {"GL 2.1 - GLSL Point Sprite Particles",
     "This demo shows a stateless point-sprite based particle system.\r\nParticles are rendered using a GLSL "
     "shader. \r\nThis demo requires a NVIDIA Geforce 6 and higher, an ATI Radeon 1k\r\nand higher or a S3 "
     "Graphics Chrome 400 series and higher.",
     ""},
    {"GL 2.1 - Vertex Displacement Mapping",
     "This demo shows vertex displacement mapping (or vertex texture fetching - VTF).\r\nThis demo requires a "
     "NVIDIA Geforce 6 and higher\r\nor a S3 Graphics Chrome 400 series and higher.",
     ""},
    {"GL 2.1 - CEL-SHADING",
     "This demo shows a simple Cel-Shading rendering using a GLSL shader.\r\nThis demo requires a NVIDIA "
     "Geforce 5 and higher or an ATI Radeon\r\n9600 and higher.",
     ""},
    {"GL 1.2 - Simple Mesh",
     "This demo shows a simple torus mesh).\r\nThis demo does not use the programmable pipeline. This demo "
     "requires\r\nan OpenGL 1.2 capable graphics card.",
     ""},
    {"", "", ""},
};

// The pieces are joined as adjacent string literals, so each argument must itself be a literal.
// The subject has to end in a word that leads into "an OpenCL kernel", such as "computed by" or
// "with".
#define CL_DESCRIPTION(subject, device, generation)                                                    \
  "This demo shows " subject "\r\nan OpenCL kernel running on the " device                              \
  ".\r\nand rendered with an OpenGL 3.2 (core profile)\r\nor OpenGL 3.1 context.\r\nThis demo requires a " \
  "NVIDIA Geforce 8+\r\nor an ATI Radeon HD " generation "+."

// The GPU entry must come first, because the launcher adds 1 to the GPU row to reach the CPU one.
// There is no trailing comma; the table supplies it after each use.
#define CL_ROWS(name, subject, generation)                                      \
  {"CL GPU - " name, CL_DESCRIPTION(subject, "GPU", generation), ""},           \
  {"CL CPU - " name, CL_DESCRIPTION(subject, "CPU", generation), ""}

// Four uses give eight entries: Julia at 0 and 1, particles at 2 and 3, the deformer at 4 and 5,
// post FX at 6 and 7, as ClDemoRow expects. Another demo needs kClDemoCount raised by 2 and an
// enumerator for its even row.
const DemoInfo clDemoTable[kClDemoCount] = {
    CL_ROWS("4D Quaternion Julia Set", "a 3D Julia fractal computed by", "4000"),
    CL_ROWS("1M Particles", "a massive mouse-controlled particle system computed by", "4000"),
    CL_ROWS("Mesh Deformer", "a surface deformed by", "4000"),
    CL_ROWS("Post FX", "a post processing effect with", "5000"),
};
