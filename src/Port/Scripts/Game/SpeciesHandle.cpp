// The SpeciesHandle's properties and methods: a species' live definition,
// its character-info record, read and changed through the data layer's
// species overlay (journalled, applied again on every load of the record,
// undone when the scripts stop), its animation speeds and sounds, and the
// rescale of the creatures of the species already living.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Game/CharactersManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Content/Json.h"
#include "Port/Data/Data.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/World/World3.h"

namespace Scripts {

namespace {

// A species handle is a userdata holding just the type number. Anything else as argument 1 raises.
int HeldSpecies(lua_State* L) { return *static_cast<const std::int32_t*>(luaL_checkudata(L, 1, kSpeciesType)); }

// Gives the live record, not a copy, and does not check the index: type must be a valid one.
CharacterInfo& Record(int type) { return CharactersManager::GetInstance()->m_characterInfos[type]; }

// "species " and the species id text.
std::string SpeciesKey(lua_State* L, int type) {
  PushSpeciesId(L, type);
  // The text is copied before the pop, because Lua may free its string once it is off the stack.
  std::string key = std::string("species ") + lua_tostring(L, -1);
  lua_pop(L, 1);
  return key;
}

// A write changes only a type that holds a species: a handle of a weapon's
// type reads the weapon's record but never writes into it.
void CheckHoldsSpecies(lua_State* L, int type, const char* label) {
  if (!Content::SpeciesByType(type)) luaL_error(L, "%s: type %d holds no species", label, type);
}

// Relies on the species table having a field named "flags", as the result of Find is used
// directly.
const Data::Field& FlagsField() { return *Data::SpeciesFields().Find("flags"); }

// Zero means the name is no flag, which lets callers test and keep the bit in one if.
int FlagBit(const char* key) {
  if (std::strcmp(key, "huntable") == 0) return kSpeciesHuntable;
  if (std::strcmp(key, "dangerous") == 0) return kSpeciesDangerous;
  if (std::strcmp(key, "flyer") == 0) return kSpeciesFlyer;
  return 0;
}

int SpeciesAnims(lua_State* L) {
  const CharacterInfo& info = Record(HeldSpecies(L));
  // Without a loaded model the list is empty and the animation array is not read; otherwise the
  // count is held to the array's size.
  const int count = info.modelIndex >= 0 ? std::clamp(info.aniCount, 0, kMaxCharacterAnimations) : 0;
  lua_createtable(L, count, 0);
  for (int i = 0; i < count; ++i) {
    const CharacterAnimation& anim = info.animations[i];
    lua_createtable(L, 0, 6);
    // The index counts from 0, as animFps and animSound expect it, while the Lua list counts from
    // 1: list entry 1 has index 0.
    lua_pushinteger(L, i);
    lua_setfield(L, -2, "index");
    // A name may fill its whole array with no terminator, so the copy has one more byte, already
    // zero.
    char name[sizeof anim.name + 1] = {};
    std::memcpy(name, anim.name, sizeof anim.name);
    const std::string text = Content::Latin1ToUtf8(name);
    lua_pushlstring(L, text.data(), text.size());
    lua_setfield(L, -2, "name");
    lua_pushinteger(L, anim.kps);
    lua_setfield(L, -2, "fps");
    lua_pushinteger(L, anim.frameCount);
    lua_setfield(L, -2, "frames");
    lua_pushnumber(L, anim.length);
    lua_setfield(L, -2, "length");
    lua_pushinteger(L, info.animSound[i]);
    lua_setfield(L, -2, "sound");
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

int SpeciesAnimFps(lua_State* L) {
  const int type = HeldSpecies(L);
  const int anim = CheckAnimation(L, type, "species:animFps");
  // Only a missing argument means reading. An explicit nil is an argument, and luaL_checknumber
  // raises for it.
  if (!lua_isnone(L, 3)) {
    const lua_Number fps = luaL_checknumber(L, 3);
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(fps >= 1 && fps <= 1000)) luaL_error(L, "species:animFps: %s is not 1-1000", ShownNumber(fps).s);
    CheckHoldsSpecies(L, type, "species:animFps");
    // The speed is rounded to a whole number, so 24.5 is stored as 25. The result below is read
    // from the record again after the write.
    Data::SetAnimFps(type, anim, static_cast<int>(std::lround(fps)), SpeciesKey(L, type));
  }
  lua_pushinteger(L, Record(type).animations[anim].kps);
  return 1;
}

int SpeciesAnimSound(lua_State* L) {
  const int type = HeldSpecies(L);
  const int anim = CheckAnimation(L, type, "species:animSound");
  if (!lua_isnone(L, 3)) {
    const double sound = UsableNumber(L, 3, "species:animSound");
    if (std::floor(sound) != sound) luaL_error(L, "species:animSound: %s is not a whole number", ShownNumber(sound).s);
    // With 5 sounds the highest is 4. With none it is -1, and then -1 is the only value accepted.
    const int highest = std::min(Record(type).soundCount, kMaxCharacterSounds) - 1;
    if (sound < -1 || sound > highest) {
      luaL_error(L, "species:animSound: %s is not -1 or a sound of this species (0-%d)", ShownNumber(sound).s, highest);
    }
    CheckHoldsSpecies(L, type, "species:animSound");
    Data::SetAnimSound(type, anim, static_cast<int>(sound), SpeciesKey(L, type));
  }
  lua_pushinteger(L, Record(type).animSound[anim]);
  return 1;
}

int SpeciesApplyToLiving(lua_State* L) {
  lua_pushinteger(L, ApplySpeciesToLiving(HeldSpecies(L)));
  return 1;
}

int SpeciesReset(lua_State* L) {
  const int type = HeldSpecies(L);
  Data::RevertSpecies(type, SpeciesKey(L, type));
  return 0;
}

int SpeciesFieldList(lua_State* L) {
  // Called just for its check, so that a wrong first argument raises.
  HeldSpecies(L);
  Data::PushFields(L, Data::SpeciesFields());
  return 1;
}

int SpeciesGet(lua_State* L) {
  const int type = HeldSpecies(L);
  const Data::Field& field = CheckFieldName(L, 2, Data::SpeciesFields(), "species:get");
  void* bases[] = {&Record(type)};
  Data::PushValue(L, bases, field);
  return 1;
}

int SpeciesSet(lua_State* L) {
  const int type = HeldSpecies(L);
  const Data::Field& field = CheckFieldName(L, 2, Data::SpeciesFields(), "species:set");
  SetSpeciesField(L, type, field, 3, "species:set");
  return 0;
}

}  // namespace

const luaL_Reg kSpeciesMethods[] = {
    {"anims", SpeciesAnims},   {"animFps", SpeciesAnimFps},     {"animSound", SpeciesAnimSound},
    {"applyToLiving", SpeciesApplyToLiving}, {"reset", SpeciesReset}, {"fields", SpeciesFieldList},
    {"get", SpeciesGet},       {"set", SpeciesSet},             {nullptr, nullptr},
};

// Reads the animation number from argument 2 of the calling method. With 12 animations it accepts
// 0 to 11 and raises for 12, 2.5 or -1. A count below 1 is reported first, as no number could be
// right then.
int CheckAnimation(lua_State* L, int type, const char* label) {
  const CharacterInfo& info = Record(type);
  const int count = std::min(info.aniCount, kMaxCharacterAnimations);
  if (count < 1) luaL_error(L, "%s: its model is not loaded (in a hunt where it lives, or after world.spawn)", label);
  // Checked whole and in range before narrowing: 2^32 is no animation 0.
  const double anim = UsableNumber(L, 2, label);
  if (std::floor(anim) != anim) luaL_error(L, "%s: %s is not a whole number", label, ShownNumber(anim).s);
  if (anim < 0 || anim >= count) {
    luaL_error(L, "%s: %s is not an animation of this species (0-%d)", label, ShownNumber(anim).s, count - 1);
  }
  return static_cast<int>(anim);
}

// The value and the type are both checked before the overlay is touched, so a refused write
// changes nothing. valueIndex is the Lua stack place of the new value.
void SetSpeciesField(lua_State* L, int type, const Data::Field& field, int valueIndex, const char* label) {
  void* bases[] = {&Record(type)};
  const double value = Data::CheckValue(L, valueIndex, bases, field, label);
  CheckHoldsSpecies(L, type, label);
  Data::SetOverlay(type, field, value, SpeciesKey(L, type));
}

// Carries a changed record over to living creatures by ratio, keeping their wounds and individual
// size. Each slot's ratio is taken against the basis its creature was last fitted to, and the new
// values then become that basis.
int ApplySpeciesToLiving(int type) {
  CharactersManager* cm = CharactersManager::GetInstance();
  const CharacterInfo& info = cm->m_characterInfos[type];
  const Data::FieldTable& table = Data::SpeciesFields();
  const float health = info.health0;
  const float scaleMin = info.scale0;
  const float scaleRange = info.scaleA;
  const auto before = [&](const char* name, float current) {
    const Data::Field* field = table.Find(name);
    // These results are the fallback basis, used where SpawnBasis puts in nothing of the slot's
    // own.
    return field ? static_cast<float>(Data::OverlayValue(type, *field, current)) : current;
  };
  const float health0 = before("health", health);
  const float scaleMin0 = before("scaleMin", scaleMin);
  const float scaleRange0 = before("scaleRange", scaleRange);
  int changed = 0;
  const int slots = std::min(cm->m_charactersCount, kMaxCharacters);
  for (int i = 0; i < slots; ++i) {
    Character& c = cm->m_characters[i];
    // The negated test skips a NaN health as well as the dead, whom the 0.01 floor below would
    // otherwise bring back above zero.
    if (!c.inUse || c.cType != type || !(c.health > 0)) continue;
    // Fresh copies for every slot, since SpawnBasis may overwrite them and one creature's basis
    // must not reach the next.
    float baseHealth = health0, baseMin = scaleMin0, baseRange = scaleRange0;
    Data::SpawnBasis(i, &baseHealth, &baseMin, &baseRange);
    // In doubles, held to what a float holds: a ratio of large values
    // would be an infinity in floats.
    if (baseHealth > 0) {
      // A creature at 60 on a basis of 100 gets 120 when the record now says 200. The floor keeps
      // a living creature above zero even if the record's health is 0.
      c.health = std::max(Data::HeldToFloat(static_cast<double>(c.health) / baseHealth * health), 0.01f);
    }
    // Size is compared at the middle of the range. A basis of 0.8 plus 0.4 has the middle 1.0; a
    // record of 1.6 plus 0.8 has 2.0, so a scale of 0.9 becomes 1.8. A middle of zero or less is
    // skipped, as it gives no usable ratio.
    const double baseMiddle = static_cast<double>(baseMin) + baseRange * 0.5;
    if (baseMiddle > 0) {
      const double middle = static_cast<double>(scaleMin) + scaleRange * 0.5;
      c.scale = std::max(Data::HeldToFloat(middle * c.scale / baseMiddle), 0.01f);
    }
    // Without this a second call would apply the same ratio again; with it the ratio is 1 the next
    // time.
    Data::SetSpawnBasis(i, health, scaleMin, scaleRange);
    ++changed;
  }
  return changed;
}

int SpeciesIndex(lua_State* L) {
  const int type = HeldSpecies(L);
  const char* key = luaL_checkstring(L, 2);
  // Methods come first, so a data field with a method's name can be read only through species:get.
  // After them come the fixed names, the flags and the data fields. An unknown name gives nil
  // here, while writing one raises.
  if (FindMethod(L, key)) return 1;
  const CharacterInfo& info = Record(type);
  if (std::strcmp(key, "id") == 0) {
    PushSpeciesId(L, type);
  } else if (std::strcmp(key, "type") == 0) {
    lua_pushinteger(L, type);
  } else if (std::strcmp(key, "name") == 0) {
    const std::string name = devworld::DescribeSpecies(type);
    lua_pushlstring(L, name.data(), name.size());
  } else if (std::strcmp(key, "loaded") == 0) {
    lua_pushboolean(L, info.modelIndex >= 0);
  } else if (std::strcmp(key, "predator") == 0) {
    lua_pushboolean(L, world3::IsPredatorSpecies(type));
  } else if (const int bit = FlagBit(key)) {
    lua_pushboolean(L, (info.flags & bit) != 0);
  } else if (const Data::Field* field = Data::SpeciesFields().Find(key)) {
    void* bases[] = {&Record(type)};
    Data::PushValue(L, bases, *field);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int SpeciesNewIndex(lua_State* L) {
  const int type = HeldSpecies(L);
  const char* key = luaL_checkstring(L, 2);
  if (const int bit = FlagBit(key)) {
    luaL_checktype(L, 3, LUA_TBOOLEAN);
    // One bit is changed and the others are kept: flags of 6 with bit 2 cleared become 4.
    const std::int32_t flags = lua_toboolean(L, 3) ? (Record(type).flags | bit) : (Record(type).flags & ~bit);
    // SetSpeciesField takes its value from the Lua stack, so the combined flags are pushed and
    // their index is passed. The flag thus goes through the same checks and overlay as any other
    // field.
    lua_pushinteger(L, flags);
    SetSpeciesField(L, type, FlagsField(), lua_gettop(L), "species.flags");
    return 0;
  }
  if (const Data::Field* field = Data::SpeciesFields().Find(key)) {
    // A text on the stack, not a string object: the write's errors jump.
    const char* label = lua_pushfstring(L, "species.%s", key);
    SetSpeciesField(L, type, *field, 3, label);
    return 0;
  }
  return luaL_error(L, "species.%s cannot be set (species:fields() lists the fields)", key);
}

}  // namespace Scripts
