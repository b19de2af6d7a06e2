// Stand-ins for the hunt set-up until it is built: it has no cells, no
// prices and nothing to draw; its screen fades back to the main screen on
// the back key. VELDRAKKEN_HUNT names a map: the menus then open the hunt
// screen by themselves once per process, and the screen starts a hunt by
// day on that map (closing the daily reward a first start shows).
#include <cstdio>
#include <cstdlib>

#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Port/System/MainThreadTasks.h"

namespace {

const char* ShortcutMap() {
  const char* map = std::getenv("VELDRAKKEN_HUNT");
  return map != nullptr && *map != 0 ? map : nullptr;
}

bool g_shortcutTaken = false;

}  // namespace

void Menu::LoadHuntPrices() {}
void Menu::ResetHuntSelection() {}

void Menu::InitHuntMenu() {
  stepMask = 2;
  if (ShortcutMap() == nullptr || g_shortcutTaken) return;
  Port::RunOnMainThread([] {
    Game* game = Game::GetInstance();
    if (!g_shortcutTaken && game->currentStage == kGameStageMenuMain) game->SetNextStage(kGameStageMenuHunt);
  });
}

void Menu::UpdateToggleLooks() {}

void Menu::EnterHuntMenu() { StartTransition(4); }

void Menu::ProcessHuntMenu() {
  GUIControlManager::GetInstance()->SetActiveGroup(1, stepMask);
  const char* map = ShortcutMap();
  if (map == nullptr || g_shortcutTaken) return;
  g_shortcutTaken = true;
  // The first start's daily reward is taken as a player would take it.
  if (dailyRewardPopup != nullptr && dailyRewardPopup->shown) dailyRewardPopup->SetShown(false);
  Game* game = Game::GetInstance();
  huntStartRequested = true;
  std::snprintf(huntAreaTitle, sizeof huntAreaTitle, "%s", map);
  game->StartLoading(map, 1);
  game->SetNextStage(kGameStageLoading);
  GameGUI::GetInstance()->PrepareHuntControls(false);
}

void Menu::RenderHuntMenu() {}
void Menu::OnSelectButtonPressed(SelectButton& /*cell*/) {}
void Menu::RefreshHuntCells() {}
void Menu::StartHunt(bool /*trophy*/, bool /*survive*/) {}
void Menu::UpdateHuntButtons() {}
void Menu::ReportRestartWeapons(bool, bool, bool) {}
