// The scripts' sense of time: the frame hook that the main loop calls once
// a frame, the tick with the script clock and the timers, the time scale
// the game reads, the creature actions that waited for the end of the
// game's creature loops.

#include <cmath>

#include "Game/Game.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Outgoing.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Weather/Weather.h"

namespace Scripts {

// A cancelled entry keeps its place, its registry reference and its memory charge until
// SweepTimers runs, so a callback that cancels timers does not shift the ones RunTimers has yet to
// reach.
std::vector<Timer> timers;
double clock = 0;
std::uint64_t ticks = 0;
float timeScale = 1.0f;
std::int32_t deferDepth = 0;
std::vector<CreatureAction> creatureActions;

namespace {

// What the frame hook remembers between frames: the stage seen last (-2
// before the first frame) and whether a hunt ran.
int g_lastStage = -2;
bool g_inHunt = false;

// A delay or interval that a timer can keep: a finite number.
double CheckDelay(lua_State* L, const char* function) {
  const lua_Number seconds = luaL_checknumber(L, 1);
  // With NaN the test due > clock in RunTimers is false and the timer would fire at once; with
  // infinity it would never come due.
  if (!std::isfinite(seconds)) luaL_error(L, "%s: the time must be a finite number of seconds, not %f", function, seconds);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  return seconds;
}

// Takes the function from argument 2, which CheckDelay has tested. due is a time on the script
// clock, and an interval of 0 marks a timer that fires once.
int AddTimer(lua_State* L, double due, double interval) {
  const int mod = UpvalueMod(L);
  ChargeMemory(L, sizeof(Timer), mod);
  const std::int32_t id = TakeId();
  lua_pushvalue(L, 2);
  // The registry reference keeps the function from being collected until SweepTimers drops it.
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  timers.push_back(Timer{id, mod, ref, due, interval, false});
  lua_pushinteger(L, id);
  return 1;
}

int After(lua_State* L) {
  const double delay = CheckDelay(L, "timer.after");
  return AddTimer(L, clock + (delay < 0 ? 0 : delay), 0);
}

int Every(lua_State* L) {
  double interval = CheckDelay(L, "timer.every");
  // RunTimers tells a repeating timer by interval > 0, so 0 or less would make this one fire once.
  if (interval < 0.001) interval = 0.001;
  return AddTimer(L, clock + interval, interval);
}

// Gives false for an unknown id and for one already cancelled, which includes a one-shot timer
// cancelled from its own callback.
int Cancel(lua_State* L) {
  const lua_Integer id = luaL_checkinteger(L, 1);
  for (Timer& timer : timers) {
    if (timer.id == id && !timer.cancelled) {
      timer.cancelled = true;
      lua_pushboolean(L, 1);
      return 1;
    }
  }
  lua_pushboolean(L, 0);
  return 1;
}

int NowSeconds(lua_State* L) {
  lua_pushnumber(L, clock);
  return 1;
}

void RunTimers() {
  lua_State* L = state;
  // The count is taken first, so a timer added by a callback waits for the next tick even with a
  // delay of 0; the second bound covers a list that shrank meanwhile.
  const std::size_t n = timers.size();
  for (std::size_t i = 0; i < n && i < timers.size(); ++i) {
    if (!state) return;
    Timer& timer = timers[i];
    if (timer.cancelled || timer.due > clock) continue;
    // A callback may add timers and move the vector's storage, so nothing after the call uses the
    // reference.
    const Timer fired = timer;
    if (fired.interval > 0) {
      // Fires at most once a tick, without catching up. With due 10 and interval 0.5, a clock of
      // 10.2 gives 10.5, which keeps the beat; a clock of 12 gives 12, the next tick.
      timer.due = std::max(clock, fired.due + fired.interval);
    } else {
      timer.cancelled = true;
    }
    if (!lua_checkstack(L, 4)) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, fired.ref);
    lua_pushinteger(L, fired.id);
    const bool ok = ProtectedCall(L, 1, 0, fired.mod, "a timer");
    if (!ok && fired.interval > 0) {
      bool stopped = false;
      // Searched again by id, since the entry may have moved or gone; the line is logged only if
      // the timer was still active.
      for (Timer& same : timers) {
        if (same.id != fired.id) continue;
        stopped = stopped || !same.cancelled;
        same.cancelled = true;
      }
      // (A timer that ran out of time went with all of its mod's.)
      if (stopped) Log(fired.mod, "its repeating timer was stopped after the error", true);
    }
  }
}

// Closes the gaps in place and keeps the order, giving back what AddTimer took for each cancelled
// entry.
void SweepTimers() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < timers.size(); ++i) {
    if (timers[i].cancelled) {
      if (state) luaL_unref(state, LUA_REGISTRYINDEX, timers[i].ref);
      ReleaseMemory(sizeof(Timer), timers[i].mod);
      continue;
    }
    timers[kept++] = timers[i];
  }
  timers.resize(kept);
}

}  // namespace

void AddDeferDepth(int delta) { deferDepth += delta; }

void ClearTimers() { timers.clear(); }

void RunQueuedCreatureActions() {
  ReapplyOverlays();
  std::vector<CreatureAction> queue;
  // Actions queued while these run go into the emptied list and wait for the next run.
  queue.swap(creatureActions);
  for (const CreatureAction& action : queue) {
    // The slot may have passed to another creature since the action was queued; the generation
    // tells them apart.
    if (!IsCreatureValid(CreatureRef{action.creature, action.generation})) continue;
    if (action.remove) {
      devworld::RemoveCharacterByScript(action.creature);
    } else if (CreatureCanAct(action.creature)) {
      KillAndScore(action.creature, action.killer, action.trophy);
    }
  }
}

// The state is tested again after the steps that can end it. Sweeping follows the timers' run, and
// "frame" goes out last, so its handlers see what this tick's timers did.
void Tick(float seconds) {
  ++ticks;
  NewFinalizerBudget();
  ReloadIfRequested();
  if (!state) return;
  clock += seconds;
  FlushRepeatedErrors();
  RunQueuedCreatureActions();
  EmitNetEvents();
  if (!state) return;
  RunTimers();
  SweepTimers();
  Outgoing frame("frame");
  if (!frame) return;
  frame.Number("dt", seconds);
  frame.Send();
}

void RegisterTimerFunctions(lua_State* L) {
  static const luaL_Reg kShared[] = {{"cancel", Cancel}, {"now", NowSeconds}, {nullptr, nullptr}};
  luaL_setfuncs(L, kShared, 0);
}

// These two are made for each mod because AddTimer reads the mod from the closure's upvalue;
// cancel and now need no mod and are shared.
void AddModTimerFunctions(lua_State* L, int env, int mod) {
  if (lua_getfield(L, env, "timer") == LUA_TTABLE) {
    PushModClosure(L, After, mod);
    lua_setfield(L, -2, "after");
    PushModClosure(L, Every, mod);
    lua_setfield(L, -2, "every");
  }
  lua_pop(L, 1);
}

}  // namespace Scripts

namespace ScriptHooks {

// A stage change is announced before the hunt's start or end, and both before the tick. The tick
// runs outside hunts too, so timers go on in the menus.
void OnFrame(float seconds) {
  Game* game = Game::GetInstance();
  const int stage = game->currentStage;
  if (stage != Scripts::g_lastStage) {
    const int last = Scripts::g_lastStage;
    Scripts::g_lastStage = stage;
    if (last != -2) Scripts::EmitStage(last, stage);
  }
  if (stage == kGameStageGame && game->player) {
    if (!Scripts::g_inHunt) {
      Scripts::g_inHunt = true;
      Scripts::Emit("hunt_start");
    }
    Scripts::Tick(seconds);
    Scripts::WatchArrivals();
  } else {
    if (Scripts::g_inHunt) {
      Scripts::g_inHunt = false;
      Scripts::Emit("hunt_end");
    }
    Scripts::Tick(seconds);
  }
  Weather_OnHuntStateChanged();
}

float TimeScale() { return Scripts::timeScale; }

}  // namespace ScriptHooks
