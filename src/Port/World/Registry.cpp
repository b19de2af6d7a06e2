// The registry of population rules: the list the files and the scripts
// fill, which rules take part in a hunt, their members and the respawn of
// the missing ones.
#include <algorithm>
#include <array>
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Game/Menu/Menu.h"
#include "Port/Content/Content.h"
#include "Port/Mods/Mods.h"
#include "Port/World/Populations.h"
#include "Port/World/RegistryState.h"

namespace world3 {

// Keeps one list of rules that can change while loops over it are under way. Removal marks a
// record, and the marked ones are erased once no walk is open, so pointers taken from the list
// survive the events a walk raises. SelectHuntPopulations() settles which rules are active and
// which species they replace; placing then fills members and target, and UpdatePopulations() drops
// lost members and respawns towards that target. Script rules detached for a restart wait in kept,
// where AddPopulation() finds them by id and passes their running state on.
RegistryState& Registry() {
  static RegistryState state;
  return state;
}

// Walks nest, as when SpawnGroups() calls SpawnGroup(); the depth counts them so that the list is
// purged at the end of the outermost one.
PopulationWalk::PopulationWalk() { ++Registry().depth; }

PopulationWalk::~PopulationWalk() {
  RegistryState& r = Registry();
  if (--r.depth <= 0) {
    // The purge acts at a depth of exactly 0, so a count that fell below it is brought back first.
    r.depth = 0;
    PurgeRemovedPopulations();
  }
}

int PopulationWalkDepth() { return Registry().depth; }

bool HasPopulations() { return !Registry().list.empty(); }

// Returns a snapshot. The pointers hold only while the caller keeps a PopulationWalk open, and a
// rule can be removed halfway through the loop, so callers test removed again for each one.
std::vector<Population*> ListPopulations() {
  std::vector<Population*> out;
  for (Population& rule : Registry().list) {
    if (!rule.removed) out.push_back(&rule);
  }
  return out;
}

Population* FindPopulation(const std::string& id) {
  for (Population& rule : Registry().list) {
    // Skipping removed records keeps a replaced rule that still awaits its purge from hiding the
    // new one with the same id.
    if (!rule.removed && rule.id == id) return &rule;
  }
  return nullptr;
}

// Counts the records marked for removal too, unlike ListedCount().
int CountPopulationRecords(int owner) {
  int n = 0;
  for (const Population& rule : Registry().list) n += rule.ownerMod == owner ? 1 : 0;
  return n;
}

void PurgeRemovedPopulations() {
  RegistryState& r = Registry();
  if (r.depth != 0) return;
  r.list.remove_if([](const Population& rule) { return rule.removed; });
}

// Just the id of the argument is used, so a copy will do. With no walk open the listed record is
// freed before this returns, and references to it must not be used afterwards.
bool RemovePopulation(const Population& rule) {
  Population* listed = FindPopulation(rule.id);
  if (!listed) return false;
  listed->removed = true;
  listed->active = false;
  PurgeRemovedPopulations();
  return true;
}

void RemovePopulationsOfMod(int owner) {
  // An owner of -2 means the rules of all scripts. Other negative values do nothing, and rules
  // from files, whose ownerMod is negative, are left alone either way.
  if (owner < 0 && owner != -2) return;
  for (Population& rule : Registry().list) {
    if (rule.ownerMod < 0) continue;
    if (owner == -2 || rule.ownerMod == owner) {
      rule.removed = true;
      rule.active = false;
    }
  }
  PurgeRemovedPopulations();
}

void DetachScriptPopulations() {
  RegistryState& r = Registry();
  r.kept.clear();
  for (Population& rule : r.list) {
    if (rule.ownerMod < 0) continue;
    // The copy must be taken before active is cleared: AddPopulation() ignores kept rules that are
    // not active.
    if (!rule.removed) r.kept.push_back(rule);
    rule.removed = true;
    rule.active = false;
  }
  PurgeRemovedPopulations();
}

void WithdrawFilePopulations() {
  for (Population& rule : Registry().list) {
    if (rule.ownerMod >= 0) continue;
    rule.removed = true;
    rule.active = false;
  }
  PurgeRemovedPopulations();
}

namespace {

// The index alone does not identify a creature. Type and serial must match those recorded at its
// placing, so that another creature in the same slot is not taken for the member.
bool IsMemberLiving(const PopulationMember& m) {
  if (!IsCreatureAlive(m.character)) return false;
  const Character& c = CharactersManager::GetInstance()->m_characters[m.character];
  return c.cType == m.type && c.serial == m.serial;
}

int ListedCount() {
  int n = 0;
  for (const Population& rule : Registry().list) n += rule.removed ? 0 : 1;
  return n;
}

void MarkReplaced(const Population& rule) {
  RegistryState& r = Registry();
  // The table has 256 entries, so a type outside 0 to 255 cannot be marked.
  if (!rule.replace || rule.speciesType < 0 || rule.speciesType > 255) return;
  r.replaced[static_cast<std::size_t>(rule.speciesType)] = 1;
  r.anyReplaced = true;
}

// The script's rule added during a running hunt: placed at once.
void PlaceScriptRule(Population& rule) {
  // A rule that fails the hunt's conditions stays listed but inactive, and no creature is placed
  // for it.
  if (!TakesPartInHunt(rule)) return;
  PopulationWalk walk;
  MarkReplaced(rule);
  const int groups = RandomIntInRange(rule.groups.min, rule.groups.max);
  rule.target = 0;
  const int placed = SpawnGroups(rule, groups, "script");
  // An event handler may have removed the rule during the spawns. The open walk keeps the record
  // in memory, so the flag can still be read here.
  if (rule.removed) return;
  rule.target = std::max(rule.target, CountLivingMembers(rule));
  NotifyPopulationChange(rule, placed, "spawn", -1);
}

}  // namespace

int CountLivingMembers(const Population& rule) {
  int n = 0;
  for (const PopulationMember& m : rule.members) n += IsMemberLiving(m) ? 1 : 0;
  return n;
}

std::vector<int> LivingMembers(const Population& rule) {
  std::vector<int> out;
  for (const PopulationMember& m : rule.members) {
    if (IsMemberLiving(m)) out.push_back(m.character);
  }
  return out;
}

bool AddPopulation(const Population& source, std::string& warning, std::string* addedId) {
  RegistryState& r = Registry();
  // Copied first, because source may be the very record that RemovePopulation() frees further
  // down.
  Population rule = source;
  if (rule.id.empty()) {
    // With three rules listed, a rule without id or mod for species "Rex" becomes "script:Rex:4".
    rule.id = (rule.mod.empty() ? std::string("script") : rule.mod) + ":" + rule.species + ":" +
              std::to_string(ListedCount() + 1);
  }
  if (addedId) *addedId = rule.id;
  // An unknown species gives a warning but does not stop the adding; TakesPartInHunt() resolves
  // the name anew for each hunt.
  if (ParseSpeciesRef(rule.species) < 0 && !Content::FindSpecies(rule.species.c_str())) {
    warning = "unknown species \"" + rule.species + "\" (it may come later from a content pack)";
  }
  Population* same = FindPopulation(rule.id);
  // Inside a walk a replaced rule stays in the list until the walk ends,
  // so the records pending removal count against the total.
  const std::size_t records = r.list.size() - (same && r.depth == 0 ? 1 : 0);
  // Tested before the old rule is removed, so a refused replacement leaves the old one in force.
  if (records >= static_cast<std::size_t>(kMaxPopulationEntries)) {
    warning = std::to_string(kMaxPopulationEntries) + " population rules already; not added";
    return false;
  }
  if (same) RemovePopulation(*same);
  rule.removed = false;
  // A rule that was active before the detach takes over its members, target and timer under the
  // new definition. Returning here skips PlaceScriptRule(), which would clear those members and
  // place a second set.
  for (const Population& kept : r.kept) {
    if (kept.id != rule.id || !kept.active) continue;
    rule.active = true;
    rule.speciesType = kept.speciesType;
    rule.target = kept.target;
    rule.members = kept.members;
    rule.lastLiving = kept.lastLiving;
    rule.respawnTimer = kept.respawnTimer;
    rule.respawned = kept.respawned;
    r.list.push_back(std::move(rule));
    return true;
  }
  r.list.push_back(std::move(rule));
  Population& added = r.list.back();
  // Rules from files wait for SelectHuntPopulations(). The rule is placed after it is listed,
  // since the events need a record with a lasting address.
  if (added.ownerMod >= 0 && IsHuntRunning()) PlaceScriptRule(added);
  return true;
}

// Clears the rule's running state before the first test, so a refused rule ends up inactive and
// empty.
bool TakesPartInHunt(Population& rule) {
  rule.active = false;
  rule.members.clear();
  rule.lastLiving = 0;
  rule.respawnTimer = 0;
  rule.respawned = 0;
  rule.target = 0;
  const Player* hunter = Game::GetInstance()->player;
  if (!hunter || hunter->trophyRoom) return false;
  if (g_survivalMode && !rule.survive) return false;
  // A listed area is enough by itself. Otherwise the current map must be in maps, and a rule with
  // neither list applies everywhere. With area 2 and one map listed, area 5 still qualifies if it
  // is played on that map.
  const bool inArea =
      !rule.areas.empty() && std::find(rule.areas.begin(), rule.areas.end(), g_selectedArea) != rule.areas.end();
  if (!inArea) {
    if (rule.maps.empty()) {
      if (!rule.areas.empty()) return false;
    } else {
      const Content::MapDef* map = Content::CurrentMap();
      if (!map || std::find(rule.maps.begin(), rule.maps.end(), map->id) == rule.maps.end()) return false;
    }
  }
  const int timeOfDay = Terrain::GetInstance()->m_timeOfDay;
  // Each time of day is one bit: a value of 5 admits times 0 and 2 and refuses 1.
  if (timeOfDay < 0 || timeOfDay > 2 || (rule.time & (1 << timeOfDay)) == 0) return false;
  // A chance of 1 or more draws no random number.
  if (rule.chance < 1 && !(NextRandom() < rule.chance)) return false;
  rule.speciesType = ParseSpeciesRef(rule.species);
  if (rule.speciesType < 0) {
    std::fprintf(stderr, "world3: population %s: unknown species \"%s\"\n", rule.id.c_str(), rule.species.c_str());
    return false;
  }
  rule.active = true;
  return true;
}

void SelectHuntPopulations() {
  RegistryState& r = Registry();
  // Cleared ahead of the early returns, so that replacements from the last hunt do not carry over.
  r.replaced.fill(0);
  r.anyReplaced = false;
  r.leftOut.fill(0);
  const Player* hunter = Game::GetInstance()->player;
  if (!hunter || hunter->trophyRoom) return;
  if (r.list.empty() && Port::LoadedMods().empty()) return;
  // Must come before the snapshot, or the rules it lists would miss this hunt.
  LoadPopulationFiles();
  PopulationWalk walk;
  for (Population* rule : ListPopulations()) {
    if (rule->removed || !TakesPartInHunt(*rule)) continue;
    if (!IsSpeciesLoaded(rule->speciesType)) Game::AddHuntSpecies(rule->speciesType);
    MarkReplaced(*rule);
    std::fprintf(stderr, "world3: population %s (%s) takes part in this hunt%s\n", rule->id.c_str(),
                 rule->species.c_str(), rule->replace ? ", replacing the game's own placement of the species" : "");
  }
}

// Leaves active, speciesType and target as they are, so the chosen rules can be placed again
// without a new selection.
void ClearPopulationMembers() {
  RegistryState& r = Registry();
  for (Population& rule : r.list) {
    rule.members.clear();
    rule.lastLiving = 0;
    rule.respawnTimer = 0;
    rule.respawned = 0;
  }
  r.kept.clear();
  r.clock = 0;
  // A restart places the game's creatures again: its line counts that
  // placement alone.
  r.leftOut.fill(0);
}

void NotifyPopulationChange(Population& rule, int change, const char* reason, int creature) {
  // Refreshed even when no handler listens.
  rule.lastLiving = CountLivingMembers(rule);
  if (HasEventHandlers("population_changed")) {
    EmitPopulationChanged(rule, rule.speciesType, rule.lastLiving, change, reason, creature);
  }
}

namespace {

// Drops the members that died or left; false when a handler removed the
// rule meanwhile.
bool CheckMembers(Population& rule) {
  const CharactersManager& cm = *CharactersManager::GetInstance();
  std::size_t i = 0;
  // Goes by index and reads the size on each pass, because a handler may add members while the
  // loop runs.
  while (i < rule.members.size()) {
    const PopulationMember m = rule.members[i];
    const bool inTable = m.character >= 0 && m.character < cm.m_charactersCount && m.character < kMaxCharacters;
    const Character* c = inTable ? &cm.m_characters[m.character] : nullptr;
    // When the slot still holds this creature, it died and its index is reported; otherwise the
    // slot is free or taken by another, and the event says "removed" with -1.
    const bool same = c && c->inUse && c->cType == m.type && c->serial == m.serial;
    if (same && IsCreatureAlive(m.character)) {
      ++i;
      continue;
    }
    // Erased before the event, so the handler sees a count without this member.
    rule.members.erase(rule.members.begin() + static_cast<std::ptrdiff_t>(i));
    rule.lastLiving = CountLivingMembers(rule);
    if (HasEventHandlers("population_changed")) {
      EmitPopulationChanged(rule, rule.speciesType, rule.lastLiving, -1, same ? "death" : "removed",
                            same ? m.character : -1);
    }
    if (rule.removed) return false;
  }
  return true;
}

void Respawn(Population& rule, float elapsed, int living) {
  // A negative respawnMax sets no limit.
  if (!rule.respawn || !(rule.respawnMax < 0 || rule.respawned < rule.respawnMax)) return;
  // A cap of 3 with a target of 5 gives a goal of 3; a cap of 0 leaves the goal at 5.
  const int goal = rule.cap > 0 && rule.cap < rule.target ? rule.cap : rule.target;
  if (living >= goal) {
    rule.respawnTimer = 0;
    return;
  }
  rule.respawnTimer += elapsed;
  if (rule.respawnTimer < rule.respawnDelay) return;
  // Reset before the attempt, so one that places nothing waits the full delay again.
  rule.respawnTimer = 0;
  const int s = RandomIntInRange(rule.size.min, rule.size.max);
  // With a goal of 6, 4 living and a drawn size of 5, two are placed.
  int count = s <= 1 ? 1 : std::min(s, goal - living);
  if (rule.speciesCap > 0) count = std::min(count, rule.speciesCap - CountLivingOfType(rule.speciesType));
  if (count <= 0) return;
  const int placed = SpawnGroup(rule, count, "respawn");
  if (placed > 0 && !rule.removed) {
    // Counts groups, not creatures, against respawnMax.
    ++rule.respawned;
    NotifyPopulationChange(rule, placed, "respawn", -1);
  }
}

}  // namespace

void UpdatePopulations() {
  RegistryState& r = Registry();
  // Kept rules last until the first update after the detach; scripts must have added theirs again
  // by then.
  r.kept.clear();
  if (r.list.empty()) return;
  r.clock += g_gameTimeStep;
  if (r.clock < 0.25f) return;
  // The whole time gathered is passed on, not a flat 0.25, so the respawn timers do not lag.
  const float elapsed = r.clock;
  r.clock = 0;
  PopulationWalk walk;
  // Rules added during the walk wait for the next round.
  for (Population* rule : ListPopulations()) {
    if (rule->removed || !rule->active) continue;
    if (!CheckMembers(*rule)) continue;
    rule->lastLiving = CountLivingMembers(*rule);
    Respawn(*rule, elapsed, rule->lastLiving);
  }
}

bool IsSpeciesReplaced(int type) {
  return type >= 0 && type < 256 && Registry().replaced[static_cast<std::size_t>(type)] != 0;
}

int LeftOutCount(int type) { return type >= 0 && type < 256 ? Registry().leftOut[static_cast<std::size_t>(type)] : 0; }

bool IsNewGamePlacement() { return Registry().newGamePlacement; }

bool IsSpeciesLoaded(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return false;
  const CharacterInfo& info = CharactersManager::GetInstance()->m_characterInfos[type];
  return info.modelIndex != -1 && info.aniCount > 0;
}

int CountLivingOfType(int type) {
  const CharactersManager& cm = *CharactersManager::GetInstance();
  int n = 0;
  for (int i = 0; i < cm.m_charactersCount && i < kMaxCharacters; ++i) {
    if (IsCreatureAlive(i) && cm.m_characters[i].cType == type) ++n;
  }
  return n;
}

}  // namespace world3
