// The hunt launch: the set-up's choice becomes the hunt's species, the
// hunter's weapons and equipment, and the map that the game loads. The
// Survive game and the trophy room start the same way with fixed choices.
#include <cstdio>

#include "Core/Log.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/BalanceBar.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/HuntSetupTables.h"
#include "Game/Menu/Menu.h"
#include "Game/Player.h"
#include "Port/Content/Content.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Utils/AnalyticsManager.h"

namespace {

// Upper limit for the licensed list; StartHunt skips further species once it is reached.
constexpr int kMaxLicensedSpecies = 32;
constexpr int kShotgunSlot = 1;

// Returns null for type 6 and for types outside 0 to 7, and the caller then logs no weapon event.
const char* WeaponName(int type) {
  static constexpr const char* kNames[8] = {"Pistol", "Shotgun", "DB Shotgun", "X-Bow",
                                            "Rifle",  "Sniper rifle", nullptr, "Revolver"};
  return type >= 0 && type < 8 ? kNames[type] : nullptr;
}

void Design(const char* id) { AnalyticsEventTracker::GetInstance()->AddDesignEvent(id); }
void DesignValue(const char* id, bool on) { AnalyticsEventTracker::GetInstance()->AddDesignEventValue(id, on ? 1 : 0); }

void SetEquipment(Player* hunter, bool observer, bool radar, bool tranquilizer, bool camouflage, bool scent) {
  if (hunter == nullptr) return;
  hunter->observer = observer;
  hunter->radar = radar;
  hunter->tranquilizer = tranquilizer;
  hunter->camouflage = camouflage;
  hunter->scent = scent;
}

}  // namespace

// Turns the menu's choice into game state and starts loading. Trophy is tested first, then
// survive; both return early with fixed maps. An ordinary hunt collects species, weapons,
// equipment and area in that order. It checks no credits, so the caller must have done that and
// charged the cost.
void Menu::StartHunt(bool trophy, bool survive) {
  Game* game = Game::GetInstance();
  CharactersManager* cm = CharactersManager::GetInstance();
  Player* hunter = game->player;
  inputLocked = true;
  if (balanceBar != nullptr) balanceBar->SetShown(false);

  if (trophy) {
    Design("menu:playTrophy");
    GameGUI::GetInstance()->PrepareHuntControls(true);
    g_survivalMode = survive;
    if (hunter != nullptr) hunter->trophyRoom = 1;
    SetObserverMode(false);
    cm->m_licensedSpeciesCount = 0;
    Content::ResetWeaponSlots();
    game->StartLoading("trophy", 1);
    return;
  }

  Design(survive ? "menu:playSurvive" : "menu:playHunt");
  cm->m_licensedSpeciesCount = 0;
  cm->m_playerWeaponsCount = 0;
  // The value -1 means that no call is chosen yet; the first species added below sets it.
  cm->m_currentCall = -1;
  Content::ResetWeaponSlots();

  const bool second = hunt_setup::SecondGame();
  char key[kItemKeySize];
  char id[96];
  for (int i = 0; i < static_cast<int>(speciesCells.size()); ++i) {
    // The Survive game takes the species of all buttons, whether selected or not.
    if (!survive && !speciesCells[i]->selected) continue;
    const int type = Content::SpeciesTypeAtButton(i);
    if (type < 0 || cm->m_licensedSpeciesCount >= kMaxLicensedSpecies) continue;
    if (!second && survive && i > 17) continue;  // the first game's Survive game keeps to its own species
    cm->m_licensedSpecies[cm->m_licensedSpeciesCount++] = type;
    // The call counts from the first huntable type: if that were 10, type 12 would give call 2.
    // Later species leave it alone.
    if (cm->m_currentCall == -1) cm->m_currentCall = type - HuntableFirst();
    if (!survive) {
      GetItemKey(1, i, key);
      std::snprintf(id, sizeof id, "selection:dino:%s", key);
      Design(id);
    }
  }

  if (survive) {
    cm->m_weaponSlots[0].selected = 0;
    cm->AddPlayerWeapon(kShotgunSlot);
    cm->m_currentWeapon = kShotgunSlot;
    // Starts at 1 because slot 0 was cleared above; of these slots only the shotgun's stays
    // selected.
    for (int s = 1; s < 8; ++s) cm->m_weaponSlots[s].selected = s == kShotgunSlot;
    GameGUI::GetInstance()->PrepareHuntControls(false);
    g_survivalMode = true;
    if (hunter != nullptr) hunter->trophyRoom = 0;
    SetEquipment(hunter, false, false, false, false, false);
    game->StartLoading("area5", 1);
    return;
  }

  cm->m_weaponSlots[kPhotoCameraSlot].selected = 0;
  for (int i = 0; i < static_cast<int>(weaponCells.size()); ++i) {
    if (!weaponCells[i]->selected) {
      // There are only eight slots, so cells past 7 have none to clear.
      if (i <= 7) cm->m_weaponSlots[i].selected = 0;
      continue;
    }
    const int slot = Content::LogWeaponSlot(i);
    if (slot < 0 || slot > 7) continue;
    cm->AddPlayerWeapon(slot);
    if (slot != kPhotoCameraSlot) {
      // Each further weapon replaces the current one, so the last selected cell decides what the
      // hunter holds. The camera is left out of this.
      cm->m_currentWeapon = slot;
      cm->m_weaponSlots[slot].selected = 1;
    }
    if (const char* name = WeaponName(cm->m_weaponSlots[slot].type))
      AnalyticsManager::GetInstance()->LogEvent("service_google_analytics", "Weapon", "Weapon chose", name);
  }
  // This flag was set by SetObserverMode; SetEquipment writes it only further down.
  if (hunter != nullptr && hunter->observer) {
    // Drops the weapons that the loop above added, so that an observer has the camera alone.
    cm->m_playerWeaponsCount = 0;
    cm->AddPlayerWeapon(kPhotoCameraSlot);
    cm->m_currentWeapon = kPhotoCameraSlot;
    for (int s = 0; s < 8; ++s) cm->m_weaponSlots[s].selected = s == kPhotoCameraSlot;
  } else {
    // Other hunters get the camera as an extra, and their current weapon stays as it is.
    cm->AddPlayerWeapon(kPhotoCameraSlot);
    ReportWeaponChoice();
  }
  GameGUI::GetInstance()->PrepareHuntControls(false);
  g_survivalMode = false;
  if (hunter != nullptr) hunter->trophyRoom = 0;
  SetEquipment(hunter, observer, radar, tranquilizer, camouflage, coverScent);
  Content::LogEquipment();
  DesignValue("selection:observer", observer);
  DesignValue("selection:modifiers:radar", radar);
  DesignValue("selection:modifiers:tranquilizer", tranquilizer);
  DesignValue("selection:modifiers:camouflage", camouflage);
  DesignValue("selection:modifiers:coverScent", coverScent);

  // The first selected cell decides, by the same rule as LaunchArea. It must be settled before the
  // area is reported and the map is loaded.
  for (int i = 0; i < static_cast<int>(areaCells.size()); ++i) {
    if (!areaCells[i]->selected) continue;
    g_selectedArea = i;
    break;
  }
  char name[kItemKeySize];
  if (!Content::AddedItemAtButton(0, g_selectedArea, name)) std::snprintf(name, sizeof name, "area%d", g_selectedArea);
  name[sizeof name - 1] = 0;
  std::snprintf(id, sizeof id, "selection:area:%s", name);
  Design(id);
  static constexpr const char* kTimes[3] = {"dawn", "day", "night"};
  // A time outside 0 to 2 is reported as day.
  std::snprintf(id, sizeof id, "selection:timeOfDay:%s", kTimes[dayTime >= 0 && dayTime < 3 ? dayTime : 1]);
  Design(id);
  char title[kItemKeySize] = {};
  // Content gets the first chance to start the map. If it returns false, the numbered maps are
  // used: five in the second game, seven in the first. Map names count from one, so area 0 loads
  // "area1".
  if (!Content::StartHuntOnMap(g_selectedArea, dayTime, title)) {
    const int areas = second ? 5 : 7;
    if (g_selectedArea >= 0 && g_selectedArea < areas) {
      char map[16];
      std::snprintf(map, sizeof map, "area%d", g_selectedArea + 1);
      game->StartLoading(map, dayTime);
    } else {
      LOG_W("No hunting area %d: the hunt does not start.", g_selectedArea);
    }
  }
  ReportChosenSpecies();
}

// Reports each selected slot and, where its ammunition costs at least 1, a credit spend. The costs
// come from the table that LoadHuntPrices fills, so that must have run before.
void Menu::ReportWeaponChoice() {
  const CharactersManager* cm = CharactersManager::GetInstance();
  char key[kItemKeySize];
  char id[96];
  for (int s = 0; s < 8; ++s) {
    if (!cm->m_weaponSlots[s].selected) continue;
    GetItemKey(2, s, key);
    std::snprintf(id, sizeof id, "selection:weapon:%s", key);
    Design(id);
    if (ammoCosts[s] >= 1) AnalyticsEventTracker::GetInstance()->AddResourceSpend("credits", ammoCosts[s], "ammo", key);
  }
}

// Reports the weapons again for the restart of an ordinary hunt only; the trophy room, the Survive
// game and observer hunts are left out.
void Menu::ReportRestartWeapons(bool trophyRoom, bool survive, bool observerHunt) {
  if (!trophyRoom && !survive && !observerHunt) ReportWeaponChoice();
}
