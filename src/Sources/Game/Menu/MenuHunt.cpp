// The hunt set-up's model: the prices, the selection of area, time of day,
// species, weapons and equipment, the rules of what goes together, the
// three steps and their buttons, and the licences bought with credits.
// The second game has no licences: its prices are a budget that the
// credits must cover, and its set-up charges nothing.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Core/Log.h"
#include "Core/LocalizationManager.h"
#include "Game/BalanceManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/BalanceBar.h"
#include "Game/Menu/CreditShop.h"
#include "Game/Menu/HuntSetupTables.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/PrivacyPopup.h"
#include "Game/Menu/UnlockItemPopup.h"
#include "Game/Player.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"
#include "Utils/AnalyticsManager.h"
#include "Port/Data/Numbers.h"

// Zero-based number of the chosen area. The launch code overwrites it with the first selected area
// cell before it loads a map.
std::int32_t g_selectedArea = 0;

namespace {

using hunt_setup::SecondGame;

constexpr U8 kFadeBlack[3] = {0, 0, 0};
constexpr float kFade = 0.12f;
constexpr color::rgba<unsigned char> kWhite{255, 255, 255, 255};
constexpr color::rgba<unsigned char> kGrey{128, 128, 128, 128};
constexpr const char* kService = "service_google_analytics";

int Credits() { return ProfileManager::GetInstance()->playerProfile.score; }
void LogGameplay(const char* action, const char* label) {
  AnalyticsManager::GetInstance()->LogEvent(kService, "Gameplay", action, label);
}

// A balance value as a price or score; the table may hold negative values
// (a mod's balance file), which would pay the player for a purchase.
int BalancePrice(const char* stem, const char* field) {
  // The key is the stem followed by the field: "AREA1" and "_PRICE" give "AREA1_PRICE".
  char key[64];
  std::snprintf(key, sizeof key, "%s%s", stem, field);
  return Data::CreditsOf(BalanceManager_GetValue(key));
}

bool ValidItem(int kind, int index) { return index >= 0 && index < Content::MenuItemCount(kind); }

// The area a hunt started now would load: the first selected area cell's,
// else the game-wide choice.
int LaunchArea(const std::vector<SelectButton*>& areaCells) {
  for (int i = 0; i < static_cast<int>(areaCells.size()); ++i)
    if (areaCells[i]->selected) return i;
  return g_selectedArea;
}

bool Unlocked(int kind, int index) {
  ProfileManager* profile = ProfileManager::GetInstance();
  switch (kind) {
    case 0: return profile->IsAreaUnlocked(index);
    case 1: return profile->IsDinoUnlocked(index);
    default: return profile->IsWeaponUnlocked(index);
  }
}
// An index outside the item list does not count as locked. The negative focus values for "none"
// and for the toggles therefore never lead to a licence offer.
bool LockedItem(int kind, int index) { return ValidItem(kind, index) && !Unlocked(kind, index); }

int Price(int kind, int index) { return std::max(0, Content::ButtonPrice(kind, index)); }
int AmmoPrice(int index) { return std::max(0, Content::AmmoPriceAtButton(index)); }

SelectButton* CellAt(const std::vector<SelectButton*>& cells, int index) {
  return index >= 0 && index < static_cast<int>(cells.size()) ? cells[index] : nullptr;
}

// Searches from the end, so with cells 2 and 5 selected the result is 5; with nothing selected the
// caller's value comes back.
int HighestSelected(const std::vector<SelectButton*>& cells, int none) {
  for (int i = static_cast<int>(cells.size()) - 1; i >= 0; --i)
    if (cells[i]->selected) return i;
  return none;
}

// First game: a locked cell turns inactive, an unlocked one active.
void ShowLocks(const std::vector<SelectButton*>& cells, int kind, bool observer, int skip = -1) {
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    if (i == skip) continue;
    SelectButton* cell = cells[i];
    // Observer mode opens every item. Only the active and inactive looks are exchanged below, so a
    // cell with the locked look keeps it.
    const bool open = observer || Unlocked(kind, i);
    if (open && cell->look == SelectButtonLook_Inactive)
      cell->SetActive(true);
    else if (!open && cell->look == SelectButtonLook_Active)
      cell->SetActive(false);
  }
}

// Second game: a cell is active while the credits cover the total with it.
void ShowBudget(const std::vector<SelectButton*>& cells, int kind, int total, int credits, int skip = -1) {
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    if (i == skip) continue;
    SelectButton* cell = cells[i];
    if (cell->look != SelectButtonLook_Active && cell->look != SelectButtonLook_Inactive) continue;
    // With a total of 300 and a price of 50, credits of 350 keep the cell active and 349 turn it
    // inactive.
    cell->SetActive(credits >= total + Price(kind, i));
  }
}

// A null text leaves the caption as it is and changes only the enabled state and the colour.
void SetButton(int index, const char* text, bool enabled) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  if (text != nullptr) controls->SetText(index, text);
  controls->SetEnabled(index, enabled);
  controls->SetColor(index, enabled ? kWhite : kGrey);
}

}  // namespace

// Fills the price tables from the balance values. Entries beyond the running game's areas and
// species are set to 0, so no old price stays behind. Area keys count from one: entry 0 reads
// "AREA1_PRICE".
void Menu::LoadHuntPrices() {
  const int areas = hunt_setup::AreaCount(), species = hunt_setup::SpeciesCount();
  char stem[32];
  for (int i = 0; i < kMaxHuntAreas; ++i) {
    std::snprintf(stem, sizeof stem, "AREA%d", i + 1);
    areaPrices[i] = i < areas ? BalancePrice(stem, "_PRICE") : 0;
  }
  for (int i = 0; i < kMaxHuntSpecies; ++i) {
    speciesPrices[i] = speciesScores[i] = 0;
    if (i >= species) continue;
    std::snprintf(stem, sizeof stem, "DINO_%s", hunt_setup::SpeciesStem(i));
    speciesPrices[i] = BalancePrice(stem, "_PRICE");
    speciesScores[i] = BalancePrice(stem, "_SCORE");
  }
  for (int i = 0; i < kHuntWeapons; ++i) {
    weaponPrices[i] = ammoCosts[i] = 0;
    // An empty place in the weapon table keeps its zeros; a null name must not reach the text
    // formatting below.
    if (hunt_setup::kWeapons[i] == nullptr) continue;
    std::snprintf(stem, sizeof stem, "WEAPON_%s", hunt_setup::kWeapons[i]);
    weaponPrices[i] = BalancePrice(stem, "_PRICE");
    ammoCosts[i] = BalancePrice(stem, "_AMMO_COST");
  }
}

// Brings the model back to its starting choice: first area, no species in focus (-1), day time (1,
// between dawn 0 and night 2) and all equipment except the tranquilizer. It changes no cell;
// RefreshHuntCells does that.
void Menu::ResetHuntSelection() {
  g_selectedArea = 0;
  focusArea = 0;
  focusSpecies = -1;
  focusWeapon = 0;
  dayTime = 1;
  tranquilizer = false;
  observer = false;
  camouflage = radar = coverScent = true;
  slidePosition = slideTarget = 0;
  currentAreaCell = nullptr;
  weaponCount = speciesCount = 0;
  licenceTotal = itemsTotal = selectionPrice = huntCost = 0;
  inputLocked = false;
  huntSelectionCost = 0;
  huntObserverMode = false;
  huntPageSliding = false;
}

void Menu::EnterHuntMenu() {
  GUIControlManager::GetInstance()->StartTransition(4, kFade, kFade, kFadeBlack, nullptr);
  // The cells come first, because the button update reads their selection and looks.
  RefreshHuntCells();
  UpdateHuntButtons();
  SetInputEnabled(true);
}

// Runs one frame of the set-up: clicks first, then the slide between the steps. Clicks on Back and
// Next only set slideTarget; the end of the method moves the page and picks the step whose
// controls answer in the next frame.
void Menu::ProcessHuntMenu() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetActiveGroup(1, stepMask);
  Content::RefreshHuntMenu();
  const bool second = SecondGame();

  if (IsButtonClicked(areaBackButton)) {
    controls->StartTransition(8, kFade, kFade, kFadeBlack, nullptr);
  } else if (IsButtonClicked(areaNextButton)) {
    // The first game stops at an area without a licence and offers it. An observer passes, and so
    // does the second game, where the credits are only a budget.
    if (second || observer || !LockedItem(0, g_selectedArea))
      slideTarget = 1;
    else
      OfferLicence(0, g_selectedArea);
  }

  if (IsButtonClicked(speciesBackButton)) {
    slideTarget = 0;
  } else if (IsButtonClicked(speciesNextButton)) {
    // An observer carries no weapons, so the hunt starts here and the weapon step is left out.
    if (observer) {
      // Checks the area that StartHunt will settle on, which is the first selected cell before
      // g_selectedArea.
      if (ValidItem(0, LaunchArea(areaCells))) {
        LogGameplay("Traffic", "OBSERVER Launch");
        if (balanceBar != nullptr) balanceBar->SetShown(false);
        StartHunt(false, false);
      } else {
        LOG_W("hunt set-up: area %d has no map, no hunt", g_selectedArea);
      }
    } else if (second || !LockedItem(1, focusSpecies)) {
      slideTarget = 2;
    } else {
      OfferLicence(1, focusSpecies);
    }
  }

  if (IsButtonClicked(weaponsBackButton)) {
    slideTarget = 1;
  } else if (IsButtonClicked(weaponsHuntButton)) {
    // The order of these tests matters: a missing licence, then a missing map, then too few
    // credits. Credits are taken only once all three have passed.
    if (!second && !observer && LockedItem(2, focusWeapon)) {
      OfferLicence(2, focusWeapon);
    } else if (!ValidItem(0, LaunchArea(areaCells))) {
      // Nothing to load: refused before the credits are touched.
      LOG_W("hunt set-up: area %d has no map, no hunt", g_selectedArea);
    } else if (!second && Credits() < huntCost) {
      if (fewPointsPopup != nullptr) {
        std::snprintf(fewPointsPopup->itemKey, sizeof fewPointsPopup->itemKey, "ammo");
        fewPointsPopup->SetShown(true);
      }
    } else {
      if (!second) {
        std::int32_t& credits = ProfileManager::GetInstance()->playerProfile.score;
        // The change goes in as a negative 64-bit amount, so a cost of 30 is passed as -30. Only
        // huntCost is charged here; licence prices are not part of it.
        credits = Data::HeldCredits(credits, -static_cast<std::int64_t>(huntCost));
      }
      if (balanceBar != nullptr) balanceBar->SetShown(false);
      LogGameplay("Traffic", "HUNT Launch");
      StartHunt(false, false);
    }
  }

  if (second) {
    for (int toggle : {dawnToggle, dayToggle, nightToggle, observerToggle, camouflageToggle, coverScentToggle,
                       tranquilizerToggle, radarToggle})
      controls->SetEnabled(toggle, true);
  }
  // The order gives the stored value: dawn is 0, day 1 and night 2.
  const int dayToggles[3] = {dawnToggle, dayToggle, nightToggle};
  for (int d = 0; d < 3; ++d) {
    if (!IsButtonClicked(dayToggles[d])) continue;
    dayTime = d;
    // Passes -1, -2 or -3, which are no areas: the focus moves to the toggle while g_selectedArea
    // stays.
    SelectHuntArea(-1 - d);
    break;
  }
  if (IsButtonClicked(tranquilizerToggle)) {
    tranquilizer = !tranquilizer;
    // The equipment toggles use negative focus values: radar -1, camouflage -2, cover scent -3 and
    // tranquilizer -4. They must be set before the update, which then finds no locked weapon in
    // focus and shows the hunt caption instead of the buy caption.
    focusWeapon = -4;
    UpdateHuntButtons();
    LogGameplay("Features", tranquilizer ? "Tranquilizer ON" : "Tranquilizer OFF");
  }
  if (IsButtonClicked(observerToggle)) SetObserverMode(!observer);
  if (IsButtonClicked(camouflageToggle)) {
    camouflage = !camouflage;
    focusWeapon = -2;
    UpdateHuntButtons();
    LogGameplay("Features", camouflage ? "Camouflage ON" : "Camouflage OFF");
  }
  if (IsButtonClicked(radarToggle)) {
    radar = !radar;
    focusWeapon = -1;
    UpdateHuntButtons();
    LogGameplay("Features", radar ? "Radar ON" : "Radar OFF");
  }
  if (IsButtonClicked(coverScentToggle)) {
    coverScent = !coverScent;
    focusWeapon = -3;
    UpdateHuntButtons();
    LogGameplay("Features", coverScent ? "Coverscent ON" : "Coverscent OFF");
  }

  // At a frame time of 1/60 the page moves about 0.133 of a step, so one step takes 8 frames.
  const float step = 8 * g_frameTime;
  // The limits make the position land exactly on the target. The comparison for inputBlocked below
  // relies on that; an overshoot would keep the input blocked.
  if (slidePosition < slideTarget)
    slidePosition = std::min(slideTarget, slidePosition + step);
  else if (slidePosition > slideTarget)
    slidePosition = std::max(slideTarget, slidePosition - step);
  // The nearer step gets the controls: 2 is the area step, 4 the species step and 8 the weapon
  // step. A position of 0.4 gives 2, and 0.6 gives 4.
  stepMask = slidePosition < 0.5f ? 2 : slidePosition < 1.5f ? 4 : 8;
  controls->inputBlocked = slidePosition != slideTarget;
  huntPageSliding = controls->inputBlocked;

  RefreshScreenLooks(kGameStageMenuHunt);
}

// Sorts a pressed cell by its index as RefreshHuntCells numbered it: areas from 0, species from
// 128, weapons from 256. Index 130 is species 2 and index 258 is weapon 2. Presses are ignored
// while the privacy popup is shown, and in the first game also while the popup for too few points
// is.
void Menu::OnSelectButtonPressed(SelectButton& cell) {
  const bool second = SecondGame();
  if (privacyPopup != nullptr && privacyPopup->shown) return;
  if (!second && fewPointsPopup != nullptr && fewPointsPopup->shown) return;
  const int id = cell.index;
  // Weapons are tested first because their indices would also pass the species test.
  if (id >= 256) {
    SelectHuntWeapon(id - 256);
    return;
  }
  if (id >= 128) {
    SelectHuntSpecies(id - 128);
    return;
  }
  if (&cell == currentAreaCell) return;
  if (!second) {
    // Only one area may stay selected, so the previous cell is cleared before this one becomes the
    // current one.
    if (currentAreaCell != nullptr && currentAreaCell->selected) currentAreaCell->SetSelected(false);
    focusArea = id;
    if (ValidItem(0, id)) g_selectedArea = id;
    UpdateHuntButtons();
    currentAreaCell = &cell;
    return;
  }
  // An inactive cell refused the selection: the focus moves, the area stays.
  for (SelectButton* other : areaCells)
    if (other != &cell) other->SetSelected(false);
  focusArea = id;
  if (cell.selected) {
    if (ValidItem(0, id)) g_selectedArea = id;
    currentAreaCell = &cell;
  } else if (currentAreaCell != nullptr) {
    // The loop above cleared the earlier area, and that call also turned it active if the budget
    // had made it inactive. The selection is therefore accepted here, unless the cell is locked.
    currentAreaCell->SetSelected(true);
  }
  UpdateHuntButtons();
}

// Moves the focus to any index, but changes the chosen area only for a valid one. The second game
// also wants an active cell and enough credits. The result is true in either case.
bool Menu::SelectHuntArea(int index) {
  focusArea = index;
  if (ValidItem(0, index)) {
    if (!SecondGame()) {
      g_selectedArea = index;
    } else {
      const SelectButton* cell = CellAt(areaCells, index);
      // Uses itemsTotal, which leaves out the present area, because the new area replaces it. With
      // items at 200 and an area at 100, 300 credits are enough and 299 are not.
      if (Credits() >= itemsTotal + Price(0, index) && cell != nullptr && cell->look == SelectButtonLook_Active)
        g_selectedArea = index;
    }
  }
  UpdateHuntButtons();
  return true;
}

void Menu::SelectHuntSpecies(int index) {
  const int limit = std::clamp(Content::HuntRules().maxSpecies, 1, 10);
  // The pressed cell has already changed its own selection, so it is part of this count. With a
  // limit of 3, the fourth species makes the count 4 and is taken back below.
  const int count = static_cast<int>(
      std::count_if(speciesCells.begin(), speciesCells.end(), [](const SelectButton* c) { return c->selected; }));
  SelectButton* cell = CellAt(speciesCells, index);
  if (count > limit) {
    // The text as it stands, unless it has a place for the limit.
    const char* text = Localize_Text("STR_MAX_DINOS_RESTRICT");
    if (std::strstr(text, "%d") != nullptr) {
      char notice[256];
      hunt_setup::FormatNumberText(notice, text, limit);
      PushNotification(notice);
    } else {
      PushNotification(text);
    }
    if (cell != nullptr) cell->SetSelected(false);
    return;
  }
  focusSpecies = index;
  // When a species was deselected, the first game moves the focus to the highest one still
  // selected, or to -1 if none is left. The next button then offers no licence for a species that
  // was just dropped.
  if (!SecondGame() && cell != nullptr && !cell->selected) focusSpecies = HighestSelected(speciesCells, -1);
  UpdateHuntButtons();
}

void Menu::SelectHuntWeapon(int index) {
  Content::SelectWeaponButton(index);
  if (SecondGame()) {
    UpdateHuntButtons();
    focusWeapon = index;
    return;
  }
  focusWeapon = index;
  const SelectButton* cell = CellAt(weaponCells, index);
  // The value -10 means that no weapon is selected. It differs from the toggles' -1 to -4 and,
  // like them, never counts as a locked weapon.
  if (cell != nullptr && !cell->selected) focusWeapon = HighestSelected(weaponCells, -10);
  UpdateHuntButtons();
}

// Switches observer mode in the model, on the player and on the cells. The flag is set first,
// because the cell refresh and the button updates below read it.
void Menu::SetObserverMode(bool on) {
  observer = on;
  huntObserverMode = on;
  // No cell has this index, so in the first game the refresh below selects no area by focus; the
  // first cell is selected further down.
  focusArea = -4;
  UpdateHuntButtons();
  if (currentAreaCell != nullptr) currentAreaCell->SetSelected(false);
  if (Player* hunter = Game::GetInstance()->player) hunter->observer = on ? 1 : 0;
  RefreshHuntCells();
  UpdateHuntButtons();
  if (!on) {
    focusArea = 0;
    if (Content::MenuItemCount(0) > 0) g_selectedArea = 0;
    UpdateHuntButtons();
  }
  // Both directions end on the first area cell, which LaunchArea reads before g_selectedArea.
  if (!areaCells.empty()) {
    areaCells[0]->SetSelected(true);
    currentAreaCell = areaCells[0];
  }
  // This has to follow the refresh, which selects the first weapon again.
  if (on)
    for (SelectButton* cell : weaponCells) cell->SetSelected(false);
  GUIControlManager::GetInstance()->SetText(speciesNextButton, Localize_Text(on ? "STR_GO" : "STR_NEXT"));
}

// Numbers the cells, connects them to this menu and sets their starting looks and selection. It
// must run before a press is handled, since OnSelectButtonPressed tells the kinds apart by these
// numbers.
void Menu::RefreshHuntCells() {
  const bool second = SecondGame();
  for (int i = 0; i < static_cast<int>(areaCells.size()); ++i) {
    SelectButton* cell = areaCells[i];
    cell->index = i;
    cell->listener = this;
    // The look comes before the selection: in the second game an inactive cell would refuse it.
    cell->SetActive(true);
    cell->sticky = true;
    if (second) {
      cell->SetSelected(i == 0);
    } else if (i == focusArea) {
      cell->SetSelected(true);
      currentAreaCell = cell;
    }
  }
  for (int i = 0; i < static_cast<int>(weaponCells.size()); ++i) {
    SelectButton* cell = weaponCells[i];
    cell->index = 256 + i;
    cell->listener = this;
    // Cell 6 starts inactive. UpdateHuntButtons leaves it out of its licence and budget passes, so
    // these do not turn it active.
    cell->SetActive(i != 6);
    if (second) cell->SetSelected(i == 0);
  }
  if (!weaponCells.empty()) weaponCells[0]->SetSelected(true);
  for (int i = 0; i < static_cast<int>(speciesCells.size()); ++i) {
    SelectButton* cell = speciesCells[i];
    cell->index = 128 + i;
    cell->listener = this;
    cell->SetActive(true);
    if (second) cell->SetSelected(false);
  }
  if (observer) {
    for (auto* cells : {&areaCells, &speciesCells, &weaponCells})
      for (SelectButton* cell : *cells) cell->SetActive(true);
  }
  // Comes last because it runs UpdateHuntButtons, which needs all three lists in their new state.
  if (second && !areaCells.empty()) {
    currentAreaCell = areaCells[0];
    SelectHuntArea(0);
  }
}

// Brings looks, selection, totals and button captions in line with the present choice. It should
// follow each change of focus or selection, and it does nothing until a player exists. The second
// game judges cells by the budget, the first by licences.
void Menu::UpdateHuntButtons() {
  if (Game::GetInstance()->player == nullptr) return;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  if (SecondGame()) {
    UpdateHuntSelectionTotals();
    const int credits = Credits();
    // This large negative total lets each ordinary price pass in observer mode: with 0 credits and
    // a price of 500 the test is 0 >= -999499.
    const int items = observer ? -999999 : itemsTotal;
    const int total = observer ? -999999 : selectionPrice;
    // Areas are weighed against the items alone, since a new area replaces the old one. Species
    // and weapons are added to the choice, so their total includes the area.
    ShowBudget(areaCells, 0, items, credits);
    ShowBudget(speciesCells, 1, total, credits);
    Content::ApplyAreaExclusions();
    ShowBudget(weaponCells, 2, total, credits, 6);
    SetButton(speciesNextButton, Localize_Text(observer ? "STR_GO" : "STR_NEXT"), true);
    // Summed again so that the counts tested below match the selection as the passes above left
    // it.
    UpdateHuntSelectionTotals();
    if (speciesCount == 0) SetButton(speciesNextButton, nullptr, false);
    SetButton(weaponsHuntButton, nullptr, !((weaponCount == 0 && !observer) || speciesCount == 0));
    return;
  }

  ShowLocks(areaCells, 0, observer);
  ShowLocks(speciesCells, 1, observer);
  if (!observer) {
    // A locked species can only stand alone. Focusing one clears all the others, so the button
    // offers just that licence; focusing an unlocked one clears only the locked species.
    const bool focusLocked = LockedItem(1, focusSpecies);
    for (int k = 0; k < static_cast<int>(speciesCells.size()); ++k)
      if (k != focusSpecies && (focusLocked || !Unlocked(1, k))) speciesCells[k]->SetSelected(false);
  }
  Content::ApplyAreaExclusions();
  ShowLocks(weaponCells, 2, observer, 6);
  if (!observer) {
    const bool focusLocked = LockedItem(2, focusWeapon);
    for (int k = 0; k < static_cast<int>(weaponCells.size()); ++k) {
      const bool locked = !Unlocked(2, k);
      // A locked weapon in focus clears the others only when its index is above 0. With index 0 or
      // a toggle in focus, only locked weapons lose their selection.
      if (k != focusWeapon && (focusLocked || locked) && (focusWeapon > 0 || locked))
        weaponCells[k]->SetSelected(false);
    }
  }
  // Has to follow the clearing above, or dropped cells would still be counted in the cost.
  UpdateHuntSelectionTotals();

  controls->SetText(areaNextButton, Localize_Text(!observer && LockedItem(0, focusArea) ? "STR_BUY" : "STR_NEXT"));

  SetButton(speciesNextButton, nullptr, true);
  if (!observer && LockedItem(1, focusSpecies)) {
    controls->SetText(speciesNextButton, Localize_Text("STR_BUY"));
  } else {
    controls->SetText(speciesNextButton, Localize_Text(observer ? "STR_GO" : "STR_NEXT"));
    if (speciesCount == 0) SetButton(speciesNextButton, nullptr, false);
  }

  SetButton(weaponsHuntButton, nullptr, true);
  // Returns early so that the button stays enabled for buying, whatever the counts are.
  if (!observer && LockedItem(2, focusWeapon)) {
    controls->SetText(weaponsHuntButton, Localize_Text("STR_BUY"));
    return;
  }
  if (huntCost <= 0) {
    controls->SetText(weaponsHuntButton, Localize_Text("STR_HUNT"));
  } else {
    char text[128];
    // With a cost of 40 and 30 credits the first format is used. The button stays enabled, and a
    // click on it then opens the popup for too few points.
    FormatText(text, Credits() < huntCost ? "%s #3#p%d$" : "%s #7%d$", Localize_Text("STR_HUNT"), huntCost);
    controls->SetText(weaponsHuntButton, text);
  }
  if ((weaponCount == 0 && !observer) || speciesCount == 0) SetButton(weaponsHuntButton, nullptr, false);
}

void Menu::UpdateHuntSelectionTotals() {
  // Summed in 64 bits and held to the int range: a total no credits reach
  // stays one, it never wraps.
  const auto held = [](std::int64_t sum) { return static_cast<int>(std::min<std::int64_t>(sum, 2147483647)); };
  std::int64_t prices = 0, ammo = 0;
  weaponCount = speciesCount = 0;
  for (int i = 0; i < static_cast<int>(weaponCells.size()); ++i) {
    if (!weaponCells[i]->selected) continue;
    ++weaponCount;
    prices += Price(2, i);
    ammo += AmmoPrice(i);
  }
  for (int j = 0; j < static_cast<int>(speciesCells.size()); ++j) {
    if (!speciesCells[j]->selected) continue;
    ++speciesCount;
    prices += Price(1, j);
  }
  // An observer pays nothing for equipment, and a negative price counts as 0.
  const std::int64_t equipment = observer ? 0 : std::max(0, Content::EquipmentPrice());
  // The games place the equipment differently. With ammunition at 30 and equipment at 15, the
  // first game's huntCost is 45; in the second it is 30, and the 15 goes into itemsTotal, which is
  // only compared with the credits.
  if (SecondGame()) {
    itemsTotal = held(prices + equipment);
    huntCost = held(ammo);
    selectionPrice = held(std::int64_t{itemsTotal} + Price(0, g_selectedArea));
  } else {
    licenceTotal = held(prices);
    huntCost = held(ammo + equipment);
    selectionPrice = held(std::int64_t{licenceTotal} + Price(0, g_selectedArea));
  }
  huntSelectionCost = selectionPrice;
}

// Opens a popup and takes no credits itself. Credits equal to the price are enough for the unlock
// popup; with fewer, the popup for too few points gets the item's key instead.
void Menu::OfferLicence(int kind, int index) {
  const int price = Price(kind, index);
  if (Credits() < price) {
    if (fewPointsPopup == nullptr) return;
    GetItemKey(kind, index, fewPointsPopup->itemKey);
    fewPointsPopup->SetShown(true);
    return;
  }
  if (unlockItemPopup == nullptr) return;
  const std::vector<SelectButton*>& cells = kind == 0 ? areaCells : kind == 1 ? speciesCells : weaponCells;
  const SelectButton* cell = CellAt(cells, index);
  unlockItemPopup->Setup(kind, index, cell != nullptr ? cell->name.c_str() : "", price);
  unlockItemPopup->SetShown(true);
}
