#pragma once
// Things placed in a scene: position, orientation, auto-spin, and the tripod
// (a position looking at a point) that cameras and lights stand on.

#include "halvrend/Halvio.h"
#include "halvrend/hvMath.h"

namespace Halvio_nsp {

class HALVREND_API hvObject : public hvResource {
public:
  void setPosition(float x, float y, float z) { m_position = hvVector4(x, y, z, 1.0f); }
  hvVector4 getPosition() const { return m_position; }
  // Orientation in degrees about x, then y, then z.
  void setRotation(float x, float y, float z) { m_rotation = hvVector4(x, y, z, 0.0f); }
  hvVector4 getRotation() const { return m_rotation; }
  // Degrees per second added to the orientation by update().
  void setAutoSpinAngles(float x, float y, float z) { m_spin = hvVector4(x, y, z, 0.0f); }
  hvVector4 getAutoSpinAngles() const { return m_spin; }
  // Object to world: translation × rotation about z × y × x.
  hvMatrix4 getAbsoluteTransform() const;

  // Advances the object by dt seconds.
  virtual void update(float dt);
  // Draws the object with the current camera; nothing for objects that are
  // not drawn (cameras, lights).
  virtual void draw(float dt);
  void updateAndDraw(float dt) {
    update(dt);
    draw(dt);
  }

protected:
  hvObject(hvResourceKind kind, const char* name) : hvResource(kind, name) {}
  hvVector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
  hvVector4 m_rotation{0.0f, 0.0f, 0.0f, 0.0f};
  hvVector4 m_spin{0.0f, 0.0f, 0.0f, 0.0f};
};

class HALVREND_API hvTripod : public hvObject {
public:
  void setLookAtPoint(float x, float y, float z) { m_target = hvVector4(x, y, z, 1.0f); }
  hvVector4 getLookAtPoint() const { return m_target; }
  void setUpVector(float x, float y, float z) { m_up = hvVector4(x, y, z, 0.0f); }
  hvVector4 getUpVector() const { return m_up; }
  // Unit vector from the position toward the look-at point (w = 0).
  hvVector4 getDirection() const { return hvNormalize3(hvSub3(m_target, m_position)); }

protected:
  hvTripod(hvResourceKind kind, const char* name) : hvObject(kind, name) {}
  hvVector4 m_target{0.0f, 0.0f, 0.0f, 1.0f};
  hvVector4 m_up{0.0f, 1.0f, 0.0f, 0.0f};
};

} // namespace Halvio_nsp
