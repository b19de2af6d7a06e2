// Stand-ins for the menus, the in-hunt interface and the touch controls
// until they are built: they draw nothing, the back key finds nothing to
// close, no hunt runs (so pausing opens no game menu) and touches reach no
// control; the menu's list of renderable objects is real, and the in-hunt
// interface holds the state the input mapping reads and writes.
#include "Game/GUIControls.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"

Menu* Menu::GetInstance() {
  static Menu* instance = new Menu();
  return instance;
}

void Menu::RenderBackground() {}
void Menu::DrawHealthBar(float, float, float, const color::rgba<unsigned char>*, float) {}
bool Menu::OnBackPressed() { return false; }
void Menu::PushNotification(const char*) {}

GameGUI* GameGUI::GetInstance() {
  static GameGUI* instance = new GameGUI();
  return instance;
}

void GameGUI::OnPause() {}

GUIControlManager* GUIControlManager::GetInstance() {
  static GUIControlManager instance;
  return &instance;
}

void GUIControlManager::Render() {}
void GUIControlManager::RenderTransition() {}
void GUIControlManager::OnTouchesBegan(const std::vector<std::pair<float, float>>&) {}
void GUIControlManager::OnTouchesMoved(const std::vector<std::pair<float, float>>&) {}
void GUIControlManager::OnTouchesEnded(const std::vector<std::pair<float, float>>&) {}
void GUIControlManager::ResetTouches() {}
void GameGUI::RenderScreenOverlay() {}
