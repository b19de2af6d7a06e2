// The clouds phase and the scrolling of the sky fan.
#include <gtest/gtest.h>

#include "Game/Terrain/Terrain.h"

TEST(TerrainSky, CloudsPhaseAndScrollInBothModes) {
  Terrain& t = *Terrain::GetInstance();
  t.m_cloudsSpeedScale = 1;
  for (bool sphere : {false, true}) {
    t.m_useSkySphere = sphere;
    t.m_cloudsPhase = 0.25f;
    t.m_skyPlaneTexCoords[3][0] = 0.5f;
    t.m_skyPlaneTexCoords[3][1] = 0.5f;
    t.UpdateClouds(1 / 60.0f);
    EXPECT_NEAR(t.m_cloudsPhase, 0.25f + 1 / 7200.0f, 1e-7) << sphere;
    // At scale 1 a full phase takes 120 s, so a 1/60 s frame moves it by 1/7200. With the sphere
    // the fan moves a fifth of that, and backwards in v.
    const float step = sphere ? 1 / 36000.0f : 1 / 7200.0f;
    EXPECT_NEAR(t.m_skyPlaneTexCoords[3][0], 0.5f + step, 1e-7);
    EXPECT_NEAR(t.m_skyPlaneTexCoords[3][1], sphere ? 0.5f - step : 0.5f + step, 1e-7);
  }
  t.m_useSkySphere = false;
  t.m_cloudsPhase = 0.99995f;
  // The scale makes this frame's step 0.0001: 0.99995 + 0.0001 = 1.00005, which wraps to 0.00005.
  t.m_cloudsSpeedScale = 0.0001f * 120 * 60;
  t.UpdateClouds(1 / 60.0f);
  EXPECT_NEAR(t.m_cloudsPhase, 0.00005f, 1e-6) << "wraps once";

  // A phase above 1 set from outside: the step first loses 1.
  t.m_cloudsSpeedScale = 1;
  t.m_cloudsPhase = 1.5f;
  t.UpdateClouds(0);
  EXPECT_NEAR(t.m_cloudsPhase, 0.5f, 1e-6);
  // The offset is the phase times 256: 0.5 gives 128 with no fraction left.
  EXPECT_FLOAT_EQ(t.m_cloudsOffset, 128);
  EXPECT_FLOAT_EQ(t.m_cloudsOffsetFraction, 0);
  t.m_useSkySphere = true;
  t.m_cloudsPhase = 1.5f;
  t.UpdateClouds(0);
  // The step is -1, so 1.5 - 5 = -3.5, and the single wrap leaves -2.5, still below 0.
  EXPECT_NEAR(t.m_cloudsPhase, -3.5f + 1, 1e-6) << "five times the step, wrapped once";
}
