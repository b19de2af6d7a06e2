// The hunt menu's information texts of content items: area descriptions,
// species cards, weapon and equipment texts, the captions of the buttons,
// the buttons the chosen area does not allow, and the trophy room's name
// of an added weapon.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Data/Data.h"

namespace Content {

namespace {

// Tells whether a text was given, not whether it reads as anything: a key alone is enough,
// whatever Get() then returns.
bool HasText(const Text& text) { return !text.byLanguage.empty() || !text.key.empty(); }

// Works byte by byte, which suits the one-byte Latin-1 text SetMenuText passes in. The cast to
// unsigned char is needed because toupper is undefined for negative values, which accented letters
// would be where char is signed.
std::string Capitals(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Every "%d" of the text becomes the number's text; nothing else changes.
std::string ReplaceNumber(const std::string& text, const std::string& number) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The length test comes before the look at the next character, so a "%" that ends the text is
    // copied as it stands. With the number 12, "%d of 100%" becomes "12 of 100%".
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'd') {
      result += number;
      ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

// The number of species buttons of the running game that are taken as built in; SpeciesCardText
// writes a card for each filled button from this index on.
int BuiltinSpeciesButtons() { return Port::GetCurrentGame() == 1 ? 15 : 18; }

const MapDef* MapWithIndex(int index) {
  // Definitions with a negative menu index can never be found this way, even when the caller
  // passes the same negative number.
  if (index < 0) return nullptr;
  for (const auto& m : GetRegistry().maps) {
    if (m->menuIndex == index) return m.get();
  }
  return nullptr;
}

const SpeciesDef* HuntSpeciesWithIndex(int index) {
  if (index < 0) return nullptr;
  for (const auto& s : GetRegistry().species) {
    // The hunt flag is tested along with the index, so a species that is not hunted may carry the
    // same index without hiding the hunted one.
    if (s->menuIndex == index && s->hunt) return s.get();
  }
  return nullptr;
}

const WeaponDef* WeaponWithIndex(int index) {
  if (index < 0) return nullptr;
  for (const auto& w : GetRegistry().weapons) {
    if (w->menuIndex == index) return w.get();
  }
  return nullptr;
}

bool Holds(const std::vector<std::string>& list, const std::string& id) {
  for (const std::string& entry : list) {
    if (entry == id) return true;
  }
  return false;
}

}  // namespace

void SetMenuText(std::map<int, MenuTextRecord>& table, int key, const std::string& title, const std::string& body) {
  // The old record goes before the new texts are read, so title and body must not refer to strings
  // inside the record being replaced.
  table.erase(key);
  const std::string name = Utf8ToLatin1(title);
  MenuTextRecord record(name, Utf8ToLatin1(body));
  // Capitals are made from the converted name, since changing the case of single bytes fits
  // Latin-1 but not UTF-8.
  record.heading = Capitals(name);
  table.insert_or_assign(key, std::move(record));
}

std::string SenseBar(float value) {
  // Held before the rounding: no float, however large, reaches lround.
  const double eighths = 8.0 * static_cast<double>(value);
  // The comparison is written as a negation so that NaN also gives 0; values from 1.0 up give the
  // full 8.
  const long n = !(eighths > 0) ? 0 : eighths >= 8 ? 8 : std::lround(eighths);
  std::string bar;
  // Each of the four characters stands for two eighths: "=" for both, "{" for one, "^" for none. A
  // value of 0.6 gives 4.8, rounded to n = 5, so m runs 5, 3, 1, -1 and the bar is "=={^".
  for (long m = n; m > n - 8; m -= 2) bar += m > 1 ? '=' : (m == 1 ? '{' : '^');
  return bar;
}

std::string SpeciesCard(const SpeciesDef& species) {
  // As a whole number, written as the messages write one: a score no long
  // holds never reaches a conversion.
  const std::string score = Data::FormatNumber(std::round(static_cast<double>(species.score)));
  // A species with its own info text shows that alone: the lines built below, with the sense bars,
  // are then left out.
  if (HasText(species.info)) return ReplaceNumber(species.info.Get(), score);
  // This flag bit supplies only the defaults for diet and danger; texts the definition gives take
  // precedence over it.
  const bool dangerous = (species.flags & 2) != 0;
  const std::string diet = HasText(species.diet) ? species.diet.Get() : (dangerous ? "meat" : "plants");
  std::string danger = species.danger.Get();
  // Here the resulting string is tested, not HasText, so a danger text that comes out empty also
  // gets the default.
  if (danger.empty()) danger = dangerous ? "Dangerous!" : "Not dangerous.";
  return "Length: " + species.length.Get() + "\n" + " Weight: " + species.weight.Get() + "\n" + "Diet: " + diet +
         "\n" + "Score: " + score + "\n\n" + danger + "\n\n" + "Sight: " + SenseBar(species.sight) +
         "\nScent: " + SenseBar(species.smell) + "\nHearing: " + SenseBar(species.hearing);
}

void EquipmentInfoTexts() {
  Menu* menu = Menu::GetInstance();
  for (const auto& item : GetRegistry().equipment) {
    // A built-in item with none of these four change bits keeps the record the menu already has.
    if (item->builtin && (item->changed & (0x001u | 0x002u | 0x008u | 0x010u)) == 0) continue;
    // Sign and fraction are dropped for the text: a bonus of -20.7 is shown as 20.
    const double bonus = std::fabs(std::trunc(static_cast<double>(item->scoreBonus)));
    std::string body = ReplaceNumber(item->info.Get(), Data::FormatNumber(bonus));
    if (item->price >= 1) body += "\n\nPrice: " + std::to_string(item->price) + " credits per hunt";
    // Equipment shares the weapon text table, so a menuCode equal to a weapon button's index
    // replaces that weapon's record.
    SetMenuText(menu->weaponTexts, item->menuCode, item->name.Get(), body);
  }
}

void SpeciesCardText() {
  Menu* menu = Menu::GetInstance();
  const Registry& r = GetRegistry();
  for (int i = 0; i < r.mapButtons; ++i) {
    const MapDef* map = MapWithIndex(i);
    if (map == nullptr) {
      // A button without a definition gets an empty record, so no earlier text stays on it;
      // unchanged built-in maps keep theirs.
      SetMenuText(menu->areaTexts, i, "", "");
    } else if (!map->builtin || (map->changed & 0x10u) != 0) {
      std::string body = map->info.Get();
      if (HasText(map->difficulty)) body += "\n\n" + map->difficulty.Get();
      SetMenuText(menu->areaTexts, i, map->name.Get(), body);
    }
  }
  for (int j = 0; j < r.speciesButtons; ++j) {
    const SpeciesDef* species = HuntSpeciesWithIndex(j);
    if (species == nullptr) {
      SetMenuText(menu->speciesTexts, j, "", "");
    } else if (!species->builtin || (species->changed & (kSpeciesShown | kSpeciesScore)) != 0 ||
               j >= BuiltinSpeciesButtons()) {
      // An unchanged built-in species is written too when its button lies past the built-in ones.
      // In game 1 that means index 15 or higher.
      SetMenuText(menu->speciesTexts, j, species->name.Get(), SpeciesCard(*species));
    }
  }
  for (int k = 0; k < r.weaponButtons; ++k) {
    const WeaponDef* weapon = WeaponWithIndex(k);
    if (weapon == nullptr) {
      SetMenuText(menu->weaponTexts, k, "", "");
    } else if (!weapon->builtin || (weapon->changed & kWeaponShown) != 0) {
      SetMenuText(menu->weaponTexts, k, weapon->name.Get(), weapon->info.Get());
    }
  }
  // Copies the stored names onto the buttons, so it must run after the loops above have filled the
  // tables. Cells that are null or have no record are left alone, and the index in keep retains
  // its caption; -1 matches no cell.
  auto captions = [](std::vector<SelectButton*>& cells, const std::map<int, MenuTextRecord>& texts, int keep) {
    for (std::size_t l = 0; l < cells.size(); ++l) {
      const int index = static_cast<int>(l);
      const auto found = texts.find(index);
      if (index != keep && found != texts.end() && cells[l] != nullptr) cells[l]->name = found->second.name;
    }
  };
  captions(menu->areaCells, menu->areaTexts, -1);
  captions(menu->speciesCells, menu->speciesTexts, -1);
  // Weapon cell 6 keeps its own caption, and RestrictToChosenArea passes over the same cell.
  captions(menu->weaponCells, menu->weaponTexts, 6);
  EquipmentInfoTexts();
}

// Only takes choices away: no button is made active or selected here, so buttons disabled for an
// earlier area must be made active again before this runs for another.
void RestrictToChosenArea() {
  Menu* menu = Menu::GetInstance();
  const MapDef* map = MapWithIndex(g_selectedArea);
  for (std::size_t a = 0; a < menu->speciesCells.size(); ++a) {
    SelectButton* cell = menu->speciesCells[a];
    if (cell == nullptr) continue;
    const SpeciesDef* species = HuntSpeciesWithIndex(static_cast<int>(a));
    bool allowed = species != nullptr && !species->hidden;
    if (allowed && map != nullptr) {
      // Both sides must agree, and an empty list sets no limit. A species without a map list is
      // still refused when the map's huntable list names only others. Without a chosen map, this
      // test is skipped and only missing or hidden species are refused.
      allowed = (species->maps.empty() || Holds(species->maps, map->id)) &&
                (map->huntable.empty() || Holds(map->huntable, species->id));
    }
    if (allowed) continue;
    // Unselected first: in the second game unselecting an inactive button
    // gives it the active look back.
    if (cell->selected) cell->SetSelected(false);
    // Only the active look is switched off; a button with another look keeps it.
    if (cell->look == SelectButtonLook_Active) cell->SetActive(false);
    // The focus must not stay on a species that can no longer be picked.
    if (menu->focusSpecies == static_cast<int>(a)) menu->focusSpecies = -1;
  }
  for (std::size_t k = 0; k < menu->weaponCells.size(); ++k) {
    SelectButton* cell = menu->weaponCells[k];
    if (k == 6 || cell == nullptr) continue;
    const WeaponDef* weapon = WeaponWithIndex(static_cast<int>(k));
    // Weapons and areas only lose their selection here; unlike species, their look is not changed.
    if ((weapon == nullptr || weapon->hidden) && cell->selected) cell->SetSelected(false);
  }
  for (std::size_t i = 0; i < menu->areaCells.size(); ++i) {
    SelectButton* cell = menu->areaCells[i];
    if (cell == nullptr) continue;
    const MapDef* area = MapWithIndex(static_cast<int>(i));
    if ((area == nullptr || area->hidden) && cell->selected) cell->SetSelected(false);
  }
}

void ApplyAreaExclusions() { RestrictToChosenArea(); }

const char* TrophyWeaponName(int slot) {
  if (slot < 0 || slot >= 24) return nullptr;
  const TrophyWeapon& noted = TrophyWeapons()[static_cast<std::size_t>(slot)];
  const TrophyItem& trophy = ProfileManager::GetInstance()->playerProfile.trophies[slot];
  // The note is kept apart from the profile, so it counts only while type, score and scale all
  // equal those of the trophy now in the slot. Otherwise a different trophy would show this
  // weapon's name.
  if (noted.weapon.empty() || noted.type != trophy.ctype || noted.score != trophy.score ||
      noted.scale != trophy.scale) {
    return nullptr;
  }
  const WeaponDef* weapon = FindWeapon(noted.weapon.c_str());
  // A noted weapon whose definition is not in the registry gives no name, so callers must be ready
  // for null.
  if (weapon == nullptr) return nullptr;
  // The registry keeps each label until its next reset, so a later call
  // for another slot leaves this one's text alone.
  return GetRegistry().menuStrings.insert(Utf8ToLatin1(weapon->name.Get())).first->c_str();
}

const char* TrophyLabel(int trophySlot) { return TrophyWeaponName(trophySlot); }

const char* NoSpeciesHeading() { return "NO SPECIES LEFT"; }

const char* NoSpeciesText() { return "The mods hide every species.\nSwitch one of them off to hunt."; }

}  // namespace Content
