// Placed objects, cameras, lights, HUDs, background images and scenes.

#include "halvrend/hvScene.h"

#include "halvrend/hvGpuShader.h"
#include "halvrend/hvModel.h"
#include "halvrend/hvRenderer.h"
#include "halvrend/hvSkybox.h"
#include "hvInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Halvio_nsp {

// ---- objects -------------------------------------------------------------------

hvMatrix4 hvObject::getAbsoluteTransform() const {
  // The rightmost factor acts first: a vertex is turned about x, then y, then z, and moved last,
  // so the object spins about its own origin and not the world's.
  return hvMatrix4::translation(m_position.x, m_position.y, m_position.z) * hvMatrix4::rotation(2, m_rotation.z) *
         hvMatrix4::rotation(1, m_rotation.y) * hvMatrix4::rotation(0, m_rotation.x);
}

// Angles stay within one turn so that long runs keep their precision.
void hvObject::update(float dt) {
  // m_spin is in degrees per unit of dt. 350 degrees plus a step of 20 gives 10; fmod keeps the
  // sign, so -370 becomes -10.
  m_rotation.x = std::fmod(m_rotation.x + m_spin.x * dt, 360.0f);
  m_rotation.y = std::fmod(m_rotation.y + m_spin.y * dt, 360.0f);
  m_rotation.z = std::fmod(m_rotation.z + m_spin.z * dt, 360.0f);
}

// The base object has nothing to show. Skyboxes and background images are drawn through this
// virtual call, whereas scene meshes go through drawPass.
void hvObject::draw(float) {}

// ---- cameras -------------------------------------------------------------------

hvCamera::hvCamera(const char* name, float fov, float aspect, float zNear, float zFar)
    : hvTripod(HV_RES_CAMERA, name), m_fov(fov), m_aspect(aspect), m_near(zNear), m_far(zFar) {
  // Looks down the negative z axis from the origin until setViewParams or setLookAtPoint says
  // otherwise.
  m_target = hvVector4(0, 0, -1, 1);
}

// Stored only; GL sees the rectangle when apply runs.
void hvCamera::setViewport(int x, int y, int width, int height) {
  m_viewport[0] = x;
  m_viewport[1] = y;
  m_viewport[2] = width;
  m_viewport[3] = height;
}

void hvCamera::getViewport(int& x, int& y, int& width, int& height) const {
  x = m_viewport[0];
  y = m_viewport[1];
  width = m_viewport[2];
  height = m_viewport[3];
}

void hvCamera::setProjPerspParams(float fovYDegrees, float aspect, float zNear, float zFar) {
  m_fov = fovYDegrees;
  m_aspect = aspect;
  m_near = zNear;
  m_far = zFar;
}

void hvCamera::setViewParams(const hvVector4& eye, const hvVector4& target, const hvVector4& up) {
  setPosition(eye.x, eye.y, eye.z);
  setLookAtPoint(target.x, target.y, target.z);
  setUpVector(up.x, up.y, up.z);
}

hvMatrix4 hvCamera::getViewMatrix() const { return hvMatrix4::lookAt(m_position, m_target, m_up); }

hvMatrix4 hvCamera::getProjectionMatrix() const {
  // The projection divides by the aspect ratio, so zero or a negative value is replaced by 1, a
  // square view.
  return hvMatrix4::perspective(m_fov, m_aspect > 0.0f ? m_aspect : 1.0f, m_near, m_far);
}

// Leaves the view matrix in the modelview slot with that mode selected. Run it before lights and
// objects, which build on that matrix.
void hvCamera::apply() {
  hvRenderer::getInstance()->setViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(getProjectionMatrix().m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(getViewMatrix().m);
}

// ---- lights --------------------------------------------------------------------

hvLight::hvLight(const char* name) : hvTripod(HV_RES_LIGHT, name) {}

void hvLight::apply(int index) {
  // Fixed-function GL guarantees eight lights, numbered 0 to 7; other indices are ignored.
  if (index < 0 || index > 7) return;
  GLenum l = GL_LIGHT0 + index;
  glEnable(l);
  glLightfv(l, GL_AMBIENT, &m_ambient.x);
  glLightfv(l, GL_DIFFUSE, &m_diffuse.x);
  glLightfv(l, GL_SPECULAR, &m_specular.x);
  // The 1 in w makes this a point light at a position, where 0 would mean a direction. GL
  // transforms the position by the modelview matrix of this moment, so the camera's view must be
  // loaded and no object transform pushed.
  const float pos[4] = {m_position.x, m_position.y, m_position.z, 1.0f};
  glLightfv(l, GL_POSITION, pos);
}

void hvLight::disable(int index) {
  if (index >= 0 && index <= 7) glDisable(GL_LIGHT0 + index);
}

// These values and the matrices from setShadowMatrices are stored separately; setting one does not
// recompute the other.
void hvLight::setShadowProjection(float fovYDegrees, float zNear, float zFar) {
  m_shadowFov = fovYDegrees;
  m_shadowNear = zNear;
  m_shadowFar = zFar;
}

void hvLight::setShadowMatrices(const hvMatrix4& view, const hvMatrix4& projection) {
  m_shadowView = view;
  m_shadowProjection = projection;
}

// ---- HUDs and background images ------------------------------------------------

namespace {

// A rectangle in a pixel projection with its material, depth ignored.
void drawFlatRect(hvMaterial* material, float left, float bottom, float right, float top, float viewW, float viewH,
                  bool centred) {
  hvRenderer* r = hvRenderer::getInstance();
  // Tested once, so that applying and unbinding the material stay paired. Without a live material
  // the rectangle is still drawn, in plain state.
  bool live = hvResource::isLive(material);
  if (live) r->applyMaterial(material);
  // Must follow applyMaterial, which sets these same states from the material and would undo the
  // change.
  r->disable(HV_STATE_DEPTH_TEST);
  r->disable(HV_STATE_DEPTH_WRITE);
  r->disable(HV_STATE_CULL_FACE);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  // For a view of 800 by 600, the centred form runs from -400 to 400 and -300 to 300; the other
  // runs from 0 to 800 and 0 to 600 with the origin at the bottom left.
  hvMatrix4 proj = centred ? hvMatrix4::ortho(-viewW * 0.5f, viewW * 0.5f, -viewH * 0.5f, viewH * 0.5f, -1, 1)
                           : hvMatrix4::ortho(0, viewW, 0, viewH, -1, 1);
  glLoadMatrixf(proj.m);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor4f(1, 1, 1, 1);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0); glVertex2f(left, bottom);
  glTexCoord2f(1, 0); glVertex2f(right, bottom);
  glTexCoord2f(1, 1); glVertex2f(right, top);
  glTexCoord2f(0, 1); glVertex2f(left, top);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  if (live) r->unbindMaterial(material);
  // Meshes drawn next rely on depth, and a clear would skip the depth buffer while its writing is
  // off.
  r->enable(HV_STATE_DEPTH_TEST);
  r->enable(HV_STATE_DEPTH_WRITE);
}

hvMaterial* ownMaterial(const char* objectName, const char* tag) {
  char name[160];
  // An object "panel" with the tag "hud" gets "panel_hud_mat"; a null or empty name becomes
  // "unnamed". Results longer than 159 characters are cut off.
  snprintf(name, sizeof(name), "%s_%s_mat", objectName && objectName[0] ? objectName : "unnamed", tag);
  hvMaterial* m = hvMaterialMgr::createMaterial(name);
  // The flat rectangle is drawn without normals of its own, so lighting would give it an arbitrary
  // brightness.
  if (m) m->setRenderState(HV_STATE_LIGHTING, false);
  return m;
}

} // namespace

hvHud::hvHud(const char* name, int width, int height, hvMaterial* material)
    : hvObject(HV_RES_HUD, name), m_width(width), m_height(height), m_material(material) {}

// The position is the panel's centre, in pixels from the middle of the viewport with y upwards. A
// panel 200 wide at x = 300 spans 200 to 400 and so touches the right edge of a view 800 wide.
void hvHud::draw(float) {
  int vx, vy, vw, vh;
  hvRenderer::getInstance()->getViewport(vx, vy, vw, vh);
  float hw = m_width * 0.5f, hh = m_height * 0.5f;
  drawFlatRect(m_material, m_position.x - hw, m_position.y - hh, m_position.x + hw, m_position.y + hh,
               static_cast<float>(vw), static_cast<float>(vh), true);
}

// Shares its kind with hvHud, so the kind alone cannot tell the two apart; drawPre uses a
// dynamic_cast for that.
hvBkgImage::hvBkgImage(const char* name, int width, int height, hvMaterial* material)
    : hvObject(HV_RES_HUD, name), m_width(width), m_height(height), m_material(material) {}

void hvBkgImage::draw(float) {
  // The projection is given the image's own size, so the picture fills the viewport whatever its
  // dimensions; the object's position plays no part.
  float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
  drawFlatRect(m_material, 0, 0, w, h, w, h, false);
}

// ---- scenes --------------------------------------------------------------------

struct hvScene::Impl {
  // Borrowed pointers in the order they were added. Objects can be killed while still listed, so
  // code must test isLive before using one.
  std::vector<hvObject*> objects;
  std::vector<hvObject*> drawList; // meshes in draw order, made by prepare()
  hvCamera* camera = nullptr;
  // Cleared when objects are added or removed, which makes drawObjects rebuild the draw list.
  bool prepared = false;
};

hvScene::hvScene(const char* name) : hvResource(HV_RES_SCENE, name), m_impl(new Impl) {}
// Frees the lists, not the objects in them, which may belong to other scenes as well.
hvScene::~hvScene() { delete m_impl; }

void hvScene::addObject(hvObject* object) {
  if (!object) return;
  if (object->getKind() == HV_RES_MODEL) {
    const hvModel* model = static_cast<const hvModel*>(object);
    // A model is replaced by the meshes it has at this moment and is not stored itself. Meshes it
    // gains later must be added separately, and removeObject has to be given the meshes.
    for (int i = 0; i < model->getNumMeshes(); ++i) addObject(model->getMesh(i));
    return;
  }
  // A second entry would update and draw the object twice per frame. The search is linear, so
  // adding many objects costs more as the scene grows.
  if (std::find(m_impl->objects.begin(), m_impl->objects.end(), object) != m_impl->objects.end()) return;
  m_impl->objects.push_back(object);
  m_impl->prepared = false;
}

// Compares pointers without following them, so an object that has already been killed can still be
// taken out.
bool hvScene::removeObject(hvObject* object) {
  auto& o = m_impl->objects;
  auto it = std::find(o.begin(), o.end(), object);
  if (it == o.end()) return false;
  o.erase(it);
  m_impl->prepared = false;
  return true;
}

// Killed objects still count until the next update drops them.
int hvScene::getObjectCount() const { return static_cast<int>(m_impl->objects.size()); }

hvObject* hvScene::getObject(int index) const {
  if (index < 0 || index >= getObjectCount()) return nullptr;
  return m_impl->objects[static_cast<size_t>(index)];
}

int hvScene::getTriangleCount() const {
  int n = 0;
  for (hvObject* o : m_impl->objects)
    if (hvResource::isLive(o) && o->getKind() == HV_RES_MESH) n += static_cast<hvMesh*>(o)->getNumFaces();
  return n;
}

// Returns false and leaves both corners untouched when no live mesh has vertices.
bool hvScene::getBounds(hvVector4& minCorner, hvVector4& maxCorner) const {
  bool any = false;
  for (hvObject* o : m_impl->objects) {
    if (!hvResource::isLive(o) || o->getKind() != HV_RES_MESH) continue;
    hvMesh* m = static_cast<hvMesh*>(o);
    if (!m->getNumVertices()) continue;
    hvVector4 lo, hi;
    m->getBounds(lo, hi);
    hvMatrix4 t = m->getAbsoluteTransform();
    // The three bits of c choose the corner: 5, binary 101, takes hi.x, lo.y and hi.z. Eight
    // corners are needed because rotation can make another one outermost; the result encloses the
    // meshes but may be larger than the tightest box.
    for (int c = 0; c < 8; ++c) {
      hvVector4 p = t.transform(hvVector4((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z, 1));
      // The first corner seeds both results, so no artificial starting value can end up in the
      // box.
      if (!any) {
        minCorner = maxCorner = p;
        any = true;
        continue;
      }
      minCorner.x = std::fmin(minCorner.x, p.x); maxCorner.x = std::fmax(maxCorner.x, p.x);
      minCorner.y = std::fmin(minCorner.y, p.y); maxCorner.y = std::fmax(maxCorner.y, p.y);
      minCorner.z = std::fmin(minCorner.z, p.z); maxCorner.z = std::fmax(maxCorner.z, p.z);
    }
  }
  return any;
}

// Objects freed since they were added (with a kill call) are dropped here.
void hvScene::update(float dt) {
  auto& o = m_impl->objects;
  o.erase(std::remove_if(o.begin(), o.end(), [](hvObject* x) { return !hvResource::isLive(x); }), o.end());
  // An update must not add objects to this scene or remove them, as changing the vector would
  // invalidate this loop.
  for (hvObject* x : o) x->update(dt);
}

// The camera is remembered for beginFrame and may be null, in which case the matrices stay as they
// are. Call this again after changing a material's draw order, since that does not clear the
// prepared flag.
void hvScene::prepare(hvCamera* camera) {
  m_impl->camera = camera;
  auto& list = m_impl->drawList;
  list.clear();
  for (hvObject* o : m_impl->objects)
    if (hvResource::isLive(o) && o->getKind() == HV_RES_MESH) list.push_back(o);
  // Lower orders draw first, and a mesh without a live material counts as 0. The sort is stable:
  // A, B and C with orders 0, 10 and 0 come out as A, C, B.
  std::stable_sort(list.begin(), list.end(), [](hvObject* a, hvObject* b) {
    hvMaterial* ma = static_cast<hvMesh*>(a)->getMaterial();
    hvMaterial* mb = static_cast<hvMesh*>(b)->getMaterial();
    int oa = hvResource::isLive(ma) ? ma->getDrawOrder() : 0;
    int ob = hvResource::isLive(mb) ? mb->getDrawOrder() : 0;
    return oa < ob;
  });
  m_impl->prepared = true;
}

// The parts can also be called separately, for instance to run drawObjects for several passes
// between one drawPre and one drawPost.
void hvScene::draw(float dt) {
  drawPre(dt);
  drawObjects(dt);
  drawPost(dt);
}

// Skyboxes come first, then background images, whose rectangles leave depth untouched so that
// meshes cover them. Lights come last and stay on until drawPost.
void hvScene::drawPre(float dt) {
  for (hvObject* o : m_impl->objects)
    if (hvResource::isLive(o) && o->getKind() == HV_RES_SKYBOX) o->draw(dt);
  for (hvObject* o : m_impl->objects)
    if (hvResource::isLive(o) && dynamic_cast<hvBkgImage*>(o)) o->draw(dt);
  // Advances for lights alone, so GL light numbers have no gaps. The first eight live lights in
  // insertion order are used and later ones are skipped.
  int index = 0;
  for (hvObject* o : m_impl->objects)
    if (hvResource::isLive(o) && o->getKind() == HV_RES_LIGHT && index < 8)
      static_cast<hvLight*>(o)->apply(index++);
}

void hvScene::drawObjects(float dt, int pass) {
  hvPassParams params;
  params.pass = pass;
  drawObjects(dt, params);
}

void hvScene::drawObjects(float, const hvPassParams& params) {
  // Rebuilds the list after an addition or removal, keeping the camera given last.
  if (!m_impl->prepared) prepare(m_impl->camera);
  for (hvObject* o : m_impl->drawList)
    if (hvResource::isLive(o)) static_cast<hvMesh*>(o)->drawPass(params);
}

void hvScene::drawPost(float) {
  // Switches off all eight, however many this scene used, so that the next scene does not inherit
  // lights.
  for (int i = 0; i < 8; ++i) hvLight::disable(i);
}

// The order matters: the renderer first opens the write masks, then the clear colour is set and
// used, and the camera then loads viewport and matrices for drawing.
void hvScene::beginFrame() {
  hvRenderer* r = hvRenderer::getInstance();
  r->beginFrame();
  r->setClearColor(m_bkg.x, m_bkg.y, m_bkg.z, m_bkg.w);
  r->clear();
  if (hvResource::isLive(m_impl->camera)) m_impl->camera->apply();
}

void hvScene::endFrame() { hvRenderer::getInstance()->endFrame(); }

// ---- managers ------------------------------------------------------------------

hvScene* hvSceneMgr::createScene(const char* name) { return adoptIntoCurrent(new hvScene(name), "scene"); }

// The objects listed in the scene live on and must be destroyed through their own managers.
bool hvSceneMgr::destroyScene(hvScene* scene) { return releaseLive(scene, HV_RES_SCENE); }

hvCamera* hvCameraMgr::createCameraPerspective(const char* name, float fovYDegrees, float aspect, float zNear,
                                               float zFar) {
  return adoptIntoCurrent(new hvCamera(name, fovYDegrees, aspect, zNear, zFar), "camera");
}

hvLight* hvLightMgr::createLightPoint(const char* name) { return adoptIntoCurrent(new hvLight(name), "light"); }

hvMesh* hvObjectMgr::createMesh(const char* name) { return adoptIntoCurrent(new hvMesh(name), "mesh"); }

hvMesh* hvObjectMgr::createGrid(const char* name, float width, float depth, int subdivisions) {
  hvMesh* m = createMesh(name);
  if (!m) return nullptr;
  m->buildGrid(width, depth, subdivisions);
  // Lines stay unlit and untextured: a grid is a reference, drawn in its
  // vertex colour.
  char matName[160];
  // A grid named "floor" gets the material "floor_grid_mat"; a null name leaves just the suffix.
  snprintf(matName, sizeof(matName), "%s_grid_mat", name ? name : "");
  hvMaterial* mat = hvMaterialMgr::createMaterial(matName);
  if (mat) mat->setRenderState(HV_STATE_LIGHTING, false);
  m->assignMaterialToFaces(mat);
  return m;
}

hvHud* hvObjectMgr::createHud(const char* name, int width, int height) {
  // The window is tested first so that ownMaterial runs only when one is current; otherwise the
  // panel is handed over without a material.
  if (!currentWindow()) return adoptIntoCurrent(new hvHud(name, width, height, nullptr), "HUD");
  return adoptIntoCurrent(new hvHud(name, width, height, ownMaterial(name, "hud")), "HUD");
}

hvBkgImage* hvObjectMgr::createBkgImage(const char* name, int width, int height) {
  if (!currentWindow()) return adoptIntoCurrent(new hvBkgImage(name, width, height, nullptr), "background image");
  return adoptIntoCurrent(new hvBkgImage(name, width, height, ownMaterial(name, "bkg")), "background image");
}

bool hvObjectMgr::killObject(hvObject* object) {
  if (!hvResource::isLive(object)) return false;
  hvResourceKind k = object->getKind();
  // Cameras, lights and scenes are refused here.
  if (k != HV_RES_MESH && k != HV_RES_HUD && k != HV_RES_SKYBOX && k != HV_RES_MODEL) return false;
  // The model's parts go first, because once the model is released it can no longer reach them.
  // Scenes still holding a killed object drop it at their next update.
  if (k == HV_RES_MODEL) static_cast<hvModel*>(object)->killParts();
  return releaseLive(object, k);
}

} // namespace Halvio_nsp
