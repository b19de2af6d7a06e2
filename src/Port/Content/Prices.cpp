// Keeping the definitions and the game's tables in step: built-in
// definitions read the game's values and prices back, and every price a
// definition set goes into the game's balance table under the game's name.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Game/AI/AiFrame.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Internal.h"

namespace Content {

namespace {

// Together with std::equal_to<>, is_transparent lets the map be searched with a string_view, so a
// lookup builds no std::string.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// The row of that name as the table stores it: a name longer than the 31
// bytes the table keeps meets its cut form, so it never adds a second row.
// The row each name was last found at is remembered and checked at every
// use, since the prices are published again after every definition a mod
// gives.
BalanceEntry* FindRow(const char* name) {
  // Holds row indexes, not pointers, and only as hints that outlive a single call: an index may be
  // stale if the table has changed since.
  static std::unordered_map<std::string, int, NameHash, std::equal_to<>> lastRow;
  BalanceTable& table = BalanceManager_GetTable();
  const std::size_t length = std::strlen(name);
  const std::string_view stored(name, length < kBalanceNameSize - 1 ? length : kBalanceNameSize - 1);
  auto holds = [&](int i) {
    const BalanceEntry& e = table.entries[i];
    // The zero byte after the compared part makes the match exact. Without it, a search for
    // "AREA1" would accept the row "AREA1_PRICE".
    return std::memcmp(e.name, stored.data(), stored.size()) == 0 && e.name[stored.size()] == 0;
  };
  const auto known = lastRow.find(stored);
  // The count is checked before the row is read, so a remembered index past the end of a shortened
  // table falls through to the search.
  if (known != lastRow.end() && known->second < table.count && holds(known->second)) {
    return &table.entries[known->second];
  }
  for (int i = 0; i < table.count; ++i) {
    if (!holds(i)) continue;
    if (known != lastRow.end()) {
      // An existing key has to be overwritten through its iterator, because emplace would leave
      // the stale index in place.
      known->second = i;
    } else {
      lastRow.emplace(stored, i);
    }
    return &table.entries[i];
  }
  return nullptr;
}

// The balance name a + b + c, in a buffer of the caller's (cut to fit).
const char* JoinName(char (&buffer)[96], std::string_view a, const std::string& b, std::string_view c) {
  std::size_t used = 0;
  for (const std::string_view part : {a, std::string_view(b), c}) {
    // One byte is held back for the closing zero, so at most 95 characters are copied and later
    // parts shrink to nothing. With "DINO_" and "_PRICE" around it, a balance name of up to 84
    // characters fits whole.
    const std::size_t n = std::min(part.size(), sizeof buffer - 1 - used);
    std::memcpy(buffer + used, part.data(), n);
    used += n;
  }
  buffer[used] = 0;
  // The result points into the caller's buffer and is valid only as long as that buffer is and
  // until it is filled again.
  return buffer;
}

// The negative prices said so far, by balance name and price.
std::set<std::pair<std::string, int>>& NegativePricesSaid() {
  static std::set<std::pair<std::string, int>> said;
  return said;
}

// A price below 0 would pay the player for buying: 0 goes to the game
// instead, with a line once a load of the content.
void PublishPrice(const char* name, int price, const char* what, const std::string& id) {
  if (price < 0) {
    // The insert succeeds only for a new pair of name and price, so repeated publishing stays
    // quiet, while a different negative price under the same name is reported again.
    if (NegativePricesSaid().insert({name, price}).second) {
      Report("content: %s %s: the price %d is below 0, %s = 0 for the game\n", what, id.c_str(), price, name);
    }
    price = 0;
  }
  SetGameBalance(name, price);
}

}  // namespace

// Call this when content is loaded anew; otherwise prices already reported in an earlier load
// would be set to 0 without a line.
void ForgetNegativePrices() { NegativePricesSaid().clear(); }

int TruncatedInt(double x) {
  // Only NaN differs from itself; it becomes 0. Converting NaN or a value outside the range of int
  // would be undefined, so all of these are handled before the cast. Within the range the fraction
  // is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(x);
}

// Callers in this file pass the definition's present price as the fallback, so a name without a
// row leaves that price as it was.
double BalanceValueOr(const char* name, double fallback) {
  if (name == nullptr) return fallback;
  const BalanceTable& table = BalanceManager_GetTable();
  for (int i = 0; i < table.count; ++i) {
    if (std::strcmp(table.entries[i].name, name) == 0) return table.entries[i].value;
  }
  return fallback;
}

// The names lie in a list parallel to the weapons, so the position of the pointer in one gives the
// entry in the other. A weapon outside the registry gives an empty name, which RefreshWeapon
// treats as having no prices to read.
std::string WeaponBalanceName(const WeaponDef* weapon) {
  const Registry& r = GetRegistry();
  for (std::size_t i = 0; i < r.weapons.size() && i < r.weaponBalanceNames.size(); ++i) {
    if (r.weapons[i].get() == weapon) return r.weaponBalanceNames[i];
  }
  return {};
}

void SetGameBalance(const char* name, double value) {
  if (name == nullptr) return;
  // Looking for the row first lets known names be updated even when the table is full; only a new
  // name needs a free entry.
  if (BalanceEntry* row = FindRow(name)) {
    row->value = value;
    return;
  }
  if (BalanceManager_GetTable().count >= kBalanceMaxEntries) {
    Report("content: balance table full, %s not added\n", name);
    return;
  }
  BalanceManager_SetValue(name, value);
}

void RefreshSpecies(SpeciesDef* s) {
  if (s == nullptr || s->type < 0 || s->type >= kBrainRemapSize) return;
  // The table holds the brain number plus one. A species of type 12 without an aiType of its own
  // stores 13; with aiType 16 it stores 17.
  BrainRemapTable()[s->type] = (s->aiType >= 0 ? s->aiType : s->type) + 1;
  CharactersManager* cm = CharactersManager::GetInstance();
  if (Port::GetCurrentGame() == 1) {
    cm->InitRimefallSpeciesInfo(s->type);
  } else {
    cm->InitFernmoorSpeciesInfo(s->type);
  }
  const CharacterInfo& info = cm->m_characterInfos[s->type];
  // From here to callVariants the definition's values are overwritten with the game's, so a value
  // set only in the definition before this call is lost.
  s->health = info.health0;
  s->mass = info.mass;
  s->size = info.size;
  s->radius = info.radius;
  s->score = info.score;
  s->smell = info.smell;
  s->hearing = info.hearing;
  s->sight = info.sight;
  s->carryHeight = info.carryHeight;
  s->scaleMin = info.scale0;
  s->scaleRange = info.scaleA;
  s->flags = info.flags;
  s->callVariants = info.callVariants;

  const Registry& r = GetRegistry();
  for (std::size_t i = 0; i < r.species.size(); ++i) {
    if (r.species[i].get() != s) continue;
    const std::string& balanceName = r.speciesRuntime[i].balanceName;
    // A price the definition changed is not read back, or the game's value would undo it before
    // PublishPrices could send it out.
    if (s->builtin && !balanceName.empty() && !(s->changed & kSpeciesPrice)) {
      s->price = TruncatedInt(BalanceValueOr(("DINO_" + balanceName + "_PRICE").c_str(), s->price));
    }
    return;
  }
}

void RefreshWeapon(WeaponDef* w) {
  // The type indexes the game's character table below, so anything outside its range is refused
  // before the first access.
  if (w == nullptr || w->type < 0 || w->type >= kMaxCharacterTypes) return;
  CharactersManager* cm = CharactersManager::GetInstance();
  cm->InitWeaponInfo(w->type);
  const CharacterInfo& info = cm->m_characterInfos[w->type];
  w->power = info.power;
  w->precision = info.precision;
  w->pellets = info.pellets;
  w->loudness = info.loudness;
  w->rate = info.rate;
  w->ammo = info.ammo;
  w->magazine = info.magazine;
  w->aimFov = info.aimFov;
  w->aimTime = info.aimTime;

  const std::string name = WeaponBalanceName(w);
  // The values above are refreshed for every weapon with a valid type, but prices are read back
  // only for built-in ones with a balance name.
  if (!w->builtin || name.empty()) return;
  if (!(w->changed & kWeaponPrice)) {
    w->price = TruncatedInt(BalanceValueOr(("WEAPON_" + name + "_PRICE").c_str(), w->price));
  }
  // The two prices have separate change bits, so a definition may set one while the other still
  // follows the game.
  if (!(w->changed & kWeaponAmmoPrice)) {
    w->ammoPrice = TruncatedInt(BalanceValueOr(("WEAPON_" + name + "_AMMO_COST").c_str(), w->ammoPrice));
  }
}

void RefreshMapPrice(MapDef* map) {
  if (map == nullptr) return;
  char key[32];
  // Area names count from 1 and menu indexes from 0: index 0 reads "AREA1_PRICE".
  std::snprintf(key, sizeof key, "AREA%d_PRICE", map->menuIndex + 1);
  map->price = TruncatedInt(BalanceValueOr(key, map->price));
}

namespace {

void PublishSpeciesPrice(const Registry& r, std::size_t i) {
  const SpeciesDef& s = *r.species[i];
  const std::string& balanceName = r.speciesRuntime[i].balanceName;
  // Only a price the definition set is published; an unchanged one already stands in the game's
  // table.
  if ((s.changed & kSpeciesPrice) && !balanceName.empty()) {
    char name[96];
    PublishPrice(JoinName(name, "DINO_", balanceName, "_PRICE"), s.price, "species", s.id);
  }
}

void PublishWeaponPrices(const Registry& r, std::size_t i) {
  const WeaponDef& w = *r.weapons[i];
  const std::string& balanceName = r.weaponBalanceNames[i];
  // An empty balance name would produce a row such as "WEAPON__PRICE", so such weapons are left
  // out.
  if (balanceName.empty()) return;
  char name[96];
  if (w.changed & kWeaponPrice) {
    PublishPrice(JoinName(name, "WEAPON_", balanceName, "_PRICE"), w.price, "weapon", w.id);
  }
  if (w.changed & kWeaponAmmoPrice) {
    PublishPrice(JoinName(name, "WEAPON_", balanceName, "_AMMO_COST"), w.ammoPrice, "weapon", w.id);
  }
}

}  // namespace

void PublishPrices() {
  const Registry& r = GetRegistry();
  // The free balance values go first, so a definition's own price wins when both set the same
  // name.
  for (const auto& [set, value] : r.balance) SetGameBalance(set.c_str(), value);
  // Both lists are indexed with i, so the loop stops at the shorter one.
  for (std::size_t i = 0; i < r.species.size() && i < r.speciesRuntime.size(); ++i) PublishSpeciesPrice(r, i);
  for (std::size_t i = 0; i < r.weapons.size() && i < r.weaponBalanceNames.size(); ++i) PublishWeaponPrices(r, i);
  for (const auto& m : r.maps) {
    // Only built-in maps whose change bit 0x01 is set publish a price.
    if (!m->builtin || !(m->changed & 0x01)) continue;
    char name[32];
    std::snprintf(name, sizeof name, "AREA%d_PRICE", m->menuIndex + 1);
    PublishPrice(name, m->price, "map", m->id);
  }
}

void PublishPricesAfter(const SpeciesDef* s) {
  // Outside the loading of mod content everything is published again; during it only this species
  // is, which saves going through every definition after each one.
  if (!ModContentLoading()) return PublishPrices();
  const Registry& r = GetRegistry();
  const std::size_t count = std::min(r.species.size(), r.speciesRuntime.size());
  // A species just added is the last.
  if (count > 0 && count == r.species.size() && r.species[count - 1].get() == s) {
    // The shortcut applies only when both lists are equally long, as otherwise count - 1 would not
    // be the species just added.
    return PublishSpeciesPrice(r, count - 1);
  }
  // Reached for a species changed rather than added. One that is not in the registry, or null,
  // publishes nothing.
  for (std::size_t i = 0; i < count; ++i) {
    if (r.species[i].get() == s) return PublishSpeciesPrice(r, i);
  }
}

void PublishPricesAfter(const WeaponDef* w) {
  // Works as for species, but one call may publish two prices, the weapon's and its ammunition's.
  if (!ModContentLoading()) return PublishPrices();
  const Registry& r = GetRegistry();
  const std::size_t count = std::min(r.weapons.size(), r.weaponBalanceNames.size());
  // A weapon just added is the last.
  if (count > 0 && count == r.weapons.size() && r.weapons[count - 1].get() == w) {
    return PublishWeaponPrices(r, count - 1);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (r.weapons[i].get() == w) return PublishWeaponPrices(r, i);
  }
}

}  // namespace Content
