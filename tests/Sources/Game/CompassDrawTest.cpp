// The compass of a hunt frame on the first sample map: it shows in the
// bottom-left corner, also in left-handed mode, stays away when it is
// switched off or the hunter is dead, and its wind arrow grows with the
// wind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/SettingsManager.h"
#include "Game/CharactersManager.h"
#include "Game/Menu/GameGUI.h"
#include "Sources/Game/HuntScene.h"
#include "Support/GameChoice.h"
#include "Support/OwnProcess.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kCompassDrawWidth = 480, kCompassDrawHeight = 270;

// Pixels inside the box (x from the left, y from the top, half size h)
// that differ between two frames.
int Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int cx, int cy, int h) {
  int n = 0;
  for (int y = cy - h; y <= cy + h; ++y)
    for (int x = cx - h; x <= cx + h; ++x)
      if (x >= 0 && x < kCompassDrawWidth && y >= 0 && y < kCompassDrawHeight &&
          vktest::ColourDistance(vktest::PixelAt(a, kCompassDrawWidth, kCompassDrawHeight, x, y),
                                 vktest::PixelAt(b, kCompassDrawWidth, kCompassDrawHeight, x, y)) > 12)
        ++n;
  return n;
}

// A hunt scene is the first of its process (the body runs in a process of
// its own): the renderer's programs and targets, made at its first frame,
// belong to the first GL context.
class CompassDraw : public ::testing::TestWithParam<const char*> {};

TEST_P(CompassDraw, ShownInItsCornerAndTurnedByTheWind) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    vktest::HuntScene scene;
    std::string why;
    ASSERT_TRUE(scene.Open(0, GetParam(), kCompassDrawWidth, kCompassDrawHeight, &why)) << why;
    CharactersManager* cm = CharactersManager::GetInstance();
    cm->LoadCompass();
    GameGUI* gui = GameGUI::GetInstance();
    const int event = gui->m_event;
    gui->m_event = GameGUIState_Hunt;
    Game* g = Game::GetInstance();
    g->m_windDirection = 0;
    g->m_windSpeed = 4;
    scene.hunter.health = 128;
    scene.hunter.yaw = 30;
    const Math::Camera camera = scene.CameraAt(static_cast<float>(scene.map.lakeI + 40), static_cast<float>(scene.map.lakeJ), 1.0f, -0.2f);
    auto frame = [&] {
      scene.Frame(camera);
      return scene.Read();
    };
    // The compass's place: the bottom-left corner (rows counted from the top).
    const int cx = 23, cy = kCompassDrawHeight - 21, mirrored = kCompassDrawWidth - 23;

    cm->m_compassShown = false;
    const std::vector<std::uint8_t> off = frame();
    cm->m_compassShown = true;
    const std::vector<std::uint8_t> on = frame();
    EXPECT_GT(Changed(off, on, cx, cy, 20), 40) << "the compass shows";
    EXPECT_EQ(Changed(off, on, mirrored, cy, 20), 0);

    g->m_windSpeed = 14;
    const std::vector<std::uint8_t> windy = frame();
    EXPECT_GT(Changed(on, windy, cx, cy, 30), 0) << "the arrow grows with the wind";

    SettingsManager::GetInstance().SetBool("lefty_mode", true);
    const std::vector<std::uint8_t> lefty = frame();
    SettingsManager::GetInstance().SetBool("lefty_mode", false);
    EXPECT_GT(Changed(off, lefty, cx, cy, 20), 40) << "left-handed, it stays in the corner";
    EXPECT_EQ(Changed(off, lefty, mirrored, cy, 20), 0);

    scene.hunter.health = 0;
    const std::vector<std::uint8_t> dead = frame();
    EXPECT_EQ(Changed(off, dead, cx, cy, 20), 0) << "no compass for a dead hunter";

    cm->ReleaseCompass();
    gui->m_event = event;
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, CompassDraw, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
