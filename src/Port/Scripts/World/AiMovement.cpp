// The script AI's movement: the walking, running and standing steps that
// the Creature methods, the built-in brains and the scripted flight share
// (the species' animations, speeds, turning and way-finding), the methods
// c:walkTo, c:runTo, c:idle, c:wander, c:turnToward and c:fleeFrom, and the
// ai library's single stock routines (ai.selectWay, ai.exploreArea,
// ai.lookForAWay, ai.moveCharacter, ai.tilt, ai.goodPlace). Every number an
// argument gives is finite, every search has a fixed number of tries, and
// a creature these steps move stays on the map square. Main thread only.
#include <algorithm>
#include <climits>
#include <cmath>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Api.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

namespace {

constexpr float kDegrees = 57.295776f;
constexpr float kPi = 3.14159265f;
constexpr float kMapSide = 262144;
constexpr float kWalkLean = 1.0f / 12;
constexpr float kOtherLean = 0.125f;
constexpr float kRollLimit = 0.3f;
// A wander's tries for a new walk target.
constexpr int kWanderTries = 64;
// The largest speed factor a step takes (units per millisecond per unit of
// scale), and the largest size of a distance, radius or factor a routine
// takes: a script's finite number stays finite as a float and in the
// routines' products.
constexpr float kMaxSpeedFactor = 1000;
constexpr double kMaxExtent = 1e6;

CharactersManager* Characters() { return CharactersManager::GetInstance(); }

bool HasLength(float length) { return length > 0 && std::isfinite(length); }

// The animations and speeds the steps take from the species' AI profile.
struct MoveProfile {
  int walk = 0, run = 0, jump = -1;
  float walkSpeed = 0.3f, runSpeed = 1.2f;
};
MoveProfile ProfileOf(const Character& c) {
  MoveProfile m;
  devworld::FightProfileInfo p;
  if (devworld::GetFightProfile(c.cType, &p)) {
    m.walk = p.walk;
    m.run = p.run;
    m.jump = p.jump;
    m.walkSpeed = p.walkSpeed;
    m.runSpeed = p.runSpeed;
  }
  return m;
}

// The stock AI frame set to the creature and its frame time.
AiFrame& FrameFor(int creature) {
  AiFrame& f = CurrentAiFrame();
  f.dt = CreatureFrameTime(creature);
  f.frameMs = f.dt * 1000;
  f.current = creature;
  return f;
}

void RefreshLook(Character& c) {
  c.lookx = std::cos(c.alpha);
  c.lookz = std::sin(c.alpha);
}

void Rotate(Character& c, bool turn) {
  RotateCharacter(&c, turn, -1, 0.4f, 1.5f, 1.5f, 0);
  RefreshLook(c);
}

void Speed(Character& c, const MoveProfile& m, float factor) {
  CurrentAiFrame().speed = factor;
  ThinkSpeed(&c, m.walk, kWalkLean, kOtherLean, kRollLimit);
  KeepOnMap(c);
}

float GroundDistance(const Character& c, float x, float z) { return std::hypot(x - c.pos.x, z - c.pos.z); }

// A random entry of the idle list.
int RandomIdle(const std::int32_t* idles, int count) { return idles[Random_Next() % count]; }

// The walk animation held still while standing: at its start, or run on to
// the middle of the stride (before it) or to its end (past it).
void FreezeWalk(int creature, Character& c, int walk) {
  if (walk < 0 || walk >= AnimationCount(c.cType)) return;
  if (c.phase != walk) devworld::PlayAnimation(creature, walk);
  const float length = AnimationLength(c.cType, walk);
  const float half = length / 2;
  const float dt = CurrentAiFrame().dt;
  if (c.fTime == 0 || c.fTime == half) return;
  if (c.fTime < half) {
    AnimateCharacter(&c);
    c.fTime = std::min(c.fTime + dt, half);
  } else {
    c.fTime += dt;
    if (!(c.fTime < length)) c.fTime = 0;
  }
}

// ---- the Creature methods ----

// A distance, radius or factor within the routines' extent, else refused.
float Extent(lua_State* L, int arg, const char* label, double fallback) {
  return static_cast<float>(OptNumberIn(L, arg, label, fallback, -kMaxExtent, kMaxExtent));
}

// An option that is a number: checked to be usable, else the fallback.
double NumberField(lua_State* L, int arg, const char* key, const char* label, double fallback) {
  if (!lua_istable(L, arg)) return fallback;
  lua_getfield(L, arg, key);
  double v = fallback;
  if (lua_type(L, -1) == LUA_TNUMBER) v = UsableNumber(L, lua_gettop(L), label);
  lua_pop(L, 1);
  return v;
}

// A flag that only a given false turns off.
bool UnlessFalse(lua_State* L, int arg) { return !(lua_type(L, arg) == LUA_TBOOLEAN && !lua_toboolean(L, arg)); }

// An integer argument within the range of int.
int OptInt(lua_State* L, int arg, const char* label, std::int32_t fallback) {
  return OptIntegerIn(L, arg, label, fallback, Data::kNoBound, Data::kNoBound);
}

int WalkTo(lua_State* L) { return WalkOrRunTo(L, false); }
int RunTo(lua_State* L) { return WalkOrRunTo(L, true); }

int Idle(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  if (CreatureCanAct(i)) IdleCreature(i);
  return 0;
}

int Wander(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const float radius = Extent(L, 2, "c:wander", 8048);
  Character& c = Characters()->m_characters[i];
  const float oldX = c.tgx, oldZ = c.tgz;
  SetNewTargetPlace(&c, radius, kWanderTries);
  if (c.tgx == oldX && c.tgz == oldZ) return 0;
  lua_pushnumber(L, c.tgx);
  lua_pushnumber(L, c.tgz);
  return 2;
}

int TurnToward(lua_State* L) {
  const int i = CheckCreature(L, 1);
  const double x = UsableNumber(L, 2, "c:turnToward");
  const double z = UsableNumber(L, 3, "c:turnToward");
  const double speed = OptNumberIn(L, 4, "c:turnToward", 180, -kMaxExtent, kMaxExtent);
  Character& c = Characters()->m_characters[i];
  const float heading = static_cast<float>(std::atan2(z - c.pos.z, x - c.pos.x));
  const float difference = std::remainder(heading - c.alpha, 2 * kPi);
  // A negative speed turns at its size: the clamp's bounds stay in order.
  const float largest = static_cast<float>(std::min(std::fabs(speed), kMaxExtent)) / kDegrees * CreatureFrameTime(i);
  const float step = std::max(-largest, std::min(largest, difference));
  c.alpha = c.tgalpha = WrapAngle(c.alpha + step);
  RefreshLook(c);
  lua_pushnumber(L, std::fabs(std::remainder(heading - c.alpha, 2 * kPi)) * kDegrees);
  return 1;
}

int FleeFrom(lua_State* L) {
  const int i = CheckCreature(L, 1);
  const double x = UsableNumber(L, 2, "c:fleeFrom");
  const double z = UsableNumber(L, 3, "c:fleeFrom");
  const double distance = OptNumberIn(L, 4, "c:fleeFrom", 2048, -kMaxExtent, kMaxExtent);
  Character& c = Characters()->m_characters[i];
  const double dx = c.pos.x - x, dz = c.pos.z - z;
  const double length = std::sqrt(dx * dx + dz * dz) + 1.1920929e-7;
  // On the map square, as every walk target of the game's own.
  c.tgx = static_cast<float>(std::clamp(c.pos.x + dx / length * distance, 0.0, static_cast<double>(kMapSide)));
  c.tgz = static_cast<float>(std::clamp(c.pos.z + dz / length * distance, -static_cast<double>(kMapSide), 0.0));
  c.targetTime = 0;
  lua_pushnumber(L, c.tgx);
  lua_pushnumber(L, c.tgz);
  return 2;
}

// ---- the ai library's stock routines ----

int SelectWayStep(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const float nearDistance = Extent(L, 2, "ai.selectWay", 2048);
  const bool weave = lua_toboolean(L, 3) != 0;
  const float frequency = Extent(L, 4, "ai.selectWay", 1);
  const float amplitude = Extent(L, 5, "ai.selectWay", 0.333);
  const bool water = UnlessFalse(L, 6);
  const int stuckLimit = OptInt(L, 7, "ai.selectWay", 8);
  const int holdFrames = OptInt(L, 8, "ai.selectWay", 48);
  const double holdRandom = OptNumberIn(L, 9, "ai.selectWay", 80, -1e9, 1e9);
  LoadAiContext(i);
  Character& c = Characters()->m_characters[i];
  SelectWay(&c, nearDistance, weave, frequency, amplitude, water, stuckLimit, holdFrames, static_cast<int>(holdRandom));
  SaveAiContext(i);
  return 0;
}

int ExploreAreaStep(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const float radius = Extent(L, 2, "ai.exploreArea", 8048);
  LoadAiContext(i);
  const int answer = ExploreArea(&Characters()->m_characters[i], radius);
  SaveAiContext(i);
  lua_pushboolean(L, answer != 0);
  return 1;
}

int LookForAWayStep(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const bool water = UnlessFalse(L, 2);
  const bool objects = UnlessFalse(L, 3);
  Character& c = Characters()->m_characters[i];
  LookForAWay(&c, water, objects);
  c.tgalpha = WrapAngle(c.tgalpha);
  double degrees = std::fmod(static_cast<double>(c.tgalpha) * kDegrees + 90, 360.0);
  if (degrees < 0) degrees += 360;
  lua_pushnumber(L, degrees);
  return 1;
}

int MoveCharacterStep(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const float dx = static_cast<float>(NumberIn(L, 2, "ai.moveCharacter", -kMaxExtent, kMaxExtent));
  const float dz = static_cast<float>(NumberIn(L, 3, "ai.moveCharacter", -kMaxExtent, kMaxExtent));
  const bool water = lua_toboolean(L, 4) != 0;
  Character& c = Characters()->m_characters[i];
  MoveCharacter(&c, dx, dz, water);
  KeepOnMap(c);
  return 0;
}

int Tilt(lua_State* L) {
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const float front = Extent(L, 2, "ai.tilt", 128);
  const float side = Extent(L, 3, "ai.tilt", 64);
  const float pitch = Extent(L, 4, "ai.tilt", 0.6);
  const float roll = Extent(L, 5, "ai.tilt", 0.4);
  FrameFor(i);
  Character& c = Characters()->m_characters[i];
  TiltCharacter(&c, front, side, pitch, roll);
  c.gamma = c.targetRoll / 2;
  return 0;
}

int GoodPlace(lua_State* L) {
  const double x = UsableNumber(L, 1, "ai.goodPlace");
  const double z = UsableNumber(L, 2, "ai.goodPlace");
  int type = lua_isnoneornil(L, 3) ? 0 : SpeciesTypeArg(L, 3);
  if (!HasAiProfile(type)) type = 0;
  const Game* game = Game::GetInstance();
  if (game->currentStage != kGameStageGame || !game->player) {
    lua_pushboolean(L, 0);
    return 1;
  }
  lua_pushboolean(L, IsGoodPlace({static_cast<float>(x), 0, static_cast<float>(z)}, type));
  return 1;
}

}  // namespace

// The landed MoveCharacter moves a creature that stands on a blocked spot
// (the map's edge among them) half its step without a test: whatever moved
// it, it ends on the map square.
void KeepOnMap(Character& c) {
  const float x = std::clamp(c.pos.x, 0.0f, kMapSide);
  const float z = std::clamp(c.pos.z, -kMapSide, 0.0f);
  if (x == c.pos.x && z == c.pos.z) return;
  c.pos.x = x;
  c.pos.z = z;
  c.pos.y = Terrain::GetInstance()->GetHeight(x, z);
}

float MoveCreatureToward(int creature, float x, float z, bool run, float speed, bool water) {
  if (creature < 0 || creature >= kCreatureSlots || creature >= Characters()->m_charactersCount) return 0;
  if (!std::isfinite(x) || !std::isfinite(z)) return 0;
  Character& c = Characters()->m_characters[creature];
  const MoveProfile m = ProfileOf(c);
  c.tgx = x;
  c.tgz = z;
  c.targetTime = 0;
  FrameFor(creature);
  const bool jumping = devworld::IsJumping(creature) && m.jump != -1;
  const float distance = GroundDistance(c, x, z);
  bool turn = true;
  if (jumping) {
    SetMoveAnimation(&c, m.jump, true, m.walk, m.run);
    turn = false;
    if (distance <= 1) {
      Rotate(c, false);
      Speed(c, m, std::max(m.runSpeed, 1.1f));
      return distance;
    }
  } else {
    SetMoveAnimation(&c, run ? m.run : m.walk, true, m.walk, m.run);
    if (distance <= 1) {
      Rotate(c, true);
      turn = false;  // turned already: on to the speed
    }
  }
  if (distance > 1) {
    if (c.noFind <= 0) {
      c.tgalpha = CharactersManager::MeanAngle(CharactersManager::AngleOfVector(x - c.pos.x, z - c.pos.z), c.alpha);
    } else {
      --c.noFind;
    }
    LookForAWay(&c, !water, true);
    if (c.stuck > 12) {
      c.stuck = 0;
      c.noFind = 16 + static_cast<int>(static_cast<float>(Random_Next()) / RANDOM_MAX * 20);
    }
    c.tgalpha = WrapAngle(c.tgalpha);
    Rotate(c, turn);
    if (jumping) {
      Speed(c, m, std::max(m.runSpeed, 1.1f));
      return distance;
    }
  }
  float factor = speed >= 0 ? std::min(speed, kMaxSpeedFactor) : run ? m.runSpeed : m.walkSpeed;
  const float left = CurrentAiFrame().yawGap;
  if (left > kPi / 2) factor *= std::max(0.0f, 2 - 2 * left / kPi);
  Speed(c, m, factor);
  return distance;
}

void SetMoveAnimation(Character* c, int animation, bool inStep, int first, int second) {
  const int count = AnimationCount(c->cType);
  if (count == 0) return;
  if (c->phase < 0 || c->phase >= count) c->phase = 0;
  if (c->prevPhase < 0 || c->prevPhase >= count) c->prevPhase = c->phase;
  AiFrame& f = CurrentAiFrame();
  f.startPhase = c->phase;
  f.startTime = c->fTime;
  f.phaseEnded = false;
  AnimateCharacter(c);
  c->fTime += f.dt;
  const float length = AnimationLength(c->cType, c->phase);
  if (HasLength(length) && c->fTime >= length) {
    c->fTime = std::fmod(c->fTime, length);
    f.phaseEnded = true;
  }
  const int old = c->phase;
  c->phase = animation >= 0 && animation < count ? animation : 0;
  if (!HasLength(AnimationLength(c->cType, c->phase)) || !HasLength(AnimationLength(c->cType, old))) {
    c->fTime = 0;
    return;
  }
  const bool paired = (old == first || old == second) && (c->phase == first || c->phase == second);
  ChangePhase(c, inStep && paired, -1);
}

void IdleCreature(int creature) {
  if (creature < 0 || creature >= kCreatureSlots || creature >= Characters()->m_charactersCount) return;
  Character& c = Characters()->m_characters[creature];
  const MoveProfile m = ProfileOf(c);
  const AiFrame& f = FrameFor(creature);
  const std::int32_t* idles = nullptr;
  const int count = devworld::GetIdleAnimations(c.cType, &idles);
  if (devworld::IsJumping(creature) && m.jump != -1) {
    SetMoveAnimation(&c, m.jump, false, m.walk, m.run);
  } else if (count <= 0 || !idles) {
    if (c.velocity > 0.02f * c.scale) {
      SetMoveAnimation(&c, m.walk, true, m.walk, m.run);
    } else {
      FreezeWalk(creature, c, m.walk);
    }
  } else {
    int at = -1;
    for (int k = 0; k < count; ++k) {
      if (idles[k] == c.phase) {
        at = k;
        break;
      }
    }
    int next = c.phase;
    if (AnimationLength(c.cType, c.phase) <= c.fTime + f.dt) {
      if (at < 0) {
        next = RandomIdle(idles, count);
      } else if (count > 1 && (Random_Next() & 3) == 0) {
        next = idles[(at + 1 + Random_Next() % (count - 1)) % count];
      }
    } else if (at < 0) {
      next = RandomIdle(idles, count);
    }
    SetMoveAnimation(&c, next, false, m.walk, m.run);
  }
  Rotate(c, false);
  Speed(c, m, 0);
}

int WalkOrRunTo(lua_State* L, bool run) {
  const char* label = run ? "c:runTo" : "c:walkTo";
  CheckHunt(L);
  const int i = CheckCreature(L, 1);
  const double x = UsableNumber(L, 2, label);
  const double z = UsableNumber(L, 3, label);
  const double arrive = NumberField(L, 4, "arrive", label, 300);
  const double speed = NumberField(L, 4, "speed", label, -1);
  const bool water = OptBoolField(L, 4, "water", false);
  if (!CreatureCanAct(i)) {
    lua_pushnumber(L, 0);
    lua_pushboolean(L, 0);
    return 2;
  }
  const Character& c = Characters()->m_characters[i];
  const double distance = std::hypot(x - c.pos.x, z - c.pos.z);
  if (distance <= arrive && !devworld::IsJumping(i)) {
    IdleCreature(i);
    lua_pushnumber(L, distance);
    lua_pushboolean(L, 1);
    return 2;
  }
  const double wanted = speed / 1000 / std::max(c.scale, 0.01f);
  const float factor = speed >= 0 ? static_cast<float>(std::min<double>(wanted, kMaxSpeedFactor)) : -1.0f;
  // A point far off the map still gives the way there.
  const float toX = static_cast<float>(std::clamp(x, -kMaxExtent, kMaxExtent));
  const float toZ = static_cast<float>(std::clamp(z, -kMaxExtent, kMaxExtent));
  const float measured = MoveCreatureToward(i, toX, toZ, run, factor, water);
  lua_pushnumber(L, measured);
  lua_pushboolean(L, measured <= arrive);
  return 2;
}

void RegisterAiMoveFunctions(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"selectWay", SelectWayStep},       {"exploreArea", ExploreAreaStep}, {"lookForAWay", LookForAWayStep},
      {"moveCharacter", MoveCharacterStep}, {"tilt", Tilt},                  {"goodPlace", GoodPlace},
      {nullptr, nullptr}};
  luaL_setfuncs(L, kFunctions, 0);
}

void RegisterAiMoveMethods(lua_State* L) {
  static const luaL_Reg kMethods[] = {{"walkTo", WalkTo},         {"runTo", RunTo},       {"idle", Idle},
                                      {"wander", Wander},         {"turnToward", TurnToward},
                                      {"fleeFrom", FleeFrom},     {nullptr, nullptr}};
  luaL_setfuncs(L, kMethods, 0);
}

}  // namespace Scripts
