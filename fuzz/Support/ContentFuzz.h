/*
 * Prepares the content state of a fuzz process, then offers two passes over it: one asserts
 * invariants on the registry's lists, the other sends accepted values through a profile reset,
 * menu texts and kill scoring. StartContent builds its path from the sandbox, so vkfuzz::Start has
 * to run before it. Both passes work on process-wide objects; the second puts back the profile,
 * player pointer and character count it borrowed and zeroes the scoring state. A broken property
 * ends the process through Check.
 */
#pragma once
// What the content rules' targets share: the registry loaded once a process
// (the program folder in the sandbox, so that no mods folder of the machine
// is read) and the properties a registry keeps whatever it read.

#include <set>
#include <string>
#include <vector>

#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/ProfileManager.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Data/Numbers.h"
#include "Port/Mods/Mods.h"
#include "Port/System/Paths.h"
#include "Support/FuzzTarget.h"

namespace vkfuzz {

inline void StartContent() {
  static bool started = false;
  if (started) return;
  started = true;
  // The path override and the emptied mod list come before BalanceManager_Init, so that whatever
  // it loads already sees both.
  Port::SetBasePathOverride(ScratchFolder() + "/app");
  Port::LoadedMods().clear();
  BalanceManager_Init();
}

inline void CheckContentRegistry() {
  const Content::Registry &r = Content::GetRegistry();
  Check(r.loaded, "the content stays loaded");
  // The lists run in parallel: the price loop at the end uses a species' index on speciesRuntime,
  // and a shorter list would be read past its end.
  Check(r.species.size() == r.speciesRuntime.size(), "every species has its runtime entry");
  Check(r.weapons.size() == r.weaponBalanceNames.size(), "every weapon has its balance name");
  const bool rimefall = Port::GetCurrentGame() == 1;
  std::set<int> types;
  // Species and weapons share the one set of types, so a weapon may not take a species' type
  // either.
  auto checkType = [&](int type, bool builtin) {
    Check(type >= 0 && type <= 255, "a definition's type is a character type");
    Check(types.insert(type).second, "no two definitions share a type");
    // Type 40 is free in game 0 but refused in game 1; 41 is refused in both, as is anything below
    // 36.
    if (!builtin) Check(type >= 36 && type != 41 && !(rimefall && type == 40), "an added type is a free one");
  };
  for (const auto &s : r.species) {
    checkType(s->type, s->builtin);
    Check(s->groupMin >= 1 && s->groupMax >= s->groupMin, "a group has at least one member");
    Check(Content::IsPlainFileName(s->file), "a species' file is a plain name");
    for (const std::string &call : s->calls) Check(Content::IsPlainFileName(call), "a call is a plain name");
    // The button count is an exclusive bound: with 12 buttons the indexes run from 0 to 11.
    if (!s->builtin) Check(s->menuIndex >= 0 && s->menuIndex < r.speciesButtons, "an added species has a button");
  }
  for (const auto &w : r.weapons) {
    checkType(w->type, w->builtin);
    // Has to stay ahead of the base type check, which uses the slot as an index into
    // kSlotWeaponTypes.
    Check(w->slot >= 0 && w->slot <= 7, "a weapon stands in a hunter slot");
    Check(Content::IsPlainFileName(w->file), "a weapon's file is a plain name");
    Check(Content::BaseWeaponType(w->type) == Content::kSlotWeaponTypes[w->slot], "a weapon's base is its slot's");
  }
  for (const auto &m : r.maps) {
    if (m->builtin) continue;
    Check(Content::CheckTerrainName(m->id, m->terrain, nullptr), "an added map's terrain is a short plain name");
    Check(m->menuIndex >= 0 && m->menuIndex < r.mapButtons, "an added map has a button");
  }
  std::set<int> codes;
  for (const auto &e : r.equipment) Check(codes.insert(e->menuCode).second, "no two equipment items share a code");
  Check(r.maxSpecies >= 1 && r.maxSpecies <= 10, "a hunt has 1 to 10 species");
  // The registry's own rules and those of each map, built-in ones included, are held to the same
  // bounds.
  std::vector<const Content::SpawnRules *> hunts{&r.huntRules};
  for (const auto &m : r.maps) hunts.push_back(&m->hunt);
  for (const Content::SpawnRules *hunt : hunts) {
    Check(hunt->bonus.count >= 0 && hunt->bonus.count <= 8, "bonus species are 0 to 8");
    Check(hunt->bonus.spawns >= 0 && hunt->bonus.spawns <= 16, "bonus spawns are 0 to 16");
    // A NaN fails both comparisons and so is reported like a count out of range.
    for (float x : {hunt->ambientCount.first, hunt->ambientCount.second, hunt->dinoCount.first, hunt->dinoCount.second})
      Check(x >= 0 && x <= 1024, "a hunt's creature counts are 0 to 1024");
  }
  for (float x : {r.priceScale.species, r.priceScale.weapons, r.priceScale.maps, r.priceScale.ammo})
    Check(!(x < 0), "no price scale is below 0");
  for (const std::string &name : r.sprites) Check(Content::IsPlainFileName(name), "a sprite file is a plain name");
  const BalanceTable &table = BalanceManager_GetTable();
  Check(table.count >= 0 && table.count <= kBalanceMaxEntries, "the balance table keeps its size");
  for (std::size_t i = 0; i < r.species.size(); ++i) {
    const std::string &name = r.speciesRuntime[i].balanceName;
    // Only a species whose price was changed is looked up. The fallback is 0, so a price missing
    // from the table passes.
    if (name.empty() || !(r.species[i]->changed & Content::kSpeciesPrice)) continue;
    Check(Content::BalanceValueOr(("DINO_" + name + "_PRICE").c_str(), 0) >= 0, "no price below 0 reaches the game");
  }
}

// What the readers accepted, on into the code that uses it: a new
// profile's start, the hunt menu's texts and a kill of each species, whose
// credits stay within their bound. A value the readers pass and the game
// cannot hold is a finding here (the sanitizers' or these checks').
inline void UseAcceptedContent() {
  ProfileManager* profile = ProfileManager::GetInstance();
  // A full copy, since ResetProfile works on the live profile.
  const PlayerProfile saved = profile->playerProfile;
  profile->ResetProfile();
  const std::int32_t start = profile->playerProfile.score;
  Check(start >= 0 && start <= Data::kMostCredits, "a new profile's credits lie within their bound");
  profile->playerProfile = saved;

  Content::SpeciesCardText();
  Content::EquipmentInfoTexts();

  CharactersManager* cm = CharactersManager::GetInstance();
  Game* game = Game::GetInstance();
  Player* const hunter = game->player;
  // Each kill is scored with no player set; the pointer goes back after the loop.
  game->player = nullptr;
  const int count = cm->m_charactersCount;
  for (const auto &s : Content::GetRegistry().species) {
    if (s->type < 0 || s->type >= kMaxCharacterTypes) continue;
    Content::ApplySpeciesInfo(s->type);
    // Every species starts from the same state: one fresh character at index 0 and no ship tasks
    // left by the previous kill.
    cm->m_charactersCount = 1;
    cm->m_shipTasksCount = 0;
    Character &c = cm->m_characters[0];
    c = Character{};
    c.cType = s->type;
    c.inUse = true;
    // Zeroed for each species, so that the check bounds a single kill and not a running sum.
    game->credits = 0;
    game->trophyCount = 0;
    cm->KillScoring(0);
    Check(game->credits >= 0 && game->credits <= Data::kMostCredits, "a kill's credits lie within their bound");
  }
  // Character 0 is left blank, not restored, and the credits and trophies end at 0. A caller that
  // needs their earlier values has to save them itself.
  cm->m_characters[0] = Character{};
  cm->m_charactersCount = count;
  cm->m_shipTasksCount = 0;
  game->credits = 0;
  game->trophyCount = 0;
  game->player = hunter;
}

}  // namespace vkfuzz
