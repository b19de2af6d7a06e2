#pragma once
// The geometry of the game code. World convention: y is up, a heading of 0
// looks along -z (heading a, pitch b look along (sin a cos b, sin b,
// -cos a cos b)); 128 units make a metre and 256 a map cell. Camera angles
// are degrees, the matrix constructors take radians. Matrices are 16 floats
// in OpenGL's column-major order. Plain 32-bit float code without
// allocation, safe on any thread. Degenerate input (zero areas, lengths or
// extents) gives finite results, never NaN.

#include <cmath>

namespace Math {

inline constexpr float kPi = 3.1415927f;

struct Vector2 {
  float x = 0, y = 0;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(const Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vector3 operator*(float s, const Vector3& a) { return a * s; }
inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float LengthSquared(const Vector3& a) { return Dot(a, a); }
inline float Length(const Vector3& a) { return std::sqrt(Dot(a, a)); }

struct Matrix4x4 {
  float m[16] = {};

  // Each fills all 16 elements. Right-handed rotations for column vectors:
  // a positive angle about x turns +y toward +z.
  void RotationX(float radians);
  void RotationY(float radians);
  void RotationZ(float radians);
  void Scale(float x, float y, float z);
  void Translation(float x, float y, float z);
  void Orthographic(float left, float right, float bottom, float top, float zNear, float zFar);
  // Field-of-view values in degrees; the aspect is their ratio.
  void Perspective(float zNear, float zFar, float horizontalFov, float verticalFov);

  // out[4i + j] = sum over k of a[4i + k] b[4k + j]: as column-major
  // transforms, a is applied first, then b. `out` may be `a` or `b`.
  static void Multiply(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out);
  // The point through the matrix of four columns: (X/W, Y/W, Z/W) of
  // column 0 x + column 1 y + column 2 z + column 3.
  static Vector3 TransformPoint(const Matrix4x4& matrix, float x, float y, float z);
  // The general inverse, by cofactors over the determinant; false, with
  // `out` unchanged, when the determinant is exactly 0. `out` may be `m`.
  static bool Inverse(const Matrix4x4& m, Matrix4x4& out);
};

// n . p - d > 0 on the inner side.
struct Plane {
  Vector3 n;
  float d = 0;
};

// The plane through three points, its normal (p1 - p0) x (p2 - p0) made
// (nearly) unit length; a zero normal for points on one line.
inline Plane PlaneFromPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
  Vector3 n = Cross(p1 - p0, p2 - p0);
  n = n * (1.0f / (Length(n) + 1.1920929e-7f));  // FLT_EPSILON
  return {n, Dot(n, p0)};
}

// Tests the segment from `origin` to `hit` against triangle a, b, c; when it
// crosses the triangle, `hit` moves to the crossing point and the answer is
// true. `direction` points from `origin` toward `hit`. Either winding is hit.
// Inline, as the frustum's sphere test below: the shots and collisions call
// them once a face in their loops, where a call costs as much as the test.
inline bool IntersectTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& origin,
                              const Vector3& direction, Vector3& hit) {
  const Plane plane = PlaneFromPoints(a, b, c);
  const Vector3& n = plane.n;
  const float t0 = Dot(n, origin - a);
  const float t1 = Dot(n, hit - a);
  if (t0 * t1 > -1.0f) return false;  // one side, or an end within the tolerance
  const float k = Dot(n, direction);
  if (k == 0.0f) return false;
  const Vector3 p = origin + direction * std::fabs(t0 / k);
  if (Dot(Cross(b - a, p - a), n) < 0.0f) return false;
  if (Dot(Cross(c - b, p - b), n) < 0.0f) return false;
  if (Dot(Cross(a - c, p - c), n) < 0.0f) return false;
  if (!(LengthSquared(origin - hit) > LengthSquared(origin - p))) return false;
  hit = p;
  return true;
}

// The point of triangle a, b, c taken as nearest to p (from the projections
// of p on the edges a-b and a-c).
Vector3 ClosestPointOnTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& p);

struct Frustum {
  enum { kLeft, kRight, kTop, kBottom, kNear, kFar, kPlaneCount };
  Plane planes[kPlaneCount];  // normals point inward

  // From the eye and the far rectangle's corners: c1 bottom left, c2 top
  // left, c3 top right, c4 bottom right (as seen from the eye).
  static Frustum FromCorners(const Vector3& eye, const Vector3& c1, const Vector3& c2, const Vector3& c3,
                             const Vector3& c4);

  // Inside every plane, with a margin of 90 units.
  bool ContainsPoint(const Vector3& p) const;
  // 0 outside, 1 inside, 2 intersecting; r2 is the squared radius.
  int TestSphere(const Vector3& centre, float r2) const {
    int result = 1;
    for (const Plane& plane : planes) {
      const float s = Dot(plane.n, centre) - plane.d;
      const float s2 = s * std::fabs(s);
      if (s2 <= -r2) return 0;
      if (s2 <= r2) result = 2;
    }
    return result;
  }
};

struct Camera {
  Vector3 position;
  float alpha = 0;  // heading, degrees
  float beta = 0;   // pitch, degrees
  float roll = 0;   // degrees
  Vector3 target;   // looked-at point of the death camera
  Vector2 fov;      // horizontal, vertical, degrees
  float m_unk2C = 0;  // recoil kick
  float zoom = 0;

  // The view frustum reaching `farDistance` along the view direction.
  Frustum GetFrustum(float farDistance) const;
};

static_assert(sizeof(Camera) == 13 * sizeof(float));
static_assert(sizeof(Matrix4x4) == 16 * sizeof(float));
static_assert(sizeof(Plane) == 4 * sizeof(float));

}  // namespace Math
