/*
 * Tests the matrix, plane, triangle, closest-point and frustum functions of Core/Math.h against
 * values worked out by hand. Small helpers apply a matrix to a point, compare vectors within a
 * tolerance, check for finite values and build cameras and a box-shaped frustum for the tests to
 * share. The global allocation functions are replaced for the whole program and count into one
 * atomic, which the last test reads before and after a loop of geometry calls. Since each replaced
 * new takes its memory from malloc and each delete gives it back with free, the forms have to be
 * changed together.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "Core/Math.h"

// Every allocation of this test program is counted, so the hot geometry
// tests can show they allocate nothing.
namespace {
// Constant-initialised, so allocations made by other static initialisers before main already find
// a usable counter. It is atomic because threads of the test program may allocate at the same
// time.
std::atomic<long> g_allocations{0};
}

// A request for 0 bytes becomes malloc(1), because malloc(0) may return null and that would be
// taken for exhaustion and thrown. A real failure throws at once without calling a new-handler.
void* operator new(std::size_t size) {
  // Relaxed order is enough: the count is just a number and publishes no other memory.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single-object form, so an array allocation is counted once, there.
void* operator new[](std::size_t size) { return ::operator new(size); }
// The nothrow forms too, so that every allocation is freed by its own kind
// (other tests of this program allocate with them).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // Counts for itself instead of calling the throwing form, and hands a null from malloc straight
  // to the caller.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// free accepts null, so deleting a null pointer does nothing.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms ignore the size, since malloc keeps track of its own blocks.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Math::Camera;
using Math::Frustum;
using Math::Matrix4x4;
using Math::Vector3;

using Math::kPi;

// The column-major matrix applied to a point (column vector, w = 1).
Vector3 Transform(const Matrix4x4& m, const Vector3& p) {
  const float* e = m.m;
  // Element (row r, column c) sits at index 4c + r, so 12 to 14 hold the translation. The W row is
  // not evaluated, which makes this right for affine matrices; the perspective tests use
  // Matrix4x4::TransformPoint instead.
  return {e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12], e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13],
          e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14]};
}

// The tolerance is absolute and applies to each component. A NaN fails the comparison, and a
// tolerance of 0 asks for equal values.
void ExpectNear(const Vector3& got, const Vector3& want, float tolerance = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// isfinite rejects both NaN and infinity, so one bad element among the sixteen fails the matrix.
bool Finite(const Matrix4x4& m) {
  for (float e : m.m)
    if (!std::isfinite(e)) return false;
  return true;
}

bool Finite(const Frustum& f) {
  for (const auto& p : f.planes)
    if (!Finite(p.n) || !std::isfinite(p.d)) return false;
  return true;
}

Camera MakeCamera(float heading, float pitch = 0, float roll = 0, Vector3 position = {}) {
  Camera c;
  c.position = position;
  c.alpha = heading;
  c.beta = pitch;
  c.roll = roll;
  // The first value is the width of the field and the second its height, in degrees. The roll
  // cases in CameraOrientation depend on the two being different.
  c.fov = {90, 60};
  return c;
}

// The box 0 < x < 1000, |y| < 1000, |z| < 1000 with exact unit normals.
Frustum Box() {
  // A point is on the inner side of a plane when dot(n, p) >= d. For kRight, -x >= -1000 means x
  // <= 1000; for kLeft, x >= 0.
  Frustum f;
  f.planes[Frustum::kLeft] = {{1, 0, 0}, 0};
  f.planes[Frustum::kRight] = {{-1, 0, 0}, -1000};
  f.planes[Frustum::kTop] = {{0, -1, 0}, -1000};
  f.planes[Frustum::kBottom] = {{0, 1, 0}, -1000};
  f.planes[Frustum::kNear] = {{0, 0, -1}, -1000};
  f.planes[Frustum::kFar] = {{0, 0, 1}, -1000};
  return f;
}

TEST(MathMatrix, ConstructorsWriteTheDocumentedElements) {
  Matrix4x4 m;
  m.Perspective(16, 19456, 90, 60);
  // Degrees to radians and the halving in one step: 60 * pi / 360 is 30 degrees, so k is about
  // 1.732. The x scale below is k * 60 / 90, about 1.155, a ratio of the angles and not of their
  // tangents.
  const float k = 1 / std::tan(60 * kPi / 360);
  const float want[16] = {k * 60 / 90, 0, 0, 0, 0, k, 0, 0, 0, 0, (16 + 19456.f) / (16 - 19456.f), -1,
                          0, 0, 2 * 16 * 19456.f / (16 - 19456.f), 0};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], want[i]) << i;

  m.Orthographic(-2, 6, -1, 3, 1, 5);
  // For x from -2 to 6 the scale is 2 / 8 = 0.25 and the shift -(6 - 2) / 8 = -0.5. For depth 1 to
  // 5 they are -2 / 4 = -0.5 and -(5 + 1) / 4 = -1.5.
  const float ortho[16] = {0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.5f, 0, -0.5f, -0.5f, -1.5f, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], ortho[i]) << i;

  // The same matrix is reused, so Translation has to overwrite what Orthographic left. With the
  // old x scale of 0.25, the 10 below would become 3.5 instead of 11.
  m.Translation(1, 2, 3);
  ExpectNear(Transform(m, {10, 20, 30}), {11, 22, 33});
  m.Scale(2, 3, 4);
  ExpectNear(Transform(m, {1, 1, 1}), {2, 3, 4});
}

TEST(MathMatrix, RotationsAreRightHanded) {
  Matrix4x4 m;
  // A positive quarter turn takes y to z about X, z to x about Y and x to y about Z. The cosine of
  // pi / 2 is not exactly 0 in floats, hence the tolerance.
  m.RotationX(kPi / 2);
  ExpectNear(Transform(m, {0, 1, 0}), {0, 0, 1});
  m.RotationY(kPi / 2);
  ExpectNear(Transform(m, {0, 0, 1}), {1, 0, 0});
  m.RotationZ(kPi / 2);
  ExpectNear(Transform(m, {1, 0, 0}), {0, 1, 0});
}

TEST(MathMatrix, ProductAppliesTheFirstOperandFirst) {
  Matrix4x4 translate, rotate, product;
  translate.Translation(10, 0, 0);
  rotate.RotationY(kPi / 2);
  Matrix4x4::Multiply(translate, rotate, product);
  // Translated first, then turned: the translation itself is rotated.
  ExpectNear(Transform(product, {0, 0, 0}), {0, 0, -10});
  // The point moves to (10, 0, 1), then the turn takes x = 10 to z = -10 and z = 1 to x = 1.
  ExpectNear(Transform(product, {0, 0, 1}), {1, 0, -10});

  Matrix4x4 a, b;
  // Small whole numbers keep the sums exact in floats. The first element is 1 * -2 + 2 * 1 + 3 *
  // -1 + 4 * 2 = 5.
  for (int i = 0; i < 16; ++i) a.m[i] = float(i + 1), b.m[i] = float((i * 7) % 5 - 2);
  Matrix4x4::Multiply(a, b, product);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float want = 0;
      // In column-major storage this sum is the product b times a, which is why a acts on a point
      // first.
      for (int k = 0; k < 4; ++k) want += a.m[4 * i + k] * b.m[4 * k + j];
      EXPECT_FLOAT_EQ(product.m[4 * i + j], want) << i << "," << j;
    }
  Matrix4x4 inPlace = a;
  Matrix4x4::Multiply(inPlace, b, inPlace);  // the output may be an input
  // Compared with the result written to a separate matrix: a product stored element by element
  // into its own input would read values it had already replaced. The inverse test below relies on
  // this when it multiplies view into itself.
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(inPlace.m[i], product.m[i]) << i;
}

TEST(MathMatrix, DegenerateExtentsGiveFiniteMatrices) {
  Matrix4x4 m;
  // Width, height and depth are all zero here, so the plain formulas would divide by zero. Just
  // the finiteness is checked, not which values come out.
  m.Orthographic(1, 1, 2, 2, 3, 3);
  EXPECT_TRUE(Finite(m));
  m.Perspective(5, 5, 0, 0);
  EXPECT_TRUE(Finite(m));
  // A zero width angle alone, which is a divisor in the x scale even though the height angle is
  // usable.
  m.Perspective(16, 1000, 0, 60);
  EXPECT_TRUE(Finite(m));
}

// The inverse undoes a view and projection; a matrix of determinant 0 has
// none; a transformed point is divided by its W.
TEST(MathMatrix, InverseAndTransformPoint) {
  Matrix4x4 projection, turn, move, view, inverse, product;
  projection.Perspective(16, 19456, 70, 45);
  turn.RotationY(0.7f);
  move.Translation(-1000, -640, 2000);
  Matrix4x4::Multiply(move, turn, view);
  // The order is move, turn, project, with view as both input and output. Moving by (-1000, -640,
  // 2000) puts the eye at (1000, 640, -2000).
  Matrix4x4::Multiply(view, projection, view);
  // An assertion that stops the test, because the checks below read inverse.
  ASSERT_TRUE(Matrix4x4::Inverse(view, inverse));
  Matrix4x4::Multiply(view, inverse, product);
  // The last row carries the moves of thousands of units: its round-off in
  // floats is near 1e-2.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], i % 5 == 0 ? 1 : 0, i < 12 ? 1e-3f : 3e-2f) << i;
  // A point of the world goes to clip space and back.
  const Vector3 clip = Matrix4x4::TransformPoint(view, 1200, 700, -2500);
  // The point lies about 511 units in front of the eye, where its depth after the division is near
  // 0.94. Coming back magnifies the round-off of that depth, hence the wide tolerance of 0.5.
  ExpectNear(Matrix4x4::TransformPoint(inverse, clip.x, clip.y, clip.z), {1200, 700, -2500}, 0.5f);
  // W divides: the last column's 2 halves every coordinate.
  Matrix4x4 half;
  for (int i = 0; i < 16; ++i) half.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
  half.m[15] = 2;
  ExpectNear(Matrix4x4::TransformPoint(half, 4, 6, 8), {2, 3, 4});

  Matrix4x4 zero, twoRowsAlike;
  // The groups of four are 2, 1, 4 and 5 times (1, 2, 3, 4), and the next loop makes the first
  // equal to the second. The determinant is 0 although no element is.
  for (int i = 0; i < 16; ++i) zero.m[i] = 0, twoRowsAlike.m[i] = float(i % 4 + 1) * float(i / 4 == 1 ? 1 : i / 4 + 2);
  for (int i = 0; i < 4; ++i) twoRowsAlike.m[i] = twoRowsAlike.m[4 + i];
  // Starts as a copy of half, so the 2 in its last element shows whether a failed Inverse wrote to
  // its output.
  Matrix4x4 untouched = half;
  EXPECT_FALSE(Matrix4x4::Inverse(zero, untouched));
  EXPECT_FALSE(Matrix4x4::Inverse(twoRowsAlike, untouched));
  EXPECT_EQ(untouched.m[15], 2) << "left as it was";
}

TEST(MathPlane, NormalFollowsTheWindingAndDegenerateIsZero) {
  // (1, 0, 0) x (0, 1, 0) gives the normal (0, 0, 1), and d is the normal dotted with a point of
  // the plane, here 5.
  const Math::Plane p = Math::PlaneFromPoints({0, 0, 5}, {1, 0, 5}, {0, 1, 5});
  ExpectNear(p.n, {0, 0, 1}, 1e-5f);
  EXPECT_NEAR(p.d, 5, 1e-4f);
  for (const Math::Plane& flat : {Math::PlaneFromPoints({1, 1, 1}, {2, 2, 2}, {3, 3, 3}),
                                  Math::PlaneFromPoints({1, 1, 1}, {1, 1, 1}, {1, 1, 1})}) {
    // Points on one line or in one place have a zero cross product. The tolerance of 0 demands an
    // exactly zero normal, where plain normalising would give NaN.
    ExpectNear(flat.n, {0, 0, 0}, 0);
    EXPECT_EQ(flat.d, 0);
  }
}

struct RayCase {
  const char* name;
  Vector3 a, b, c, origin, end;
  bool hits;
  Vector3 point;  // the expected hit when it hits
};

TEST(MathIntersectTriangle, Cases) {
  // The triangle lies in the plane z = 0, counter-clockwise seen from +z. The slanted ray crosses
  // the plane halfway, at (20, 20, 0), inside because 20 + 20 is below 100.
  const Vector3 A{0, 0, 0}, B{100, 0, 0}, C{0, 100, 0};
  const RayCase cases[] = {
      {"crossing", A, B, C, {10, 10, 50}, {10, 10, -50}, true, {10, 10, 0}},
      {"clockwise winding", A, C, B, {10, 10, 50}, {10, 10, -50}, true, {10, 10, 0}},
      {"from behind", A, B, C, {20, 30, -50}, {20, 30, 50}, true, {20, 30, 0}},
      {"slanted", A, B, C, {0, 0, 40}, {40, 40, -40}, true, {20, 20, 0}},
      {"both ends on one side", A, B, C, {10, 10, 50}, {10, 10, 20}, false, {}},
      {"end within tolerance", A, B, C, {10, 10, 0.5f}, {10, 10, -1.5f}, false, {}},
      {"just beyond tolerance", A, B, C, {10, 10, 0.9f}, {10, 10, -1.2f}, true, {10, 10, 0}},
      {"outside the edges", A, B, C, {90, 90, 50}, {90, 90, -50}, false, {}},
      {"zero-area triangle", A, A, A, {0, 0, 50}, {0, 0, -50}, false, {}},
      {"points on one line", A, B, {200, 0, 0}, {50, 0, 50}, {50, 0, -50}, false, {}},
  };
  for (const RayCase& t : cases) {
    SCOPED_TRACE(t.name);
    // hit goes in as the far limit of the ray and comes out as the crossing. On a miss it has to
    // keep the end it was given.
    Vector3 hit = t.end;
    // Not normalised: the direction here is as long as the segment, while the next test passes one
    // of length 1.
    const Vector3 dir = t.end - t.origin;
    EXPECT_EQ(Math::IntersectTriangle(t.a, t.b, t.c, t.origin, dir, hit), t.hits);
    ExpectNear(hit, t.hits ? t.point : t.end);
  }
  Vector3 hit{10, 10, -50};
  EXPECT_FALSE(Math::IntersectTriangle(A, B, C, {10, 10, 50}, {0, 0, 0}, hit)) << "zero direction";
  ExpectNear(hit, {10, 10, -50});
}

TEST(MathIntersectTriangle, NearestOfSeveralTrianglesWins) {
  const Vector3 origin{10, 10, 50}, dir{0, 0, -1};
  const Vector3 nearT[3] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
  const Vector3 farT[3] = {{0, 0, -20}, {100, 0, -20}, {0, 100, -20}};
  // The limit starts at z = -100, the far triangle pulls it in to -20 and the near one to 0. In
  // the other order the far triangle lies beyond the limit and is refused, so callers can loop
  // over triangles in any order.
  Vector3 hit{10, 10, -100};
  EXPECT_TRUE(Math::IntersectTriangle(farT[0], farT[1], farT[2], origin, dir, hit));
  EXPECT_TRUE(Math::IntersectTriangle(nearT[0], nearT[1], nearT[2], origin, dir, hit));
  ExpectNear(hit, {10, 10, 0});
  hit = {10, 10, -100};
  EXPECT_TRUE(Math::IntersectTriangle(nearT[0], nearT[1], nearT[2], origin, dir, hit));
  EXPECT_FALSE(Math::IntersectTriangle(farT[0], farT[1], farT[2], origin, dir, hit));
  ExpectNear(hit, {10, 10, 0});
}

TEST(MathClosestPoint, Cases) {
  // For (60, 60, 0) the foot on edge b-c, where x + y = 100, is (50, 50, 0). For (200, 50, 0) the
  // foot would fall before b on that edge, so the answer is clamped to b.
  const Vector3 a{0, 0, 0}, b{100, 0, 0}, c{0, 100, 0};
  const struct {
    const char* name;
    Vector3 p, want;
  } cases[] = {
      {"above the inside", {20, 30, 40}, {20, 30, 0}},
      {"beyond b along a-b", {150, 0, 0}, b},
      {"beyond c along a-c", {0, 150, 5}, c},
      {"behind a", {-10, -10, 3}, a},
      {"outside edge a-c", {-10, 50, 0}, {0, 50, 0}},
      {"outside edge a-b", {50, -10, 0}, {50, 0, 0}},
      {"outside edge b-c", {60, 60, 0}, {50, 50, 0}},
      {"far past b", {200, 50, 0}, b},
      {"far past c", {50, 200, 0}, c},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    ExpectNear(Math::ClosestPointOnTriangle(a, b, c, t.p), t.want);
  }
  // Degenerate triangles answer a point of the triangle, never NaN.
  ExpectNear(Math::ClosestPointOnTriangle(a, a, a, {5, 5, 5}), a);
  // With two corners alike the triangle is the segment from a to c, and the answer is the nearest
  // point of it.
  ExpectNear(Math::ClosestPointOnTriangle(a, a, c, {5, 50, 5}), {0, 50, 0});
  ExpectNear(Math::ClosestPointOnTriangle(a, b, a, {50, 5, 5}), {50, 0, 0});
}

TEST(MathFrustum, ContainsPointHasANinetyUnitMargin) {
  const Frustum f = Box();
  EXPECT_TRUE(f.ContainsPoint({500, 0, 0}));
  EXPECT_TRUE(f.ContainsPoint({-89, 0, 0}));
  // The limit itself is outside: -89 passes the plane x = 0 with its margin of 90 and -90 does
  // not.
  EXPECT_FALSE(f.ContainsPoint({-90, 0, 0}));
  EXPECT_TRUE(f.ContainsPoint({500, 1089, 0}));
  EXPECT_FALSE(f.ContainsPoint({500, 0, -1090}));
}

TEST(MathFrustum, SphereCases) {
  const Frustum f = Box();
  // TestSphere takes the squared radius and answers 0 for outside, 1 for inside and 2 for
  // crossing. At 50 units inside a plane, 2499 is inside and 2500, just touching, counts as
  // crossing. At 50 units outside, 2500 is still outside and 2501 crosses.
  const struct {
    Vector3 centre;
    float r2;
    int want;
  } cases[] = {
      {{0, 0, 0}, 1e-6f, 2},  {{0, 0, 0}, 1, 2},     {{0, 0, 0}, 1e8f, 2},    {{0, 0, 0}, 0, 0},
      {{500, 0, 0}, 100, 1},  {{50, 0, 0}, 2499, 1}, {{50, 0, 0}, 2500, 2},   {{-50, 0, 0}, 2500, 0},
      {{-50, 0, 0}, 2501, 2}, {{500, 0, 990}, 99, 1}, {{500, 0, 990}, 101, 2}, {{500, 5000, 0}, 1e6f, 0},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(f.TestSphere(t.centre, t.r2), t.want)
        << t.centre.x << "," << t.centre.y << "," << t.centre.z << " r2 " << t.r2;
  }
}

TEST(MathFrustum, CameraOrientation) {
  const struct {
    const char* name;
    Camera camera;
    Vector3 inside, outside;
  } cases[] = {
      {"heading 0 looks along -z", MakeCamera(0), {0, 0, -1000}, {0, 0, 1000}},
      {"heading 90 looks along +x", MakeCamera(90), {1000, 0, 0}, {0, 0, -1000}},
      {"heading 180 looks along +z", MakeCamera(180), {0, 0, 1000}, {0, 0, -1000}},
      {"heading -90 looks along -x", MakeCamera(-90), {-1000, 0, 0}, {1000, 0, 0}},
      {"pitch 90 looks up", MakeCamera(0, 90), {0, 1000, 0}, {0, 0, -1000}},
      {"pitch 60 at heading 90", MakeCamera(90, 60), {500, 866, 0}, {1000, 0, 0}},
      // The field is 90 degrees wide and 60 high: rolled by 90 degrees it is
      // 90 degrees high.
      {"unrolled is narrow in y", MakeCamera(0), {0, 0, -900}, {0, 800, -900}},
      {"rolled is tall in y", MakeCamera(0, 0, 90), {0, 800, -900}, {800, 0, -900}},
      {"moved with its position", MakeCamera(0, 0, 0, {5000, 100, 5000}), {5000, 100, 4000}, {0, 0, -1000}},
      {"beyond the far distance", MakeCamera(0), {0, 0, -1500}, {0, 0, -2500}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    // Heading turns from -z towards +x. Pitch 60 at heading 90 looks along (0.5, 0.866, 0), and at
    // depth 900 a field 60 degrees high reaches y = 520, so 800 is outside until the camera is
    // rolled.
    const Frustum f = t.camera.GetFrustum(2000);
    EXPECT_TRUE(f.ContainsPoint(t.inside));
    EXPECT_EQ(f.TestSphere(t.inside, 1), 1);
    // The outside points lie more than 90 units beyond a plane, so the margin of ContainsPoint
    // does not let them in.
    EXPECT_FALSE(f.ContainsPoint(t.outside));
    EXPECT_EQ(f.TestSphere(t.outside, 1), 0);
  }
}

TEST(MathFrustum, PlanesPointInwardInTheirOrder) {
  const Frustum f = MakeCamera(0).GetFrustum(2000);
  // Half of 90 degrees gives the side normals an x of about 0.707, and half of 60 gives the top
  // and bottom ones a y of about 0.866.
  EXPECT_GT(f.planes[Frustum::kLeft].n.x, 0.5f);
  EXPECT_LT(f.planes[Frustum::kRight].n.x, -0.5f);
  EXPECT_LT(f.planes[Frustum::kTop].n.y, -0.5f);
  EXPECT_GT(f.planes[Frustum::kBottom].n.y, 0.5f);
  ExpectNear(f.planes[Frustum::kNear].n, {0, 0, -1});
  // The near plane passes through the camera's position, so its distance is 0 for a camera at the
  // origin.
  EXPECT_NEAR(f.planes[Frustum::kNear].d, 0, 1e-3f);
  ExpectNear(f.planes[Frustum::kFar].n, {0, 0, 1});
  EXPECT_NEAR(f.planes[Frustum::kFar].d, -2000, 0.1f);
}

TEST(MathFrustum, DegenerateCamerasGiveFinitePlanes) {
  for (Math::Vector2 fov : {Math::Vector2{0, 0}, Math::Vector2{0, 60}, Math::Vector2{90, 0}}) {
    Camera c = MakeCamera(30, 10);
    c.fov = fov;
    EXPECT_TRUE(Finite(c.GetFrustum(2000))) << fov.x << "," << fov.y;
  }
  // With a far distance of 0 the corners fall together, as they do in the FromCorners call below,
  // and the planes have no area to take a normal from.
  EXPECT_TRUE(Finite(MakeCamera(0).GetFrustum(0)));
  const Frustum box = Frustum::FromCorners({}, {}, {}, {}, {});
  EXPECT_TRUE(Finite(box));
}

TEST(MathHotPaths, AllocateNothing) {
  const Frustum f = MakeCamera(45, 10).GetFrustum(4000);
  const Vector3 A{0, 0, 0}, B{100, 0, 0}, C{0, 100, 0};
  int inside = 0, hits = 0;
  float sum = 0;
  // Read after the frustum is built, so just the loop is measured. No test macro may run inside
  // the loop, since its own allocations could be counted.
  const long before = g_allocations.load();
  for (int i = 0; i < 2000; ++i) {
    const float s = float(i);
    inside += f.TestSphere({s, 0, -s}, 400);
    inside += f.ContainsPoint({-s, s * 0.1f, -s}) ? 1 : 0;
    Vector3 hit{s * 0.05f, 10, -50};
    // The ray hits while x + 10 is at most 100, up to an i of about 1800, so both outcomes are
    // exercised. Adding up the results keeps the calls from being optimised away.
    hits += Math::IntersectTriangle(A, B, C, {s * 0.05f, 10, 50}, {0, 0, -1}, hit) ? 1 : 0;
    sum += Math::ClosestPointOnTriangle(A, B, C, {s, -s, 3}).x;
  }
  const long after = g_allocations.load();
  EXPECT_EQ(after - before, 0);
  EXPECT_GT(inside, 0);
  EXPECT_GT(hits, 0);
  EXPECT_GT(sum, 0);
  // The counter works: an allocation is seen. The call goes through a
  // volatile pointer, since an optimiser may drop a new-expression that is
  // deleted at once.
  void* (*volatile allocate)(std::size_t) = &::operator new;
  void (*volatile release)(void*) noexcept = &::operator delete;
  release(allocate(sizeof(int)));
  EXPECT_GT(g_allocations.load(), after);
}

}  // namespace
