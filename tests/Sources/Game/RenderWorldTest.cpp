// The world pass's matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Render.h"

namespace {

Math::Vector3 Apply(const Math::Matrix4x4& m, const Math::Vector3& p, float* wOut = nullptr) {
  float out[4];
  for (int r = 0; r < 4; ++r) out[r] = m.m[r] * p.x + m.m[4 + r] * p.y + m.m[8 + r] * p.z + m.m[12 + r];
  if (wOut) *wOut = out[3];
  return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

}  // namespace

TEST(RenderWorld, ProjectionShadowCameraAndMirror) {
  RenderPipeline pipeline;
  Math::Camera camera;
  camera.position = {1000.5f, 300, -2007};
  camera.alpha = 40;
  camera.beta = -10;
  camera.fov = {75, 60};
  pipeline.ComputeWorldMatrices(camera, false, 100);
  EXPECT_NEAR(pipeline.projection.m[0], 1.3856f, 1e-4);
  EXPECT_NEAR(pipeline.projection.m[5], 1.7321f, 1e-4);
  // The shadow camera sits above (992, -2000) on its 16-unit grid.
  const Math::Vector3 below = Apply(pipeline.shadowViewProjection, {992, 0, -2000});
  EXPECT_NEAR(below.x, 0, 1e-5);
  EXPECT_NEAR(below.y, 0, 1e-5);
  EXPECT_NEAR(Apply(pipeline.shadowViewProjection, {992 + 8192, 0, -2000}).x, 1, 1e-5);
  // The mirrored view sees a point where the normal view sees its mirror
  // image about the water plane y = 100.
  const Math::Vector3 p{1500, 400, -4000}, mirrored{1500, 2 * 100 - 400, -4000};
  const Math::Vector3 a = Apply(pipeline.viewProjection, p), b = Apply(pipeline.mirroredViewProjection, mirrored);
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
  // The camera looks along its heading and pitch: a point ahead lands in
  // the middle of the picture.
  const float a40 = 40 * 0.017453292f, b10 = -10 * 0.017453292f;
  const Math::Vector3 dir{std::sin(a40) * std::cos(b10), std::sin(b10), -std::cos(a40) * std::cos(b10)};
  const Math::Vector3 ahead = Apply(pipeline.viewProjection, camera.position + dir * 1000.0f);
  EXPECT_NEAR(ahead.x, 0, 1e-4);
  EXPECT_NEAR(ahead.y, 0, 1e-4);

  pipeline.ComputeWorldMatrices(camera, true, 100);
  for (int k = 0; k < 16; ++k) {
    EXPECT_FLOAT_EQ(pipeline.mirroredViewProjection.m[k], pipeline.viewProjection.m[k]);
    EXPECT_FLOAT_EQ(pipeline.mirroredSkyViewProjection.m[k], pipeline.skyViewProjection.m[k]);
  }
}
