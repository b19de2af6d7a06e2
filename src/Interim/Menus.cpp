// Stand-ins for the menus and the in-hunt interface until they are built:
// they draw nothing but the notification bar and the cloud icons, the back
// key finds nothing to close and no hunt runs (so pausing opens no game
// menu); the menu's list of renderable objects is real, and the in-hunt
// interface holds the state the input mapping reads and writes.
#include <cstdlib>

#include "Core/AppCore.h"
#include "Core/SettingsManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Terrain/Terrain.h"

Menu* Menu::GetInstance() {
  static Menu* instance = new Menu();
  return instance;
}

// The menu's set-up asks for the late stage of the core.
void Menu::Init() { AppCore::GetInstance()->LateInitialize(); }
void Menu::Release() {}

// The control registry's frame (its transitions), then while the stage is
// "Loading", one loading step a frame. Until the hunt
// set-up exists, VELDRAKKEN_HUNT names a map that a hunt by day starts on
// from the main menu, once per process, the way the hunt set-up starts one.
void Menu::Process() {
  int kind = 0;
  GUIControlManager::GetInstance()->Update(kind, g_frameTime);
  Game* game = Game::GetInstance();
  static bool launched = false;
  const char* map = std::getenv("VELDRAKKEN_HUNT");
  if (!launched && map != nullptr && *map != 0 && game->currentStage == kGameStageMenuMain) {
    launched = true;
    huntStartRequested = true;
    game->StartLoading(map, 1);
    game->SetNextStage(kGameStageLoading);
  } else if (game->currentStage == kGameStageLoading) {
    game->ContinueLoading();
  }
  RenderableObjects_Process(renderableObjects, g_frameTime);
}

void Menu::RenderBackground() {
  RenderNotificationBar();
  RenderCloudIcons();
}
bool Menu::OnBackPressed() { return false; }

GameGUI* GameGUI::GetInstance() {
  static GameGUI* instance = new GameGUI();
  return instance;
}

// The pause of the game menu: unless a state of its own holds the
// interface, a living hunter who is not leaving pauses.
void GameGUI::OnPause() {
  if (m_event == 512 || m_event == 1024 || m_event == 4096 || m_event == 32768) return;
  m_popupShown = false;
  Menu::GetInstance()->popup96Shown = false;
  const Player* hunter = Game::GetInstance()->player;
  if (hunter == nullptr || hunter->health <= 0 || hunter->exitState != 0) return;
  g_gamePaused = true;
  m_event = hunter->trophyRoom ? GameGUIState_TrophyRoomMenu : GameGUIState_GameMenu;
}

void GameGUI::OnNewGame() {
  const Player* hunter = Game::GetInstance()->player;
  m_event = hunter && hunter->trophyRoom ? GameGUIState_TrophyRoom
            : g_survivalMode             ? GameGUIState_Survival
                                         : GameGUIState_Hunt;
}

void GameGUI::OnStartLoading() { OnNewGame(); }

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

void Menu::UpdateHuntButtons() {}
