// The in-hunt game menu, the statistics buttons, the trophy room's buttons,
// the relocation controls and the resource popup on the first game's sample
// sprites, without a loaded map: the hunter stands on the test's stack.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/DrawRecorder.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/SettingsManager.h"
#include "Core/SoundManager.h"
#include "Core/UIRenderer.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/AlertPopup.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/GameMenu.h"
#include "Game/Menu/GetResourceInGamePopup.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/RevivePopup.h"
#include "Game/Render.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Utils/AnalyticsManager.h"
#include "ScreenObjectFixture.h"
#include "Support/RecordedAnalytics.h"
#include "Support/ScriptHandlers.h"

namespace {

const color::rgba<unsigned char> kGrey{128, 128, 128, 128};

bool Same(const color::rgba<unsigned char>& a, const color::rgba<unsigned char>& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
const color::rgba<unsigned char> kCoolingGrey{176, 176, 176, 192};

using vktest::Recorded;
using vktest::RecordedAnalytics;

class GameMenuTest : public vktest::ScreenObjectFixture {
 protected:
  void SetUp() override {
    vktest::ScreenObjectFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FontManager::GetInstance()->AddFont("ccra14");
    LocalizationManager::GetInstance().SetLanguage("en");
    SoundManager* sound = SoundManager::GetInstance();
    if (sound->getSystem() == nullptr) sound->initialize();
    *gui = GameGUI();
    gui->Init();
    popup = GetResourceInGamePopup::Create();
    Menu::GetInstance()->resourcePopup = popup;
    hunter.health = 128;
    game->player = &hunter;
    game->currentStage = kGameStageGame;
    game->m_relocateTimer = 0;
    game->relocateTargetSet = false;
    g_gamePaused = false;
    g_survivalMode = false;
    g_frameTime = g_gameTimeStep = 1.0f / 60;
    gui->m_event = GameGUIState_Hunt;
  }
  void TearDown() override {
    scripts.reset();
    Menu::GetInstance()->resourcePopup = nullptr;
    Menu::GetInstance()->renderableObjects.clear();
    Menu::GetInstance()->huntCost = 0;
    delete popup;
    delete gui->m_destinationPopup;
    gui->Release();
    *gui = GameGUI();
    game->player = nullptr;
    game->currentStage = kGameStageMenuMain;
    g_gamePaused = false;
    g_survivalMode = false;
    LocalizationManager::GetInstance().column = -1;
    vktest::ScreenObjectFixture::TearDown();
  }

  // A tap on a control of the interface's state word, seen by the next step.
  void Click(int index) {
    controls->SetActiveGroup(8, gui->m_event);
    Tap(index);
  }
  const GUIControl& Control(int index) const { return controls->controls.at(index); }
  // The quads queued at the layer in that colour: one a glyph of a text.
  static int Glyphs(int layer, const color::rgba<unsigned char>& colour) {
    int n = 0;
    for (const Quad& q : Queued(layer)) n += Same(q.colour, colour);
    return n;
  }

  GameGUI* gui = GameGUI::GetInstance();
  Game* game = Game::GetInstance();
  Player hunter;
  GetResourceInGamePopup* popup = nullptr;
  std::unique_ptr<vktest::ScriptHandlers> scripts;
};

TEST_F(GameMenuTest, ResourcePopupSellsAtExactlyThePriceAndNeverShowsTheVideoButton) {
  const int relocationCost = static_cast<int>(BalanceManager_GetValue("RELOCATIONS_COST"));
  ASSERT_GT(relocationCost, 0);
  profile().score = relocationCost;
  profile().relocates = 0;
  hunter.mapOpen = 1;
  game->relocateTargetSet = true;

  // With none left the relocate button opens the offer and pauses the hunt.
  gui->ProcessRelocation();
  Click(gui->m_relocateButton);
  gui->ProcessRelocation();
  EXPECT_TRUE(popup->shown);
  EXPECT_EQ(popup->resourceKind, GetResourceInGamePopup::kRelocation);
  EXPECT_EQ(gui->m_event, GameGUIState_ResourceOffer);
  EXPECT_TRUE(g_gamePaused);
  EXPECT_EQ(hunter.exitState, 0);
  // A second opening, for the other kind, changes nothing.
  popup->Open(GetResourceInGamePopup::kResupply);
  EXPECT_EQ(popup->resourceKind, GetResourceInGamePopup::kRelocation);

  popup->Render();
  EXPECT_FALSE(controls->IsVisible(popup->watchVideoButton));
  EXPECT_FALSE(Control(popup->watchVideoButton).enabled);
  EXPECT_TRUE(Control(popup->buyButton).enabled) << "the credits are exactly the price";

  Click(popup->buyButton);
  popup->OnUpdate(0);
  EXPECT_EQ(profile().score, 0);
  EXPECT_EQ(profile().relocates, 0) << "bought one, spent it on the relocation";
  EXPECT_EQ(hunter.exitState, 2);
  EXPECT_FALSE(popup->shown);
  EXPECT_FALSE(g_gamePaused);
  EXPECT_EQ(gui->m_event, GameGUIState_Hunt);

  // A resupply bought at its price is added to the hunt's count; the drop
  // itself waits while the relocation runs.
  controls->transitionTimeLeft = 0;  // the relocation's fade would hold the touches
  const int resupplyCost = static_cast<int>(BalanceManager_GetValue("RESUPPLIES_COST"));
  profile().score = resupplyCost;
  profile().resupplies = 0;
  gui->m_resupplies = 0;
  popup->Open(GetResourceInGamePopup::kResupply);
  popup->Render();
  Click(popup->buyButton);
  popup->OnUpdate(0);
  EXPECT_EQ(profile().score, 0);
  EXPECT_EQ(profile().resupplies, 1);
  EXPECT_EQ(gui->m_resupplies, 1);
  EXPECT_FALSE(popup->shown);

  // Opening the game menu hides the offer.
  hunter.exitState = 0;
  popup->Open(GetResourceInGamePopup::kRelocation);
  EXPECT_TRUE(Menu::GetInstance()->IsPopupShown(96)) << "the mouse stays free while it is open";
  gui->OnPause();
  EXPECT_FALSE(popup->shown);
  EXPECT_FALSE(Menu::GetInstance()->IsPopupShown(96));
  EXPECT_EQ(gui->m_event, GameGUIState_GameMenu);
}

TEST_F(GameMenuTest, ResourcePopupWithoutEnoughCreditsRelocatesNothing) {
  profile().score = static_cast<int>(BalanceManager_GetValue("RELOCATIONS_COST")) - 1;
  profile().relocates = 0;
  game->relocateTargetSet = true;
  const int before = profile().score;
  popup->Open(GetResourceInGamePopup::kRelocation);
  // A click that reaches the buy button before its first drawing greys it.
  Click(popup->buyButton);
  popup->OnUpdate(0);
  EXPECT_EQ(hunter.exitState, 0) << "no relocation without a purchase";
  EXPECT_EQ(profile().relocates, 0);
  EXPECT_EQ(profile().score, before);
  EXPECT_TRUE(game->relocateTargetSet);

  popup->Open(GetResourceInGamePopup::kRelocation);
  popup->Render();
  EXPECT_FALSE(Control(popup->buyButton).enabled);
  EXPECT_TRUE(Same(Control(popup->buyButton).spriteColor, kGrey));
}

TEST_F(GameMenuTest, ResourcePopupWaitsForAVideoAndComesBackWithNoAds) {
  // Whatever earlier tests left on the notification bar goes first.
  Menu* menu = Menu::GetInstance();
  g_frameTime = 100;
  for (int i = 0; i < 80; ++i) menu->RenderNotificationBar();

  popup->Open(GetResourceInGamePopup::kResupply);
  popup->waitingForVideo = true;
  Click(popup->closeButton);
  popup->OnUpdate(0);
  EXPECT_TRUE(popup->shown) << "the close button waits for the video";
  popup->SetShown(false);
  EXPECT_TRUE(popup->shown);

  // The desktop's answer to a video: a show failure, the notification and
  // the popup back.
  popup->OnRewardedVideoStartShowing(AdsPlacement_RewardResourceInGame);
  EXPECT_FALSE(controls->IsVisible(popup->buyButton));
  popup->OnRewardedVideoShowFailed(AdsPlacement_RewardResourceInGame);
  EXPECT_FALSE(popup->waitingForVideo);
  EXPECT_TRUE(popup->shown);
  EXPECT_TRUE(controls->IsVisible(popup->buyButton));
  EXPECT_EQ(gui->m_event, GameGUIState_ResourceOffer);
  EXPECT_TRUE(g_gamePaused);
  g_frameTime = 0.4f;
  bool bar = false;
  for (int i = 0; i < 3 && !bar; ++i) {
    UIRenderer_Init();
    menu->RenderNotificationBar();
    bar = !Queued(10000).empty();
  }
  EXPECT_TRUE(bar) << "STR_NO_ADS is on the notification bar";

  // A finished video grants the resupply before the closing callback (an
  // observer gets no drop, so it stays in the count).
  hunter.observer = 1;
  profile().resupplies = gui->m_resupplies = 0;
  popup->waitingForVideo = true;
  popup->OnRewardedVideoFinished(AdsPlacement_RewardResourceInGame, "resupply", 1);
  EXPECT_EQ(profile().resupplies, 1);
  EXPECT_EQ(gui->m_resupplies, 1);
  popup->OnRewardedVideoClosed(AdsPlacement_RewardResourceInGame, true);
  EXPECT_FALSE(popup->shown);
  EXPECT_FALSE(g_gamePaused);
  EXPECT_EQ(gui->m_event, GameGUIState_Hunt);
}

TEST_F(GameMenuTest, RelocationTargetIsClampedAndTheCooldownGreysTheButton) {
  hunter.mapOpen = 1;
  gui->ProcessRelocation();
  ASSERT_TRUE(Control(gui->m_relocationArea).enabled);
  // Touches in the map square, from its lower-left corner.
  struct Case {
    float u, v, x, z;
  };
  for (const Case& k : {Case{0.5f, 0.5f, 243712, -18432}, Case{128, 128, 131072, -131072},
                        Case{255.5f, 255.5f, 18432, -243712}, Case{10, 250, 18432, -18432}}) {
    game->relocateTargetSet = false;
    controls->SetActiveGroup(8, gui->m_event);
    const Math::Vector2 at{240 - 128 + k.u, 160 - 124 + k.v};
    controls->OnTouchesBegan({at});
    gui->ProcessRelocation();
    controls->OnTouchesEnded({at});
    EXPECT_TRUE(game->relocateTargetSet) << k.u << "," << k.v;
    EXPECT_FLOAT_EQ(game->m_relocatePos[0], k.x) << k.u << "," << k.v;
    EXPECT_FLOAT_EQ(game->m_relocatePos[2], k.z) << k.u << "," << k.v;
    gui->ProcessRelocation();  // the click of the area's touch
  }

  // Cooling down: grey, without its text, disabled, and the seconds left
  // rounded up, so 0.02 s reads as 1 like 1.0 s, and 10 s has one more digit.
  auto waitGlyphs = [&](float cooldown) {
    game->m_relocateTimer = cooldown;
    UIRenderer_Init();
    gui->ProcessRelocation();
    return Glyphs(1010, kCoolingGrey);
  };
  const int one = waitGlyphs(1.0f);
  EXPECT_GT(one, 0);
  EXPECT_EQ(waitGlyphs(0.02f), one);
  EXPECT_EQ(waitGlyphs(10.0f), one + 1);
  EXPECT_FALSE(Control(gui->m_relocateButton).enabled);
  EXPECT_TRUE(Same(Control(gui->m_relocateButton).spriteColor, kCoolingGrey));
  EXPECT_STREQ(Control(gui->m_relocateButton).text, "");
  game->m_relocateTimer = 0;
  gui->ProcessRelocation();
  EXPECT_TRUE(Control(gui->m_relocateButton).enabled);
  EXPECT_STREQ(Control(gui->m_relocateButton).text, LocalizationManager::GetInstance().get("STR_RELOCATE"));

  // Without a target the button asks for one; a closed map hides it.
  game->relocateTargetSet = false;
  profile().relocates = 3;
  Click(gui->m_relocateButton);
  gui->ProcessRelocation();
  EXPECT_TRUE(gui->m_destinationPopup->shown);
  EXPECT_EQ(hunter.exitState, 0);
  hunter.mapOpen = 0;
  gui->ProcessRelocation();
  EXPECT_FALSE(gui->m_destinationPopup->shown);
  EXPECT_FALSE(controls->IsVisible(gui->m_relocateButton));

  // A relocation spends one, never going below none, and a script can
  // refuse it.
  game->relocateTargetSet = true;
  {
    vktest::ScriptHandlers refusal;
    refusal.On("request", "e.cancelled = e.kind == 'relocation'");
    EXPECT_FALSE(gui->Relocate());
    EXPECT_EQ(hunter.exitState, 0);
  }
  profile().relocates = 0;
  EXPECT_TRUE(gui->Relocate());
  EXPECT_EQ(profile().relocates, 0);
  EXPECT_EQ(hunter.exitState, 2);
  EXPECT_FLOAT_EQ(hunter.exitTimer, 3.7f);
  EXPECT_EQ(controls->transitionKind, -1);
  EXPECT_FLOAT_EQ(controls->fadeOutTime, 3.6f);
  EXPECT_EQ(controls->fadeColor[0], 255);
}

TEST_F(GameMenuTest, ExitCountdownWaitsForTheReviveOfferAndTheArrivalStartsTheCooldown) {
  // A relocation arrives after its fade: the hunter at the target, the map
  // button back, and the cooldown running only while the hunt runs.
  game->m_relocatePos[0] = 131072;
  game->m_relocatePos[2] = -131072;
  hunter.exitState = 2;
  hunter.exitTimer = 0.04f;  // the third frame arrives
  controls->SetEnabled(gui->m_mapButton, false);
  for (int i = 0; i < 3; ++i) gui->ProcessExit();
  EXPECT_EQ(hunter.exitState, 0);
  EXPECT_FLOAT_EQ(hunter.x, 131072);
  EXPECT_FLOAT_EQ(hunter.z, -131072);
  EXPECT_FLOAT_EQ(hunter.yaw, -90);
  EXPECT_TRUE(Control(gui->m_mapButton).enabled);
  EXPECT_NEAR(game->m_relocateTimer, 60 - g_frameTime, 1e-4f);
  g_gamePaused = true;
  gui->ProcessExit();
  EXPECT_NEAR(game->m_relocateTimer, 60 - g_frameTime, 1e-4f) << "paused, the cooldown stands";
  g_gamePaused = false;
  game->m_relocateTimer = 0.001f;
  gui->ProcessExit();
  EXPECT_EQ(game->m_relocateTimer, 0) << "not below 0";

  // A dead hunter's evacuation waits while the revive popup is on screen.
  RevivePopup revive;
  revive.shown = true;
  Menu::GetInstance()->revivePopup = &revive;
  hunter.health = 0;
  hunter.exitState = 1;
  hunter.exitTimer = 0.05f;
  g_playerDead = true;
  for (int i = 0; i < 6; ++i) gui->ProcessExit();
  EXPECT_EQ(gui->m_event, GameGUIState_ReviveOffer);
  EXPECT_TRUE(g_gamePaused);
  EXPECT_TRUE(g_playerDead);
  // Once it is idle the offer ends and the statistics follow.
  revive.shown = false;
  gui->ProcessExit();
  EXPECT_FALSE(g_playerDead);
  EXPECT_EQ(gui->m_event, GameGUIState_Statistics);
  EXPECT_TRUE(g_gamePaused);
  Menu::GetInstance()->revivePopup = nullptr;
}

TEST_F(GameMenuTest, MenuEntriesObeyTheScriptsAndTheHuntKind) {
  // A script hides the restart entry: its cell does nothing, leaving works.
  scripts = std::make_unique<vktest::ScriptHandlers>();
  Scripts::hiddenGameButtons[1] = 1;
  gui->m_event = GameGUIState_GameMenu;
  g_gamePaused = true;
  Click(gui->m_menuRestart);
  gui->ProcessMenuEntries();
  EXPECT_EQ(gui->m_event, GameGUIState_GameMenu);
  Data::GetOverrides().evacuateDelay = 2.5f;
  Click(gui->m_menuEscape);
  gui->ProcessMenuEntries();
  Data::GetOverrides() = Data::Overrides{};
  EXPECT_EQ(hunter.exitState, 1);
  EXPECT_FLOAT_EQ(hunter.exitTimer, 2.5f);
  EXPECT_EQ(gui->m_event, GameGUIState_Hunt);
  EXPECT_FALSE(g_gamePaused);
  Scripts::hiddenGameButtons[1] = 0;

  // The restart entry asks first; no returns to play.
  hunter.exitState = 0;
  gui->m_event = GameGUIState_GameMenu;
  Click(gui->m_menuRestart);
  gui->ProcessMenuEntries();
  EXPECT_EQ(gui->m_event, GameGUIState_RestartQuestion);
  EXPECT_TRUE(g_gamePaused);
  Click(gui->m_restartNo);
  gui->ProcessMenuEntries();
  EXPECT_EQ(gui->m_event, GameGUIState_Hunt);
  EXPECT_FALSE(g_gamePaused);

  // A script refusing the evacuation leaves the hunter where he is.
  gui->m_event = GameGUIState_GameMenu;
  const int refusal = scripts->On("request", "requests = (requests or '') .. e.kind e.cancelled = true");
  Click(gui->m_menuEscape);
  gui->ProcessMenuEntries();
  EXPECT_EQ(hunter.exitState, 0);
  Scripts::RemoveHandler(refusal);
  lua_getglobal(scripts->L(), "requests");
  EXPECT_STREQ(lua_tostring(scripts->L(), -1), "evacuation");
  lua_pop(scripts->L(), 1);

  // The options entry leaves for the options screen.
  RecordedAnalytics& analytics = Recorded();
  analytics.Take();
  gui->m_event = GameGUIState_GameMenu;
  Click(gui->m_menuOptions);
  gui->ProcessMenuEntries();
  EXPECT_EQ(controls->transitionKind, 1);
  EXPECT_EQ(analytics.Take(), (std::vector<std::string>{"More Menu|Options|Hunt mode"}));

  // Leaving the trophy room or an observer's hunt fades out to a menu; a
  // Survive hunt goes to its statistics; the trophy room's second entry is
  // the statistics.
  struct Case {
    bool trophyRoom, observer, survive;
    int transition, event;
    const char* sent;
  };
  for (const Case& k : {Case{true, false, false, 2, GameGUIState_TrophyRoomMenu, "Gameplay|Traffic|Escape"},
                        Case{false, true, false, 3, GameGUIState_GameMenu, "Gameplay|Traffic|Escape"},
                        Case{false, false, true, -1, GameGUIState_Statistics, "Survive|Traffic|Escape"}}) {
    hunter.trophyRoom = k.trophyRoom;
    hunter.observer = k.observer;
    g_survivalMode = k.survive;
    hunter.exitState = 0;
    controls->transitionKind = -1;
    controls->transitionTimeLeft = 0;
    gui->m_event = k.trophyRoom ? GameGUIState_TrophyRoomMenu : GameGUIState_GameMenu;
    g_gamePaused = true;
    Click(gui->m_menuEscape);
    gui->ProcessMenuEntries();
    EXPECT_EQ(controls->transitionKind, k.transition) << k.sent;
    EXPECT_EQ(gui->m_event, k.event) << k.sent;
    EXPECT_EQ(hunter.exitState, 0) << "no evacuation";
    EXPECT_EQ(g_gamePaused, k.survive);
    EXPECT_EQ(analytics.Take(), (std::vector<std::string>{k.sent}));
  }
  g_survivalMode = false;
  hunter.observer = 0;
  hunter.trophyRoom = 1;
  controls->transitionTimeLeft = 0;
  gui->m_event = GameGUIState_TrophyRoomMenu;
  Click(gui->m_menuRestart);
  gui->ProcessMenuEntries();
  EXPECT_EQ(gui->m_event, GameGUIState_Statistics);
  EXPECT_TRUE(g_gamePaused);
}

TEST_F(GameMenuTest, PlayAgainTellsItsPriceAndIsGreyWhenShort) {
  const char* label = LocalizationManager::GetInstance().get("STR_STATISTICS_PLAY_AGAIN");
  Menu::GetInstance()->huntCost = 30;
  gui->m_event = GameGUIState_Statistics;
  profile().score = 29;
  gui->PrepareStatisticsButtons();
  EXPECT_EQ(std::string(Control(gui->m_statsPlayAgain).text), "#1" + std::string(label) + " 30$");
  EXPECT_TRUE(Same(Control(gui->m_statsPlayAgain).spriteColor, kGrey));
  EXPECT_TRUE(controls->IsVisible(gui->m_statsContinue));
  EXPECT_FALSE(controls->IsVisible(gui->m_statsContinueOnly));
  // Short of credits, play again does nothing.
  Click(gui->m_statsPlayAgain);
  gui->ProcessMenuEntries();
  EXPECT_EQ(profile().score, 29);
  EXPECT_EQ(gui->m_event, GameGUIState_Statistics);

  profile().score = 30;
  gui->PrepareStatisticsButtons();
  EXPECT_EQ(std::string(Control(gui->m_statsPlayAgain).text), std::string(label) + " #730$");
  EXPECT_TRUE(Same(Control(gui->m_statsPlayAgain).spriteColor, (color::rgba<unsigned char>{255, 255, 255, 255})));

  // Survive and a free hunt show the plain text; the trophy room only continue.
  g_survivalMode = true;
  gui->PrepareStatisticsButtons();
  EXPECT_STREQ(Control(gui->m_statsPlayAgain).text, label);
  g_survivalMode = false;
  hunter.trophyRoom = 1;
  gui->PrepareStatisticsButtons();
  EXPECT_FALSE(controls->IsVisible(gui->m_statsPlayAgain));
  EXPECT_TRUE(controls->IsVisible(gui->m_statsContinueOnly));
  Click(gui->m_statsContinueOnly);
  gui->ProcessMenuEntries();
  EXPECT_EQ(gui->m_event, GameGUIState_TrophyRoom);
}

TEST_F(GameMenuTest, AResupplyInWaterIsRefusedUnlessTheRuleAllowsIt) {
  // A lake of water level 10 over flat ground at 0 around the drop point,
  // which lies 256 units off the hunter in x and z.
  Terrain& t = *Terrain::GetInstance();
  const std::uint64_t savedWaters = t.m_watersCount;
  t.m_waters[1].level = 10;
  t.m_watersCount = 2;
  for (int i = 96; i < 104; ++i) {
    for (int j = 96; j < 104; ++j) {
      t.m_heightMap[i * 1024 + j] = 0;
      t.m_cellFlags[i * 1024 + j] |= 0x80;
      t.m_waterFogMap[(i / 2) * 512 + j / 2] = static_cast<std::uint8_t>((t.m_waterFogMap[(i / 2) * 512 + j / 2] & 0xF0) | 1);
    }
  }
  hunter.x = 100.5f * 256;
  hunter.z = -100.5f * 256;
  CharactersManager* cm = CharactersManager::GetInstance();
  cm->m_supplyInProgress = 0;
  gui->m_resupplies = 2;
  std::vector<DrawRecord> drawn;
  g_drawRecorder = &drawn;
  auto notified = [&drawn](const char* key) {
    drawn.clear();
    g_frameTime = 100;  // what was on show goes
    for (int i = 0; i < 3; ++i) Menu::GetInstance()->RenderNotificationBar();
    for (const DrawRecord& d : drawn) {
      if (d.text && d.name == Localize_Text(key)) return true;
    }
    return false;
  };

  gui->Resupply(false);
  EXPECT_EQ(cm->m_supplyInProgress, 0);
  EXPECT_EQ(gui->m_resupplies, 2) << "nothing is spent";
  EXPECT_TRUE(notified("STR_NO_RESUPPLY_IN_WATER"));

  // With the rule the supply ship comes over the water, and the drop it is
  // charged for is under way.
  Data::GetOverrides().resupplyInWater = true;
  gui->Resupply(false);
  EXPECT_EQ(cm->m_supplyInProgress, 1);
  EXPECT_EQ(cm->m_ship2.state, 0);
  EXPECT_EQ(gui->m_resupplies, 1);
  EXPECT_FALSE(notified("STR_NO_RESUPPLY_IN_WATER"));

  g_drawRecorder = nullptr;
  Data::GetOverrides() = Data::Overrides{};
  cm->Supply_Reset();
  cm->m_supplyInProgress = 0;
  for (int i = 96; i < 104; ++i) {
    for (int j = 96; j < 104; ++j) t.m_cellFlags[i * 1024 + j] &= 0x7F;
  }
  t.m_watersCount = savedWaters;
}

TEST_F(GameMenuTest, TrophyLockTogglesAndDeleteEmptiesTheSlot) {
  CharactersManager* cm = CharactersManager::GetInstance();
  ProfileManager* profiles = ProfileManager::GetInstance();
  const int savedCount = cm->m_charactersCount;
  cm->m_charactersCount = 3;
  for (int i = 0; i < 3; ++i) {
    cm->m_characters[i].inUse = true;
    cm->m_characters[i].locked = 0;
    cm->m_characters[i].spare = 4 + i;  // the profile slots they show
    profiles->trophyProfile.items[i].isLocked = 0;
  }
  for (int s = 4; s < 7; ++s) profile().trophies[s] = {17, 1, 0, 30, 1, 50};
  hunter.trophyRoom = 1;
  gui->m_event = GameGUIState_TrophyRoom;
  RecordedAnalytics& analytics = Recorded();
  analytics.Take();

  // Nothing looked at: both buttons hidden, the lock key does nothing.
  hunter.trophyLookedAt = hunter.trophyBefore = -1;
  gui->ProcessTrophyButtons();
  EXPECT_FALSE(controls->IsVisible(gui->m_trophyLockButton));
  EXPECT_FALSE(controls->IsVisible(gui->m_deleteTrophyButton));
  gui->m_lockRequest = true;
  gui->ProcessTrophyButtons();
  EXPECT_EQ(profiles->trophyProfile.items[0].isLocked, 0);

  // A trophy looked at: lock by key, unlock by the button.
  hunter.trophyLookedAt = 1;
  gui->ProcessTrophyButtons();
  hunter.trophyBefore = 1;
  EXPECT_TRUE(controls->IsVisible(gui->m_trophyLockButton));
  EXPECT_TRUE(controls->IsVisible(gui->m_deleteTrophyButton));
  gui->m_lockRequest = true;
  gui->ProcessTrophyButtons();
  EXPECT_EQ(profiles->trophyProfile.items[1].isLocked, 1);
  EXPECT_EQ(cm->m_characters[1].locked, 1);
  EXPECT_FALSE(controls->IsVisible(gui->m_deleteTrophyButton)) << "a locked trophy cannot be deleted";
  gui->m_deleteRequest = true;
  gui->ProcessTrophyButtons();
  EXPECT_EQ(gui->m_event, GameGUIState_TrophyRoom) << "the delete key needs the visible button";
  Click(gui->m_trophyLockButton);
  gui->ProcessTrophyButtons();
  EXPECT_EQ(profiles->trophyProfile.items[1].isLocked, 0);
  EXPECT_TRUE(controls->IsVisible(gui->m_deleteTrophyButton));

  // Delete: the question, then yes empties the slot the trophy shows.
  gui->m_deleteRequest = true;
  gui->ProcessTrophyButtons();
  EXPECT_EQ(gui->m_event, GameGUIState_DeleteQuestion);
  EXPECT_TRUE(g_gamePaused);
  Click(gui->m_deleteTrophyYes);
  gui->ProcessTrophyButtons();
  EXPECT_EQ(profile().trophies[5].ctype, -1);
  EXPECT_EQ(profile().trophies[4].ctype, 17);
  EXPECT_FALSE(cm->m_characters[1].inUse);
  EXPECT_EQ(hunter.trophyLookedAt, -1);
  EXPECT_EQ(gui->m_event, GameGUIState_TrophyRoom);
  EXPECT_FALSE(g_gamePaused);
  EXPECT_EQ(analytics.Take(), (std::vector<std::string>{"Trophy|Lock trophy|Lock trophy ON",
                                                        "Trophy|Lock trophy|Lock trophy OFF", "Trophy|Delete trophy|"}));

  // A delete answered with no trophy looked at changes nothing.
  gui->m_event = GameGUIState_DeleteQuestion;
  Click(gui->m_deleteTrophyYes);
  gui->ProcessTrophyButtons();
  EXPECT_EQ(gui->m_event, GameGUIState_TrophyRoom);
  EXPECT_EQ(profile().trophies[4].ctype, 17);
  EXPECT_EQ(profile().trophies[6].ctype, 17);
  EXPECT_TRUE(cm->m_characters[0].inUse);
  EXPECT_TRUE(cm->m_characters[2].inUse);
  EXPECT_TRUE(analytics.Take().empty()) << "no trophy was deleted";

  for (int i = 0; i < 3; ++i) cm->m_characters[i] = Character{};
  cm->m_charactersCount = savedCount;
}

TEST(GameMenuTextsTest, KillerTextsAndPathUnits) {
  using GameMenuTexts::KillerTextKey;
  EXPECT_STREQ(KillerTextKey(-1), "STR_KILLED_WATER");
  EXPECT_STREQ(KillerTextKey(-2), "STR_KILLED_FOG");
  EXPECT_STREQ(KillerTextKey(24), "STR_KILLED_T_REX");
  EXPECT_STREQ(KillerTextKey(126), "STR_KILLED_HYAENODON");
  EXPECT_STREQ(KillerTextKey(130), "STR_KILLED_TITANIS");
  EXPECT_STREQ(KillerTextKey(25), "STR_KILLED_FOG") << "a type of no text";
  EXPECT_STREQ(KillerTextKey(400), "STR_KILLED_FOG");

  struct Case {
    float metres;
    bool imperial;
    const char* text;
  };
  for (const Case& k : {Case{0, false, "#1P#20.0 m "}, Case{999.9f, false, "#1P#2999.9 m "},
                        Case{1000, false, "#1P#21.000 km "}, Case{1609, true, "#1P#25363.3 ft "},
                        Case{1609.34f, true, "#1P#21.000 mi "}, Case{3, true, "#1P#2 10.0 ft "}}) {
    char out[64];
    GameMenuTexts::FormatPathTraveled(out, sizeof out, "P", k.metres, k.imperial);
    EXPECT_STREQ(out, k.text) << k.metres;
  }
}

// The popup and the statistics window drawn into a frame.
class GameMenuPicturesTest : public GameMenuTest {
 protected:
  static constexpr int kWidth = 480, kHeight = 320;
  struct Statistics : RenderableObject {
    void OnUpdate(float) override {}
    void Render() override { GameGUI::GetInstance()->RenderStatistics(); }
  };
  void SetUp() override {
    GameMenuTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    pipeline = RenderPipeline::GetInstance();
    pipeline->Initialize();
    target = std::make_unique<vktest::OffscreenTarget>(kWidth, kHeight);
    ASSERT_TRUE(target->complete());
    pipeline->targetFramebuffer = target->framebuffer();
    game->currentStage = kGameStageMenuMain;  // the menu pass draws the objects alone
  }
  void TearDown() override {
    target.reset();
    GameMenuTest::TearDown();
  }
  std::vector<std::uint8_t> Frame(const std::vector<RenderableObject*>& objects) {
    Menu::GetInstance()->renderableObjects = objects;
    for (int i = 0; i < 2; ++i) {
      glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer());
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      pipeline->Render();
    }
    return target->Read();
  }
  static int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x0, int y0, int x1,
                       int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        n += a[at] != b[at] || a[at + 1] != b[at + 1] || a[at + 2] != b[at + 2];
      }
    return n;
  }
  RenderPipeline* pipeline = nullptr;
  std::unique_ptr<vktest::OffscreenTarget> target;
};

TEST_F(GameMenuPicturesTest, PopupAndStatisticsWindowDrawTheirPanelsAndTexts) {
  const std::vector<std::uint8_t> empty = Frame({});
  popup->Open(GetResourceInGamePopup::kRelocation);
  const std::vector<std::uint8_t> offer = Frame({popup});
  EXPECT_GT(Differing(offer, empty, 200, 150, 280, 170), 200) << "the panel at the centre";
  EXPECT_GT(Differing(offer, empty, 150, 185, 330, 200), 50) << "the message above the centre";
  popup->Close();

  // A dead hunter's statistics against an escaped one's: the fate line
  // (u - 72 below the title at 224, u = 209) changes, the path line does not.
  Statistics stats;
  stats.shown = true;
  game->distanceWalked = 250;
  const std::vector<std::uint8_t> escaped = Frame({&stats});
  EXPECT_GT(Differing(escaped, empty, 200, 150, 280, 170), 200);
  hunter.health = 0;
  hunter.killer = 24;
  const std::vector<std::uint8_t> killed = Frame({&stats});
  EXPECT_GT(Differing(killed, escaped, 120, 130, 360, 145), 20) << "the fate line";
  EXPECT_EQ(Differing(killed, escaped, 120, 204, 360, 216), 0) << "the path line";
  SettingsManager::GetInstance().SetInt("measurement", 1);
  const std::vector<std::uint8_t> imperial = Frame({&stats});
  SettingsManager::GetInstance().SetInt("measurement", 0);
  EXPECT_GT(Differing(imperial, killed, 120, 204, 360, 216), 20) << "the path line in feet";
}

}  // namespace
