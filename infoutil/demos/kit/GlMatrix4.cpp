/*
 * Builds projection, view and rotation matrices for column vectors and multiplies them. Each
 * setter overwrites all sixteen elements, so transforms are combined with multiply and not by
 * calling setters in a row.
 */
#include "GlMatrix4.h"

#include <cmath>

namespace {

void normalise(float v[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Dividing by a zero length would spread NaN through the view matrix.
  if (length == 0.0f) return;
  for (int i = 0; i < 3; ++i) v[i] /= length;
}

void cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

void GlMatrix4::setIdentity() {
  // The diagonal sits at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void GlMatrix4::setOrtho(float left, float right, float bottom, float top, float zNear, float zFar) {
  setIdentity();
  m[0] = 2.0f / (right - left);
  m[5] = 2.0f / (top - bottom);
  m[10] = -2.0f / (zFar - zNear);
  m[12] = -(right + left) / (right - left);
  m[13] = -(top + bottom) / (top - bottom);
  m[14] = -(zFar + zNear) / (zFar - zNear);
}

void GlMatrix4::setLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
                          float upX, float upY, float upZ) {
  const float eye[3] = {eyeX, eyeY, eyeZ};
  const float up[3] = {upX, upY, upZ};
  // Points from the centre back to the eye, since the view looks down its negative z axis.
  float z[3] = {eyeX - centreX, eyeY - centreY, eyeZ - centreZ};
  normalise(z);
  float x[3];
  cross(up, z, x);
  normalise(x);
  float y[3];
  cross(z, x, y);
  for (int c = 0; c < 3; ++c) {
    // The axes go in as rows, which inverts the camera's rotation.
    m[4 * c + 0] = x[c];
    m[4 * c + 1] = y[c];
    m[4 * c + 2] = z[c];
    m[4 * c + 3] = 0.0f;
  }
  // Moves the eye itself to the origin.
  m[12] = -dot(x, eye);
  m[13] = -dot(y, eye);
  m[14] = -dot(z, eye);
  m[15] = 1.0f;
}

void GlMatrix4::setPerspective(float fovYDegrees, float aspect, float zNear, float zFar) {
  // Dividing by 360 gives half the angle in radians: 90 degrees becomes 45, whose tangent is 1, so
  // f is 1.
  const float f = 1.0f / std::tan(fovYDegrees * 3.14159265358979f / 360.0f);
  for (float& v : m) v = 0.0f;
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (zFar + zNear) / (zNear - zFar);
  m[11] = -1.0f;
  m[14] = 2.0f * zFar * zNear / (zNear - zFar);
}

void GlMatrix4::setRotation(float degrees, int axis) {
  setIdentity();
  const float a = degrees * 3.14159265358979f / 180.0f;
  const float c = std::cos(a), s = std::sin(a);
  // The two axes that turn, in right-handed order.
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;
  // For axis 2, i is 0 and j is 1, so a positive angle turns x towards y.
  m[4 * i + i] = c;
  m[4 * i + j] = s;
  m[4 * j + i] = -s;
  m[4 * j + j] = c;
}

GlMatrix4& GlMatrix4::multiply(GlMatrix4& destination, const GlMatrix4& right) const {
  // Summed apart, because writing straight into an aliased destination would spoil elements still
  // to be read.
  float out[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += m[4 * k + r] * right.m[4 * c + k];
      out[4 * c + r] = sum;
    }
  for (int i = 0; i < 16; ++i) destination.m[i] = out[i];
  return destination;
}
