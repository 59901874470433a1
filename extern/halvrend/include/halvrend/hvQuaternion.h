#pragma once
// Unit quaternions for orientations, kept in an hvVector4 as (x, y, z, w):
// compact enough to send many of them to a shader as vec4 uniforms, which
// rebuilds the rotation matrix per vertex.

#include <cmath>

#include "halvrend/hvMath.h"

namespace Halvio_nsp {

// Hamilton product a × b: rotating by the result rotates by b, then by a.
inline hvVector4 hvQuaternionMultiply(const hvVector4& a, const hvVector4& b) {
  return hvVector4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                   a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// The orientation of Euler angles in degrees, turned about x, then y, then z:
// the same orientation as an hvObject's setRotation (z × y × x).
inline hvVector4 hvQuaternionFromEuler(float xDegrees, float yDegrees, float zDegrees) {
  const float hx = hvDegToRad(xDegrees) * 0.5f, hy = hvDegToRad(yDegrees) * 0.5f, hz = hvDegToRad(zDegrees) * 0.5f;
  const hvVector4 qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
  const hvVector4 qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
  const hvVector4 qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
  return hvQuaternionMultiply(qz, hvQuaternionMultiply(qy, qx));
}

// The rotation matrix of a unit quaternion (no translation).
inline hvMatrix4 hvQuaternionToMatrix(const hvVector4& q) {
  hvMatrix4 r;
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.at(0, 0) = 1.0f - 2.0f * (yy + zz);
  r.at(0, 1) = 2.0f * (xy - wz);
  r.at(0, 2) = 2.0f * (xz + wy);
  r.at(1, 0) = 2.0f * (xy + wz);
  r.at(1, 1) = 1.0f - 2.0f * (xx + zz);
  r.at(1, 2) = 2.0f * (yz - wx);
  r.at(2, 0) = 2.0f * (xz - wy);
  r.at(2, 1) = 2.0f * (yz + wx);
  r.at(2, 2) = 1.0f - 2.0f * (xx + yy);
  return r;
}

} // namespace Halvio_nsp
