// A script reading a creature's field: a loop of c.x on a Creature handle
// beside the same loop on a userdata whose __index is a bare C function
// answering a constant. The handle's read (its type test, the method
// table, the validity test, the field's name, the record) should cost no
// more than twice the bare metamethod call: the goal is within 2 times.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

#include "Game/CharactersManager.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/World/Creatures.h"
#include "Support/BenchmarkGoal.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kReads = 100000;

int ConstantIndex(lua_State* L) {
  lua_pushnumber(L, 1.5);
  return 1;
}

struct ReadLoops {
  lua_State* L = luaL_newstate();
  int handleLoop = LUA_NOREF;
  int bareLoop = LUA_NOREF;

  ReadLoops() {
    luaL_openlibs(L);
    {
      vktest::StderrCapture quiet;
      CharactersManager* cm = CharactersManager::GetInstance();
      cm->m_charactersCount = 1;
      Character& c = cm->m_characters[0];
      c = Character{};
      c.inUse = true;
      c.health = 10;
      c.pos = {1000, 0, -1000};
    }
    Scripts::BumpGeneration(0);
    Scripts::RegisterCreature(L);
    Scripts::PushCreature(L, 0);
    lua_setglobal(L, "c");
    lua_newuserdatauv(L, 8, 0);
    lua_newtable(L);
    lua_pushcfunction(L, ConstantIndex);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "bare");
    handleLoop = Loop("c");
    bareLoop = Loop("bare");
  }
  ~ReadLoops() { lua_close(L); }

  int Loop(const char* name) {
    const std::string code = std::string("return function(n) local h, s = ") + name +
                             ", 0 for i = 1, n do s = s + h.x end return s end";
    luaL_dostring(L, code.c_str());
    return luaL_ref(L, LUA_REGISTRYINDEX);
  }
  double Run(int loop) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    lua_pushinteger(L, kReads);
    lua_call(L, 1, 1);
    const double sum = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return sum;
  }
};

void BM_CreatureFieldReadBesideABareIndex(benchmark::State& state) {
  static ReadLoops loops;
  const vktest::PairedTimes t = vktest::RunPaired(
      state, [] { benchmark::DoNotOptimize(loops.Run(loops.handleLoop)); },
      [] { benchmark::DoNotOptimize(loops.Run(loops.bareLoop)); });
  vktest::ReportGoal(state, t, "c.x / a bare __index answering a constant",
                     t.baseline > 0 ? t.measured / t.baseline : 0, vktest::Goal::kAtMost, 2.0);
  state.counters["figure 1 ns a read of c.x"] = t.MeanMeasured() * 1e9 / kReads;
}
BENCHMARK(BM_CreatureFieldReadBesideABareIndex)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
