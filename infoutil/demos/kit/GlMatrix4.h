#pragma once
// The renderer kit's 4 x 4 matrix: 16 floats in OpenGL's column-major order
// (element 4c + r is column c, row r; the translation is in 12, 13, 14).

class GlMatrix4 {
public:
  GlMatrix4() = default;  // all zeros

  // The projection of glOrtho for these planes.
  void setOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
  // The view matrix of gluLookAt. A zero-length axis stays the zero vector.
  void setLookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
                 float upY, float upZ);
  // The projection of gluPerspective (vertical field of view in degrees).
  void setPerspective(float fovYDegrees, float aspect, float zNear, float zFar);
  void setIdentity();
  // Rotation about the x, y or z axis by degrees (column vectors).
  void setRotation(float degrees, int axis);
  // destination = this x right (right acts first on a column vector);
  // destination may be this or right.
  GlMatrix4& multiply(GlMatrix4& destination, const GlMatrix4& right) const;

  float m[16] = {};
};
