// The hunt set-up screen: the cells of the three steps on one sliding
// hexagonal grid, the step buttons, the day-time, observer and equipment
// toggles, and the info panel with the focused item's name, text and cost.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/Math.h"
#include "Core/Sprites.h"
#include "Game/BalanceManager.h"
#include "Game/GUIControls.h"
#include "Game/Menu/HuntSetupTables.h"
#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"

namespace {

using hunt_setup::SecondGame;

// Builds the hunt set-up screen, then lays out its grid and prices the focused item in each frame.
// InitHuntMenu empties the old lists, loads the texts, makes the cells and controls, and names the
// cells from the texts. RenderHuntMenu turns slidePosition and slideTarget into one grid offset
// and scale and passes 120 slots to DrawHuntCell, which places the cell that a slot table assigns
// to the slot. Masks 2, 4 and 8 tie cells, buttons and toggles to their step. Text keys are item
// indices from 0 up, with negative keys for the toggles and the empty choices.
int Credits() { return ProfileManager::GetInstance()->playerProfile.score; }

// try_emplace keeps the first record stored under a key, so loading again would not replace texts
// already present. InitHuntMenu therefore empties the maps before it loads them.
void AddRecord(std::map<int, MenuTextRecord>& texts, int key, const char* nameKey, const char* info) {
  texts.try_emplace(key, Localize_Text(nameKey), info);
}
// For texts that quote a number. The fourth argument is a string key here, not finished text as in
// the overload above, which receives the formatted result.
void AddRecord(std::map<int, MenuTextRecord>& texts, int key, const char* nameKey, const char* infoKey, int value) {
  char info[1024];
  hunt_setup::FormatNumberText(info, Localize_Text(infoKey), value);
  AddRecord(texts, key, nameKey, info);
}

// The cast drops a fraction before the sign goes, so a balance value of -12.5 would be shown as
// 12.
int Bonus(const char* name) { return std::abs(static_cast<int>(BalanceManager_GetValue(name))); }

// Grid slots of the built-in cells: slot -> index, per kind.
struct SlotRow {
  // A slot is 6 * row + column of the grid in RenderHuntMenu; index is the position in the cell
  // list of that kind. Slot 13 is row 2, column 1.
  int slot, index;
};
// These are the weapon slots less 84, which is 14 rows. The grid's resting offsets for the first
// and last step differ by the same 14 rows (14 * 45 = 630 across, 14 * 79 = 1106 up), so both sets
// come to rest at the same places on screen.
constexpr SlotRow kFernmoorAreas[] = {{13, 0}, {14, 1}, {19, 2}, {20, 3}, {24, 4}, {25, 5}, {26, 6}};
constexpr SlotRow kRimefallAreas[] = {{13, 0}, {14, 1}, {19, 2}, {20, 3}, {25, 4}};
constexpr SlotRow kFernmoorSpecies[] = {{49, 0},  {50, 1},  {51, 2},  {52, 9},  {55, 10}, {56, 3},
                                        {57, 11}, {58, 16}, {60, 4},  {61, 17}, {62, 5},  {63, 12},
                                        {64, 6},  {66, 13}, {67, 7},  {68, 14}, {69, 15}, {70, 8}};
constexpr SlotRow kRimefallSpecies[] = {{44, 0},  {45, 1}, {46, 2},  {49, 3},  {50, 4},  {51, 5},  {52, 9}, {55, 12},
                                        {56, 6},  {57, 7}, {58, 14}, {60, 10}, {61, 13}, {62, 8},  {63, 11}};
// Index 6 has no slot here and no text record in LoadHuntInfoTexts; the revolver is index 7.
constexpr SlotRow kWeapons[] = {{97, 0}, {98, 1}, {103, 2}, {104, 3}, {108, 4}, {109, 5}, {110, 7}};

// Gives -1 for a slot that the table does not list. Callers must test for >= 0, since index 0 is a
// real cell.
template <std::size_t N>
int IndexAt(const SlotRow (&rows)[N], int slot) {
  for (const SlotRow& row : rows)
    if (row.slot == slot) return row.index;
  return -1;
}

// n counts from 1, as the sprite names do, while the cell lists count from 0. The caller keeps the
// raw pointer in its list and also hands it to AddRenderableObject.
SelectButton* NewCell(const char* activeFormat, const char* inactiveFormat, int n, int mask) {
  char active[64], inactive[64];
  std::snprintf(active, sizeof active, activeFormat, n);
  std::snprintf(inactive, sizeof inactive, inactiveFormat, n);
  return new SelectButton(active, inactive, 1, mask);
}

}  // namespace

// RenderHuntMenu looks these texts up by focusArea, focusSpecies and focusWeapon, so the keys must
// match the values those fields take. speciesScores is read here and must be filled beforehand.
void Menu::LoadHuntInfoTexts() {
  char name[64], info[64];
  AddRecord(areaTexts, -1, "STR_DAWN_FULL", Localize_Text("STR_DAWN_INFO"));
  AddRecord(areaTexts, -2, "STR_DAY_FULL", Localize_Text("STR_DAY_INFO"));
  AddRecord(areaTexts, -3, "STR_NIGHT_FULL", Localize_Text("STR_NIGHT_INFO"));
  AddRecord(areaTexts, -4, "STR_OBSERVER_MODE_FULL", Localize_Text("STR_OBSERVER_MODE_INFO"));
  for (int i = 0; i < hunt_setup::AreaCount(); ++i) {
    std::snprintf(name, sizeof name, "STR_AREA%d", i + 1);
    std::snprintf(info, sizeof info, "STR_AREA%d_INFO", i + 1);
    AddRecord(areaTexts, i, name, Localize_Text(info));
  }
  AddRecord(speciesTexts, -1, "STR_NO_DINO", Localize_Text("STR_NO_DINO_INFO"));
  for (int i = 0; i < hunt_setup::SpeciesCount(); ++i) {
    if (SecondGame()) {
      std::snprintf(name, sizeof name, "STR_ANIMAL%d", i + 1);
      std::snprintf(info, sizeof info, "STR_ANIMAL%d_INFO", i + 1);
    } else {
      // The qualified name matters: without it, kFernmoorSpecies is this file's slot table, not
      // the list of species names.
      std::snprintf(name, sizeof name, "STR_%s", hunt_setup::kFernmoorSpecies[i]);
      std::snprintf(info, sizeof info, "STR_%s_INFO", hunt_setup::kFernmoorSpecies[i]);
    }
    AddRecord(speciesTexts, i, name, info, speciesScores[i]);
  }
  // The empty choice has key -10 because -1 to -4 belong to the equipment toggles below.
  AddRecord(weaponTexts, -10, "STR_NO_WEAPON", Localize_Text("STR_NO_WEAPON_INFO"));
  AddRecord(weaponTexts, -1, "STR_RADAR_FULL", "STR_RADAR_INFO", Bonus("SCORE_BONUS_NO_RADAR"));
  AddRecord(weaponTexts, -2, "STR_CAMOUFLAGE_FULL", "STR_CAMOUFLAGE_INFO", Bonus("SCORE_BONUS_CAMOUFLAGE"));
  AddRecord(weaponTexts, -3, "STR_COVER_SCENT_FULL", "STR_COVER_SCENT_INFO", Bonus("SCORE_BONUS_COVER_SCENT"));
  AddRecord(weaponTexts, -4, "STR_TRANQUILIZER_FULL", "STR_TRANQUILIZER_INFO", Bonus("SCORE_BONUS_TRANQUILIZER"));
  for (int i = 0; i < 6; ++i) {
    std::snprintf(name, sizeof name, "STR_WEAPON%d", i + 1);
    std::snprintf(info, sizeof info, "STR_WEAPON%d_INFO", i + 1);
    AddRecord(weaponTexts, i, name, Localize_Text(info));
  }
  AddRecord(weaponTexts, 7, "STR_REVOLVER", Localize_Text("STR_REVOLVER_INFO"));
}

// The push order makes areaCells[i] the cell with sprite number i + 1, and the slot tables and
// text keys rely on that. The built-in cells already hold the indices from 0 up when FillHuntMenu
// runs.
void Menu::CreateAreaCells() {
  for (int n = 1; n <= hunt_setup::AreaCount(); ++n) {
    SelectButton* cell = NewCell("button_area_active_%d", "button_area_inactive_%d", n, 2);
    areaCells.push_back(cell);
    AddRenderableObject(cell);
  }
  Content::FillHuntMenu(0);
}

// A species whose index has no row in the running game's slot table still gets a cell, but those
// tables give it no place on the grid.
void Menu::CreateSpeciesCells() {
  for (int n = 1; n <= hunt_setup::SpeciesCount(); ++n) {
    SelectButton* cell = NewCell("button_dino_active_%d", "button_dino_inactive_%d", n, 4);
    speciesCells.push_back(cell);
    AddRenderableObject(cell);
  }
  Content::FillHuntMenu(1);
}

void Menu::CreateWeaponCells() {
  for (int n = 1; n <= kHuntWeapons; ++n) {
    SelectButton* cell = NewCell("button_weapon_active_%d", "button_weapon_inactive_%d", n, 8);
    weaponCells.push_back(cell);
    AddRenderableObject(cell);
  }
  Content::FillHuntMenu(2);
}

void Menu::InitHuntMenu() {
  areaCells.clear();
  speciesCells.clear();
  weaponCells.clear();
  areaTexts.clear();
  speciesTexts.clear();
  weaponTexts.clear();
  stepMask = 2;
  LoadHuntInfoTexts();
  // Cleared together with the list, so that it cannot point to a cell of an earlier build.
  currentAreaCell = nullptr;
  CreateAreaCells();
  CreateSpeciesCells();
  CreateWeaponCells();

  // Uses find because operator[] would insert an empty record for a missing key, and
  // RenderHuntMenu would then find and print it. A cell without a record gets an empty name.
  auto nameOf = [](const std::map<int, MenuTextRecord>& texts, int i) {
    const auto found = texts.find(i);
    return found != texts.end() ? found->second.name : std::string();
  };
  for (int i = 0; i < static_cast<int>(areaCells.size()); ++i) areaCells[i]->name = nameOf(areaTexts, i);
  // Index 6 keeps the name it already has: it has no text record, so the lookup would blank it.
  for (int i = 0; i < static_cast<int>(weaponCells.size()); ++i)
    if (i != 6) weaponCells[i]->name = nameOf(weaponTexts, i);
  for (int i = 0; i < static_cast<int>(speciesCells.size()); ++i) {
    speciesCells[i]->name = nameOf(speciesTexts, i);
    speciesCells[i]->selectorOnTop = false;
  }

  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  const Math::Vector2 textOffset{0, 9};
  // The control's index goes into the member passed by reference. The mask separates the steps,
  // which lets the three left buttons share one place and the three right buttons another.
  auto stepButton = [&](int& index, int mask, float dx, const char* sprite, const char* text) {
    const Math::Vector2 at{cx + dx, cy - 158};
    controls->AddControl(index, 1, mask, GUIControlKind_Button, &at, nullptr, AlignCenterX, sprite, nullptr,
                         Localize_Text(text), "lith18", &textOffset, 1000);
  };
  stepButton(areaBackButton, 2, -174, "button_small_01", "STR_BACK");
  stepButton(areaNextButton, 2, 174, "button_small_02", "STR_NEXT");
  stepButton(speciesBackButton, 4, -174, "button_small_01", "STR_BACK");
  stepButton(speciesNextButton, 4, 174, "button_small_02", "STR_NEXT");
  stepButton(weaponsBackButton, 8, -174, "button_small_01", "STR_BACK");
  stepButton(weaponsHuntButton, 8, 174, "button_small_02", "STR_HUNT");

  // Button and icon are both right-aligned, the icon one layer up at 1010. Dawn's button sits at
  // cx + 140, cy - 75 and its icon at cx + 128, cy - 67. The sprite pair given here is the one
  // UpdateToggleLooks uses for a toggle that is on.
  auto toggle = [&](int& index, int& icon, int mask, float dx, float dy, const char* iconSprite, float iconDx) {
    const Math::Vector2 at{cx + dx, cy + dy};
    controls->AddControl(index, 1, mask, GUIControlKind_Button, &at, nullptr, AlignRight, "button_small_04",
                         "button_small_05", nullptr, nullptr, nullptr, 1000);
    const Math::Vector2 iconAt{at.x - iconDx, at.y + 8};
    controls->AddControl(icon, 1, mask, GUIControlKind_Image, &iconAt, nullptr, AlignRight, iconSprite, nullptr,
                         nullptr, nullptr, nullptr, 1010);
  };
  toggle(dawnToggle, dawnIcon, 2, 140, -75, "icon_dawn", 12);
  toggle(dayToggle, dayIcon, 2, 224, -75, "icon_day", 12);
  toggle(nightToggle, nightIcon, 2, 140, -117, "icon_night", 12);
  toggle(observerToggle, observerIcon, 2, 224, -117, "icon_observer", 12);
  toggle(camouflageToggle, camouflageIcon, 8, 140, -75, "icon_camouflage", 8);
  toggle(coverScentToggle, coverScentIcon, 8, 224, -75, "icon_cover_scent", 8);
  toggle(tranquilizerToggle, tranquilizerIcon, 8, 140, -117, "icon_tranquilizer", 8);
  toggle(radarToggle, radarIcon, 8, 224, -117, "icon_radar", 8);

  Content::DrawHuntMenuButton();
}

void Menu::UpdateToggleLooks() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const int toggles[] = {dawnToggle,       dayToggle,        nightToggle,        observerToggle,
                         camouflageToggle, coverScentToggle, tranquilizerToggle, radarToggle};
  // Turning every toggle off first means that a flag just cleared, or the day-time chosen before,
  // needs no handling of its own.
  for (int toggle : toggles) controls->SetSprites(toggle, "button_small_05", "button_small_04");
  const int dayToggles[3] = {dawnToggle, dayToggle, nightToggle};
  // dayTime 0, 1 and 2 pick dawn, day and night; a value outside that range gives control index
  // -1.
  const std::pair<int, bool> on[] = {{dayTime >= 0 && dayTime < 3 ? dayToggles[dayTime] : -1, true},
                                     {observerToggle, observer},
                                     {tranquilizerToggle, tranquilizer},
                                     {camouflageToggle, camouflage},
                                     {radarToggle, radar},
                                     {coverScentToggle, coverScent}};
  for (const auto& [toggle, flag] : on)
    if (flag) controls->SetSprites(toggle, "button_small_04", "button_small_05");
  UpdateHuntSelectionTotals();
}

void Menu::RenderHuntMenu() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetActiveGroup(1, stepMask);
  controls->DrawBackground("menu_hunt_background");
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  const float pi = Math::kPi;

  const float p = slidePosition, t = slideTarget;
  // Eases the slide: the remaining distance d becomes (1 - cos(pi * d)) / 2. With d = 0.25 the
  // grid is about 0.146 from its target. This holds for a distance of at most 1; at d = 2 the
  // formula would already give the target itself.
  float s = p;
  if (p < t)
    s = t - (1 - std::cos(pi * (t - p))) / 2;
  else if (p > t)
    s = t + (1 - std::cos(pi * (p - t))) / 2;
  const float f = s - std::floor(s);

  const bool second = SecondGame();
  // The scale small must stay equal to 1 - shrink, and the second stretch must start at the shift
  // where the first ends, or the grid would jump as s passes 1.
  const float shiftX = second ? 180 : 145.8f, shiftY = second ? 316 : 315.684f;
  const float shrink = second ? 0.2f : 0.28f, small = second ? 0.8f : 0.72f;
  // At rest on the first step, slot 13 lands at x = cx - 406 + 90 + 2 * 45 = cx - 226 and y = cy +
  // 200 - 2 * 79 = cy + 42.
  const float c0 = cx - 406, h0 = cy + 200;
  float ox, oy, m;
  if (s < 1) {
    ox = c0 - shiftX * f;
    oy = h0 + shiftY * f;
    m = 1 - shrink * f;
  } else if (s < 2) {
    const float x1 = c0 - shiftX, y1 = h0 + shiftY;
    ox = x1 + (cx - 1036 - x1) * f;
    oy = y1 + (cy + 1306 - y1) * f;
    m = small + shrink * f;
  } else {
    ox = cx - 1036;
    oy = cy + 1306;
    m = 1;
  }
  // Each row lies 79 lower and 45 further right than the one before, which makes the hexagonal
  // pattern. The whole grid is walked in each frame because DrawHuntCell also moves the cells.
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 6; ++j) DrawHuntCell(6 * i + j, ox + (90 * j + 45 * i) * m, oy - 79 * i * m, m);

  // Fades the info texts and toggles out and in during a slide. At distance 1 or 0, a is 1 and
  // they are opaque; halfway, a is 0 and they are gone; at distance 0.25 the alpha is 127.
  const float a = std::fabs(1 - 2 * std::fabs(t - p));
  const float w = a <= 1 ? (1 - std::cos(pi * a)) / 2 : 1;
  const auto alpha = static_cast<unsigned char>(static_cast<int>(w * 255));
  const color::rgba<unsigned char> white{255, 255, 255, alpha};
  for (int toggle : {dawnToggle, dayToggle, nightToggle, observerToggle, camouflageToggle, coverScentToggle,
                     tranquilizerToggle, radarToggle})
    controls->SetColor(toggle, white);

  // The focused item of the shown step.
  const int kind = stepMask == 2 ? 0 : stepMask == 4 ? 1 : 2;
  const int focus = kind == 0 ? focusArea : kind == 1 ? focusSpecies : focusWeapon;
  const std::map<int, MenuTextRecord>& texts = kind == 0 ? areaTexts : kind == 1 ? speciesTexts : weaponTexts;
  FontManager* fonts = FontManager::GetInstance();
  if (kind == 1 && Content::NoSpeciesLeft()) {
    fonts->PrintText(cx + 225, cy + 125, 1, {255, 0, 0, alpha}, Content::NoSpeciesHeading(), 1, "ofs15", 1020);
    fonts->PrintText(cx + 225, cy + 85, 1, white, Content::NoSpeciesText(), 1, "ofs13", 1020);
  } else if (const auto found = texts.find(focus); found != texts.end()) {
    fonts->PrintText(cx + 225, cy + 125, 1, {255, 0, 0, alpha}, found->second.heading.c_str(), 1, "ofs15", 1020);
    fonts->PrintText(cx + 225, cy + 85, 1, white, found->second.description.c_str(), 1, "ofs13", 1020);
  }

  // Toggles and empty choices have negative keys. They fail here, and the short-circuit below
  // keeps them from reaching the unlock checks and price lookups.
  const bool valid = focus >= 0 && focus < Content::MenuItemCount(kind);
  ProfileManager* profile = ProfileManager::GetInstance();
  const bool unlocked = valid && (kind == 0   ? profile->IsAreaUnlocked(focus)
                                  : kind == 1 ? profile->IsDinoUnlocked(focus)
                                              : profile->IsWeaponUnlocked(focus));
  char line[256] = {};
  auto cost = [&](const char* text) { fonts->PrintText(cx + 225, cy + 111, 1, white, text, 1, "ofs15", 1010); };
  if (second) {
    const int price = valid ? Content::ButtonPrice(kind, focus) : -1;
    // A price of 0 is still printed. An unlocked area shows no cost, while species and weapons
    // show theirs whether unlocked or not.
    if (valid && price >= 0 && !(kind == 0 && unlocked)) {
      FormatText(line, "%s %d", Localize_Text("STR_COST"), price);
      cost(line);
    }
    return;
  }
  if (observer) {
    // The observer line takes the place of the cost, except at the species step when a negative
    // key has the focus.
    if (kind != 1 || focusSpecies >= 0)
      fonts->PrintText(cx + 225, cy + 111, 1, {255, 255, 255, 255}, Localize_Text("STR_OBSERVER_MODE"), 1, "ofs15", 1010);
    return;
  }
  const int licence = valid && !unlocked ? Content::ButtonPrice(kind, focus) : 0;
  const int ammo = kind == 2 && valid ? Content::AmmoPriceAtButton(focus) : 0;
  const int credits = Credits();
  // licence is 0 for an unlocked item, so what may remain is a weapon's ammunition cost.
  if (licence < 1) {
    if (ammo < 1) return;
    // The ammunition line is judged by the cost of the whole hunt: with 100 credits, ammunition at
    // 40 and huntCost at 120, the first format is used. The licence lines below compare the
    // credits with the licence alone.
    FormatText(line, credits < huntCost ? "%s #3#p%d$" : "%s #7%d$", Localize_Text("STR_AMMO_COST"), ammo);
  } else if (kind != 2) {
    FormatText(line, credits < licence ? "%s #3#p%d$" : "%s #7%d$", Localize_Text("STR_LICENSE_COST"), licence);
  } else {
    FormatText(line, credits < licence ? "%s #3#p%d$ #0/ %s #1%d$" : "%s #7%d$ #0/ %s #1%d$", Localize_Text("STR_COST"),
               licence, Localize_Text("STR_AMMO_COST_SHORT"), ammo);
  }
  cost(line);
}

void Menu::DrawHuntCell(int slot, float x, float y, float scale) {
  if (Content::DrawHuntMenuCell(slot, x, y, scale)) return;
  const bool second = SecondGame();
  SelectButton* cell = nullptr;
  // The slot ranges of areas, species and weapons do not overlap, so the first table with a match
  // decides. An index beyond the end of its list leaves cell null, and the slot is treated as
  // empty.
  int index = second ? IndexAt(kRimefallAreas, slot) : IndexAt(kFernmoorAreas, slot);
  if (index >= 0) {
    if (index < static_cast<int>(areaCells.size())) cell = areaCells[index];
  } else if ((index = second ? IndexAt(kRimefallSpecies, slot) : IndexAt(kFernmoorSpecies, slot)) >= 0) {
    if (index < static_cast<int>(speciesCells.size())) cell = speciesCells[index];
  } else if ((index = IndexAt(kWeapons, slot)) >= 0) {
    if (index < static_cast<int>(weaponCells.size())) cell = weaponCells[index];
  }
  if (cell != nullptr) {
    // Nothing is drawn here: the cell is a renderable object of its own and just receives this
    // frame's place and size.
    cell->position = {x, y};
    cell->scale = {scale, scale};
    return;
  }
  // Columns 4 and 5 get no empty hexagon. Listed cells there, such as slot 52, have already
  // returned above.
  if (slot % 6 >= 4) return;
  Sprites_DrawSprite("menu_hunt_cell_empty", x, y, scale, 0, {255, 255, 255, 50}, 9, 0);
}
