// world.weather and world.wind in a hunt on the flat world, both games:
// the view-distance limit, the colours and their journal entries, the
// map's own weather given back byte for byte by reset, the snowfall of
// each game, fog volumes and water types (a refused call changes
// nothing), the wind's yaw, speed and lock against the game's wind step,
// and the reads and writes outside a hunt.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <string>

#include "Core/ParticleSystem.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Weather/Weather.h"

namespace {

// Checks the script handles for weather and wind from both sides: a Lua chunk changes or reads a
// field, and the test then looks at the terrain, the game, the particle system, the weather state
// or the journal of changes. The fixture first gives the shared terrain known weather, since reset
// must later return exactly those values. Lua() hands back a chunk's results as text joined by
// tabs, or its error message, so most checks compare strings. The singletons outlive a test, which
// is why teardown puts the weather and the water count back.
class WeatherHandles : public scripttest::ScriptConsoleWorld {
 protected:
  void BeforeScripts() override {
    Data::CountMapLoad();
    Terrain& t = *Terrain::GetInstance();
    t.m_fogStart = 1000;
    t.m_fogEnd = 3000;
    // Each sun channel has its own value, so a write to one channel that touches another shows:
    // setting r alone must later read 1, 0.8, 0.7.
    const float sun[3] = {0.9f, 0.8f, 0.7f}, shadow[3] = {0.3f, 0.3f, 0.35f};
    std::memcpy(t.m_sunColor, sun, sizeof sun);
    std::memcpy(t.m_shadowsColor, shadow, sizeof shadow);
    t.m_useSkySphere = false;
    t.m_timeOfDay = 1;
    t.m_fogsCount = 0;
    // With three water types, index 4 is the first one refused; with no fog volumes, even index 1
    // is.
    t.m_watersCount = 3;
    for (MapWater& w : t.m_waters) w = MapWater{};
    t.m_waters[0].color[0] = 10;
    t.m_waters[0].opacity = 0.5f;
    // Must come after the colours are set: the colour test copies this table and expects reset to
    // bring back the same bytes.
    t.BuildShadeTable();
    ParticleSystem::GetInstance().m_snowDensity = 0;
  }
  void SetUp() override {
    ScriptConsoleWorld::SetUp();
    // Defines f, which prints floats in five digits so that 0.9f, not exactly 0.9 as a double,
    // reads "0.9". Integers, strings and nil pass unchanged, and t.n keeps trailing nils in the
    // results. The final return 1 only shows that the chunk ran.
    ASSERT_EQ(Lua("function f(...) local t = table.pack(...) for i = 1, t.n do "
                  "if math.type(t[i]) == 'float' then t[i] = string.format('%.5g', t[i]) end end "
                  "return table.unpack(t, 1, t.n) end return 1"),
              "1");
  }
  void TearDown() override {
    ScriptConsoleWorld::TearDown();
    Weather_Reset(true);
    Terrain::GetInstance()->m_watersCount = 0;
  }
  // Map fields are looked up through this key, while the view distance and the wind lock, which
  // also work outside a hunt, are looked up by their plain names.
  static std::string Key(const char* key) { return Data::JournalKey(key, true); }
  static int Entries(const std::string& key) {
    int n = 0;
    for (const Data::JournalEntry& e : Data::JournalEntries()) n += e.what == key ? 1 : 0;
    return n;
  }
  // Gives nullptr when nothing matches, so a caller that dereferences the result asserts the
  // number of entries first.
  static const Data::JournalEntry* Entry(const std::string& key) {
    for (const Data::JournalEntry& e : Data::JournalEntries()) {
      if (e.what == key) return &e;
    }
    return nullptr;
  }
  // The game's wind step on n frames, as the hunt runs it.
  static void WindFrames(int n) {
    for (int i = 0; i < n; ++i) {
      // The lock takes effect by skipping the wind step, and the flag is read again on every
      // frame. ProcessWind is not called at all while it is set.
      if (!Overrides::Flag("world.wind.locked")) Game::GetInstance()->ProcessWind();
    }
  }
  Terrain& t = *Terrain::GetInstance();
};

// The view distance is an override that needs no map, so it can be read and set from the menu,
// whereas fogStart reads as nil there and refuses a write.
TEST_P(WeatherHandles, TheViewDistanceIsOnlyLoweredAndWorksAnywhere) {
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("return f(world.weather.viewDistance, world.weather.fogStart)"), "19456\tnil");
  EXPECT_EQ(Lua("return world.weather:get('fogStart')"),
            "weather:get: not in a hunt (the weather belongs to the loaded map)");
  EXPECT_EQ(Lua("world.weather.fogStart = 5"), "weather.fogStart: not in a hunt (the weather belongs to the loaded map)");
  EXPECT_EQ(Lua("world.weather.viewDistance = 300"),
            "weather.viewDistance: 300 is outside 512..19456 (it can only be lowered)");
  EXPECT_EQ(Lua("world.weather.viewDistance = 0/0"),
            "weather.viewDistance: nan is outside 512..19456 (it can only be lowered)");
  // NaN compares false with both bounds, so a plain "below or above" test would let it through.
  // The value -1 means that no override is set.
  EXPECT_EQ(Data::GetOverrides().viewDistance, -1) << "no NaN reaches the view distance";
  EXPECT_EQ(Lua("world.weather.viewDistance = 8000 return f(world.weather.viewDistance)"), "8000");
  // The override acts as an upper limit: a request for 19456 comes out as 8000.
  EXPECT_EQ(Overrides::ClampViewDistance(19456), 8000);
  EXPECT_EQ(Entries("weather viewDistance"), 1);
  EXPECT_EQ(Lua("world.weather.viewDistance = nil return f(world.weather.viewDistance)"), "19456");
  // The number of fields differs by one between the games, so a field added to the handle changes
  // these figures.
  EXPECT_EQ(Lua("return tostring(world.weather), world.weather == world.weather, #world.weather:fields()"),
            std::string("Weather\ttrue\t") + (GetParam() == 1 ? "139" : "138"));
}

TEST_P(WeatherHandles, ColoursJournalTheLightTableOnceAndResetGivesTheMapBack) {
  float shade[256][3];
  std::memcpy(shade, t.m_shadeTable, sizeof shade);
  // A colour table may name just some channels; the others keep what the map had.
  EXPECT_EQ(Lua("world.weather.sunColor = {r = 1} local s = world.weather.sunColor return f(s.r, s.g, s.b)"),
            "1\t0.8\t0.7");
  EXPECT_EQ(Lua("world.weather.shadowColor = {g = 0.5} return f(world.weather.shadowColor.g)"), "0.5");
  // Two colours have changed by now, yet the light table has a single entry, because one saved
  // copy is enough to undo both.
  EXPECT_EQ(Entries(Key("weather light table")), 1);
  EXPECT_EQ(Entries(Key("weather sunColor.r")), 1);
  EXPECT_EQ(Entries(Key("weather sunColor.g")), 0) << "only the channel given";
  EXPECT_NE(std::memcmp(shade, t.m_shadeTable, sizeof shade), 0) << "the light ramp follows";
  // get() takes the flat names of single channels, such as sunColor.r; the whole colour is reached
  // only as a property.
  EXPECT_EQ(Lua("return world.weather:get('sunColor')"), "weather:get: no field \"sunColor\" (fields() lists them)");
  EXPECT_EQ(Lua("return f(world.weather:get('sunColor.r'), world.weather:get('time'), world.weather.time)"),
            "1\t1\tday");
  // rfind(text, 0) == 0 asks whether the message starts with the text, leaving the rest of the
  // wording free.
  EXPECT_EQ(Lua("world.weather.time = 2").rfind("weather.time: time is read-only", 0), 0u);
  EXPECT_EQ(Lua("world.weather.foo = 1"), "weather.foo cannot be set (weather:fields() lists the fields)");
  EXPECT_EQ(Lua("return world.weather.foo"), "nil");

  // Changes the weather by two routes, a library preset and a field written through the handle, so
  // that the reset below has to undo both.
  EXPECT_EQ(Lua("weather.set('storm') world.weather:set('fogEnd', 2500) return f(world.weather.fogEnd)"), "2500");
  EXPECT_TRUE(Weather_State().active);
  EXPECT_EQ(Lua("world.weather:reset() return f(world.weather.fogStart, world.weather.fogEnd, world.weather.sunColor.r)"),
            "1000\t3000\t0.9");
  EXPECT_FALSE(Weather_State().active) << "the effects are off";
  EXPECT_EQ(std::memcmp(shade, t.m_shadeTable, sizeof shade), 0) << "the light ramp byte for byte";
  EXPECT_EQ(t.m_shadowsColor[1], 0.3f);
  // Assigning nil gives white, not the map's 0.9, 0.8, 0.7; only reset() brings the map's colours
  // back.
  EXPECT_EQ(Lua("world.weather.sunColor = nil local s = world.weather.sunColor return f(s.r, s.g, s.b)"), "1\t1\t1");
}

TEST_P(WeatherHandles, SnowIsTheChannelInTheFirstGameAndTheDensityInTheSecond) {
  EXPECT_EQ(Lua("world.weather.snow = 1.5"), "weather.snow: 1.5 is outside 0..1");
  EXPECT_EQ(Lua("world.weather.snow = 0/0"), "weather.snow: nan is outside 0..1");
  EXPECT_EQ(Lua("world.weather.snow = 0.5 return f(world.weather.snow)"), "0.5");
  // With parameter 1, snow 0.5 is stored as a particle density of 1024 and journaled, and the
  // weather effects stay off. Otherwise it goes into the weather's snow channel, which turns the
  // effects on, and the density field does not exist.
  if (GetParam() == 1) {
    EXPECT_EQ(ParticleSystem::GetInstance().m_snowDensity, 1024);
    EXPECT_EQ(Entries(Key("weather snowDensity")), 1);
    EXPECT_FALSE(Weather_State().active);
  } else {
    EXPECT_TRUE(Weather_State().active);
    EXPECT_EQ(Weather_State().current[kWeatherSnow], 0.5f);
    EXPECT_EQ(Lua("return world.weather:get('snowDensity')"),
              "weather:get: no field \"snowDensity\" (fields() lists them)");
  }
}

TEST_P(WeatherHandles, FogVolumesAndWaterTypesCheckEveryArgumentFirst) {
  EXPECT_EQ(Lua("world.weather:setFog(1, 100)"), "weather:setFog: the map has fog volumes 1-0");
  // Raises the count so that the index passes and the next calls reach the check of the height.
  t.m_fogsCount = 2;
  EXPECT_EQ(Lua("world.weather:setFog(2, 0/0)"), "weather:setFog: nan is not a usable number");
  // No fog to the horizon: a height a map can have.
  EXPECT_EQ(Lua("world.weather:setFog(1, 1e39)"), "weather:setFog: 1e+39 is not a usable number");
  // 3e38 still fits in a float and is stopped by the range, while 1e39 is past a float's largest
  // value, about 3.4e38, and is refused as a number.
  EXPECT_EQ(Lua("world.weather:setFog(1, 3e38)"), "weather:setFog: 3e+38 is outside -262144..262144");
  // Scripts count volumes from 1 and the array from 0, so volume 2 is m_fogs[1], also in its
  // journal key.
  EXPECT_EQ(Lua("world.weather:setFog(2, 50, true) return f(world.weather:fog(2))"), "50\ttrue");
  EXPECT_EQ(t.m_fogs[1].poisonous, 1);
  EXPECT_EQ(Entries(Key("weather fogs[1].altitude")), 1);
  // select('#') counts the results, which tells no value at all from a returned nil.
  EXPECT_EQ(Lua("return select('#', world.weather:fog(3))"), "0");

  EXPECT_EQ(Lua("return select('#', world.weather:water(4))"), "0");
  EXPECT_EQ(Lua("world.weather:setWater(4, 'red')"), "weather:setWater: the map has water types 1-3");
  EXPECT_EQ(Lua("world.weather:setWater(1, nil, 2)"), "weather:setWater: opacity: 2 is outside 0..1");
  // The colour is valid here and only the opacity is wrong. The colour must not be written before
  // the opacity is checked, or water 1 would lose its 10.
  EXPECT_EQ(Lua("world.weather:setWater(1, 'red', 2)"), "weather:setWater: opacity: 2 is outside 0..1");
  EXPECT_EQ(Lua("world.weather:setWater(1, 'red', 0/0)"), "weather:setWater: opacity: nan is not a usable number");
  EXPECT_EQ(t.m_waters[0].color[0], 10) << "a refused call leaves the colour as it was";
  EXPECT_EQ(t.m_waters[0].opacity, 0.5f);
  EXPECT_EQ(Entries(Key("weather water 0 colour")), 0);
  EXPECT_EQ(Lua("world.weather:setWater(2, '#ff0000', 0.25) local w = world.weather:water(2) "
                "return f(w.color.r, w.color.g, w.color.b, w.opacity, w.level)"),
            "1\t0\t0\t0.25\t0");
  EXPECT_EQ(Entries(Key("weather water 1 colour")), 1);
  // Scripts see channels as 0..1 and the terrain keeps them as 0..255, so the red that reads 1 is
  // stored as 255.
  EXPECT_EQ(t.m_waters[1].color[0], 255);
  EXPECT_EQ(Lua("world.weather:reset()"), "");
  EXPECT_EQ(t.m_waters[1].color[0], 0);
  EXPECT_EQ(t.m_fogs[1].altitude, 0);
}

TEST_P(WeatherHandles, TheWindTurnsToAYawAndHoldsItsSpeedWhileLocked) {
  Game& g = *Game::GetInstance();
  // The expected values fit dirX = sin(alpha) and dirZ = cos(alpha), with alpha = pi - yaw in
  // radians. Yaw 90 gives alpha pi/2 and direction (1, 0); yaw 180 gives alpha 0 and direction (0,
  // 1).
  EXPECT_EQ(Lua("world.wind.yaw = 90 return f(world.wind.yaw, world.wind.targetYaw, world.wind.dirX)"), "90\t90\t1");
  EXPECT_NEAR(g.m_windDirZ, 0, 1e-6);
  // Yaw wraps at a full turn: 450 - 360 = 90.
  EXPECT_EQ(Lua("world.wind.yaw = 450 return f(world.wind.yaw)"), "90");
  EXPECT_EQ(Lua("world.wind.yaw = 180 return f(world.wind.alpha, world.wind.dirX, world.wind.dirZ)"), "0\t0\t1");
  EXPECT_EQ(Lua("world.wind.yaw = 0/0"), "wind.yaw: nan is not a usable number");
  // Still the 0 left by yaw 180 above.
  EXPECT_EQ(g.m_windDirection, 0) << "no NaN enters the wind step";
  EXPECT_EQ(Lua("world.wind.targetYaw = 10"),
            "wind.targetYaw cannot be set (yaw, speed, locked; wind:set for the raw members)");
  EXPECT_EQ(Lua("world.wind:set('dirX', 0)").rfind("wind:set: dirX is read-only", 0), 0u);
  EXPECT_EQ(Lua("world.wind:set('alpha', 1) return f(world.wind.dirX)"), "0.84147");
  EXPECT_EQ(Lua("world.wind.speed = 101"), "wind.speed: 101 is outside 0..100 (unlocked, the game keeps it in 4..18)");
  EXPECT_EQ(Lua("world.wind.speed = 0/0"), "wind.speed: nan is outside 0..100 (unlocked, the game keeps it in 4..18)");

  // Speed 50 is above the 18 that the game allows, so it lasts through the frames below only
  // because the lock is on.
  EXPECT_EQ(Lua("world.wind.locked = true world.wind.speed = 50 return world.wind.locked"), "true");
  WindFrames(100);
  EXPECT_EQ(g.m_windSpeed, 50);
  // A second mod's lock joins the same entry.
  lua_State* L = Scripts::state;
  // Runs a chunk by hand as another mod. A loaded chunk's first upvalue is its _ENV, so the
  // console's environment is put there to make "world" resolve; lua_setupvalue pops it and leaves
  // the function on top for lua_pcall. The current mod is changed only around the call.
  ASSERT_EQ(luaL_loadstring(L, "world.wind.locked = true"), LUA_OK);
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
  lua_setupvalue(L, -2, 1);
  const int saved = Scripts::currentMod;
  Scripts::currentMod = Scripts::consoleMod + 7;
  ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
  Scripts::currentMod = saved;
  ASSERT_EQ(Entries("wind locked"), 1);
  EXPECT_EQ(Entry("wind locked")->mods.size(), 2u);

  // One false frees the wind although two mods share the entry: the lock is a flag, not a count.
  EXPECT_EQ(Lua("world.wind.locked = false return world.wind.locked"), "false");
  // A single unlocked step brings 50 down to 18, the top of the game's range.
  WindFrames(1);
  EXPECT_EQ(Lua("return f(world.wind.speed)"), "18");
  EXPECT_EQ(Lua("world.wind.locked = true"), "");
  Data::UndoAll();
  EXPECT_FALSE(Data::GetOverrides().windLocked) << "the undo turns the lock off";
}

TEST_P(WeatherHandles, OutsideAHuntTheWindAnswersOnlyItsLock) {
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  // The lock is not part of the map's weather, so it can be set and read here while the yaw reads
  // as nil.
  EXPECT_EQ(Lua("world.wind.locked = true return world.wind.locked, world.wind.yaw, tostring(world.wind)"),
            "true\tnil\tWind");
  EXPECT_EQ(Lua("world.wind.yaw = 90"), "wind.yaw: not in a hunt (the weather belongs to the loaded map)");
  EXPECT_EQ(Lua("return world.wind:get('speed')"), "wind:get: not in a hunt (the weather belongs to the loaded map)");
  EXPECT_EQ(Lua("return #world.wind:fields()"), "11");
}

INSTANTIATE_TEST_SUITE_P(Games, WeatherHandles, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
