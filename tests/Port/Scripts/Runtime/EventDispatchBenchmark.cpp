// An event raised to one handler (Scripts::Emit: the handler table's
// lookup, a fresh event table, the dispatch's copy of the list, the
// protected call with its time limit and memory share) beside the raw Lua
// work of it: the same function called with lua_pcall on a fresh table
// holding the name. The goal is within 2 times, in one run.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Support/BenchmarkGoal.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kEvents = 10000;

struct OneHandler {
  vktest::TempDir dir;
  int handler = LUA_NOREF;

  OneHandler() {
    Port::SetUserDataPath(dir / "user");
    Port::LoadedMods().clear();
    const std::string folder = dir / "mods/Counter";
    vktest::WriteFile(folder + "/main.lua", "n = 0 events.on('hunt_start', function(e) n = n + 1 end)");
    Port::ModRecord record;
    record.folder = record.name = "Counter";
    record.path = folder;
    Port::LoadedMods().push_back(record);
    vktest::StderrCapture quiet;
    // A runtime of its own, whatever an earlier benchmark left running.
    Scripts::Stop();
    Scripts::Start();
    const auto it = Scripts::handlers.find("hunt_start");
    if (it != Scripts::handlers.end() && !it->second.empty()) handler = it->second.front().ref;
  }
  ~OneHandler() {
    vktest::StderrCapture quiet;
    Scripts::Stop();
    Port::LoadedMods().clear();
  }

  static void Emit() {
    for (int i = 0; i < kEvents; ++i) Scripts::Emit("hunt_start");
  }
  void Raw() const {
    lua_State* L = Scripts::state;
    for (int i = 0; i < kEvents; ++i) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
      lua_createtable(L, 0, 0);
      lua_pushstring(L, "hunt_start");
      lua_setfield(L, -2, "name");
      lua_pcall(L, 1, 0, 0);
    }
  }
};

void BM_EventDispatchBesideARawPcall(benchmark::State& state) {
  OneHandler bench;
  if (bench.handler == LUA_NOREF) {
    state.SkipWithError("the mod's handler was not registered");
    return;
  }
  const vktest::PairedTimes t =
      vktest::RunPaired(state, [] { OneHandler::Emit(); }, [&bench] { bench.Raw(); });
  vktest::ReportGoal(state, t, "an event to one handler / lua_pcall of it with a fresh table",
                     t.baseline > 0 ? t.measured / t.baseline : 0, vktest::Goal::kAtMost, 2.0);
  state.counters["figure 1 ns an event"] = t.MeanMeasured() * 1e9 / kEvents;
}
BENCHMARK(BM_EventDispatchBesideARawPcall)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
