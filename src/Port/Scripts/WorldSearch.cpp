// The world library's creature search: the filter a script gives, the
// creatures it keeps nearest first (ties by slot), and world.creatures,
// world.nearest and world.count over them. One pass over the 1024 slots.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Creatures.h"
#include "Port/Scripts/World.h"

namespace Scripts {

namespace {

// FindCreatures passes over characters of this cType whatever the filter asks, even with all set.
constexpr int kHunterType = 6;

// Stricter than lua_isnumber, which also takes a string such as "12": x, z and team must be real
// numbers, while radius accepts either.
bool IsNumber(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }

}  // namespace

// Reads argument 1 in one of three forms: a string or number is the species alone, a table gives
// the separate fields, and anything else, nil or no argument included, leaves the default filter.
CreatureFilter ReadCreatureFilter(lua_State* L) {
  CreatureFilter f;
  const int type = lua_type(L, 1);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    f.species = SpeciesArg(L, 1);
    return f;
  }
  if (type != LUA_TTABLE) return f;
  lua_getfield(L, 1, "species");
  if (!lua_isnil(L, -1)) f.species = SpeciesArg(L, lua_gettop(L));
  lua_getfield(L, 1, "dead");
  f.dead = lua_toboolean(L, -1) != 0;
  lua_getfield(L, 1, "all");
  f.all = lua_toboolean(L, -1) != 0;
  lua_getfield(L, 1, "radius");
  if (lua_isnumber(L, -1)) f.radius = static_cast<float>(lua_tonumber(L, -1));
  lua_getfield(L, 1, "x");
  lua_getfield(L, 1, "z");
  // Half a point does not count: with x but no z, hasPoint stays as it was and FindCreatures
  // measures from its own centre.
  if (IsNumber(L, -2) && IsNumber(L, -1)) {
    f.hasPoint = true;
    f.x = static_cast<float>(lua_tonumber(L, -2));
    f.z = static_cast<float>(lua_tonumber(L, -1));
  }
  lua_getfield(L, 1, "team");
  if (IsNumber(L, -1)) {
    lua_Integer team = 0;
    if (lua_isinteger(L, -1)) {
      team = lua_tointeger(L, -1);
    } else {
      lua_Number n = lua_tonumber(L, -1);
      // A whole float keeps its value; a fraction (or one out of range) is 0.
      if (std::floor(n) == n && n >= -2147483648.0 && n <= 2147483647.0) team = static_cast<lua_Integer>(n);
    }
    // An integer beyond 32 bits becomes 0 instead of being cut: 4294967297 would otherwise turn
    // into team 1.
    f.team = team < INT32_MIN || team > INT32_MAX ? 0 : static_cast<int>(team);
  }
  // One pop for the seven fields read above; a field added there must raise this number.
  lua_pop(L, 7);
  return f;
}

// Distances are measured from the filter's point, else from the player during a hunt, else from 0,
// 0.
std::vector<int> FindCreatures(const CreatureFilter& f) {
  float cx = 0;
  float cz = 0;
  const Game* game = Game::GetInstance();
  if (f.hasPoint) {
    cx = f.x;
    cz = f.z;
  } else if (game->currentStage == kGameStageGame && game->player) {
    cx = game->player->x;
    cz = game->player->z;
  }
  const CharactersManager* cm = CharactersManager::GetInstance();
  const int count = std::min(cm->m_charactersCount, kMaxCharacters);
  std::vector<std::pair<float, int>> found;
  for (int i = 0; i < count; ++i) {
    const Character& c = cm->m_characters[i];
    if (!c.inUse || c.cType == kHunterType || c.cType < 0) continue;
    // A slot the tools freed is no creature to hand out.
    if (devworld::Rows[i].removed) continue;
    // Without all, a creature stays only when its state fits dead: false keeps the living, true
    // keeps the dead alone.
    if (!f.all && CreatureAlive(c) == f.dead) continue;
    if (f.species >= 0 && c.cType != f.species) continue;
    if (f.team != -1000 && devworld::GetTeam(i) != f.team) continue;
    const float d = std::sqrt((c.pos.x - cx) * (c.pos.x - cx) + (c.pos.z - cz) * (c.pos.z - cz));
    // A negative radius sets no limit; a creature exactly at the radius is kept.
    if (f.radius >= 0 && d > f.radius) continue;
    found.emplace_back(d, i);
  }
  std::sort(found.begin(), found.end());
  std::vector<int> indexes;
  indexes.reserve(found.size());
  for (const auto& [d, i] : found) indexes.push_back(i);
  return indexes;
}

// Lua arrays start at 1, so the nearest creature, found[0], is entry 1; with no match the table is
// empty.
int WorldCreatures(lua_State* L) {
  const std::vector<int> found = FindCreatures(ReadCreatureFilter(L));
  lua_createtable(L, static_cast<int>(found.size()), 0);
  for (std::size_t i = 0; i < found.size(); ++i) {
    PushCreature(L, found[i]);
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  return 1;
}

int WorldNearest(lua_State* L) {
  const std::vector<int> found = FindCreatures(ReadCreatureFilter(L));
  if (found.empty()) {
    lua_pushnil(L);
  } else {
    PushCreature(L, found.front());
  }
  return 1;
}

// No argument takes devworld's own count of the living, while an empty table still goes through
// the filter.
int WorldCount(lua_State* L) {
  if (lua_isnoneornil(L, 1)) {
    lua_pushinteger(L, devworld::CountLivingCreatures());
    return 1;
  }
  lua_pushinteger(L, static_cast<lua_Integer>(FindCreatures(ReadCreatureFilter(L)).size()));
  return 1;
}

}  // namespace Scripts
