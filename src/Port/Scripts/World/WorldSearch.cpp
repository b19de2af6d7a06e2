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
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/World/World.h"

namespace Scripts {

namespace {

// Creatures of this cType are the hunter's own figure; FindCreatures skips them whatever the
// filter says.
constexpr int kHunterType = 6;

// Unlike lua_isnumber this turns down numeric text, so x = "10" sets no centre, while radius =
// "500" is still read as 500.
bool IsNumber(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }

}  // namespace

CreatureFilter ReadCreatureFilter(lua_State* L) {
  CreatureFilter f;
  const int type = lua_type(L, 1);
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    f.species = SpeciesArg(L, 1);
    return f;
  }
  if (type != LUA_TTABLE) return f;
  lua_getfield(L, 1, "species");
  // The index is given as the absolute stack top, where getfield has just left the value, since
  // SpeciesArg takes an argument position.
  if (!lua_isnil(L, -1)) f.species = SpeciesArg(L, lua_gettop(L));
  lua_getfield(L, 1, "dead");
  f.dead = lua_toboolean(L, -1) != 0;
  lua_getfield(L, 1, "all");
  f.all = lua_toboolean(L, -1) != 0;
  // A number no float holds, or a team no team is, is refused: NaN as a
  // radius would keep every creature, 2^40 as a team team 0's.
  lua_getfield(L, 1, "radius");
  if (lua_isnumber(L, -1)) {
    const double radius = lua_tonumber(L, -1);
    CheckNumberOf(L, radius, "filter.radius", Data::NumberKind::kFloat, Data::kNoBound, Data::kNoBound);
    f.radius = static_cast<float>(radius);
  }
  lua_getfield(L, 1, "x");
  lua_getfield(L, 1, "z");
  // The centre needs both coordinates as numbers; with only one of them the point is ignored and
  // FindCreatures falls back to the hunter or 0, 0.
  if (IsNumber(L, -2) && IsNumber(L, -1)) {
    f.hasPoint = true;
    f.x = static_cast<float>(NumberAt(L, -2, "filter.x", Data::kNoBound, Data::kNoBound));
    f.z = static_cast<float>(NumberAt(L, -1, "filter.z", Data::kNoBound, Data::kNoBound));
  }
  lua_getfield(L, 1, "team");
  if (IsNumber(L, -1)) {
    const double team = lua_tonumber(L, -1);
    CheckNumberOf(L, team, "filter.team", Data::NumberKind::kInt32, Data::kNoBound, Data::kNoBound);
    f.team = static_cast<int>(team);
  }
  // One value for each field read above: species, dead, all, radius, x, z and team. Another field
  // read here needs this count raised with it.
  lua_pop(L, 7);
  return f;
}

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
  // The clamp keeps the loop inside the slot arrays should the count ever exceed kMaxCharacters.
  const int count = std::min(cm->m_charactersCount, kMaxCharacters);
  std::vector<std::pair<float, int>> found;
  for (int i = 0; i < count; ++i) {
    const Character& c = cm->m_characters[i];
    if (!c.inUse || c.cType == kHunterType || c.cType < 0) continue;
    // A slot the tools freed is no creature to hand out.
    if (devworld::Rows[i].removed) continue;
    // With dead = false a living creature compares true == false and stays; with dead = true it
    // compares true == true and is dropped. With all set the test is not made.
    if (!f.all && CreatureAlive(c) == f.dead) continue;
    if (f.species >= 0 && c.cType != f.species) continue;
    if (f.team != -1000 && devworld::GetTeam(i) != f.team) continue;
    // The distance is flat: height plays no part.
    const float d = std::sqrt((c.pos.x - cx) * (c.pos.x - cx) + (c.pos.z - cz) * (c.pos.z - cz));
    // The limit itself is inside: radius 500 keeps a creature at exactly 500, and radius 0 keeps
    // only those on the centre.
    if (f.radius >= 0 && d > f.radius) continue;
    found.emplace_back(d, i);
  }
  // Pairs compare by distance first and slot second, so (120, 7), (120, 3), (80, 9) come out as
  // slots 9, 3, 7.
  std::sort(found.begin(), found.end());
  std::vector<int> indexes;
  indexes.reserve(found.size());
  for (const auto& [d, i] : found) indexes.push_back(i);
  return indexes;
}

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

int WorldCount(lua_State* L) {
  // Without an argument the developer tools' own count answers. An empty table {} takes the filter
  // path below with its defaults: living, every species, every team, no limit.
  if (lua_isnoneornil(L, 1)) {
    lua_pushinteger(L, devworld::CountLivingCreatures());
    return 1;
  }
  lua_pushinteger(L, static_cast<lua_Integer>(FindCreatures(ReadCreatureFilter(L)).size()));
  return 1;
}

}  // namespace Scripts
