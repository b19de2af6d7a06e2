// The camera, sound, keys and touch libraries in a hunt on the flat world,
// both games: the watch camera's settings, script sounds over their slots
// and sources, the keys' names and bindings, each mod's key bindings and
// touch buttons with their defaults and limits; and every function of the
// six libraries of the game and the hunter over hostile arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <set>
#include <string>

#include "Core/SoundManager.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Input/KeyBindings.h"
#include "Port/System/Paths.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Game/GameLibraries.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Support/SampleData.h"

namespace {

// Every test runs once per game through the suite instantiated at the end. The base world supplies
// the Lua state and the hunt; this fixture adds the reset of the developer tools and a view of the
// "key" handler list, which shows whether a bind call registered anything and with what priority.
class InputLibraries : public scripttest::ScriptWorld {
 protected:
  void TearDown() override {
    // The watched character and the orbit rate are reached through devworld's free functions
    // rather than the fixture, so they are reset explicitly, while the world they refer to still
    // stands.
    devworld::ResetTools();
    ScriptWorld::TearDown();
  }
  // The priorities of the "key" handlers, in dispatch order.
  static std::string KeyPriorities() {
    // Each priority is followed by a space, so a single handler of priority 5 reads "5 ". No "key"
    // entry gives an empty string.
    std::string shown;
    const auto found = Scripts::handlers.find("key");
    if (found == Scripts::handlers.end()) return shown;
    for (const Scripts::Handler& h : found->second) shown += std::to_string(h.priority) + " ";
    return shown;
  }
};

TEST_P(InputLibraries, TheWatchCameraFollowsOrbitsAndLetsGo) {
  const int a = Add(species.prey);
  Bind("c", a);
  EXPECT_EQ(Lua("return camera.distance(), camera.following()"), "1500.0\tnil");
  // The asked distance of 50 comes back as 100.0, the lower limit; the same limit answers
  // distance(0) below.
  EXPECT_EQ(Lua("camera.follow(c, 50) return camera.distance(), camera.following() == c"), "100.0\ttrue");
  EXPECT_EQ(devworld::GetWatchedCharacter(), a);
  EXPECT_EQ(Lua("return camera.distance(0), camera.distance(2500)"), "100.0\t2500.0");
  EXPECT_EQ(Lua("camera.distance(0/0)"), "camera.distance: nan is not a usable number");
  // An explicit nil is not the same as no argument: distance() reads the value, distance(nil)
  // raises.
  EXPECT_NE(Lua("return camera.distance(nil)").find("number expected, got nil"), std::string::npos);
  EXPECT_EQ(Lua("camera.orbit(-30)"), "");
  EXPECT_FLOAT_EQ(devworld::GetWatchOrbitRate(), -30);
  EXPECT_EQ(Lua("camera.orbit(0/0)"), "camera.orbit: nan is not a usable number");
  // 1e39 is finite as a Lua double but beyond a float's largest value, about 3.4e38, so it is
  // refused like NaN. The rate set earlier must survive both refusals.
  EXPECT_EQ(Lua("camera.orbit(1e39)"), "camera.orbit: 1e+39 is not a usable number");
  EXPECT_FLOAT_EQ(devworld::GetWatchOrbitRate(), -30);
  EXPECT_NE(Lua("camera.follow(3)").find("Creature expected"), std::string::npos);
  EXPECT_EQ(Lua("camera.follow() return camera.following()"), "nil");
  EXPECT_EQ(devworld::GetWatchedCharacter(), -1);
  ASSERT_EQ(Lua("camera.follow(c)"), "");
  // Freeing the character's slot under the camera stands for a creature that vanishes while
  // watched. The camera must let go rather than stay on an index that another creature could take.
  cm().m_characters[a].inUse = false;
  EXPECT_EQ(Lua("return camera.following()"), "nil");
  EXPECT_EQ(devworld::GetWatchedCharacter(), -1);
}

TEST_P(InputLibraries, ScriptSoundsUseTheirSlotsAndEightSources) {
  vktest::EnvGuard env;
  // The dummy driver lets the engine open without a real audio device. It has to be set before
  // initialize(), which opens the sound system.
  env.Set("SDL_AUDIO_DRIVER", "dummy");
  env.Unset("VELDRAKKEN_RECORD");
  vktest::SampleData data(GetParam());
  ASSERT_TRUE(data.initialised());
  SoundManager& sounds = *SoundManager::GetInstance();
  {
    vktest::StderrCapture quiet;
    sounds.initialize();
  }
  ASSERT_NE(sounds.getSystem(), nullptr);
  Scripts::ResetScriptSounds();

  EXPECT_EQ(Lua("local ok = 0 for i = 1, 9 do if sound.play('creature_voice.wav') then ok = ok + 1 end end return ok"),
            "9");
  // The scripts' plays take eight sources of the engine in turn, each
  // made at its first play; the ninth play goes to the first source again.
  Scripts::ResetScriptSounds();
  // Sources already in use at this point are recorded, so that the counts below see only those
  // made by the script plays.
  std::vector<bool> before(SoundManager::kSourceCount);
  for (int k = 0; k < SoundManager::kSourceCount; ++k) before[k] = sounds.getSource(k).inUse;
  std::vector<int> taken;
  std::vector<FMOD::Channel*> channels;
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(Lua("return sound.play('creature_voice.wav')"), "true");
    // A source counts as fresh when it is in use now, was not before the loop and was not taken by
    // an earlier play. Exactly one must turn up per play, and the assert also guards the fresh[0]
    // read after it.
    std::vector<int> fresh;
    for (int k = 0; k < SoundManager::kSourceCount; ++k)
      if (sounds.getSource(k).inUse && !before[k] &&
          std::find(taken.begin(), taken.end(), k) == taken.end())
        fresh.push_back(k);
    ASSERT_EQ(fresh.size(), 1u) << "play " << i << " makes one source";
    taken.push_back(fresh[0]);
    channels.push_back(sounds.getSource(fresh[0]).channel);
    EXPECT_NE(channels.back(), nullptr) << "play " << i << " sounds on it";
  }
  ASSERT_EQ(Lua("return sound.play('creature_voice.wav')"), "true");
  int made = 0;
  for (int k = 0; k < SoundManager::kSourceCount; ++k)
    made += sounds.getSource(k).inUse && !before[k];
  EXPECT_EQ(made, 8) << "the ninth makes no source";
  // A new play on a source shows as a changed channel pointer. Only the first source may change;
  // the other seven must keep the channels noted in the loop.
  EXPECT_NE(sounds.getSource(taken[0]).channel, channels[0]) << "the ninth plays on the first source";
  for (std::size_t i = 1; i < taken.size(); ++i) EXPECT_EQ(sounds.getSource(taken[i]).channel, channels[i]) << i;

  // The first distance of a positional sound stays with its slot.
  EXPECT_EQ(Lua("return sound.playAt('creature_voice.wav', 1000, 0, -1000, 1, 2000), "
                "sound.playAt('creature_voice.wav', 1000, 0, -1000, 1, 8000)"),
            "true\ttrue");
  // Asking again for the same positional sound returns its existing slot. The 8000 given here and
  // in the second playAt is ignored, and the 2000 of the first play stays.
  const int slot = Scripts::LoadScriptSound("creature_voice.wav", true, 8000);
  ASSERT_GE(slot, 0);
  EXPECT_FLOAT_EQ(sounds.getSlot(slot).maxDistance, 2000);
  EXPECT_NE(Scripts::LoadScriptSound("creature_voice.wav", false, 0), slot) << "flat and positional are two";
  // A path that climbs out of the folder and a missing file both answer false, whereas a NaN
  // coordinate raises an error.
  EXPECT_EQ(Lua("return sound.play('../creature_voice.wav'), sound.play('nosuchsound.wav')"), "false\tfalse");
  EXPECT_EQ(Lua("return sound.playAt('creature_voice.wav', 0/0, 0, 0)"), "sound.playAt: nan is not a usable number");

  // Every name of the stem loads the same file into a slot of its own: the
  // 65th of them finds the scripts' share taken.
  Scripts::ResetScriptSounds();
  int loaded = 0;
  // The names run from creature_voice.000 to creature_voice.063, all different, which fills the
  // share of 64 exactly.
  for (int i = 0; i < 64; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "creature_voice.%03d", i);
    if (Scripts::LoadScriptSound(name, false, 0) >= 0) ++loaded;
  }
  EXPECT_EQ(loaded, 64);
  Scripts::ClearConsole();
  // Neither 065 nor 066 was loaded above, so both need a new slot and both are refused. The
  // console was cleared first, so the count below sees only what these two calls print.
  EXPECT_EQ(Lua("return sound.play('creature_voice.065'), sound.play('creature_voice.066')"), "false\tfalse");
  int lines = 0;
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
    if (line.text.find("64 sounds") != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 1) << "one line for the refusals";

  // Names that fail to load are remembered too, up to 256.
  Scripts::ResetScriptSounds();
  {
    vktest::StderrCapture quiet;
    for (int i = 0; i < 256; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "nosuchsound%03d.wav", i);
      EXPECT_EQ(Scripts::LoadScriptSound(name, false, 0), -1);
    }
  }
  Scripts::ClearConsole();
  // The first name would load on its own but is refused because the 256 remembered names leave no
  // room. The second is one of those remembered failures.
  EXPECT_EQ(Lua("return sound.play('creature_voice.wav'), sound.play('nosuchsound000.wav')"), "false\tfalse");
  lines = 0;
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
    if (line.text.find("256 sound names") != std::string::npos) ++lines;
  }
  EXPECT_EQ(lines, 1);
  // The sound table is shared state, so the full list of failed names is dropped here and does not
  // linger past the test.
  Scripts::ResetScriptSounds();
}

TEST_P(InputLibraries, KeysNamesBindingsAndPriorities) {
  EXPECT_EQ(Lua("return keys.down('nosuchkey')"), "keys.down: unknown key \"nosuchkey\"");
  // Both names are known keys that are not held, so the answer is false instead of the error an
  // unknown name gives.
  EXPECT_EQ(Lua("return keys.down('A'), keys.down('Space')"), "false\tfalse");
  EXPECT_EQ(Lua("local x, y, l, r, m = keys.mouse() return type(x), type(y), type(l), type(r), type(m)"),
            "number\tnumber\tboolean\tboolean\tboolean");
  EXPECT_EQ(Lua("return keys.binding('fire')"), "Mouse Left");
  // Each filled slot of an action comes back as a separate result, here two.
  EXPECT_EQ(Lua("return keys.binding('map')"), "M\tTab");
  {
    vktest::TempDir user;
    // The user data path points at a temporary folder while bindings change. Bindings are reset
    // before the old path returns, so nothing of this step touches the real folder.
    const std::string saved = Port::GetUserDataPath();
    Port::SetUserDataPath(user.path());
    Port::SetBinding(Port::kActionCall, 0, 0);
    // select('#') counts results, which tells no result at all from a single nil: that would count
    // as 1.
    EXPECT_EQ(Lua("return select('#', keys.binding('call'))"), "0") << "both slots empty";
    Port::ResetBindings();
    Port::SetUserDataPath(saved);
  }
  // Action names are case-sensitive: 'fire' worked above.
  EXPECT_EQ(Lua("return keys.binding('Fire')"), "keys.binding: \"Fire\" is not an action (see the keys page)");
  EXPECT_EQ(Lua("return keys.bind('nosuchkey', print)"),
            "keys.bind: unknown key \"nosuchkey\" (key names: see the reference)");
  EXPECT_NE(Lua("return keys.bind('F5', 1)").find("function expected"), std::string::npos);
  // The overlay's keys never reach a binding: refused, naming the key.
  EXPECT_EQ(Lua("return keys.bind('F1', print)"),
            "keys.bind: the key \"F1\" is the tool overlay's (it opens the mod menu): choose another");
  EXPECT_EQ(Lua("return keys.bind('F9', print)"),
            "keys.bind: the key \"F9\" is the tool overlay's (it reloads the script mods): choose another");
  EXPECT_EQ(Lua("return keys.bind('`', print)"),
            "keys.bind: the key \"`\" is the tool overlay's (it opens the console): choose another");

  // The priority is Lua source pasted in as the third argument of keys.bind; kept is the int the
  // handler must end up with.
  struct Case {
    const char* priority;
    int kept;
  };
  // Fractions in a table are cut toward zero (2.9 gives 2, -2.9 gives -2), NaN and non-numeric
  // text give 0, numeric text is converted, and values beyond int are clamped. 1 << 62 fits Lua's
  // 64-bit integer but not an int, so it becomes INT_MAX.
  const Case cases[] = {{"{priority = 2.9}", 2},     {"{priority = -2.9}", -2},   {"{priority = 0/0}", 0},
                        {"{priority = 1e300}", INT_MAX}, {"{priority = -1e300}", INT_MIN}, {"{priority = '7'}", 7},
                        {"{priority = 'x'}", 0},    {"5", 5},                    {"1 << 62", INT_MAX},
                        {"math.mininteger", INT_MIN}, {"nil", 0}};
  for (const Case& c : cases) {
    // Handlers of the previous case are dropped so that KeyPriorities shows one number only.
    Scripts::ClearHandlers();
    ASSERT_EQ(Lua(std::string("return math.type(keys.bind('F5', function() end, ") + c.priority + "))"), "integer")
        << c.priority;
    EXPECT_EQ(KeyPriorities(), std::to_string(c.kept) + " ") << c.priority;
  }
  // A bare fractional priority raises, although the same kind of number inside a table is cut to
  // an integer.
  EXPECT_NE(Lua("return keys.bind('F5', print, 2.5)").find("number has no integer representation"), std::string::npos);

  // The handler sees only its key's presses, and keeps them from the game.
  Scripts::ClearHandlers();
  // The counter is a Lua global because a later, separate chunk reads it.
  ASSERT_EQ(Lua("pressed = 0 keys.bind('F6', function(e) pressed = pressed + 1 end)"), "");
  // A true result means the script took the press. The release of F6 and the press of the unbound
  // F7 both return false and leave the counter at 1.
  EXPECT_TRUE(ScriptHooks::OnKey(SDL_SCANCODE_F6, true));
  EXPECT_FALSE(ScriptHooks::OnKey(SDL_SCANCODE_F6, false));
  EXPECT_FALSE(ScriptHooks::OnKey(SDL_SCANCODE_F7, true));
  EXPECT_EQ(Lua("return pressed"), "1");
}

TEST_P(InputLibraries, TouchButtonsTakeTheirDefaultsAndLimits) {
  EXPECT_EQ(Lua("return touch.button({})"), "touch.button: give the button a key or an onTap function");
  EXPECT_NE(Lua("return touch.button()").find("table expected"), std::string::npos);
  EXPECT_EQ(Lua("return touch.button{key = 'nosuchkey'}"),
            "touch.button: unknown key \"nosuchkey\" (key names: see the reference)");
  EXPECT_EQ(Lua("return touch.available()"), "false");
  ASSERT_TRUE(Scripts::touchButtons.empty()) << "refused buttons are not kept";

  // The button's id is the last of three tab-separated results, so the text after the last tab is
  // compared with the stored id.
  const std::string ids = Lua("local h = events.on('x', print) local t = timer.after(5, print) "
                              "local b = touch.button{onTap = print} return h, t, b");
  // The references into touchButtons in this test are read only until the next button is added,
  // since a growing container may move its elements.
  const Scripts::TouchButton& tap = Scripts::touchButtons.at(0);
  EXPECT_EQ(tap.w, 72);
  EXPECT_EQ(tap.h, 72);
  EXPECT_EQ(tap.x, -96);
  EXPECT_EQ(tap.y, 230);
  // Without x or y the button counts as placed; the next one gives x = 5 and does not.
  EXPECT_TRUE(tap.placed);
  EXPECT_EQ(tap.key, -1);
  // -2 is Lua's LUA_NOREF, so any other value means the tap function is held in the registry.
  EXPECT_NE(tap.onTap, -2);
  EXPECT_EQ(ids.substr(ids.rfind('\t') + 1), std::to_string(tap.id));
  EXPECT_EQ(Lua("local h = events.on('x', print) local t = timer.after(5, print) local b = touch.button{onTap = print} "
                "return h ~= t and t ~= b and h ~= b"),
            "true")
      << "handlers, timers and buttons share one id counter";
  // The second button existed only for the id check. Removing it puts the next one at index 1.
  Scripts::touchButtons.pop_back();

  // Explicit w and h win over size and are clamped to the int range before being stored as floats.
  // A numeric label turns into text, and the missing y keeps its default of 230.
  ASSERT_EQ(Lua("touch.button{key = 'Space', size = 0/0, w = 1e300, h = -1e300, x = 5, when = 'menus', label = 12}"), "");
  const Scripts::TouchButton& sized = Scripts::touchButtons.at(1);
  EXPECT_EQ(sized.w, static_cast<float>(INT_MAX));
  EXPECT_EQ(sized.h, static_cast<float>(INT_MIN));
  EXPECT_EQ(sized.x, 5);
  EXPECT_EQ(sized.y, 230);
  EXPECT_FALSE(sized.placed);
  EXPECT_EQ(sized.when, 1);
  EXPECT_EQ(sized.label, "12");
  EXPECT_EQ(sized.key, SDL_SCANCODE_SPACE);
  ASSERT_EQ(Lua("touch.button{key = 'Space', size = 0/0, when = 'always'}"), "");
  // A NaN size counts as 0. The default x follows the width as -24 - w: -96 for the 72 wide button
  // above, -24 for this one.
  EXPECT_EQ(Scripts::touchButtons.at(2).w, 0);
  EXPECT_EQ(Scripts::touchButtons.at(2).x, -24);
  EXPECT_EQ(Scripts::touchButtons.at(2).label, "Space");
  EXPECT_EQ(Scripts::touchButtons.at(2).when, 2);

  // keys.bind's touch table makes a button for the bound key.
  ASSERT_EQ(Lua("keys.bind('F8', print, {touch = {size = 40}})"), "");
  const Scripts::TouchButton& bound = Scripts::touchButtons.at(3);
  EXPECT_EQ(bound.key, SDL_SCANCODE_F8);
  EXPECT_EQ(bound.label, "F8");
  EXPECT_EQ(bound.w, 40);
  const std::string keysBound = KeyPriorities();
  // F8 itself is valid, but the touch table names an unknown key. The whole call must fail before
  // its handler is registered, so the priority list stays as it was.
  EXPECT_EQ(Lua("return keys.bind('F8', print, {touch = {key = 'nosuchkey'}})"),
            "keys.bind: unknown key \"nosuchkey\" (key names: see the reference)");
  EXPECT_EQ(KeyPriorities(), keysBound) << "a call that raised binds nothing";
}

// Each function of the six libraries over values that break careless
// conversions: nothing but script errors (the sanitizers watch the rest).
TEST_P(InputLibraries, HostileArgumentsOverEveryFunction) {
  Bind("c", Add(species.prey));
  // 2^63 is a float just past math.maxinteger, and the table with metamethods raises when a
  // missing field is read from it. The creature comes last, so the length of 16 also shows that c
  // was really bound.
  ASSERT_EQ(Lua("hostile = {0/0, -(0/0), math.huge, -math.huge, math.maxinteger, math.mininteger, 1e300, -1e300, "
                "2^63, setmetatable({}, {__tostring = function() return 'x' end, __index = function() error('no') end}), "
                "'x', '', {}, true, print, c} return #hostile"),
            "16");
  // pcall swallows script errors, so only a crash or damaged state can fail the test. Names are
  // sorted because pairs has no fixed order. Each function gets 7 calls for each of 16 values, 112
  // in all, so passing 1000 takes at least nine functions and proves the loop really ran. The last
  // calls set health and time scale again after the hostile values.
  const std::string result = Lua(R"(
    local skip = {['player.evacuate'] = true, ['player.relocate'] = true}
    local calls = 0
    for _, lib in ipairs({'game', 'player', 'camera', 'sound', 'keys', 'touch'}) do
      local names = {}
      for name in pairs(_G[lib]) do names[#names + 1] = name end
      table.sort(names)
      for _, name in ipairs(names) do
        local f = _G[lib][name]
        if not skip[lib .. '.' .. name] then
          for i = 1, #hostile do
            local v = hostile[i]
            pcall(f, v) pcall(f, v, v) pcall(f, v, v, v) pcall(f, 'F5', v, v)
            pcall(f, 1000, v, -1000, v, v, v) pcall(f, 'health', v) pcall(f, {key = 'F5', size = v, w = v, x = v, priority = v})
            calls = calls + 7
          end
        end
      end
    end
    player.maxHealth(nil) game.timeScale(1)
    return calls > 1000, game.inHunt()
  )");
  EXPECT_EQ(result, "true\ttrue");
  // NaN is the one value unequal to itself. A NaN in z is caught by the next check, as every
  // comparison with it is false.
  EXPECT_EQ(hunter.x, hunter.x) << "no NaN reached the hunter";
  // On the map x runs from 0 up to 262144 and z from 0 down to -262144, so a hostile position must
  // not have left the hunter outside.
  EXPECT_TRUE(hunter.x >= 0 && hunter.x <= 262144 && hunter.z >= -262144 && hunter.z <= 0);
}

INSTANTIATE_TEST_SUITE_P(Games, InputLibraries, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
