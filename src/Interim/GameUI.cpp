// Stand-in for the menus and the in-hunt interface until they are built:
// their singletons with the state the platform layer reads and writes.
#include "Game/GUIControlManager.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"

GameGUI* GameGUI::GetInstance() {
  static GameGUI gui;
  return &gui;
}

GUIControlManager* GUIControlManager::GetInstance() {
  static GUIControlManager manager;
  return &manager;
}

Menu* Menu::GetInstance() {
  static Menu menu;
  return &menu;
}
