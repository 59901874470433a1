#pragma once
// Scenes and what they hold: cameras, point lights, HUDs and background
// images, and the managers that make them (and meshes) in the current render
// window.

#include "halvrend/hvMaterial.h"
#include "halvrend/hvMesh.h"
#include "halvrend/hvObject.h"

namespace Halvio_nsp {

class hvModel;
class hvSkybox;

class HALVREND_API hvCamera : public hvTripod {
public:
  void setViewport(int x, int y, int width, int height);
  void getViewport(int& x, int& y, int& width, int& height) const;
  void setProjPerspParams(float fovYDegrees, float aspect, float zNear, float zFar);
  // Eye, target and up (w ignored).
  void setViewParams(const hvVector4& eye, const hvVector4& target, const hvVector4& up);
  hvMatrix4 getViewMatrix() const;
  hvMatrix4 getProjectionMatrix() const;
  float getFov() const { return m_fov; }
  float getAspect() const { return m_aspect; }
  float getNear() const { return m_near; }
  float getFar() const { return m_far; }
  // Viewport, projection and view onto the current context.
  void apply();

  // Internal: made by hvCameraMgr only.
  hvCamera(const char* name, float fov, float aspect, float zNear, float zFar);

private:
  float m_fov, m_aspect, m_near, m_far;
  int m_viewport[4] = {0, 0, 1, 1};
};

class HALVREND_API hvLight : public hvTripod {
public:
  void setAmbient(float r, float g, float b, float a) { m_ambient = hvVector4(r, g, b, a); }
  void setDiffuse(float r, float g, float b, float a) { m_diffuse = hvVector4(r, g, b, a); }
  void setSpecular(float r, float g, float b, float a) { m_specular = hvVector4(r, g, b, a); }
  hvVector4 getAmbient() const { return m_ambient; }
  hvVector4 getDiffuse() const { return m_diffuse; }
  hvVector4 getSpecular() const { return m_specular; }
  // Switches the light on as fixed-function light `index` (0..7), positioned
  // with the model-view matrix current at the call (the camera's view).
  void apply(int index);
  static void disable(int index);

  // Shadows cast by the light: the projection of its shadow map (the aspect
  // is the map's), and the view and projection its last shadow-map pass
  // drew with, for the lit pass to project into the map.
  void setShadowProjection(float fovYDegrees, float zNear, float zFar);
  float getShadowFov() const { return m_shadowFov; }
  float getShadowNear() const { return m_shadowNear; }
  float getShadowFar() const { return m_shadowFar; }
  void setShadowMatrices(const hvMatrix4& view, const hvMatrix4& projection);
  const hvMatrix4& getShadowViewMatrix() const { return m_shadowView; }
  const hvMatrix4& getShadowProjectionMatrix() const { return m_shadowProjection; }

  // Internal: made by hvLightMgr only.
  explicit hvLight(const char* name);

private:
  hvVector4 m_ambient{0.0f, 0.0f, 0.0f, 1.0f};
  hvVector4 m_diffuse{1.0f, 1.0f, 1.0f, 1.0f};
  hvVector4 m_specular{1.0f, 1.0f, 1.0f, 1.0f};
  float m_shadowFov = 90.0f, m_shadowNear = 1.0f, m_shadowFar = 1000.0f;
  hvMatrix4 m_shadowView, m_shadowProjection;
};

// A rectangle drawn over the frame, in HUD coordinates: origin at the window
// centre, y up, one unit a pixel. Its own material starts with lighting off.
class HALVREND_API hvHud : public hvObject {
public:
  void setSize(int width, int height) { m_width = width; m_height = height; }
  // Centre of the rectangle.
  void setPosition2D(int x, int y) { setPosition(static_cast<float>(x), static_cast<float>(y), 0.0f); }
  hvMaterial* getMaterial() const { return m_material; }
  void setMaterial(hvMaterial* material) { m_material = material; }
  void draw(float dt) override;

  hvHud(const char* name, int width, int height, hvMaterial* material);

private:
  int m_width, m_height;
  hvMaterial* m_material;
};

// An image over the whole window behind everything else, drawn by the scene
// before its objects.
class HALVREND_API hvBkgImage : public hvObject {
public:
  void setSize(int width, int height) { m_width = width; m_height = height; }
  hvMaterial* getMaterial() const { return m_material; }
  void setMaterial(hvMaterial* material) { m_material = material; }
  void draw(float dt) override;

  hvBkgImage(const char* name, int width, int height, hvMaterial* material);

private:
  int m_width, m_height;
  hvMaterial* m_material;
};

class HALVREND_API hvScene : public hvResource {
public:
  void setBkgColor(float r, float g, float b, float a) { m_bkg = hvVector4(r, g, b, a); }
  hvVector4 getBkgColor() const { return m_bkg; }

  // The scene lists objects; it does not own them (their render window does).
  void addObject(hvObject* object);
  bool removeObject(hvObject* object);
  int getObjectCount() const;
  hvObject* getObject(int index) const;
  // Faces of every mesh in the scene.
  int getTriangleCount() const;
  // Axis-aligned bounds of every mesh in world space; false when there is no
  // mesh.
  bool getBounds(hvVector4& minCorner, hvVector4& maxCorner) const;

  // Advances every object (auto-spin) by dt seconds.
  void update(float dt);
  // Draw order (materials' order) and the camera of the next draws.
  void prepare(hvCamera* camera);
  // The whole scene: drawPre, the meshes, drawPost. HUDs are drawn by their
  // own updateAndDraw, not here.
  void draw(float dt);
  // Skyboxes and background images, then the lights switched on.
  void drawPre(float dt);
  void drawObjects(float dt, int pass = HV_PASS_DEFAULT);
  // The meshes for one pass of a multi-pass drawing, in the prepared order
  // with the prepared camera's draw list.
  void drawObjects(float dt, const hvPassParams& params);
  // Lights switched off.
  void drawPost(float dt);
  // A frame of the scene's own: begins the renderer's frame, clears to the
  // background colour and applies the prepared camera; endFrame ends it.
  void beginFrame();
  void endFrame();

  // Internal: made by hvSceneMgr only.
  explicit hvScene(const char* name);
  ~hvScene() override;

private:
  struct Impl;
  Impl* m_impl;
  hvVector4 m_bkg{0.0f, 0.0f, 0.0f, 1.0f};
};

class HALVREND_API hvSceneMgr {
public:
  static hvScene* createScene(const char* name);
  static bool destroyScene(hvScene* scene);
};

class HALVREND_API hvCameraMgr {
public:
  // Viewport 1 × 1 until set; eye at the origin looking down -z.
  static hvCamera* createCameraPerspective(const char* name, float fovYDegrees, float aspect,
                                           float zNear, float zFar);
};

class HALVREND_API hvLightMgr {
public:
  static hvLight* createLightPoint(const char* name);
};

// Meshes, grids, HUDs and background images of the current render window.
class HALVREND_API hvObjectMgr {
public:
  // An empty mesh (fill it with a builder).
  static hvMesh* createMesh(const char* name);
  static hvMesh* createGrid(const char* name, float width, float depth, int subdivisions);
  static hvHud* createHud(const char* name, int width, int height);
  static hvBkgImage* createBkgImage(const char* name, int width, int height);
  // A skybox without faces yet (hvSkybox.h).
  static hvSkybox* createSkybox(const char* name);
  // The meshes and materials of a model file (hvModel.h), the format told by
  // the path's extension (".3ds"). Null, with a trace line saying why, when
  // the file cannot be read or breaks its format; nothing is left behind.
  static hvModel* createAndLoadModel(const char* name, const char* path);
  // Frees a mesh, HUD, background image, skybox or model (with its meshes
  // and materials); false for anything else.
  static bool killObject(hvObject* object);
};

} // namespace Halvio_nsp
