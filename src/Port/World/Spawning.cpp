// Placing the creatures of the population rules: the first groups of a
// hunt, the groups the scripts ask for, the respawns, and the game's own
// planned spawns that a rule replaces or a script changes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Core/ModelManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/World/Groups.h"
#include "Port/World/Populations.h"
#include "Port/World/RegistryState.h"

namespace world3 {

namespace {

// Turns rules and the game's planned spawns into creatures in the character table. PlanGameSpawn()
// can empty, alter or take over a spawn of the game, while the rules' own spawns run through
// SpawnGroup(), which finds a centre, asks the scripts and sets the creatures round it.
// SpawnGroups() sizes the groups under the caps and stops at a negative result. Events run
// handlers in the middle of this work, so the functions that place for a rule hold a walk to keep
// its record in memory.
constexpr float kTwoPi = 6.2831853f;
// A follower that finds no spot in this many tries is set on the centre itself.
constexpr int kFollowerTries = 16;

// The flag of the new game's first placement, cleared on every way out.
class NewGamePlacement {
 public:
  NewGamePlacement() { Registry().newGamePlacement = true; }
  ~NewGamePlacement() { Registry().newGamePlacement = false; }
  NewGamePlacement(const NewGamePlacement&) = delete;
  NewGamePlacement& operator=(const NewGamePlacement&) = delete;
};

std::string SpeciesText(int type) {
  const char* name = devworld::SpeciesNameByType(type);
  if (name && *name) return name;
  // A type 7 without a name reads "type7".
  return "type" + std::to_string(type);
}

bool IsFlyer(int type) {
  return type >= 0 && type < kMaxCharacterTypes &&
         (CharactersManager::GetInstance()->m_characterInfos[type].flags & kSpeciesFlyer) != 0;
}

// A creature of the type may stand there: on the playable square and, for
// a water rule, on water, else where the game's place test lets it.
bool IsPlaceFor(float x, float z, int type, bool waterRule) {
  if (!std::isfinite(x) || !std::isfinite(z)) return false;
  // The square's z axis runs negative, so its bounds are the x bounds negated and swapped. The
  // edges themselves are refused.
  if (!(x > kMapMin && x < kMapMax && z > -kMapMax && z < -kMapMin)) return false;
  // A water rule does not go through IsGoodPlace() at all.
  if (waterRule) return IsWaterAt(x, z);
  return IsGoodPlace(Math::Vector3{x, 0, z}, type);
}

// A script's answer to a position: kept only where the creatures can stand.
bool TakeAnsweredPosition(const SpawnPlan& plan, int type, bool waterRule) {
  if (IsPlaceFor(plan.x, plan.z, type, waterRule)) return true;
  std::fprintf(stderr, "world3: spawn_planned: no place for %s at %.0f %.0f (off the map, in water or on rock)\n",
               SpeciesText(type).c_str(), plan.x, plan.z);
  return false;
}

// A new changed species counts only when it is loaded.
int AnsweredSpecies(const SpawnPlan& plan, int type) {
  // An answer outside 0 to 255, or of a species not loaded, is dropped and the planned type stays.
  if (plan.speciesType != type && plan.speciesType >= 0 && plan.speciesType <= 255 &&
      IsSpeciesLoaded(plan.speciesType)) {
    return plan.speciesType;
  }
  return type;
}

// Adds a creature straight to the table; its index or -1.
int AddDirectly(int type, float x, float z, float heading, bool setHeading) {
  CharactersManager& cm = *CharactersManager::GetInstance();
  Terrain& terrain = *Terrain::GetInstance();
  Math::Vector3 at{x, terrain.GetHeight(x, z), z};
  // Starts at -1, so an index left untouched by the call counts as a failure.
  int index = -1;
  cm.Character_Add(&index, type, &at);
  if (index < 0 || index >= kMaxCharacters) return -1;
  Character& c = cm.m_characters[index];
  // Flyers start 2048 above the ground, the others on it.
  c.pos.y = terrain.GetHeight(x, z) + (IsFlyer(type) ? 2048.0f : 0.0f);
  if (setHeading) {
    // Current and target heading are set together, so no turn is left to make. The look vector
    // must agree with them: heading 0 looks along x as (1, 0).
    c.alpha = c.tgalpha = heading;
    c.lookx = std::cos(heading);
    c.lookz = std::sin(heading);
  }
  return index;
}

// The room one creature needs, from its model's height: 500 gives 700, while 100 is raised to 350
// and 2000 held at 1400. Without a usable model it is 500.
float Footprint(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return 500;
  const CharacterInfo& info = CharactersManager::GetInstance()->m_characterInfos[type];
  if (info.modelIndex < 0) return 500;
  const Model* model = ModelManager::GetInstance().GetModel(info.modelIndex);
  if (!model) return 500;
  return std::clamp(1.4f * model->height, 350.0f, 1400.0f);
}

// A plain search for the quoted key. It tells a kind written in the text from one the parser
// merely left at its default.
bool NamesKind(const std::string& text) { return text.find("\"kind\"") != std::string::npos; }

// Why a group was not placed: said every time for the first groups and
// the scripts' spawns; for a respawn once, until one is placed again (the
// respawn is tried again quietly).
void SayFailure(Population& rule, bool respawn, const std::string& why) {
  if (respawn && rule.failureSaid) return;
  std::fprintf(stderr, "world3: population %s: %s%s\n", rule.id.c_str(), why.c_str(),
               respawn ? "; the respawn is tried again quietly" : "");
  // SpawnGroup() clears this after a success, so the next failed respawn is reported again.
  if (respawn) rule.failureSaid = true;
}

}  // namespace

// True means the spawn is settled and the game places nothing itself, with the number placed in
// count. False leaves the placing to the game, with type and count as they now stand.
bool PlanGameSpawn(int* type, bool nearPlayer, int* count) {
  RegistryState& r = Registry();
  const bool handled = HasEventHandlers("spawn_planned");
  if (!r.anyReplaced && !handled) return false;
  // A replaced species is dropped before the handlers are asked, so scripts get no event for it.
  // The tally is what PlaceHuntPopulations() reports.
  if (*type >= 0 && *type <= 255 && r.replaced[static_cast<std::size_t>(*type)]) {
    r.leftOut[static_cast<std::size_t>(*type)] += *count;
    *count = 0;
    return true;
  }
  if (!handled) return false;
  SpawnPlan plan;
  plan.speciesType = *type;
  plan.count = *count;
  plan.nearPlayer = nearPlayer;
  plan.source = "game";
  EmitSpawnPlanned(plan);
  if (plan.cancelled || plan.count < 1) {
    *count = 0;
    return true;
  }
  *type = AnsweredSpecies(plan, *type);
  *count = std::min(plan.count, kMaxPlannedCount);
  // Without a usable position the game still places the spawn, but with the script's species and
  // number.
  if (!plan.hasPosition || !TakeAnsweredPosition(plan, *type, false)) return false;
  int placed = 0;
  for (int i = 0; i < *count; ++i) {
    float x = plan.x, z = plan.z;
    if (i == 0) {
      // The first creature stands on the point itself. The drawn value is not used, but the draw
      // moves the random sequence on, so dropping it would change each later draw.
      NextRandom();
    } else {
      for (int t = 0; t < kFollowerTries; ++t) {
        const float angle = NextRandom() * kTwoPi;
        // Draws from 0 to 1 put followers 200 to 500 away from the point.
        const float distance = 200 + 300 * NextRandom();
        const float cx = plan.x + std::cos(angle) * distance;
        const float cz = plan.z + std::sin(angle) * distance;
        if (IsPlaceFor(cx, cz, *type, false)) {
          x = cx;
          z = cz;
          break;
        }
      }
    }
    if (AddDirectly(*type, x, z, 0, false) >= 0) ++placed;
  }
  *count = placed;
  // The count now holds the creatures really added, which is fewer than planned if the table
  // filled up.
  return true;
}

void PlaceHuntPopulations() {
  RegistryState& r = Registry();
  for (int type = 0; type < 256; ++type) {
    const int left = r.leftOut[static_cast<std::size_t>(type)];
    if (left > 0) {
      std::fprintf(stderr, "world3: the game's own placement of %d creature(s) of type %d left out (replaced)\n", left,
                   type);
    }
  }
  const Player* hunter = Game::GetInstance()->player;
  if (!hunter || hunter->trophyRoom) return;
  // While this lives, SpawnGroup() adds creatures through AddDirectly() instead of
  // devworld::SpawnCreature().
  NewGamePlacement flag;
  PopulationWalk walk;
  for (Population* rule : ListPopulations()) {
    if (rule->removed || !rule->active) continue;
    if (rule->speciesType > 255 || !IsSpeciesLoaded(rule->speciesType)) {
      std::fprintf(stderr, "world3: population %s: %s is not loaded in this hunt\n", rule->id.c_str(),
                   rule->species.c_str());
      continue;
    }
    const int groups = RandomIntInRange(rule->groups.min, rule->groups.max);
    const int placed = SpawnGroups(*rule, groups, "population");
    // Rounded and held to the int range before the cast, which would be undefined for a larger
    // value.
    const int low = static_cast<int>(std::clamp(std::round(double(rule->size.min)), -2147483648.0, 2147483647.0));
    // At least the smallest group size: with nothing placed and a minimum of 3 the target is 3, so
    // respawns can still fill the rule.
    rule->target = std::max(placed, low);
    if (rule->cap > 0 && rule->cap < rule->target) rule->target = rule->cap;
    rule->lastLiving = CountLivingMembers(*rule);
    if (HasEventHandlers("population_changed")) {
      EmitPopulationChanged(*rule, rule->speciesType, rule->lastLiving, placed, "spawn", -1);
    }
  }
}

int SpawnPopulation(Population& rule, int groups, const char* source) {
  if (!IsHuntRunning()) return 0;
  PopulationWalk walk;
  // A script can wake a rule that was not chosen for the hunt. Area, time and chance are not
  // tested here; just the species must be known.
  if (!rule.active) {
    rule.speciesType = ParseSpeciesRef(rule.species);
    if (rule.speciesType < 0) return 0;
    rule.active = true;
  }
  const int placed = SpawnGroups(rule, std::min(groups, kMaxSpawnGroups), source);
  // Raises the target but does not lower it: 4 with six living becomes 6, and with two living
  // stays 4.
  rule.target = std::max(rule.target, CountLivingMembers(rule));
  if (placed > 0) NotifyPopulationChange(rule, placed, "spawn", -1);
  return placed;
}

int SpawnGroups(Population& rule, int groups, const char* source) {
  PopulationWalk walk;
  int total = 0;
  for (int i = 0; i < groups && !rule.removed; ++i) {
    int size = std::max(1, RandomIntInRange(rule.size.min, rule.size.max));
    // Living members are counted anew for each group. With a cap of 10, 8 living and a drawn size
    // of 5, the group gets 2.
    if (rule.cap > 0) size = std::min(size, rule.cap - CountLivingMembers(rule));
    // This cap counts all living creatures of the type, including those the rule did not place.
    if (rule.speciesCap > 0) size = std::min(size, rule.speciesCap - CountLivingOfType(rule.speciesType));
    if (size <= 0) break;
    const int placed = SpawnGroup(rule, size, source);
    // Where one group found no place, the next would search the same
    // ground in vain, and a full table takes no more; a group a script
    // cancelled or emptied is left out and the next ones go on.
    if (placed < 0) break;
    total += placed;
  }
  return total;
}

// Returns the number placed, 0 when a script left the group out, or a negative code for no place
// or a full table.
int SpawnGroup(Population& rule, int count, const char* source) {
  PopulationWalk walk;
  int t = rule.speciesType;
  const bool respawn = std::string(source) == "respawn";
  float minDistance = rule.minHunterDistance;
  // The respawn distance can only widen the rule's own minimum, not shrink it.
  if (respawn && rule.respawnMinHunterDistance > minDistance) minDistance = rule.respawnMinHunterDistance;
  const float maxDistance = rule.maxHunterDistance;
  // A full table takes no creature: no search, no plan, no group.
  if (CharactersManager::GetInstance()->m_charactersCount >= kMaxCharacters) {
    SayFailure(rule, respawn, "the character table is full, no " + rule.species + " placed");
    return kTableFull;
  }

  std::vector<std::string> names = rule.zones;
  // The territory in the group text counts only when the rule names no zones itself.
  if (names.empty() && rule.grouped) {
    GroupSpec spec;
    std::string message;
    if (ParseGroupText(rule.groupText, spec, message) && !spec.territory.empty()) names.push_back(spec.territory);
  }
  std::vector<const Zone*> candidates;
  for (const std::string& name : names) {
    const Zone* zone = FindZoneByName(name);
    if (!zone) {
      std::fprintf(stderr, "world3: population %s: no zone \"%s\"\n", rule.id.c_str(), name.c_str());
      continue;
    }
    if (zone->AppliesToMap()) candidates.push_back(zone);
  }
  // A rule tied to zones fails when none of them applies here; it does not fall back to the whole
  // map.
  if (!names.empty() && candidates.empty()) {
    SayFailure(rule, respawn, "no place for " + rule.species + " found");
    return kNoPlace;
  }
  // Copies: a handler may change the zone map.
  std::vector<Zone> zones;
  zones.reserve(candidates.size());
  for (const Zone* zone : candidates) zones.push_back(*zone);

  SpawnPointTest test;
  test.rule = &rule;
  test.speciesType = t;
  test.minHunterDistance = minDistance;
  test.maxHunterDistance = maxDistance;
  Zone area;
  const Player* hunter = Game::GetInstance()->player;
  // Without zones the search covers a circle round the hunter, or the whole playable square when
  // no maximum distance is set.
  if (maxDistance > 0 && hunter) {
    area.kind = kZoneCircle;
    area.x = hunter->x;
    area.z = hunter->z;
    area.radius = maxDistance;
  } else {
    area.kind = kZoneBox;
    area.x1 = kMapMin;
    area.x2 = kMapMax;
    area.z1 = -kMapMax;
    area.z2 = -kMapMin;
  }
  float cx = 0, cz = 0;
  const Zone* chosen = nullptr;
  bool found = false;
  // Each failed round halves the minimum distance, so 400 becomes 200 and then 100, and each round
  // draws its zone anew.
  for (int round = 0; round < 3 && !found; ++round) {
    if (!zones.empty()) {
      // Three zones and a draw of 0.5 give index 1. The upper bound covers a draw that would land
      // on the size itself.
      const std::size_t pick =
          std::min(zones.size() - 1, static_cast<std::size_t>(double(zones.size()) * double(NextRandom())));
      // Points into the local copies, so it stays valid through the handlers below.
      chosen = &zones[pick];
      found = chosen->RandomPoints(200, cx, cz, AcceptsSpawnPoint, &test);
    } else {
      found = area.RandomPoints(400, cx, cz, AcceptsSpawnPoint, &test);
    }
    if (!found) test.minHunterDistance *= 0.5f;
  }
  if (!found) {
    SayFailure(rule, respawn, "no place for " + rule.species + " found");
    return kNoPlace;
  }

  GroupSpec spec;
  bool formGroup = false;
  if (rule.grouped) {
    std::string message;
    formGroup = ParseGroupText(rule.groupText, spec, message);
    // When the text names no kind, predators get kind 2 and others kind 1.
    if (formGroup && !NamesKind(rule.groupText)) spec.kind = IsPredatorSpecies(t) ? 2 : 1;
  }

  if (HasEventHandlers("spawn_planned")) {
    SpawnPlan plan;
    plan.speciesType = t;
    plan.count = count;
    plan.hasPosition = true;
    plan.x = cx;
    plan.z = cz;
    plan.source = source;
    plan.rule = rule.id;
    if (formGroup) plan.group = GroupKindName(spec.kind);
    EmitSpawnPlanned(plan);
    if (plan.cancelled || plan.count < 1) return 0;
    t = AnsweredSpecies(plan, t);
    count = std::min(plan.count, kMaxPlannedCount);
    // An answer where the creatures cannot stand is dropped, and the group keeps the centre found
    // above.
    if (plan.hasPosition && (plan.x != cx || plan.z != cz) && TakeAnsweredPosition(plan, t, rule.water == 2)) {
      cx = plan.x;
      cz = plan.z;
      // The centre is the script's now, not the zone's.
      chosen = nullptr;
    }
  }

  const float w = NextRandom() * kTwoPi;
  // Uses the type after the script's answer. The square root lets the area grow in step with the
  // number: a footprint of 500 and four creatures give 500 * (1 + 0.6) = 800.
  const float spread = Footprint(t) * (0.5f * std::sqrt(float(count)) + 0.6f);
  int group = 0;
  if (formGroup && count >= 1) group = CreateGroup(spec, -1, rule.id);

  const CharactersManager& cm = *CharactersManager::GetInstance();
  float px = cx, pz = cz;
  int placed = 0;
  while (placed < count) {
    // Headings stay within 0.3 radians of the shared one, so the group faces roughly one way.
    const float heading = w + (NextRandom() - 0.5f) * 0.6f;
    int index = -1;
    if (IsNewGamePlacement()) {
      index = AddDirectly(t, px, pz, heading, true);
    } else {
      const float y = Terrain::GetInstance()->GetHeight(px, pz);
      index = devworld::SpawnCreature(t, Math::Vector3{px, y, pz}, heading);
    }
    if (index < 0 || index >= kMaxCharacters) break;
    // Records the type really placed, which may differ from the rule's, and the serial that later
    // tells this creature from another in its slot.
    rule.members.push_back({index, t, cm.m_characters[index].serial});
    if (group > 0) AddGroupMember(group, index);
    if (++placed >= count) break;
    // Back to the centre first, so a follower without a free spot does not reuse the last one's
    // place.
    px = cx;
    pz = cz;
    for (int tries = 0; tries < kFollowerTries; ++tries) {
      const float a = NextRandom() * kTwoPi;
      // From 0.4 to 1 times the spread, or 320 to 800 in the example above, which keeps followers
      // off the centre.
      const float d = spread * (NextRandom() * 0.6f + 0.4f);
      const float x = cx + std::cos(a) * d;
      const float z = cz + std::sin(a) * d;
      // Followers must stay in the zone the centre came from.
      if (chosen && !chosen->Contains(x, z, 0, false)) continue;
      if (!IsPlaceFor(x, z, t, rule.water == 2)) continue;
      px = x;
      pz = z;
      break;
    }
  }

  std::string suffix;
  if (group > 0) {
    const Group* g = FindGroup(group);
    // The group was made before its creatures, so one that got no member is disbanded here.
    if (g && g->members.empty()) DisbandGroup(group);
    suffix = std::string(" as ") + GroupKindName(spec.kind) + " " + std::to_string(group);
  }
  if (placed == 0) {
    // Nothing stands at the point, and the group made for it is gone.
    SayFailure(rule, respawn, "the character table is full, no " + rule.species + " placed");
    return kTableFull;
  }
  rule.failureSaid = false;
  std::fprintf(stderr, "world3: population %s: %s %d %s at %.0f %.0f%s\n", rule.id.c_str(), source, placed,
               rule.species.c_str(), cx, cz, suffix.c_str());
  return placed;
}

}  // namespace world3
