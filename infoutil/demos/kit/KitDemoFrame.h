#pragma once
// The frame shared by the demos on the program's own renderer kit: the OpenGL
// window made from the host window, the version check, the shader-language
// choice, the logo in the bottom-right corner, the frame loop with its
// statistics and title, and the end of the demo with its result row. Each
// demo gives only what is its own (a KitDemo).

#include <string>

#include "kit/GlGpuShader.h"
#include "kit/GlMatrix4.h"
#include "kit/GlRenderWindow.h"

class DemoContext;

// What the frame knows while a demo runs; the demo reads it.
struct KitFrame {
  DemoContext* ctx = nullptr;
  GlRenderWindow window;
  int major = 1, minor = 0;  // version of the context
  int width = 0, height = 0;
  GlMatrix4 projection;      // 60 degrees, width / height, planes 1 and 500
  const char* versionLine = "";  // chosen for the context (or the demo)

  // One shader stage's source as the demo loads it: the version line (plus
  // "precision highp float;" for fragment stages under "#version 140"),
  // the defines, then the embedded body.
  std::string source(const char* body, bool fragment, const char* defines = "") const;
  // Loads and links a vertex and pixel shader; on failure shows the message
  // of the failing step and returns false.
  bool loadProgram(GlGpuShader& shader, const char* vertexBody, const char* pixelBody,
                   const char* defines = "");
};

// One kit demo.
class KitDemo {
public:
  virtual ~KitDemo() = default;
  int versionCode = GL_VERSION_CODE_3_2;
  const char* windowMessage = "";  // shown when the window cannot be made
  int minMajor = 3, minMinor = 1;
  const char* versionMessage = "";  // shown when the context is older
  const char* fixedVersionLine = nullptr;  // null: chosen by the context
  const char* titleFormat = "";  // currentFps, major, minor, "Spectrine"
  const char* resultName = "";
  // Set by a demo whose set-up failed after the point where a failure also
  // closes the program of an unattended run.
  bool closeAppAfterFailedSetUp = false;

  // The host window's caption once a statistics second completes.
  virtual void formatTitle(char* out, size_t size, int fps, const KitFrame& frame) const;

  // Builds the demo's objects; false when one failed (its message shown).
  virtual bool setUp(KitFrame& frame) = 0;
  // Clears and draws one frame; false when the frame could not be drawn.
  virtual bool draw(KitFrame& frame, float dtSeconds) = 0;
  // Releases what setUp made (also after a failed setUp).
  virtual void release(KitFrame& frame) = 0;
};

// The thread routine's body: runs demo in ctx and returns the thread's exit
// code (0).
DWORD runKitDemo(DemoContext* ctx, KitDemo& demo);

// The result name of a run whose frames failed until its end.
std::string failedFrameResultName(const char* resultName);

// Thread routines of the OpenGL 3 and 4 demos.
DWORD WINAPI tessellationDemoThread(LPVOID ctx);
DWORD WINAPI illuminatedTorusDemoThread(LPVOID ctx);
DWORD WINAPI triangleOfDeathDemoThread(LPVOID ctx);
