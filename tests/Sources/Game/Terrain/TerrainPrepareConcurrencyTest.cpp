// The pooled preparation: frames prepared on the pool and claimed by the
// draws, frames left unclaimed, and a release while tasks are in flight.
#include <gtest/gtest.h>

#include "Core/AppCore.h"
#include "Sources/Game/Terrain/PrepareFixture.h"

TEST(TerrainPrepareConcurrency, PooledFramesAndReleaseWhileTasksRun) {
  Terrain& t = vktest::BuildPrepareMap();
  SettingsManager::GetInstance().SetBool("lefty_mode", true);
  Math::Camera camera = vktest::PrepareCamera();
  for (int frame = 0; frame < 6; ++frame) {
    camera.alpha += 20;
    const Math::Frustum frustum = camera.GetFrustum(19456);
    t.PrepareFrame(camera, frustum, 1 / 60.0f);
    // The main thread goes on with its own work meanwhile.
    t.UpdateClouds(0);
    if (frame % 2 == 0) {
      EXPECT_GT(t.m_terrainAndWaterData.Get()->groundCount, 0u);
      t.m_grassData.Get();
      t.m_spritesData.Get();
      ModelManager::GetInstance().RenderWorldModels(false, false);
    }
  }
  t.PrepareFrame(camera, camera.GetFrustum(19456), 1 / 60.0f);
  t.Release();  // frees the grass mask the grass task reads
  EXPECT_EQ(t.m_grassMask, nullptr);
  EXPECT_GT(t.m_terrainAndWaterData.Get()->groundCount, 0u);
  SettingsManager::GetInstance().SetBool("lefty_mode", false);
}
