// Blood decals of both games and the second game's snow, on a flat map.
#include <gtest/gtest.h>

#include <cmath>

#include "Core/AppCore.h"
#include "Core/ParticleSystem.h"
#include "Core/Random.h"
#include "Core/SettingsManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

namespace {

// The decals in view are placed at z -6000, 1000 units ahead of this camera: north is towards
// negative z.
Math::Camera LookingNorth() {
  Math::Camera camera;
  camera.position = {5000, 300, -5000};
  camera.fov = {75, 60};
  return camera;
}

}  // namespace

TEST(ParticleSystem, DecalRingReusesFreeSlotsAndOverwritesWhenFull) {
  ParticleSystem& p = ParticleSystem::GetInstance();
  p.Reset();
  for (int k = 0; k < ParticleSystem::kDecalCount; ++k) p.AddBloodTrail({5000, 0, -6000}, 1000);
  // kDecalCount additions fill each slot once and bring the write index round to 0.
  EXPECT_EQ(p.m_writeIndex, 0);
  // The return value is the write index after the addition, so slot 0 was overwritten and 1 comes
  // back.
  EXPECT_EQ(p.AddBloodTrail({5100, 0, -6000}, 2000), 1) << "full ring: the slot at the write index";
  EXPECT_FLOAT_EQ(p.m_decals[0].position.x, 5100);
  p.m_decals[10].lifetime = -1;
  // A lifetime of 0 or less marks a free slot. Slot 10 is filled, yet the index only steps from 1
  // to 2, and slot 1 keeps its decal.
  EXPECT_EQ(p.AddBloodTrail({5200, 0, -6000}, 3000), 2) << "the first free slot after the write index";
  EXPECT_EQ(p.m_decals[10].lifetime, 3000);
  EXPECT_EQ(p.m_decals[1].lifetime, 1000);
  p.m_decals[0].lifetime = 0;
  p.m_writeIndex = 500;
  // The search from 500 finds nothing up to the end, wraps round to slot 0, and the index still
  // moves on by one.
  EXPECT_EQ(p.AddBloodTrail({5300, 0, -6000}, 4000), 501) << "a free slot before the write index";
  EXPECT_EQ(p.m_decals[0].lifetime, 4000);
  for (const BloodDecal& d : p.m_decals) {
    ASSERT_GE(d.halfSize, 16);
    ASSERT_LE(d.halfSize, 32);
  }
}

TEST(ParticleSystem, DecalsAgeInGameTimeFadeAndHideWhenFar) {
  VKTEST_USE_GAME(0);
  ParticleSystem& p = ParticleSystem::GetInstance();
  Terrain::GetInstance()->BuildShadeTable();
  p.Reset();
  const Math::Camera camera = LookingNorth();
  const Math::Frustum frustum = camera.GetFrustum(19456);
  p.AddBloodTrail({5000, 0, -6000}, 30000);
  p.AddBloodTrail({5000, 0, -5000 - 13000}, 30000);  // beyond 12800 units
  g_gameTimeStep = 0.5f;
  p.Update(camera, frustum);
  EXPECT_EQ(p.m_visibleDecals, 1);
  EXPECT_NEAR(p.m_decalColors[0][3], 224, 1);
  EXPECT_EQ(p.m_decalColors[0][1], 0);
  EXPECT_FLOAT_EQ(p.m_decalPositions[0][1], 4) << "4 units above the ground";
  // Lifetimes are in milliseconds and the step in seconds: 30000 - 0.5 * 1000 = 29500.
  EXPECT_EQ(p.m_decals[0].lifetime, 29500);
  EXPECT_EQ(p.m_decals[1].lifetime, 29500) << "hidden decals age too";

  p.m_decals[0].lifetime = 10000;
  g_gameTimeStep = 0;
  p.Update(camera, frustum);
  // Half of the 20000 fading span is left, so alpha is 224 * 10000 / 20000 = 112.
  EXPECT_NEAR(p.m_decalColors[0][3], 112, 1) << "fading over the last 20 seconds";
  EXPECT_EQ(p.m_decals[0].lifetime, 10000) << "paused";

  SettingsManager::GetInstance().SetBool("no_blood_trails", true);
  g_gameTimeStep = 1;
  p.Update(camera, frustum);
  EXPECT_EQ(p.m_visibleDecals, 0);
  // While the setting hides the trails, decals do not age either: a step of one second takes
  // nothing off.
  EXPECT_EQ(p.m_decals[0].lifetime, 10000);
  // The settings object is shared by the whole process, so the change is undone for later tests.
  SettingsManager::GetInstance().SetBool("no_blood_trails", false);
}

class SnowTest : public ::testing::TestWithParam<int> {};

TEST_P(SnowTest, FallsDriftsAndSettlesOnlyInRimefall) {
  const int game = GetParam();
  VKTEST_USE_GAME(game);
  Random_Seed(3);
  Player hunter;
  hunter.x = 60000;
  hunter.z = -60000;
  Game* g = Game::GetInstance();
  g->player = &hunter;
  g->m_windSpeed = 4;
  g->m_windDirX = 1;
  g->m_windDirZ = 0;
  ParticleSystem& p = ParticleSystem::GetInstance();
  p.m_snowDensity = 2048;
  p.Reset();
  Math::Camera camera;
  camera.position = {hunter.x, 300, hunter.z};
  camera.fov = {75, 60};
  const Math::Frustum frustum = camera.GetFrustum(19456);
  g_gameTimeStep = 0.1f;
  if (game == 0) {
    p.Update(camera, frustum);
    EXPECT_EQ(p.m_snowQuadCount, 0);
    // The game object outlives this test's local player, so the pointer is cleared before
    // returning.
    g->player = nullptr;
    return;
  }
  // Reset scatters the flakes in a box around the player, 3072 units to each side and 256 to 3328
  // high.
  for (const SnowParticle& s : p.m_snow) {
    ASSERT_LE(std::fabs(s.x - hunter.x), 3072);
    ASSERT_LE(std::fabs(s.z - hunter.z), 3072);
    ASSERT_GE(s.y, 256);
    ASSERT_LE(s.y, 13 * 256);
    ASSERT_GE(s.halfSize, 4);
    ASSERT_LE(s.halfSize, 8);
  }
  SnowParticle& flake = p.m_snow[0];
  flake.y = 1000;
  // A zero timer makes the flake an airborne one, whatever Reset gave it.
  flake.settleTimer = 0;
  const float x0 = flake.x;
  SnowParticle& drifter = p.m_snow[1];
  // 4000 is outside the 3072 limit, so the update has to bring this flake back to the player's
  // surroundings.
  drifter.x = hunter.x + 4000;
  drifter.y = 2000;
  drifter.settleTimer = 0;
  SnowParticle& landing = p.m_snow[2];
  landing.y = 10;
  landing.settleTimer = 0;
  p.Update(camera, frustum);
  EXPECT_NEAR(flake.x - x0, 4.0f, 1e-3) << "10 x wind speed x dt along the wind";
  // A fall of 19.2 in 0.1 seconds is 192 units per second.
  EXPECT_NEAR(flake.y, 1000 - 19.2f, 1e-3);
  EXPECT_LE(std::fabs(drifter.x - hunter.x), 3072 + 4.0f);
  EXPECT_NEAR(drifter.y, 2000 - 19.2f, 1e-3) << "same height above the flat ground";
  // Falling 19.2 from a height of 10 would end below the ground, so the flake stops at 8 and its
  // settle timer starts.
  EXPECT_FLOAT_EQ(landing.y, 8);
  EXPECT_GT(landing.settleTimer, 0);
  EXPECT_GT(p.m_snowQuadCount, 0);
  p.m_snowDensity = 5000;  // treated as 2048
  p.Update(camera, frustum);
  EXPECT_LE(p.m_snowQuadCount, 2048);
  g->player = nullptr;
}

INSTANTIATE_TEST_SUITE_P(BothGames, SnowTest, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
