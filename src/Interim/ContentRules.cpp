// Stand-in for the parts of the content rules not built yet: the hunt's
// set-up, placement and menu cells; hunts run on the game's own set-up. A
// species definition's file and name come straight from the registry.
#include "Port/Content/Content.h"

#include <algorithm>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Port/App/GameTable.h"

namespace Content {

bool SetUpHunt() { return false; }
bool PlaceCreatures() { return false; }
bool LoadSpecies(int) { return false; }
bool LoadWeapon(int) { return false; }
// The file of the type's definition; without one every species is a
// built-in one, whose file the game knows.
const char* SpeciesFile(int type) {
  if (const SpeciesDef* def = SpeciesByType(type)) return def->file.empty() ? nullptr : def->file.c_str();
  return type >= 0 ? "" : nullptr;
}
// The definition's own file only, without sounds or values.
bool LoadSpeciesModel(int type) {
  const SpeciesDef* def = SpeciesByType(type);
  if (!def || def->file.empty() || type < 0 || type >= kMaxCharacterTypes) return false;
  CharactersManager* cm = CharactersManager::GetInstance();
  cm->CharacterInfo_Load(type, def->file.c_str());
  const CharacterInfo& info = cm->m_characterInfos[type];
  return info.modelIndex >= 0 && info.aniCount > 0;
}
std::string SpeciesName(int type) {
  const SpeciesDef* def = SpeciesByType(type);
  return def ? def->name.Get() : std::string();
}
bool SpeciesHasInfo(int type) { return type >= 0 && type < 256; }
void ReleaseHunt() {}
bool AddedItemAtButton(int, int, char*) { return false; }

const char* WeaponIcon(int) { return nullptr; }
const char* SpeciesIcon(int) { return nullptr; }
const char* TrophyLabel(int) { return nullptr; }
// Without mods the built-in calls, the variant modulo the species' number.
int CallVariants(int species, int variant) {
  CharactersManager* cm = CharactersManager::GetInstance();
  if (species < 0 || species >= 18) return -1;
  const int type = HuntableFirst() + species;
  const int count = std::clamp(cm->m_characterInfos[type].callVariants, 1, 3);
  return cm->m_callSounds[species][((variant % count) + count) % count];
}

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
void ApplyAreaExclusions() {}

int SpeciesTypeAtButton(int index) {
  return index >= 0 && index < MenuItemCount(1) ? HuntableFirst() + index : -1;
}
void ResetWeaponSlots() {
  constexpr int kTypes[8] = {0, 1, 2, 3, 4, 5, 34, 41};
  CharactersManager* cm = CharactersManager::GetInstance();
  for (int s = 0; s < 8; ++s) cm->m_weaponSlots[s].type = kTypes[s];
}
int LogWeaponSlot(int index) { return index >= 0 && index < 8 ? index : -1; }
void LogEquipment() {}
bool StartHuntOnMap(int, int, char*) { return false; }

}  // namespace Content
