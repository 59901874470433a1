// "GL 3.x - Triangle of Death": one triangle with red, green and blue
// corners, smoothly interpolated.
#include <GL/glew.h>

#include "kit/KitDemoFrame.h"
#include "kit/GlMesh.h"
#include "kit/kit_shaders.h"

namespace {

// A still scene: the matrix is computed once in setUp, and draw() ignores both the frame and the
// time step.
class TriangleDemo : public KitDemo {
public:
  TriangleDemo() {
    versionCode = GL_VERSION_CODE_3_2;
    windowMessage = "OpenGL 3.2 window creation failed!";
    versionMessage = "Ouch! This demo requires at least an OpenGL 3.1 support.\n\rBye...";
    titleFormat = "%dFPS, OpenGL %d.%d Triangle - %s";
    resultName = "GL3_TriangleOfDeath";
  }

  bool setUp(KitFrame& frame) override {
    GlMatrix4 view, world, viewWorld;
    view.setLookAt(0, 0, 2, 0, 0, 0, 0, 1, 0);
    world.setIdentity();
    view.multiply(viewWorld, world);
    // The product is projection times view times world, kept in the member because draw() sends it
    // again for each frame.
    frame.projection.multiply(m_wvp, viewWorld);
    mesh.makeTriangle();
    if (!frame.loadProgram(shader, kitshaders::triangle_vert_src(), kitshaders::triangle_frag_src())) return false;
    // loadProgram left the program bound, which this call relies on.
    shader.setUniformMatrix4fv("WorldViewProjectionMatrix", m_wvp.m);
    return true;
  }

  bool draw(KitFrame&, float) override {
    glClearColor(0, 0, 0, 1);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Drawing the logo bound another program, so this one has to be bound again before its uniform
    // is set.
    if (!shader.bind()) return false;
    shader.setUniformMatrix4fv("WorldViewProjectionMatrix", m_wvp.m);
    // The locations come from the linked program and must be in the mesh before it draws.
    mesh.positionLocation = shader.getAttribLocation("In_Position");
    mesh.colourLocation = shader.getAttribLocation("In_Color");
    GlMeshDrawOptions options;
    options.withColours = true;
    mesh.draw(options);
    return true;
  }

  void release(KitFrame&) override {
    shader.destroy();
    mesh.releaseBuffers();
    mesh.destroy();
  }

private:
  GlGpuShader shader;
  GlMesh mesh;
  GlMatrix4 m_wvp;
};

}  // namespace

// The demo object stays on this thread's stack until runKitDemo has released it and returned.
DWORD WINAPI triangleOfDeathDemoThread(LPVOID ctx) {
  TriangleDemo demo;
  return runKitDemo(static_cast<DemoContext*>(ctx), demo);
}
