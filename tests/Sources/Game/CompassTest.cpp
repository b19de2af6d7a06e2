// The hunt's compass drawn into a frame of the sample map: in the screen's
// bottom-left corner whatever "lefty_mode" says, larger at a script's
// scale, and not at all when it is switched off or a script hides it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/SettingsManager.h"
#include "Game/CharactersManager.h"
#include "Game/Menu/GameGUI.h"
#include "HuntScene.h"
#include "Port/Hud/HudElements.h"
#include "Support/GameChoice.h"
#include "Support/OwnProcess.h"

namespace {

constexpr int kCompassWidth = 640, kCompassHeight = 480;

// The hunt scene is the first of the test's process (its body runs in a
// process of its own): the renderer's programs and targets, made at its
// first frame, belong to the first GL context.
class Compass : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { VKTEST_USE_GAME(0); }
  // The body's first step; false with a reason.
  bool Open(std::string* why) {
    if (!scene_.Open(0, GetParam(), kCompassWidth, kCompassHeight, why)) return false;
    scene_.hunter.health = 128;
    scene_.hunter.yaw = 30;
    CharactersManager::GetInstance()->LoadCompass();
    GameGUI::GetInstance()->m_event = GameGUIState_Hunt;
    Game::GetInstance()->m_windSpeed = 10;
    return true;
  }
  // The body's last step.
  void Close() {
    SettingsManager::GetInstance().SetBool("lefty_mode", false);
    CharactersManager::GetInstance()->m_compassShown = true;
    Port::HudReset();
    CharactersManager::GetInstance()->ReleaseCompass();
  }
  std::vector<std::uint8_t> Frame() {
    scene_.Frame(scene_.CameraAt(300, 300, 0, -10));
    return scene_.Read();
  }
  // Pixels that differ between two frames within 40 of a point (virtual
  // units, y up from the bottom).
  static int Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x, int y) {
    int n = 0;
    for (int py = y - 40; py <= y + 40; ++py)
      for (int px = x - 40; px <= x + 40; ++px) {
        if (px < 0 || py < 0 || px >= kCompassWidth || py >= kCompassHeight) continue;
        n += vktest::ColourDistance(vktest::PixelAt(a, kCompassWidth, kCompassHeight, px, kCompassHeight - 1 - py),
                                    vktest::PixelAt(b, kCompassWidth, kCompassHeight, px, kCompassHeight - 1 - py)) > 30;
      }
    return n;
  }
  vktest::HuntScene scene_;
};

TEST_P(Compass, InTheBottomLeftCornerScaledAndHidden) {
  vktest::InAProcessOfItsOwn([&] {
    std::string why;
    ASSERT_TRUE(Open(&why)) << why;
    CharactersManager* cm = CharactersManager::GetInstance();
    // The game's own place (32 from the left, 68 above the middle) gives way
    // to the corner, also in lefty mode.
    const int gameX = 32, gameY = kCompassHeight / 2 + 68, cornerX = 23, cornerY = 21;
    cm->m_compassShown = false;
    const std::vector<std::uint8_t> without = Frame();
    cm->m_compassShown = true;
    const std::vector<std::uint8_t> shown = Frame();
    const int inCorner = Changed(without, shown, cornerX, cornerY);
    EXPECT_GT(inCorner, 40) << "drawn in the corner";
    EXPECT_EQ(Changed(without, shown, gameX, gameY), 0);

    SettingsManager::GetInstance().SetBool("lefty_mode", true);
    const std::vector<std::uint8_t> lefty = Frame();
    EXPECT_EQ(Changed(shown, lefty, cornerX, cornerY), 0);
    EXPECT_EQ(Changed(without, lefty, kCompassWidth - gameX, gameY), 0);

    // Twice the size grows away from the corner.
    const int compass = Port::HudFind("compass");
    Port::HudSetScale(compass, 2);
    const std::vector<std::uint8_t> big = Frame();
    EXPECT_GT(Changed(without, big, 42, 40), inCorner);
    Port::HudReset();

    // A script hides it; a dead hunter has none.
    Port::HudSetShown(compass, false);
    EXPECT_EQ(Changed(without, Frame(), cornerX, cornerY), 0);
    Port::HudReset();
    scene_.hunter.health = 0;
    EXPECT_EQ(Changed(without, Frame(), cornerX, cornerY), 0);
    Close();
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, Compass, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
