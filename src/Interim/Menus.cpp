// Stand-ins for the menus and the touch controls until they are built:
// they draw nothing; the menu's list of renderable objects is real, and
// the in-hunt interface holds the state the input mapping reads and writes.
#include "Game/GUIControls.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"

Menu* Menu::GetInstance() {
  static Menu* instance = new Menu();
  return instance;
}

void Menu::RenderBackground() {}
void Menu::DrawHealthBar(float, float, float, const color::rgba<unsigned char>*, float) {}

GUIControlManager* GUIControlManager::GetInstance() {
  static GUIControlManager instance;
  return &instance;
}

void GUIControlManager::Render() {}
void GUIControlManager::RenderTransition() {}

GameGUI* GameGUI::GetInstance() {
  static GameGUI gui;
  return &gui;
}
