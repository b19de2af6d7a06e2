// A script reading the hunter's place: a loop of player.pos() beside the
// same loop calling a C function that does nothing. The library's call
// (the hunt test and three numbers) should cost no more than three times
// the bare call: the goal is within 3 times, in one run.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/Scripts/Game/GameLibraries.h"
#include "Support/BenchmarkGoal.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kCalls = 100000;

int Nothing(lua_State*) { return 0; }

struct CallLoops {
  lua_State* L = luaL_newstate();
  Player hunter;
  int posLoop = LUA_NOREF;
  int bareLoop = LUA_NOREF;

  CallLoops() {
    luaL_openlibs(L);
    hunter.x = 1000;
    hunter.y = 640;
    hunter.z = -1000;
    Game* game = Game::GetInstance();
    game->player = &hunter;
    game->currentStage = kGameStageGame;
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "veld.api");
    Scripts::RegisterPlayer(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "veld.api");
    lua_getfield(L, -1, "player");
    lua_setglobal(L, "player");
    lua_pop(L, 1);
    lua_pushcfunction(L, Nothing);
    lua_setglobal(L, "nothing");
    posLoop = Loop("player.pos");
    bareLoop = Loop("nothing");
  }
  ~CallLoops() {
    lua_close(L);
    Game::GetInstance()->player = nullptr;
  }

  int Loop(const char* name) {
    const std::string code = std::string("return function(n) local f, s = ") + name +
                             ", 0 for i = 1, n do local x = f() s = s + (x or 1) end return s end";
    luaL_dostring(L, code.c_str());
    return luaL_ref(L, LUA_REGISTRYINDEX);
  }
  double Run(int loop) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    lua_pushinteger(L, kCalls);
    lua_call(L, 1, 1);
    const double sum = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return sum;
  }
};

void BM_PlayerPosBesideAnEmptyFunction(benchmark::State& state) {
  static CallLoops loops;
  const vktest::PairedTimes t = vktest::RunPaired(
      state, [] { benchmark::DoNotOptimize(loops.Run(loops.posLoop)); },
      [] { benchmark::DoNotOptimize(loops.Run(loops.bareLoop)); });
  vktest::ReportGoal(state, t, "player.pos() / an empty C function", t.baseline > 0 ? t.measured / t.baseline : 0,
                     vktest::Goal::kAtMost, 3.0);
  state.counters["figure 1 ns a call of player.pos"] = t.MeanMeasured() * 1e9 / kCalls;
}
BENCHMARK(BM_PlayerPosBesideAnEmptyFunction)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace
