// Script events and time: the dispatch's order, re-entry and failure
// rules, the key filter and events.emit; timers on synthetic frames; the
// frame hook's stage and hunt events over a stand-in stage and hunter;
// and the bounds on what scripts can make the runtime keep.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/System/Paths.h"
#include "Port/Weather/Weather.h"
#include "Support/TestSupport.h"

namespace {

// Each test gets a freshly started runtime with no mods loaded and types its scripts as console
// lines. Time passes only as the test calls Tick or Frame, so the results don't depend on the
// machine's speed. The game object and the variables in Scripts are shared by the whole process,
// so what a test changes there has to be put back in TearDown or in the test itself.
class ScriptEvents : public ::testing::Test {
 protected:
  // Outlives the runtime that SetUp starts and TearDown stops.
  vktest::UserDataFolder userData_;

  // The stage and the player are saved before a test can replace them. The base path has to point
  // at the temporary folder before the runtime starts.
  void SetUp() override {
    Scripts::ClearConsole();
    Port::LoadedMods().clear();
    game_ = Game::GetInstance();
    savedStage_ = game_->currentStage;
    savedPlayer_ = game_->player;
    // A reload scans the program's folder anew: it has no mods here.
    Port::SetBasePathOverride(dir_ / "program");
    StartRuntime();
  }
  // Stopping comes first, since the stop still raises "unload" and may run handlers; the limit,
  // the stage and the player are put back once no script is left to see them.
  void TearDown() override {
    {
      vktest::StderrCapture quiet;
      Scripts::Stop();
    }
    Scripts::memoryLimit = Scripts::kMemoryLimit;
    // Scripts::Tick acts on this global flag, so a request that no tick has served must not reach
    // the next test.
    Scripts::reloadRequested = false;
    game_->currentStage = savedStage_;
    game_->player = savedPlayer_;
    Port::SetBasePathOverride("");
    Port::LoadedMods().clear();
  }

  static void StartRuntime() { scripttest::StartQuietly(); }
  static std::string Run(const std::string& line) { return scripttest::RunBlock(line); }
  // What the scripts printed and the error lines, oldest first.
  static std::vector<std::string> Printed() { return scripttest::PrintedLines(true); }
  static int ErrorLines(const std::string& part) { return scripttest::ErrorLinesWith(part); }
  // Drives the runtime directly. The stage and hunt events belong to the frame hook, so tests that
  // need them call Frame instead.
  static void Tick(float seconds) {
    vktest::StderrCapture quiet;
    Scripts::Tick(seconds);
  }
  // Goes through the game's own hook, which compares the stage and the player with those of the
  // frame before and then ticks the runtime.
  static void Frame(float seconds) {
    vktest::StderrCapture quiet;
    ScriptHooks::OnFrame(seconds);
  }
  // Raises an event from the C++ side, without a script's events.emit around it.
  static void EmitFromGame(Scripts::EventName event) {
    vktest::StderrCapture quiet;
    Scripts::Emit(event);
  }
  // A global of the console's environment on the stack top.
  static void PushConsoleGlobal(const char* name) {
    lua_State* L = Scripts::state;
    // Console lines keep their globals in the environment table of the console's mod, not in Lua's
    // global table, so the lookup starts from that table's registry reference. Removing the table
    // afterwards leaves exactly one new value, which the caller must pop.
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
  }

  vktest::TempDir dir_;
  Game* game_ = nullptr;
  GameStage savedStage_ = kGameStageMenuMain;
  Player* savedPlayer_ = nullptr;
};

TEST_F(ScriptEvents, HandlersRunByPriorityThenInTheOrderRegistered) {
  // n numbers the registrations from 1, so each printed line shows both the priority and the place
  // in the order: 5 was registered second but runs first, and the two zeros keep their order, 1
  // before 3.
  Run("for _, p in ipairs({0, 5, 0, -3}) do local n = #(order or {}) + 1 "
      "order = order or {} order[n] = p events.on('e', function() print('p' .. p .. '#' .. n) end, p) end");
  Run("events.emit('e')");
  EXPECT_EQ(Printed(), (std::vector<std::string>{"p5#2", "p0#1", "p0#3", "p-3#4"}));

  // once: run once, also after a failure; off afterwards finds nothing.
  Scripts::ClearConsole();
  // The ids go into globals because the later console line is a separate chunk and must still
  // reach them.
  Run("a = events.once('o', function() print('once') end) "
      "b = events.once('o', function() error('boom') end)");
  // The second emit must find neither handler, neither the one that succeeded nor the one that
  // raised an error.
  Run("events.emit('o') events.emit('o')");
  Run("print(events.off(a), events.off(b), events.has('o'))");
  const std::vector<std::string> printed = Printed();
  // One line from the handler that succeeded, one error line and one line of answers; a second run
  // of either handler would add a fourth. The lines below index the list, so a wrong size has to
  // end the test here.
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[0], "once");
  EXPECT_NE(printed[1].find("error in o: "), std::string::npos) << printed[1];
  EXPECT_EQ(printed[2], "false    false    false");
}

TEST_F(ScriptEvents, AHandlerAddedOrRemovedDuringTheDispatchCountsFromTheNext) {
  // The first handler changes the list while it is being walked: it registers one handler and
  // removes another that has not had its turn yet.
  Run("events.on('e', function() print('first') "
      "  if not added then added = true events.on('e', function() print('added') end) end "
      "  if later then events.off(later) later = nil end end)");
  // Registered after "first" with the same priority, so its turn would come next in the very
  // dispatch that removes it.
  Run("later = events.on('e', function() print('later') end)");
  Run("events.emit('e')");
  EXPECT_EQ(Printed(), (std::vector<std::string>{"first"}));
  Scripts::ClearConsole();
  // added is already true and later is nil, so this dispatch changes nothing and shows the list
  // that the first one left.
  Run("events.emit('e')");
  EXPECT_EQ(Printed(), (std::vector<std::string>{"first", "added"}));
}

TEST_F(ScriptEvents, AHandlerFailingTwentyTimesInARowIsRemoved) {
  // This one fails at ticks 1 to 20 and is then removed, so calls stops at 20.
  Run("calls = 0 events.on('frame', function() calls = calls + 1 error('no') end)");
  // Nineteen failures, a success and twenty more: the count starts again.
  Run("ok_at = 20 events.on('frame', function() end)");
  // Fails at ticks 1 to 19, succeeds at tick 20, which clears the count, and fails again at ticks
  // 21 to 40. Without the clearing it would be gone at tick 21 and n2 would end at 21.
  Run("n2 = 0 events.on('frame', function() n2 = n2 + 1 if n2 ~= 20 then error('again') end end)");
  // Five ticks more than the 40 that the second handler needs, so a handler that outlived its
  // removal would show in the counters.
  for (int i = 0; i < 45; ++i) Tick(0.1f);
  Run("print(calls, n2)");
  const std::vector<std::string> printed = Printed();
  EXPECT_EQ(printed.back(), "20    40");
  EXPECT_EQ(ErrorLines("its \"frame\" handler failed 20 times in a row and was removed"), 2);
  // The first handler's 20 failures, then the second one's 19 before its success and 20 after it:
  // 59 lines.
  EXPECT_EQ(ErrorLines("error in frame: "), 20 + 19 + 20);
}

TEST_F(ScriptEvents, KeyBindingsWaitForTheirKeyAndConsumeItUnlessTheyAnswerFalse) {
  lua_State* L = Scripts::state;
  Run("function bound(e) print('bound ' .. e.scancode) end "
      "function passes(e) print('passes') return false end "
      "events.on('key', function(e) print('any ' .. tostring(e.down)) end)");
  PushConsoleGlobal("bound");
  // The last argument binds the handler to one scancode; the "frame" handler of a later test
  // passes -1 there for no key. The function is read from the stack at the given index and stays
  // there.
  Scripts::AddHandler(L, "key", -1, Scripts::consoleMod, 0, false, 4);
  PushConsoleGlobal("passes");
  Scripts::AddHandler(L, "key", -1, Scripts::consoleMod, 0, false, 5);
  // Takes off the two functions pushed above. The handlers must go on working without them on the
  // stack.
  lua_pop(L, 2);

  struct Case {
    int scancode;
    bool down;
    std::vector<std::string> printed;
    bool cancelled;
  } cases[] = {
      {4, false, {"any false"}, false},
      {4, true, {"any true", "bound 4"}, true},
      {5, true, {"any true", "passes"}, false},
      {6, true, {"any true"}, false},
  };
  // Releasing key 4 reaches just the unbound handler, so a binding answers presses only. A binding
  // that returns nothing cancels the event, while the unbound handler, which returns nothing
  // either, does not: that is why key 6 stays uncancelled.
  for (const Case& c : cases) {
    Scripts::ClearConsole();
    Scripts::NewEvent(L, "key");
    lua_pushinteger(L, c.scancode);
    lua_setfield(L, -2, "scancode");
    lua_pushboolean(L, c.down);
    lua_setfield(L, -2, "down");
    // Taken with the event table on top. Dispatch has to leave the table there, as EventCancelled
    // reads it next.
    const int top = lua_gettop(L);
    {
      vktest::StderrCapture quiet;
      Scripts::Dispatch(L, "key");
    }
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(Scripts::EventCancelled(L), c.cancelled) << c.scancode;
    lua_pop(L, 1);
    EXPECT_EQ(Printed(), c.printed) << c.scancode << " " << c.down;
  }
}

TEST_F(ScriptEvents, EmitAnswersTheEventTable) {
  // Without a table from the caller, emit makes one that holds nothing but the name, hence the
  // count of 1.
  EXPECT_EQ(Run("local t = events.emit('nobody') local n = 0 for _ in pairs(t) do n = n + 1 end return t.name, n"),
            "\"nobody\", 1");
  // A payload that is not a table raises no error; the answer is still an event table with its
  // name.
  EXPECT_NE(Run("return events.emit('nobody', 7).name").find("\"nobody\""), std::string::npos);
  Run("events.on('ask', function(e) e.answer = 42 e.cancelled = true end)");
  // The caller's table itself is passed to the handlers and returned, so their answers can be read
  // from it. A name that it already holds is not overwritten by the event's.
  EXPECT_NE(Run("local t = {name = 'kept'} local r = events.emit('ask', t) return r == t, t.name, t.answer, t.cancelled")
                .find("true, \"kept\", 42, true"),
            std::string::npos);
  EXPECT_NE(Run("return events.has('ask'), events.has('nobody')").find("true, false"), std::string::npos);
}

TEST_F(ScriptEvents, IdsAreSharedAndNeverReused) {
  // Handlers and timers draw from one counter, so two registrations in a row differ by 1.
  Run("h = events.on('e', function() end) t = timer.after(1, function() end)");
  Run("print(t - h)");
  EXPECT_EQ(Printed().back(), "1");
  // Each id goes to the other library's function. Both must refuse it, as a number alone doesn't
  // tell what kind it belongs to.
  Run("print(events.off(t), timer.cancel(h))");
  EXPECT_EQ(Printed().back(), "false    false");
  // nextId is the id that the next registration will get. The reload carried out by the tick below
  // must neither reset it nor use one up.
  const std::int32_t before = Scripts::nextId;
  Scripts::RequestReload();
  Tick(0.1f);
  Run("print(events.on('e', function() end))");
  EXPECT_EQ(Printed().back(), std::to_string(before));
  // A non-function uses up no id.
  EXPECT_NE(Run("return events.on('e', 5)").find("function expected"), std::string::npos);
  Run("print(events.on('e', function() end))");
  EXPECT_EQ(Printed().back(), std::to_string(before + 1));
}

TEST_F(ScriptEvents, AHandlerRaisingItsOwnEventEndlesslyEndsInAStackError) {
  // Every call raises the event again from inside itself, so the dispatches nest until Lua refuses
  // to go deeper.
  Run("depth = 0 events.on('loop', function(e) depth = depth + 1 events.emit('loop') end)");
  // The exact depth depends on Lua's limits, so the test asks only for more than a handful of
  // levels. That print runs at all shows that the error did not escape from emit.
  Run("events.emit('loop') print(depth > 10)");
  EXPECT_EQ(Printed().back(), "true");
  EXPECT_GE(ErrorLines("stack overflow"), 1);
  // The runtime goes on as before.
  Run("print('after')");
  EXPECT_EQ(Printed().back(), "after");
}

TEST_F(ScriptEvents, ARepeatingTimerKeepsItsStepAndCatchesUpOnce) {
  // The start is taken in the same line as the registration, so the firing times can be measured
  // from it whatever the clock showed before.
  Run("fired = {} timer.every(0.5, function() fired[#fired + 1] = timer.now() end) start = timer.now()");
  PushConsoleGlobal("start");
  const double start = lua_tonumber(Scripts::state, -1);
  lua_pop(Scripts::state, 1);
  std::vector<double> clocks;
  auto step = [&](float seconds) {
    Tick(seconds);
    clocks.push_back(Scripts::clock);
  };
  // These steps reach about +1.2, so the next firing is due at +1.5. The 3 s frame ends at +4.2
  // and has passed six due times, 1.5 to 4.0, yet they bring one call.
  for (int i = 0; i < 12; ++i) step(0.1f);  // fires at +0.5 and +1.0
  step(3.0f);                              // once, late
  step(0.1f);                              // again at once: due is that frame's clock
  for (int i = 0; i < 6; ++i) step(0.1f);  // then every 0.5 s
  PushConsoleGlobal("fired");
  lua_State* L = Scripts::state;
  std::vector<double> fired;
  // The loop ends at the first entry that is not a number and leaves that value on the stack.
  for (lua_Integer i = 1; lua_rawgeti(L, -1, i) == LUA_TNUMBER; ++i) {
    fired.push_back(lua_tonumber(L, -1) - start);
    lua_pop(L, 1);
  }
  // The value that ended the loop and the table itself.
  lua_pop(L, 2);
  ASSERT_EQ(fired.size(), 5u);
  EXPECT_NEAR(fired[0], 0.5, 1e-6);
  // The wide tolerance allows the firing to slip by one 0.1 s step, in case the summed floats fall
  // just short of 1.0.
  EXPECT_NEAR(fired[1], 1.0 + 1e-9, 0.11);
  EXPECT_NEAR(fired[2], 4.2, 1e-5);  // the 3 s frame
  EXPECT_NEAR(fired[3], 4.3, 1e-5);  // due at that frame's clock
  EXPECT_NEAR(fired[4], 4.7, 1e-5);  // then 0.5 s on
}

TEST_F(ScriptEvents, TimersMadeOrAskedWhileTheyRunWaitForTheNextTick) {
  // By the time a one-shot timer's function runs, its id is no longer registered, so cancelling it
  // from inside answers false.
  Run("timer.after(0, function(id) print('outer') print(timer.cancel(id)) "
      "  timer.after(0, function() print('inner') end) end)");
  Run("events.on('frame', function() if not once then once = true timer.after(0, function() print('from frame') end) end end)");
  // Both new timers have a delay of 0 and would be due at once; firing them in the tick that made
  // them would let a timer that renews itself keep that tick from ending.
  Tick(0.1f);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"outer", "false"}));
  Scripts::ClearConsole();
  Tick(0.1f);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"inner", "from frame"}));

  // A repeater stops itself by its id; a failing one is stopped.
  Scripts::ClearConsole();
  Run("n = 0 timer.every(0.1, function(id) n = n + 1 if n == 2 then timer.cancel(id) end end)");
  // A repeating timer is stopped by its first error, unlike an event handler, which may fail 19
  // times in a row. The five ticks below must therefore bring one error line.
  Run("timer.every(0.1, function() error('tick') end)");
  for (int i = 0; i < 5; ++i) Tick(0.1f);
  Run("print(n)");
  EXPECT_EQ(Printed().back(), "2");
  EXPECT_EQ(ErrorLines("error in a timer: "), 1);
  EXPECT_EQ(ErrorLines("its repeating timer was stopped after the error"), 1);
  EXPECT_TRUE(Scripts::timers.empty());
}

TEST_F(ScriptEvents, TimersRefuseATimeThatIsNotANumberOfSeconds) {
  // NaN and the infinities of both signs are refused for one-shot and repeating timers, so that no
  // timer gets a due time that can't be compared or never comes.
  for (const char* line : {"timer.after(0/0, print)", "timer.every(0/0, print)", "timer.after(math.huge, print)",
                           "timer.every(-math.huge, print)"}) {
    EXPECT_NE(Run(line).find("the time must be a finite number of seconds"), std::string::npos) << line;
  }
  EXPECT_TRUE(Scripts::timers.empty());
  // Negative and tiny times fire at the next tick.
  Scripts::ClearConsole();
  // The repeater asks for a step of 0. The two ticks make 1 ms together, and it must print once in
  // them rather than at each.
  Run("timer.after(-5, function() print('after') end) timer.every(0, function() print('every') end)");
  Tick(0.0005f);
  Tick(0.0005f);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"after", "every"}));
}

TEST_F(ScriptEvents, AReloadAskedInAHandlerHappensAtTheNextTickAndTheClockGoesOn) {
  // mods.reload returns to its caller, so the print after it still runs: the handler's own code is
  // not torn down under it.
  Run("events.on('frame', function() mods.reload() print('asked') end)");
  const double before = Scripts::clock;
  Tick(0.25f);
  EXPECT_TRUE(Scripts::reloadRequested);
  EXPECT_EQ(Printed(), (std::vector<std::string>{"asked"}));
  Tick(0.25f);
  EXPECT_FALSE(Scripts::reloadRequested);
  EXPECT_FALSE(Scripts::HasHandlers("frame"));
  // The clock counts both ticks, the one that reloaded included. Timers and scripts can rely on it
  // never jumping back.
  EXPECT_NEAR(Scripts::clock - before, 0.5, 1e-9);
  Run("now = timer.now()");
  PushConsoleGlobal("now");
  EXPECT_EQ(lua_tonumber(Scripts::state, -1), Scripts::clock);
  lua_pop(Scripts::state, 1);
}

TEST_F(ScriptEvents, TheFrameHookRaisesStageAndHuntEventsBeforeTheFrame) {
  Player hunter;
  game_->currentStage = kGameStageMenuHunt;
  // The hook has no earlier stage to compare with here, so this frame just records one for the
  // changes below.
  Frame(0.01f);  // the first frame: no "stage"
  Run("for _, n in ipairs({'stage', 'hunt_start', 'hunt_end', 'frame'}) do "
      "events.on(n, function(e) print(e.name .. (e.from and (' ' .. e.from .. '>' .. e.to) or '')) end) end");
  auto frame = [&](GameStage stage, Player* player) {
    Scripts::ClearConsole();
    game_->currentStage = stage;
    game_->player = player;
    Frame(0.01f);
    return Printed();
  };
  EXPECT_EQ(frame(kGameStageMenuHunt, nullptr), (std::vector<std::string>{"frame"}));
  // Entering the hunt's stage is not enough for hunt_start: it waits until a player exists too,
  // which is the next frame.
  EXPECT_EQ(frame(kGameStageGame, nullptr), (std::vector<std::string>{"stage menu_hunt>hunt", "frame"}));
  EXPECT_EQ(frame(kGameStageGame, &hunter), (std::vector<std::string>{"hunt_start", "frame"}));
  EXPECT_EQ(frame(kGameStageGame, &hunter), (std::vector<std::string>{"frame"}));

  // A reload in the middle of the hunt raises no second hunt_start.
  Scripts::RequestReload();
  // The reload happens inside this frame and drops the console's handlers, so they are registered
  // again below.
  frame(kGameStageGame, &hunter);
  Run("for _, n in ipairs({'stage', 'hunt_start', 'hunt_end', 'frame'}) do "
      "events.on(n, function(e) print(e.name .. (e.from and (' ' .. e.from .. '>' .. e.to) or '')) end) end");
  EXPECT_EQ(frame(kGameStageGame, &hunter), (std::vector<std::string>{"frame"}));
  EXPECT_EQ(frame(kGameStageMenuMain, nullptr),
            (std::vector<std::string>{"stage hunt>menu_main", "hunt_end", "frame"}));
  // A stage that scripts have no name for is reported as "none".
  EXPECT_EQ(frame(static_cast<GameStage>(42), nullptr), (std::vector<std::string>{"stage menu_main>none", "frame"}));

  // The weather's hook comes last: the "frame" handlers still see the rain
  // that it silences outside a hunt.
  lua_State* L = Scripts::state;
  // A lambda can become a C function for Lua only if it captures nothing, so the value goes out
  // through a static.
  static float seenRain;
  // Rain is never negative, so -1 would show that the handler did not run.
  seenRain = -1;
  lua_pushcfunction(L, [](lua_State*) {
    seenRain = Weather_Sounds().rainLevel;
    return 0;
  });
  Scripts::AddHandler(L, "frame", -1, Scripts::consoleMod, 0, false, -1);
  lua_pop(L, 1);
  Weather_Sounds().rainLevel = 0.5f;
  frame(kGameStageMenuMain, nullptr);
  EXPECT_EQ(seenRain, 0.5f);
  EXPECT_EQ(Weather_Sounds().rainLevel, 0.0f);
}

TEST_F(ScriptEvents, QueuedCreatureActionsRunAtTheTickForCreaturesStillThere) {
  // A hunt of four creatures: the removal frees the last one's slot.
  Player hunter;
  hunter.health = 128;
  game_->player = &hunter;
  game_->currentStage = kGameStageGame;
  CharactersManager* cm = CharactersManager::GetInstance();
  // The creatures take slots 0 to 3, so slot 3 is the last one in use.
  cm->m_charactersCount = 4;
  for (int i = 0; i < 4; ++i) {
    cm->m_characters[i] = Character{};
    cm->m_characters[i].cType = 18;
    cm->m_characters[i].inUse = true;
    cm->m_characters[i].health = 5;
    // A slot's generation tells its present creature from earlier ones, so an entry queued with an
    // older number can be recognised as stale.
    Scripts::BumpGeneration(i);
  }
  const auto generation = [](int i) { return Scripts::CreatureGeneration(i); };
  // Creature 2's entry belongs to the slot's previous creature.
  Scripts::creatureActions = {{1, generation(1), false}, {2, generation(2) - 1, false}, {3, generation(3), true}};
  // Entry 1 is a kill and entry 3 a removal, as its last field says. Entry 2 carries a generation
  // one too low, so the creature now in slot 2 must not suffer for it.
  Tick(0.1f);
  EXPECT_TRUE(Scripts::creatureActions.empty());
  EXPECT_EQ(cm->m_characters[1].health, 0) << "killed";
  EXPECT_EQ(cm->m_characters[2].health, 5) << "the stale entry was dropped";
  EXPECT_FALSE(cm->m_characters[3].inUse);
  EXPECT_EQ(cm->m_charactersCount, 3) << "the removed last slot is trimmed";
  EXPECT_TRUE(cm->m_characters[2].inUse);
  cm->m_charactersCount = 0;
  // The hunter is local to this test, while TearDown stops the runtime later; the game must not
  // still point at it then.
  game_->player = nullptr;
}

TEST_F(ScriptEvents, WhatScriptsRegisterCountsAgainstTheMemoryLimit) {
  lua_State* L = Scripts::state;
  // 4 MiB above what is in use now, far less than the 100 million registrations below would need.
  // Both loops run against this one limit.
  Scripts::memoryLimit = Scripts::memoryUsed + (4u << 20);
  for (const char* line : {"local f = function() end for i = 1, 1e8 do events.on('x', f) end",
                           "local f = function() end for i = 1, 1e8 do timer.after(1, f) end"}) {
    EXPECT_NE(Run(line).find("not enough memory"), std::string::npos) << line;
    // The state's own bytes and the records kept for it fit the limit.
    const std::uint64_t own = static_cast<std::uint64_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
    // Handlers and timers are kept in C++ containers outside Lua's heap, so Lua's own count
    // doesn't include them and they are added by size.
    const std::uint64_t records =
        Scripts::handlers["x"].size() * sizeof(Scripts::Handler) + Scripts::timers.size() * sizeof(Scripts::Timer);
    EXPECT_LE(own + records, Scripts::memoryLimit) << line;
  }

  // Scripts holding all they may have: the game's own events still run.
  Scripts::memoryLimit = Scripts::kMemoryLimit;
  Run("frames = 0 events.on('frame', function() frames = frames + 1 end)");
  // Garbage is collected first, so that memoryUsed is close to what the scripts really hold when
  // the limit is derived from it.
  lua_gc(L, LUA_GCCOLLECT, 0);
  // One byte below the present use, so the scripts are over their limit before the game raises
  // anything.
  Scripts::memoryLimit = Scripts::memoryUsed - 1;
  for (int i = 0; i < 3; ++i) Tick(0.1f);
  EmitFromGame("hunt_start");
  // Raised again before the next console line, which needs memory to be compiled.
  Scripts::memoryLimit = Scripts::kMemoryLimit;
  Run("print(frames)");
  EXPECT_EQ(Printed().back(), "3");
}

std::uint64_t seNow = 0;
// Each reading moves the time on by 50, so the endless loop exceeds its allowance after a number
// of readings, without any real waiting.
std::uint64_t SeClock() { return seNow += 50; }

TEST_F(ScriptEvents, AModOutOfTimeLosesItsHandlersAndTimersWithOneLine) {
  Scripts::SetClock(SeClock);
  // Only the "frame" handler loops. The timer and the "other" handler do nothing wrong but belong
  // to the same mod, so they must go with it.
  Run("events.on('frame', function() while true do end end) timer.every(0.1, print) "
      "events.on('other', print)");
  // A creature's brain and a species' brain of the same mod, and one of
  // another mod.
  Scripts::creatureAiRows[3].brain = {Scripts::kBrainGeneric, 1, -2, Scripts::consoleMod, 0};
  Scripts::SpeciesBrains()[5] = {Scripts::kBrainGeneric, 0, -2, Scripts::consoleMod, 0};
  Scripts::SpeciesBrains()[6] = {Scripts::kBrainGeneric, 0, -2, Scripts::consoleMod + 1, 0};
  for (int i = 0; i < 5; ++i) Tick(0.1f);
  // Taken away before any more script code runs, since the stepping clock would charge that code
  // for time it did not use.
  Scripts::SetClock(nullptr);
  EXPECT_EQ(ErrorLines("ran for too long (an endless loop?)"), 1);
  EXPECT_EQ(ErrorLines("it ran for too long: its event handlers, timers and brains were removed"), 1);
  // The timer goes in the mod's removal and must not be reported a second time by its own message.
  EXPECT_EQ(ErrorLines("its repeating timer was stopped"), 0);
  EXPECT_FALSE(Scripts::HasHandlers("frame"));
  EXPECT_FALSE(Scripts::HasHandlers("other"));
  EXPECT_TRUE(Scripts::timers.empty());
  EXPECT_EQ(Scripts::creatureAiRows[3].brain.kind, Scripts::kBrainNone);
  // The species' entry is erased, while a creature's row stays and has its brain set to none.
  // Species 6 belongs to another mod and keeps its entry.
  EXPECT_EQ(Scripts::SpeciesBrains().count(5), 0u);
  EXPECT_EQ(Scripts::SpeciesBrains().count(6), 1u);
  // This map is global, and species 6 is still in it.
  Scripts::SpeciesBrains().clear();
  // It may register again; a failure that is not the limit keeps them.
  Run("events.on('frame', function() error('once') end)");
  Tick(0.1f);
  EXPECT_TRUE(Scripts::HasHandlers("frame"));
}

TEST_F(ScriptEvents, TheStopRaisesUnloadAndForgetsTheScriptsRecords) {
  Run("events.on('unload', function() print('unloading') end) timer.every(1, print) "
      "events.on('mods_loaded', print)");
  // Any value but 1 serves, so that the checks below can see the stop put the normal speed back.
  Scripts::timeScale = 2;
  {
    vktest::StderrCapture quiet;
    Scripts::Stop();
  }
  EXPECT_EQ(Printed(), (std::vector<std::string>{"unloading"}));
  EXPECT_TRUE(Scripts::timers.empty());
  EXPECT_FALSE(Scripts::HasHandlers("unload"));
  EXPECT_EQ(Scripts::timeScale, 1.0f);
  EXPECT_EQ(ScriptHooks::TimeScale(), 1.0f);
  // Starting again shows that the old "mods_loaded" handler is not carried over, and gives
  // TearDown a runtime to stop.
  StartRuntime();
  EXPECT_TRUE(Scripts::handlers.empty() || !Scripts::HasHandlers("mods_loaded"));
}

}  // namespace
