/*
 * Does the engine's 3D arithmetic on hvVector4 values and 4x4 transforms, inline and with no
 * shared state. The matrix builders start from the identity and overwrite only the elements that
 * differ, so they depend on the default constructor. Vectors are treated as columns: transforms
 * chain by multiplication with the rightmost applied first, as in projection * view * model. The
 * view builder rests on the vector helpers, which work on x, y and z alone.
 */
#pragma once
// Vectors and 4x4 matrices of the engine. Matrices are column-major, as
// OpenGL reads them: element (row r, column c) is m[c * 4 + r].

#include <cmath>

#include "halvrend/hvUtils.h"

namespace Halvio_nsp {

constexpr float kHvPi = 3.14159265358979f;

inline float hvDegToRad(float degrees) { return degrees * (kHvPi / 180.0f); }

// With w = 0 the result is a direction: transform() multiplies the translation column by w, so
// translations leave it unchanged. A point needs w = 1.
inline hvVector4 hvVec3(float x, float y, float z) { return hvVector4(x, y, z, 0.0f); }
inline hvVector4 hvSub3(const hvVector4& a, const hvVector4& b) {
  return hvVector4(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}
// Ignores w, so points with w = 1 can be passed as they are.
inline float hvDot3(const hvVector4& a, const hvVector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline hvVector4 hvCross3(const hvVector4& a, const hvVector4& b) {
  return hvVector4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
inline float hvLength3(const hvVector4& a) { return std::sqrt(hvDot3(a, a)); }
// A zero vector stays zero.
inline hvVector4 hvNormalize3(const hvVector4& a) {
  float len = hvLength3(a);
  // Without this test a zero length would divide 0 by 0 and spread NaN into whatever uses the
  // result.
  if (len <= 0.0f) return hvVector4(0.0f, 0.0f, 0.0f, 0.0f);
  return hvVector4(a.x / len, a.y / len, a.z / len, 0.0f);
}

struct hvMatrix4 {
  float m[16];

  hvMatrix4() { setIdentity(); }

  void setIdentity() {
    // Indices 0, 5, 10 and 15 are the diagonal, which is the same in row or column order.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  }
  // Indices are not checked; both must be 0 to 3.
  float at(int row, int col) const { return m[col * 4 + row]; }
  float& at(int row, int col) { return m[col * 4 + row]; }

  // The product applies b first, then this matrix. It is built in a separate r, so a matrix may be
  // multiplied by itself.
  hvMatrix4 operator*(const hvMatrix4& b) const {
    hvMatrix4 r;
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row) {
        float s = 0.0f;
        for (int k = 0; k < 4; ++k) s += at(row, k) * b.at(k, c);
        r.at(row, c) = s;
      }
    return r;
  }
  // There is no division by w: after a perspective matrix the caller still has to divide x, y and
  // z by the returned w.
  hvVector4 transform(const hvVector4& v) const {
    return hvVector4(at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
                     at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
                     at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
                     at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w);
  }

  static hvMatrix4 translation(float x, float y, float z) {
    hvMatrix4 r;
    r.at(0, 3) = x;
    r.at(1, 3) = y;
    r.at(2, 3) = z;
    return r;
  }
  static hvMatrix4 scaling(float x, float y, float z) {
    hvMatrix4 r;
    r.at(0, 0) = x;
    r.at(1, 1) = y;
    r.at(2, 2) = z;
    return r;
  }
  // Rotation by degrees about one axis (0 x, 1 y, 2 z), counter-clockwise
  // when looking down the axis toward the origin.
  static hvMatrix4 rotation(int axis, float degrees) {
    hvMatrix4 r;
    float c = std::cos(hvDegToRad(degrees)), s = std::sin(hvDegToRad(degrees));
    // The other two axes in cyclic order, which keeps the sign of s right for each axis. For axis
    // 2, a = 0 and b = 1, so 90 degrees takes +x to +y; for axis 1, a = 2 and b = 0, so it takes
    // +z to +x.
    int a = (axis + 1) % 3, b = (axis + 2) % 3;
    r.at(a, a) = c;
    r.at(a, b) = -s;
    r.at(b, a) = s;
    r.at(b, b) = c;
    return r;
  }
  // Right-handed perspective projection onto OpenGL clip space (z -1..1).
  static hvMatrix4 perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    hvMatrix4 r;
    // Cotangent of half the vertical angle: 90 degrees gives about 1, and an aspect of 2 then
    // scales x by 0.5.
    float f = 1.0f / std::tan(hvDegToRad(fovYDegrees) * 0.5f);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    // zNear and zFar are positive distances along -z and must differ. With 1 and 3 this is -2 and
    // the next element -3: z = -1 gives -1 with w = 1, and z = -3 gives 3 with w = 3, so depths -1
    // and 1 after the division.
    r.at(2, 2) = (zFar + zNear) / (zNear - zFar);
    r.at(2, 3) = 2.0f * zFar * zNear / (zNear - zFar);
    r.at(3, 2) = -1.0f;
    // Clears the identity's 1 so that w becomes exactly -z.
    r.at(3, 3) = 0.0f;
    return r;
  }
  // Maps the box to -1..1 on each axis and leaves w alone. Opposite bounds must differ, since each
  // difference is a divisor.
  static hvMatrix4 ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    hvMatrix4 r;
    r.at(0, 0) = 2.0f / (right - left);
    r.at(1, 1) = 2.0f / (top - bottom);
    r.at(2, 2) = -2.0f / (zFar - zNear);
    r.at(0, 3) = -(right + left) / (right - left);
    r.at(1, 3) = -(top + bottom) / (top - bottom);
    r.at(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
  }
  // View matrix of an eye looking at target: the eye goes to the origin,
  // looking down -z with up along +y.
  static hvMatrix4 lookAt(const hvVector4& eye, const hvVector4& target, const hvVector4& up) {
    hvVector4 f = hvNormalize3(hvSub3(target, eye));
    // Normalized because up need not be perpendicular to f. An up parallel to f gives a zero s and
    // u, and the view then flattens x and y to 0.
    hvVector4 s = hvNormalize3(hvCross3(f, up));
    // Already of unit length, as s and f are perpendicular unit vectors.
    hvVector4 u = hvCross3(s, f);
    hvMatrix4 r;
    r.at(0, 0) = s.x; r.at(0, 1) = s.y; r.at(0, 2) = s.z;
    r.at(1, 0) = u.x; r.at(1, 1) = u.y; r.at(1, 2) = u.z;
    r.at(2, 0) = -f.x; r.at(2, 1) = -f.y; r.at(2, 2) = -f.z;
    // The last column moves the eye to the origin after the rotation. For an eye at (0, 0, 5)
    // looking at the origin, f is (0, 0, -1) and the z term is -5, so the target lands at z = -5.
    r.at(0, 3) = -hvDot3(s, eye);
    r.at(1, 3) = -hvDot3(u, eye);
    r.at(2, 3) = hvDot3(f, eye);
    return r;
  }
  // General inverse; a singular matrix gives the identity.
  hvMatrix4 inverse() const {
    const float* a = m;
    float inv[16];
    // inv collects the adjugate, the transposed signed cofactors. The formulas hold for row or
    // column storage alike, because the inverse of a transpose is the transpose of the inverse.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first four stored elements, reusing the cofactors just computed.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    hvMatrix4 r;
    // Only an exact zero counts as singular: a uniform scaling by 0.01 has a determinant near
    // 0.000001 and still has a valid inverse.
    if (det == 0.0f) return r;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
  }
};

} // namespace Halvio_nsp
