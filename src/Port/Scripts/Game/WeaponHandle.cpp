// The WeaponDef's properties and methods: a weapon's live parameters in
// its character-info record, changed through the data layer's overlay of
// that record as species are (journalled under "weapon <id>", applied
// again on each load, undone by reset and by the stop), and its content
// definition, read only.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Game/CharactersManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Content/Json.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

namespace {

int HeldWeapon(lua_State* L) { return *static_cast<const std::int32_t*>(luaL_checkudata(L, 1, kWeaponDefType)); }

// The record of the type; a type outside the table has none.
CharacterInfo* Record(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return nullptr;
  return &CharactersManager::GetInstance()->m_characterInfos[type];
}

int WeaponReset(lua_State* L) {
  const int type = HeldWeapon(L);
  Data::RevertSpecies(type, "weapon " + WeaponTypeName(type));
  return 0;
}

// The fields with their script names first: a record's name is the
// friendly one ("power"), its alias the member of the game's record
// ("m_unk1664"); get and set take either.
int WeaponFieldList(lua_State* L) {
  HeldWeapon(L);
  Data::PushFields(L, Data::WeaponFields(), true);
  return 1;
}

int WeaponGet(lua_State* L) {
  const int type = HeldWeapon(L);
  const Data::Field& field = CheckFieldName(L, 2, Data::WeaponFields(), "weapon:get");
  CharacterInfo* info = Record(type);
  if (!info) {
    lua_pushnil(L);
    return 1;
  }
  void* bases[] = {info};
  Data::PushValue(L, bases, field);
  return 1;
}

int WeaponSet(lua_State* L) {
  const int type = HeldWeapon(L);
  SetWeaponField(L, type, CheckFieldName(L, 2, Data::WeaponFields(), "weapon:set"), "weapon:set");
  return 0;
}

}  // namespace

const luaL_Reg kWeaponMethods[] = {
    {"reset", WeaponReset}, {"fields", WeaponFieldList}, {"get", WeaponGet}, {"set", WeaponSet}, {nullptr, nullptr},
};

std::string WeaponTypeName(int type) {
  if (const Content::WeaponDef* def = Content::WeaponByType(type); def && !def->id.empty()) return def->id;
  char text[24];
  std::snprintf(text, sizeof text, "type%d", type);
  return text;
}

void SetWeaponField(lua_State* L, int type, const Data::Field& field, const char* label) {
  CharacterInfo* info = Record(type);
  if (!info) luaL_error(L, "%s: %d is not a weapon type", label, type);
  void* bases[] = {info};
  const double value = Data::CheckValue(L, 3, bases, field, label);
  Data::SetOverlay(type, field, value, "weapon " + WeaponTypeName(type));
}

int WeaponIndex(lua_State* L) {
  const int type = HeldWeapon(L);
  const char* key = luaL_checkstring(L, 2);
  if (FindMethod(L, key)) return 1;
  const Content::WeaponDef* def = Content::WeaponByType(type);
  CharacterInfo* info = Record(type);
  if (std::strcmp(key, "id") == 0) {
    const std::string id = WeaponTypeName(type);
    lua_pushlstring(L, id.data(), id.size());
  } else if (std::strcmp(key, "type") == 0) {
    lua_pushinteger(L, type);
  } else if (std::strcmp(key, "slot") == 0) {
    lua_pushinteger(L, def ? def->slot : -1);
  } else if (std::strcmp(key, "name") == 0) {
    std::string name;
    if (def) {
      name = def->name.Get();
    } else if (info) {
      char own[sizeof info->name + 1] = {};
      std::memcpy(own, info->name, sizeof info->name);
      name = Content::Latin1ToUtf8(own);
    }
    lua_pushlstring(L, name.data(), name.size());
  } else if (std::strcmp(key, "loaded") == 0) {
    lua_pushboolean(L, info && info->modelIndex >= 0);
  } else if (const Data::Field* field = Data::WeaponFields().Find(key); field && info) {
    void* bases[] = {info};
    Data::PushValue(L, bases, *field);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int WeaponNewIndex(lua_State* L) {
  const int type = HeldWeapon(L);
  const char* key = luaL_checkstring(L, 2);
  static const char* const kOwn[] = {"id", "type", "slot", "name", "loaded"};
  for (const char* own : kOwn) {
    if (std::strcmp(key, own) == 0) {
      return luaL_error(L, "weapon.%s cannot be set (weapon:fields() lists the fields)", key);
    }
  }
  if (const Data::Field* field = Data::WeaponFields().Find(key)) {
    // A text on the stack, not a string object: the write's errors jump.
    SetWeaponField(L, type, *field, lua_pushfstring(L, "weapon.%s", key));
    return 0;
  }
  return luaL_error(L, "weapon.%s cannot be set (weapon:fields() lists the fields)", key);
}

}  // namespace Scripts
