#pragma once
// The renderer: frames, clears, render states, texture units, mesh drawing,
// screen quads, the 2-D overlay with its bitmap fonts, and what the GPU can
// do. It acts on the render window current on the calling thread.
// Render targets are in hvRenderTarget.h.

#include "halvrend/hvGLSupport.h"
#include "halvrend/hvMaterial.h"
#include "halvrend/hvMesh.h"
#include "halvrend/hvUtils.h"

namespace Halvio_nsp {

enum hvVendorCode { HV_VENDOR_OTHER = 0, HV_VENDOR_NVIDIA = 1, HV_VENDOR_AMD = 2, HV_VENDOR_INTEL = 3 };

// What the current context offers.
enum hvGpuCap {
  HV_CAP_VERTEX_BUFFERS,
  HV_CAP_GLSL,
  HV_CAP_FRAMEBUFFER_OBJECTS,
  HV_CAP_FLOAT_TEXTURES,
  HV_CAP_HW_INSTANCING,
  HV_CAP_POINT_SPRITES,
  HV_CAP_VERTEX_TEXTURE_FETCH,
  HV_CAP_MULTIPLE_RENDER_TARGETS,
  HV_CAP_COUNT
};

struct hvHardwareCaps {
  int vendorCode = HV_VENDOR_OTHER;
  int maxVertexUniformComponents = 0;
  int maxTextureUnits = 0;
  int maxVertexTextureUnits = 0;
  int maxDrawBuffers = 0;
  bool caps[HV_CAP_COUNT] = {};
  hvGLSupport gl; // the version and the entry points the engine uses

  int getMaxVertexUniformComponents() const { return maxVertexUniformComponents; }
  bool getGPUCap(int cap) const { return cap >= 0 && cap < HV_CAP_COUNT && caps[cap]; }
};

enum hvClearFlags { HV_CLEAR_COLOR = 1, HV_CLEAR_DEPTH = 2, HV_CLEAR_STENCIL = 4 };
// Which fragments pass the depth test against the stored depth.
enum hvDepthCompare { HV_DEPTH_LESS, HV_DEPTH_LEQUAL, HV_DEPTH_EQUAL, HV_DEPTH_ALWAYS };

class HALVREND_API hvRenderer {
public:
  static hvRenderer* getInstance();

  // Default states for a new window, and its capabilities read. Called by
  // createRenderWindow; again is harmless.
  bool initialize(hvRenderWindow* window);
  // Capabilities of the current window (all zero without one).
  const hvHardwareCaps* getHardwareCaps() const;
  // True when the context current on the calling thread offers the OpenGL
  // extension of that exact name.
  bool isExtensionSupported(const char* name) const;

  void beginFrame();
  void endFrame();
  void setClearColor(float r, float g, float b, float a);
  void setClearDepth(float depth);
  void clear(int flags = HV_CLEAR_COLOR | HV_CLEAR_DEPTH);
  void enable(int state);
  void disable(int state);
  void setBlendFactors(int src, int dst);
  void setCullSide(int side);
  void setGlobalAmbient(float r, float g, float b, float a);
  // The depth test's comparison (a new window starts with LEQUAL).
  void setDepthCompare(int compare);
  // Depth offset of the polygons drawn next, in the driver's slope and unit
  // steps; (0, 0) switches it off.
  void setDepthBias(float slopeScale, float units);
  // Binds texture to a unit (null: unbinds the unit's texture).
  void setTextureUnit(int unit, hvTexture* texture);
  void setViewport(int x, int y, int width, int height);
  void getViewport(int& x, int& y, int& width, int& height) const;
  // Samples per pixel of the current window (0 without MSAA).
  int getCurrentSampleCount() const;

  // Material: states, colours, textures and the pass's shader. unbindMaterial
  // unbinds the shader and the textures.
  void applyMaterial(hvMaterial* material, int pass = HV_PASS_DEFAULT);
  void unbindMaterial(hvMaterial* material);
  // The same for one pass of a multi-pass drawing.
  void applyMaterial(hvMaterial* material, const hvPassParams& params);
  void unbindMaterial(hvMaterial* material, const hvPassParams& params);

  // A mesh's geometry: bind its data once, draw it as often as wanted (with
  // the current transform and program; its instance count), then unbind.
  void bindMeshData(hvMesh* mesh);
  void drawMeshGeometry(hvMesh* mesh);
  void unbindMeshData();
  // count points from packed vec4 arrays (texCoords and colors may be null),
  // with the current transform, program and states (point sprites among
  // them).
  void drawPointArrays(const hvVector4* positions, const hvVector4* colors, const hvVector4* texCoords, int count);
  // Model transform for drawing a mesh's geometry by hand (after the camera
  // is applied); pop restores the camera's view.
  void pushModelTransform(const hvMatrix4& model);
  void popModelTransform();
  // The texture matrix of a unit (shaders read it as gl_TextureMatrix[unit],
  // e.g. to project eye-space points into a shadow map); reset: identity.
  void setTextureMatrix(int unit, const hvMatrix4& matrix);
  void resetTextureMatrix(int unit);
  // A textured rectangle covering a width × height viewport, texture
  // coordinates 0..1, drawn with whatever program and textures are bound.
  void drawScreenQuad(int width, int height);

  // Overlay: 2-D pixel coordinates from the window's top-left, no depth, no
  // lighting, alpha blending. Fonts draw between begin and end.
  void beginOverlay();
  void endOverlay();
  // Makes the font in the current window: name and size are kept; the glyphs
  // are the engine's own bitmap font, scaled by whole pixels from size 14 on.
  bool createFont(hvFont& font, const char* name, int size);
  // Draws font.text at (font.x, font.y) in font.color.
  void drawFont(const hvFont& font);
  void releaseFont(hvFont& font);
  // Width and height in pixels of a text drawn with the font.
  static void measureText(const hvFont& font, const char* text, int& width, int& height);
};

} // namespace Halvio_nsp
