// Stand-in for the parts of the content rules not built yet: the hunt
// menu's cells and pages, icons and trophy labels of added items.
#include "Port/Content/Content.h"

#include <algorithm>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Port/App/GameTable.h"

namespace Content {

bool AddedItemAtButton(int, int, char*) { return false; }

const char* WeaponIcon(int) { return nullptr; }
const char* SpeciesIcon(int) { return nullptr; }

// The hunt set-up without mods: the built-in items, priced by the
// menu's copy of the balance table.
void RefreshHuntMenu() {}
void FillHuntMenu(int) {}
void DrawHuntMenuButton() {}
bool DrawHuntMenuCell(int, float, float, float) { return false; }
int MenuItemCount(int kind) {
  const bool second = Port::GetCurrentGame() == 1;
  const Menu* menu = Menu::GetInstance();
  const std::size_t cells[3] = {menu->areaCells.size(), menu->speciesCells.size(), menu->weaponCells.size()};
  const int builtIn[3] = {second ? 5 : 7, second ? 15 : 18, 8};
  if (kind < 0 || kind > 2) return 0;
  return cells[kind] == 0 ? builtIn[kind] : std::min(builtIn[kind], static_cast<int>(cells[kind]));
}
int ButtonPrice(int kind, int index) {
  const Menu* menu = Menu::GetInstance();
  if (index < 0 || index >= MenuItemCount(kind)) return 0;
  switch (kind) {
    case 0: return menu->areaPrices[index];
    case 1: return menu->speciesPrices[index];
    case 2: return menu->weaponPrices[index];
    default: return 0;
  }
}
int AmmoPriceAtButton(int index) {
  return index >= 0 && index < MenuItemCount(2) ? Menu::GetInstance()->ammoCosts[index] : 0;
}
// Every built-in weapon has a slot of its own.
void SelectWeaponButton(int) {}

int SpeciesTypeAtButton(int index) {
  return index >= 0 && index < MenuItemCount(1) ? HuntableFirst() + index : -1;
}

}  // namespace Content
