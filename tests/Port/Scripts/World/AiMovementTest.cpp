// The script AI's movement in a hunt on the flat world, both games: running
// at a script's speed and arriving, walking to a point in arrival reach,
// the speed lost while a reversal is turned, the detour after thirteen
// blocked frames, the walk pose of a species without idles, the turn at a
// script's rate, wandering over water, the ai library's single routines,
// the refused numbers, the hunt guard and the map square kept.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <string>

#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Scripts/World/Creatures.h"

namespace {

using AiMoves = scripttest::ScriptWorld;

// Runs the code in the console's environment with the error stream as it
// is (the test's Lua() keeps it quiet); whether it ran.
bool RunLoud(const std::string& code) {
  lua_State* L = Scripts::state;
  if (luaL_loadbufferx(L, code.data(), code.size(), "=loud", "t") != LUA_OK) {
    lua_pop(L, 1);
    return false;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
  lua_setupvalue(L, -2, 1);
  return Scripts::ProtectedCall(L, 0, 0, Scripts::consoleMod, "the test");
}

// The console's global `name` holds the number.
void SetNumber(const char* name, double v) {
  lua_State* L = Scripts::state;
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
  lua_pushnumber(L, v);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

bool InIdles(int type, int anim) {
  const std::int32_t* idles = nullptr;
  const int n = devworld::GetIdleAnimations(type, &idles);
  for (int k = 0; k < n; ++k) {
    if (idles[k] == anim) return true;
  }
  return false;
}

TEST_P(AiMoves, RunsAtTheScriptsSpeedAndArrives) {
  const int a = Add(species.prey, 3000);
  Bind("c", a);
  Character& c = cm().m_characters[a];
  c.scale = 2;
  const float x = c.pos.x + 3000, z = c.pos.z;
  SetNumber("X", x);
  SetNumber("Z", z);
  // 600 units a second on a creature of scale 2: the factor halves, the
  // velocity is 0.6 units a millisecond all the same.
  float fastest = 0;
  std::string answer;
  int frames = 0;
  for (; frames < 900; ++frames) {
    answer = Lua("local d, arrived = c:runTo(X, Z, {speed = 600}) return arrived");
    fastest = std::max(fastest, c.velocity);
    if (answer == "true") break;
  }
  EXPECT_EQ(answer, "true");
  EXPECT_NEAR(fastest, 0.6f, 0.01f);
  EXPECT_NEAR(std::hypot(c.pos.x - x, c.pos.z - z), 300, 15);

  // In arrival reach (300 by default) it stands and plays an idle.
  c.velocity = 0;
  c.phase = 0;
  c.fTime = 0;
  EXPECT_EQ(Lua("local d, arrived = c:walkTo(c.x + 250, c.z) return math.floor(d + 0.5), arrived"), "250\ttrue");
  EXPECT_TRUE(InIdles(c.cType, c.phase)) << c.phase;
  EXPECT_EQ(Lua("return c:walkTo(c.x + 250, c.z, {arrive = 100})"), "250.0\tfalse");

  // A creature that cannot act is not moved.
  c.health = 0;
  const float before = c.pos.x;
  EXPECT_EQ(Lua("return c:runTo(c.x + 5000, c.z)"), "0.0\tfalse");
  EXPECT_EQ(c.pos.x, before);
}

TEST_P(AiMoves, AReversalIsTurnedBeforeTheSpeedComesBack) {
  const int a = Add(species.prey, 3000);
  Character& c = cm().m_characters[a];
  devworld::FightProfileInfo p;
  ASSERT_TRUE(devworld::GetFightProfile(c.cType, &p));
  // Straight behind it, with the reversed heading held (as after a
  // detour): the aim would otherwise lie half-way.
  const float x = c.pos.x - 4000, z = c.pos.z;
  c.noFind = 1000;
  c.tgalpha = 3.14159265f;
  bool saw = false;
  for (int frame = 0; frame < 240; ++frame) {
    Scripts::MoveCreatureToward(a, x, z, false, -1, false);
    const AiFrame& f = CurrentAiFrame();
    const float g = f.yawGap;
    const float expected = p.walkSpeed * c.scale * std::min(1.0f, std::max(0.0f, 2 - 2 * g / 3.14159265f));
    EXPECT_NEAR(f.speed, expected, 1e-5) << frame;
    if (frame == 0) {
      EXPECT_NEAR(g, 3.14159265f, 1e-4);
      EXPECT_NEAR(f.speed, 0, 1e-5);
      EXPECT_EQ(c.velocity, 0.0f);
    }
    if (g < 1.5f) saw = true;
  }
  EXPECT_TRUE(saw) << "it never turned round";
  EXPECT_NEAR(c.velocity, p.walkSpeed * c.scale, 1e-4);
}

TEST_P(AiMoves, ThirteenBlockedFramesStartADetour) {
  const int a = Add(species.prey, 3000);
  Character& c = cm().m_characters[a];
  Water(0, Terrain::kCells - 1, 0, Terrain::kCells - 1);
  const float x = c.pos.x + 4000, z = c.pos.z;
  for (int frame = 1; frame <= 12; ++frame) {
    Scripts::MoveCreatureToward(a, x, z, false, -1, false);
    EXPECT_EQ(c.stuck, frame);
    EXPECT_EQ(c.noFind, 0);
  }
  Scripts::MoveCreatureToward(a, x, z, false, -1, false);
  EXPECT_EQ(c.stuck, 0);
  EXPECT_GE(c.noFind, 16);
  EXPECT_LE(c.noFind, 36);
  // The detour's heading is held: it counts down and does not aim again.
  const int held = c.noFind;
  Scripts::MoveCreatureToward(a, x, z, false, -1, false);
  EXPECT_EQ(c.noFind, held - 1);

  // Wandering over water: no good place in its 64 tries, the old target
  // kept and the routine's failure line written.
  Bind("c", a);
  c.tgx = 5;
  c.tgz = -5;
  vktest::StderrCapture err;
  ASSERT_TRUE(RunLoud("W = select('#', c:wander())"));
  const std::string said = err.Take();
  EXPECT_EQ(Lua("return W"), "0");
  EXPECT_EQ(c.tgx, 5.0f);
  EXPECT_EQ(c.tgz, -5.0f);
  EXPECT_NE(said.find("Failed to find new target place"), std::string::npos) << said;
  EXPECT_NE(said.find("in 64 iterations"), std::string::npos) << said;
}

TEST_P(AiMoves, WithoutIdlesItStandsInItsWalkPose) {
  const int a = Add(species.prey, 3000);
  Bind("c", a);
  Character& c = cm().m_characters[a];
  devworld::FightProfileInfo p;
  ASSERT_TRUE(devworld::GetFightProfile(c.cType, &p));
  ASSERT_EQ(Lua("ai.setIdles(c.species, {})"), "");
  // From another animation: the walk's first frame, held.
  c.phase = p.walk == 0 ? 1 : 0;
  c.velocity = 0;
  for (int k = 0; k < 30; ++k) ASSERT_EQ(Lua("c:idle()"), "");
  EXPECT_EQ(c.phase, p.walk);
  EXPECT_EQ(c.fTime, 0.0f);
  // Walking when it stopped: on to the middle of the stride, or past the
  // middle on to the end of the walk; then it stays.
  const struct {
    float from, to;
  } cases[] = {{0.3f, 0.5f}, {0.7f, 0.0f}};
  for (const auto& k : cases) {
    c.fTime = k.from;
    for (int n = 0; n < 60; ++n) Lua("c:idle()");
    EXPECT_EQ(c.phase, p.walk);
    EXPECT_FLOAT_EQ(c.fTime, k.to) << k.from;
  }
  // Still moving, it keeps walking as it slows.
  c.velocity = 0.2f * c.scale;
  c.fTime = 0.1f;
  Lua("c:idle()");
  EXPECT_GT(c.fTime, 0.1f);
  EXPECT_LT(c.velocity, 0.2f * c.scale);
}

TEST_P(AiMoves, TurnsFleesAndTheSingleRoutines) {
  const int a = Add(species.prey, 3000);
  Bind("c", a);
  Character& c = cm().m_characters[a];
  auto face = [&](float alpha) {
    c.alpha = c.tgalpha = alpha;
    c.lookx = std::cos(alpha);
    c.lookz = std::sin(alpha);
  };
  // The point lies north (heading -90 degrees) of a creature facing east.
  face(0);
  EXPECT_EQ(Lua("return math.floor(c:turnToward(c.x, c.z - 1000, 0) + 0.5)"), "90");
  EXPECT_EQ(c.alpha, 0.0f);
  const std::string forward = Lua("return c:turnToward(c.x, c.z - 1000, 90)");
  const float turned = c.alpha;
  face(0);
  EXPECT_EQ(Lua("return c:turnToward(c.x, c.z - 1000, -90)"), forward);
  EXPECT_EQ(c.alpha, turned);
  EXPECT_NEAR(std::stod(forward), 88.5, 1e-3);
  EXPECT_EQ(c.tgalpha, c.alpha);
  EXPECT_EQ(Lua("return math.floor(c:turnToward(c.x, c.z - 1000) * 100 + 0.5)"), "8550");

  // Away from a point: 2048 beyond the creature.
  EXPECT_EQ(Lua("local x, z = c:fleeFrom(c.x - 100, c.z) return math.floor(x - c.x + 0.5), math.floor(z - c.z + 0.5)"),
            "2048\t0");
  EXPECT_EQ(Lua("local x, z = c:fleeFrom(c.x, c.z + 10, 500) return c.targetZ == z, math.floor(c.z - z + 0.5)"),
            "true\t500");

  // The way ahead is free: a target yaw of 0 (east) is 90 compass degrees.
  face(0);
  EXPECT_EQ(Lua("return ai.lookForAWay(c)"), "90.0");
  // Near its walk target a calm creature picks a new one.
  c.tgx = c.pos.x + 100;
  c.tgz = c.pos.z;
  EXPECT_EQ(Lua("return ai.exploreArea(c)"), "false");
  EXPECT_GT(std::hypot(c.tgx - c.pos.x, c.tgz - c.pos.z), 456.0f);
  EXPECT_EQ(Lua("return ai.exploreArea(c)"), "true");
  EXPECT_EQ(Lua("ai.selectWay(c) ai.selectWay(c, 100, true, 2, 0.5, false, 4, 10, 5) return 'ok'"), "ok");

  // The ground's side slope: the roll half of the target roll.
  Raise(0, Terrain::kCells - 1, 0, static_cast<int>(-c.pos.z / kCell), kGround + 3);
  EXPECT_EQ(Lua("ai.tilt(c)"), "");
  EXPECT_NE(c.targetRoll, 0.0f);
  EXPECT_EQ(c.gamma, c.targetRoll / 2);
}

TEST_P(AiMoves, GoodPlacesByTheSpecies) {
  const Math::Vector3 dry = Centre(100, 100), wet = Centre(300, 300);
  Water(299, 301, 299, 301);
  SetNumber("DX", dry.x);
  SetNumber("DZ", dry.z);
  SetNumber("WX", wet.x);
  SetNumber("WZ", wet.z);
  EXPECT_EQ(Lua("return ai.goodPlace(DX, DZ), ai.goodPlace(WX, WZ), "
                "ai.goodPlace(WX, WZ, 'nobody')"),
            "true\tfalse\tfalse");
  if (GetParam() == 0) {
    // The brachiosaurus wants water of wading depth.
    EXPECT_EQ(Lua("return ai.goodPlace(WX, WZ, 12), ai.goodPlace(DX, DZ, 12)"),
              "true\tfalse");
  }
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("return ai.goodPlace(DX, DZ)"), "false");
}

TEST_P(AiMoves, RefusedNumbersTheHuntGuardAndTheMapSquare) {
  const int a = Add(species.prey, 3000);
  Bind("c", a);
  Character& c = cm().m_characters[a];
  const struct {
    const char* call;
    const char* error;
  } refused[] = {
      {"c:walkTo(0/0, 0)", "c:walkTo: nan is not a usable number"},
      {"c:runTo(1, 2, {speed = 1/0})", "c:runTo: inf is not a usable number"},
      {"c:walkTo(1, 2, {arrive = 0/0})", "c:walkTo: nan is not a usable number"},
      {"c:wander(-1/0)", "c:wander: -inf is not a usable number"},
      {"c:turnToward(1, 2, 0/0)", "c:turnToward: nan is not a usable number"},
      {"c:fleeFrom(1, 2, 1/0)", "c:fleeFrom: inf is not a usable number"},
      {"ai.selectWay(c, 0/0)", "ai.selectWay: nan is not a usable number"},
      {"ai.exploreArea(c, 1/0)", "ai.exploreArea: inf is not a usable number"},
      {"ai.moveCharacter(c, 0, 0/0)", "ai.moveCharacter: nan is not a usable number"},
      {"ai.tilt(c, 1, 1/0)", "ai.tilt: inf is not a usable number"},
      {"ai.goodPlace(0/0, 0)", "ai.goodPlace: nan is not a usable number"},
      // Finite as doubles, but not as floats, or beyond what the routines'
      // products can hold.
      {"c:runTo(1, 2, {speed = 1e300})", "c:runTo: 1e+300 is not a usable number"},
      {"c:fleeFrom(1, 2, 1e39)", "c:fleeFrom: 1e+39 is not a usable number"},
      {"ai.moveCharacter(c, 1e300, -1e300)", "ai.moveCharacter: 1e+300 is not a usable number"},
      {"ai.moveCharacter(c, 1e30, 0)", "ai.moveCharacter: 1e+30 is outside -1000000..1000000"},
      {"c:turnToward(1, 2, -1e7)", "c:turnToward: -10000000 is outside -1000000..1000000"},
      {"ai.selectWay(c, 2048, true, 1e30)", "ai.selectWay: 1e+30 is outside -1000000..1000000"},
      {"ai.tilt(c, 1e300, 1)", "ai.tilt: 1e+300 is not a usable number"},
  };
  const Math::Vector3 at = c.pos;
  const float alpha = c.alpha;
  for (const auto& r : refused) EXPECT_EQ(Lua(r.call), r.error) << r.call;
  EXPECT_EQ(c.pos.x, at.x);
  EXPECT_EQ(c.alpha, alpha);
  EXPECT_EQ(Lua("return c:walkTo(1, 2, {speed = 'fast', arrive = 'near', water = 1}) ~= nil"), "true");

  // The largest numbers taken: the creature stays where a float can say.
  c.noFind = 1000;
  c.tgalpha = 3.14159265f;  // a reversal held: the speed's share is 0
  EXPECT_EQ(Lua("for k = 1, 30 do c:runTo(c.x - 5000, c.z, {speed = 3.4e38}) end"), "");
  EXPECT_TRUE(std::isfinite(c.velocity) && std::isfinite(c.pos.x) && std::isfinite(c.alpha)) << c.velocity;
  EXPECT_EQ(Lua("local x, z = c:fleeFrom(c.x - 1, c.z, 1e6) return x, z == c.z"), "262144.0\ttrue");
  EXPECT_EQ(Lua("ai.moveCharacter(c, 1e6, -1e6) return c.x <= 262144 and c.z >= -262144"), "true");
  EXPECT_EQ(Lua("return c:turnToward(c.x, c.z - 1000, 1e6)"), "0.0");
  EXPECT_EQ(Lua("ai.selectWay(c, 1e6, true, 1e6, 1e6) ai.tilt(c, 1e6, 1e6)"), "");
  EXPECT_TRUE(std::isfinite(c.tgalpha) && std::isfinite(c.beta) && std::isfinite(c.gamma));

  // A creature on the map's edge (a blocked spot) moved outwards stays on
  // the map square; so does one walking to a point beyond it.
  c.pos = {100, c.pos.y, -131072};
  EXPECT_EQ(Lua("ai.moveCharacter(c, -1000, 0)"), "");
  EXPECT_GE(c.pos.x, 0.0f);
  c.pos = {131072, c.pos.y, -50};
  for (int k = 0; k < 120; ++k) Scripts::MoveCreatureToward(a, 131072, 20000, true, 3, false);
  EXPECT_LE(c.pos.z, 0.0f);

  Game::GetInstance()->currentStage = kGameStageMenuMain;
  for (const char* call : {"c:walkTo(1, 2)", "c:runTo(1, 2)", "c:idle()", "c:wander()", "ai.selectWay(c)",
                           "ai.exploreArea(c)", "ai.lookForAWay(c)", "ai.moveCharacter(c, 1, 1)", "ai.tilt(c)"}) {
    EXPECT_EQ(Lua(call), "not in a hunt") << call;
  }
  EXPECT_EQ(Lua("return select('#', c:turnToward(1, 2)), select('#', c:fleeFrom(1, 2))"), "1\t2");
}

INSTANTIATE_TEST_SUITE_P(Games, AiMoves, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
