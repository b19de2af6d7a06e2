// The Creature handle's fields: reads and writes by name in the units a
// script expects (compass degrees, seconds, units per second, texts), over
// the creature's record, the developer tools' state of it and its script
// slot; and c:fields(), c:get and c:set over the raw members of the
// "creature" field table. Every number written is finite and every
// integer fits before it is narrowed; a failed write changes nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Core/ModelManager.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/Data/Data.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/World/World3.h"

namespace Scripts {

namespace {

// Turns c.name and c.name = value into reads and writes of the game's data. PushCreatureFieldKeys
// builds a table from names to Key numbers, over which the registration lays the methods, and
// CreatureIndex finds either with one lookup and sends fields to ReadField. Writes enter at
// CreatureNewIndex, which deals with the special fields itself and leaves plain numbers to
// SetNumber. Both test the handle's generation before they touch a record, and the helpers below
// them rely on that. CreatureGet and CreatureSet bypass the Key numbers and go through the Data
// field table.
constexpr float kDegrees = 57.295776f;
// The registry key of the per-handle data tables. It must stay the same text as the one
// RegisterCreature stores its weak-keyed table under.
constexpr const char* kData = "veld.cdata";

// The order carries meaning. IsRawExtra takes everything from kVisible to kSkid as one range, and
// CreatureIndex takes kX to kZ as another, so a new key must not land inside either by accident.
// The numbers themselves go into the Lua lookup table and are cast back on a read.
enum Key : int {
  // readable on any handle
  kValid, kIndex, kId, kAlive,
  // the creature's own state
  kType, kName, kSpecies, kX, kY, kZ, kYaw, kHealth, kMaxHealth, kScale, kHeight, kAnim, kAnimTime, kAnimLength,
  kAnimName, kAnimCount, kDistance, kTeam, kTarget, kAttacking, kFleeing, kKills, kDamageDealt, kDamageTaken, kState,
  kAfraid, kTargetX, kTargetZ, kAi, kPredator, kPossessed, kSpeed, kSight, kSmell, kHearing, kTint, kData_,
  // the raw extras
  kVisible, kSwimming, kPitch, kRoll, kTargetYaw, kVelocity, kTurnRate, kStuck, kCameraDistance, kBlend, kHuntable,
  kDangerous, kFlyer, kLocked, kBleeding, kTargetTime, kSkid,
  // the developer tools' state
  kTame, kArmor, kChaser, kJumping, kFightMode, kMoveSpeed, kTurnSpeed, kAnimSpeed, kHuntingPlayer, kCanKillHunter,
  // the ai library's state
  kMood, kAlerted, kBrain,
  kNoField,
};

// Built once on the first call. The views point at string literals, so they stay valid for the
// life of the program. A key missing here can be neither read nor written by name, even if
// ReadField has a case for it.
const std::unordered_map<std::string_view, Key>& Keys() {
  static const std::unordered_map<std::string_view, Key> keys = {
      {"valid", kValid}, {"index", kIndex}, {"id", kId}, {"alive", kAlive},
      {"type", kType}, {"name", kName}, {"species", kSpecies}, {"x", kX}, {"y", kY}, {"z", kZ}, {"yaw", kYaw},
      {"health", kHealth}, {"maxHealth", kMaxHealth}, {"scale", kScale}, {"height", kHeight}, {"anim", kAnim},
      {"animTime", kAnimTime}, {"animLength", kAnimLength}, {"animName", kAnimName}, {"animCount", kAnimCount},
      {"distance", kDistance}, {"team", kTeam}, {"target", kTarget}, {"attacking", kAttacking},
      {"fleeing", kFleeing}, {"kills", kKills}, {"damageDealt", kDamageDealt}, {"damageTaken", kDamageTaken},
      {"state", kState}, {"afraid", kAfraid}, {"targetX", kTargetX}, {"targetZ", kTargetZ}, {"ai", kAi},
      {"predator", kPredator}, {"possessed", kPossessed}, {"speed", kSpeed}, {"sight", kSight}, {"smell", kSmell},
      {"hearing", kHearing}, {"tint", kTint}, {"data", kData_},
      {"visible", kVisible}, {"swimming", kSwimming}, {"pitch", kPitch}, {"roll", kRoll},
      {"targetYaw", kTargetYaw}, {"velocity", kVelocity}, {"turnRate", kTurnRate}, {"stuck", kStuck},
      {"cameraDistance", kCameraDistance}, {"blend", kBlend}, {"huntable", kHuntable}, {"dangerous", kDangerous},
      {"flyer", kFlyer}, {"locked", kLocked}, {"bleeding", kBleeding}, {"targetTime", kTargetTime},
      {"skid", kSkid},
      {"tame", kTame}, {"armor", kArmor}, {"chaser", kChaser}, {"jumping", kJumping}, {"fightMode", kFightMode},
      {"moveSpeed", kMoveSpeed}, {"turnSpeed", kTurnSpeed}, {"animSpeed", kAnimSpeed},
      {"huntingPlayer", kHuntingPlayer}, {"canKillHunter", kCanKillHunter},
      {"mood", kMood}, {"alerted", kAlerted}, {"brain", kBrain},
  };
  return keys;
}

// Used for writes; reads find the same numbers through the Lua table instead. An unknown name
// gives kNoField, which ends in SetNumber's error.
Key KeyOf(const char* key, std::size_t size) {
  const auto& keys = Keys();
  const auto it = keys.find(std::string_view(key, size));
  return it == keys.end() ? kNoField : it->second;
}

bool IsRawExtra(Key k) { return k >= kVisible && k <= kSkid; }

CharactersManager* Characters() { return CharactersManager::GetInstance(); }

// Guards the index into the species table. Callers must expect null and choose their own fallback,
// such as 0 animations or false for a flag.
const CharacterInfo* InfoOf(const Character& c) {
  return c.cType >= 0 && c.cType < kMaxCharacterTypes ? &Characters()->m_characterInfos[c.cType] : nullptr;
}

// The current animation, null when its index is none of the species'.
const CharacterAnimation* CurrentAnimation(const Character& c) {
  const CharacterInfo* info = InfoOf(c);
  // Both limits are needed: aniCount is what the species has, while kMaxCharacterAnimations is the
  // limit the index must also stay under.
  if (!info || c.phase < 0 || c.phase >= info->aniCount || c.phase >= kMaxCharacterAnimations) return nullptr;
  return &info->animations[c.phase];
}

// Radians as a compass heading in degrees, 0 up to 360.
double Compass(float radians) {
  // The game's angle 0 is compass 90. An angle of -pi gives -90 here, and as fmod keeps the sign,
  // 360 is added to make it 270. The c.yaw write undoes this with (v - 90) / kDegrees.
  double d = std::fmod(static_cast<double>(radians * kDegrees + 90), 360.0);
  if (d < 0) d += 360;
  return d;
}

float ModelHeight(const Character& c) {
  const CharacterInfo* info = InfoOf(c);
  const Model* model = info ? ModelManager::GetInstance().GetModel(info->modelIndex) : nullptr;
  // A species without a usable model counts as 300 high, so at scale 1.5 it reads 450.
  const float height = model && model->height > 0 ? model->height : 300.0f;
  return height * c.scale;
}

// The hunt's hunter, null outside a hunt.
const Player* HuntHunter() {
  const Game* game = Game::GetInstance();
  return game->currentStage == kGameStageGame ? game->player : nullptr;
}

// The tools give a negative number for no creature. A slot that is no longer in use also becomes
// nil, inside PushCreature.
void PushCreatureOrNil(lua_State* L, int creature) {
  if (creature < 0) {
    lua_pushnil(L);
  } else {
    PushCreature(L, creature);
  }
}

// The handle at argument 1, tested against the Creature metatable held
// as an upvalue; any other value raises the type error.
CreatureRef HandleArg(lua_State* L, int metatable) {
  // Comparing with the metatable in the upvalue saves a registry lookup by name on each write.
  // luaL_typeerror does not come back; the return after it only gives the compiler a value.
  const CreatureRef* ref = static_cast<const CreatureRef*>(lua_touserdata(L, 1));
  if (ref && lua_getmetatable(L, 1)) {
    const bool same = lua_rawequal(L, -1, metatable) != 0;
    lua_pop(L, 1);
    if (same) return *ref;
  }
  luaL_typeerror(L, 1, kCreatureType);
  return CreatureRef{-1, 0};
}

// The data table of the handle at argument 1, made on the first read.
void PushDataTable(lua_State* L) {
  // The handle itself is the key, and the table's keys are weak, so the data goes once nothing
  // else holds the handle. A handle for the slot's next creature is another userdata and starts
  // with an empty table.
  lua_getfield(L, LUA_REGISTRYINDEX, kData);
  lua_pushvalue(L, 1);
  if (lua_rawget(L, -2) == LUA_TNIL) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
}

// Pushes one value for the key and returns 1, or returns 0 where there is nothing to tell, which a
// script sees as nil. The index must already be checked, since the record is taken without a test.
int ReadField(lua_State* L, Key key, int index) {
  const Character& c = Characters()->m_characters[index];
  const CharacterInfo* info = InfoOf(c);
  switch (key) {
    case kType: lua_pushinteger(L, c.cType); break;
    case kName: {
      const std::string name = devworld::DescribeSpecies(c.cType);
      lua_pushlstring(L, name.data(), name.size());
      break;
    }
    case kSpecies: PushSpeciesId(L, c.cType); break;
    case kX: lua_pushnumber(L, c.pos.x); break;
    case kY: lua_pushnumber(L, c.pos.y); break;
    case kZ: lua_pushnumber(L, c.pos.z); break;
    case kYaw: lua_pushnumber(L, Compass(c.alpha)); break;
    case kHealth: lua_pushnumber(L, c.health); break;
    case kMaxHealth:
      // Takes the larger of the tools' maximum and the species' starting health, so the species'
      // value still stands when the tools hold a smaller one.
      lua_pushnumber(L, std::max(devworld::GetFightState(index).maxHealth, info ? info->health0 : 0.0f));
      break;
    case kScale: lua_pushnumber(L, c.scale); break;
    case kHeight: lua_pushnumber(L, ModelHeight(c)); break;
    case kAnim: lua_pushinteger(L, c.phase); break;
    case kAnimTime: lua_pushnumber(L, c.fTime); break;
    case kAnimLength: {
      const CharacterAnimation* a = CurrentAnimation(c);
      lua_pushnumber(L, a ? a->length : 0);
      break;
    }
    case kAnimName: {
      const CharacterAnimation* a = CurrentAnimation(c);
      // The length is bounded by the array, so a name that fills it without a closing zero is not
      // read past its end.
      lua_pushlstring(L, a ? a->name : "", a ? ::strnlen(a->name, sizeof a->name) : 0);
      break;
    }
    case kAnimCount: lua_pushinteger(L, info ? info->aniCount : 0); break;
    case kDistance: {
      const Player* hunter = HuntHunter();
      if (!hunter) return 0;
      lua_pushnumber(L, std::hypot(c.pos.x - hunter->x, c.pos.z - hunter->z));
      break;
    }
    case kTeam: lua_pushinteger(L, devworld::GetTeam(index)); break;
    case kTarget: PushCreatureOrNil(L, devworld::GetFightState(index).target); break;
    case kAttacking: lua_pushboolean(L, devworld::GetFightState(index).attacking); break;
    case kFleeing: lua_pushboolean(L, devworld::GetFightState(index).fleeing); break;
    case kKills: lua_pushinteger(L, devworld::GetFightState(index).kills); break;
    case kDamageDealt: lua_pushnumber(L, devworld::GetFightState(index).dealt); break;
    case kDamageTaken: lua_pushnumber(L, devworld::GetFightState(index).taken); break;
    case kState: lua_pushinteger(L, c.state); break;
    case kAfraid: lua_pushnumber(L, c.afraid); break;
    case kTargetX: lua_pushnumber(L, c.tgx); break;
    case kTargetZ: lua_pushnumber(L, c.tgz); break;
    case kAi: lua_pushboolean(L, !StockAIOff(index)); break;
    case kPredator: lua_pushboolean(L, world3::IsPredatorSpecies(c.cType)); break;
    case kPossessed: lua_pushboolean(L, devworld::GetPossessedCharacter() == index); break;
    case kSpeed: lua_pushnumber(L, CreatureSpeedScale(index)); break;
    case kSight: lua_pushnumber(L, CreatureSenseScale(index, 0)); break;
    case kSmell: lua_pushnumber(L, CreatureSenseScale(index, 1)); break;
    case kHearing: lua_pushnumber(L, CreatureSenseScale(index, 2)); break;
    case kTint: {
      const CreatureSlot& slot = creatureSlots[index];
      // An override row left by the slot's former creature does not count, and neither does one
      // with amount 0, which is how SetTint clears a tint. Both read as nil.
      if (slot.overrideGeneration != slot.generation || !(slot.tintAmount > 0)) return 0;
      lua_createtable(L, 4, 0);
      for (int i = 0; i < 3; ++i) {
        lua_pushnumber(L, slot.tint[i]);
        lua_rawseti(L, -2, i + 1);
      }
      lua_pushnumber(L, slot.tintAmount);
      lua_rawseti(L, -2, 4);
      break;
    }
    case kData_: PushDataTable(L); break;
    case kVisible: lua_pushboolean(L, c.visible != 0); break;
    case kSwimming: lua_pushboolean(L, (c.flags & 0x10000) != 0); break;
    case kPitch: lua_pushnumber(L, c.beta * kDegrees); break;
    case kRoll: lua_pushnumber(L, c.gamma * kDegrees); break;
    case kTargetYaw: lua_pushnumber(L, Compass(c.tgalpha)); break;
    // Per millisecond at scale 1 becomes units per second at the creature's size: 0.5 at scale 1.2
    // reads 600.
    case kVelocity: lua_pushnumber(L, static_cast<double>(c.velocity) * c.scale * 1000); break;
    case kTurnRate: lua_pushnumber(L, static_cast<double>(c.turnRate) * 0.9765625 * kDegrees); break;
    case kStuck: lua_pushinteger(L, c.stuck); break;
    case kCameraDistance: lua_pushnumber(L, c.cameraDistance); break;
    case kBlend:
      lua_createtable(L, 0, 4);
      lua_pushinteger(L, c.prevPhase);
      lua_setfield(L, -2, "anim");
      lua_pushnumber(L, c.prevPFTime);
      lua_setfield(L, -2, "time");
      lua_pushnumber(L, c.ppMorph);
      lua_setfield(L, -2, "t");
      lua_pushboolean(L, c.phase != c.prevPhase && c.ppMorph <= 0.25f);
      lua_setfield(L, -2, "active");
      break;
    case kHuntable: lua_pushboolean(L, info && (info->flags & kSpeciesHuntable)); break;
    case kDangerous: lua_pushboolean(L, info && (info->flags & kSpeciesDangerous)); break;
    case kFlyer: lua_pushboolean(L, info && (info->flags & kSpeciesFlyer)); break;
    case kLocked: lua_pushboolean(L, c.locked != 0); break;
    case kBleeding: lua_pushnumber(L, c.bleeding / 1000.0); break;
    case kTargetTime: lua_pushnumber(L, c.targetTime); break;
    case kSkid:
      lua_createtable(L, 0, 3);
      lua_pushnumber(L, c.skidTime / 1000.0);
      lua_setfield(L, -2, "time");
      lua_pushnumber(L, c.skidX);
      lua_setfield(L, -2, "x");
      lua_pushnumber(L, c.skidZ);
      lua_setfield(L, -2, "z");
      break;
    case kTame: lua_pushboolean(L, devworld::IsScriptControlled(index)); break;
    case kArmor: lua_pushnumber(L, devworld::GetFactor(index, 3)); break;
    case kChaser: PushCreatureOrNil(L, devworld::GetChaser(index)); break;
    case kJumping: lua_pushboolean(L, devworld::IsJumping(index)); break;
    case kFightMode: {
      const char* intent = devworld::GetIntentName(index);
      if (!intent) return 0;
      lua_pushstring(L, intent);
      break;
    }
    case kMoveSpeed: lua_pushnumber(L, devworld::GetFactor(index, 0)); break;
    case kTurnSpeed: lua_pushnumber(L, devworld::GetFactor(index, 1)); break;
    case kAnimSpeed: lua_pushnumber(L, devworld::GetFactor(index, 2)); break;
    case kHuntingPlayer: lua_pushboolean(L, IsHuntingHunter(index)); break;
    case kCanKillHunter: lua_pushboolean(L, devworld::CanKillHunter(index)); break;
    case kMood: lua_pushstring(L, CreatureMood(index)); break;
    case kAlerted: lua_pushboolean(L, IsAwareOfHunter(index)); break;
    case kBrain: {
      const CreatureAiRow& row = creatureAiRows[index];
      const Brain none;
      // A row of an earlier creature is read as no brain. The row is not reset here, as a read
      // should not change state; CreatureAiState does that on the next write.
      const Brain& brain = row.generation == creatureSlots[index].generation ? row.brain : none;
      if (brain.kind == kBrainGeneric && brain.value >= 0 && brain.value <= 2) {
        static const char* const kNames[3] = {"prey", "predator", "defender"};
        lua_pushstring(L, kNames[brain.value]);
      } else if (brain.kind == kBrainSpecies) {
        PushSpeciesId(L, brain.value);
      } else if (brain.kind == kBrainFunction && brain.ref != -2) {
        // Pushes the very function the script gave, fetched from the registry by its reference.
        lua_rawgeti(L, LUA_REGISTRYINDEX, brain.ref);
      } else {
        lua_pushnil(L);
      }
      break;
    }
    default: return 0;
  }
  return 1;
}

// ---- writing ----

// "c.<key>", the label of an assignment's messages.
struct KeyLabel {
  // Returned by value, so the text lives in a temporary until the end of the full expression that
  // uses it. Use it within the call and do not keep the pointer. A long key is cut to fit, as
  // scripts can pass any name.
  char s[72];
};
KeyLabel LabelOf(const char* key) {
  KeyLabel label;
  std::snprintf(label.s, sizeof label.s, "c.%s", key);
  return label;
}

// The number assigned to c.<key> within min..max (a NaN bound: none beyond
// the float's range), else an error.
double NumberArg(lua_State* L, const char* key, double min = Data::kNoBound, double max = Data::kNoBound) {
  // Argument 3 is the assigned value in a __newindex call, after the handle and the name.
  return NumberIn(L, 3, LabelOf(key).s, min, max);
}

// The integer assigned to c.<key>, within 32 bits.
std::int32_t Int32Arg(lua_State* L, const char* key) {
  return IntegerIn(L, 3, LabelOf(key).s, Data::kNoBound, Data::kNoBound);
}

// Seconds as the milliseconds of a timer: up to 2000000000.
std::int32_t Milliseconds(double seconds) {
  // 1.5 seconds gives 1500. The cap keeps the product within 32 bits, and negative numbers fail
  // both tests and give 0.
  if (seconds > 0 && seconds < 2000000) return static_cast<std::int32_t>(seconds * 1000);
  return seconds >= 2000000 ? 2000000000 : 0;
}

// Reads and checks all three parts before the first write, so a bad z cannot leave a changed time
// behind. A part that is missing or no number keeps its old value.
void SetSkid(lua_State* L, Character& c) {
  luaL_checktype(L, 3, LUA_TTABLE);
  double parts[3] = {0, 0, 0};
  bool given[3] = {false, false, false};
  static const char* const kParts[3] = {"time", "x", "z"};
  for (int i = 0; i < 3; ++i) {
    if (lua_getfield(L, 3, kParts[i]) == LUA_TNUMBER) {
      parts[i] = lua_tonumber(L, -1);
      given[i] = true;
      CheckNumberOf(L, parts[i], "c.skid", Data::NumberKind::kFloat, Data::kNoBound, Data::kNoBound);
    }
    lua_pop(L, 1);
  }
  if (given[0]) c.skidTime = Milliseconds(parts[0]);
  if (given[1]) c.skidX = static_cast<float>(parts[1]);
  if (given[2]) c.skidZ = static_cast<float>(parts[2]);
}

void SetAnim(lua_State* L, Character& c) {
  const lua_Integer v = luaL_checkinteger(L, 3);
  const CharacterInfo* info = InfoOf(c);
  const int count = info ? std::min(info->aniCount, kMaxCharacterAnimations) : 0;
  // Compared as a 64-bit lua_Integer, before the narrowing to int, so a huge number cannot wrap
  // round to a valid index.
  if (v < 0 || v >= count) luaL_error(L, "c.anim: %I is not an animation of this species (0-%d)", v, count - 1);
  const int anim = static_cast<int>(v);
  if (const char* why = Data::CheckAnimation(&c, anim)) luaL_error(L, "c.anim: %s", why);
  // Assigning the animation already playing keeps its time, so a script can set it every frame
  // without restarting it.
  if (anim == c.phase) return;
  // The outgoing animation and its time become the start of the blend and ppMorph restarts at 0,
  // which makes c.blend.active true. If there was no valid one before, the new animation stands on
  // both sides.
  c.prevPhase = c.phase < 0 ? anim : c.phase;
  c.prevPFTime = c.fTime;
  c.ppMorph = 0;
  c.phase = anim;
  c.fTime = 0;
}

void SetTint(lua_State* L, int index) {
  if (lua_isnil(L, 3)) {
    CreatureOverrides(index).tintAmount = 0;
    return;
  }
  // Read before the row is claimed: a refused colour changes nothing.
  const std::uint32_t color = CheckColor(L, 3, 0);
  CreatureSlot& slot = CreatureOverrides(index);
  // The lowest byte goes to tint[0], the next two to tint[1] and tint[2], and the top byte is the
  // strength. 0x80FF0000 gives 0, 0, 1 with an amount of about 0.5.
  for (int i = 0; i < 3; ++i) slot.tint[i] = static_cast<float>((color >> (8 * i)) & 0xff) / 255.0f;
  slot.tintAmount = static_cast<float>(color >> 24) / 255.0f;
}

// health = 0 or less: the death path for a creature that can act, queued
// while the game is inside one of its creature loops.
void SetNoHealth(int index) {
  // One that cannot act just gets 0, without passing through KillCreature, so no kill is announced
  // for it again.
  if (!CreatureCanAct(index)) {
    Characters()->m_characters[index].health = 0;
    return;
  }
  if (deferDepth > 0) {
    // The generation goes along with the slot, so the queued entry still tells which creature was
    // meant if the slot is reused before it is handled.
    creatureActions.push_back({index, creatureSlots[index].generation, false});
    return;
  }
  KillCreature(index);
}

// Handles the fields that take one plain number, after CreatureNewIndex has picked out the special
// ones. Names that cannot be set also end here, in the default case.
void SetNumber(lua_State* L, const char* key, Key k, int index) {
  // The number comes first: a text for a name that is no field raises the
  // number error. An angle is reduced before it meets anything else.
  const double v = k == kYaw ? AngleIn(L, 3, LabelOf(key).s, Data::kDegreesTurn) : NumberArg(L, key);
  Character& c = Characters()->m_characters[index];
  switch (k) {
    case kSpeed: CreatureOverrides(index).speed = static_cast<float>(std::clamp(v, 0.0, 10.0)); return;
    // Held at 0.01 or more because SenseHunter divides by the sight and smell scales. Hearing
    // multiplies a radius, so it may be 0, which leaves a creature all but deaf.
    case kSight: CreatureOverrides(index).sight = static_cast<float>(std::max(v, 0.01)); return;
    case kSmell: CreatureOverrides(index).smell = static_cast<float>(std::max(v, 0.01)); return;
    case kHearing: CreatureOverrides(index).hearing = static_cast<float>(std::max(v, 0.0)); return;
    case kX:
    case kZ:
      if (k == kX) {
        // Only the changed axis is tested; the other is passed as 0.
        CheckOnMap(L, LabelOf(key).s, v, 0);
        c.pos.x = static_cast<float>(v);
      } else {
        CheckOnMap(L, LabelOf(key).s, 0, v);
        c.pos.z = static_cast<float>(v);
      }
      return;
    case kY:
      CheckNumberOf(L, v, LabelOf(key).s, Data::NumberKind::kFloat, -Data::kMapHeight, Data::kMapHeight);
      c.pos.y = static_cast<float>(v);
      return;
    case kYaw:
      // Its facing follows, or its next step would run the old way.
      c.alpha = c.tgalpha = static_cast<float>((v - 90) / kDegrees);
      Data::AfterHeadingChange(&c);
      return;
    case kHealth:
      if (!CreatureCanAct(index)) luaL_error(L, "c.health: the creature is dead or carried off (0 or less only)");
      c.health = static_cast<float>(v);
      return;
    case kScale: c.scale = static_cast<float>(std::max(v, 0.01)); return;
    case kAnimTime:
      if (const char* why = Data::CheckAnimTime(&c, v)) luaL_error(L, "c.animTime: %s", why);
      c.fTime = static_cast<float>(v);
      return;
    case kAfraid: c.afraid = static_cast<float>(v); return;
    case kTargetX:
    case kTargetZ:
      // On the map square, as every walk target the game picks itself.
      CheckOnMap(L, LabelOf(key).s, k == kTargetX ? v : 0, k == kTargetZ ? v : 0);
      (k == kTargetX ? c.tgx : c.tgz) = static_cast<float>(v);
      // The timer of the walk target starts again with the new point; SetMood does the same when
      // it moves the target.
      c.targetTime = 0;
      return;
    default: luaL_error(L, "c.%s cannot be set", key);
  }
}

// c.mood = text: the mood is checked first; a creature that cannot act or
// is tame stays as it is.
void SetMood(lua_State* L, int index, Character& c) {
  // The moods are brought about through the record's own members, so the built-in brains act on
  // them, and CreatureMood works out the answer afresh on a read. The text set is not stored, so
  // c.mood may read differently later.
  const char* mood = luaL_checkstring(L, 3);
  const bool calm = std::strcmp(mood, "calm") == 0, alert = std::strcmp(mood, "alert") == 0;
  const bool hunt = std::strcmp(mood, "hunt") == 0, flee = std::strcmp(mood, "flee") == 0;
  if (!calm && !alert && !hunt && !flee) luaL_error(L, "c.mood: \"calm\", \"alert\", \"hunt\" or \"flee\"");
  if (!CreatureCanAct(index) || devworld::IsScriptControlled(index)) return;
  CreatureAiRow& row = CreatureAiState(index);
  // Cleared for all four moods, since a timer left from an earlier flee would keep IsAwareOfHunter
  // true after "calm".
  row.fleeTimer = 0;
  // This is the text c:awareOfHunter returns. Calm can leave the old cause in place, as that
  // method returns nothing for an unaware creature.
  if (!calm) row.cause = "script";
  const Player* h = HuntHunter();
  if (calm) {
    c.afraid = 0;
    c.state = 0;
    // Its own position becomes the walk target, so it does not carry on to the point it was
    // heading for.
    c.tgx = c.pos.x;
    c.tgz = c.pos.z;
    c.targetTime = 0;
  } else if (alert) {
    if (BrainTypeOf(c.cType) == 24) {
      if (c.state == 0) c.state = 2;
    } else {
      // 0.5 raises afraid to at least 10 / 0.6, about 16.7, and sets state 2.
      AlarmCreature(index, 0.5f);
    }
  } else if (hunt) {
    c.state = 1;
    // Raises fear to at least 20 but keeps a higher value. Outside a hunt there is no hunter, and
    // the walk target stays as it was.
    c.afraid = std::max(c.afraid, 20.0f);
    if (h) {
      c.tgx = h->x;
      c.tgz = h->z;
    }
    c.targetTime = 0;
  } else {
    devworld::FightProfileInfo profile;
    if (devworld::GetFightProfile(c.cType, &profile) && profile.attacks) {
      // For a species whose profile attacks, fleeing is carried by this timer alone, and state,
      // fear and target are left as they are. IsAwareOfHunter counts the running timer.
      row.fleeTimer = 12;
      return;
    }
    c.noFind = 0;
    c.state = 1;
    c.afraid = std::max(c.afraid, 12.0f);
    if (h) {
      const float dx = c.pos.x - h->x, dz = c.pos.z - h->z;
      const float length = std::sqrt(dx * dx + dz * dz) + 1.1920929e-7f;
      // The target lies 2048 units straight away from the hunter. With the hunter at 0, 0 and the
      // creature at 300, 400 the length is 500, and the target becomes about 1528.8, 2038.4.
      c.tgx = c.pos.x + dx / length * 2048;
      c.tgz = c.pos.z + dz / length * 2048;
    }
    c.targetTime = 0;
  }
}

// The manager, noted at the registration for the common reads.
const CharactersManager* g_characters = nullptr;

}  // namespace

// Leaves the new table on the stack for RegisterCreature, which puts the methods over it and binds
// it to CreatureIndex. It also notes the manager, without which the quick path for x, y and z is
// skipped.
void PushCreatureFieldKeys(lua_State* L) {
  g_characters = Characters();
  lua_createtable(L, 0, static_cast<int>(Keys().size()));
  for (const auto& [name, key] : Keys()) {
    lua_pushlstring(L, name.data(), name.size());
    lua_pushinteger(L, key);
    lua_rawset(L, -3);
  }
}

// Answers c.name. Methods and the fields valid, index, id and alive work on a handle whose
// creature is gone; all else raises the stale error, so that a script can test c.valid first.
int CreatureIndex(lua_State* L) {
  // Only the Creature metatable holds this function, and scripts cannot
  // reach it (__metatable is false, and there is no debug library): the
  // value indexed is a handle.
  const CreatureRef ref = *static_cast<const CreatureRef*>(lua_touserdata(L, 1));
  // One lookup of the name (Lua's strings are interned) finds a method or
  // the number of a field.
  lua_pushvalue(L, 2);
  const int found = lua_rawget(L, lua_upvalueindex(1));
  Key k = kNoField;
  if (found == LUA_TNUMBER) {
    k = static_cast<Key>(lua_tointeger(L, -1));
  } else if (found != LUA_TNIL) {
    // Anything found that is no number is a method, already on top of the stack. The method checks
    // the handle itself when it is called.
    return 1;
  } else if (lua_type(L, 2) != LUA_TSTRING && lua_type(L, 2) != LUA_TNUMBER) {
    // A number key reads as its text, which names nothing.
    luaL_typeerror(L, 2, "string");
  }
  // The common reads first, on the one lookup of the manager.
  if (k >= kX && k <= kZ && g_characters) {
    const CharactersManager* cm = g_characters;
    const int i = ref.index;
    // The same test as IsCreatureValid, written out on the noted manager. A handle that fails it
    // is not answered here but falls through to the stale error below.
    if (i >= 0 && i < kCreatureSlots && i < cm->m_charactersCount && cm->m_characters[i].inUse &&
        creatureSlots[i].generation == ref.generation) {
      const Math::Vector3& pos = cm->m_characters[i].pos;
      lua_pushnumber(L, k == kX ? pos.x : k == kY ? pos.y : pos.z);
      return 1;
    }
  }
  switch (k) {
    case kValid: lua_pushboolean(L, IsCreatureValid(ref)); return 1;
    case kIndex: lua_pushinteger(L, ref.index); return 1;
    // Joins generation and slot in one number, so a reused slot gives a new id: generation 3 in
    // slot 5 is 3 * 1024 + 5 = 3077. This stays unique as long as slot numbers are below 1024.
    case kId: lua_pushinteger(L, static_cast<lua_Integer>(ref.generation) * 1024 + ref.index); return 1;
    case kAlive:
      lua_pushboolean(L, IsCreatureValid(ref) && CreatureAlive(Characters()->m_characters[ref.index]));
      return 1;
    default: break;
  }
  if (!IsCreatureValid(ref)) RaiseStaleCreature(L, ref.index);
  // An unknown name reads as nil, but only on a live handle, because the stale test comes first.
  if (k == kNoField) return 0;
  return ReadField(L, k, ref.index);
}

// Answers c.name = value. The handle's type, the name and the generation are checked in that order
// before the record is used. Cases that return are complete; those that break go on to SetNumber.
int CreatureNewIndex(lua_State* L) {
  const CreatureRef ref = HandleArg(L, lua_upvalueindex(1));
  const char* key = luaL_checkstring(L, 2);
  if (!IsCreatureValid(ref)) RaiseStaleCreature(L, ref.index);
  const int index = ref.index;
  Character& c = Characters()->m_characters[index];
  const Key k = KeyOf(key, std::strlen(key));
  // The raw extras come first, so that those without a setter give the read-only message and do
  // not reach SetNumber's general one.
  if (IsRawExtra(k)) {
    switch (k) {
      case kBleeding: c.bleeding = Milliseconds(NumberArg(L, key)); return 0;
      case kTargetTime: c.targetTime = static_cast<float>(std::max(NumberArg(L, key), 0.0)); return 0;
      case kSkid: SetSkid(L, c); return 0;
      default:
        return luaL_error(L, "c.%s is read-only (the game recomputes it; c:fields() lists the raw members)", key);
    }
  }
  switch (k) {
    case kTame: devworld::SetScriptControlled(index, lua_toboolean(L, 3) != 0); return 0;
    case kArmor:
    case kMoveSpeed:
    case kTurnSpeed:
    case kAnimSpeed: {
      // The numbers are the tools' factor slots and must match the ones ReadField uses for the
      // same four names.
      const int which = k == kArmor ? 3 : k == kMoveSpeed ? 0 : k == kTurnSpeed ? 1 : 2;
      devworld::SetFactor(index, which, static_cast<float>(std::clamp(NumberArg(L, key), 0.0, 10.0)));
      return 0;
    }
    case kTarget: {
      // Assigning nil passes -1, which ends the script's attack order; any other value must be a
      // live handle.
      const int target = lua_isnil(L, 3) ? -1 : CheckCreature(L, 3);
      if (!devworld::ScriptAttack(index, target)) {
        return luaL_error(L, "c.target: these two cannot fight (dead, a flyer, the Brachiosaurus, or possessed)");
      }
      return 0;
    }
    case kCanKillHunter: devworld::SetCanKillHunter(index, lua_toboolean(L, 3) != 0); return 0;
    case kHealth:
      if (lua_type(L, 3) == LUA_TNUMBER && !(lua_tonumber(L, 3) > 0)) {
        // Called for its checks alone. Minus infinity and NaN also fail the test above, and they
        // must raise here before anything dies.
        NumberArg(L, key);
        SetNoHealth(index);
        return 0;
      }
      break;
    case kData_:
      luaL_checktype(L, 3, LUA_TTABLE);
      lua_getfield(L, LUA_REGISTRYINDEX, kData);
      lua_pushvalue(L, 1);
      // Replaces the handle's whole table under the same key PushDataTable uses. The table is
      // stored itself, not copied, so later changes to it show in c.data.
      lua_pushvalue(L, 3);
      lua_rawset(L, -3);
      return 0;
    case kTeam: devworld::SetTeam(index, Int32Arg(L, key)); return 0;
    case kTint: SetTint(L, index); return 0;
    case kAnim: SetAnim(L, c); return 0;
    // Stores the generation and not a plain flag, so switching the AI off lapses by itself when
    // the slot gets another creature.
    case kAi: creatureSlots[index].aiOffGeneration = lua_toboolean(L, 3) ? 0 : creatureSlots[index].generation; return 0;
    case kState: c.state = Int32Arg(L, key); return 0;
    case kMood: SetMood(L, index, c); return 0;
    case kBrain: SetCreatureBrain(L, index, 3, false); return 0;
    default: break;
  }
  SetNumber(L, key, k, index);
  return 0;
}

// The list is the same for all creatures, yet the handle must still be live, as for any method
// that uses CheckCreature.
int CreatureFieldList(lua_State* L) {
  CheckCreature(L, 1);
  Data::PushFields(L, Data::CreatureFields(), true);
  return 1;
}

int CreatureGet(lua_State* L) {
  const int index = CheckCreature(L, 1);
  const Data::Field& field = CheckFieldName(L, 2, Data::CreatureFields(), "c:get");
  void* bases[1] = {&Characters()->m_characters[index]};
  Data::PushValue(L, bases, field);
  return 1;
}

// Writes a raw member in the game's own units, without the conversions of the named fields. The
// name and value are checked before Data::Write, so an error leaves the record as it was.
int CreatureSet(lua_State* L) {
  const int index = CheckCreature(L, 1);
  const Data::Field& field = CheckFieldName(L, 2, Data::CreatureFields(), "c:set");
  void* bases[1] = {&Characters()->m_characters[index]};
  const double value = Data::CheckValue(L, 3, bases, field, "c:set");
  Data::Write(bases, field, value);
  // Some fields have a follow-up step. It gets the record after the new value is in, so it must
  // stay behind the write.
  if (field.afterWrite) field.afterWrite(bases[0]);
  return 0;
}

}  // namespace Scripts
