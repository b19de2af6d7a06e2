// Stand-ins for the menus until they are built: they draw nothing but the
// notification bar, the cloud icons and the hunt set-up, and the back key
// finds nothing to close; the menu's list of renderable objects is real.
// The menu's set-up loads the sprite lists of the in-hunt interface and
// creates its controls and the hunt set-up's, and its frame runs the hunt
// set-up's frame on its stage and the interface's frame during a hunt.
#include <cstdlib>

#include "Core/AppCore.h"
#include "Core/SettingsManager.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/CharactersManager.h"
#include "Game/Menu/BalanceBar.h"
#include "Game/Menu/CreditShop.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/UnlockItemPopup.h"
#include "Utils/AnalyticsManager.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"

namespace {
// Until the main screen exists, the whole of it is the hunt button.
int g_mainHuntButton = -1;
}  // namespace

Menu* Menu::GetInstance() {
  static Menu* instance = new Menu();
  return instance;
}

// The menu's set-up asks for the late stage of the core.
void Menu::Init() {
  LoadHuntPrices();
  AppCore::GetInstance()->LateInitialize();
  for (const char* file : {"sprites_backgrounds.cfg", "sprites_buttons.cfg", "sprites_game_gui.cfg",
                           "sprites_menu.cfg"})
    Sprites_AddSpritesFromFile(file);
  ResetHuntSelection();
  GameGUI::GetInstance()->Init();
  InitHuntMenu();
  const Math::Vector2 corner{0, 0};
  GUIControlManager::GetInstance()->AddControl(g_mainHuntButton, 0, 1, GUIControlKind_Button, &corner,
                                               &VirtualScreenSize, AlignLeft, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, 1000);
  if (fewPointsPopup == nullptr && Port::GetCurrentGame() == 0) {
    fewPointsPopup = static_cast<FewPointsPopup*>(AddRenderableObject(new FewPointsPopup()));
    unlockItemPopup = static_cast<UnlockItemPopup*>(AddRenderableObject(new UnlockItemPopup()));
  }
  if (balanceBar == nullptr) balanceBar = static_cast<BalanceBar*>(AddRenderableObject(new BalanceBar()));
}
void Menu::Release() {
  GameGUI::GetInstance()->Release();
  areaCells.clear();  // the cells stay in the object list
  speciesCells.clear();
  weaponCells.clear();
  currentAreaCell = nullptr;
}

// The control registry's frame (its transitions and their switch points),
// then by the stage: the main screen's hunt button, the hunt set-up, one
// loading step a frame, or the hunt. VELDRAKKEN_HUNT names a map that a
// hunt by day starts on from the main menu, once per process.
void Menu::Process() {
  int kind = 0;
  Game* game = Game::GetInstance();
  if (GUIControlManager::GetInstance()->Update(kind, g_frameTime)) {
    if (kind == 4) {
      stepMask = 2;
      slidePosition = slideTarget = 0;
      game->SetNextStage(kGameStageMenuHunt);
      if (balanceBar != nullptr) balanceBar->SetShown(true);
    } else if (kind == 8) {
      if (balanceBar != nullptr) balanceBar->SetShown(false);
      game->SetNextStage(kGameStageMenuMain);
    } else if (kind == 16) {
      game->SetNextStage(kGameStageMenuShop);
    }
  }
  static bool launched = false;
  const char* map = std::getenv("VELDRAKKEN_HUNT");
  if (!launched && map != nullptr && *map != 0 && game->currentStage == kGameStageMenuMain) {
    launched = true;
    huntStartRequested = true;
    game->StartLoading(map, 1);
    game->SetNextStage(kGameStageLoading);
    GameGUI::GetInstance()->PrepareHuntControls(false);
  } else if (game->loading && game->currentStage != kGameStageLoading && game->currentStage != kGameStageGame) {
    huntStartRequested = true;
    game->SetNextStage(kGameStageLoading);
  } else if (game->currentStage == kGameStageMenuMain) {
    GUIControlManager::GetInstance()->SetActiveGroup(0, 1);
    if (IsButtonClicked(g_mainHuntButton)) EnterHuntMenu();
  } else if (game->currentStage == kGameStageMenuHunt) {
    ProcessHuntMenu();
  } else if (game->currentStage == kGameStageLoading) {
    game->ContinueLoading();
  } else if (game->currentStage == kGameStageGame) {
    GameGUI::GetInstance()->Process();
  }
  RenderableObjects_Process(renderableObjects, g_frameTime);
}

void Menu::RenderBackground() {
  if (Game::GetInstance()->currentStage == kGameStageMenuHunt) RenderHuntMenu();
  RenderNotificationBar();
  RenderCloudIcons();
}
bool Menu::OnBackPressed() { return false; }

// The in-hunt interface's steps of the game menu, the statistics, the trophy
// room, the relocation and the resupply: no controls of their own and no
// action, so the menu entries, the questions, the trophy room's buttons and
// the relocation and resupply do nothing yet.
void GameGUI::CreateRelocationControls() {}
void GameGUI::CreateResupplyButton() {}
void GameGUI::ProcessResupply() {}
void GameGUI::ProcessRelocation() {}
void GameGUI::ProcessExit() {}
void GameGUI::ProcessMenuEntries() {}
void GameGUI::ProcessGallery() {}
void GameGUI::ProcessTrophyButtons() {}
void GameGUI::PrepareStatisticsButtons() {}

void GameGUI::RenderScreenOverlay() {}

// --- the hunt set-up's services to the screen objects ----------------------
// Until the hunt set-up exists: the reset writes the settings' defaults,
// items have no key and there are no buttons to refresh.

void Menu::ResetSettingsToDefaults(bool reset) {
  if (!reset) return;
  SettingsManager& settings = SettingsManager::GetInstance();
  settings.SetInt("grass_preset", Terrain::GetInstance()->GetDetailLevel());
  settings.SetInt("graphics_preset", 1);
  settings.SetFloat("sound_volume", 0.8f);
  settings.SetInt("measurement", 0);
  settings.SetFloat("camera_sensitivity", 2.0f);
  settings.SetFloat("camera_acceleration", 0.1f);
  settings.SetBool("camera_invert_x", false);
  settings.SetBool("camera_invert_y", false);
  settings.SetInt("firing_method", 1);
  settings.SetBool("no_blood_trails", false);
  settings.SetBool("lefty_mode", false);
}

// --- the menu object's services to the hunt set-up ----------------------

bool Menu::IsButtonClicked(int index) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  if (inputLocked) {
    controls->ResetState(index);
    return false;
  }
  return controls->IsClicked(index);
}

void Menu::SetInputEnabled(bool enabled) {
  inputLocked = !enabled;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  for (auto* cells : {&areaCells, &speciesCells, &weaponCells})
    for (SelectButton* cell : *cells) controls->SetEnabled(cell->controlId, enabled);
  if (enabled) controls->inputBlocked = false;
}

void Menu::RefreshScreenLooks(int stage) {
  if (stage == kGameStageMenuHunt) UpdateToggleLooks();
}

void Menu::ReportChosenSpecies() {
  const CharactersManager* cm = CharactersManager::GetInstance();
  char name[kItemKeySize];
  for (int i = 0; i < cm->m_licensedSpeciesCount; ++i) {
    GetItemKey(1, cm->m_licensedSpecies[i] - HuntableFirst(), name);
    AnalyticsManager::GetInstance()->LogEvent("service_google_analytics", "Dinosaurs", "Chosen dinosaurs", name);
  }
}
