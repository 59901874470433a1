#pragma once
// The two catalogues of built-in demos: the OpenGL demos and the OpenCL demos
// (GPU and CPU variant of each), as names, descriptions and benchmark pages.

struct DemoInfo {
  char name[256];
  char description[512];   // lines separated by "\r\n"
  char benchmarkUrl[512];  // empty when there is none
};

const int kGlDemoCount = 12;  // row 11 is empty and never launched
const int kClDemoCount = 8;   // even rows GPU, odd rows CPU

extern const DemoInfo glDemoTable[kGlDemoCount];
extern const DemoInfo clDemoTable[kClDemoCount];

// Rows of glDemoTable.
enum GlDemoRow {
  GL_DEMO_TESSELLATION,
  GL_DEMO_TORUS,
  GL_DEMO_TRIANGLE,
  GL_DEMO_FURRY_CUBE,
  GL_DEMO_HDR_DOF,
  GL_DEMO_GEOMETRY_INSTANCING,
  GL_DEMO_SOFT_SHADOWS,
  GL_DEMO_POINT_SPRITE,
  GL_DEMO_VERTEX_TEXTURE_FETCH,
  GL_DEMO_TOON_SHADING,
  GL_DEMO_SIMPLE_TORUS,
};

// GPU rows of clDemoTable (the CPU row is the next one).
enum ClDemoRow { CL_DEMO_JULIA = 0, CL_DEMO_PARTICLES = 2, CL_DEMO_DEFORMER = 4, CL_DEMO_POSTFX = 6 };
