// The ai library: brains for one creature or a whole species (a species'
// stock brain, a built-in script brain or a script function), their
// compatibility with a creature's model, running a brain for one frame,
// the stock AI's own steps for brains written in Lua (the step state kept
// per creature in its script AI row and loaded into the stock AI's frame
// around each routine), the species' AI profiles and their idle lists.
// The movement steps and the actions are AiMovement.cpp and AiActions.cpp.
// Every number an argument gives is finite; a call that fails changes
// nothing. Main thread only.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/Data/Data.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"

namespace Scripts {

namespace {

// Degrees in a radian, for the angle that ai.rotate returns.
constexpr double kDegrees = 57.295776;
// The position is the brain's value, which RunGenericBrain compares with its own numbers (1
// predator, 2 defender), so the order must not change.
const char* const kGenericNames[3] = {"prey", "predator", "defender"};

CharactersManager* Characters() { return CharactersManager::GetInstance(); }

// The creature's animation within its species' (0, or -1 without any).
int ValidAnimation(const Character& c) {
  // A phase out of range falls back to animation 0. Callers must still expect -1 for a species
  // with no animations.
  const int count = AnimationCount(c.cType);
  if (c.phase >= 0 && c.phase < count) return c.phase;
  return count > 0 ? 0 : -1;
}

// The compatibility test with its reason in a buffer, so that a caller
// raising the reason holds no C++ object across the raise.
bool Compatible(int creatureType, int brainType, char (&reason)[160]) {
  std::string why;
  const bool fits = BrainCompatible(creatureType, brainType, &why);
  // Cuts a longer reason to 159 characters and ends it with a zero, so the buffer can go straight
  // into an error message.
  std::snprintf(reason, sizeof reason, "%s", why.c_str());
  return fits;
}

// -2 is Lua's LUA_NOREF, the mark of a brain that holds no function. Other references free their
// registry slot, after which the function may be collected.
void ReleaseRef(lua_State* L, int ref) {
  if (ref != -2) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

// The routines' products stay finite: a factor, a rate or a gain lies
// within this (0 times a float's infinity would be NaN).
constexpr double kMostFactor = 1000;
// The largest speed a step takes, in units per millisecond before scale.
constexpr double kMostSpeed = 1000;

double OptFactor(lua_State* L, int arg, const char* label, double fallback) {
  return OptNumberIn(L, arg, label, fallback, -kMostFactor, kMostFactor);
}

// An animation index, or -1 for none: within the 32 bits it is read into.
int OptAnim(lua_State* L, int arg, const char* label, int fallback) {
  return OptIntegerIn(L, arg, label, fallback, Data::kNoBound, Data::kNoBound);
}

// Only a missing or nil argument takes the fallback. An explicit false stays false, and 0 counts
// as true, as in Lua.
bool OptFlag(lua_State* L, int arg, bool fallback) { return lua_isnoneornil(L, arg) ? fallback : lua_toboolean(L, arg) != 0; }

// ---- brains ----

int Brains(lua_State* L) {
  // The result is one array: the three generic names at 1 to 3, then the species ids from 4 on.
  const std::vector<devworld::SpeciesEntry> list = devworld::ListSpecies();
  lua_createtable(L, static_cast<int>(list.size()) + 3, 0);
  for (int k = 0; k < 3; ++k) {
    lua_pushstring(L, kGenericNames[k]);
    lua_rawseti(L, -2, k + 1);
  }
  lua_Integer n = 3;
  for (const devworld::SpeciesEntry& e : list) {
    PushSpeciesId(L, e.type);
    lua_rawseti(L, -2, ++n);
  }
  return 1;
}

// Only a species brain is tested. Nil, the generic brains and functions fit any creature and give
// true; a misfit gives false and the reason.
int Compatible(lua_State* L) {
  const int i = CheckCreature(L, 1);
  const Brain brain = ReadBrain(L, 2);
  if (brain.kind == kBrainSpecies) {
    char reason[160];
    if (!Compatible(Characters()->m_characters[i].cType, brain.value, reason)) {
      lua_pushboolean(L, 0);
      lua_pushstring(L, reason);
      return 2;
    }
  }
  // ReadBrain has put a function argument into the registry. It was needed only for this test, so
  // it is released at once.
  ReleaseRef(L, brain.ref);
  lua_pushboolean(L, 1);
  return 1;
}

int SetBrain(lua_State* L) {
  const int i = CheckCreature(L, 1);
  SetCreatureBrain(L, i, 2, lua_toboolean(L, 3) != 0);
  return 0;
}

// Sets or, with nil, removes the brain of a whole species. Every check that can raise comes before
// the map is touched, so a refused call leaves the former brain in force.
int SetSpeciesBrain(lua_State* L) {
  const int type = SpeciesTypeArg(L, 1);
  if (!HasAiProfile(type)) {
    // luaL_tolstring gives a printable form of whatever value was passed, so the message works for
    // a number or a handle as well as for a name.
    const char* shown = luaL_tolstring(L, 1, nullptr);
    return luaL_error(L, "ai.setSpeciesBrain: unknown species \"%s\"", shown);
  }
  const Brain brain = ReadBrain(L, 2);
  if (brain.kind == kBrainSpecies && !lua_toboolean(L, 3)) {
    // This text is shown when the load fails. The test compares animation counts, so a species
    // whose count is still 0 has to be loaded first.
    char reason[160] = "it cannot be loaded";
    bool fits = false;
    if (AnimationCount(type) > 0 || devworld::LoadSpeciesAtRunTime(type)) fits = Compatible(type, brain.value, reason);
    if (!fits) return luaL_error(L, "ai.setSpeciesBrain: that species cannot run this AI: %s (pass true to force it)", reason);
  }
  std::map<std::int32_t, Brain>& brains = SpeciesBrains();
  if (const auto it = brains.find(type); it != brains.end()) {
    // The reference is copied out first, because erasing the entry ends the iterator.
    const int old = it->second.ref;
    brains.erase(it);
    ReleaseRef(L, old);
  }
  if (brain.kind != kBrainNone) brains[type] = brain;
  return 0;
}

// The stock brain of the species for one frame, with the stock AI's view
// of the hunter in place; whether it ran.
bool RunStockFor(int creature, int species) {
  // The current view is remembered and restored, so a creature without an active hunter view does
  // not come out of the call with one.
  const bool view = devworld::IsHunterViewActive(creature);
  devworld::SwapHunterWithPossessed(creature, false);
  const bool ran = devworld::RunStockBrain(creature, species);
  devworld::SwapHunterWithPossessed(creature, view);
  return ran;
}

// Runs one frame of a species or generic brain without assigning it. It returns nothing, also when
// the creature cannot act; c:stockAI is the variant that reports whether the brain ran.
int Run(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const Brain brain = ReadBrain(L, 2);
  if (brain.kind == kBrainNone || brain.kind == kBrainFunction) {
    // ReadBrain took a reference for a function. The error leaves this call for good, so the
    // reference has to be released before it.
    ReleaseRef(L, brain.ref);
    return luaL_error(L, "ai.run: give a species or a generic brain (call your own functions yourself)");
  }
  if (!CreatureCanAct(i)) return 0;
  if (brain.kind == kBrainGeneric) {
    RunGenericBrain(i, brain.value);
    return 0;
  }
  char reason[160];
  if (!Compatible(Characters()->m_characters[i].cType, brain.value, reason)) {
    return luaL_error(L, "ai.run: this creature cannot run that AI: %s", reason);
  }
  RunStockFor(i, brain.value);
  return 0;
}

// Without a second argument the creature runs its own species' brain, which needs no compatibility
// test. A species that is named has to pass it, and there is no argument to force it.
int StockAI(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  int species = Characters()->m_characters[i].cType;
  if (!lua_isnoneornil(L, 2)) {
    const Brain brain = ReadBrain(L, 2);
    if (brain.kind != kBrainSpecies) {
      ReleaseRef(L, brain.ref);
      return luaL_error(L, "c:stockAI: give a species (ai.run runs the generic brains)");
    }
    char reason[160];
    if (!Compatible(species, brain.value, reason)) {
      return luaL_error(L, "c:stockAI: this creature cannot run that AI: %s", reason);
    }
    species = brain.value;
  }
  const bool view = devworld::IsHunterViewActive(i);
  devworld::SwapHunterWithPossessed(i, false);
  // A creature that cannot act skips the brain but still reaches the swap below, which puts the
  // view back.
  const bool ran = CreatureCanAct(i) && devworld::RunStockBrain(i, species);
  devworld::SwapHunterWithPossessed(i, view);
  lua_pushboolean(L, ran);
  return 1;
}

// ---- the stock AI's steps ----

int Begin(lua_State* L) {
  // Opens a frame of steps for a brain written in Lua. It notes the animation, its time and the
  // reach in the creature's row, and the later steps load them from there. Called once per frame,
  // before those steps; otherwise they work with the start values of an earlier frame.
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const double reach =
      OptNumberIn(L, 2, "ai.begin", devworld::GetAttackReach(i), -Data::kMostDistance, Data::kMostDistance);
  Character& c = Characters()->m_characters[i];
  c.phase = ValidAnimation(c);
  CreatureAiRow& row = CreatureAiState(i);
  // Kept apart from c.phase because a step may change that. LoadAiContext turns the noted pair
  // into startPhase and startTime, so each step still knows what was playing when the frame began.
  row.contextAnim = c.phase;
  row.contextAnimTime = c.fTime;
  row.turnLeft = 0;
  row.animWrapped = false;
  row.contextReach = static_cast<float>(reach);
  LoadAiContext(i);
  const AiFrame& f = CurrentAiFrame();
  // Returns the distance to the target place, then the distance to the hunter. The second is
  // measured from the point the reach lies ahead of the creature, not from its position.
  lua_pushnumber(L, f.targetDist);
  lua_pushnumber(L, f.hunterDist);
  return 2;
}

int Animate(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  LoadAiContext(i);
  Character& c = Characters()->m_characters[i];
  c.phase = ValidAnimation(c);
  AiFrame& f = CurrentAiFrame();
  if (c.phase >= 0) {
    // A previous animation out of range, for instance one never set, is replaced by the current
    // one before AnimateCharacter gets the creature.
    if (c.prevPhase < 0 || c.prevPhase >= AnimationCount(c.cType)) c.prevPhase = c.phase;
    AnimateCharacter(&c);
    c.fTime += f.dt;
    const float length = AnimationLength(c.cType, c.phase);
    if (length > 0 && c.fTime >= length) {
      // The remainder is kept so that a loop runs on smoothly: at length 1.0, a time of 0.98 plus
      // a step of 0.05 becomes 0.03. A step longer than the whole animation still ends inside it.
      c.fTime = std::fmod(c.fTime, length);
      f.phaseEnded = true;
    }
  }
  // Stores the ended flag in the row, where a later ai.phaseChanging in the same frame finds it.
  SaveAiContext(i);
  lua_pushboolean(L, f.phaseEnded);
  return 1;
}

// The script may name the new animation here, or have set it on the creature beforehand. Either
// way the change is judged against the animation noted by ai.begin.
int PhaseChanging(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  Character& c = Characters()->m_characters[i];
  const int count = AnimationCount(c.cType);
  const bool inStep = lua_toboolean(L, 3) != 0;
  const float soundChance =
      static_cast<float>(OptNumberIn(L, 4, "ai.phaseChanging", -1, Data::kNoBound, Data::kNoBound));
  if (!lua_isnoneornil(L, 2)) {
    const lua_Integer anim = IntegerIn(L, 2, "ai.phaseChanging", Data::kNoBound, Data::kNoBound);
    if (anim < 0 || anim >= count) {
      return luaL_error(L, "ai.phaseChanging: %I is not an animation of this species", static_cast<LUAI_UACINT>(anim));
    }
    c.phase = static_cast<int>(anim);
  }
  LoadAiContext(i);
  c.phase = ValidAnimation(c);
  // Reached only without an animation argument, since with a count of 0 any index has already
  // raised.
  if (count == 0) {
    c.phase = -1;
    SaveAiContext(i);
    return 0;
  }
  // Both the new and the starting animation need a length above 0. AnimationLength gives 0 for an
  // invalid index, so a startPhase of -1 skips the change as well.
  if (AnimationLength(c.cType, c.phase) > 0 && AnimationLength(c.cType, CurrentAiFrame().startPhase) > 0) {
    ChangePhase(&c, inStep, soundChance);
  }
  SaveAiContext(i);
  return 0;
}

int ThinkSpeedStep(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const float speed = static_cast<float>(NumberIn(L, 2, "ai.thinkSpeed", -kMostSpeed, kMostSpeed));
  const int leanAnim = OptAnim(L, 3, "ai.thinkSpeed", -1);
  const float leanIn = static_cast<float>(OptFactor(L, 4, "ai.thinkSpeed", 1.0 / 12));
  const float lean = static_cast<float>(OptFactor(L, 5, "ai.thinkSpeed", 0.125));
  const float maxRoll = static_cast<float>(OptFactor(L, 6, "ai.thinkSpeed", 0.3));
  LoadAiContext(i);
  // LoadAiContext does not set the speed. Without this line the frame would still hold the value
  // its last user left.
  CurrentAiFrame().speed = speed;
  Character& c = Characters()->m_characters[i];
  ThinkSpeed(&c, leanAnim, leanIn, lean, maxRoll);
  // The step moves it: as every step, it ends on the map square.
  KeepOnMap(c);
  SaveAiContext(i);
  return 0;
}

// Turns the creature toward its target heading by one step and returns the turn that is left, in
// degrees: a gap of 0.5 radians comes back as about 28.6.
int Rotate(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const bool turn = OptFlag(L, 2, true);
  const int slowAnim = OptAnim(L, 3, "ai.rotate", -1);
  const float base = static_cast<float>(OptFactor(L, 4, "ai.rotate", 0.4));
  const float factor = static_cast<float>(OptFactor(L, 5, "ai.rotate", 1.5));
  const float afraidFactor = static_cast<float>(OptFactor(L, 6, "ai.rotate", 1.5));
  const int mode = OptIntegerIn(L, 7, "ai.rotate", 0, 0, 3);
  LoadAiContext(i);
  Character& c = Characters()->m_characters[i];
  RotateCharacter(&c, turn, slowAnim, base, factor, afraidFactor, mode);
  // The look vector has to follow the new heading, as the reach point in LoadAiContext is computed
  // from it.
  c.lookx = std::cos(c.alpha);
  c.lookz = std::sin(c.alpha);
  SaveAiContext(i);
  lua_pushnumber(L, CurrentAiFrame().yawGap * kDegrees);
  return 1;
}

int Eat(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  Character& c = Characters()->m_characters[i];
  devworld::FightProfileInfo profile;
  const bool hasProfile = devworld::GetFightProfile(c.cType, &profile);
  // The default is the profile's kill animation; without one the creature keeps the animation it
  // is playing.
  const int fallbackAnim = hasProfile && profile.kill != -1 ? profile.kill : ValidAnimation(c);
  const bool switchAnim = OptFlag(L, 2, true);
  const lua_Integer newState = OptIntegerIn(L, 3, "ai.eat", 1, Data::kNoBound, Data::kNoBound);
  const lua_Integer anim = OptAnim(L, 4, "ai.eat", fallbackAnim);
  const lua_Integer deathAnim = OptAnim(L, 5, "ai.eat", hasProfile ? profile.deathAnim : 0);
  // The default is checked too: a species with no animations gets -1 from ValidAnimation and
  // raises here instead of reaching EatHunter.
  if (anim < 0 || anim >= AnimationCount(c.cType)) {
    return luaL_error(L, "ai.eat: %I is not an animation of this species", static_cast<LUAI_UACINT>(anim));
  }
  // A creature under script control is left alone without an error, the same condition under which
  // AttackHunter refuses.
  if (devworld::IsScriptControlled(i)) return 0;
  LoadAiContext(i);
  EatHunter(&c, switchAnim, static_cast<int>(newState), static_cast<int>(anim), static_cast<int>(deathAnim));
  SaveAiContext(i);
  return 0;
}

// Returns the state's name, its raw number and the remaining fear. Values other than 0, 1 and 2
// share the name "looking", so the number is what tells them apart.
int State(lua_State* L) {
  const Character& c = Characters()->m_characters[CheckCreature(L, 1)];
  lua_pushstring(L, c.state == 0 ? "calm" : c.state == 1 ? "alarmed" : c.state == 2 ? "noticed" : "looking");
  lua_pushinteger(L, c.state);
  lua_pushnumber(L, c.afraid);
  return 3;
}

// ---- profiles and idles ----

int Anims(lua_State* L) {
  // Takes a creature or anything that names a species. A type without an AI profile returns
  // nothing, so the script sees nil.
  const int type = TestCreature(L, 1) ? Characters()->m_characters[CheckCreature(L, 1)].cType : SpeciesTypeArg(L, 1);
  devworld::FightProfileInfo p;
  if (!HasAiProfile(type) || !devworld::GetFightProfile(type, &p)) return 0;
  // Room for twelve keys: six animations, two speeds, three flags and the idle list.
  lua_createtable(L, 0, 12);
  const struct {
    const char* key;
    int value;
  } anims[] = {{"walk", p.walk}, {"run", p.run}, {"idle", p.idle}, {"roar", p.roar}, {"kill", p.kill}, {"jump", p.jump}};
  for (const auto& a : anims) {
    // An animation the profile lacks is left out, so its key reads as nil rather than as -1.
    if (a.value == -1) continue;
    lua_pushinteger(L, a.value);
    lua_setfield(L, -2, a.key);
  }
  // Both speeds are given as a thousand times the profile's value: 0.5 shows as 500.
  lua_pushnumber(L, static_cast<double>(p.walkSpeed) * 1000);
  lua_setfield(L, -2, "walkSpeed");
  lua_pushnumber(L, static_cast<double>(p.runSpeed) * 1000);
  lua_setfield(L, -2, "runSpeed");
  lua_pushboolean(L, p.predator);
  lua_setfield(L, -2, "predator");
  lua_pushboolean(L, p.attacks);
  lua_setfield(L, -2, "attacks");
  lua_pushboolean(L, p.flyer);
  lua_setfield(L, -2, "flyer");
  const std::int32_t* idles = nullptr;
  const int n = devworld::GetIdleAnimations(type, &idles);
  // The list is made even when there are no idles, so a script can loop over it without testing
  // for nil.
  lua_createtable(L, n > 0 ? n : 0, 0);
  for (int k = 0; k < n; ++k) {
    lua_pushinteger(L, idles[k]);
    lua_rawseti(L, -2, k + 1);
  }
  lua_setfield(L, -2, "idles");
  return 1;
}

}  // namespace

// The number of animations that may be indexed for a type: 0 for a type out of range, and the
// stored count held between 0 and the array size. The index checks in this library rest on this
// clamp.
int AnimationCount(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return 0;
  const int n = Characters()->m_characterInfos[type].aniCount;
  return n < 0 ? 0 : n > kMaxCharacterAnimations ? kMaxCharacterAnimations : n;
}

// An invalid type or index gives 0, so callers test for a length above 0 and need no range check
// of their own.
float AnimationLength(int type, int anim) {
  if (anim < 0 || anim >= AnimationCount(type)) return 0;
  return Characters()->m_characterInfos[type].animations[anim].length;
}

// Replaces the idle list of a species, or clears the script's list when the second argument is
// nil. An empty table is not the same as nil: it goes on to SetIdles as an empty list.
int AI_SetIdles(lua_State* L) {
  const int type = SpeciesTypeArg(L, 1);
  if (!HasAiProfile(type)) {
    const char* shown = luaL_tolstring(L, 1, nullptr);
    return luaL_error(L, "ai.setIdles: unknown species \"%s\"", shown);
  }
  const bool clear = lua_isnoneornil(L, 2);
  // Checked in full before any C++ object is made: nothing lives across
  // a raise.
  std::int32_t entries[devworld::kMaxScriptIdles];
  int count = 0;
  if (!clear) {
    luaL_checktype(L, 2, LUA_TTABLE);
    const lua_Unsigned n = lua_rawlen(L, 2);
    // Refused before the loop, because the entries go into an array of fixed size on the stack.
    if (n > static_cast<lua_Unsigned>(devworld::kMaxScriptIdles)) return luaL_error(L, "ai.setIdles: at most 16 idles");
    const int anims = AnimationCount(type);
    // A species that is not loaded has a count of 0, so its real limit is unknown and indices up
    // to 63 are accepted. With 10 animations loaded the highest index is 9.
    const int bound = anims > 0 ? anims - 1 : 63;
    for (lua_Unsigned k = 1; k <= n; ++k) {
      lua_rawgeti(L, 2, static_cast<lua_Integer>(k));
      int ok = 0;
      // A whole float such as 2.0 converts and is accepted; a fraction or a nil from a gap in the
      // table clears ok and raises below.
      const lua_Integer v = lua_tointegerx(L, -1, &ok);
      lua_pop(L, 1);
      if (!ok || v < 0 || v > bound) {
        return luaL_error(L, "ai.setIdles: idle %d is not an animation of this species (0-%d)", static_cast<int>(k), bound);
      }
      entries[count++] = static_cast<std::int32_t>(v);
    }
  }
  PushSpeciesId(L, type);
  // The id is copied into the key before the pop, since Lua may collect the string once it is off
  // the stack.
  std::string key = std::string("species ") + lua_tostring(L, -1) + " idles";
  lua_pop(L, 1);
  std::string former = "{";
  const std::int32_t* idles = nullptr;
  const int n = devworld::GetIdleAnimations(type, &idles);
  // Writes the present list as Lua table text: idles 0 and 3 give "{0, 3}", and no idles give
  // "{}".
  for (int k = 0; k < n; ++k) former += (k ? ", " : "") + std::to_string(idles[k]);
  former += "}";
  // Done before the change, while the former list can still be read. The callback clears the
  // script's idles and does not put the former list back; it captures the type by value because it
  // can outlive this call.
  Data::Journal(key, former, [type] { devworld::ClearIdles(type); });
  if (clear) {
    devworld::ClearIdles(type);
  } else {
    devworld::SetIdles(type, std::vector<std::int32_t>(entries, entries + count));
  }
  return 0;
}

// Turns an argument into a Brain: nil gives the empty one, a function a registry reference, and a
// string or handle a generic or species brain. The caller owns the reference and must store it or
// hand it to ReleaseRef.
Brain ReadBrain(lua_State* L, int index) {
  // Made absolute because the pushes below would shift what a negative index points at.
  index = lua_absindex(L, index);
  Brain brain;
  if (lua_isnoneornil(L, index)) return brain;
  if (lua_isfunction(L, index)) {
    // luaL_ref pops the value it stores, so a copy is pushed and the argument stays in its place.
    lua_pushvalue(L, index);
    brain.kind = kBrainFunction;
    brain.ref = luaL_ref(L, LUA_REGISTRYINDEX);
    brain.mod = CurrentMod();
    return brain;
  }
  if (lua_type(L, index) == LUA_TSTRING) {
    const char* name = lua_tostring(L, index);
    for (int k = 0; k < 3; ++k) {
      // The generic names are compared first, exact in case, so they win over a species of the
      // same name. Other strings go on to the species lookup.
      if (std::strcmp(name, kGenericNames[k]) == 0) {
        brain.kind = kBrainGeneric;
        brain.value = k;
        return brain;
      }
    }
  }
  const int type = SpeciesTypeArg(L, index);
  if (!HasAiProfile(type)) {
    const char* shown = luaL_tolstring(L, index, nullptr);
    luaL_error(L,
               "unknown brain \"%s\" (a species of this game, \"prey\", \"predator\", \"defender\" or a function; "
               "ai.brains() lists them)",
               shown);
  }
  brain.kind = kBrainSpecies;
  brain.value = type;
  return brain;
}

// Tests in order of cost: flyer against walker, then the same brain type, which passes without a
// load, and last the animation counts. The brain's species should have an AI profile, as ReadBrain
// makes sure.
bool BrainCompatible(int creatureType, int brainType, std::string* reason) {
  devworld::FightProfileInfo mine, theirs;
  devworld::GetFightProfile(brainType, &theirs);
  if (HasAiProfile(creatureType) && devworld::GetFightProfile(creatureType, &mine) && mine.flyer != theirs.flyer) {
    if (reason) *reason = "flyers and walkers cannot share an AI";
    return false;
  }
  if (BrainTypeOf(creatureType) == BrainTypeOf(brainType)) return true;
  // The animation count of the brain's species is known only once it is loaded, so this test can
  // load a species as a side effect.
  if (!devworld::LoadSpeciesAtRunTime(brainType)) {
    if (reason) *reason = "its species could not be loaded";
    return false;
  }
  const int have = AnimationCount(creatureType), need = AnimationCount(brainType);
  // Only the counts are compared, not what the animations show. With 12 animations a creature is
  // refused an AI whose species has 15, as that AI may ask for index 14.
  if (have >= need) return true;
  if (reason) {
    *reason = "its model has " + std::to_string(have) + " animations, that AI plays up to " + std::to_string(need);
  }
  return false;
}

// Reads and tests the new brain before it touches the row, so an error leaves the creature with
// its old one. Only species brains can be refused, and these hold no reference that the error
// would leak.
void SetCreatureBrain(lua_State* L, int creature, int index, bool force) {
  const Brain brain = ReadBrain(L, index);
  if (brain.kind == kBrainSpecies && !force) {
    char reason[160];
    if (!Compatible(Characters()->m_characters[creature].cType, brain.value, reason)) {
      luaL_error(L, "this creature cannot run that species' AI: %s (ai.setBrain(c, brain, true) forces it)", reason);
    }
  }
  CreatureAiRow& row = CreatureAiState(creature);
  // The old reference is kept until the row holds the new brain, so the row does not name a freed
  // registry slot in between.
  const int old = row.brain.ref;
  row.brain = brain;
  row.brain.failures = 0;
  // A wandering pause left by a generic brain would otherwise hold up the next one.
  row.pauseTimer = 0;
  ReleaseRef(L, old);
}

// Raises instead of returning a result, so the code after a call to it may rely on a running hunt
// and a player.
void CheckHunt(lua_State* L) {
  const Game* game = Game::GetInstance();
  if (game->currentStage != kGameStageGame || !game->player) luaL_error(L, "not in a hunt");
}

// The game's time step scaled by the creature's own speed: at a scale of 0.5 its timers and
// animations advance half as far per frame.
float CreatureFrameTime(int creature) { return g_gameTimeStep * CreatureSpeedScale(creature); }

// Only the ended flag and the remaining turn are carried from one step to the next. LoadAiContext
// works out the rest again from the creature and the row.
void SaveAiContext(int creature) {
  const AiFrame& f = CurrentAiFrame();
  CreatureAiRow& row = CreatureAiState(creature);
  row.animWrapped = f.phaseEnded;
  row.turnLeft = f.yawGap;
}

// The frame is shared by all creatures, so every step fills it anew for its own creature. Another
// creature's step may have run since the last call from the same brain.
void LoadAiContext(int creature) {
  AiFrame& f = CurrentAiFrame();
  const Character& c = Characters()->m_characters[creature];
  const CreatureAiRow& row = CreatureAiState(creature);
  f.current = creature;
  f.dt = CreatureFrameTime(creature);
  f.frameMs = f.dt * 1000;
  const int count = AnimationCount(c.cType);
  // The noted animation may no longer fit the species' count; then 0 is used, or -1 when there are
  // no animations.
  f.startPhase = row.contextAnim >= 0 && row.contextAnim < count ? row.contextAnim : count > 0 ? 0 : -1;
  f.startTime = row.contextAnimTime;
  f.phaseEnded = row.animWrapped;
  f.yawGap = row.turnLeft;
  f.target = {c.tgx, 0, c.tgz};
  // Heights are left at 0, so both distances are flat ones.
  f.toTarget = {c.tgx - c.pos.x, 0, c.tgz - c.pos.z};
  f.targetDist = std::sqrt(f.toTarget.x * f.toTarget.x + f.toTarget.z * f.toTarget.z);
  const Player* h = Game::GetInstance()->player;
  // Without a player the creature's own position stands in, and the distance comes down to the
  // length of the reach.
  const float hx = h ? h->x : c.pos.x, hz = h ? h->z : c.pos.z;
  // Measured from the point the reach lies ahead: a hunter 500 straight in front, with a reach of
  // 200, is 300 away.
  f.toHunter = {hx - c.pos.x - row.contextReach * c.lookx, 0, hz - c.pos.z - row.contextReach * c.lookz};
  f.hunterDist = std::sqrt(f.toHunter.x * f.toHunter.x + f.toHunter.z * f.toHunter.z);
}

void RegisterAi(lua_State* L) {
  luaL_checkversion(L);
  static const luaL_Reg kFunctions[] = {
      {"brains", Brains},
      {"compatible", Compatible},
      {"setBrain", SetBrain},
      {"setSpeciesBrain", SetSpeciesBrain},
      {"run", Run},
      {"anims", Anims},
      {"setIdles", AI_SetIdles},
      {"state", State},
      {"begin", Begin},
      {"animate", Animate},
      {"thinkSpeed", ThinkSpeedStep},
      {"rotate", Rotate},
      {"phaseChanging", PhaseChanging},
      {"eat", Eat},
      {nullptr, nullptr},
  };
  lua_createtable(L, 0, 20);
  luaL_setfuncs(L, kFunctions, 0);
  // Adds the movement functions to the same table, so it must come before the table is registered
  // as "ai".
  RegisterAiMoveFunctions(L);
  RegisterLibrary(L, "ai");
}

// Expects the creatures' method table on top of the stack. Each helper adds to it and has to leave
// it there for the next.
void RegisterAiMethods(lua_State* L) {
  RegisterAiSenseMethods(L);
  RegisterAiMoveMethods(L);
  RegisterAiActionMethods(L);
  lua_pushcfunction(L, StockAI);
  lua_setfield(L, -2, "stockAI");
}

}  // namespace Scripts
