#pragma once
// Render targets: framebuffers whose colour buffers (one or more, 8-bit or
// float) and depth are textures the next pass samples. Depth targets have
// only a depth texture, sampled with depth comparison for shadow maps.
// They belong to the render window current when they are made.

#include "halvrend/Halvio.h"

namespace Halvio_nsp {

enum hvRenderTargetFormat { HV_RT_RGBA8, HV_RT_RGBA16F, HV_RT_RGBA32F };

constexpr int kHvMaxColorBuffers = 4;

class HALVREND_API hvRenderTarget : public hvResource {
public:
  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }
  int getNumColorBuffers() const { return m_colorCount; }
  bool hasDepth() const { return m_depth != 0; }
  unsigned getColorTextureGLId(int buffer) const;
  unsigned getDepthTextureGLId() const { return m_depth; }
  // True when the driver accepts the framebuffer as made.
  bool isComplete() const { return m_complete; }

  // Draws go into the target (every colour buffer) with a viewport of its
  // size; deactivate returns to the window and its earlier viewport.
  void activate();
  void deactivate();
  // A colour buffer or the depth as a texture on a unit; compare: depth
  // comparison (lookups give the share of samples passing "less or equal").
  void bindColorTexture(int buffer, int unit);
  void bindDepthTexture(int unit, bool compare);
  // Unbinds the 2-D texture of a unit.
  static void unbindTexture(int unit);

  // Internal: made by hvRenderTargetMgr only.
  hvRenderTarget(const char* name, int width, int height, int colorBuffers, int format, bool depth);
  ~hvRenderTarget() override;

private:
  friend class hvRenderTargetMgr;
  bool build();
  int m_width, m_height, m_colorCount, m_format;
  bool m_wantDepth;
  unsigned m_fbo = 0;
  unsigned m_color[kHvMaxColorBuffers] = {};
  unsigned m_depth = 0;
  bool m_complete = false;
  bool m_active = false;
  int m_savedViewport[4] = {};
  int m_savedFbo = 0;
};

class HALVREND_API hvRenderTargetMgr {
public:
  // colorBuffers 1 .. kHvMaxColorBuffers in format, with a depth texture
  // when depth is true. Null (traced) without framebuffer support, with
  // more colour buffers than the context draws to, or when the driver does
  // not accept the framebuffer.
  static hvRenderTarget* createRenderTarget(const char* name, int width, int height, int colorBuffers, int format,
                                            bool depth);
  // A depth-only target for shadow maps.
  static hvRenderTarget* createDepthTarget(const char* name, int width, int height);
  static bool killRenderTarget(hvRenderTarget* target);
  // Frees every render target of the current render window.
  static void killAllRenderTargets();
};

} // namespace Halvio_nsp
