// The group library and the Group object: herds, packs and groups of the
// population system as id-keyed objects. As in the zone library, C++
// records live in scopes that end before a Lua error is raised, and a
// group is looked up again by its id after every call that can run a
// script's finalizer.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Game/CharactersManager.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/World/ZoneLibrary.h"
#include "Port/World/World3.h"

namespace Scripts {

namespace {

// Gives scripts a Group object and a group table for making, finding, reading and steering groups
// of creatures. The userdata is read as a plain id, and the handlers turn that id into a record
// through world3::FindGroup at the moment of use, so a handle may outlive its group. Reads go
// through GroupIndex, which tries the method table stored in the registry under this key and then
// the named fields; writes go through GroupNewIndex. Option tables for create and set travel as
// JSON text through ReadGroupOptions into a GroupSpec. RegisterGroupType has to fill the registry
// table before g:add and the other methods can be found.
constexpr const char* kGroupMethods = "veld.group.methods";

[[noreturn]] void RaiseGoneGroup(lua_State* L, int id) {
  luaL_error(L, "group #%d no longer exists (disbanded, a new hunt, or the scripts were reloaded); test g.valid first",
             id);
  // luaL_error does not return, but it is declared as returning int; the abort lets this function
  // keep its noreturn promise to the compiler.
  std::abort();
}

// Checks the userdata type and not whether the group still exists, so that g.valid, g.id and
// tostring(g) can work on a group that is gone.
int CheckGroupId(lua_State* L, int arg) {
  return static_cast<const ObjectId*>(luaL_checkudata(L, arg, kGroupType))->id;
}

// The answer holds for this moment. A caller that then reads arguments or pushes values may run a
// script, and has to call FindGroup again before it touches the record.
int CheckLiveGroupId(lua_State* L) {
  const int id = CheckGroupId(L, 1);
  if (!world3::FindGroup(id)) RaiseGoneGroup(L, id);
  return id;
}

// The members' slots, leader first (a slot not in use pushes nil).
// Whether the member's slot still holds the creature that joined: a slot
// reused by another creature is no member.
bool IsSameCreature(const world3::GroupMember& m) {
  const CharactersManager* cm = CharactersManager::GetInstance();
  // The stored index is tested against the current count before the array is read; a member whose
  // slot lies outside it counts as gone.
  if (!cm || m.index < 0 || m.index >= cm->m_charactersCount) return false;
  const Character& c = cm->m_characters[m.index];
  // The type alone is not enough: if the member in slot 4 had serial 7 and a creature of the same
  // type with serial 12 now uses that slot, the serial tells them apart.
  return c.inUse && c.cType == m.type && c.serial == m.serial;
}

// Keeps the order of g.members and skips records whose creature is gone. It makes no Lua call, so
// the group reference stays good throughout.
void MemberSlots(const world3::Group& g, IdList& slots) {
  for (const world3::GroupMember& m : g.members) {
    if (IsSameCreature(m)) slots.Add(m.index);
  }
}

int GroupIndex(lua_State* L) {
  const int id = CheckGroupId(L, 1);
  // Methods are tried before fields, so a method hides a field of the same name. They are handed
  // out for a gone group too; the error then comes when the method is called.
  if (lua_getfield(L, LUA_REGISTRYINDEX, kGroupMethods) == LUA_TTABLE) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, -2) != LUA_TNIL) return 1;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  // A key that is not a string matches no field and ends as nil. Testing the type first also keeps
  // lua_tostring from converting a number key in place.
  const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "";
  if (std::strcmp(key, "valid") == 0) {
    lua_pushboolean(L, world3::FindGroup(id) != nullptr);
    return 1;
  }
  if (std::strcmp(key, "id") == 0) {
    lua_pushinteger(L, id);
    return 1;
  }
  // From here on the fields need the record, so reading one of a gone group raises, an unknown
  // name included; valid and id were answered above without it.
  const world3::Group* g = world3::FindGroup(id);
  if (!g) RaiseGoneGroup(L, id);
  if (std::strcmp(key, "kind") == 0) {
    lua_pushstring(L, world3::GroupKindName(g->kind));
  } else if (std::strcmp(key, "name") == 0) {
    lua_pushstring(L, g->name.c_str());
  } else if (std::strcmp(key, "size") == 0) {
    // Counts the stored records, those whose creature has left its slot included, so it can be
    // larger than #g.members.
    lua_pushinteger(L, static_cast<lua_Integer>(g->members.size()));
  } else if (std::strcmp(key, "rule") == 0) {
    if (g->rule.empty()) {
      lua_pushnil(L);
    } else {
      lua_pushstring(L, g->rule.c_str());
    }
  } else if (std::strcmp(key, "state") == 0) {
    lua_pushstring(L, world3::GroupMoodName(g->mood));
  } else if (std::strcmp(key, "leader") == 0) {
    // The leader is the front record. When its creature is gone the answer is nil; the next member
    // is not put forward here.
    if (g->members.empty() || !IsSameCreature(g->members.front())) {
      lua_pushnil(L);
    } else {
      PushCreature(L, g->members.front().index);
    }
  } else if (std::strcmp(key, "target") == 0) {
    // Outside mood 3 the target fields are not read. Within it the hunter flag is tested first,
    // because target is used as a creature index only when the flag is off.
    if (g->mood != 3) {
      lua_pushnil(L);
    } else if (g->targetIsHunter) {
      lua_pushliteral(L, "hunter");
    } else {
      PushCreature(L, g->target);
    }
  } else if (std::strcmp(key, "members") == 0) {
    // The slots are copied out before the first push, since making creature objects can run a
    // finalizer that changes the group; g is not used after this copy.
    IdList slots;
    MemberSlots(*g, slots);
    lua_createtable(L, slots.count, 0);
    int n = 0;
    for (int i = 0; i < slots.count; ++i) {
      PushCreature(L, slots.items[i]);
      // A nil is dropped without raising n, so the array has no holes: if the second of three
      // slots pushes nil, the first and third land at 1 and 2.
      if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        continue;
      }
      lua_rawseti(L, -2, ++n);
    }
  } else if (std::strcmp(key, "formation") == 0) {
    lua_pushstring(L, world3::FormationName(g->formation));
  } else if (std::strcmp(key, "territory") == 0) {
    if (g->territory.empty()) {
      lua_pushnil(L);
    } else {
      lua_pushstring(L, g->territory.c_str());
    }
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int GroupNewIndex(lua_State* L) {
  const int id = CheckLiveGroupId(L);
  // luaL_tolstring may call a __tostring of the key, which is script code. It leaves the text on
  // the stack, which keeps key valid, and the new value stays at index 3.
  const char* key = luaL_tolstring(L, 2, nullptr);
  if (std::strcmp(key, "leader") == 0) {
    const int c = CheckCreature(L, 3);
    // A creature outside this group joins it first, and only then is made leader. One that is
    // already a member skips the join, so a refusal by AddGroupMember cannot block its promotion.
    if (world3::GroupOfCharacter(c) != id && !world3::AddGroupMember(id, c)) {
      return luaL_error(L, "g.leader: creature #%d cannot join (dead, or the hunter)", c);
    }
    world3::SetGroupLeader(id, c);
  } else if (std::strcmp(key, "formation") == 0) {
    const char* text = luaL_checkstring(L, 3);
    int formation = -1;
    // "none" is handled here and stored as 5 without going through ParseFormation; other texts
    // have to pass the parser.
    if (std::strcmp(text, "none") == 0) {
      formation = 5;
    } else if (!world3::ParseFormation(text, formation)) {
      return luaL_error(L, "g.formation: \"%s\" (loose, line, column, wedge, circle, free)", text);
    }
    world3::Group* g = world3::FindGroup(id);
    if (!g) RaiseGoneGroup(L, id);
    g->formation = formation;
  } else if (std::strcmp(key, "territory") == 0) {
    const char* name = nullptr;
    if (lua_isnil(L, 3)) {
      name = "";
    } else if (luaL_testudata(L, 3, kZoneType)) {
      const world3::Zone* zone = ToZone(L, 3);
      if (!zone) return luaL_error(L, "g.territory: a Zone, a zone name or nil");
      // The zone's name is copied into a Lua string that stays on the stack, so name remains valid
      // even if the push runs a finalizer that removes the zone.
      lua_pushstring(L, zone->name.c_str());
      name = lua_tostring(L, -1);
    } else if (lua_type(L, 3) == LUA_TSTRING) {
      // A territory names a zone: a name that finds none would leave the
      // group without a home for good.
      name = lua_tostring(L, 3);
      if (!world3::FindZoneByName(name)) return luaL_error(L, "g.territory: no zone \"%s\"", name);
    } else {
      return luaL_error(L, "g.territory: a Zone, a zone name or nil");
    }
    // Looked up after the pushes and checks above, which may have run script code; from here to
    // the end of the branch no Lua call is made.
    world3::Group* g = world3::FindGroup(id);
    if (!g) RaiseGoneGroup(L, id);
    g->territory = name;
    // The stored home point belonged to the earlier territory, so it is dropped with every change,
    // setting nil included.
    g->hasHomePoint = false;
  } else if (std::strcmp(key, "name") == 0) {
    const char* name = luaL_checkstring(L, 3);
    world3::Group* g = world3::FindGroup(id);
    if (!g) RaiseGoneGroup(L, id);
    g->name = name;
  } else {
    return luaL_error(L, "g.%s cannot be set (g:set{...} changes the behaviour options)", key);
  }
  return 0;
}

int GroupToString(lua_State* L) {
  const int id = CheckGroupId(L, 1);
  const world3::Group* g = world3::FindGroup(id);
  // A gone group gives a text instead of an error, so printing an old handle works.
  if (!g) {
    lua_pushfstring(L, "Group #%d (gone)", id);
  } else {
    lua_pushfstring(L, "Group #%d %s (%d, %s)", id, world3::GroupKindName(g->kind), static_cast<int>(g->members.size()),
                    world3::GroupMoodName(g->mood));
  }
  return 1;
}

int GroupAdd(lua_State* L) {
  const int id = CheckLiveGroupId(L);
  lua_pushboolean(L, world3::AddGroupMember(id, CheckCreature(L, 2)));
  return 1;
}

int GroupRemove(lua_State* L) {
  const int id = CheckLiveGroupId(L);
  const int c = ToCreature(L, 2);
  // A negative index from ToCreature answers false here and is not passed on to the world code.
  lua_pushboolean(L, c >= 0 && world3::RemoveGroupMember(id, c));
  return 1;
}

int GroupHas(lua_State* L) {
  const int id = CheckLiveGroupId(L);
  const int c = ToCreature(L, 2);
  lua_pushboolean(L, c >= 0 && world3::GroupOfCharacter(c) == id);
  return 1;
}

int GroupSet(lua_State* L) {
  const int id = CheckLiveGroupId(L);
  luaL_checktype(L, 2, LUA_TTABLE);
  // Noted before the conversion because the settings start out with the group's present prey,
  // which has to be cleared when the script names a new list.
  const bool newPrey = lua_getfield(L, 2, "prey") != LUA_TNIL;
  lua_pop(L, 1);
  std::size_t size = 0;
  const char* json = TableToJson(L, 2, &size, "g:set");
  // A plain array outside the block: it carries the message past the end of the C++ records and
  // needs no destructor when the error is raised.
  char failure[1024] = "";
  bool failed = false, gone = false;
  {
    const world3::Group* g = world3::FindGroup(id);
    if (!g) {
      gone = true;
    } else {
      // Starts from the group's current settings, so options the script leaves out keep their
      // values. With prey a and b, g:set{prey={"c"}} empties the list before parsing, while a
      // table without prey keeps both.
      world3::GroupSpec settings = world3::GroupSettings(*g);
      if (newPrey) settings.prey.clear();
      failed = !ReadGroupOptions(json, size, settings, failure);
      // Reading the options can log a warning, so the group is found again before the settings are
      // applied. On a failed reading the copy is discarded and the group stays as it was.
      world3::Group* live = world3::FindGroup(id);
      if (!live) {
        gone = true;
      } else if (!failed) {
        world3::ApplyGroupSettings(*live, settings);
      }
    }
  }
  if (gone) RaiseGoneGroup(L, id);
  if (failed) return luaL_error(L, "group: %s", failure);
  return 0;
}

int GroupAlert(lua_State* L) {
  const int id = CheckLiveGroupId(L);
  bool hunter = false;
  // A target is a pair: a creature index, and a flag saying that the hunter is meant instead.
  // GroupFlee and GroupHunt pass on the same pair.
  const int threat = CheckTarget(L, &hunter);
  world3::AlertGroup(id, threat, hunter, "script");
  return 0;
}

int GroupFlee(lua_State* L) {
  const int id = CheckLiveGroupId(L);
  bool hunter = false;
  const int threat = CheckTarget(L, &hunter);
  world3::MakeGroupFlee(id, threat, hunter);
  return 0;
}

int GroupHunt(lua_State* L) {
  const int id = CheckLiveGroupId(L);
  bool hunter = false;
  const int target = CheckTarget(L, &hunter);
  world3::MakeGroupHunt(id, target, hunter);
  return 0;
}

int GroupCalm(lua_State* L) {
  world3::CalmGroup(CheckLiveGroupId(L));
  return 0;
}

int GroupMoveTo(lua_State* L) {
  const int id = CheckLiveGroupId(L);
  // A point that is no finite float would never be reached.
  float point[2] = {0, 0};
  for (int i = 0; i < 2; ++i) point[i] = static_cast<float>(UsableNumber(L, 2 + i, "g:moveTo"));
  world3::MoveGroupTo(id, point[0], point[1]);
  return 0;
}

int GroupCenter(lua_State* L) {
  // Needs no second test for null: nothing runs between the check inside CheckLiveGroupId and this
  // lookup.
  const world3::Group* g = world3::FindGroup(CheckLiveGroupId(L));
  float x = 0, z = 0;
  g->GetCentre(x, z);
  lua_pushnumber(L, x);
  lua_pushnumber(L, z);
  return 2;
}

int GroupSlot(lua_State* L) {
  const int id = CheckLiveGroupId(L);
  const int c = CheckCreature(L, 2);
  float x = 0, z = 0;
  const world3::Group* g = world3::FindGroup(id);
  if (!g) RaiseGoneGroup(L, id);
  // Without a slot for this creature no values are returned, so both variables of local x, z =
  // g:slot(c) become nil.
  if (!g->GetSlot(c, x, z)) return 0;
  lua_pushnumber(L, x);
  lua_pushnumber(L, z);
  return 2;
}

int GroupDisband(lua_State* L) {
  world3::DisbandGroup(CheckLiveGroupId(L));
  return 0;
}

// ---- the group library ----

int PushGroupOrNil(lua_State* L, int id) {
  if (id >= 0 && world3::FindGroup(id)) {
    PushObject(L, kGroupCache, kGroupType, id);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int GroupCreate(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 1);
  int kind = 0;
  const int kindType = lua_getfield(L, 1, "kind");
  // A kind of another type, or none, leaves kind at 0. The number case converts the copy on the
  // stack, not the value in the script's table.
  if (kindType == LUA_TSTRING || kindType == LUA_TNUMBER) {
    const char* text = lua_tostring(L, -1);
    if (!world3::ParseGroupKind(text, kind)) return luaL_error(L, "group.create: kind \"%s\" (herd, pack or group)", text);
  }
  lua_pop(L, 1);
  std::size_t size = 0;
  const char* json = TableToJson(L, 1, &size, "group.create");
  const int owner = ScriptOwner();
  int mine = 0;
  // Groups are counted by owner before anything is made. The temporary list ends with the loop, so
  // no vector is alive when the limit error is raised.
  for (const world3::Group* g : world3::ListGroups()) mine += g->owner == owner ? 1 : 0;
  if (mine >= kMaxGroupsPerMod) {
    return luaL_error(L, "group.create: %d groups of this mod already; no more can be made", kMaxGroupsPerMod);
  }
  char failure[1024] = "";
  bool failed = false;
  int id = -1;
  {
    world3::GroupSpec settings;
    settings.kind = kind;
    failed = !ReadGroupOptions(json, size, settings, failure);
    if (!failed) id = world3::CreateGroup(settings, owner, std::string());
  }
  if (failed) return luaL_error(L, "group: %s", failure);
  if (lua_getfield(L, 1, "leader") != LUA_TNIL) {
    // Joins before the members, because g.leader reads the front of the member list. A value that
    // is no creature is skipped without an error, as are such entries of members.
    const int leader = ToCreature(L, -1);
    if (leader >= 0) world3::AddGroupMember(id, leader);
  }
  lua_pop(L, 1);
  if (lua_getfield(L, 1, "members") == LUA_TTABLE) {
    // The raw length: a __len cannot make the walk longer than the array.
    const lua_Unsigned n = lua_rawlen(L, -1);
    for (lua_Unsigned i = 1; i <= n; ++i) {
      lua_rawgeti(L, -1, static_cast<lua_Integer>(i));
      const int member = ToCreature(L, -1);
      if (member >= 0) world3::AddGroupMember(id, member);
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  const int nameType = lua_getfield(L, 1, "name");
  if (nameType == LUA_TSTRING || nameType == LUA_TNUMBER) {
    const char* name = lua_tostring(L, -1);
    // Reading the table's fields can run script code that disbands the new group, so it is found
    // again here, after the text has been converted. If it is gone, the call returns nil.
    if (world3::Group* g = world3::FindGroup(id)) g->name = name;
  }
  lua_pop(L, 1);
  return PushGroupOrNil(L, id);
}

int GroupOf(lua_State* L) {
  const int c = ToCreature(L, 1);
  return PushGroupOrNil(L, c >= 0 ? world3::GroupOfCharacter(c) : -1);
}

int GroupGet(lua_State* L) {
  // The type is tested exactly, so group.get("12") looks for a group named 12 and group.get(12)
  // for the id. When several groups share a name, the first in the list wins.
  if (lua_type(L, 1) == LUA_TSTRING) {
    const char* name = lua_tostring(L, 1);
    int found = -1;
    for (const world3::Group* g : world3::ListGroups()) {
      if (g->name == name) {
        found = g->id;
        break;
      }
    }
    return PushGroupOrNil(L, found);
  }
  const lua_Integer id = luaL_checkinteger(L, 1);
  // The range is tested before the cast: 4294967297 would otherwise shrink to 1 and find an
  // unrelated group.
  return PushGroupOrNil(L, id < 0 || id > 2147483647 ? -1 : static_cast<int>(id));
}

int GroupList(lua_State* L) {
  // The ids go into the array part of the answer first (no allocation
  // there), then each is replaced by its object: no C++ list is alive
  // while objects are made.
  const int count = static_cast<int>(world3::ListGroups().size());
  lua_createtable(L, count, 0);
  const int list = lua_gettop(L);
  int ids = 0;
  {
    const std::vector<world3::Group*> groups = world3::ListGroups();
    for (const world3::Group* g : groups) {
      // Creating the table can run a finalizer that adds groups, so the second listing may be
      // longer than count; stopping here keeps the writes inside the reserved array part.
      if (ids >= count) break;
      lua_pushinteger(L, g->id);
      lua_rawseti(L, list, ++ids);
    }
  }
  int n = 0;
  for (int i = 1; i <= ids; ++i) {
    lua_rawgeti(L, list, i);
    const int id = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    if (!world3::FindGroup(id)) continue;  // a finalizer disbanded it meanwhile
    PushObject(L, kGroupCache, kGroupType, id);
    // n cannot pass i, so no id is overwritten before it is read. With ids 3, 5, 8 and group 5
    // gone, the objects land at 1 and 2, and the loop below clears 3.
    lua_rawseti(L, list, ++n);
  }
  for (int i = n + 1; i <= ids; ++i) {
    lua_pushnil(L);
    lua_rawseti(L, list, i);
  }
  return 1;
}

}  // namespace

// On failure the message is copied into the caller's buffer, cut to 1023 characters if longer, so
// the caller can raise it once its own C++ records are gone. On success a message left by the
// parser is a warning and goes to the log.
bool ReadGroupOptions(const char* json, std::size_t size, world3::GroupSpec& settings, char (&failure)[1024]) {
  std::string message;
  if (!world3::ParseGroupText(std::string(json, size), settings, message)) {
    std::snprintf(failure, sizeof failure, "%s", message.c_str());
    return false;
  }
  if (!message.empty()) Log(CurrentMod(), "group: " + message, true);
  return true;
}

void RegisterGroupType(lua_State* L) {
  luaL_newmetatable(L, kGroupType);
  static const luaL_Reg kGroupMeta[] = {{"__index", GroupIndex},
                                        {"__newindex", GroupNewIndex},
                                        {"__tostring", GroupToString},
                                        {"__eq", ObjectEqual},
                                        {nullptr, nullptr}};
  luaL_setfuncs(L, kGroupMeta, 0);
  // With __metatable set, getmetatable(g) gives false and setmetatable raises, so scripts cannot
  // reach or swap these handlers by those calls.
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
  static const luaL_Reg kMethods[] = {{"add", GroupAdd},       {"remove", GroupRemove}, {"has", GroupHas},
                                      {"set", GroupSet},       {"alert", GroupAlert},   {"flee", GroupFlee},
                                      {"hunt", GroupHunt},     {"calm", GroupCalm},     {"moveTo", GroupMoveTo},
                                      {"center", GroupCenter}, {"slot", GroupSlot},     {"disband", GroupDisband},
                                      {nullptr, nullptr}};
  luaL_newlib(L, kMethods);
  // Kept in the registry apart from the metatable, since __index is a function and has to fetch
  // the methods itself.
  lua_setfield(L, LUA_REGISTRYINDEX, kGroupMethods);
}

void RegisterGroupLibrary(lua_State* L) {
  static const luaL_Reg kLibrary[] = {
      {"create", GroupCreate}, {"of", GroupOf}, {"get", GroupGet}, {"list", GroupList}, {nullptr, nullptr}};
  // Leaves the new table on top of the stack, where RegisterLibrary is called with just the name.
  luaL_newlib(L, kLibrary);
  RegisterLibrary(L, "group");
}

}  // namespace Scripts
