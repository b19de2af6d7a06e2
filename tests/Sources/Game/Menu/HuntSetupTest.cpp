// The hunt set-up of both games: its first visit, the species limit, the
// locked items and their purchase, observer mode, the second game's
// budget, the prices taken from the balance table, and what the launch
// of a hunt, a Survive game and the trophy room leaves for the hunt.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/CSV.h"
#include "Core/DrawRecorder.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Game/CharactersManager.h"
#include "Game/Menu/BalanceBar.h"
#include "Game/Menu/CreditShop.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/PrivacyPopup.h"
#include "Game/Menu/UnlockItemPopup.h"
#include "Port/Content/Content.h"
#include "Port/Content/PageArrow.h"
#include "Game/Player.h"
#include "Game/Render.h"
#include "Game/Terrain/Terrain.h"
#include "ScreenObjectFixture.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"
#include "Utils/AnalyticsEventTracker.h"

namespace {

const char* Text(const char* key) { return LocalizationManager::GetInstance().get(key); }

class HuntSetupTest : public vktest::ScreenObjectFixture, public ::testing::WithParamInterface<int> {
 protected:
  int GameNumber() const override { return GetParam(); }
  bool second() const { return GetParam() == 1; }

  void SetUp() override {
    vktest::ScreenObjectFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    game->player = &hunter;
    game->loading = false;
    game->currentStage = kGameStageMenuHunt;
    LocalizationManager::GetInstance().SetLanguage("en");
    menu->renderableObjects.clear();
    menu->LoadHuntPrices();
    menu->ResetHuntSelection();
    menu->InitHuntMenu();
    if (!second()) {
      fewPoints = std::make_unique<FewPointsPopup>();
      unlock = std::make_unique<UnlockItemPopup>();
    }
    bar = std::make_unique<BalanceBar>();
    menu->fewPointsPopup = fewPoints.get();
    menu->unlockItemPopup = unlock.get();
    menu->balanceBar = bar.get();
    AnalyticsEventTracker::SetRecorder([this](const std::string& line) { events.push_back(line); });
    g_frameTime = 0.05f;
  }
  void TearDown() override {
    AnalyticsEventTracker::SetRecorder(nullptr);
    // The page arrows the set-up added are the menu's to delete.
    for (const auto& arrows : Content::GetHuntMenuState().pageArrows) {
      for (Content::PageArrow* arrow : arrows) delete arrow;
    }
    Content::GetHuntMenuState().pageArrows = {};
    for (auto* cells : {&menu->areaCells, &menu->speciesCells, &menu->weaponCells}) {
      for (SelectButton* cell : *cells) delete cell;
      cells->clear();
    }
    menu->currentAreaCell = nullptr;
    menu->renderableObjects.clear();
    menu->fewPointsPopup = nullptr;
    menu->unlockItemPopup = nullptr;
    menu->balanceBar = nullptr;
    game->player = nullptr;
    game->loading = false;
    game->currentStage = kGameStageMenuMain;
    g_survivalMode = false;
    vktest::ScreenObjectFixture::TearDown();
  }

  // The set-up entered from the main screen, its fade run out.
  void Enter() {
    menu->EnterHuntMenu();
    int kind = 0;
    for (int i = 0; i < 3; ++i) controls->Update(kind, 0.1f);
  }
  // The slide straight at the step of the kind, its cells placed.
  void ShowStep(int step) {
    menu->slidePosition = menu->slideTarget = static_cast<float>(step);
    menu->stepMask = 2 << step;
    menu->RenderHuntMenu();
  }
  // A finger on the cell of the kind's step, then the cell's update.
  void Press(int kind, int index) {
    ShowStep(kind);
    SelectButton* cell = Cells(kind)[index];
    cell->Render();  // the cell's control follows the grid
    Tap(cell->controlId);
    cell->OnUpdate(0.016f);
  }
  // A button of the shown step, then the set-up's frame.
  void Click(int button) {
    controls->SetActiveGroup(1, menu->stepMask);
    Tap(button);
    menu->ProcessHuntMenu();
  }
  // Frames of the set-up until the slide has arrived.
  void Settle() {
    for (int i = 0; i < 10; ++i) menu->ProcessHuntMenu();
  }
  std::vector<SelectButton*>& Cells(int kind) {
    return kind == 0 ? menu->areaCells : kind == 1 ? menu->speciesCells : menu->weaponCells;
  }
  std::vector<int> Selected(int kind) {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(Cells(kind).size()); ++i)
      if (Cells(kind)[i]->selected) out.push_back(i);
    return out;
  }
  const GUIControl& Control(int index) { return controls->controls[index]; }
  bool Logged(const std::string& line) const {
    for (const std::string& e : events)
      if (e == line) return true;
    return false;
  }
  void UnlockAll() {
    for (int i = 0; i < 18; ++i) ProfileManager::GetInstance()->UnlockDino(i);
    for (int i = 0; i < 8; ++i) ProfileManager::GetInstance()->UnlockWeapon(i);
    for (int i = 0; i < 7; ++i) ProfileManager::GetInstance()->UnlockArea(i);
    menu->UpdateHuntButtons();
  }

  Menu* menu = Menu::GetInstance();
  Game* game = Game::GetInstance();
  CharactersManager* cm = CharactersManager::GetInstance();
  Player hunter;
  std::unique_ptr<FewPointsPopup> fewPoints;
  std::unique_ptr<UnlockItemPopup> unlock;
  std::unique_ptr<BalanceBar> bar;
  std::vector<std::string> events;
};

// --- the model --------------------------------------------------------------

TEST_P(HuntSetupTest, FirstVisitShowsAreaZeroNoSpeciesWeaponZeroByDayWithDefaultEquipment) {
  Enter();
  EXPECT_EQ(menu->focusArea, 0);
  EXPECT_EQ(g_selectedArea, 0);
  EXPECT_EQ(Selected(0), std::vector<int>{0});
  EXPECT_TRUE(Selected(1).empty());
  EXPECT_EQ(Selected(2), std::vector<int>{0});
  EXPECT_EQ(menu->dayTime, 1);
  EXPECT_TRUE(menu->radar && menu->camouflage && menu->coverScent);
  EXPECT_FALSE(menu->tranquilizer || menu->observer);
  EXPECT_EQ(menu->stepMask, 2);
  EXPECT_FALSE(menu->inputLocked);
  EXPECT_EQ(Cells(0).size(), second() ? 5u : 7u);
  EXPECT_EQ(Cells(1).size(), second() ? 15u : 18u);
  EXPECT_EQ(Cells(2).size(), 8u);

  // No species yet: the species step's button and the hunt button are off.
  for (int button : {menu->speciesNextButton, menu->weaponsHuntButton}) {
    EXPECT_FALSE(Control(button).enabled) << button;
    EXPECT_EQ(Control(button).spriteColor.r, 128) << button;
  }
  // The pressed look marks the day and the equipment that is on.
  menu->UpdateToggleLooks();
  const int on = Control(menu->dayToggle).sprite, off = Control(menu->nightToggle).sprite;
  EXPECT_NE(on, off);
  for (int toggle : {menu->radarToggle, menu->camouflageToggle, menu->coverScentToggle})
    EXPECT_EQ(Control(toggle).sprite, on);
  for (int toggle : {menu->dawnToggle, menu->observerToggle, menu->tranquilizerToggle})
    EXPECT_EQ(Control(toggle).sprite, off);

  // A new profile owns species 0: the hunt can start at the pistol's price, 0.
  Press(1, 0);
  EXPECT_EQ(menu->focusSpecies, 0);
  EXPECT_TRUE(Control(menu->speciesNextButton).enabled);
  EXPECT_STREQ(Control(menu->speciesNextButton).text, Text("STR_NEXT"));
  EXPECT_TRUE(Control(menu->weaponsHuntButton).enabled);
  EXPECT_EQ(menu->huntCost, 0);
  if (!second()) {
    EXPECT_STREQ(Control(menu->weaponsHuntButton).text, Text("STR_HUNT"));
  }

  // A day-time toggle moves only the info panel; the next frame's looks follow.
  ShowStep(0);
  Click(menu->nightToggle);
  EXPECT_EQ(menu->dayTime, 2);
  EXPECT_EQ(menu->focusArea, -3);
  EXPECT_EQ(g_selectedArea, 0);
  EXPECT_EQ(Control(menu->nightToggle).sprite, on);
  EXPECT_EQ(Control(menu->dayToggle).sprite, off);
}

// While the consent popup is up, a cell's press reaches nothing behind it.
TEST_P(HuntSetupTest, CellPressesWaitWhileThePrivacyPopupIsShown) {
  Enter();
  UserPrivacyPopup privacy(menu);
  privacy.shown = true;
  menu->privacyPopup = &privacy;
  Press(1, 0);
  EXPECT_EQ(menu->focusSpecies, -1);
  privacy.shown = false;
  Cells(1)[0]->selected = false;
  Press(1, 0);
  EXPECT_EQ(menu->focusSpecies, 0);
  menu->privacyPopup = nullptr;
}

// The notice of the species limit is its text as the language has it; only
// a text with a place for a number gets the limit filled in.
TEST_P(HuntSetupTest, TheTenthSpeciesIsRefusedWithTheNoticeAndTheFocusStays) {
  ProfileManager::GetInstance()->playerProfile.score = 100000;
  UnlockAll();
  Enter();
  // Whatever a notice left is shown out.
  auto drain = [this] {
    g_frameTime = 100;
    for (int i = 0; i < 80; ++i) menu->RenderNotificationBar();
  };
  // The edges of the text's glyphs over the first frames of the next notice.
  auto notice = [this] {
    std::vector<float> edges;
    g_frameTime = 0.4f;
    for (int i = 0; i < 4; ++i) {
      UIRenderer_Init();
      menu->RenderNotificationBar();
      EXPECT_EQ(Queued(10000).empty(), i == 0) << "the bar shows from the second frame";
      for (const Quad& q : Queued(10010)) edges.insert(edges.end(), {q.left, q.right, q.bottom, q.top});
    }
    return edges;
  };
  auto shownAs = [&](const char* text) {
    drain();
    menu->PushNotification(text);
    return notice();
  };
  drain();
  for (int i = 0; i < 9; ++i) Press(1, i);
  EXPECT_EQ(Selected(1).size(), 9u);
  EXPECT_EQ(menu->focusSpecies, 8);

  Press(1, 9);
  EXPECT_EQ(Selected(1).size(), 9u);
  EXPECT_FALSE(Cells(1)[9]->selected);
  EXPECT_EQ(menu->focusSpecies, 8);
  const std::vector<float> sampleNotice = notice();
  EXPECT_FALSE(sampleNotice.empty());
  EXPECT_EQ(sampleNotice, shownAs("You can take at most 9 species."));

  // Texts of other languages (each one cell: no comma or semicolon), with
  // and without a place for the number.
  struct Case {
    const char* text;
    const char* shown;
  };
  for (const Case& k : {Case{"At most %d species. %d is a lot.", "At most 9 species. %d is a lot."},
                        Case{"You can take at most %i species.", "You can take at most %i species."},
                        Case{"Nine species: 100%% of the licence.", "Nine species: 100%% of the licence."},
                        Case{"Too many species.", "Too many species."}}) {
    SCOPED_TRACE(k.text);
    const std::string table = std::string("STRING_ID;en\nSTR_MAX_DINOS_RESTRICT;") + k.text + "\n";
    drain();
    CSV_InitWithData(reinterpret_cast<const std::uint8_t*>(table.data()), table.size());
    LocalizationManager::GetInstance().column = CSV_FindColumn("en");
    Cells(1)[9]->selected = true;
    menu->SelectHuntSpecies(9);
    LocalizationManager::GetInstance().SetLanguage("en");
    EXPECT_FALSE(Cells(1)[9]->selected);
    const std::vector<float> shown = notice();
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(shown, shownAs(k.shown));
  }
  EXPECT_EQ(menu->focusSpecies, 8);

  // Dropping the focused species hands the focus to the highest one left.
  Press(1, 8);
  EXPECT_EQ(menu->focusSpecies, second() ? 8 : 7);
}

TEST_P(HuntSetupTest, ObserverModeStartsFromTheSpeciesStepWithTheCameraAloneAndChargesNothing) {
  ProfileManager::GetInstance()->playerProfile.score = 500;
  UnlockAll();
  Enter();
  Press(2, 1);  // a shotgun with ammunition to pay
  ShowStep(0);
  Click(menu->observerToggle);
  EXPECT_TRUE(menu->observer);
  EXPECT_EQ(hunter.observer, 1);
  EXPECT_TRUE(Selected(2).empty());
  EXPECT_STREQ(Control(menu->speciesNextButton).text, Text("STR_GO"));
  for (auto* cells : {&menu->areaCells, &menu->speciesCells})
    for (SelectButton* cell : *cells) EXPECT_EQ(cell->look, SelectButtonLook_Active);

  Press(1, 3);
  ShowStep(1);
  Click(menu->speciesNextButton);
  EXPECT_EQ(ProfileManager::GetInstance()->playerProfile.score, 500);
  EXPECT_TRUE(game->loading);
  EXPECT_EQ(Terrain::GetInstance()->m_mapName, "area1");
  ASSERT_EQ(cm->m_playerWeaponsCount, 1);
  EXPECT_EQ(cm->m_playerWeapons[0], 6);
  EXPECT_EQ(cm->m_currentWeapon, 6);
  for (int s = 0; s < 8; ++s) EXPECT_EQ(cm->m_weaponSlots[s].selected, s == 6) << s;
  for (const std::string& e : events) EXPECT_EQ(e.rfind("design|selection:weapon:", 0), std::string::npos) << e;
  EXPECT_TRUE(menu->inputLocked);
}

TEST_P(HuntSetupTest, InfoTextsCarryTheBonusesAndTheCellsTheirNames) {
  const std::map<int, MenuTextRecord>& weapons = menu->weaponTexts;
  EXPECT_EQ(weapons.count(6), 0u) << "the photo camera has no record";
  // The bonuses as their absolute values; "%%" is a percent sign.
  EXPECT_EQ(weapons.at(-1).description, "Shows the animals\nnearby. Without it:\n+30% score.");
  EXPECT_EQ(weapons.at(-2).description, "Harder to see. -15%\nscore.");
  EXPECT_EQ(menu->areaTexts.size(), (second() ? 5u : 7u) + 4);
  EXPECT_EQ(menu->speciesTexts.size(), (second() ? 15u : 18u) + 1);
  EXPECT_EQ(Cells(0)[1]->name, Text("STR_AREA2"));
  EXPECT_EQ(Cells(2)[7]->name, Text("STR_REVOLVER"));
  EXPECT_TRUE(Cells(2)[6]->name.empty());
  EXPECT_EQ(Cells(1)[0]->name, Text(second() ? "STR_ANIMAL1" : "STR_PARASAUROLOPHUS"));
  EXPECT_FALSE(Cells(1)[0]->selectorOnTop) << "species pictures lie above the frame";
  EXPECT_TRUE(Cells(0)[0]->selectorOnTop);
}

INSTANTIATE_TEST_SUITE_P(Games, HuntSetupTest, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

// The first game's licences and the hunt's price. The balance values a
// test changes are read again, and the content takes them up.
class LicenceTest : public HuntSetupTest {
 protected:
  void TearDown() override {
    BalanceManager_Init();
    Content::SyncWithGame();
    HuntSetupTest::TearDown();
  }
};

TEST_P(LicenceTest, ALockedSpeciesStandsAloneAndItsButtonBuysIt) {
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  Enter();
  Press(1, 0);
  Press(1, 3);  // the allosaurus, 150 credits
  EXPECT_EQ(Selected(1), std::vector<int>{3});
  EXPECT_EQ(Cells(1)[3]->look, SelectButtonLook_Inactive);
  EXPECT_STREQ(Control(menu->speciesNextButton).text, Text("STR_BUY"));

  struct Case {
    int credits;
    bool unlockPopup;
  };
  for (const Case& c : {Case{149, false}, Case{150, true}}) {
    fewPoints->SetShown(false);
    unlock->SetShown(false);
    profile.score = c.credits;
    ShowStep(1);
    Click(menu->speciesNextButton);
    EXPECT_EQ(menu->slideTarget, 1) << c.credits;
    EXPECT_EQ(profile.score, c.credits);
    EXPECT_EQ(fewPoints->shown, !c.unlockPopup) << c.credits;
    EXPECT_EQ(unlock->shown, c.unlockPopup) << c.credits;
    if (!c.unlockPopup) {
      EXPECT_STREQ(fewPoints->itemKey, "allosaurus");
    }
  }
  EXPECT_EQ(unlock->kind, 1);
  EXPECT_EQ(unlock->item, 3);
  EXPECT_EQ(unlock->price, 150);

  // An owned species drops the locked one.
  Press(1, 0);
  EXPECT_EQ(Selected(1), std::vector<int>{0});
  EXPECT_STREQ(Control(menu->speciesNextButton).text, Text("STR_NEXT"));
}

TEST_P(LicenceTest, TheHuntChargesItsCostOnlyWhenTheCreditsCoverIt) {
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  ProfileManager::GetInstance()->UnlockWeapon(1);
  Enter();
  Press(1, 0);
  Press(2, 1);  // the shotgun's ammunition: 15
  EXPECT_EQ(menu->huntCost, 15);
  profile.score = 10;
  menu->UpdateHuntButtons();
  EXPECT_STREQ(Control(menu->weaponsHuntButton).text, (std::string(Text("STR_HUNT")) + " #3#p15$").c_str());
  ShowStep(2);
  Click(menu->weaponsHuntButton);
  EXPECT_TRUE(fewPoints->shown);
  EXPECT_STREQ(fewPoints->itemKey, "ammo");
  EXPECT_EQ(profile.score, 10);
  EXPECT_FALSE(game->loading);

  fewPoints->SetShown(false);
  profile.score = 100;
  menu->UpdateHuntButtons();
  EXPECT_STREQ(Control(menu->weaponsHuntButton).text, (std::string(Text("STR_HUNT")) + " #7" + "15$").c_str());
  Click(menu->weaponsHuntButton);
  EXPECT_EQ(profile.score, 85);
  EXPECT_TRUE(game->loading);
  EXPECT_FALSE(bar->shown);
}

// An area that no map answers for (a mod's map gone and its cell
// deselected, a script's choice) starts nothing, so it must not cost
// anything either; a selected area cell is what the launch loads.
TEST_P(LicenceTest, AnAreaWithoutAMapIsRefusedBeforeTheCreditsAreTouched) {
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  ProfileManager::GetInstance()->UnlockWeapon(1);
  Enter();
  Press(1, 0);
  Press(2, 1);
  struct Case {
    int area;
    bool cellSelected;
    bool starts;
  };
  for (const Case& c : {Case{7, false, false}, Case{40, false, false}, Case{-1, false, false}, Case{40, true, true}}) {
    profile.score = 100;
    game->loading = false;
    menu->inputLocked = false;
    g_selectedArea = c.area;
    Cells(0)[0]->selected = c.cellSelected;
    menu->UpdateHuntButtons();
    ShowStep(2);
    Click(menu->weaponsHuntButton);
    EXPECT_EQ(profile.score, c.starts ? 85 : 100) << c.area;
    EXPECT_EQ(game->loading, c.starts) << c.area;
  }
  EXPECT_EQ(Terrain::GetInstance()->m_mapName, "area1");
}

// A balance file may hold negative prices; they must not pay the player.
TEST_P(LicenceTest, NegativeBalancePricesCountAsNothing) {
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  BalanceManager_SetValue("WEAPON_SHOTGUN_AMMO_COST", -40);
  BalanceManager_SetValue("AREA2_PRICE", -300);
  BalanceManager_SetValue("DINO_ANKYLOSAURUS_PRICE", -35);
  // The content takes the game's prices again, as after the balance file.
  Content::SyncWithGame();
  menu->LoadHuntPrices();
  EXPECT_EQ(menu->ammoCosts[1], 0);
  EXPECT_EQ(menu->areaPrices[1], 0);
  EXPECT_EQ(menu->speciesPrices[1], 0);
  ProfileManager::GetInstance()->UnlockWeapon(1);
  profile.score = 0;
  Enter();
  Press(1, 0);
  Press(2, 1);
  EXPECT_EQ(menu->huntCost, 0);
  ShowStep(2);
  Click(menu->weaponsHuntButton);
  EXPECT_EQ(profile.score, 0);
  EXPECT_TRUE(game->loading);

  game->loading = false;
  menu->inputLocked = false;
  Press(0, 1);  // locked, at a price of nothing
  ShowStep(0);
  Click(menu->areaNextButton);
  ASSERT_TRUE(unlock->shown);
  EXPECT_EQ(unlock->price, 0);
}

INSTANTIATE_TEST_SUITE_P(Games, LicenceTest, ::testing::Values(0), vktest::GameName());

// The second game's budget.
class BudgetTest : public HuntSetupTest {};

TEST_P(BudgetTest, OnlyAffordableAreasAreTakenAndTheHuntChargesNothing) {
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  profile.score = 40;  // below every area's price but the first's (50, 100, ...)
  Enter();
  EXPECT_EQ(Cells(0)[0]->look, SelectButtonLook_Active);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(Cells(0)[i]->look, SelectButtonLook_Inactive) << i;
  Press(0, 2);
  EXPECT_EQ(menu->focusArea, 2);
  EXPECT_EQ(g_selectedArea, 0);
  EXPECT_EQ(Selected(0), std::vector<int>{0});

  Press(1, 0);  // 10 credits
  EXPECT_EQ(menu->selectionPrice, 10 + 20);  // with the pistol
  EXPECT_EQ(menu->huntSelectionCost, 30);
  // The wolf (20) fits beside them, the rhinoceros (30) no longer does.
  EXPECT_EQ(Cells(1)[2]->look, SelectButtonLook_Inactive);
  profile.score = 55;
  menu->UpdateHuntButtons();
  EXPECT_EQ(Cells(1)[2]->look, SelectButtonLook_Active);
  EXPECT_EQ(Cells(1)[3]->look, SelectButtonLook_Inactive);

  ShowStep(2);
  Click(menu->weaponsHuntButton);
  EXPECT_EQ(profile.score, 55);
  EXPECT_TRUE(game->loading);
  EXPECT_EQ(Terrain::GetInstance()->m_mapName, "area1");
  EXPECT_TRUE(Logged("design|menu:playHunt"));
}

TEST_P(BudgetTest, EnteringAgainStartsFromAreaZeroAndTheFirstWeapon) {
  ProfileManager::GetInstance()->playerProfile.score = 5000;
  Enter();
  Press(0, 3);
  Press(1, 4);
  Press(2, 5);
  EXPECT_EQ(g_selectedArea, 3);
  Enter();
  EXPECT_EQ(Selected(0), std::vector<int>{0});
  EXPECT_EQ(g_selectedArea, 0);
  EXPECT_TRUE(Selected(1).empty());
  EXPECT_EQ(Selected(2), std::vector<int>{0});
}

INSTANTIATE_TEST_SUITE_P(Games, BudgetTest, ::testing::Values(1), vktest::GameName());

// --- the launch ---------------------------------------------------------------

TEST_P(HuntSetupTest, AHuntCarriesTheChosenWeaponsTheLastInHandAndTheCameraLast) {
  ProfileManager::GetInstance()->playerProfile.score = 100000;
  UnlockAll();
  Enter();
  Press(1, 5);
  Press(1, 2);
  for (int w : {3, 7}) Press(2, w);
  Click(menu->tranquilizerToggle);
  menu->dayTime = 2;
  menu->StartHunt(false, false);

  std::vector<int> carried(cm->m_playerWeapons, cm->m_playerWeapons + cm->m_playerWeaponsCount);
  EXPECT_EQ(carried, (std::vector<int>{0, 3, 7, 6}));
  EXPECT_EQ(cm->m_currentWeapon, 7);
  for (int s = 0; s < 8; ++s) EXPECT_EQ(cm->m_weaponSlots[s].selected != 0, s == 0 || s == 3 || s == 7) << s;
  std::vector<int> species(cm->m_licensedSpecies, cm->m_licensedSpecies + cm->m_licensedSpeciesCount);
  EXPECT_EQ(species, (std::vector<int>{HuntableFirst() + 2, HuntableFirst() + 5}));
  EXPECT_EQ(cm->m_currentCall, 2);  // the first licensed species
  EXPECT_EQ(hunter.tranquilizer, 1);
  EXPECT_EQ(hunter.radar, 1);
  EXPECT_EQ(hunter.observer, 0);
  EXPECT_EQ(hunter.trophyRoom, 0);
  EXPECT_FALSE(g_survivalMode);
  EXPECT_EQ(Terrain::GetInstance()->m_mapName, "area1");
  EXPECT_EQ(Terrain::GetInstance()->m_timeOfDay, 2);
  for (const char* e : {"design|menu:playHunt", "design|selection:dino:stegosaurus", "design|selection:dino:velociraptor",
                        "design|selection:weapon:pistol", "design|selection:weapon:xbow",
                        "design|selection:weapon:revolver", "design|selection:area:area0",
                        "design|selection:timeOfDay:night", "design|selection:modifiers:tranquilizer|1"})
    EXPECT_TRUE(Logged(e)) << e;
  // The ammunition spent is reported per weapon that costs any.
  EXPECT_EQ(Logged("spend|credits|30|ammo|xbow"), !second());
  EXPECT_FALSE(Logged("spend|credits|0|ammo|pistol"));
}

TEST_P(HuntSetupTest, AnAreaIndexThatNoAreaHasSaysSoAndStartsNothing) {
  Enter();
  for (SelectButton* cell : menu->areaCells) cell->selected = false;
  g_selectedArea = second() ? 5 : 7;
  vktest::StderrCapture capture;
  menu->StartHunt(false, false);
  const std::string log = capture.Take();
  EXPECT_FALSE(game->loading);
  EXPECT_NE(log.find("No hunting area " + std::to_string(g_selectedArea) + ": the hunt does not start."),
            std::string::npos)
      << log;
  g_selectedArea = 0;
}

TEST_P(HuntSetupTest, SurviveLicensesEverySpeciesWithTheShotgunAloneAndNoEquipment) {
  Enter();
  Press(1, 1);
  menu->StartHunt(false, true);
  const int count = second() ? 15 : 18;
  ASSERT_EQ(cm->m_licensedSpeciesCount, count);
  for (int i = 0; i < count; ++i) EXPECT_EQ(cm->m_licensedSpecies[i], HuntableFirst() + i) << i;
  EXPECT_EQ(cm->m_currentCall, 0);
  ASSERT_EQ(cm->m_playerWeaponsCount, 1);
  EXPECT_EQ(cm->m_playerWeapons[0], 1);
  EXPECT_EQ(cm->m_currentWeapon, 1);
  for (int s = 0; s < 8; ++s) EXPECT_EQ(cm->m_weaponSlots[s].selected != 0, s == 1) << s;
  EXPECT_EQ(hunter.radar + hunter.camouflage + hunter.scent + hunter.tranquilizer + hunter.observer, 0);
  EXPECT_TRUE(g_survivalMode);
  EXPECT_EQ(Terrain::GetInstance()->m_mapName, "area5");
  EXPECT_EQ(Terrain::GetInstance()->m_timeOfDay, 1);
  EXPECT_TRUE(Logged("design|menu:playSurvive"));
  EXPECT_FALSE(Logged("design|selection:dino:ankylosaurus"));
}

TEST_P(HuntSetupTest, TheTrophyRoomTurnsObserverModeOffAndLoadsItsOwnMap) {
  Enter();
  ShowStep(0);
  Click(menu->observerToggle);
  ASSERT_TRUE(menu->observer);
  cm->m_licensedSpeciesCount = 3;
  cm->m_weaponSlots[6].type = 99;
  menu->StartHunt(true, false);
  EXPECT_FALSE(menu->observer);
  EXPECT_EQ(hunter.observer, 0);
  EXPECT_EQ(hunter.trophyRoom, 1);
  EXPECT_EQ(cm->m_licensedSpeciesCount, 0);
  EXPECT_EQ(cm->m_weaponSlots[6].type, 34);
  EXPECT_EQ(Terrain::GetInstance()->m_mapName, "trophy");
  EXPECT_EQ(Terrain::GetInstance()->m_timeOfDay, 1);
  EXPECT_TRUE(Logged("design|menu:playTrophy"));
  EXPECT_TRUE(menu->inputLocked);
}

// --- the screen's pictures --------------------------------------------------

// Whole menu frames of the set-up, read back from the GL target.
// VKTEST_MENU_PICTURES names a folder to keep them in as PNG files.
class HuntSetupPicturesTest : public HuntSetupTest {
 protected:
  static constexpr int kWidth = 480, kHeight = 320;
  void SetUp() override {
    HuntSetupTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    pipeline = RenderPipeline::GetInstance();
    pipeline->Initialize();
    target = std::make_unique<vktest::OffscreenTarget>(kWidth, kHeight);
    ASSERT_TRUE(target->complete());
    pipeline->targetFramebuffer = target->framebuffer();
  }
  void TearDown() override {
    target.reset();
    HuntSetupTest::TearDown();
  }
  // One frame of the set-up with its cells, the popups on top.
  std::vector<std::uint8_t> Frame(const char* name) {
    std::vector<RenderableObject*> objects;
    for (auto* cells : {&menu->areaCells, &menu->speciesCells, &menu->weaponCells})
      objects.insert(objects.end(), cells->begin(), cells->end());
    if (fewPoints) objects.push_back(fewPoints.get());
    menu->renderableObjects = objects;
    const float savedStep = g_frameTime;
    g_frameTime = 0;  // the cells' selector stands still
    for (int i = 0; i < 2; ++i) {  // the first frame makes the GUI matrix
      glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer());
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      pipeline->Render();
    }
    g_frameTime = savedStep;
    std::vector<std::uint8_t> pixels = target->Read();
    if (*name) vktest::KeepFrame({kWidth, kHeight, pixels}, std::string(name) + (second() ? "_b" : "_a"));
    return pixels;
  }
  // Pixels that differ, and the box around them (rows bottom first).
  struct Difference {
    int count = 0;
    int left = kWidth, right = -1, bottom = kHeight, top = -1;
  };
  static Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    Difference d;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
        if (a[at] == b[at] && a[at + 1] == b[at + 1] && a[at + 2] == b[at + 2]) continue;
        ++d.count;
        d.left = std::min(d.left, x);
        d.right = std::max(d.right, x);
        d.bottom = std::min(d.bottom, y);
        d.top = std::max(d.top, y);
      }
    }
    return d;
  }
  // Where the draws the choice names show in a frame.
  vktest::Region Find(const std::vector<std::uint8_t>& full, const vktest::DrawChoice& choice) {
    vktest::LeaveOut out(choice);
    return vktest::Changed({kWidth, kHeight, full}, {kWidth, kHeight, Frame("")});
  }
  void ShowCells(int kind, bool shown) {
    for (SelectButton* cell : Cells(kind)) cell->shown = shown;
  }
  void ShowToggles(bool visible) {
    for (int toggle : {menu->dawnToggle, menu->dayToggle, menu->nightToggle, menu->observerToggle,
                       menu->camouflageToggle, menu->coverScentToggle, menu->tranquilizerToggle, menu->radarToggle})
      controls->SetVisible(toggle, visible);
  }
  RenderPipeline* pipeline = nullptr;
  std::unique_ptr<vktest::OffscreenTarget> target;
};

// At each step the slide shows that step's band of cells and no other.
TEST_P(HuntSetupPicturesTest, EachBandPositionShowsItsOwnCellsOnly) {
  Enter();
  const char* names[3] = {"hunt_areas", "hunt_species", "hunt_weapons"};
  for (int step = 0; step < 3; ++step) {
    ShowStep(step);
    const std::vector<std::uint8_t> all = Frame(names[step]);
    for (int kind = 0; kind < 3; ++kind) {
      ShowCells(kind, false);
      const Difference d = Compare(all, Frame("hunt_without"));
      ShowCells(kind, true);
      if (kind != step) {
        EXPECT_EQ(d.count, 0) << "step " << step << ", cells of kind " << kind;
        continue;
      }
      EXPECT_GT(d.count, 500) << "step " << step;
      // The band lies within the grid's cells of this step.
      float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
      for (const SelectButton* cell : Cells(kind)) {
        if (cell->scale.x <= 0) continue;  // the photo camera has no place
        left = std::min(left, cell->position.x);
        right = std::max(right, cell->position.x + cell->cellSize.x * cell->scale.x);
        bottom = std::min(bottom, cell->position.y - cell->cellSize.y * cell->scale.y);
        top = std::max(top, cell->position.y + cell->cellSize.y * cell->scale.y);
      }
      EXPECT_GE(d.left, static_cast<int>(left) - 4) << "step " << step;
      EXPECT_LE(d.right, static_cast<int>(right) + 4) << "step " << step;
      EXPECT_GE(d.bottom, static_cast<int>(bottom) - 4) << "step " << step;
      EXPECT_LE(d.top, static_cast<int>(top) + 4) << "step " << step;
    }
  }
}

// Half-way through a step change the toggles and the panel's texts are
// gone; at the ends of the slide they are drawn.
TEST_P(HuntSetupPicturesTest, TogglesAndPanelFadeOutHalfWayThroughTheSlide) {
  Enter();
  menu->slidePosition = 0.49f;
  menu->slideTarget = 1;
  menu->stepMask = 2;
  const std::vector<std::uint8_t> halfWay = Frame("hunt_half_way");
  ShowToggles(false);
  EXPECT_EQ(Compare(halfWay, Frame("hunt_half_way_no_toggles")).count, 0);
  menu->focusArea = -99;  // no record: no title and no text
  EXPECT_EQ(Compare(halfWay, Frame("hunt_half_way_no_texts")).count, 0);

  menu->focusArea = 0;
  ShowToggles(true);
  ShowStep(0);
  const std::vector<std::uint8_t> settled = Frame("hunt_settled");
  ShowToggles(false);
  EXPECT_GT(Compare(settled, Frame("hunt_settled_no_toggles")).count, 200);
  ShowToggles(true);
  menu->focusArea = -99;
  const Difference texts = Compare(settled, Frame("hunt_settled_no_texts"));
  EXPECT_GT(texts.count, 50);
  EXPECT_GE(texts.left, static_cast<int>(VirtualScreenCenterX)) << "the panel is right of the centre";
}

std::string SetupBox(const vktest::Region& r) {
  return "[" + std::to_string(r.left) + ".." + std::to_string(r.right) + " x " + std::to_string(r.bottom) + ".." +
         std::to_string(r.top) + "]";
}

// On each step the background covers the screen, the info panel of the
// item with the widest info text stands clear of the cells and the
// toggles, and the step buttons hold their texts.
TEST_P(HuntSetupPicturesTest, ThePanelStandsClearOfTheCellsAndTogglesOnEveryStep) {
  Enter();
  std::map<int, MenuTextRecord>* texts[3] = {&menu->areaTexts, &menu->speciesTexts, &menu->weaponTexts};
  int* focus[3] = {&menu->focusArea, &menu->focusSpecies, &menu->focusWeapon};
  const int buttons[3][2] = {{menu->areaBackButton, menu->areaNextButton},
                             {menu->speciesBackButton, menu->speciesNextButton},
                             {menu->weaponsBackButton, menu->weaponsHuntButton}};
  const float panelX = VirtualScreenCenterX + 225;
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    float widest = 0;
    for (const auto& [key, record] : *texts[step]) {
      Math::Vector2 size;
      FontManager::GetInstance()->GetTextSize(record.description.c_str(), "ofs13", size);
      if (size.x > widest) widest = size.x, *focus[step] = key;
    }
    ShowStep(step);
    const std::vector<std::uint8_t> full = Frame((std::string("hunt_panel_") + std::to_string(step)).c_str());
    EXPECT_EQ(vktest::CountUncovered({kWidth, kHeight, full}), 0) << "the background leaves pixels uncovered";
    const vktest::Region panel = Find(full, [panelX](const DrawRecord& r) { return r.text && r.x == panelX; });
    const vktest::Region cells = Find(full, [](const DrawRecord& r) {
      if (r.text) return false;
      for (const char* part : {"menu_hunt_cell_button", "menu_hunt_cell_selector", "button_area_", "button_dino_",
                               "button_weapon_", "button_cell_lock"})
        if (r.name.compare(0, std::strlen(part), part) == 0) return true;
      return false;
    });
    const vktest::Region toggles = Find(full, [](const DrawRecord& r) {
      return !r.text && (r.name == "button_small_04" || r.name == "button_small_05" || r.name.compare(0, 5, "icon_") == 0);
    });
    EXPECT_GT(panel.count, 200);
    EXPECT_GT(cells.count, 5000);
    EXPECT_EQ(toggles.Empty(), step == 1);
    EXPECT_FALSE(panel.Touches(cells)) << "the panel " << SetupBox(panel) << " on the cells " << SetupBox(cells);
    EXPECT_FALSE(panel.Touches(toggles)) << "the panel " << SetupBox(panel) << " on the toggles " << SetupBox(toggles);
    for (int button : buttons[step]) {
      const GUIControl& c = Control(button);
      const float x = c.position.x, y = c.position.y;
      const float textX = x + c.textOffset.x + c.textFitShift.x, textY = y + c.textOffset.y + c.textFitShift.y;
      const vktest::Region face = Find(full, [x, y](const DrawRecord& r) { return !r.text && r.x == x && r.y == y; });
      const vktest::Region text =
          Find(full, [textX, textY](const DrawRecord& r) { return r.text && r.x == textX && r.y == textY; });
      EXPECT_GT(text.count, 20) << c.text;
      EXPECT_TRUE(text.Within(face)) << c.text << " " << SetupBox(text) << " off its button " << SetupBox(face);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Games, HuntSetupPicturesTest, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

// First game: the hunt's price beyond the credits opens the popup over the
// set-up and leaves the credits as they were.
class FewCreditsPictureTest : public HuntSetupPicturesTest {};

TEST_P(FewCreditsPictureTest, TheNotEnoughCreditsPopupAppearsAndTheCreditsStay) {
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  ProfileManager::GetInstance()->UnlockWeapon(1);
  Enter();
  Press(1, 0);
  Press(2, 1);
  profile.score = 14;  // the shotgun's ammunition costs 15
  menu->UpdateHuntButtons();
  ShowStep(2);
  const std::vector<std::uint8_t> before = Frame("hunt_weapons_few_credits");
  Click(menu->weaponsHuntButton);
  ASSERT_TRUE(fewPoints->shown);
  const std::vector<std::uint8_t> after = Frame("hunt_few_credits_popup");
  const Difference d = Compare(before, after);
  EXPECT_GT(d.count, 2000);
  EXPECT_LE(d.left, static_cast<int>(VirtualScreenCenterX));
  EXPECT_GE(d.right, static_cast<int>(VirtualScreenCenterX));
  EXPECT_EQ(profile.score, 14);
  EXPECT_FALSE(game->loading);
}

INSTANTIATE_TEST_SUITE_P(Games, FewCreditsPictureTest, ::testing::Values(0), vktest::GameName());

}  // namespace
