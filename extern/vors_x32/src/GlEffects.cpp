// The built-in OpenGL effects a scene file can name, and the renderer that
// runs one of them in the demo window.
//
// Index:
//   GlEffect            what every effect implements
//   effects             one class per effect, in the order of the table
//   kGlEffects          the table: name, oldest OpenGL it runs on, maker
//   GlSceneRenderer     context, effect, frame loop

#include <GL/glew.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "GlContext.h"
#include "GlKit.h"
#include "GlOnScreenInfo.h"
#include "GlSpirv.h"
#include "SceneRenderer.h"
#include "SdkInternal.h"
#include "gl_star_frag.h"
#include "gl_star_vert.h"

namespace vors {

namespace {

// The renderer calls init once, then resize, then draw for each frame, all with the context
// current. Destruction needs that context too, because derived classes and their members delete GL
// objects.
class GlEffect {
public:
  virtual ~GlEffect() = default;
  // core: the context has a core profile (vertex arrays objects needed).
  virtual bool init(const SceneDesc& scene, bool core, std::string& error) = 0;
  // time is the sum of all frame steps in seconds, not the length of the last step.
  virtual void draw(float time) = 0;
  // A minimised window can report 0 by 0. Raising each side to at least 1 keeps aspect from
  // dividing by zero and gives onResize usable sizes.
  void resize(int w, int h) {
    width = w > 0 ? w : 1;
    height = h > 0 ? h : 1;
    onResize();
  }
  virtual void onResize() {}

protected:
  float aspect() const { return float(width) / float(height); }
  // Starts a frame in the window's own framebuffer. Viewport and depth test are set each time,
  // because an earlier pass or overlay may have changed them.
  void begin(float r, float g, float b, bool depth) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (depth)
      glEnable(GL_DEPTH_TEST);
    else
      glDisable(GL_DEPTH_TEST);
  }

  int width = 1, height = 1;
};

// ---- RGB triangle, fixed-function OpenGL 1.1 ----------------------------------
class FixedTriangle : public GlEffect {
public:
  bool init(const SceneDesc& scene, bool, std::string&) override {
    // Degrees per second, as glRotatef takes degrees: 30 makes a full turn in 12 seconds.
    m_spin = scene.number("spin", 30.0f);
    return true;
  }
  void draw(float time) override {
    begin(0.05f, 0.05f, 0.1f, false);
    // With both matrices at identity the corners are already clip coordinates, so the triangle
    // stretches with the window and aspect is not used.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(time * m_spin, 0.0f, 0.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    glColor3f(1, 0, 0);
    glVertex2f(0.0f, 0.8f);
    glColor3f(0, 1, 0);
    glVertex2f(-0.7f, -0.6f);
    glColor3f(0, 0, 1);
    glVertex2f(0.7f, -0.6f);
    glEnd();
  }

private:
  float m_spin = 0.0f;
};

// ---- RGB triangle, shaders and buffers (3.2) ------------------------------------
class ShaderTriangle : public GlEffect {
public:
  // Names are still 0 when init stopped at the shader build, so there may be nothing to delete.
  ~ShaderTriangle() override {
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_vbo) glDeleteBuffers(1, &m_vbo);
  }
  bool init(const SceneDesc& scene, bool, std::string& error) override {
    m_spin = scene.number("spin", 0.5f);
    // Built before any buffer is created, so a shader failure leaves both names at 0.
    if (!m_program.build({{GL_VERTEX_SHADER, "rgb_triangle.vert"}, {GL_FRAGMENT_SHADER, "rgb_triangle.frag"}},
                         error))
      return false;
    // position, colour (read in the normal slot)
    const float corners[] = {0.0f, 0.8f, 0.0f, 1, 0, 0, -0.7f, -0.6f, 0.0f, 0, 1, 0, 0.7f, -0.6f, 0.0f, 0, 0, 1};
    // The vertex array records the attribute layout and the buffer behind it, so draw has to bind
    // just this one object.
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Each vertex is six floats, 24 bytes: the position at offset 0 and the colour at offset 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    return true;
  }
  void draw(float time) override {
    begin(0.05f, 0.05f, 0.1f, false);
    m_program.use();
    // The angle is computed from total time and not added up per frame, so the speed does not
    // depend on the frame rate.
    m_program.set("uAngle", time * m_spin);
    glBindVertexArray(m_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
  }

private:
  Program m_program;
  GLuint m_vao = 0, m_vbo = 0;
  float m_spin = 0.0f;
};

// ---- a lit torus (Phong) --------------------------------------------------------
class PhongTorus : public GlEffect {
public:
  bool init(const SceneDesc& scene, bool core, std::string& error) override {
    m_colour[0] = scene.number("red", 0.9f);
    m_colour[1] = scene.number("green", 0.3f);
    m_colour[2] = scene.number("blue", 0.2f);
    // core is passed on to the mesh, since a core context cannot draw without a vertex array
    // object.
    m_torus.torus(1.0f, 0.4f, 64, 32, core);
    return m_program.build({{GL_VERTEX_SHADER, "phong.vert"}, {GL_FRAGMENT_SHADER, "phong.frag"}}, error);
  }
  void draw(float time) override {
    begin(0.1f, 0.1f, 0.15f, true);
    m_program.use();
    Mat4 mv = Mat4::translation(0, 0, -4.0f) * Mat4::rotation(time * 40.0f, 1, 0.3f, 0) *
              Mat4::rotation(time * 25.0f, 0, 1, 0);
    m_program.set("uModelView", mv);
    // Rebuilt each frame from the current aspect, which is why this class needs no onResize of its
    // own.
    m_program.set("uProj", Mat4::perspective(60.0f, aspect(), 0.1f, 50.0f));
    m_program.set("uColour", m_colour[0], m_colour[1], m_colour[2]);
    m_torus.draw();
  }

private:
  Program m_program;
  Mesh m_torus;
  float m_colour[3] = {};
};

// ---- geometry instancing ----------------------------------------------------------
class InstancedCubes : public GlEffect {
public:
  bool init(const SceneDesc& scene, bool core, std::string& error) override {
    m_grid = scene.integer("grid", 16, 1, 128);
    m_cube.cube(0.4f, core);
    return m_program.build({{GL_VERTEX_SHADER, "instancing.vert"}, {GL_FRAGMENT_SHADER, "instancing.frag"}},
                           error);
  }
  void draw(float time) override {
    begin(0.08f, 0.08f, 0.12f, true);
    m_program.use();
    // Camera distance and far plane grow with the grid so that larger grids stay in view. A grid
    // of 16 gives an extent of 25.6, a distance of 23.04 and a far plane of 102.4.
    float extent = float(m_grid) * 1.6f;
    Mat4 view = Mat4::translation(0, 0, -extent * 0.9f) * Mat4::rotation(35.0f, 1, 0, 0) *
                Mat4::rotation(time * 10.0f, 0, 1, 0);
    m_program.set("uView", view);
    m_program.set("uProj", Mat4::perspective(60.0f, aspect(), 0.1f, extent * 4.0f));
    // The shader gets the same side length that sets the instance count below; the two must agree
    // for instances to fall into rows and columns.
    m_program.set("uGrid", m_grid);
    m_program.set("uTime", time);
    // One instance per grid cell: a side of 16 draws 256 cubes in a single call.
    m_cube.drawInstanced(m_grid * m_grid);
  }

private:
  Program m_program;
  Mesh m_cube;
  int m_grid = 1;
};

// ---- geometry-shader mesh exploder --------------------------------------------------
class MeshExploder : public GlEffect {
public:
  bool init(const SceneDesc& scene, bool core, std::string& error) override {
    m_amount = scene.number("explode", 0.6f);
    m_torus.torus(1.0f, 0.45f, 48, 24, core);
    // The geometry stage is what ties this effect to OpenGL 3.2, the version in its table entry.
    return m_program.build({{GL_VERTEX_SHADER, "exploder.vert"},
                            {GL_GEOMETRY_SHADER, "exploder.geom"},
                            {GL_FRAGMENT_SHADER, "exploder.frag"}},
                           error);
  }
  void draw(float time) override {
    begin(0.05f, 0.05f, 0.08f, true);
    m_program.use();
    m_program.set("uModelView", Mat4::translation(0, 0, -4.5f) * Mat4::rotation(time * 30.0f, 0.4f, 1, 0));
    m_program.set("uProj", Mat4::perspective(60.0f, aspect(), 0.1f, 50.0f));
    // The cosine term swings between 0 and 1, starting at 0, so the mesh begins whole. With an
    // amount of 0.6 it reaches 0.6 after about 2.1 seconds and is closed again after about 4.2.
    m_program.set("uExplode", m_amount * (0.5f - 0.5f * std::cos(time * 1.5f)));
    m_torus.draw();
  }

private:
  Program m_program;
  Mesh m_torus;
  float m_amount = 0.0f;
};

// ---- environment sphere mapping -------------------------------------------------------
// The sphere map is made here: a sky over a chequered ground, with a sun.
GLuint makeSphereMap() {
  const int size = 256;
  // Three bytes per texel, rows stored one after another without padding.
  std::vector<unsigned char> texels(size * size * 3);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Maps texel centres to the range -1 to 1: x = 0 gives about -0.996 and x = 255 about 0.996.
      float u = (x + 0.5f) / size * 2.0f - 1.0f, v = (y + 0.5f) / size * 2.0f - 1.0f;
      float r2 = u * u + v * v;
      float c[3];
      // A sphere map holds its reflections inside the unit circle; the corners outside it are
      // filled with black.
      if (r2 > 1.0f) {
        c[0] = c[1] = c[2] = 0.0f;
      } else if (v > 0.0f) {
        // Runs from 0 at the horizon to 1 at the top, blending from (0.9, 0.85, 1.0) to (0.3,
        // 0.45, 1.0).
        float k = v;
        c[0] = 0.9f - 0.6f * k;
        c[1] = 0.85f - 0.4f * k;
        c[2] = 1.0f;
        // A round glow centred on (0.3, 0.5). It adds 1 at the centre and falls to about 0.14 at a
        // distance of 0.1.
        float sun = std::exp(-((u - 0.3f) * (u - 0.3f) + (v - 0.5f) * (v - 0.5f)) * 200.0f);
        c[0] += sun;
        c[1] += sun * 0.9f;
        c[2] += sun * 0.6f;
      } else {
        // Cells are 1/8 wide, which is 16 texels. floor keeps the cells on both sides of zero
        // equally wide, where truncation would merge them. For u = 0.1, v = -0.1 the sum is 0 - 1
        // = -1, odd, giving the lighter colour.
        bool check = ((int(std::floor(u * 8.0f)) + int(std::floor(v * 8.0f))) & 1) != 0;
        c[0] = check ? 0.55f : 0.3f;
        c[1] = check ? 0.4f : 0.25f;
        c[2] = check ? 0.25f : 0.15f;
      }
      for (int k = 0; k < 3; ++k) {
        // The sun pushes channels above 1, and such a value would not fit a byte after scaling.
        // The lower end needs no clamp, as no branch produces a negative colour.
        float val = c[k] > 1.0f ? 1.0f : c[k];
        texels[(y * size + x) * 3 + k] = static_cast<unsigned char>(val * 255.0f);
      }
    }
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Tells GL that rows are tightly packed. At 256 texels a row is 768 bytes and would meet the
  // default alignment of 4 as well, but other sizes might not. The setting stays in force for
  // later uploads.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, size, size, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
  // The default minification filter expects mipmaps; with just level 0 uploaded, the texture would
  // count as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Stops filtering at the border from blending in texels of the opposite edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return tex;
}

class SphereMapping : public GlEffect {
public:
  ~SphereMapping() override {
    if (m_map) glDeleteTextures(1, &m_map);
  }
  bool init(const SceneDesc&, bool core, std::string& error) override {
    m_torus.torus(1.0f, 0.5f, 72, 36, core);
    // Created before the program build; if that fails, the destructor still releases the texture.
    m_map = makeSphereMap();
    return m_program.build({{GL_VERTEX_SHADER, "spheremap.vert"}, {GL_FRAGMENT_SHADER, "spheremap.frag"}},
                           error);
  }
  void draw(float time) override {
    begin(0.2f, 0.2f, 0.25f, true);
    m_program.use();
    m_program.set("uModelView", Mat4::translation(0, 0, -4.0f) * Mat4::rotation(time * 35.0f, 1, 0.5f, 0.2f));
    m_program.set("uProj", Mat4::perspective(60.0f, aspect(), 0.1f, 50.0f));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_map);
    // A sampler uniform takes the texture unit number, here 0 for GL_TEXTURE0, and not the
    // texture's name.
    m_program.set("uEnvMap", 0);
    m_torus.draw();
    glBindTexture(GL_TEXTURE_2D, 0);
  }

private:
  Program m_program;
  Mesh m_torus;
  GLuint m_map = 0;
};

// ---- cell shading (GLSL 1.20) ---------------------------------------------------------
class CellShading : public GlEffect {
public:
  bool init(const SceneDesc& scene, bool core, std::string& error) override {
    m_outline = scene.number("outline", 0.04f);
    m_torus.torus(1.0f, 0.45f, 64, 32, core);
    return m_program.build({{GL_VERTEX_SHADER, "toon.vert"}, {GL_FRAGMENT_SHADER, "toon.frag"}}, error);
  }
  // Draws the torus twice into the same depth buffer. The enlarged back-face shell comes first,
  // then the normal front faces cover it, leaving ink just where the shell sticks out around the
  // silhouette.
  void draw(float time) override {
    begin(0.85f, 0.85f, 0.8f, true);
    m_program.use();
    m_program.set("uModelView", Mat4::translation(0, 0, -4.0f) * Mat4::rotation(time * 30.0f, 1, 0.6f, 0));
    m_program.set("uProj", Mat4::perspective(60.0f, aspect(), 0.1f, 50.0f));
    glEnable(GL_CULL_FACE);
    // Outline: the back faces, pushed out, in ink.
    glCullFace(GL_FRONT);
    m_program.set("uOutline", m_outline);
    m_torus.draw();
    glCullFace(GL_BACK);
    // Zero puts the surface back at its true size; the uniform would otherwise keep the outline
    // value from the first pass.
    m_program.set("uOutline", 0.0f);
    m_torus.draw();
    // Culling is switched off again so that it does not affect what is drawn after the effect.
    glDisable(GL_CULL_FACE);
  }

private:
  Program m_program;
  Mesh m_torus;
  float m_outline = 0.0f;
};

// ---- full-screen fragment-shader scenes, one or two passes ---------------------------
// image: the fragment shader drawn to the window; buffer (optional): a first
// pass drawn into a texture that image reads as iChannel0.
class ShaderScene : public GlEffect {
public:
  // Builds the image program first and the optional buffer program second. Either failure refuses
  // the scene, and an absent buffer name simply means one pass.
  bool init(const SceneDesc& scene, bool core, std::string& error) override {
    std::string image = scene.text("image", "");
    std::string buffer = scene.text("buffer", "");
    // Both profiles are served by choosing the matching vertex shader; the scene's fragment
    // shaders must be written to link with the one chosen.
    const char* vert = core ? "fullscreen_150.vert" : "fullscreen_120.vert";
    m_quad.create(core);
    if (image.empty()) {
      error = "the scene names no image shader";
      return false;
    }
    if (!m_image.build({{GL_VERTEX_SHADER, vert}, {GL_FRAGMENT_SHADER, image.c_str()}}, error, {"position"}))
      return false;
    // Must be settled before the first resize, because onResize uses it to decide whether a target
    // texture is needed.
    m_twoPass = !buffer.empty();
    return !m_twoPass ||
           m_buffer.build({{GL_VERTEX_SHADER, vert}, {GL_FRAGMENT_SHADER, buffer.c_str()}}, error, {"position"});
  }
  void onResize() override {
    // The texture follows the window size, since both passes use the same viewport and the same
    // iResolution.
    if (m_twoPass) m_target.create(width, height);
  }
  // Skips begin and its clear: each pass draws the full-screen quad. Depth testing is turned off
  // here instead, so that depth values cannot reject the quad.
  void draw(float time) override {
    glDisable(GL_DEPTH_TEST);
    if (m_twoPass) {
      m_target.bind();
      glViewport(0, 0, width, height);
      // Channel 0 is empty in this pass, as a texture must not be read while it is being rendered
      // into.
      pass(m_buffer, time, 0);
    }
    // Returns from the texture to the window; without this the image pass would land in its own
    // input.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    pass(m_image, time, m_twoPass ? m_target.texture() : 0);
  }

private:
  // Runs one program over the quad. Uniforms belong to a program object, so size, time and sampler
  // are set for each program separately.
  void pass(const Program& program, float time, GLuint channel0) {
    program.use();
    program.set("iResolution", float(width), float(height), 1.0f);
    program.set("iTime", time);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, channel0);
    program.set("iChannel0", 0);
    m_quad.draw();
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  Program m_image, m_buffer;
  FullscreenQuad m_quad;
  RenderTexture m_target;
  bool m_twoPass = false;
};

// ---- tessellated patch (4.0) ----------------------------------------------------------
class TessellatedPatch : public GlEffect {
public:
  ~TessellatedPatch() override {
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_vbo) glDeleteBuffers(1, &m_vbo);
  }
  bool init(const SceneDesc& scene, bool, std::string& error) override {
    m_outer = scene.number("outer", 16.0f);
    m_inner = scene.number("inner", 8.0f);
    m_animate = scene.number("animate_levels", 0.0f) != 0.0f;
    m_wireframe = scene.number("wireframe", 0.0f) != 0.0f;
    m_amplitude = scene.number("amplitude", 0.3f);
    m_patches = scene.integer("patches", 4, 1, 32);
    // A square of patches, four corners each.
    std::vector<float> corners;
    // The square spans -2 to 2 whatever the count: 4 patches per side give a step of 1 and starts
    // at -2, -1, 0 and 1.
    float step = 4.0f / m_patches;
    for (int z = 0; z < m_patches; ++z)
      for (int x = 0; x < m_patches; ++x) {
        float x0 = -2.0f + x * step, z0 = -2.0f + z * step;
        // Corners run around the patch, not row by row. The tessellation shaders receive them in
        // this order, so changing it here means changing it there.
        float quad[] = {x0, 0, z0, x0 + step, 0, z0, x0 + step, 0, z0 + step, x0, 0, z0 + step};
        corners.insert(corners.end(), quad, quad + 12);
      }
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(float)), corners.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // A stride of 0 means tightly packed, here 12 bytes per position.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    return m_program.build({{GL_VERTEX_SHADER, "tess.vert"},
                            {GL_TESS_CONTROL_SHADER, "tess.tesc"},
                            {GL_TESS_EVALUATION_SHADER, "tess.tese"},
                            {GL_FRAGMENT_SHADER, "tess.frag"}},
                           error, {"position"});
  }
  void draw(float time) override {
    begin(0.1f, 0.1f, 0.12f, true);
    m_program.use();
    float outer = m_outer, inner = m_inner;
    if (m_animate) {
      // k moves between 0.1 and 1, and scaling the part above 1 keeps a level from dropping below
      // 1 when its setting is at least 1. An outer level of 16 moves between 2.5 and 16.
      float k = 0.55f + 0.45f * std::sin(time);
      outer = 1.0f + (m_outer - 1.0f) * k;
      inner = 1.0f + (m_inner - 1.0f) * k;
    }
    m_program.set("uOuter", outer);
    m_program.set("uInner", inner);
    m_program.set("uTime", time);
    m_program.set("uAmplitude", m_amplitude);
    m_program.set("uModelView", Mat4::translation(0, -0.3f, -5.0f) * Mat4::rotation(35.0f, 1, 0, 0) *
                                    Mat4::rotation(time * 12.0f, 0, 1, 0));
    m_program.set("uProj", Mat4::perspective(60.0f, aspect(), 0.1f, 50.0f));
    // The default patch size is 3, which would group the corners wrongly.
    glPatchParameteri(GL_PATCH_VERTICES, 4);
    glPolygonMode(GL_FRONT_AND_BACK, m_wireframe ? GL_LINE : GL_FILL);
    glBindVertexArray(m_vao);
    // Four corners for each patch of the square: 4 per side gives 64 vertices, matching the buffer
    // filled in init.
    glDrawArrays(GL_PATCHES, 0, 4 * m_patches * m_patches);
    glBindVertexArray(0);
    // Polygon mode is context state; left at lines, it would turn later drawing into wireframe
    // too.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }

private:
  Program m_program;
  GLuint m_vao = 0, m_vbo = 0;
  float m_outer = 1, m_inner = 1, m_amplitude = 0;
  bool m_animate = false, m_wireframe = false;
  int m_patches = 1;
};

// ---- compute-shader particles (4.3) ----------------------------------------------------
class ComputeParticles : public GlEffect {
public:
  ~ComputeParticles() override {
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_buffers[0]) glDeleteBuffers(2, m_buffers);
  }
  // Builds both programs before filling any buffer, so a shader failure costs no particle memory.
  // The two buffers then serve as storage for the compute shader and as vertex input for drawing,
  // without copies.
  bool init(const SceneDesc& scene, bool, std::string& error) override {
    m_count = static_cast<GLuint>(scene.integer("count", 65536, 256, 4194304));
    if (!m_update.build({{GL_COMPUTE_SHADER, "particles.comp"}}, error, {})) return false;
    if (!m_draw.build({{GL_VERTEX_SHADER, "particles.vert"}, {GL_FRAGMENT_SHADER, "particles.frag"}}, error, {}))
      return false;
    // Start on a disc, turning about the centre.
    std::vector<float> pos(m_count * 4), vel(m_count * 4);
    // A fixed seed gives the same starting disc on each run.
    unsigned seed = 12345u;
    auto rnd = [&seed]() {
      // Unsigned arithmetic wraps by definition, so overflow is intended here. The upper 24 bits
      // fit a float exactly, and dividing by 2 to the 24th gives a value from 0 up to but not
      // including 1.
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) / 16777216.0f;
    };
    for (GLuint i = 0; i < m_count; ++i) {
      // Angles cover a full turn and radii run from 0.2 to 0.9, with the square root favouring the
      // outer part: a draw of 0.25 gives 0.2 + 0.7 * 0.5 = 0.55.
      float a = rnd() * 6.2831853f, r = 0.2f + 0.7f * std::sqrt(rnd());
      pos[i * 4 + 0] = std::cos(a) * r;
      pos[i * 4 + 1] = std::sin(a) * r;
      pos[i * 4 + 2] = 0.0f;
      pos[i * 4 + 3] = 1.0f;
      // Perpendicular to the radius with length 0.4, so particles start out circling
      // counter-clockwise. The other two components stay 0 from the vector's construction.
      vel[i * 4 + 0] = -std::sin(a) * 0.4f;
      vel[i * 4 + 1] = std::cos(a) * 0.4f;
    }
    glGenBuffers(2, m_buffers);
    const std::vector<float>* data[2] = {&pos, &vel};
    for (int b = 0; b < 2; ++b) {
      glBindBuffer(GL_SHADER_STORAGE_BUFFER, m_buffers[b]);
      // Filled once from here and then rewritten and read by the GPU, which is what the usage hint
      // says.
      glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(data[b]->size() * sizeof(float)), data[b]->data(),
                   GL_DYNAMIC_COPY);
    }
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    for (GLuint b = 0; b < 2; ++b) {
      // The attribute call captures the buffer bound at that moment, so each must be bound before
      // its own pointer is set: positions become attribute 0, velocities attribute 1.
      glBindBuffer(GL_ARRAY_BUFFER, m_buffers[b]);
      glEnableVertexAttribArray(b);
      glVertexAttribPointer(b, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
  }
  void draw(float time) override {
    // The simulation needs a step, but draw receives total time, so the step is the difference
    // from the previous call.
    float dt = time - m_lastTime;
    m_lastTime = time;
    // Limits the step after a stall: a one-second pause advances the particles by 0.05 seconds.
    // The rest is dropped, because the last time has already moved on.
    if (dt > 0.05f) dt = 0.05f;
    m_update.use();
    m_update.set("uDt", dt);
    m_update.set("uTime", time);
    // An unsigned uniform needs the unsigned call; the integer variant would raise a GL error.
    glUniform1ui(m_update.uniform("uCount"), m_count);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, m_buffers[0]);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, m_buffers[1]);
    // Rounds up to whole groups of 256, so a remainder still gets a group: 65536 particles need
    // 256 groups, 65537 need 257. The divisor has to match the group size declared in the compute
    // shader.
    glDispatchCompute((m_count + 255) / 256, 1, 1);
    // The buffers are read as vertex attributes next; without this barrier the draw could fetch
    // values from before the compute writes.
    glMemoryBarrier(GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT);
    begin(0.0f, 0.0f, 0.03f, false);
    // Lets the vertex shader set the size of each point; otherwise the fixed point size applies.
    glEnable(GL_PROGRAM_POINT_SIZE);
    m_draw.use();
    glBindVertexArray(m_vao);
    glDrawArrays(GL_POINTS, 0, GLsizei(m_count));
    glBindVertexArray(0);
  }

private:
  Program m_update, m_draw;
  GLuint m_buffers[2] = {0, 0};
  GLuint m_vao = 0;
  GLuint m_count = 0;
  float m_lastTime = 0.0f;
};

// ---- a star from SPIR-V modules (OpenGL 4.6 or GL_ARB_gl_spirv) ------------------------
class SpirvStar : public GlEffect {
public:
  ~SpirvStar() override {
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_program) glDeleteProgram(m_program);
  }
  bool init(const SceneDesc& scene, bool, std::string& error) override {
    m_spin = scene.number("spin", 0.7f);
    // The table admits a 4.5 context, where SPIR-V is still an extension, so support is tested
    // before the modules are handed over.
    if (!currentGlTakesSpirv()) {
      error = "requires OpenGL 4.6, or OpenGL 4.5 with GL_ARB_gl_spirv, which this GPU's OpenGL driver does not offer";
      return false;
    }
    const SpirvStage stages[] = {
        {GL_VERTEX_SHADER, kGl_star_vert, sizeof(kGl_star_vert), "vertex"},
        {GL_FRAGMENT_SHADER, kGl_star_frag, sizeof(kGl_star_frag), "fragment"},
    };
    if (!buildSpirvProgram(stages, 2, m_program, error)) return false;
    // The star comes from the vertex index: an empty vertex array suffices.
    glGenVertexArrays(1, &m_vao);
    // The linked program is already held in m_program, so the destructor frees it along with the
    // vertex array.
    return true;
  }
  void draw(float time) override {
    begin(0.12f, 0.04f, 0.16f, false);
    glUseProgram(m_program);
    // SPIR-V uniforms are found by their locations, not their names.
    glUniform1f(0, time * m_spin);
    // Locations 0 and 1 are fixed in the compiled modules; renumbering them there requires the
    // same change here.
    glUniform1f(1, aspect());
    glBindVertexArray(m_vao);
    // 36 vertices make 12 triangles, with no buffer behind them.
    glDrawArrays(GL_TRIANGLES, 0, 36);
    glBindVertexArray(0);
  }

private:
  GLuint m_program = 0, m_vao = 0;
  float m_spin = 0.0f;
};

// ---- the table -------------------------------------------------------------------------
template <class T>
GlEffect* make() {
  // The caller owns the result; GlSceneRenderer puts it in a unique_ptr straight away.
  return new T();
}

// Ties a scene file's effect name to a maker function, so an effect object is created only after
// its version has been checked.
struct GlEffectEntry {
  const char* name;
  int major, minor;  // oldest OpenGL the effect runs on
  GlEffect* (*create)();
};

// A new effect needs its class and a line here. The version is a lower limit on what the scene may
// request, not the version of the context that gets created.
const GlEffectEntry kGlEffects[] = {
    {"rgb_triangle_fixed", 1, 1, make<FixedTriangle>},
    {"rgb_triangle", 3, 2, make<ShaderTriangle>},
    {"phong_torus", 3, 2, make<PhongTorus>},
    {"instanced_cubes", 3, 2, make<InstancedCubes>},
    {"mesh_exploder", 3, 2, make<MeshExploder>},
    {"sphere_mapping", 3, 2, make<SphereMapping>},
    {"cell_shading", 2, 1, make<CellShading>},
    {"shader_scene", 2, 1, make<ShaderScene>},
    {"tessellated_patch", 4, 0, make<TessellatedPatch>},
    {"compute_particles", 4, 3, make<ComputeParticles>},
    {"spirv_star", 4, 5, make<SpirvStar>},
};

// Compares exactly, including case, and returns null for an unknown name. The pointer refers to
// the static table, so it stays valid.
const GlEffectEntry* findGlEffect(const std::string& name) {
  for (const GlEffectEntry& e : kGlEffects)
    if (name == e.name) return &e;
  return nullptr;
}

// ---- the renderer -----------------------------------------------------------------------
class GlSceneRenderer : public SceneRenderer {
public:
  // Also runs for a renderer whose init failed part-way, when the effect may not have been created
  // yet.
  ~GlSceneRenderer() override {
    // GL names go while the context is current.
    m_effect.reset();
    m_info.release();
    m_context.destroy();
  }

  // Goes from cheap checks to costly ones: name and version are tested before the window is
  // touched, then context, extensions and effect follow. On failure it leaves clean-up to the
  // destructor.
  bool init(const SceneDesc& scene, HWND window, int width, int height, int samples, std::string& error) {
    const GlEffectEntry* entry = findGlEffect(scene.effect);
    char text[256];
    if (!entry) {
      error = "unknown OpenGL effect \"" + scene.effect + "\"";
      return false;
    }
    // Versions are compared as two-digit numbers: an effect needing 4.3 (43) refuses a scene that
    // asks for 4.0 (40).
    if (scene.glMajor * 10 + scene.glMinor < entry->major * 10 + entry->minor) {
      std::snprintf(text, sizeof(text), "effect %s needs OpenGL %d.%d, the scene asks for %d.%d", entry->name,
                    entry->major, entry->minor, scene.glMajor, scene.glMinor);
      error = text;
      return false;
    }
    GlContextRequest request;
    request.major = scene.glMajor;
    request.minor = scene.glMinor;
    // Profiles exist from OpenGL 3.2 on, so a core flag in a 3.1 scene (31) is ignored.
    request.core = scene.coreProfile && scene.glMajor * 10 + scene.glMinor >= 32;
    request.samples = samples;
    if (!m_context.create(window, request, error)) return false;
    // Extensions can be queried only once the context is current, so this cannot move above
    // create.
    for (const std::string& ext : scene.requiredExtensions)
      if (!currentGlHasExtension(ext.c_str())) {
        error = "requires " + ext + ", which this GPU's OpenGL driver does not offer";
        return false;
      }
    // Missing multisampling is logged but does not refuse the scene, unlike a missing extension.
    if (samples > 0 && m_context.samples() == 0)
      sdkLog("no pixel format with %d samples per pixel: drawing without MSAA", samples);
    if (m_context.samples() > 0) glEnable(GL_MULTISAMPLE);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Kept as strings of the renderer, since the SDK hands out pointers to them while the demo
    // runs; a null from the driver becomes an empty text.
    model = renderer ? renderer : "";
    apiVersion = version ? version : "";
    m_effect.reset(entry->create());
    if (!m_effect->init(scene, request.core, error)) return false;
    // Follows init because effects decide there what a resize must allocate, such as the target of
    // a two-pass scene.
    m_effect->resize(width, height);
    m_width = width;
    m_height = height;
    // Catches errors from the effect's set-up and first resize that were not reported otherwise.
    // An invalid operation, for example, is shown as 0x0502.
    GLenum glError = glGetError();
    if (glError != GL_NO_ERROR) {
      std::snprintf(text, sizeof(text), "effect %s set-up gave OpenGL error 0x%04X", entry->name, glError);
      error = text;
      return false;
    }
    // Without its lines the scene still runs.
    std::string infoError;
    // Placed after the error check, so trouble in the overlay cannot refuse the scene.
    if (scene.onScreenInfo && !m_info.init(request.core, infoError))
      sdkLog("no on-screen information: %s", infoError.c_str());
    return true;
  }

  void resize(int width, int height) override {
    m_effect->resize(width, height);
    // Stored unclamped for the overlay; the effect keeps its own copy, raised to at least 1.
    m_width = width;
    m_height = height;
  }

  // The order matters: the effect clears and fills the back buffer, the overlay goes on top, and
  // the swap then shows both together.
  void frame(float dt) override {
    m_time += dt;
    m_effect->draw(m_time);
    m_info.frame(dt, m_width, m_height, model, apiVersion);
    m_context.swap();
  }

private:
  // Declared before the effect, so it would be destroyed after it even without the explicit order
  // in the destructor.
  GlContext m_context;
  std::unique_ptr<GlEffect> m_effect;
  GlOnScreenInfo m_info;  // over the effect's frame, when the scene wants it
  int m_width = 0, m_height = 0;
  float m_time = 0.0f;
};

} // namespace

// The caller owns the returned renderer and must delete it on the thread where the context is
// current. Null means refusal, with the reason in error.
SceneRenderer* createGlRenderer(const SceneDesc& scene, HWND window, int width, int height, int samples,
                                std::string& error) {
  GlSceneRenderer* r = new GlSceneRenderer();
  if (!r->init(scene, window, width, height, samples, error)) {
    // Releases whatever init had set up by then, including a context already made current.
    delete r;
    return nullptr;
  }
  return r;
}

} // namespace vors
