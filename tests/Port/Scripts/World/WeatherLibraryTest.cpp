// The weather library in a hunt on the flat world, both games: presets
// with fades run on fixed-step frames, single fields with the fog order
// and the colour forms, the fade time's and the fields' ranges (NaN
// refused), the single channels, strikes on demand, and the calls outside
// a hunt.
#include <gtest/gtest.h>

#include <string>

#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Weather/Weather.h"

namespace {

// Drives the weather library from Lua and moves time by hand. A call sets a target and a fade
// time, Frames() then runs the weather's update in fixed steps, and weather.current() shows both
// the present values and the target they move to. The fixture gives the terrain a fog range and
// white light first, because the "map" preset and reset must lead back to them. Refused calls are
// checked by their message and by the state they leave unchanged.
class WeatherLibrary : public scripttest::ScriptConsoleWorld {
 protected:
  void BeforeScripts() override {
    Data::CountMapLoad();
    Terrain& t = *Terrain::GetInstance();
    t.m_fogStart = 1000;
    t.m_fogEnd = 3000;
    t.m_cloudsSpeedScale = 1;
    t.m_useSkySphere = false;
    // The map's light, white, whatever map an earlier test loaded.
    for (int i = 0; i < 3; ++i) t.m_sunColor[i] = t.m_shadowsColor[i] = 1;
  }
  void SetUp() override {
    // The base set-up comes first, since Lua() needs the script state it prepares.
    ScriptConsoleWorld::SetUp();
    // f(...): its arguments with the floats in six digits.
    ASSERT_EQ(Lua("function f(...) local t = table.pack(...) for i = 1, t.n do "
                  "if math.type(t[i]) == 'float' then t[i] = string.format('%.6g', t[i]) end end "
                  "return table.unpack(t, 1, t.n) end return 1"),
              "1");
  }
  void TearDown() override {
    ScriptConsoleWorld::TearDown();
    Weather_Reset(true);
  }
  // Frames of the weather's own step, a quarter of a second each.
  static void Frames(int n) {
    // The step is a global that is set on each call, so a fade's length in frames is its seconds
    // times four: 40 frames for 10 seconds.
    g_gameTimeStep = 0.25f;
    for (int i = 0; i < n; ++i) Weather_Update();
  }
};

TEST_P(WeatherLibrary, APresetFadesInOverItsSecondsAndNamesTheWeather) {
  // With nothing set, the name is "map", no fade is running and the present rain equals its
  // target.
  EXPECT_EQ(Lua("local c = weather.current() return f(c.preset, c.fade, c.rain == c.target.rain, c.fogEnd)"),
            "map\t0\ttrue\t3000");
  EXPECT_EQ(Lua("return table.concat(weather.presets(), ' ')"), "map clear overcast fog rain storm snow blizzard");
  // Right after the call only the target has moved: rain aims at 1 and still reads 0.
  EXPECT_EQ(Lua("weather.set('storm', 10) local c = weather.current() return f(c.preset, c.fade, c.target.rain, c.rain)"),
            "storm\t10\t1\t0");
  // 40 frames of 0.25 s are exactly the 10 seconds asked for, so the fade must read 0 and the rain
  // its full 1.
  Frames(40);
  EXPECT_EQ(Lua("local c = weather.current() return f(c.rain, c.fade, c.lightning)"), "1\t0\t6");
  EXPECT_EQ(Lua("return f(weather.rain(0.2), weather.current().preset)"), "0.2\tstorm") << "one channel keeps the name";
  // A table starts from the preset it names and then applies its own fields: lightning is the
  // given 2, while cover 0.82 comes from "rain". The result is called "custom" even though a
  // preset was named.
  EXPECT_EQ(Lua("weather.set{preset = 'rain', lightning = 2} local c = weather.current() "
                "return f(c.preset, c.lightning, c.cover)"),
            "custom\t2\t0.82");
  EXPECT_EQ(Lua("weather.set{} return weather.current().preset"), "custom");
  // Preset names are matched with their case, so "Storm" is not "storm".
  EXPECT_EQ(Lua("return weather.set('Storm')"),
            "weather.set: \"Storm\" is not a weather preset (map, clear, overcast, fog, rain, storm, snow, blizzard)");
  EXPECT_EQ(Lua("weather.reset() local c = weather.current() return f(c.preset, c.rain, c.fogEnd)"), "map\t0\t3000");
}

TEST_P(WeatherLibrary, FieldsKeepTheFogOrderAndTakeColoursByChannel) {
  // A fog start of 5000 lies beyond the map's end of 3000, so the end is pushed to start + 1 =
  // 5001. This shows in the target at once, while the fade still has its 4 seconds.
  EXPECT_EQ(Lua("weather.set({fogStart = 5000}, 4) local t = weather.current().target "
                "return f(t.fogStart, t.fogEnd, weather.current().fade)"),
            "5000\t5001\t4");
  // A colour channel above 1 is cut to 1 rather than refused, unlike the numeric fields below. Red
  // and blue are not given and keep the map's white.
  EXPECT_EQ(Lua("weather.set{sunColor = {g = 2}} local s = weather.current().sunColor return f(s.r, s.g, s.b)"),
            "1\t1\t1");
  // In the list form the position picks the channel: 0.5 is red, 0.25 is green, and the missing
  // blue stays 1.
  EXPECT_EQ(Lua("weather.set{shadowColor = {0.5, 0.25}} local s = weather.current().shadowColor return f(s.r, s.g, s.b)"),
            "0.5\t0.25\t1");
  // The last two hex digits are alpha: 80 is 128 of 255. The script multiplies by 255 and rounds,
  // so the check does not hang on the digits of the fraction.
  EXPECT_EQ(Lua("weather.set{skyPlaneColor = '#ff000080'} local s = weather.current().skyPlaneColor "
                "return f(s.r, s.g, s.b, math.floor(s.a * 255 + 0.5))"),
            "1\t0\t0\t128");
  const std::string fields =
      " (preset, fogStart, fogEnd, skyColor, sunColor, shadowColor, skyPlaneColor, cloudsSpeed, cover, rain, snow, "
      "lightning)";
  // A key that is not a string is reported by its type, hence "number" and not "1".
  EXPECT_EQ(Lua("return weather.set{[1] = 2}"), "weather.set: unknown field number" + fields);
  EXPECT_EQ(Lua("return weather.set{fog = 2}"), "weather.set: unknown field fog" + fields);
  EXPECT_EQ(Lua("return weather.set{fogStart = 200001}"), "weather.set: fogStart = 200001 is outside 0..200000");
  EXPECT_EQ(Lua("return weather.set{cloudsSpeed = -100.5}"), "weather.set: cloudsSpeed = -100.5 is outside -100..100");
  EXPECT_EQ(Lua("return weather.set{lightning = 'many'}"), "weather.set: lightning takes a number, not string");
  // Not a number is outside every range: no NaN reaches a channel.
  for (const char* field : {"fogStart", "cloudsSpeed", "cover", "rain", "lightning"}) {
    // Only the start of the message is compared, since the way NaN is printed, with or without a
    // sign, differs between platforms.
    EXPECT_EQ(Lua(std::string("return weather.set{") + field + " = 0/0}").rfind(std::string("weather.set: ") + field +
                                                                                " = ", 0),
              0u)
        << field;
  }
  // NaN is the one value that differs from itself, so c.cover == c.cover fails if one got in.
  EXPECT_EQ(Lua("local c = weather.current() return c.cover == c.cover and c.rain == c.rain, c.preset"),
            "true\tcustom");
}

TEST_P(WeatherLibrary, FadeTimesAndSingleChannelsRefuseWhatLiesOutside) {
  // The upper bound itself is allowed; half a second more is refused below.
  EXPECT_EQ(Lua("weather.set('fog', 3600) return f(weather.current().fade)"), "3600");
  EXPECT_EQ(Lua("return weather.set('fog', 3600.5)"), "weather.set: 3600.5 seconds is outside 0..3600");
  EXPECT_EQ(Lua("return weather.reset(-1)"), "weather.reset: -1 seconds is outside 0..3600");
  EXPECT_NE(Lua("return weather.set('fog', 0/0)").find("seconds is outside 0..3600"), std::string::npos);
  EXPECT_NE(Lua("return weather.rain(1, 0/0)").find("seconds is outside 0..3600"), std::string::npos);
  // No frame has run since the first call, so 3600 must still stand unless a refused call touched
  // the fade.
  EXPECT_EQ(Lua("return f(weather.current().fade)"), "3600") << "the refused calls changed nothing";

  EXPECT_EQ(Lua("return weather.lightning(61)"), "weather.lightning: 61 is outside 0..60");
  EXPECT_EQ(Lua("return weather.cover(1.5)"), "weather.cover: 1.5 is outside 0..1");
  const std::string snowNan = Lua("return weather.snow(0/0)");
  EXPECT_EQ(snowNan.rfind("weather.snow: ", 0), 0u) << snowNan;
  EXPECT_NE(snowNan.find(" is outside 0..1"), std::string::npos) << snowNan;
  // The call returns the present value, not the target. rain(1) has no fade and gives 1 at once;
  // rain(nil, 5) starts a five-second fade and therefore still returns 1, with the target already
  // 0.
  EXPECT_EQ(Lua("return f(weather.rain(1), weather.rain(nil, 5), weather.current().target.rain)"), "1\t1\t0")
      << "nil fades back to the map's rain";
  // 20 frames of 0.25 s cover those five seconds.
  Frames(20);
  EXPECT_EQ(Lua("return f(weather.rain())"), "0");
}

TEST_P(WeatherLibrary, StrikesAtAPointOrAroundTheHunter) {
  // The point is optional, but only as a pair: x without z is an argument error.
  EXPECT_EQ(Lua("return weather.strike(1000)").find("bad argument #2 to 'strike' (number expected"), 0u);
  EXPECT_EQ(Lua("return weather.strike(0/0, 0)").rfind("weather.strike: ", 0), 0u);
  EXPECT_EQ(Lua("return weather.strike(0, 1/0)").rfind("weather.strike: ", 0), 0u);
  EXPECT_TRUE(Weather_State().flashes.empty()) << "no bolt at a point that is none";
  const std::string x = std::to_string(hunter.x + 3000), z = std::to_string(hunter.z);
  // The strike is 3000 units from the hunter along x alone, so its distance is 3000. Its delay
  // follows from that: 3000 / 128 / 343, about 0.068.
  EXPECT_EQ(Lua("local s = weather.strike(" + x + ", " + z +
                ") return s.x == " + x + ", math.floor(s.distance + 0.5), math.abs(s.delay - s.distance / 128 / 343) < 1e-6"),
            "true\t3000\ttrue");
  // The handler runs inside strike(), and Lua evaluates the returned values from left to right, so
  // "seen" is already set when it is read. Cancelling the event makes strike() return nil.
  EXPECT_EQ(Lua("seen = nil events.on('lightning', function(e) seen = e.scripted e.cancelled = true end) "
                "return weather.strike(), seen"),
            "nil\ttrue");
}

TEST_P(WeatherLibrary, OutsideAHuntOnlyTheReadsWork) {
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  const char* hunt = ": not in a hunt (the weather belongs to the loaded map: change it from hunt_start on)";
  EXPECT_EQ(Lua("return weather.set('storm')"), std::string("weather.set") + hunt);
  // The same function is refused with a value and answers without one, as the reads below show.
  EXPECT_EQ(Lua("return weather.rain(0.5)"), std::string("weather.rain") + hunt);
  EXPECT_EQ(Lua("return weather.reset()"), std::string("weather.reset") + hunt);
  EXPECT_EQ(Lua("return weather.strike()"), std::string("weather.strike") + hunt);
  // current() returns no value at all outside a hunt, so a script has to test its result before
  // indexing it.
  EXPECT_EQ(Lua("return f(weather.rain(), select('#', weather.current()), #weather.presets())"), "0\t0\t8");
  EXPECT_FALSE(Weather_State().active);
}

INSTANTIATE_TEST_SUITE_P(Games, WeatherLibrary, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
