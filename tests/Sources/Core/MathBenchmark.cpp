// The triangle and sphere tests beside a plain loop of the same arithmetic
// written inline, the two taking turns in one benchmark. Each side walks
// its 1,024 triangles or spheres several times a turn, so that a turn
// lasts long enough for the clock.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Core/Math.h"
#include "Support/BenchmarkGoal.h"

namespace {

using Math::Vector3;

constexpr int kPasses = 16;

struct Triangle {
  Vector3 a, b, c;
};

// A fan of triangles in planes z = -k, every fourth one missed by the ray.
std::vector<Triangle> MakeTriangles() {
  std::vector<Triangle> t;
  for (int i = 0; i < 1024; ++i) {
    // 64 depths from -16 down to -520, repeated 16 times.
    const float z = -float(i % 64) * 8 - 16;
    // The ray runs at x = 1, and a shifted triangle starts at x = 450.
    const float shift = (i % 4 == 3) ? 500.0f : 0.0f;
    t.push_back({{-50 + shift, -50, z}, {60 + shift, -40, z}, {-30 + shift, 70, z}});
  }
  return t;
}

std::vector<Vector3> MakeCentres() {
  std::vector<Vector3> c;
  for (int i = 0; i < 1024; ++i) {
    // The centres wind outward around the vertical axis, 4 units further and 0.37 radians on at
    // each step, with heights from -160 to 160, so they lie on all sides of the camera.
    const float a = float(i) * 0.37f;
    c.push_back({std::sin(a) * float(i) * 4, float(i % 17) * 20 - 160, -std::cos(a) * float(i) * 4});
  }
  return c;
}

void BM_IntersectTriangle(benchmark::State& state) {
  const auto tris = MakeTriangles();
  // Runtime values, as the function gets them, not constants to fold.
  Vector3 origin{1, 2, 100}, dir{0, 0, -1};
  benchmark::DoNotOptimize(origin);
  benchmark::DoNotOptimize(dir);
  int hitsMeasured = 0, hitsBaseline = 0;
  auto measured = [&] {
    for (int pass = 0; pass < kPasses; ++pass) {
      // Goes in as the far end of the tested stretch and comes out as the nearest hit. It is set
      // anew for each pass, or later passes would start from the old hit and do different work.
      Vector3 hit{1, 2, -1000};
      int hits = 0;
      for (const Triangle& t : tris) hits += Math::IntersectTriangle(t.a, t.b, t.c, origin, dir, hit);
      benchmark::DoNotOptimize(hit);
      hitsMeasured = hits;
    }
    benchmark::DoNotOptimize(hitsMeasured);
  };
  // The same steps on plain floats, inline.
  auto baseline = [&] {
    const float ox = origin.x, oy = origin.y, oz = origin.z, dx = dir.x, dy = dir.y, dz = dir.z;
    for (int pass = 0; pass < kPasses; ++pass) {
      float hx = 1, hy = 2, hz = -1000;
      int hits = 0;
      for (const Triangle& t : tris) {
        const float e1x = t.b.x - t.a.x, e1y = t.b.y - t.a.y, e1z = t.b.z - t.a.z;
        const float e2x = t.c.x - t.a.x, e2y = t.c.y - t.a.y, e2z = t.c.z - t.a.z;
        float nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
        // The small term keeps a triangle without area from dividing by zero: its normal stays 0
        // and the next test drops it.
        const float inv = 1.0f / (std::sqrt(nx * nx + ny * ny + nz * nz) + 1.1920929e-7f);
        nx *= inv, ny *= inv, nz *= inv;
        const float t0 = nx * (ox - t.a.x) + ny * (oy - t.a.y) + nz * (oz - t.a.z);
        const float t1 = nx * (hx - t.a.x) + ny * (hy - t.a.y) + nz * (hz - t.a.z);
        // Start and far end must lie on opposite sides of the plane. From z = 100 to -1000, a
        // plane at -16 gives 116 * -984 and goes on. Once the hit is at -16, a plane at -24 gives
        // 124 * 8 = 992 and is skipped.
        if (t0 * t1 > -1.0f) continue;
        const float k = nx * dx + ny * dy + nz * dz;
        // The ray runs parallel to the plane, and the division below would have no finite result.
        if (k == 0.0f) continue;
        const float s = std::fabs(t0 / k);
        const float px = ox + dx * s, py = oy + dy * s, pz = oz + dz * s;
        // The sign tells on which side of the edge u to v the point lies, seen along the normal.
        // The point is inside when no edge gives a negative value, so a point on an edge counts.
        auto side = [&](const Vector3& u, const Vector3& v) {
          const float ex = v.x - u.x, ey = v.y - u.y, ez = v.z - u.z;
          const float qx = px - u.x, qy = py - u.y, qz = pz - u.z;
          return (ey * qz - ez * qy) * nx + (ez * qx - ex * qz) * ny + (ex * qy - ey * qx) * nz;
        };
        if (side(t.a, t.b) < 0 || side(t.b, t.c) < 0 || side(t.c, t.a) < 0) continue;
        const float d0 = (ox - hx) * (ox - hx) + (oy - hy) * (oy - hy) + (oz - hz) * (oz - hz);
        const float d1 = (ox - px) * (ox - px) + (oy - py) * (oy - py) + (oz - pz) * (oz - pz);
        // Only a point nearer to the start than the hit so far replaces it. Squared distances are
        // enough for the comparison and save two roots.
        if (!(d0 > d1)) continue;
        hx = px, hy = py, hz = pz;
        ++hits;
      }
      benchmark::DoNotOptimize(hz);
      hitsBaseline = hits;
    }
    benchmark::DoNotOptimize(hitsBaseline);
  };
  const vktest::PairedTimes t = vktest::RunPaired(state, measured, baseline);
  // The times compare only if both sides did the same work, so a change to the function's
  // arithmetic must be repeated in the inline loop.
  if (hitsMeasured != hitsBaseline) {
    state.SkipWithError("the function and the inline loop count different hits");
    return;
  }
  state.SetItemsProcessed(state.iterations() * kPasses * static_cast<std::int64_t>(tris.size()));
  // The function may take at most 1.2 times as long as the inline loop. A baseline time of zero
  // gives 0 instead of a division by zero.
  vktest::ReportGoal(state, t, "IntersectTriangle / the same arithmetic inline",
                     t.baseline > 0 ? t.measured / t.baseline : 0, vktest::Goal::kAtMost, 1.2);
}
// One iteration runs both sides, so its full duration is not the figure wanted, and the time is
// supplied by hand.
BENCHMARK(BM_IntersectTriangle)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

Math::Frustum MakeFrustum() {
  Math::Camera c;
  c.alpha = 30;
  c.beta = -5;
  c.fov = {90, 60};
  return c.GetFrustum(4000);
}

void BM_TestSphere(benchmark::State& state) {
  const auto centres = MakeCentres();
  const Math::Frustum f = MakeFrustum();
  // The planes are copied before the timing starts, so the copy costs the inline loop nothing.
  float planes[6][4];
  for (int i = 0; i < 6; ++i) {
    planes[i][0] = f.planes[i].n.x, planes[i][1] = f.planes[i].n.y;
    planes[i][2] = f.planes[i].n.z, planes[i][3] = f.planes[i].d;
  }
  // A radius of 50, squared.
  float radius2 = 2500;
  benchmark::DoNotOptimize(radius2);
  int sumMeasured = 0, sumBaseline = 0;
  auto measured = [&] {
    for (int pass = 0; pass < kPasses; ++pass) {
      int sum = 0;
      // The answers 0, 1 and 2 are added up, which keeps the calls from being dropped and gives a
      // figure to compare with the other side.
      for (const Vector3& c : centres) sum += f.TestSphere(c, radius2);
      sumMeasured = sum;
      benchmark::DoNotOptimize(sumMeasured);
    }
  };
  auto baseline = [&] {
    const float r2 = radius2;
    for (int pass = 0; pass < kPasses; ++pass) {
      int sum = 0;
      for (const Vector3& c : centres) {
        // Stays 1 when the sphere is wholly on the inner side of all six planes.
        int result = 1;
        for (const float* p : planes) {
          const float s = p[0] * c.x + p[1] * c.y + p[2] * c.z - p[3];
          // Squares the distance but keeps its sign, so it compares with the squared radius
          // without a root. With 2500, a distance of -60 gives -3600 and is outside, 30 gives 900
          // and cuts the plane, and 60 gives 3600 and is inside.
          const float s2 = s * std::fabs(s);
          if (s2 <= -r2) {
            result = 0;
            break;
          }
          // No break here, since a later plane can still put the sphere outside.
          if (s2 <= r2) result = 2;
        }
        sum += result;
      }
      sumBaseline = sum;
      benchmark::DoNotOptimize(sumBaseline);
    }
  };
  const vktest::PairedTimes t = vktest::RunPaired(state, measured, baseline);
  if (sumMeasured != sumBaseline) {
    state.SkipWithError("the function and the inline loop give different answers");
    return;
  }
  state.SetItemsProcessed(state.iterations() * kPasses * static_cast<std::int64_t>(centres.size()));
  vktest::ReportGoal(state, t, "Frustum::TestSphere / the same arithmetic inline",
                     t.baseline > 0 ? t.measured / t.baseline : 0, vktest::Goal::kAtMost, 1.1);
}
BENCHMARK(BM_TestSphere)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
