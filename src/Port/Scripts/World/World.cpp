// The world library: spawning creatures, looking them up by slot and id
// (the search is WorldSearch.cpp),
// the developer tools' world toggles and mass actions, possession, the
// ground point ahead of the hunter and the ground height, and the weather
// and wind handles. It keeps no state: every call reads the live game.
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

#include "Core/ModelManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Data/Data.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/World/World.h"
#include "Port/Scripts/World/ZoneLibrary.h"
#include "Port/World/World3.h"

namespace Scripts {

namespace {

constexpr double kDegrees = 57.295776;

// The hunt's hunter, null outside a hunt.
const Player* HuntHunter() {
  const Game* game = Game::GetInstance();
  return game->currentStage == kGameStageGame ? game->player : nullptr;
}

double FiniteNumber(lua_State* L, int arg, const char* label) { return UsableNumber(L, arg, label); }

int ClampToInt(lua_Integer v) {
  return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

int Spawn(lua_State* L) {
  const int type = SpeciesArg(L, 1);
  const double x = FiniteNumber(L, 2, "world.spawn");
  const double z = FiniteNumber(L, 3, "world.spawn");
  double heading = 0;
  if (lua_isnoneornil(L, 4)) {
    if (const Player* hunter = HuntHunter()) heading = std::atan2(hunter->z - z, hunter->x - x);
  } else {
    heading = (AngleIn(L, 4, "world.spawn", Data::kDegreesTurn) - 90) / kDegrees;
  }
  const Math::Vector3 point{static_cast<float>(x), 0, static_cast<float>(z)};
  PushCreature(L, devworld::SpawnCreature(type, point, static_cast<float>(heading)));
  return 1;
}

int SpawnNear(lua_State* L) {
  const int type = SpeciesArg(L, 1);
  const double distance = OptNumberIn(L, 2, "world.spawnNear", 1500, -Data::kMostDistance, Data::kMostDistance);
  PushCreature(L, devworld::SpawnNear(type, static_cast<float>(distance)));
  return 1;
}

int InFront(lua_State* L) {
  // No farther than a map's side twice: a point beyond meets nothing of it.
  const double distance = OptNumberIn(L, 1, "world.inFront", 1000, -Data::kMostDistance, Data::kMostDistance);
  if (!HuntHunter()) return 0;
  const Math::Vector3 p = devworld::PointInFrontOfHunter(static_cast<float>(distance));
  lua_pushnumber(L, p.x);
  lua_pushnumber(L, p.y);
  lua_pushnumber(L, p.z);
  return 3;
}

int Get(lua_State* L) {
  PushCreature(L, ClampToInt(luaL_checkinteger(L, 1)));
  return 1;
}

int ById(lua_State* L) {
  const lua_Integer id = luaL_checkinteger(L, 1);
  const int index = static_cast<int>(id & 1023);
  const lua_Integer generation = id >> 10;
  const CharactersManager* cm = CharactersManager::GetInstance();
  if (index >= cm->m_charactersCount || !cm->m_characters[index].inUse ||
      creatureSlots[index].generation != generation) {
    lua_pushnil(L);
    return 1;
  }
  PushCreature(L, index);
  return 1;
}

int KillAll(lua_State*) {
  devworld::KillAll();
  return 0;
}
int RemoveAll(lua_State*) {
  devworld::RemoveAll();
  return 0;
}
int ClearBodies(lua_State*) {
  devworld::ClearBodies();
  return 0;
}
int ClearTeams(lua_State*) {
  devworld::ClearTeams();
  return 0;
}

// A toggle: with an argument (nil included) it is set to its truth first;
// the answer is its value.
int Toggle(lua_State* L, void (*set)(bool), bool (*get)()) {
  if (lua_gettop(L) >= 1) set(lua_toboolean(L, 1) != 0);
  lua_pushboolean(L, get());
  return 1;
}
int Fights(lua_State* L) { return Toggle(L, devworld::SetFights, devworld::AreFightsOn); }
int God(lua_State* L) { return Toggle(L, devworld::SetGodMode, devworld::IsGodMode); }
int Invisible(lua_State* L) { return Toggle(L, devworld::SetInvisible, devworld::IsInvisible); }
int Frozen(lua_State* L) { return Toggle(L, devworld::SetFrozen, devworld::IsFrozen); }

int Possessed(lua_State* L) {
  PushCreature(L, devworld::GetPossessedCharacter());
  return 1;
}
int Unpossess(lua_State*) {
  devworld::Unpossess();
  return 0;
}

int Ground(lua_State* L) {
  const double x = FiniteNumber(L, 1, "world.ground");
  const double z = FiniteNumber(L, 2, "world.ground");
  lua_pushnumber(L, Terrain::GetInstance()->GetHeight(static_cast<float>(x), static_cast<float>(z)));
  return 1;
}

// Where water stands above the ground: its surface height; else nothing.
int Water(lua_State* L) {
  const float x = static_cast<float>(FiniteNumber(L, 1, "world.water"));
  const float z = static_cast<float>(FiniteNumber(L, 2, "world.water"));
  const Terrain* terrain = Terrain::GetInstance();
  const float level = terrain->GetWaterLevel(x, z, -1e9f);
  if (level <= -1e8f || terrain->GetHeight(x, z) >= level) return 0;
  lua_pushnumber(L, level);
  return 1;
}

constexpr const char* kTimes[3] = {"dawn", "day", "night"};

void PushTimeName(lua_State* L, int time) {
  if (time >= 0 && time <= 2) {
    lua_pushstring(L, kTimes[time]);
  } else {
    lua_pushnil(L);
  }
}

int Time(lua_State* L) {
  if (!HuntHunter()) return 0;
  PushTimeName(L, Terrain::GetInstance()->m_timeOfDay);
  return 1;
}

// The time of day of the hunts to come: set with an argument (nil for the
// menus' own), answered after the call.
int NextTime(lua_State* L) {
  Data::Overrides& overrides = Data::GetOverrides();
  if (lua_gettop(L) >= 1) {
    int time = -1;
    if (!lua_isnil(L, 1)) {
      const char* name = luaL_checkstring(L, 1);
      time = std::string_view(name) == "dawn" ? 0 : std::string_view(name) == "day" ? 1
             : std::string_view(name) == "night" ? 2 : -2;
      if (time == -2) luaL_error(L, "\"%s\" is not a time of day (dawn, day, night)", name);
    }
    Data::JournalValue<int>("world nextTime", &overrides.nextTime, time, false);
  }
  PushTimeName(L, overrides.nextTime);
  return 1;
}

// The species of the content rules with their state, in content order.
int SpeciesListing(lua_State* L) {
  const CharactersManager* cm = CharactersManager::GetInstance();
  lua_newtable(L);
  lua_Integer n = 0;
  for (const Content::SpeciesDef* def : Content::SpeciesList()) {
    if (!def || def->type < 0) continue;
    lua_createtable(L, 0, 5);
    lua_pushlstring(L, def->id.data(), def->id.size());
    lua_setfield(L, -2, "id");
    lua_pushinteger(L, def->type);
    lua_setfield(L, -2, "type");
    const std::string name = devworld::DescribeSpecies(def->type);
    lua_pushlstring(L, name.data(), name.size());
    lua_setfield(L, -2, "name");
    lua_pushboolean(L, world3::IsPredatorSpecies(def->type));
    lua_setfield(L, -2, "predator");
    bool loaded = false;
    if (def->type < kMaxCharacterTypes) {
      const Model* model = ModelManager::GetInstance().GetModel(cm->m_characterInfos[def->type].modelIndex);
      loaded = model && model->loaded;
    }
    lua_pushboolean(L, loaded);
    lua_setfield(L, -2, "loaded");
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

// A closure over the listing: without an argument (or with nil) the list,
// else a new handle of the species named.
int SpeciesEntry(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 0, 1);
    return 1;
  }
  PushSpeciesHandle(L, CheckSpecies(L));
  return 1;
}

// A trace coordinate: finite and within 10,000,000, which the trace's
// cell indexes can hold.
float TraceCoordinate(lua_State* L, int arg) {
  const lua_Number v = luaL_checknumber(L, arg);
  if (!(v >= -10000000.0 && v <= 10000000.0)) {
    luaL_error(L, "world.trace: %s is not a usable coordinate", ShownNumber(v).s);
  }
  return static_cast<float>(v);
}

int Trace(lua_State* L) {
  if (!HuntHunter()) return 0;
  float v[6];
  for (int i = 0; i < 6; ++i) v[i] = TraceCoordinate(L, i + 1);
  return PushTraceHit(L, {v[0], v[1], v[2]}, {v[3], v[4], v[5]});
}

}  // namespace

int PushTraceHit(lua_State* L, Math::Vector3 start, Math::Vector3 end) {
  int character = -1;
  std::int16_t flags = 0;
  const int kind = CharactersManager::GetInstance()->TraceShot(&start, &end, &character, &flags);
  static const char* const kKinds[4] = {"terrain", "water", "object", "creature"};
  if (kind < 1 || kind > 4) return 0;
  lua_pushstring(L, kKinds[kind - 1]);
  lua_pushnumber(L, end.x);
  lua_pushnumber(L, end.y);
  lua_pushnumber(L, end.z);
  if (kind == 4) {
    PushCreature(L, character);
  } else {
    lua_pushnil(L);
  }
  return 5;
}

int SpeciesArg(lua_State* L, int arg) {
  const int held = ToSpeciesType(L, arg);
  if (held >= 0) return held;
  if (lua_type(L, arg) == LUA_TNUMBER) {
    // A whole number is taken as it is (the developer tools refuse a type
    // that is no species); a fraction raises the standard error.
    const lua_Integer type = luaL_checkinteger(L, arg);
    if (type < 0) luaL_error(L, "unknown species \"%I\" (world.species() lists them)", type);
    return ClampToInt(type);
  }
  const char* name = luaL_checkstring(L, arg);
  if (const Content::SpeciesDef* def = Content::FindSpecies(name); def && def->type >= 0) return def->type;
  const int type = devworld::SpeciesTypeByName(name);
  if (type < 0) luaL_error(L, "unknown species \"%s\" (world.species() lists them)", name);
  return type;
}

void RegisterWorldFields(lua_State* L) {
  RegisterHandleTypes(L);
  lua_getfield(L, -1, "species");
  lua_pushcclosure(L, SpeciesEntry, 1);
  lua_setfield(L, -2, "species");
  lua_pushcfunction(L, Time);
  lua_setfield(L, -2, "time");
  lua_pushcfunction(L, NextTime);
  lua_setfield(L, -2, "nextTime");
  lua_newuserdatauv(L, 1, 0);
  luaL_setmetatable(L, kWeatherType);
  lua_setfield(L, -2, "weather");
  lua_newuserdatauv(L, 1, 0);
  luaL_setmetatable(L, kWindType);
  lua_setfield(L, -2, "wind");
}

void RegisterWorld(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"spawn", Spawn},
      {"spawnNear", SpawnNear},
      {"inFront", InFront},
      {"creatures", WorldCreatures},
      {"nearest", WorldNearest},
      {"count", WorldCount},
      {"get", Get},
      {"byId", ById},
      {"killAll", KillAll},
      {"removeAll", RemoveAll},
      {"clearBodies", ClearBodies},
      {"fights", Fights},
      {"clearTeams", ClearTeams},
      {"god", God},
      {"invisible", Invisible},
      {"frozen", Frozen},
      {"possessed", Possessed},
      {"unpossess", Unpossess},
      {"ground", Ground},
      {"water", Water},
      {"species", SpeciesListing},
      {"trace", Trace},
      {nullptr, nullptr},
  };
  lua_newtable(L);
  luaL_setfuncs(L, kFunctions, 0);
  RegisterWorldFields(L);
  RegisterWorldTerrain(L);
  RegisterLibrary(L, "world");
}

}  // namespace Scripts
