// The weather's channels on a hand-made map: preset targets, fades, outside
// writes through the data layer, the reset at a new map load, the lighting
// pass and the undo of everything through the journal.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Port/Weather/WeatherFixture.h"

namespace {

using weathertest::WeatherMap;

TEST(WeatherPresets, LookupByExactNameAndIndex) {
  EXPECT_EQ(Weather_GetPresetCount(), 8);
  EXPECT_EQ(Weather_FindPreset("storm"), 5);
  EXPECT_EQ(Weather_FindPreset("Storm"), -1);
  EXPECT_EQ(Weather_FindPreset(""), -1);
  EXPECT_STREQ(Weather_GetPresetName(0), "map");
  EXPECT_STREQ(Weather_GetPresetName(7), "blizzard");
  EXPECT_EQ(Weather_GetPresetName(8), nullptr);
  EXPECT_EQ(Weather_GetPresetName(-1), nullptr);
}

class WeatherPresetTargets : public WeatherMap {};

TEST_P(WeatherPresetTargets, FogDistancesOfThePresets) {
  struct Case {
    const char* preset;
    float mapStart, mapEnd, start, end;
  } cases[] = {
      {"fog", 3000, 9000, 0, 2700},      // the fog end is pulled in to 9000 x 0.3
      {"storm", 3000, 3500, 750, 1750},  // 1750 is beyond 750 + 512
      {"overcast", 3000, 3200, 2400, 2912},  // 2720 would be closer than 2400 + 512
      {"map", 3000, 3200, 3000, 3200},   // factors of 1 keep even a short fog
      {"clear", 3000, 3200, 3000, 3200},
  };
  Terrain& t = *Terrain::GetInstance();
  for (const Case& c : cases) {
    t.m_fogStart = c.mapStart;
    t.m_fogEnd = c.mapEnd;
    float out[kWeatherChannels];
    Weather_ApplyPreset(Weather_FindPreset(c.preset), out);
    EXPECT_FLOAT_EQ(out[kWeatherFogStart], c.start) << c.preset;
    EXPECT_FLOAT_EQ(out[kWeatherFogEnd], c.end) << c.preset;
  }
}

TEST_P(WeatherPresetTargets, ColoursCoverAndSnow) {
  // The second game's snow is the particle system's density: half of it.
  ParticleSystem::GetInstance().m_snowDensity = SecondGame() ? 1024 : 0;
  const float mapSnow = SecondGame() ? 0.5f : 0.0f;
  float out[kWeatherChannels];

  Weather_ApplyPreset(Weather_FindPreset("storm"), out);
  // Sky (0.5, 0.6, 0.8), grey 0.592: red ((0.592 - 0.5) x 0.7 + 0.5) x 0.42.
  EXPECT_NEAR(out[kWeatherSkyColor], 0.237048f, 1e-6);
  EXPECT_FLOAT_EQ(out[kWeatherSkyPlaneColor + 3], 1);  // the opacity at least 1
  EXPECT_FLOAT_EQ(out[kWeatherCloudsSpeed], 4);
  EXPECT_FLOAT_EQ(out[kWeatherCover], 0.92f);
  EXPECT_FLOAT_EQ(out[kWeatherRain], 1);
  EXPECT_FLOAT_EQ(out[kWeatherLightning], 6);
  EXPECT_FLOAT_EQ(out[kWeatherSnow], 0);

  // The cold shift adds blue to the snow preset's sky after the mix.
  Weather_ApplyPreset(Weather_FindPreset("snow"), out);
  EXPECT_NEAR(out[kWeatherSkyColor + 1], 0.5936f + 0.02f, 1e-6);
  EXPECT_NEAR(out[kWeatherSkyColor + 2], 0.6336f + 0.04f, 1e-6);
  EXPECT_FLOAT_EQ(out[kWeatherSnow], std::max(mapSnow, 0.6f));

  Weather_ApplyPreset(Weather_FindPreset("overcast"), out);
  EXPECT_FLOAT_EQ(out[kWeatherSnow], mapSnow);
  EXPECT_FLOAT_EQ(out[kWeatherSkyPlaneColor + 3], 0.9f);
  Weather_ApplyPreset(Weather_FindPreset("blizzard"), out);
  EXPECT_FLOAT_EQ(out[kWeatherSnow], 1);

  // "map" gives the map's own values back; an index out of range is "map".
  float map[kWeatherChannels], outside[kWeatherChannels];
  Weather_ApplyPreset(0, map);
  Weather_ApplyPreset(42, outside);
  EXPECT_EQ(std::memcmp(map, outside, sizeof map), 0);
  EXPECT_FLOAT_EQ(map[kWeatherSkyPlaneColor + 3], 0.6f);
  EXPECT_FLOAT_EQ(map[kWeatherSnow], mapSnow);
}

INSTANTIATE_TEST_SUITE_P(Games, WeatherPresetTargets, ::testing::ValuesIn(vktest::kGames), vktest::GameName{});

class WeatherFades : public WeatherMap {};

TEST_P(WeatherFades, ReplacedMidwayAndEndingExactly) {
  Terrain& t = *Terrain::GetInstance();
  Weather::Begin();
  Set(kWeatherFogStart, 1000, 10);
  Set(kWeatherFogEnd, 5000, 10);
  EXPECT_FLOAT_EQ(Weather_GetFadeRemaining(), 10);
  for (int frame = 0; frame < 16; ++frame) Weather_Update();  // 4 s
  // t = 0.4 on the smooth curve: 9000 - 4000 x 0.16 x 2.2.
  EXPECT_NEAR(t.m_fogEnd, 7592, 0.01);
  float target[kWeatherChannels];
  Weather_GetTargetValues(target);
  EXPECT_FLOAT_EQ(target[kWeatherFogStart], 1000);

  // An immediate set of the same channel ends its fade at once.
  Set(kWeatherFogStart, 2000);
  EXPECT_FLOAT_EQ(t.m_fogStart, 2000);
  EXPECT_EQ(Weather_State().fades[kWeatherFogStart].duration, 0);
  Weather_GetTargetValues(target);
  EXPECT_FLOAT_EQ(target[kWeatherFogStart], 2000);
  EXPECT_FLOAT_EQ(Weather_GetFadeRemaining(), 6);

  // A new fade starts from where the channel is now.
  Set(kWeatherFogStart, 4000, 2);
  EXPECT_FLOAT_EQ(Weather_State().fades[kWeatherFogStart].from, 2000);

  for (int frame = 0; frame < 23; ++frame) Weather_Update();  // 9.75 s
  EXPECT_FLOAT_EQ(t.m_fogStart, 4000);
  EXPECT_GT(t.m_fogEnd, 5000);
  EXPECT_FLOAT_EQ(Weather_GetFadeRemaining(), 0.25f);
  Weather_Update();  // elapsed reaches the duration exactly
  EXPECT_EQ(t.m_fogEnd, 5000);
  EXPECT_EQ(Weather_State().fades[kWeatherFogEnd].duration, 0);
  EXPECT_FLOAT_EQ(Weather_GetFadeRemaining(), 0);
}

TEST_P(WeatherFades, PresetFadeCarriesItsName) {
  Weather::Begin();
  EXPECT_STREQ(Weather_GetCurrentPresetName(), "map");
  SetPreset("storm", 5);
  EXPECT_STREQ(Weather_GetCurrentPresetName(), "storm");
  float target[kWeatherChannels], storm[kWeatherChannels];
  Weather_GetTargetValues(target);
  Weather_ApplyPreset(Weather_FindPreset("storm"), storm);
  for (int i = 0; i < kWeatherChannels; ++i) EXPECT_FLOAT_EQ(target[i], storm[i]) << i;
  // The map's own values stay what they were at activation.
  EXPECT_FLOAT_EQ(Weather_GetChannel(kWeatherFogStart), 3000);
  EXPECT_FLOAT_EQ(Weather_GetChannel(kWeatherRain), 0);
  Weather_Reset(false);
  EXPECT_STREQ(Weather_GetCurrentPresetName(), "map");
  EXPECT_FLOAT_EQ(Weather_GetFadeRemaining(), 0);
}

TEST_P(WeatherFades, DataLayerWritesAreAdopted) {
  Terrain& t = *Terrain::GetInstance();
  Weather::Begin();
  Set(kWeatherFogStart, 0, 10);
  for (int frame = 0; frame < 4; ++frame) Weather_Update();
  ASSERT_LT(t.m_fogStart, 3000);
  // A script sets the member itself: the fade is cancelled and the value
  // stays in force.
  Data::JournalValue<float>("weather fogStart", &t.m_fogStart, 1234.0f, true);
  for (int frame = 0; frame < 8; ++frame) Weather_Update();
  EXPECT_FLOAT_EQ(t.m_fogStart, 1234);
  EXPECT_FLOAT_EQ(Weather_State().current[kWeatherFogStart], 1234);
  EXPECT_EQ(Weather_State().fades[kWeatherFogStart].duration, 0);
  // A NaN written there is taken over too, and a later value replaces it.
  t.m_cloudsSpeedScale = std::nanf("");
  Weather_Update();
  EXPECT_TRUE(std::isnan(Weather_State().current[kWeatherCloudsSpeed]));
  t.m_cloudsSpeedScale = 2;
  Weather_Update();
  EXPECT_FLOAT_EQ(Weather_State().current[kWeatherCloudsSpeed], 2);

  if (SecondGame()) {
    Set(kWeatherSnow, 1, 10);
    Weather_Update();
    ParticleSystem::GetInstance().m_snowDensity = 512;
    Weather_Update();
    EXPECT_FLOAT_EQ(Weather_State().current[kWeatherSnow], 0.25f);
    EXPECT_EQ(Weather_State().fades[kWeatherSnow].duration, 0);
    EXPECT_EQ(ParticleSystem::GetInstance().m_snowDensity, 512);
  }
}

TEST_P(WeatherFades, NewMapLoadResetsAndTheNextBeginStartsFromTheNewMap) {
  Terrain& t = *Terrain::GetInstance();
  Weather::Begin();
  SetPreset("storm", 0);
  Set(kWeatherFogEnd, 100, 10);
  const float fogStart = t.m_fogStart;
  Data::CountMapLoad();
  t.m_fogEnd = 7000;  // the new map's own value
  Weather_Update();
  EXPECT_FALSE(Weather_State().active);
  EXPECT_STREQ(Weather_GetCurrentPresetName(), "map");
  EXPECT_EQ(t.m_fogStart, fogStart);  // left as it was
  EXPECT_EQ(t.m_fogEnd, 7000);
  // Inactive: setting channels does nothing, the queries read the map.
  Set(kWeatherFogStart, 1);
  EXPECT_EQ(t.m_fogStart, fogStart);
  EXPECT_FLOAT_EQ(Weather_GetChannel(kWeatherFogEnd), 7000);

  Weather::Begin();
  EXPECT_TRUE(Weather_State().active);
  EXPECT_FLOAT_EQ(Weather_GetChannel(kWeatherFogEnd), 7000);
  EXPECT_FLOAT_EQ(Weather_GetChannel(kWeatherRain), 0);
  EXPECT_TRUE(Data::IsJournalled(Data::JournalKey("weather effects", true)));
  EXPECT_TRUE(Data::IsJournalled(Data::JournalKey("weather fogEnd", true)));
}

TEST_P(WeatherFades, BeginOutsideAMapAnswersWithZeros) {
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_FALSE(Weather_InHunt());
  float values[kWeatherChannels];
  Weather_GetMapValues(values);
  for (float v : values) EXPECT_EQ(v, 0);
  // Nothing advances outside a hunt.
  Weather::Begin();
  Set(kWeatherFogStart, 0, 1);
  Weather_Update();
  EXPECT_EQ(Weather_State().fades[kWeatherFogStart].elapsed, 0);
}

INSTANTIATE_TEST_SUITE_P(Games, WeatherFades, ::testing::ValuesIn(vktest::kGames), vktest::GameName{});

class WeatherLight : public WeatherMap {};

TEST_P(WeatherLight, RainDarkensUnlessCoveredAndFlashesLeaveNothing) {
  Terrain& t = *Terrain::GetInstance();
  Weather::Begin();
  Set(kWeatherRain, 1);
  // Rain 1, cover 0: the sky 0.65 x its 0.6 grey mix; shorter fog.
  EXPECT_NEAR(t.m_skyColor[0], ((0.592f - 0.5f) * 0.6f + 0.5f) * 0.65f, 1e-6);
  EXPECT_FLOAT_EQ(t.m_fogStart, 1500);
  EXPECT_FLOAT_EQ(t.m_fogEnd, 6300);
  EXPECT_FLOAT_EQ(t.m_skyPlaneColor[3], 1);
  EXPECT_EQ(t.m_skyPlaneColors[0][3], 255);
  EXPECT_FLOAT_EQ(Weather_State().current[kWeatherSkyColor], 0.5f);  // unlit
  const float shade = t.m_shadeTable[255][0];
  EXPECT_LT(shade, std::min(1.0f, 0.3f + 0.9f));
  // Full cover takes the darkening away again.
  Set(kWeatherCover, 1);
  EXPECT_EQ(t.m_skyColor[0], 0.5f);
  EXPECT_EQ(t.m_fogStart, 3000);

  // A flash of 1.2 brightens the sky and is gone with the flash.
  Set(kWeatherSkyColor, 0.1f);
  Set(kWeatherSkyColor + 1, 0.1f);
  Set(kWeatherSkyColor + 2, 0.1f);
  Weather_State().flash = 1.2f;
  Weather_ApplyToMap();
  EXPECT_NEAR(t.m_skyColor[0], 0.604f, 1e-6);
  EXPECT_NEAR(t.m_skyColor[1], 0.64f, 1e-6);
  EXPECT_NEAR(t.m_skyColor[2], 0.76f, 1e-6);
  EXPECT_FLOAT_EQ(t.m_sunColor[0], 1);  // clamped
  Weather_State().flash = 0;
  Weather_ApplyToMap();
  EXPECT_EQ(t.m_skyColor[0], 0.1f);
  EXPECT_EQ(t.m_sunColor[0], 0.9f);
}

TEST_P(WeatherLight, UndoRestoresEveryBoundValueByteForByte) {
  Terrain& t = *Terrain::GetInstance();
  ParticleSystem& particles = ParticleSystem::GetInstance();
  for (int e = 0; e < 18; ++e) {
    for (int k = 0; k < 4; ++k) t.m_skyPlaneColors[e][k] = static_cast<std::uint8_t>(e * 13 + k * 7);
  }
  particles.m_snowDensity = 300;
  struct Snapshot {
    float fog[2], sky[3], sun[3], shadow[3], plane[4], clouds;
    float shade[256][3];
    std::uint8_t skyColours[18][4];
    std::int32_t snow;
  };
  auto Take = [&] {
    Snapshot s;
    std::memset(&s, 0, sizeof s);
    s.fog[0] = t.m_fogStart;
    s.fog[1] = t.m_fogEnd;
    std::memcpy(s.sky, t.m_skyColor, sizeof s.sky);
    std::memcpy(s.sun, t.m_sunColor, sizeof s.sun);
    std::memcpy(s.shadow, t.m_shadowsColor, sizeof s.shadow);
    std::memcpy(s.plane, t.m_skyPlaneColor, sizeof s.plane);
    s.clouds = t.m_cloudsSpeedScale;
    std::memcpy(s.shade, t.m_shadeTable, sizeof s.shade);
    std::memcpy(s.skyColours, t.m_skyPlaneColors, sizeof s.skyColours);
    s.snow = particles.m_snowDensity;
    return s;
  };
  const Snapshot before = Take();

  Weather::Begin();
  SetPreset("blizzard", 4);
  for (int frame = 0; frame < 6; ++frame) Weather_Update();
  SetPreset("storm", 0);
  float x, z, d, delay;
  ASSERT_TRUE(Weather_StrikeLightning(20000, 0, true, true, &x, &z, &d, &delay));
  Weather_Update();
  Data::JournalValue<float>("weather fogEnd", &t.m_fogEnd, 4321.0f, true);
  Weather::Begin();  // a second script touches the weather
  Weather_Update();
  const Snapshot during = Take();
  ASSERT_NE(std::memcmp(&before, &during, sizeof before), 0);

  Data::UndoAll();
  const Snapshot after = Take();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_FALSE(Weather_State().active);
  EXPECT_TRUE(Weather_Particles().bolts.empty());
  EXPECT_TRUE(Weather_State().flashes.empty());
}

TEST_P(WeatherLight, UndoOfAnEarlierMapLoadLeavesTheNewMapAlone) {
  Terrain& t = *Terrain::GetInstance();
  Weather::Begin();
  SetPreset("fog", 0);
  Data::CountMapLoad();
  t.m_fogStart = 5000;  // the new map's own values
  t.m_fogEnd = 8000;
  Data::UndoAll();
  EXPECT_EQ(t.m_fogStart, 5000);
  EXPECT_EQ(t.m_fogEnd, 8000);
}

INSTANTIATE_TEST_SUITE_P(Games, WeatherLight, ::testing::ValuesIn(vktest::kGames), vktest::GameName{});

}  // namespace
