/*
 * Builds and combines 4x4 matrices, finds a triangle's closest point and makes the camera's view
 * frustum. A matrix holds the images of the x, y and z axes from m[0], m[4] and m[8] on and the
 * translation in m[12] to m[14], a layout the builders and TransformPoint share.
 * Camera::GetFrustum carries five camera-space points into the world and hands them to
 * Frustum::FromCorners, whose planes ContainsPoint tests.
 */
#include "Core/Math.h"

namespace Math {
namespace {

constexpr float kDegToRad = kPi / 180.0f;

// a / b, or 0 when b is 0: degenerate extents give zero terms, not NaN.
inline float Quotient(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

void Fill(Matrix4x4& out, float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
          float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15) {
  float* m = out.m;
  m[0] = m0, m[1] = m1, m[2] = m2, m[3] = m3;
  m[4] = m4, m[5] = m5, m[6] = m6, m[7] = m7;
  m[8] = m8, m[9] = m9, m[10] = m10, m[11] = m11;
  m[12] = m12, m[13] = m13, m[14] = m14, m[15] = m15;
}

struct SinCos {
  float s, c;
  explicit SinCos(float radians) : s(std::sin(radians)), c(std::cos(radians)) {}
};

// Camera space to world: roll about z, pitch about x, minus the heading
// about y, then the camera's position.
struct CameraTransform {
  SinCos roll, pitch, heading;
  Vector3 position;

  Vector3 Apply(const Vector3& p) const {
    const float x1 = roll.c * p.x - roll.s * p.y;
    const float y1 = roll.s * p.x + roll.c * p.y;
    const float z1 = p.z;
    const float y2 = pitch.c * y1 - pitch.s * z1;
    const float z2 = pitch.s * y1 + pitch.c * z1;
    const float x3 = heading.c * x1 + heading.s * z2;
    const float z3 = -heading.s * x1 + heading.c * z2;
    return {x3 + position.x, y2 + position.y, z3 + position.z};
  }
};

}  // namespace

// A positive angle turns +y towards +z; RotationY turns +z towards +x, and RotationZ +x towards
// +y.
void Matrix4x4::RotationX(float radians) {
  const SinCos a(radians);
  Fill(*this, 1, 0, 0, 0, 0, a.c, a.s, 0, 0, -a.s, a.c, 0, 0, 0, 0, 1);
}

void Matrix4x4::RotationY(float radians) {
  const SinCos a(radians);
  Fill(*this, a.c, 0, -a.s, 0, 0, 1, 0, 0, a.s, 0, a.c, 0, 0, 0, 0, 1);
}

void Matrix4x4::RotationZ(float radians) {
  const SinCos a(radians);
  Fill(*this, a.c, a.s, 0, 0, -a.s, a.c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

void Matrix4x4::Scale(float x, float y, float z) { Fill(*this, x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1); }

void Matrix4x4::Translation(float x, float y, float z) {
  Fill(*this, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

void Matrix4x4::Orthographic(float l, float r, float b, float t, float n, float f) {
  Fill(*this, Quotient(2, r - l), 0, 0, 0,  //
       0, Quotient(2, t - b), 0, 0,         //
       0, 0, Quotient(-2, f - n), 0,        //
       Quotient(-(r + l), r - l), Quotient(-(t + b), t - b), Quotient(-(f + n), f - n), 1);
}

// Takes full angles in degrees. The x scale uses the ratio of the angles, not of their tangents:
// 90 by 60 degrees gives k = 1.732 and an x scale of 1.155. The -1 makes W equal -z, so z = -n
// maps to -1 and z = -f to 1.
void Matrix4x4::Perspective(float n, float f, float horizontalFov, float verticalFov) {
  const float k = Quotient(1, std::tan(verticalFov * kPi / 360.0f));
  Fill(*this, k * Quotient(verticalFov, horizontalFov), 0, 0, 0,  //
       0, k, 0, 0,                                                 //
       0, 0, Quotient(n + f, n - f), -1,                           //
       0, 0, Quotient(2 * n * f, n - f), 0);
}

void Matrix4x4::Multiply(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out) {
  const float* x = a.m;
  const float* y = b.m;
  // Collected apart from out, so out may be a or b. The product applies a first, then b: moving by
  // 1 and then scaling by 2 takes 0 to 2.
  float r[16];
#define VK_MATH_ROW(i)                                                              \
  r[4 * i + 0] = x[4 * i] * y[0] + x[4 * i + 1] * y[4] + x[4 * i + 2] * y[8] + x[4 * i + 3] * y[12]; \
  r[4 * i + 1] = x[4 * i] * y[1] + x[4 * i + 1] * y[5] + x[4 * i + 2] * y[9] + x[4 * i + 3] * y[13]; \
  r[4 * i + 2] = x[4 * i] * y[2] + x[4 * i + 1] * y[6] + x[4 * i + 2] * y[10] + x[4 * i + 3] * y[14]; \
  r[4 * i + 3] = x[4 * i] * y[3] + x[4 * i + 1] * y[7] + x[4 * i + 2] * y[11] + x[4 * i + 3] * y[15];
  VK_MATH_ROW(0)
  VK_MATH_ROW(1)
  VK_MATH_ROW(2)
  VK_MATH_ROW(3)
#undef VK_MATH_ROW
  for (int i = 0; i < 16; ++i) out.m[i] = r[i];
}

Vector3 Matrix4x4::TransformPoint(const Matrix4x4& matrix, float x, float y, float z) {
  const float* c = matrix.m;
  const float X = c[0] * x + c[4] * y + c[8] * z + c[12];
  const float Y = c[1] * x + c[5] * y + c[9] * z + c[13];
  const float Z = c[2] * x + c[6] * y + c[10] * z + c[14];
  const float W = c[3] * x + c[7] * y + c[11] * z + c[15];
  // W is 1 for rotations, scales and translations; with a Perspective matrix it is -z, so a point
  // there needs a z other than 0.
  return {X / W, Y / W, Z / W};
}

namespace {
// The determinant of the 3x3 matrix left of m (element (i, j) at m[i * 4 + j])
// without its row `row` and its column `column`.
float Minor(const float* m, int row, int column) {
  int r[3], c[3];
  for (int i = 0, n = 0; i < 4; ++i)
    if (i != row) r[n++] = i;
  for (int j = 0, n = 0; j < 4; ++j)
    if (j != column) c[n++] = j;
  auto at = [m](int i, int j) { return m[i * 4 + j]; };
  return at(r[0], c[0]) * (at(r[1], c[1]) * at(r[2], c[2]) - at(r[1], c[2]) * at(r[2], c[1])) -
         at(r[0], c[1]) * (at(r[1], c[0]) * at(r[2], c[2]) - at(r[1], c[2]) * at(r[2], c[0])) +
         at(r[0], c[2]) * (at(r[1], c[0]) * at(r[2], c[1]) - at(r[1], c[1]) * at(r[2], c[0]));
}
}  // namespace

// The adjugate over the determinant: element (i, j) is the cofactor of
// (j, i).
bool Matrix4x4::Inverse(const Matrix4x4& matrix, Matrix4x4& out) {
  const float* m = matrix.m;
  float inv[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) inv[i * 4 + j] = ((i + j) % 2 ? -1.0f : 1.0f) * Minor(m, j, i);
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // Only an exact zero is refused, and out is then untouched. inv is complete before out is
  // written, so both arguments may be the same matrix.
  if (det == 0) return false;
  for (int i = 0; i < 16; ++i) out.m[i] = inv[i] / det;
  return true;
}

Vector3 ClosestPointOnTriangle(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& p) {
  const Vector3 e1 = b - a;
  const Vector3 e2 = c - a;
  const Vector3 ap = p - a;
  // p - a is projected on each edge separately, in units of that edge: u = 1 is level with b, v =
  // 1 with c. A zero-length edge gives 0.
  const float u = Quotient(Dot(ap, e1), Dot(e1, e1));
  const float v = Quotient(Dot(ap, e2), Dot(e2, e2));
  if (u >= 0 && v >= 0 && u + v <= 1) return a + e1 * u + e2 * v;
  if (u <= 0) {
    if (v <= 0) return a;
    if (v >= 1) return c;
    return a + e2 * v;
  }
  if (v <= 0) {
    if (u >= 1) return b;
    return a + e1 * u;
  }
  if (u >= v + 1) return b;
  if (u <= v - 1) return c;
  // The nearest point to (u, v) on the line u + v = 1, in those coordinates; the two tests above
  // cut off its ends. u = 0.8 and v = 0.6 give t = 0.6, so a + e1 * 0.6 + e2 * 0.4.
  const float t = (u + 1 - v) * 0.5f;
  return a + e1 * t + e2 * (1 - t);
}

Frustum Frustum::FromCorners(const Vector3& e, const Vector3& c1, const Vector3& c2, const Vector3& c3,
                             const Vector3& c4) {
  Frustum f;
  f.planes[kLeft] = PlaneFromPoints(e, c1, c2);
  f.planes[kRight] = PlaneFromPoints(e, c3, c4);
  f.planes[kTop] = PlaneFromPoints(e, c2, c3);
  f.planes[kBottom] = PlaneFromPoints(e, c4, c1);
  f.planes[kFar] = PlaneFromPoints(c1, c4, c3);
  // The near plane passes through e itself and faces against the far plane, so kFar must be set
  // first.
  const Vector3 nearNormal = -f.planes[kFar].n;
  f.planes[kNear] = {nearNormal, Dot(nearNormal, e)};
  return f;
}

bool Frustum::ContainsPoint(const Vector3& p) const {
  for (const Plane& plane : planes) {
    // A value below zero still counts as inside while it stays above -90. The negated comparison
    // also refuses a NaN.
    if (!(Dot(plane.n, p) - plane.d > -90.0f)) return false;
  }
  return true;
}

Frustum Camera::GetFrustum(float x) const {
  // Half the width at depth x: with fov 90 by 60 and x = 100, w is 100 and h about 66.7. The
  // camera looks along -z, so the far corners lie at -x.
  const float w = x * std::tan(fov.x * kPi / 360.0f);
  const float h = w * Quotient(fov.y, fov.x);
  const CameraTransform toWorld{SinCos(roll * kDegToRad), SinCos(beta * kDegToRad), SinCos(-alpha * kDegToRad),
                                position};
  return Frustum::FromCorners(toWorld.Apply({0, 0, 0}), toWorld.Apply({-w, -h, -x}), toWorld.Apply({-w, h, -x}),
                              toWorld.Apply({w, h, -x}), toWorld.Apply({w, -h, -x}));
}

}  // namespace Math
