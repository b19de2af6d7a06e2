// Lightning: the strike's numbers, the bolt, the flash and its removal, the
// random schedule, and the "lightning" event that can cancel a strike.
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "Game/Game.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Weather/WeatherFixture.h"

namespace {

// The "lightning" handler in C++: a Lua function calls it with the event
// table as its argument, on the top of the stack.
std::function<void(lua_State*)> g_wlHandler;
int WlHandler(lua_State* L) {
  g_wlHandler(L);
  return 0;
}

class WeatherLightning : public weathertest::WeatherMap {
 protected:
  void SetUp() override {
    WeatherMap::SetUp();
    Weather::Begin();
  }
  void TearDown() override {
    CloseState();
    g_wlHandler = nullptr;
    WeatherMap::TearDown();
  }
  static void CloseState() {
    Scripts::ClearHandlers();
    if (Scripts::state) lua_close(Scripts::state);
    Scripts::state = nullptr;
  }

  // A Lua state whose "lightning" handler runs handler with the event
  // table on the top of the stack.
  void OnLightning(std::function<void(lua_State*)> handler) {
    CloseState();
    lua_State* L = Scripts::state = luaL_newstate();
    g_wlHandler = std::move(handler);
    lua_pushcfunction(L, WlHandler);
    Scripts::AddHandler(L, "lightning", -1, -1, 0, false, -1);
    lua_pop(L, 1);
  }

  static double Field(lua_State* L, const char* name) {
    lua_getfield(L, -1, name);
    const double v = lua_isboolean(L, -1) ? lua_toboolean(L, -1) : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
  }
};

TEST_P(WeatherLightning, StrikeNumbersByDistance) {
  hunter.x = 1000;
  hunter.z = -2000;
  struct Case {
    float distance, intensity, volume;
    bool near;
  } cases[] = {
      {12000, 1, 1, true},
      {49999, 1, 1, true},
      {60000, 1, 1, false},
      {100000, 1.25f - 100000 / 240000.0f, 1.2f - 100000 / 320000.0f, false},
      {300000, 0.2f, 1.2f - 300000 / 320000.0f, false},
      {400000, 0.2f, 0.25f, false},  // 9.11 s away
  };
  WeatherState& w = Weather_State();
  for (const Case& c : cases) {
    w.flashes.clear();
    float x, z, d, delay;
    ASSERT_TRUE(Weather_StrikeLightning(1000 + c.distance * 0.6f, -2000 - c.distance * 0.8f, true, true, &x, &z, &d,
                                        &delay));
    EXPECT_NEAR(d, c.distance, c.distance * 1e-6f);
    EXPECT_NEAR(delay, c.distance / 128 / 343, 1e-4);
    ASSERT_EQ(w.flashes.size(), 1u);
    const WeatherFlash& f = w.flashes[0];
    EXPECT_NEAR(f.intensity, c.intensity, 1e-5) << c.distance;
    EXPECT_NEAR(f.volume, c.volume, 1e-5) << c.distance;
    EXPECT_EQ(f.near != 0, c.near) << c.distance;
    EXPECT_FLOAT_EQ(f.thunderAt, w.clock + delay);
  }
  // Random strikes fall 12000 to 400000 units from the hunter.
  for (int k = 0; k < 200; ++k) {
    float x, z, d, delay;
    ASSERT_TRUE(Weather_StrikeLightning(0, 0, false, false, &x, &z, &d, &delay));
    EXPECT_GE(d, 11999);
    EXPECT_LE(d, 400001);
  }
}

TEST_P(WeatherLightning, BoltReachesTheGroundAndAtMostFourLive) {
  float x, z, d, delay;
  ASSERT_TRUE(Weather_StrikeLightning(5000, -7000, true, true, &x, &z, &d, &delay));
  const WeatherParticles& p = Weather_Particles();
  ASSERT_EQ(p.bolts.size(), 1u);
  const WeatherBolt& bolt = p.bolts[0];
  const float ground = Terrain::GetInstance()->GetSurfaceHeight(5000, -7000);
  // The main channel: 56 segments from 64000 above the ground down to the
  // point; then 3 to 6 branches of 10 to 19 segments.
  EXPECT_FLOAT_EQ(bolt.segments[0].start[1], ground + 64000);
  const WeatherBoltSegment& last = bolt.segments[55];
  EXPECT_EQ(last.end[0], 5000);
  EXPECT_EQ(last.end[1], ground);
  EXPECT_EQ(last.end[2], -7000);
  for (int k = 1; k < 56; ++k) EXPECT_EQ(std::memcmp(bolt.segments[k].start, bolt.segments[k - 1].end, 12), 0);
  EXPECT_GE(bolt.segments.size(), 56u + 30u);
  EXPECT_LE(bolt.segments.size(), 56u + 114u);
  EXPECT_FLOAT_EQ(bolt.segments[56].width, 0.55f);
  EXPECT_FLOAT_EQ(bolt.brightness, 1);

  for (int k = 0; k < 4; ++k) Weather_StrikeLightning(5000, -7000, true, true, &x, &z, &d, &delay);
  EXPECT_EQ(p.bolts.size(), 4u);
  // Bolts live 0.55 s.
  g_gameTimeStep = 0.3f;
  Weather_Update();
  EXPECT_EQ(p.bolts.size(), 4u);
  Weather_Update();
  EXPECT_TRUE(p.bolts.empty());
}

TEST_P(WeatherLightning, FlashLightsThenLeavesAfterItsThunder) {
  EXPECT_FLOAT_EQ(Weather_FlashLight(-0.01f), 0);
  EXPECT_FLOAT_EQ(Weather_FlashLight(0), 1);
  EXPECT_GT(Weather_FlashLight(0.1f), Weather_FlashLight(0.089f));  // the second pulse
  WeatherState& w = Weather_State();
  g_gameTimeStep = 0.02f;
  float x, z, d, delay;
  // Three strikes at once: the flash is capped at 1.2.
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(Weather_StrikeLightning(hunter.x + 20000, hunter.z, true, true, &x, &z, &d, &delay));
  Weather_Update();
  EXPECT_FLOAT_EQ(w.flash, 1.2f);
  EXPECT_GT(Terrain::GetInstance()->m_skyColor[0], 0.9f);
  // The thunder plays after 20000 / 128 / 343 s; the flash goes once it
  // has played and is older than 1 s.
  int frames = 0;
  while (!w.flashes.empty() && frames < 200) {
    Weather_Update();
    ++frames;
    for (const WeatherFlash& f : w.flashes) EXPECT_EQ(f.played != 0, w.clock >= f.thunderAt);
  }
  EXPECT_TRUE(w.flashes.empty());
  EXPECT_NEAR(frames * 0.02f, 1.0f, 0.05f);
  Weather_Update();
  EXPECT_FLOAT_EQ(w.flash, 0);
  EXPECT_FLOAT_EQ(Terrain::GetInstance()->m_skyColor[0], 0.5f);
}

TEST_P(WeatherLightning, ScheduleFollowsTheStrikeRate) {
  WeatherState& w = Weather_State();
  w.current[kWeatherLightning] = 6;
  // Outside a replayed run the lightning's source starts from the clock;
  // the sums below are of one fixed sequence, the same in every run.
  w.random = 0x2545F491u;
  // An exponential wait with a mean of 10 s, 1 to 40 s long.
  double sum = 0;
  for (int k = 0; k < 4000; ++k) {
    const float interval = Weather_LightningInterval();
    ASSERT_GE(interval, 1);
    ASSERT_LE(interval, 40);
    sum += interval;
  }
  EXPECT_NEAR(sum / 4000, 9.8, 0.5);

  int strikes = 0;
  OnLightning([&](lua_State* L) {
    EXPECT_EQ(Field(L, "scripted"), 0);
    ++strikes;
  });
  Set(kWeatherLightning, 60);
  g_gameTimeStep = 0.25f;
  for (int frame = 0; frame < 240; ++frame) Weather_Update();  // 60 s
  EXPECT_GE(strikes, 25);
  EXPECT_LE(strikes, 60);
  EXPECT_GT(w.nextStrike, w.clock);
  Set(kWeatherLightning, 0);
  EXPECT_EQ(w.nextStrike, -1);
  const int before = strikes;
  for (int frame = 0; frame < 40; ++frame) Weather_Update();
  EXPECT_EQ(strikes, before);
  EXPECT_EQ(w.nextStrike, -1);
  // Raised again, the next strike is scheduled from the clock of now.
  Set(kWeatherLightning, 6);
  Weather_Update();
  EXPECT_GE(w.nextStrike, w.clock + 1);
  EXPECT_LE(w.nextStrike, w.clock + 40);
}

TEST_P(WeatherLightning, EventSeesTheStrikeAndCanCancelIt) {
  double seen[5] = {};
  std::string name;
  bool cancel = true;
  OnLightning([&](lua_State* L) {
    lua_getfield(L, -1, "name");
    name = lua_tostring(L, -1);
    lua_pop(L, 1);
    seen[0] = Field(L, "x");
    seen[1] = Field(L, "z");
    seen[2] = Field(L, "distance");
    seen[3] = Field(L, "delay");
    seen[4] = Field(L, "scripted");
    lua_pushboolean(L, cancel);
    lua_setfield(L, -2, "cancelled");
  });
  float x = 0, z = 0, d = 0, delay = 0;
  EXPECT_FALSE(Weather_StrikeLightning(30000, 40000, true, true, &x, &z, &d, &delay));
  EXPECT_EQ(name, "lightning");
  EXPECT_FLOAT_EQ(seen[0], 30000);
  EXPECT_FLOAT_EQ(seen[1], 40000);
  EXPECT_FLOAT_EQ(seen[2], 50000);
  EXPECT_NEAR(seen[3], 50000.0 / 128 / 343, 1e-5);
  EXPECT_EQ(seen[4], 1);
  // The outputs are written although the strike was cancelled; nothing
  // else happens.
  EXPECT_FLOAT_EQ(d, 50000);
  EXPECT_TRUE(Weather_State().flashes.empty());
  EXPECT_TRUE(Weather_Particles().bolts.empty());
  EXPECT_EQ(lua_gettop(Scripts::state), 0);

  cancel = false;
  EXPECT_TRUE(Weather_StrikeLightning(30000, 40000, true, true, &x, &z, &d, &delay));
  EXPECT_EQ(Weather_State().flashes.size(), 1u);
  EXPECT_EQ(lua_gettop(Scripts::state), 0);
}

TEST_P(WeatherLightning, HandlersThatStrikeOrSwitchTheWeatherOff) {
  int events = 0;
  bool inner = false;
  OnLightning([&](lua_State*) {
    ++events;
    if (inner) return;
    inner = true;
    // A strike made by the handler skips the event.
    float x, z, d, delay;
    EXPECT_TRUE(Weather_StrikeLightning(1000, 1000, true, true, &x, &z, &d, &delay));
  });
  float x, z, d, delay;
  EXPECT_TRUE(Weather_StrikeLightning(30000, 0, true, true, &x, &z, &d, &delay));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(Weather_State().flashes.size(), 2u);

  // A metatable that a handler puts on the event runs no code in the
  // game's frame when the answer is read.
  OnLightning([](lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, [](lua_State* S) { return luaL_error(S, "no such field"); });
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
  });
  EXPECT_TRUE(Weather_StrikeLightning(30000, 0, true, true, &x, &z, &d, &delay));

  OnLightning([](lua_State*) { Weather_Reset(false); });
  EXPECT_FALSE(Weather_StrikeLightning(30000, 0, true, true, &x, &z, &d, &delay));
  EXPECT_TRUE(Weather_State().flashes.empty());
}

// A run a test script drives strikes the same lightning whenever it runs:
// the strikes' source does not start from the clock there. The same map
// load begun again once the clock has gone on to its next second starts
// the same source.
TEST_P(WeatherLightning, AScriptedRunStrikesTheSameLightningWhateverTheClock) {
  vktest::EnvGuard env;
  env.Set("VELDRAKKEN_SCRIPT", "script.txt");
  Weather_Reset(false);
  Weather::Begin();
  const std::uint32_t first = Weather_State().random;
  const std::time_t started = std::time(nullptr);
  while (std::time(nullptr) == started) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Weather_Reset(false);
  Weather::Begin();
  EXPECT_EQ(Weather_State().random, first);
}

INSTANTIATE_TEST_SUITE_P(Games, WeatherLightning, ::testing::ValuesIn(vktest::kGames), vktest::GameName{});

}  // namespace
