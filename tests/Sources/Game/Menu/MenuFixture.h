#pragma once
// A GL context with the first game's sample data, the menu's sprites and
// fonts loaded, and the quads the interface queued since the last reset;
// and the whole game's first frame on a game's sample package, the menus
// built as the game builds them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/Sprites.h"
#include "Core/UIRenderer.h"
#include "Game/BalanceManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/DailyRewardPopup.h"
#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Port/System/Paths.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"
#include "ContextObjects.h"
#include "ScreenObjectFixture.h"

namespace vktest {

class MenuDrawFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    gl_ = std::make_unique<GlTestContext>("es");
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<SampleData>(0);
    ASSERT_TRUE(data_->initialised());
    VirtualScreenSize = {480, 320};
    VirtualScreenCenterX = 240;
    VirtualScreenCenterY = 160;
    Sprites_Reset();
    for (const char* file : {"sprites_backgrounds.cfg", "sprites_buttons.cfg", "sprites_game_gui.cfg", "sprites_menu.cfg"})
      Sprites_AddSpritesFromFile(file);
    for (const char* font : {"ofs13", "ofs15"}) FontManager::GetInstance()->AddFont(font);
    UIRenderer_Init();
    savedFrameTime_ = g_frameTime;
  }
  void TearDown() override {
    g_frameTime = savedFrameTime_;
    if (gl_ != nullptr && gl_->ok()) ReleaseContextObjects();
    UIRenderer_Init();
  }

  struct Quad {
    float left, right, bottom, top;
    float u0, u1;  // texture coordinates of the lower-left and lower-right corners
    color::rgba<unsigned char> colour;
    int layer;
  };
  static std::vector<Quad> Queued(int layer = -1) {
    std::vector<Quad> quads;
    for (int b = 0; b < UIBatchCount; ++b) {
      if (layer != -1 && UIBatches[b].layer != layer) continue;
      for (int q = 0; q < UIBatches[b].quadCount; ++q) {
        const int first = UIBatches[b].firstQuad + q;
        const float* p = UIQuadPositions + first * 8;
        const float* t = UIQuadTexCoords + first * 8;
        quads.push_back({std::fmin(p[0], p[4]), std::fmax(p[0], p[4]), std::fmin(p[1], p[5]), std::fmax(p[1], p[5]),
                         t[0], t[2], UIQuadColors[first * 4], UIBatches[b].layer});
      }
    }
    return quads;
  }

 private:
  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
  float savedFrameTime_ = 0;
};

class MenuHarness : public ::testing::Test {
 protected:
  static constexpr float kSixtieth = 1.0f / 60;

  // The game's first frame on the sample package: the menus are built and
  // the main screen is current. The daily reward, if one was granted, is
  // closed. With a language ("en", "de", "fr", "es") the texts are that
  // language's, as the program selects it before the first frame.
  void Open(int game, const char* language = nullptr) {
    gl_ = std::make_unique<GlTestContext>("es");
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<SampleData>(game);
    ASSERT_TRUE(data_->initialised());
    if (language != nullptr) LocalizationManager::GetInstance().SetLanguage(language);
    Port::SetUserDataPath(dir_.path());
    AppCore::GetInstance()->SetDataPath(dir_.path());
    VirtualScreenSize = {480, 320};
    VirtualScreenScale = {1, 1};
    VirtualScreenCenterX = 240;
    VirtualScreenCenterY = 160;
    BalanceManager_Init();
    SaveGameManager::GetInstance()->LoadGame();
    ProfileManager::GetInstance()->ResetProfile();
    ProfileManager::GetInstance()->profileValid = true;
    AppCore::GetInstance()->SetFixedClock(100);
    Game::GetInstance()->Process();
    if (menu->dailyRewardPopup != nullptr && menu->dailyRewardPopup->shown) menu->dailyRewardPopup->SetShown(false);
    Settle();
  }
  // The game's tables keep what its first frame loaded in this context: the
  // next test's context loads its own.
  void TearDown() override {
    AppCore::GetInstance()->SetFixedClock(-1);
    if (gl_ != nullptr && gl_->ok()) ReleaseContextObjects();
  }

  // Menu frames of 1/60 s until the registry's transition is over.
  void Settle() {
    g_frameTime = kSixtieth;
    for (int i = 0; i < 60 && controls->transitionTimeLeft > -kSixtieth; ++i) menu->Process();
  }
  void SetStage(int stage) {
    game->currentStage = game->nextStage = static_cast<GameStage>(stage);
  }
  void Tap(int index) { TapControl(controls, index); }

  // A finger that holds no control moves up by dy in steps of at most 10
  // units, a menu frame after each; then it is lifted.
  void Drag(float dy) {
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(dy) / 10)));
    controls->OnTouchesBegan({{100, 100}});
    Math::Vector2 at{100, 100};
    for (int i = 1; i <= steps; ++i) {
      at = {100, 100 + dy * i / steps};
      controls->OnTouchesMoved({at});
      menu->Process();
    }
    controls->OnTouchesEnded({at});
  }

  Menu* menu = Menu::GetInstance();
  Game* game = Game::GetInstance();
  GUIControlManager* controls = GUIControlManager::GetInstance();

 private:
  TempDir dir_;
  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
};

}  // namespace vktest
