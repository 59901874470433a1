// "GL 3.x - Illuminated Torus": a torus lit per pixel by thirteen coloured
// point lights on a sphere of radius 20 around it, turning slowly.
#include <GL/glew.h>

#include <cmath>
#include <cstdlib>

#include "AppState.h"
#include "kit/KitDemoFrame.h"
#include "kit/GlMesh.h"
#include "kit/kit_shaders.h"

namespace {

// Sizes both light arrays and is also sent to the shader as numLights, so the two cannot drift
// apart.
const int kLightCount = 13;

// Asks for a 3.2 context but keeps the inherited minimum of 3.1, so a somewhat older context is
// still accepted. The lights are fixed in setUp, and only the world matrix changes per frame.
class TorusDemo : public KitDemo {
public:
  TorusDemo() {
    versionCode = GL_VERSION_CODE_3_2;
    windowMessage = "OpenGL 3.2 window creation failed!";
    versionMessage = "Ouch! This demo requires at least an OpenGL 3.1 support.\n\rBye...";
    titleFormat = "%dFPS, OpenGL %d.%d Torus - %s";
    resultName = "GL3_IlluminatedTorus";
  }

  bool setUp(KitFrame& frame) override {
    // The light arrays must be filled before they are sent as uniforms further down.
    makeLights();
    view.setLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
    mesh.makeTorus(4.0f, 1.5f, 200);
    // Some drivers mis-compile loops bounded by a uniform: with the fix the
    // light loops run over the constant instead.
    const char* defines = gAppState.glTorusRadeonFix ? "#define LIGHT_LOOP_CONSTANT\n" : "";
    if (!frame.loadProgram(shader, kitshaders::torus_vert_src(), kitshaders::torus_frag_src(), defines))
      return false;
    GlMatrix4 identity;
    identity.setIdentity();
    // Uniforms belong to the program and keep their values, so view, projection and lights are
    // sent only here; draw() replaces just the world matrix.
    shader.setUniformMatrix4fv("WorldMatrix", identity.m);
    shader.setUniformMatrix4fv("ViewMatrix", view.m);
    shader.setUniformMatrix4fv("ProjectionMatrix", frame.projection.m);
    shader.setUniform4fv("lightsPosition", kLightCount, positions);
    shader.setUniform4fv("lightsDiffuse", kLightCount, colours);
    shader.setUniform1i("numLights", kLightCount);
    return true;
  }

  bool draw(KitFrame&, float dt) override {
    // One angle drives all three rotations. At its starting value of 90 the first and third are
    // zero and only the middle one turns the torus.
    GlMatrix4 rz, rx, ry, zx, world;
    rz.setRotation(angle - 90.0f, 2);
    rx.setRotation(angle, 0);
    ry.setRotation(90.0f - angle, 1);
    rz.multiply(zx, rx);
    zx.multiply(world, ry);
    // Advances by 14.5 per second whatever the frame rate: a frame of 16 ms adds 0.232. The
    // matrices above already used the old angle, so the step shows in the next frame.
    angle += 14.5f * dt;
    glClearColor(0.0f, 0.0f, 0.1f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The logo bound its own program at the end of the previous frame.
    if (!shader.bind()) return false;
    shader.setUniformMatrix4fv("WorldMatrix", world.m);
    mesh.positionLocation = shader.getAttribLocation("In_Position");
    mesh.normalLocation = shader.getAttribLocation("In_Normal");
    mesh.colourLocation = shader.getAttribLocation("In_Color");
    GlMeshDrawOptions options;
    options.withNormals = true;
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
  // Positions on a sphere of radius 20, colours from 0.1 to below 0.6 (red,
  // green) and 0.8 (blue); from the C runtime's generator, not seeded here.
  void makeLights() {
    for (int i = 0; i < kLightCount; ++i) {
      float v[3];
      // On Windows rand() ends at 32767, so this maps 0 to -1, 16384 to 0 and the top to just
      // under 1.
      for (float& c : v) c = static_cast<float>(std::rand()) / 16384.0f - 1.0f;
      const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      // Scaling to length 20 puts the point on the sphere: (0.3, 0, 0.4) has length 0.5 and
      // becomes (12, 0, 16). A zero vector has no direction and goes to the origin, which avoids
      // dividing by zero.
      for (int c = 0; c < 3; ++c) positions[4 * i + c] = length > 0.0f ? v[c] / length * 20.0f : 0.0f;
      positions[4 * i + 3] = 1.0f;
      colours[4 * i + 0] = 0.1f + static_cast<float>(std::rand()) / 65536.0f;
      colours[4 * i + 1] = 0.1f + static_cast<float>(std::rand()) / 65536.0f;
      colours[4 * i + 2] = 0.1f + static_cast<float>(std::rand()) * 1.4f / 65536.0f;
      colours[4 * i + 3] = 1.0f;
    }
  }

  GlGpuShader shader;
  GlMesh mesh;
  GlMatrix4 view;
  float positions[4 * kLightCount] = {};
  float colours[4 * kLightCount] = {};
  float angle = 90.0f;
};

}  // namespace

DWORD WINAPI illuminatedTorusDemoThread(LPVOID ctx) {
  TorusDemo demo;
  return runKitDemo(static_cast<DemoContext*>(ctx), demo);
}
