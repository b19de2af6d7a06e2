// Rain drops around the camera, the first game's snowflakes around the
// hunter, and the sky overlay's strength.
#include <cmath>

#include "Game/Game.h"
#include "Game/Render.h"
#include "Port/Weather/WeatherFixture.h"

namespace {

class WeatherParticleCounts : public weathertest::WeatherMap {
 protected:
  void SetUp() override {
    WeatherMap::SetUp();
    RenderPipeline::GetInstance()->camera.position = {1000, 200, -1000};
    // Weather has to be active before a test starts, because setting a channel while it is
    // inactive does nothing.
    Weather::Begin();
  }
};

TEST_P(WeatherParticleCounts, RainCountFollowsTheChannelAndDropsStayAroundTheCamera) {
  WeatherParticles& p = Weather_Particles();
  // A step above zero lets time pass in the updates, so the check that a hidden drop keeps its
  // bytes means something.
  g_gameTimeStep = 0.05f;
  Set(kWeatherRain, 1);
  Weather_Update();
  EXPECT_EQ(p.rainCount, 3000);
  const Math::Vector3 C = RenderPipeline::GetInstance()->camera.position;
  // The fatal asserts end the test at the first stray drop instead of reporting up to 3000 of
  // them.
  for (int i = 0; i < p.rainCount; ++i) {
    ASSERT_LE(std::fabs(p.drops[i].x - C.x), 2600) << i;
    ASSERT_LE(std::fabs(p.drops[i].z - C.z), 2600) << i;
    ASSERT_LE(p.drops[i].y, C.y + 1800) << i;
  }
  // Less rain hides drops without moving them.
  Set(kWeatherRain, 0.5f);
  // Copied by value before the update. Index 2000 is in use at 3000 drops but lies past the 1500
  // that rain 0.5 leaves.
  const WeatherRaindrop hidden = p.drops[2000];
  Weather_Update();
  EXPECT_EQ(p.rainCount, 1500);
  EXPECT_EQ(std::memcmp(&hidden, &p.drops[2000], sizeof hidden), 0);
  EXPECT_NE(p.drops[0].y, 0);

  // A camera jump places every drop again around the new position.
  RenderPipeline::GetInstance()->camera.position = {90000, 500, -90000};
  Weather_Update();
  for (int i = 0; i < p.rainCount; ++i) {
    ASSERT_LE(std::fabs(p.drops[i].x - 90000), 2600) << i;
    ASSERT_LE(std::fabs(p.drops[i].z + 90000), 2600) << i;
  }
  Set(kWeatherRain, 0);
  Weather_Update();
  EXPECT_EQ(p.rainCount, 0);
}

TEST_P(WeatherParticleCounts, SnowflakesOfTheFirstGameOnly) {
  WeatherParticles& p = Weather_Particles();
  // With the clock standing, flakes do not drift, so the byte comparison at the end can be exact.
  g_gameTimeStep = 0;
  Set(kWeatherSnow, 1);
  Weather_Update();
  if (SecondGame()) {
    // The particle system's snow is the channel.
    EXPECT_EQ(p.snowCount, 0);
    EXPECT_EQ(ParticleSystem::GetInstance().m_snowDensity, 2048);
    Set(kWeatherSnow, 0.25f);
    // No update runs in between: the set itself must write the density, 0.25 x 2048 = 512.
    EXPECT_EQ(ParticleSystem::GetInstance().m_snowDensity, 512);
    return;
  }
  EXPECT_EQ(p.snowCount, 2048);
  for (const WeatherSnowflake& f : p.flakes) {
    ASSERT_LE(std::fabs(f.x - hunter.x), 3072);
    ASSERT_GE(f.size, 4);
    ASSERT_LE(f.size, 8);
  }
  // Snow 0 stops them at once; snow again goes on from where they were.
  const WeatherSnowflake first = p.flakes[0];
  Set(kWeatherSnow, 0);
  Weather_Update();
  EXPECT_EQ(p.snowCount, 0);
  Set(kWeatherSnow, 0.5f);
  Weather_Update();
  EXPECT_EQ(p.snowCount, 1024);
  EXPECT_EQ(std::memcmp(&first, &p.flakes[0], sizeof first), 0);
}

// The expected strength is the largest of cover, 0.75 x rain and 0.5 x snow. In the first row rain
// gives 0.3 and snow 0.45, so 0.45 wins. A cover of 1.5 comes back unclamped.
TEST_P(WeatherParticleCounts, SkyOverlayStrength) {
  struct Case {
    float cover, rain, snow, alpha;
  } cases[] = {
      {0, 0.4f, 0.9f, 0.45f}, {0.3f, 0, 0, 0.3f}, {0, 1, 0, 0.75f}, {0, 0, 0, 0}, {1.5f, 0, 0, 1.5f},
  };
  // Every row sets all three channels, so nothing carries over from the row before.
  for (const Case& c : cases) {
    Set(kWeatherCover, c.cover);
    Set(kWeatherRain, c.rain);
    Set(kWeatherSnow, c.snow);
    EXPECT_FLOAT_EQ(Weather_SkyOverlayAlpha(), c.alpha) << c.cover << " " << c.rain << " " << c.snow;
  }
}

INSTANTIATE_TEST_SUITE_P(Games, WeatherParticleCounts, ::testing::ValuesIn(vktest::kGames), vktest::GameName{});

}  // namespace
