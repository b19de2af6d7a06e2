// Keeping the definitions and the game's tables in step: built-in
// definitions read the game's values and prices back, and every price a
// definition set goes into the game's balance table under the game's name.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "Game/AI/AiFrame.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Internal.h"

namespace Content {

namespace {

// The row of that name as the table stores it: a name longer than the 31
// bytes the table keeps meets its cut form, so it never adds a second row.
BalanceEntry* FindRow(const char* name) {
  BalanceTable& table = BalanceManager_GetTable();
  const std::size_t length = std::strlen(name);
  const std::size_t stored = length < kBalanceNameSize - 1 ? length : kBalanceNameSize - 1;
  for (int i = 0; i < table.count; ++i) {
    BalanceEntry& e = table.entries[i];
    if (std::strlen(e.name) == stored && std::memcmp(e.name, name, stored) == 0) return &e;
  }
  return nullptr;
}

// The negative prices said so far, by balance name and price.
std::set<std::pair<std::string, int>>& NegativePricesSaid() {
  static std::set<std::pair<std::string, int>> said;
  return said;
}

// A price below 0 would pay the player for buying: 0 goes to the game
// instead, with a line once a load of the content.
void PublishPrice(const std::string& name, int price, const char* what, const std::string& id) {
  if (price < 0) {
    if (NegativePricesSaid().insert({name, price}).second) {
      std::fprintf(stderr, "content: %s %s: the price %d is below 0, %s = 0 for the game\n", what, id.c_str(), price,
                   name.c_str());
    }
    price = 0;
  }
  SetGameBalance(name.c_str(), price);
}

}  // namespace

void ForgetNegativePrices() { NegativePricesSaid().clear(); }

int TruncatedInt(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(x);
}

double BalanceValueOr(const char* name, double fallback) {
  if (name == nullptr) return fallback;
  const BalanceTable& table = BalanceManager_GetTable();
  for (int i = 0; i < table.count; ++i) {
    if (std::strcmp(table.entries[i].name, name) == 0) return table.entries[i].value;
  }
  return fallback;
}

std::string WeaponBalanceName(const WeaponDef* weapon) {
  const Registry& r = GetRegistry();
  for (std::size_t i = 0; i < r.weapons.size() && i < r.weaponBalanceNames.size(); ++i) {
    if (r.weapons[i].get() == weapon) return r.weaponBalanceNames[i];
  }
  return {};
}

void SetGameBalance(const char* name, double value) {
  if (name == nullptr) return;
  if (BalanceEntry* row = FindRow(name)) {
    row->value = value;
    return;
  }
  if (BalanceManager_GetTable().count >= kBalanceMaxEntries) {
    std::fprintf(stderr, "content: balance table full, %s not added\n", name);
    return;
  }
  BalanceManager_SetValue(name, value);
}

void RefreshSpecies(SpeciesDef* s) {
  if (s == nullptr || s->type < 0 || s->type >= kBrainRemapSize) return;
  BrainRemapTable()[s->type] = (s->aiType >= 0 ? s->aiType : s->type) + 1;
  CharactersManager* cm = CharactersManager::GetInstance();
  if (Port::GetCurrentGame() == 1) {
    cm->InitRimefallSpeciesInfo(s->type);
  } else {
    cm->InitFernmoorSpeciesInfo(s->type);
  }
  const CharacterInfo& info = cm->m_characterInfos[s->type];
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
    if (s->builtin && !balanceName.empty() && !(s->changed & kSpeciesPrice)) {
      s->price = TruncatedInt(BalanceValueOr(("DINO_" + balanceName + "_PRICE").c_str(), s->price));
    }
    return;
  }
}

void RefreshWeapon(WeaponDef* w) {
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
  if (!w->builtin || name.empty()) return;
  if (!(w->changed & kWeaponPrice)) {
    w->price = TruncatedInt(BalanceValueOr(("WEAPON_" + name + "_PRICE").c_str(), w->price));
  }
  if (!(w->changed & kWeaponAmmoPrice)) {
    w->ammoPrice = TruncatedInt(BalanceValueOr(("WEAPON_" + name + "_AMMO_COST").c_str(), w->ammoPrice));
  }
}

void RefreshMapPrice(MapDef* map) {
  if (map == nullptr) return;
  char key[32];
  std::snprintf(key, sizeof key, "AREA%d_PRICE", map->menuIndex + 1);
  map->price = TruncatedInt(BalanceValueOr(key, map->price));
}

void PublishPrices() {
  const Registry& r = GetRegistry();
  for (const auto& [name, value] : r.balance) SetGameBalance(name.c_str(), value);
  for (std::size_t i = 0; i < r.species.size() && i < r.speciesRuntime.size(); ++i) {
    const SpeciesDef& s = *r.species[i];
    const std::string& balanceName = r.speciesRuntime[i].balanceName;
    if ((s.changed & kSpeciesPrice) && !balanceName.empty()) {
      PublishPrice("DINO_" + balanceName + "_PRICE", s.price, "species", s.id);
    }
  }
  for (std::size_t i = 0; i < r.weapons.size() && i < r.weaponBalanceNames.size(); ++i) {
    const WeaponDef& w = *r.weapons[i];
    const std::string& name = r.weaponBalanceNames[i];
    if (name.empty()) continue;
    if (w.changed & kWeaponPrice) PublishPrice("WEAPON_" + name + "_PRICE", w.price, "weapon", w.id);
    if (w.changed & kWeaponAmmoPrice) PublishPrice("WEAPON_" + name + "_AMMO_COST", w.ammoPrice, "weapon", w.id);
  }
  for (const auto& m : r.maps) {
    if (!m->builtin || !(m->changed & 0x01)) continue;
    char key[32];
    std::snprintf(key, sizeof key, "AREA%d_PRICE", m->menuIndex + 1);
    PublishPrice(key, m->price, "map", m->id);
  }
}

}  // namespace Content
