// The script AI rows of the creatures and what the ai library knows of a
// creature's mind: whether it can notice the hunter, its mood, the alarm
// the built-in brains raise, and its senses of the hunter as the scripts
// see them (c:sees, c:smells, c:senses, c:hears, c:nearby, c:threat,
// c:awareOfHunter); with the argument readers the rest of the library
// shares. Main thread only.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/Content/Content.h"
#include "Port/Data/Data.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/World/World3.h"

namespace Scripts {

// Works out what a creature notices of the hunter and hands the answers to Lua scripts. The Lua
// functions check the handle at argument 1, then ask shared functions such as SenseHunter,
// IsAwareOfHunter and CreatureMood, which work on a plain slot number. The state kept per slot
// sits in this array, indexed like creatureSlots, and a row counts only while its generation
// equals the slot's. Readers here test that and ignore a stale row, while CreatureAiState clears
// it first, so code that writes to a row should get it through that call.
CreatureAiRow creatureAiRows[kCreatureSlots];

namespace {

// Added to lengths before dividing, so that a creature exactly on the hunter's point gives 0 and
// not NaN.
constexpr float kEpsilon = 1.1920929e-7f;

CharactersManager* Characters() { return CharactersManager::GetInstance(); }

// The hunt's hunter, null outside a hunt.
const Player* HuntHunter() {
  const Game* game = Game::GetInstance();
  return game->currentStage == kGameStageGame ? game->player : nullptr;
}

// Whether the row still belongs to the slot's creature (no reset).
bool RowIsCurrent(int creature) {
  return creature >= 0 && creature < kCreatureSlots &&
         creatureAiRows[creature].generation == creatureSlots[creature].generation;
}

int Sees(lua_State* L) {
  lua_pushboolean(L, SenseHunter(CheckCreature(L, 1)).seen);
  return 1;
}

int Smells(lua_State* L) {
  lua_pushboolean(L, SenseHunter(CheckCreature(L, 1)).smelled);
  return 1;
}

// Returns both answers and the two strengths behind them from one SenseHunter call, which spares a
// script repeated line-of-sight traces. A lower strength is a stronger impression: below 1 means
// noticed.
int Senses(lua_State* L) {
  const SenseResult r = SenseHunter(CheckCreature(L, 1));
  lua_pushboolean(L, r.seen);
  lua_pushboolean(L, r.smelled);
  lua_pushnumber(L, r.sight);
  lua_pushnumber(L, r.smell);
  return 4;
}

int Hears(lua_State* L) {
  const int i = CheckCreature(L, 1);
  const double radius = UsableNumber(L, 2, "c:hears");
  double x = 0, y = 0, z = 0;
  // Only a missing argument picks the hunter as the source. An explicit nil counts as given and
  // goes to the number reader.
  if (!lua_isnone(L, 3)) {
    x = UsableNumber(L, 3, "c:hears");
    y = UsableNumber(L, 4, "c:hears");
    z = UsableNumber(L, 5, "c:hears");
  } else {
    const Player* h = HuntHunter();
    if (!h || devworld::IsHunterHidden() || devworld::IsScriptControlled(i)) {
      lua_pushboolean(L, 0);
      return 1;
    }
    x = h->x;
    y = h->y;
    z = h->z;
  }
  const Character& c = Characters()->m_characters[i];
  const double dx = x - c.pos.x, dy = y - c.pos.y, dz = z - c.pos.z;
  const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The creature's hearing stretches the radius, not the distance: radius 1000 with hearing 2
  // reaches 2000 units, height included.
  lua_pushboolean(L, CreatureCanAct(i) && radius * CreatureSenseScale(i, 2) >= distance);
  return 1;
}

// Collects the other creatures within a flat radius, height ignored, as an array sorted nearest
// first. The filter is a species id text or a table with species, predator and dead.
int Nearby(lua_State* L) {
  const int self = CheckCreature(L, 1);
  const double radius = UsableNumber(L, 2, "c:nearby");
  std::string species;
  bool usePredator = false, predator = false, dead = false;
  if (lua_type(L, 3) == LUA_TSTRING) {
    species = lua_tostring(L, 3);
  } else if (lua_istable(L, 3)) {
    if (lua_getfield(L, 3, "species") == LUA_TSTRING) species = lua_tostring(L, -1);
    lua_pop(L, 1);
    if (lua_getfield(L, 3, "predator") != LUA_TNIL) {
      usePredator = true;
      predator = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);
    dead = OptBoolField(L, 3, "dead", false);
  }
  const CharactersManager* cm = Characters();
  const Character& me = cm->m_characters[self];
  const int count = std::min<int>(cm->m_charactersCount, kCreatureSlots);
  // The species ids by type, each made once.
  std::map<int, bool> speciesMatch;
  std::vector<std::pair<double, int>> found;
  for (int j = 0; j < count; ++j) {
    const Character& o = cm->m_characters[j];
    if (j == self || !o.inUse || devworld::IsHunterType(o.cType)) continue;
    // Keeps the living when dead is false and those that cannot act when it is true; the two are
    // never mixed in one result.
    if (CreatureCanAct(j) == dead) continue;
    const double dx = o.pos.x - me.pos.x, dz = o.pos.z - me.pos.z;
    const double distance = std::sqrt(dx * dx + dz * dz);
    if (!(distance <= radius)) continue;
    if (usePredator && world3::IsPredatorSpecies(o.cType) != predator) continue;
    if (!species.empty()) {
      auto it = speciesMatch.find(o.cType);
      if (it == speciesMatch.end()) {
        PushSpeciesId(L, o.cType);
        it = speciesMatch.emplace(o.cType, species == lua_tostring(L, -1)).first;
        lua_pop(L, 1);
      }
      if (!it->second) continue;
    }
    found.emplace_back(distance, j);
  }
  // Pairs sort by distance first and then by slot, so equal distances still come out in a fixed
  // order.
  std::sort(found.begin(), found.end());
  lua_createtable(L, static_cast<int>(found.size()), 0);
  for (std::size_t k = 0; k < found.size(); ++k) {
    PushCreature(L, found[k].second);
    lua_rawseti(L, -2, static_cast<lua_Integer>(k + 1));
  }
  return 1;
}

// Builds a fresh table on each call. Outside a hunt there is no hunter to measure against, so
// distance, heading, closing and eta are left out and read as nil.
int Threat(lua_State* L) {
  const int i = CheckCreature(L, 1);
  const Character& c = Characters()->m_characters[i];
  devworld::FightProfileInfo profile;
  const bool hasProfile = devworld::GetFightProfile(c.cType, &profile);
  lua_createtable(L, 0, 9);
  lua_pushboolean(L, world3::IsPredatorSpecies(c.cType));
  lua_setfield(L, -2, "predator");
  lua_pushboolean(L, hasProfile && profile.attacks);
  lua_setfield(L, -2, "attacks");
  lua_pushboolean(L, IsHuntingHunter(i));
  lua_setfield(L, -2, "hunting");
  lua_pushboolean(L, IsAwareOfHunter(i));
  lua_setfield(L, -2, "alerted");
  lua_pushstring(L, CreatureMood(i));
  lua_setfield(L, -2, "mood");
  if (const Player* h = HuntHunter()) {
    const float dx = h->x - c.pos.x, dz = h->z - c.pos.z;
    const float distance = std::sqrt(dx * dx + dz * dz) + kEpsilon;
    const float heading = (dx * c.lookx + dz * c.lookz) / distance;
    const float closing = heading * c.velocity * 1000;
    lua_pushnumber(L, distance);
    lua_setfield(L, -2, "distance");
    lua_pushnumber(L, heading);
    lua_setfield(L, -2, "heading");
    lua_pushnumber(L, closing);
    lua_setfield(L, -2, "closing");
    // At 1 unit per second or less the time would grow huge or negative, so eta stays nil. A
    // distance of 600 closing at 200 gives 3 seconds.
    if (closing > 1) {
      lua_pushnumber(L, distance / closing);
      lua_setfield(L, -2, "eta");
    }
  }
  return 1;
}

// Returns nothing when unaware, so the result serves as a condition and as the cause text at once.
int AwareOfHunter(lua_State* L) {
  const int i = CheckCreature(L, 1);
  if (!IsAwareOfHunter(i)) return 0;
  const char* cause = RowIsCurrent(i) ? creatureAiRows[i].cause : nullptr;
  lua_pushstring(L, cause ? cause : "unknown");
  return 1;
}

}  // namespace

// Gives the slot's row for writing, first cleared if it belonged to an earlier creature. A bad
// slot gets a shared dummy, wiped on each such call, so callers need no null test but must not
// keep that reference.
CreatureAiRow& CreatureAiState(int creature) {
  static CreatureAiRow outside;
  if (creature < 0 || creature >= kCreatureSlots) {
    outside = CreatureAiRow{};
    return outside;
  }
  CreatureAiRow& row = creatureAiRows[creature];
  const std::int32_t generation = creatureSlots[creature].generation;
  if (row.generation != generation) {
    // The brain's Lua function must be released before the row is overwritten, or the registry
    // would hold it with no reference left to free it. -2 is LUA_NOREF.
    if (row.brain.ref != -2 && state) luaL_unref(state, LUA_REGISTRYINDEX, row.brain.ref);
    row = CreatureAiRow{};
    row.generation = generation;
  }
  return row;
}

std::map<std::int32_t, Brain>& SpeciesBrains() {
  static std::map<std::int32_t, Brain> brains;
  return brains;
}

bool IsAwareOfHunter(int creature) {
  if (!CreatureCanAct(creature) || devworld::IsScriptControlled(creature)) return false;
  const Character& c = Characters()->m_characters[creature];
  if (c.state != 0 || c.afraid > 0) return true;
  return RowIsCurrent(creature) && creatureAiRows[creature].fleeTimer > 0;
}

// The order decides: a hunting or fleeing creature is usually aware as well, so "alert" is tested
// after both.
const char* CreatureMood(int creature) {
  if (!CreatureCanAct(creature)) return "dead";
  if (IsHuntingHunter(creature)) return "hunt";
  if (IsFleeingHunter(creature)) return "flee";
  if (IsAwareOfHunter(creature)) return "alert";
  return "calm";
}

// Raises fear without ever lowering it; a smaller v frightens more. With v = 0.5 afraid becomes at
// least 10 / 0.6, about 16.7, and with v = 3 about 3.2.
void AlarmCreature(int creature, float v) {
  if (creature < 0 || creature >= kCreatureSlots || creature >= Characters()->m_charactersCount) return;
  Character& c = Characters()->m_characters[creature];
  // Written as a negation so that NaN also ends up as 3.
  if (!(v <= 3)) v = 3;
  c.afraid = std::max(c.afraid, 10 / (v + 0.1f));
  c.state = 2;
  c.noFind = 0;
}

// Computes a sight and a smell strength from distance, facing, wind, gear and the species' senses.
// Larger values mean harder to notice, so penalties multiply and keen senses divide.
SenseResult SenseHunter(int creature) {
  SenseResult none;
  const Player* h = HuntHunter();
  if (!h || !CreatureCanAct(creature) || devworld::IsHunterHidden() || devworld::IsScriptControlled(creature) ||
      !(h->health > 0) || h->trophyRoom || h->underwater || h->observer) {
    return none;
  }
  float sightFactor = h->camouflage ? 1.5f : 1.0f;
  float smellFactor = h->scent ? 1.5f : 1.0f;
  Content::ApplyEquipmentSenses(sightFactor, smellFactor);

  CharactersManager* cm = Characters();
  const Character& c = cm->m_characters[creature];
  const CharacterInfo& info = cm->m_characterInfos[c.cType];
  const float dx = h->x - c.pos.x, dy = h->y - c.pos.y, dz = h->z - c.pos.z;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // d is 1 at 7808 units and passes 3 beyond 23424, where neither sense is worked out.
  const float d = length / 9760 * 1.25f;
  if (d > 3) return none;
  const float facing = (dx * c.lookx + dz * c.lookz) / (length + kEpsilon);
  const float g = (3 - facing) * 0.333f;
  const Game* game = Game::GetInstance();
  // On the hunter's own point the direction is none: no wind term.
  const float wind = game->m_windSpeed * ((game->m_windDirX * dx + game->m_windDirZ * dz) / (length + kEpsilon)) * 0.1f;

  // Dead ahead (facing 1) g is about 0.67, so at d = 1 an eye height above 180 gives about 0.47
  // and a lower one about 0.8, before gear and species.
  float s = sightFactor * g * d * (h->eyeHeight > 180 ? 0.7f : 1.2f);
  if (facing < -0.3f) s *= 2;
  if (facing < -0.8f) s *= 2;
  s = s / std::max(info.sight, 0.01f) / CreatureSenseScale(creature, 0);

  int cover = 0;
  // The traces run only if the hunter could still be seen. A blocked line to the body's middle
  // costs 30 percent, but a blocked line to the top sets 2, which is unseen whatever the cover.
  if (s < 1) {
    const Math::Vector3 eye{c.pos.x, c.pos.y + 220, c.pos.z};
    const Math::Vector3 mid{h->x, h->y + h->eyeHeight * 0.5f, h->z};
    const Math::Vector3 top{h->x, h->y + h->eyeHeight, h->z};
    if (cm->TraceLineOfSight(&eye, &mid, &cover)) {
      s *= 1.3f;
      if (s < 1 && cm->TraceLineOfSight(&eye, &top, &cover)) s = 2;
    } else if (cm->TraceLineOfSight(&eye, &top, &cover)) {
      s = 2;
    }
  }
  SenseResult r;
  r.sight = (static_cast<float>(cover) / 6 + 1) * s;
  r.seen = r.sight < 1;
  float m = (2 + wind) * 0.5f * d * g * smellFactor;
  // Positive wind blows from the creature towards the hunter and carries the scent away. At wind
  // 0.5 the factor on d * g is 2.5, at -0.5 only 0.75.
  if (wind > 0) m *= 2;
  r.smell = m / std::max(info.smell, 0.01f) / CreatureSenseScale(creature, 1);
  r.smelled = r.smell < 1;
  return r;
}

// Tries a species handle, then a number, then a name, where a content definition wins over the
// tools' own list. A text of digits is taken as a name, since only a real Lua number enters the
// number branch.
int SpeciesTypeArg(lua_State* L, int arg) {
  const int handle = ToSpeciesType(L, arg);
  if (handle >= 0) return handle;
  if (lua_type(L, arg) == LUA_TNUMBER) {
    int ok = 0;
    const lua_Integer v = lua_tointegerx(L, arg, &ok);
    // A fraction names no species (not species 0).
    if (!ok) return -1;
    return v < -1 || v > 0x7fffffff ? -1 : static_cast<int>(v);
  }
  const char* name = luaL_checkstring(L, arg);
  if (const Content::SpeciesDef* def = Content::FindSpecies(name); def && def->type >= 0) return def->type;
  return devworld::SpeciesTypeByName(name);
}

bool HasAiProfile(int type) {
  devworld::FightProfileInfo profile;
  return type >= 0 && type < 256 && devworld::GetFightProfile(type, &profile);
}

// Returns -1 when the argument is no table or the key is nil. Any other value must be a live
// Creature handle, or CheckCreature raises.
int OptCreatureField(lua_State* L, int arg, const char* key) {
  if (!lua_istable(L, arg)) return -1;
  if (lua_getfield(L, arg, key) == LUA_TNIL) {
    lua_pop(L, 1);
    return -1;
  }
  const int creature = CheckCreature(L, lua_gettop(L));
  lua_pop(L, 1);
  return creature;
}

// Only nil or a missing table gives the fallback; an explicit false stays false even when the
// fallback is true.
bool OptBoolField(lua_State* L, int arg, const char* key, bool fallback) {
  if (!lua_istable(L, arg)) return fallback;
  const bool given = lua_getfield(L, arg, key) != LUA_TNIL;
  const bool value = given ? lua_toboolean(L, -1) != 0 : fallback;
  lua_pop(L, 1);
  return value;
}

// Adds the methods to the table on top of the Lua stack, which the caller must have pushed.
void RegisterAiSenseMethods(lua_State* L) {
  static const luaL_Reg kMethods[] = {{"senses", Senses}, {"sees", Sees},       {"smells", Smells},
                                      {"hears", Hears},   {"nearby", Nearby},   {"threat", Threat},
                                      {"awareOfHunter", AwareOfHunter}, {nullptr, nullptr}};
  luaL_setfuncs(L, kMethods, 0);
}

}  // namespace Scripts
