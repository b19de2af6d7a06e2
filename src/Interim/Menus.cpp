// Stand-ins for the menus until they are built: they draw nothing but the
// HUD of a hunt, the notification bar and the cloud icons, the hunt's start
// names the area by its map, and the back key finds nothing to
// close; the menu's list of renderable objects is real. The menu's set-up
// loads the sprite lists of the in-hunt interface and creates its controls,
// and its frame runs the interface's frame during a hunt.
#include <cstdio>
#include <cstdlib>

#include "Core/AppCore.h"
#include "Core/SettingsManager.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/GetResourceInGamePopup.h"
#include "Game/Menu/Menu.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"

Menu* Menu::GetInstance() {
  static Menu* instance = new Menu();
  return instance;
}

// The menu's set-up asks for the late stage of the core.
void Menu::Init() {
  AppCore::GetInstance()->LateInitialize();
  for (const char* file : {"sprites_backgrounds.cfg", "sprites_buttons.cfg", "sprites_game_gui.cfg"})
    Sprites_AddSpritesFromFile(file);
  GameGUI::GetInstance()->Init();
  // The first game's offer of a relocation or a resupply in a hunt.
  if (Port::GetCurrentGame() == 0) {
    getResourceInGamePopup = GetResourceInGamePopup::Create();
    AddRenderableObject(getResourceInGamePopup);
  }
}
void Menu::Release() { GameGUI::GetInstance()->Release(); }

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
    std::snprintf(huntAreaTitle, sizeof huntAreaTitle, "%s", map);
    game->StartLoading(map, 1);
    game->SetNextStage(kGameStageLoading);
    GameGUI::GetInstance()->PrepareHuntControls(false);
  } else if (game->currentStage == kGameStageLoading) {
    game->ContinueLoading();
  } else if (game->currentStage == kGameStageGame) {
    GameGUI::GetInstance()->Process();
  }
  RenderableObjects_Process(renderableObjects, g_frameTime);
}

// A hunt's frame draws the in-hunt interface's HUD.
void Menu::RenderBackground() {
  if (Game::GetInstance()->currentStage == kGameStageGame) GameGUI::GetInstance()->Render();
  RenderNotificationBar();
  RenderCloudIcons();
}
bool Menu::OnBackPressed() { return false; }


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
