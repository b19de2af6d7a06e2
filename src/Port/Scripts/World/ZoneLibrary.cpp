// The zone library and the Zone and Group objects' shared scheme: one
// cached userdata per id, looked up again on every use.
//
// Lua errors leave these functions by longjmp: C++ records (a zone being
// read, its message) live in scopes that end before anything is raised, and
// no pointer into the zone map is kept across a call that can run a
// script's finalizer (every allocating Lua call): the id is kept and the
// zone looked up again.
#include "Port/Scripts/World/ZoneLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "Game/CharactersManager.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Json.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/World/World3.h"

namespace Scripts {

namespace {

// Registry key of the method table. RegisterZones stores it and ZoneIndex reads it on each access.
constexpr const char* kZoneMethods = "veld.zone.methods";

// Any kind besides circle, box and polygon reads as "map".
const char* KindText(int kind) {
  switch (kind) {
    case world3::kZoneCircle:
      return "circle";
    case world3::kZoneBox:
      return "box";
    case world3::kZonePolygon:
      return "polygon";
    default:
      return "map";
  }
}

// The message gives the id because the name went with the zone.
[[noreturn]] void RaiseGoneZone(lua_State* L, int id) {
  luaL_error(L, "zone #%d no longer exists (removed, or the scripts were reloaded); test z.valid first", id);
  // luaL_error does not return, but its declaration does not say so; the abort keeps the noreturn
  // promise for the compiler.
  std::abort();
}

// The id of the Zone argument (the standard type error otherwise).
int CheckZoneId(lua_State* L, int arg) {
  return static_cast<const ObjectId*>(luaL_checkudata(L, arg, kZoneType))->id;
}

// The id of the Zone argument whose zone exists; raises otherwise.
int CheckLiveZoneId(lua_State* L) {
  const int id = CheckZoneId(L, 1);
  if (!world3::FindZone(id)) RaiseGoneZone(L, id);
  return id;
}

// A number argument that must be finite as a float.
float FiniteFloat(lua_State* L, int arg, const char* what) { return static_cast<float>(UsableNumber(L, arg, what)); }

// Answers z.key in a fixed order: methods first, then valid and id, which work for a gone zone
// too, then the fields, which raise when the zone is gone. A method is therefore still found on a
// gone zone, and it is the method that raises or not. Returning with other values below the result
// is fine, as Lua takes only the top one.
int ZoneIndex(lua_State* L) {
  const int id = CheckZoneId(L, 1);
  if (lua_getfield(L, LUA_REGISTRYINDEX, kZoneMethods) == LUA_TTABLE) {
    lua_pushvalue(L, 2);
    if (lua_rawget(L, -2) != LUA_TNIL) return 1;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  const char* key = lua_tostring(L, 2);
  // lua_tostring has already turned a number key into text in place, so z[1] is looked up as "1"
  // and ends at nil below. Keys of other types, such as true or a table, end here.
  if (!key || lua_type(L, 2) != LUA_TSTRING) {
    if (!world3::FindZone(id)) RaiseGoneZone(L, id);
    lua_pushnil(L);
    return 1;
  }
  if (std::strcmp(key, "valid") == 0) {
    lua_pushboolean(L, world3::FindZone(id) != nullptr);
    return 1;
  }
  if (std::strcmp(key, "id") == 0) {
    lua_pushinteger(L, id);
    return 1;
  }
  const world3::Zone* zone = world3::FindZone(id);
  if (!zone) RaiseGoneZone(L, id);
  // x, z and radius exist on circles only; on a box or polygon they fall through to nil.
  const bool circle = zone->kind == world3::kZoneCircle;
  // Each branch uses the zone pointer for one push and never again, so a finalizer started by that
  // push cannot leave a stale pointer in use.
  if (std::strcmp(key, "name") == 0) {
    lua_pushstring(L, zone->name.c_str());
  } else if (std::strcmp(key, "kind") == 0) {
    lua_pushstring(L, KindText(zone->kind));
  } else if (std::strcmp(key, "mod") == 0) {
    lua_pushstring(L, zone->mod.c_str());
  } else if (std::strcmp(key, "x") == 0 && circle) {
    lua_pushnumber(L, zone->x);
  } else if (std::strcmp(key, "z") == 0 && circle) {
    lua_pushnumber(L, zone->z);
  } else if (std::strcmp(key, "radius") == 0 && circle) {
    lua_pushnumber(L, zone->radius);
  } else if (std::strcmp(key, "active") == 0) {
    lua_pushboolean(L, zone->AppliesToMap());
  } else if (std::strcmp(key, "hunterInside") == 0) {
    lua_pushboolean(L, zone->hunterInside);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int ZoneNewIndex(lua_State* L) {
  const int id = CheckLiveZoneId(L);
  // luaL_tolstring gives text for a key of any type, so the error can name it. The text is pushed
  // above the arguments and the new value stays at index 3.
  const char* key = luaL_tolstring(L, 2, nullptr);
  if (std::strcmp(key, "x") != 0 && std::strcmp(key, "z") != 0 && std::strcmp(key, "radius") != 0) {
    return luaL_error(L, "zone.%s cannot be set (x, z and radius of a circle can)", key);
  }
  // The longest allowed key gives "zone.radius", 11 characters and the terminator, which fits the
  // 16.
  char what[16];
  std::snprintf(what, sizeof what, "zone.%s", key);
  SetCircleField(L, id, key, 3, what);
  return 0;
}

// Does not raise for a gone zone, so a stale object can still be printed.
int ZoneToString(lua_State* L) {
  const int id = CheckZoneId(L, 1);
  const world3::Zone* zone = world3::FindZone(id);
  if (!zone) {
    lua_pushfstring(L, "Zone #%d (gone)", id);
  } else {
    lua_pushfstring(L, "Zone %s (%s)", zone->name.c_str(), KindText(zone->kind));
  }
  return 1;
}

int ZoneContains(lua_State* L) {
  const int id = CheckLiveZoneId(L);
  const float x = FiniteFloat(L, 2, "z:contains");
  const float z = FiniteFloat(L, 3, "z:contains");
  // The height is optional. Without it Contains is told so by hasY, and the 0 passed for y is only
  // a filler.
  const bool hasY = lua_isnumber(L, 4) != 0;
  const float y = hasY ? static_cast<float>(NumberAt(L, 4, "z:contains", Data::kNoBound, Data::kNoBound)) : 0.0f;
  const world3::Zone* zone = world3::FindZone(id);
  // A zone that does not apply to the current map contains nothing.
  lua_pushboolean(L, zone->AppliesToMap() && zone->Contains(x, z, y, hasY));
  return 1;
}

// Shared by z:creatures and z:count. The filter is read before the zone is looked up, because
// reading it makes Lua calls that could remove the zone; a pointer taken earlier might then
// dangle.
std::vector<int> CreaturesOfZoneArgument(lua_State* L) {
  const int id = CheckLiveZoneId(L);
  const ZoneCreatureFilter filter = ReadZoneCreatureFilter(L);
  const world3::Zone* zone = world3::FindZone(id);
  if (!zone) RaiseGoneZone(L, id);
  return ZoneCreatures(*zone, filter);
}

int ZoneCreaturesMethod(lua_State* L) {
  IdList found;
  // The returned vector lives only as long as this loop. It is gone before createtable and
  // PushCreature, which can raise and would jump past its destructor.
  for (int slot : CreaturesOfZoneArgument(L)) found.Add(slot);
  lua_createtable(L, found.count, 0);
  for (int i = 0; i < found.count; ++i) {
    PushCreature(L, found.items[i]);
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  return 1;
}

int ZoneCount(lua_State* L) {
  // The vector is a temporary that ends with this statement, before anything is pushed.
  const std::size_t count = CreaturesOfZoneArgument(L).size();
  lua_pushinteger(L, static_cast<lua_Integer>(count));
  return 1;
}

// Argument 1 is the zone itself, so the options are read from argument 2.
int ZoneRandomPoint(lua_State* L) { return RandomPoint(L, CheckLiveZoneId(L), 2); }

int ZoneCenter(lua_State* L) {
  const world3::Zone* zone = world3::FindZone(CheckLiveZoneId(L));
  float x = 0, z = 0;
  // The centre is copied out before the first push and the zone pointer is not needed afterwards.
  zone->GetCentre(x, z);
  lua_pushnumber(L, x);
  lua_pushnumber(L, z);
  return 2;
}

int ZoneBounds(lua_State* L) {
  const world3::Zone* zone = world3::FindZone(CheckLiveZoneId(L));
  float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
  zone->GetBounds(minX, minZ, maxX, maxZ);
  // The results are the low corner, then the high corner: minX, minZ, maxX, maxZ.
  lua_pushnumber(L, minX);
  lua_pushnumber(L, minZ);
  lua_pushnumber(L, maxX);
  lua_pushnumber(L, maxZ);
  return 4;
}

int ZoneRemoveMethod(lua_State* L) {
  const int id = CheckZoneId(L, 1);
  // The id is only type-checked above, so removing a zone twice gives false the second time and no
  // error.
  lua_pushboolean(L, world3::FindZone(id) && world3::RemoveZone(id));
  return 1;
}

int ZoneSet(lua_State* L) {
  const int id = CheckLiveZoneId(L);
  luaL_checktype(L, 2, LUA_TTABLE);
  // Drops extra arguments, so the table is at 2 and the loop's key always lands at 3.
  lua_settop(L, 2);
  lua_pushnil(L);
  while (lua_next(L, 2) != 0) {
    // The type must be tested before lua_tostring, which would turn a number key into text in
    // place and confuse the next lua_next.
    if (lua_type(L, -2) != LUA_TSTRING) return luaL_error(L, "z:set: the keys are x, z and radius");
    const char* key = lua_tostring(L, -2);
    if (std::strcmp(key, "x") != 0 && std::strcmp(key, "z") != 0 && std::strcmp(key, "radius") != 0) {
      return luaL_error(L, "z:set: %s cannot be set (x, z and radius of a circle can)", key);
    }
    // The value is on top of the stack and is passed by absolute index. The pop after it leaves
    // the key, which lua_next needs to go on.
    SetCircleField(L, id, key, lua_gettop(L), "z:set");
    lua_pop(L, 1);
  }
  return 0;
}

// ---- the zone library ----

// The zone of a zone.get/zone.remove argument: an object or a name.
world3::Zone* ZoneArgument(lua_State* L) { return lua_type(L, 1) == LUA_TNUMBER ? nullptr : ToZone(L, 1); }

int ZoneCreate(lua_State* L) {
  std::size_t size = 0;
  // The JSON string stays on the stack top, which keeps the pointer good while CreateZoneFromJson
  // reads it.
  const char* json = TableToJson(L, 1, &size, "zone.create");
  return CreateZoneFromJson(L, json, size);
}
// This and the next three share one reader; the kind chooses the layout of the positional
// arguments and the label in errors.
int ZoneCircle(lua_State* L) { return ReadZoneShape(L, "circle"); }
int ZoneBox(lua_State* L) { return ReadZoneShape(L, "box"); }
int ZonePolygon(lua_State* L) { return ReadZoneShape(L, "polygon"); }
int ZoneTerrain(lua_State* L) { return ReadZoneShape(L, "terrain"); }

int ZoneGet(lua_State* L) {
  // A number or an unknown name finds no zone and gives nil, as does the object of a zone that is
  // gone.
  const world3::Zone* zone = ZoneArgument(L);
  if (!zone) {
    lua_pushnil(L);
  } else {
    PushObject(L, kZoneCache, kZoneType, zone->id);
  }
  return 1;
}

// Pushes the objects of the zone ids as an array.
int PushZoneArray(lua_State* L, const IdList& ids) {
  lua_createtable(L, ids.count, 0);
  int n = 0;
  for (int i = 0; i < ids.count; ++i) {
    const int id = ids.items[i];
    if (!world3::FindZone(id)) continue;  // a finalizer removed it meanwhile
    PushObject(L, kZoneCache, kZoneType, id);
    // n counts only the objects stored, so the array has no holes: of ids 4, 5, 6 with 5 gone, 4
    // lands at 1 and 6 at 2.
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

int ZoneList(lua_State* L) {
  IdList ids;
  // Ids are collected before any Lua call. Pushing objects allocates, and a finalizer run by that
  // could change the zones while they were being walked.
  for (const world3::Zone* zone : world3::ListZones()) ids.Add(zone->id);
  return PushZoneArray(L, ids);
}

int ZoneRemoveFunction(lua_State* L) {
  const world3::Zone* zone = ZoneArgument(L);
  // False when there is no such zone; unlike the z:remove method this one also takes a name.
  lua_pushboolean(L, zone && world3::RemoveZone(zone->id));
  return 1;
}

int ZoneAt(lua_State* L) {
  const float x = FiniteFloat(L, 1, "zone.at");
  const float z = FiniteFloat(L, 2, "zone.at");
  IdList ids;
  for (const world3::Zone* zone : world3::ListZones()) {
    // The test is made without a height, so a zone counts wherever its ground area holds the
    // point.
    if (zone->AppliesToMap() && zone->Contains(x, z, 0, false)) ids.Add(zone->id);
  }
  return PushZoneArray(L, ids);
}

bool IsZoneObject(lua_State* L, int index) { return luaL_testudata(L, index, kZoneType) != nullptr; }

// The plain copy of a table; the table lies at index (absolute).
void PushPlainTable(lua_State* L, int index, bool skip, int depth) {
  // A level keeps the copy, the key, the value and the key's copy on the stack, and the value's
  // own copy or the type check's two temporaries come on top: 6 at most before a nested level asks
  // for its own.
  luaL_checkstack(L, 6, "json: nested too deeply (a cycle?)");
  lua_newtable(L);
  // An absolute index, since the pushes in the loop would shift a relative one.
  const int copy = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    bool leave = false;
    if (skip && lua_type(L, -2) == LUA_TSTRING) {
      const char* key = lua_tostring(L, -2);
      // Only the outermost table loses these two keys: the recursion below passes skip = false, so
      // a nested table may have a field called members.
      leave = std::strcmp(key, "members") == 0 || std::strcmp(key, "leader") == 0;
    }
    // Userdata other than zones has no plain form and its key is left out. A Zone stays and
    // becomes its name in PushPlainValue.
    if (lua_type(L, -1) == LUA_TUSERDATA && !IsZoneObject(L, -1)) leave = true;
    if (!leave) {
      lua_pushvalue(L, -2);
      // With the key's copy pushed, the original value lies at -2. rawset then takes the copied
      // key and the plain value, leaving the originals for lua_next.
      PushPlainValue(L, -2, false, depth + 1);
      lua_rawset(L, copy);
    }
    lua_pop(L, 1);
  }
}

}  // namespace

int ScriptOwner() {
  const int mod = CurrentMod();
  // Without a current mod CurrentMod is negative, which is mapped to one fixed owner value.
  return mod < 0 ? kNoModOwner : mod;
}

const char* ScriptOwnerModId() {
  const int mod = CurrentMod();
  return mod < 0 ? "" : ModAt(mod).id.c_str();
}

// Pushes exactly one value whatever happens: the cached object, a new one, or nil. It does not
// check that the id still has a zone or group, so callers that need a live one test first.
void PushObject(lua_State* L, const char* table, const char* type, int id) {
  if (lua_getfield(L, LUA_REGISTRYINDEX, table) != LUA_TTABLE) {
    // A state without the libraries has no objects.
    lua_pop(L, 1);
    lua_pushnil(L);
    return;
  }
  if (lua_rawgeti(L, -1, id) == LUA_TNIL) {
    lua_pop(L, 1);
    // The userdata holds nothing but the id. The zone is found through it on each use, which is
    // why an object may outlive its zone.
    static_cast<ObjectId*>(lua_newuserdatauv(L, sizeof(ObjectId), 0))->id = id;
    luaL_setmetatable(L, type);
    lua_pushvalue(L, -1);
    // rawseti pops the duplicate pushed just before, so the object stays on the stack. With cache,
    // object and duplicate stacked, the cache is at -3.
    lua_rawseti(L, -3, id);
  }
  lua_remove(L, -2);
}

// Serves as __eq for zone objects. Two are equal when they share a metatable and an id, so zone 3
// and group 3 differ although both hold 3.
int ObjectEqual(lua_State* L) {
  bool equal = false;
  if (lua_type(L, 1) == LUA_TUSERDATA && lua_type(L, 2) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
    if (lua_getmetatable(L, 2)) {
      const bool sameType = lua_rawequal(L, -1, -2) != 0;
      lua_pop(L, 1);
      const ObjectId* a = static_cast<const ObjectId*>(luaL_testudata(L, 1, kZoneType));
      if (!a) a = static_cast<const ObjectId*>(luaL_testudata(L, 1, kGroupType));
      // Taken without a type test, but its id is read only after sameType shows that it has the
      // same metatable as the first.
      const ObjectId* b = static_cast<const ObjectId*>(lua_touserdata(L, 2));
      equal = sameType && a && a->id == b->id;
    }
    lua_pop(L, 1);
  }
  lua_pushboolean(L, equal);
  return 1;
}

// Null for a gone zone, an unknown name or a value of another type. The pointer is good only until
// the next Lua call that can allocate.
world3::Zone* ToZone(lua_State* L, int index) {
  if (const ObjectId* object = static_cast<const ObjectId*>(luaL_testudata(L, index, kZoneType))) {
    return world3::FindZone(object->id);
  }
  // Numbers are turned away here; lua_tolstring would otherwise accept 5 as the name "5".
  if (lua_type(L, index) != LUA_TSTRING) return nullptr;
  std::size_t size = 0;
  const char* name = lua_tolstring(L, index, &size);
  return world3::FindZoneByName(std::string(name, size));
}

// 0 means not a Zone object. It cannot be mistaken for an id, as CreateZoneFromJson treats 0 from
// AddZone as a refusal.
int ZoneObjectId(lua_State* L, int index) {
  const ObjectId* object = static_cast<const ObjectId*>(luaL_testudata(L, index, kZoneType));
  return object ? object->id : 0;
}

void PushPlainValue(lua_State* L, int index, bool skip, int depth) {
  // A relative index must be fixed first, because the pushes below would move it.
  index = lua_absindex(L, index);
  // Works hand in hand with PushPlainTable, each table level adding 1 to depth. A table that
  // contains itself would recurse without end, and this limit turns it into an error.
  if (depth > kMaxPlainDepth) luaL_error(L, "json: nested too deeply (a cycle?)");
  if (const int id = ZoneObjectId(L, index)) {
    const world3::Zone* zone = world3::FindZone(id);
    lua_pushstring(L, zone ? zone->name.c_str() : "");
    return;
  }
  if (!lua_istable(L, index)) {
    lua_pushvalue(L, index);
    return;
  }
  PushPlainTable(L, index, skip, depth);
}

// Returns the text of a string left on the stack top; the caller must keep it there as long as it
// uses the pointer. The numbers are checked on the plain copy first, so a bad one is reported
// under the label.
const char* TableToJson(lua_State* L, int index, std::size_t* size, const char* label) {
  index = lua_absindex(L, index);
  luaL_checktype(L, index, LUA_TTABLE);
  PushPlainValue(L, index, true);
  CheckTableNumbers(L, -1, label);
  PushJsonText(L, -1, false);
  // Takes out the plain copy from beneath the text, so the call leaves one value behind.
  lua_remove(L, -2);
  return lua_tolstring(L, -1, size);
}

// Brings both call forms to one definition table, then to JSON for CreateZoneFromJson. A table as
// argument 1 is the definition itself; otherwise the arguments are positional, with an optional
// table of further fields at the end.
int ReadZoneShape(lua_State* L, const char* kind) {
  const bool circle = std::strcmp(kind, "circle") == 0, box = std::strcmp(kind, "box") == 0;
  const bool polygon = std::strcmp(kind, "polygon") == 0, terrain = std::strcmp(kind, "terrain") == 0;
  int definition = 0;
  if (lua_istable(L, 1)) {
    lua_settop(L, 1);
    PushPlainValue(L, 1, true);
    definition = lua_gettop(L);
  } else {
    // Pads missing arguments with nil up to 6, so every index read below exists and the definition
    // is placed above them.
    lua_settop(L, 6);
    // The options follow the positional arguments: name, x, z, radius put them at 5 for a circle;
    // name and four corner numbers at 6 for a box; name and points at 3 for a polygon; name alone
    // at 2 for terrain.
    const int options = circle ? 5 : box ? 6 : polygon ? 3 : 2;
    if (lua_istable(L, options)) {
      PushPlainValue(L, options, true);
    } else {
      lua_newtable(L);
    }
    definition = lua_gettop(L);
    lua_pushvalue(L, 1);
    // The positional arguments are written over the copied options, so the name given first wins
    // over a name field in the options.
    lua_setfield(L, definition, "name");
    if (circle || box) {
      static const char* const kCircle[] = {"x", "z", "radius"};
      static const char* const kBox[] = {"x1", "z1", "x2", "z2"};
      const char* const* keys = circle ? kCircle : kBox;
      for (int i = 0; i < (circle ? 3 : 4); ++i) {
        // Called only for the error it raises on a bad number. The next line stores the value as
        // Lua's double, without rounding it to a float first.
        FiniteFloat(L, 2 + i, circle ? "zone.circle" : "zone.box");
        lua_pushnumber(L, lua_tonumber(L, 2 + i));
        lua_setfield(L, definition, keys[i]);
      }
    } else if (polygon) {
      luaL_checktype(L, 2, LUA_TTABLE);
      PushPlainValue(L, 2, false);
      lua_setfield(L, definition, "points");
    }
  }
  if (polygon) {
    // The table form may come without points, so this is tested for both forms and answered with
    // the expected layout.
    const bool hasPoints = lua_getfield(L, definition, "points") != LUA_TNIL;
    lua_pop(L, 1);
    if (!hasPoints) return luaL_error(L, "zone.polygon: points = {{x, z}, ...} (at least 3)");
  }
  if (terrain) {
    // A map list given among the options still restricts the zone.
    const bool hasMap = lua_getfield(L, definition, "map") != LUA_TNIL;
    lua_pop(L, 1);
    if (!hasMap) {
      lua_pushboolean(L, 1);
      lua_setfield(L, definition, "map");
    }
  }
  // The options' numbers by name before the JSON text, which has no NaN.
  char label[32];
  std::snprintf(label, sizeof label, "zone.%s", kind);
  // Comes after all fields are in place, so it covers positional numbers and options alike.
  CheckTableNumbers(L, definition, label);
  PushJsonText(L, definition, false);
  std::size_t size = 0;
  const char* json = lua_tolstring(L, -1, &size);
  return CreateZoneFromJson(L, json, size);
}

// Parses the text, adds the zone for the running mod and pushes its object; a parse failure or a
// refusal by AddZone raises. The caller keeps the string behind json on the stack.
int CreateZoneFromJson(lua_State* L, const char* json, std::size_t size) {
  char failure[1024] = "";
  bool failed = false;
  int id = 0;
  {
    world3::Zone zone;
    std::string message;
    if (!world3::ParseZoneText(std::string(json, size), zone, message)) {
      failed = true;
      // The message moves to a plain buffer, cut at 1023 characters, so the error can be raised
      // after the zone and the string are destroyed.
      std::snprintf(failure, sizeof failure, "%s", message.c_str());
    } else {
      // A successful parse may still leave a message; it is logged and the zone is made all the
      // same.
      if (!message.empty()) Log(CurrentMod(), "zone " + zone.name + ": " + message, true);
      // The owner must be set before AddZone, since the zone is moved into the call and this local
      // is not to be used afterwards.
      zone.owner = ScriptOwner();
      zone.mod = ScriptOwnerModId();
      id = world3::AddZone(std::move(zone));
    }
  }
  if (failed) return luaL_error(L, "zone: %s", failure);
  if (id == 0) return luaL_error(L, "zone: %s", world3::LastZoneRefusal().c_str());
  // An object is handed out only if the zone still exists after being added; otherwise the script
  // gets nil.
  if (world3::FindZone(id)) {
    PushObject(L, kZoneCache, kZoneType, id);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// The one place where a script changes an existing zone here, used by z.x = ... and z:set. Callers
// let through only the keys x, z and radius, so the last branch can take anything else for z.
void SetCircleField(lua_State* L, int zoneId, const char* key, int valueIndex, const char* what) {
  const world3::Zone* zone = world3::FindZone(zoneId);
  if (!zone) RaiseGoneZone(L, zoneId);
  if (zone->kind != world3::kZoneCircle) {
    luaL_error(L, "%s: %s can be set on circle zones only (this one is a %s)", what, key, KindText(zone->kind));
  }
  const float value = static_cast<float>(UsableNumber(L, valueIndex, what));
  const bool radius = std::strcmp(key, "radius") == 0;
  // Written as not above 0, so that a NaN would be refused along with 0 and negative values.
  if (radius && !(value > 0)) luaL_error(L, "%s: radius must be above 0", what);
  // Looked up a second time because reading the value calls into Lua; the earlier pointer served
  // only the checks before it.
  world3::Zone* live = world3::FindZone(zoneId);
  if (!live) RaiseGoneZone(L, zoneId);
  if (radius) {
    live->radius = value;
  } else if (std::strcmp(key, "x") == 0) {
    live->x = value;
  } else {
    live->z = value;
  }
}

ZoneCreatureFilter ReadZoneCreatureFilter(lua_State* L) {
  ZoneCreatureFilter filter;
  auto species = [L](int index) {
    if (lua_type(L, index) == LUA_TNUMBER) {
      // A number's integer value names the type; none lies outside 0..1023.
      const double type = std::floor(lua_tonumber(L, index));
      if (!(type >= 0 && type < 1024)) {
        // lua_tostring converts in place, so it works on a copy and leaves the script's argument a
        // number.
        lua_pushvalue(L, index);
        luaL_error(L, "unknown species \"%s\"", lua_tostring(L, -1));
      }
      return static_cast<int>(type);
    }
    const char* text = luaL_checkstring(L, index);
    const int type = world3::ParseSpeciesRef(text);
    if (type < 0) luaL_error(L, "unknown species \"%s\"", text);
    return type;
  };
  switch (lua_type(L, 2)) {
    case LUA_TSTRING:
    case LUA_TNUMBER:
      filter.species = species(2);
      break;
    case LUA_TTABLE:
      if (lua_getfield(L, 2, "species") != LUA_TNIL) filter.species = species(lua_gettop(L));
      // Only a real number sets the team; numeric text such as "2" leaves every team in.
      if (lua_getfield(L, 2, "team") == LUA_TNUMBER) {
        // A team no team is (a fraction, 2^40) is refused, not taken as 0.
        const lua_Number team = lua_tonumber(L, -1);
        CheckNumberOf(L, team, "filter.team", Data::NumberKind::kInt32, Data::kNoBound, Data::kNoBound);
        filter.team = static_cast<int>(team);
      }
      filter.dead = lua_getfield(L, 2, "dead") != LUA_TNIL && lua_toboolean(L, -1);
      filter.all = lua_getfield(L, 2, "all") != LUA_TNIL && lua_toboolean(L, -1);
      // Four pops for the four fields read: species, team, dead and all.
      lua_pop(L, 4);
      break;
    default:
      break;
  }
  return filter;
}

// Returns slots in ascending order, not by distance as FindCreatures does. Nothing here calls into
// Lua, so the zone reference holds for the whole pass.
std::vector<int> ZoneCreatures(const world3::Zone& zone, const ZoneCreatureFilter& filter) {
  std::vector<int> found;
  if (!zone.AppliesToMap() || !world3::IsHuntRunning()) return found;
  const CharactersManager& cm = *CharactersManager::GetInstance();
  const int count = std::min(cm.m_charactersCount, devworld::kMaxCharacters);
  for (int i = 0; i < count; ++i) {
    const Character& c = cm.m_characters[i];
    if (!c.inUse || devworld::IsHunterType(c.cType) || c.cType < 0) continue;
    // Living means health above 0 and flags other than 255; either one failing makes the creature
    // count as dead.
    const bool alive = c.health > 0 && c.flags != 255;
    // With dead = false the living stay, with dead = true the others; all skips the test.
    if (!filter.all && alive == filter.dead) continue;
    if (filter.species >= 0 && c.cType != filter.species) continue;
    if (filter.team != -1000 && devworld::GetTeam(i) != filter.team) continue;
    // The creature's height is passed as well, unlike the flat tests of zone.at and the random
    // points.
    if (zone.Contains(c.pos.x, c.pos.z, c.pos.y, true)) found.push_back(i);
  }
  return found;
}

// Sets up the zone, group and population libraries for a new Lua state. Leftover zones, groups and
// populations are cleared first, before any new object can be made.
void RegisterZones(lua_State* L) {
  world3::RemoveZonesOfMod(-2);
  world3::DisbandGroupsOfMod(-2);
  world3::DetachScriptPopulations();

  for (const char* cache : {kZoneCache, kGroupCache}) {
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    // Weak values: the cache alone does not keep an object alive. Once a script drops it, it can
    // be collected, and the next PushObject makes a new one for the same id.
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, cache);
  }

  luaL_newmetatable(L, kZoneType);
  static const luaL_Reg kZoneMeta[] = {{"__index", ZoneIndex},
                                       {"__newindex", ZoneNewIndex},
                                       {"__tostring", ZoneToString},
                                       {"__eq", ObjectEqual},
                                       {nullptr, nullptr}};
  luaL_setfuncs(L, kZoneMeta, 0);
  // With __metatable set to false, a script's getmetatable(z) gives false and not the table
  // itself.
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);

  static const luaL_Reg kMethods[] = {{"contains", ZoneContains}, {"creatures", ZoneCreaturesMethod},
                                      {"count", ZoneCount},       {"randomPoint", ZoneRandomPoint},
                                      {"center", ZoneCenter},     {"bounds", ZoneBounds},
                                      {"remove", ZoneRemoveMethod}, {"set", ZoneSet},
                                      {nullptr, nullptr}};
  luaL_newlib(L, kMethods);
  // Must use the key ZoneIndex reads; without this table z:contains and the other methods would be
  // looked up as fields and give nil.
  lua_setfield(L, LUA_REGISTRYINDEX, kZoneMethods);

  RegisterGroupType(L);

  static const luaL_Reg kZoneLibrary[] = {{"create", ZoneCreate}, {"circle", ZoneCircle},
                                          {"box", ZoneBox},       {"polygon", ZonePolygon},
                                          {"terrain", ZoneTerrain}, {"get", ZoneGet},
                                          {"list", ZoneList},     {"remove", ZoneRemoveFunction},
                                          {"at", ZoneAt},         {nullptr, nullptr}};
  luaL_newlib(L, kZoneLibrary);
  // Takes over the library table just built at the stack top and makes it known to scripts as
  // zone.
  RegisterLibrary(L, "zone");
  RegisterGroupLibrary(L);
  RegisterPopulationLibrary(L);
}

}  // namespace Scripts
