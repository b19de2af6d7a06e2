// The scripted weather in a hunt frame of the first sample map: the storm
// darkens the picture, its rain streaks are drawn, the sky overlay veils
// the sky plane, and "clear" gives back the frame of before. The pictures
// go to $VELDRAKKEN_TEST_SHOTS when it is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <tuple>

#include "Game/Game.h"
#include "Port/Data/Data.h"
#include "Port/Weather/Weather.h"
#include "Sources/Game/HuntScene.h"
#include "Support/OwnProcess.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kWidth = 480, kHeight = 270;

using vktest::Rgb;

Rgb At(const std::vector<std::uint8_t>& pixels, int x, int yFromTop) {
  return vktest::PixelAt(pixels, kWidth, kHeight, x, yFromTop);
}

int Sum(Rgb c) { return c.r + c.g + c.b; }
int Distance(Rgb a, Rgb b) { return vktest::ColourDistance(a, b); }

double MeanBrightness(const std::vector<std::uint8_t>& pixels) {
  double sum = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) sum += Sum(At(pixels, x, y));
  return sum / (kWidth * kHeight * 3.0);
}

void SavePicture(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& pixels) {
  vktest::SaveFramePicture(folder + "/" + name + ".ppm", pixels, kWidth, kHeight);
}

void SetPreset(const char* name) {
  float values[kWeatherChannels];
  Weather_ApplyPreset(Weather_FindPreset(name), values);
  bool mask[kWeatherChannels];
  for (bool& m : mask) m = true;
  Weather_SetChannels(values, mask, 0, name);
}

void SetChannel(int i, float value) {
  float values[kWeatherChannels] = {};
  bool mask[kWeatherChannels] = {};
  values[i] = value;
  mask[i] = true;
  Weather_SetChannels(values, mask, 0, nullptr);
}

// A hunt scene is the first of its process (the body runs in a process of
// its own): the renderer's programs and targets, made at its first frame,
// belong to the first GL context.
class WeatherPicture : public ::testing::TestWithParam<std::tuple<int, const char*>> {
 protected:
  void TearDown() override { Data::UndoAll(); }
};

TEST_P(WeatherPicture, StormDarkensRainsAndVeilsTheSkyAndClearGivesTheFrameBack) {
  vktest::InAProcessOfItsOwn([&] {
    const auto [game, kind] = GetParam();
    vktest::TempDir temp;
    const char* shots = std::getenv("VELDRAKKEN_TEST_SHOTS");
    const std::string folder = shots && *shots ? shots : temp.path();
    const std::string prefix = "weather_game" + std::to_string(game) + "_" + kind;

    vktest::HuntScene scene;
    std::string why;
    ASSERT_TRUE(scene.Open(game, kind, kWidth, kHeight, &why)) << why;
    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    // The weather clock stands: drops stay where they are placed, no
    // lightning strikes, so a view drawn twice gives the same picture.
    g_gameTimeStep = 0;
    const Math::Camera view =
        scene.CameraAt(static_cast<float>(scene.map.lakeI), static_cast<float>(scene.map.lakeJ - 40), 180, 0);
    scene.Frame(view);
    const std::vector<std::uint8_t> before = scene.Read();
    SavePicture(folder, prefix + "_map", before);

    Weather::Begin();
    SetPreset("storm");
    scene.Frame(view);
    const std::vector<std::uint8_t> storm = scene.Read();
    SavePicture(folder, prefix + "_storm", storm);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_LT(MeanBrightness(storm), 0.75 * MeanBrightness(before));
    ASSERT_GT(Weather_Particles().rainCount, 2900);

    // The rain streaks: the same frame without the particle program lacks
    // them, and they lighten what lies behind them.
    GraphicsEffect* const particles = pipeline->programs[kProgramWorldParticles];
    pipeline->programs[kProgramWorldParticles] = nullptr;
    scene.Frame(view);
    pipeline->programs[kProgramWorldParticles] = particles;
    const std::vector<std::uint8_t> dry = scene.Read();
    SavePicture(folder, prefix + "_storm_norain", dry);
    int changed = 0, lighter = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb wet = At(storm, x, y), plain = At(dry, x, y);
        if (Distance(wet, plain) == 0) continue;
        ++changed;
        if (Sum(wet) > Sum(plain)) ++lighter;
      }
    }
    EXPECT_GT(changed, 500);
    EXPECT_GT(lighter, changed * 8 / 10);

    // Full cover without rain: the overlay hides the sky plane under the sky
    // colour; without cover the sky plane shows again.
    SetChannel(kWeatherRain, 0);
    SetChannel(kWeatherCover, 1);
    scene.Frame(view);
    const std::vector<std::uint8_t> covered = scene.Read();
    SetChannel(kWeatherCover, 0);
    scene.Frame(view);
    const std::vector<std::uint8_t> open = scene.Read();
    SavePicture(folder, prefix + "_covered", covered);
    SavePicture(folder, prefix + "_open", open);
    const float* sky = Terrain::GetInstance()->m_skyColor;
    // The clear colour as the frame shows it, doubled by the brightening.
    const Rgb veil{std::min(255, 2 * static_cast<int>(sky[0] * 255 + 0.5f)),
                   std::min(255, 2 * static_cast<int>(sky[1] * 255 + 0.5f)),
                   std::min(255, 2 * static_cast<int>(sky[2] * 255 + 0.5f))};
    int veiled = 0, shown = 0, samples = 0;
    for (int x = 0; x < kWidth; x += 8) {
      for (int y : {0, 4, 8}) {
        ++samples;
        if (Distance(At(covered, x, y), veil) <= 6) ++veiled;
        if (Distance(At(open, x, y), veil) > 6) ++shown;
      }
    }
    EXPECT_EQ(veiled, samples);
    EXPECT_GT(shown, samples / 2);

    SetPreset("clear");
    scene.Frame(view);
    const std::vector<std::uint8_t> clear = scene.Read();
    SavePicture(folder, prefix + "_clear", clear);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) differing += Distance(At(clear, x, y), At(before, x, y)) != 0;
    EXPECT_EQ(differing, 0);
  });
}

INSTANTIATE_TEST_SUITE_P(GamesAndKinds, WeatherPicture,
                         ::testing::Combine(::testing::ValuesIn(vktest::kGames), ::testing::ValuesIn(vktest::kGlKinds)),
                         [](const auto& info) {
                           return vktest::GameCaseName(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });

}  // namespace
