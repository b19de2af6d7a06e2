#pragma once
// A GL context with a game's sample data, the menu sprites and fonts, an
// empty control registry, no hunt interface holding its controls and no
// objects on the menus' draw list, no settings, a fresh user folder with a
// reset profile, and taps on controls by their touch rectangles.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/SettingsManager.h"
#include "Core/Sprites.h"
#include "Core/UIRenderer.h"
#include "Game/BalanceManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"
#include "ContextObjects.h"

extern bool firstLaunch;

namespace vktest {

// A finger down and up in the middle of a control's touch rectangle.
inline void TapControl(GUIControlManager* controls, int index) {
  float left = 0, right = 0, top = 0, bottom = 0;
  ASSERT_TRUE(controls->GetRect(index, left, right, top, bottom)) << index;
  const Math::Vector2 at{(left + right) / 2, (top + bottom) / 2};
  controls->OnTouchesBegan({at});
  controls->OnTouchesEnded({at});
}

class ScreenObjectFixture : public ::testing::Test {
 protected:
  virtual int GameNumber() const { return 0; }
  // Files added to the sample data (path -> contents).
  virtual std::map<std::string, std::string> ExtraData() const { return {}; }
  void SetUp() override {
    VKTEST_USE_GAME(GameNumber());
    gl_ = std::make_unique<GlTestContext>("es");
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<SampleData>(GameNumber(), ExtraData());
    ASSERT_TRUE(data_->initialised());
    Port::SetUserDataPath(user_.path());
    SettingsManager::GetInstance().ResetForTest();  // the user folder's settings are none yet
    VirtualScreenSize = {480, 320};
    VirtualScreenScale = {1, 1};
    VirtualScreenCenterX = 240;
    VirtualScreenCenterY = 160;
    Sprites_Reset();
    for (const char* file : {"sprites_backgrounds.cfg", "sprites_buttons.cfg", "sprites_game_gui.cfg",
                             "sprites_menu.cfg", "sprites_free_to_play_shop.cfg"}) {
      StderrCapture quiet;  // the second game has no shop sprites
      Sprites_AddSpritesFromFile(file);
    }
    for (const char* font : {"ofs13", "ofs15", "lith18"}) FontManager::GetInstance()->AddFont(font);
    UIRenderer_Init();
    controls->Init();
    // The hunt's interface of an earlier test's first frame would hold
    // indices of the emptied registry, and a hunt's launch would hide or
    // disable whichever controls now stand there.
    GameGUI::GetInstance()->Release();
    *GameGUI::GetInstance() = GameGUI();
    // Nor do the screens of such a frame stay on the menus' draw list, which
    // the objects a test makes join.
    Menu::GetInstance()->renderableObjects.clear();
    BalanceManager_Init();
    SaveGameManager::GetInstance()->LoadGame();
    ProfileManager::GetInstance()->ResetProfile();
    firstLaunch = false;
    savedFrameTime_ = g_frameTime;
  }
  void TearDown() override {
    g_frameTime = savedFrameTime_;
    controls->Init();
    SettingsManager::GetInstance().ResetForTest();
    if (gl_ != nullptr && gl_->ok()) ReleaseContextObjects();
    UIRenderer_Init();
  }

  // A finger down and up in the middle of the control's touch rectangle.
  void Tap(int index) { TapControl(controls, index); }
  PlayerProfile& profile() { return ProfileManager::GetInstance()->playerProfile; }
  std::string savePath() const { return user_ / "veldrakken.st"; }
  std::string userPath(const char* name) const { return user_ / name; }

  struct Quad {
    float left, right, bottom, top;
    color::rgba<unsigned char> colour;
    int layer;
  };
  static std::vector<Quad> Queued(int layer) {
    std::vector<Quad> quads;
    for (int b = 0; b < UIBatchCount; ++b) {
      if (UIBatches[b].layer != layer) continue;
      for (int q = 0; q < UIBatches[b].quadCount; ++q) {
        const int first = UIBatches[b].firstQuad + q;
        const float* p = UIQuadPositions + first * 8;
        quads.push_back({std::fmin(p[0], p[4]), std::fmax(p[0], p[4]), std::fmin(p[1], p[5]), std::fmax(p[1], p[5]),
                         UIQuadColors[first * 4], UIBatches[b].layer});
      }
    }
    return quads;
  }

  GUIControlManager* controls = GUIControlManager::GetInstance();

 private:
  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
  TempDir user_;
  float savedFrameTime_ = 0;
};

}  // namespace vktest
