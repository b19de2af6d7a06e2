// The menu object on the sample package, after the game's first frame: the
// screens' transitions, the back action, the input lock, a rebuild of the
// menus and the privacy documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Ads/AdsManager.h"
#include "Core/AppCore.h"
#include "Core/Privacy/UserPrivacyManager.h"
#include "Game/BalanceManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/OptionsScreen.h"
#include "Game/Player.h"
#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Port/App/DesktopMenus.h"
#include "Port/System/Paths.h"
#include "Support/OwnProcess.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"
#include "MenuFixture.h"

namespace {

constexpr float kMenuStep = 1.0f / 60;

using vktest::MenuHarness;

TEST_F(MenuHarness, StartsOnTheMainScreenFadingInWithTheLateStageRunOnce) {
  VKTEST_USE_GAME(0);
  Open(0);
  // The consent is settled without a popup, so the late stage ran from the
  // menus' first build; a rebuild does not run it again.
  EXPECT_TRUE(AppCore::GetInstance()->GetStageFlags() & AppCore::kLateDone);
  EXPECT_EQ(UserPrivacyManager::GetInstance()->GetPolicyUserDecisionState("TermsOfUseAndPrivacy"),
            IUserPrivacyManager::Accepted);
  EXPECT_EQ(game->currentStage, kGameStageMenuMain);
  menu->Init();
  EXPECT_EQ(controls->transitionKind, 0);
  EXPECT_FLOAT_EQ(controls->fadeOutTime, 0);
  EXPECT_FLOAT_EQ(controls->fadeInTime, 0.5f);
  EXPECT_FLOAT_EQ(controls->transitionTimeLeft, 0.5f);
  for (unsigned char c : controls->fadeColor) EXPECT_EQ(c, 0);
}

// Each kind's switch point in its own stage, and a kind that reaches
// another stage's frame doing nothing.
TEST_F(MenuHarness, TransitionKindsLeadToTheirStages) {
  VKTEST_USE_GAME(0);
  Open(0);
  struct Row {
    int stage, kind, next;
  };
  const Row rows[] = {
      {0, 4, 1},   {0, 5, 3},   {0, 6, 4},   {0, 16, 6},  {0, 25, 10}, {0, 27, 11}, {3, 9, 0},   {3, 10, 2},
      {3, 11, 4},  {3, 14, 5},  {3, 20, 9},  {4, 7, 3},   {4, 12, 3},  {4, 19, 8},  {2, 13, 3},  {5, 15, 3},
      {1, 8, 0},   {1, 16, 6},  {6, 17, 1},  {9, 21, 3},  {10, 22, 9}, {11, 22, 9}, {10, 23, 0}, {11, 23, 0},
      // Kinds of other screens.
      {0, 9, 0},   {3, 5, 3},   {1, 5, 1},   {6, 16, 6},  {9, 22, 9},  {5, 14, 5},  {2, 10, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "stage " << row.stage << " kind " << row.kind);
    SetStage(row.stage);
    menu->helpReturnStage = 3;
    menu->optionsReturnStage = 3;
    Menu::StartTransition(row.kind);
    g_frameTime = kMenuStep;
    // Nothing happens before the switch point, 0.12 s in.
    for (int i = 0; i < 6; ++i) menu->Process();
    EXPECT_EQ(game->nextStage, row.stage);
    Settle();
    EXPECT_EQ(game->nextStage, row.next);
  }
}

TEST_F(MenuHarness, SwitchPointsSetTheScreensState) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    SetStage(kGameStageMenuMain);
    Menu::StartTransition(4);
    Settle();
    EXPECT_TRUE(menu->balanceBar->shown);
    EXPECT_EQ(menu->stepMask, 2);
    SetStage(kGameStageMenuHunt);
    Menu::StartTransition(8);
    Settle();
    EXPECT_FALSE(menu->balanceBar->shown);

    SetStage(kGameStageMenuMain);
    Menu::StartTransition(6);
    Settle();
    EXPECT_EQ(menu->helpReturnStage, 0);
    SetStage(kGameStageMenuMore);
    Menu::StartTransition(11);
    Settle();
    EXPECT_EQ(menu->helpReturnStage, 3);

    SetStage(kGameStageMenuMore);
    Menu::StartTransition(10);
    Settle();
    EXPECT_TRUE(menu->optionsMenu->shown);
    SetStage(kGameStageMenuOptions);
    Menu::StartTransition(13);
    Settle();
    EXPECT_FALSE(menu->optionsMenu->shown);

    // The about text is built on its screen's frames, rises from y = -20 and
    // is emptied when the screen is left.
    SetStage(kGameStageMenuMore);
    Menu::StartTransition(14);
    Settle();
    EXPECT_FLOAT_EQ(menu->aboutScroll, 0);
    SetStage(kGameStageMenuAbout);
    g_frameTime = 0.5f;
    menu->Process();
    EXPECT_FALSE(menu->creditsText.empty());
    EXPECT_FLOAT_EQ(menu->aboutScroll, 0.5f);
    Menu::StartTransition(15);
    g_frameTime = kMenuStep;
    for (int i = 0; i < 20 && game->nextStage == kGameStageMenuAbout; ++i) menu->Process();
    EXPECT_EQ(game->nextStage, kGameStageMenuMore);
    EXPECT_TRUE(menu->creditsText.empty());
  });
}

// What the back key does on each screen: the kind of the transition it
// starts (-1 none) and its answer.
TEST_F(MenuHarness, BackActionPerScreen) {
  VKTEST_USE_GAME(0);
  Open(0);
  struct Row {
    int stage, helpReturn;
    float slide;
    int kind;
    bool taken;
  };
  const Row rows[] = {
      {1, 0, 0, 8, true},    {1, 0, 1.5f, -1, true}, {2, 0, 0, 13, true}, {3, 0, 0, 9, true},
      {4, 3, 0, 12, true},   {4, 0, 0, 7, true},     {5, 0, 0, 15, true}, {6, 0, 0, 17, true},
      // A document is left, and then the back goes on as on any other
      // screen: with no question open outside a hunt it answers false.
      {10, 0, 0, 22, false}, {11, 0, 0, 22, false},  {0, 0, 0, -1, false}, {9, 0, 0, -1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "stage " << row.stage);
    Settle();
    SetStage(row.stage);
    menu->helpReturnStage = row.helpReturn;
    menu->slidePosition = row.slide;
    menu->slideTarget = row.slide;
    controls->transitionKind = -1;
    EXPECT_EQ(menu->OnBackPressed(), row.taken);
    EXPECT_EQ(controls->transitionKind, row.kind);
    if (row.stage == 1 && row.slide > 0) EXPECT_FLOAT_EQ(menu->slideTarget, 0.5f);
  }
  menu->slidePosition = menu->slideTarget = 0;
}

// The options opened from the game menu of a hunt, and of the trophy room,
// come back to the hunt with its menu open, by the options' back button or
// the back key, and the interface takes taps and the back key again. Menu
// frames as the game runs them, the stage moving on after each.
class MenuHuntHarness : public MenuHarness, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    game->player = gameHunter_;
    g_gamePaused = false;
    MenuHarness::TearDown();
  }
  void Frame() {
    g_frameTime = kMenuStep;
    menu->Process();
    game->currentStage = game->nextStage;
  }
  // Frames until the transition under way is over.
  void Run() {
    for (int i = 0; i < 60 && controls->transitionTimeLeft > -kMenuStep; ++i) Frame();
  }

  Player* gameHunter_ = nullptr;  // the game's own, put back at the end
};

TEST_P(MenuHuntHarness, OptionsFromTheGameMenuReturnToTheHunt) {
  // The menus are built once a process, at its first frame: here the game
  // menu and the options of a first frame of this test's own.
  vktest::InAProcessOfItsOwn([&] {
    Open(GetParam());
    gameHunter_ = game->player;
    GameGUI* gui = GameGUI::GetInstance();
    for (const bool trophyRoom : {false, true}) {
      SCOPED_TRACE(trophyRoom ? "trophy room" : "hunt");
      // The main screen was the last menu screen seen.
      SetStage(kGameStageMenuMain);
      Frame();
      ASSERT_EQ(menu->optionsReturnStage, kGameStageMenuMain);
      Player hunter;
      hunter.health = 128;
      hunter.trophyRoom = trophyRoom ? 1 : 0;
      game->player = &hunter;
      SetStage(kGameStageGame);
      gui->OnNewGame();
      menu->inputLocked = true;  // as the hunt's launch leaves it
      Frame();
      const int play = trophyRoom ? GameGUIState_TrophyRoom : GameGUIState_Hunt;
      const int open = trophyRoom ? GameGUIState_TrophyRoomMenu : GameGUIState_GameMenu;
      ASSERT_EQ(gui->m_event, play);

      // The back key opens the game menu, its options entry the options.
      EXPECT_TRUE(menu->OnBackPressed());
      ASSERT_EQ(gui->m_event, open);
      EXPECT_TRUE(g_gamePaused);
      Frame();
      Tap(gui->m_menuOptions);
      Frame();
      ASSERT_EQ(controls->transitionKind, 1);
      Run();
      ASSERT_EQ(game->currentStage, kGameStageMenuOptions);
      ASSERT_TRUE(menu->optionsMenu->shown);

      // Back from the options: the hunt with its menu, still paused.
      if (trophyRoom) {
        EXPECT_TRUE(menu->OnBackPressed());
      } else {
        Tap(menu->optionsMenu->backButton);
        Frame();
      }
      ASSERT_EQ(controls->transitionKind, 13);
      Run();
      EXPECT_EQ(game->currentStage, kGameStageGame);
      EXPECT_FALSE(menu->optionsMenu->shown);
      EXPECT_EQ(gui->m_event, open);
      EXPECT_TRUE(g_gamePaused);

      // A tap beside the menu returns to play; the back key opens it again.
      Frame();
      Tap(gui->m_menuOutside);
      Frame();
      EXPECT_EQ(gui->m_event, play);
      EXPECT_FALSE(g_gamePaused);
      EXPECT_TRUE(menu->OnBackPressed());
      EXPECT_EQ(gui->m_event, open);
      g_gamePaused = false;
      game->player = gameHunter_;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Games, MenuHuntHarness, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

// A button clicked while a popup holds the menus' input is reset: the
// click does not act when the popup closes.
TEST_F(MenuHarness, ALockedButtonsClickNeverFiresLate) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    SetStage(kGameStageMenuMain);
    menu->Process();
    menu->fewPointsPopup->SetShown(true);
    ASSERT_TRUE(menu->inputLocked);
    Tap(menu->moreButton);
    menu->Process();
    menu->fewPointsPopup->SetShown(false);
    ASSERT_FALSE(menu->inputLocked);
    controls->transitionKind = -1;
    for (int i = 0; i < 3; ++i) menu->Process();
    EXPECT_EQ(controls->transitionKind, -1);
    EXPECT_EQ(game->nextStage, kGameStageMenuMain);

    // Unlocked, the same tap starts the fade to the More screen.
    Tap(menu->moreButton);
    menu->Process();
    EXPECT_EQ(controls->transitionKind, 5);
  });
}

// A rebuild of the menus (the game's "gameMenu reloaded") destroys the
// popups of the first build: none of them stays on the object list, which
// keeps one of each and the scripts' page layer once, and none stays
// registered with the ads.
TEST_F(MenuHarness, RebuildingTheMenusDropsTheDestroyedPopupsFromTheList) {
  VKTEST_USE_GAME(0);
  Open(0);
  const std::size_t count = menu->renderableObjects.size();
  RenderableObject* layer = Port::ScriptPageLayer();
  ASSERT_NE(layer, nullptr);
  // The shop on show holds the ads' video answers; it lets go when it goes.
  SetStage(kGameStageMenuShop);
  menu->Process();
  ASSERT_EQ(AdsManager::GetInstance()->rewardedVideoDelegate, static_cast<IRewardedVideoAdsDelegate*>(menu->shop));
  controls->Init();
  menu->Init();
  EXPECT_EQ(AdsManager::GetInstance()->rewardedVideoDelegate, nullptr);
  EXPECT_EQ(menu->renderableObjects.size(), count);
  EXPECT_EQ(std::count(menu->renderableObjects.begin(), menu->renderableObjects.end(), layer), 1);
  EXPECT_EQ(menu->renderableObjects.back(), layer);
  EXPECT_EQ(std::count(menu->renderableObjects.begin(), menu->renderableObjects.end(), menu->optionsMenu), 1);
  EXPECT_EQ(std::count(menu->renderableObjects.begin(), menu->renderableObjects.end(), menu->balanceBar), 1);
  // The new popups work: a frame updates them and the options open.
  SetStage(kGameStageMenuMore);
  Menu::StartTransition(10);
  Settle();
  EXPECT_TRUE(menu->optionsMenu->shown);
}

// A document shorter than the screen has nothing to scroll: dragging and
// gliding leave it at its top, at a finite place.
TEST_F(MenuHarness, AShortDocumentStaysAtItsTopWhenDragged) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    SetStage(kGameStageMenuMain);
    Menu::StartTransition(25);
    Settle();
    SetStage(kGameStageMenuPrivacyDocTou);
    menu->Process();
    ASSERT_EQ(menu->policyDocumentText, "Sample terms of use.\n");
    ASSERT_LE(menu->documentScrollRange, 0);
    for (float dy : {40.0f, -25.0f, 300.0f}) {
      Drag(dy);
      for (int i = 0; i < 5; ++i) menu->Process();
      EXPECT_TRUE(std::isfinite(menu->documentScroll)) << dy;
      EXPECT_FLOAT_EQ(menu->documentScrollRange * menu->documentScroll, 0) << dy;
    }
  });
}

// The document's drag and glide over a long document: dragging past the
// end holds it at 1, the glide shrinks by 3 % a frame.
TEST_F(MenuHarness, ALongDocumentFollowsTheFingerAndGlides) {
  VKTEST_USE_GAME(0);
  Open(0);
  SetStage(kGameStageMenuPrivacyDocTou2);
  menu->policyDocumentText = "x";
  menu->documentScrollRange = 200;
  menu->documentScroll = 0;
  Drag(50);
  EXPECT_NEAR(menu->documentScroll, 0.25f, 1e-5);
  EXPECT_NEAR(menu->documentScrollVelocity, 0.05f, 1e-5);
  menu->Process();
  EXPECT_NEAR(menu->documentScroll, 0.30f, 1e-5);
  EXPECT_NEAR(menu->documentScrollVelocity, 0.05f * 0.97f, 1e-6);
  Drag(-300);
  EXPECT_FLOAT_EQ(menu->documentScroll, 0);
  for (int i = 0; i < 400; ++i) menu->Process();
  EXPECT_FLOAT_EQ(menu->documentScroll, 0);
  EXPECT_FLOAT_EQ(menu->documentScrollVelocity, 0);
}

}  // namespace
