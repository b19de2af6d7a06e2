// The AI pass over 400 prey animals wandering a flat open map, beside a
// baseline of the same number of bare position updates in a plain loop
// (each creature moved by its velocity along its heading). The pass costs
// a path probe of twenty point tests and a few height samples per creature,
// so the goal is a bound on that work, not parity: the pass within 2000
// times the bare updates. The same pass with the script runtime started
// (no mods, no brains) beside it with the runtime stopped: within 1.05
// times, as the brain step answers such creatures at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Support/FlatGround.h"
#include "Port/App/GameTable.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Support/BenchmarkGoal.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kCreatures = 400;

struct Herd {
  Player hunter;

  Herd() {
    Port::SetCurrentGame(0);
    vktest::FlatGround(10);
    hunter.health = 128;
    hunter.eyeHeight = 256;
    hunter.x = hunter.z = -100000;
    Game::GetInstance()->player = &hunter;
    g_gameTimeStep = 1 / 60.0f;
    CharactersManager& m = *CharactersManager::GetInstance();
    CharacterInfo& info = m.m_characterInfos[18];
    for (int p = 0; p < 8; ++p) {
      info.animations[p].length = 1.5f;
      info.animSound[p] = -1;
    }
    Random_Seed(1);
    m.m_charactersCount = kCreatures;
    for (int i = 0; i < kCreatures; ++i) {
      Character& c = m.m_characters[i];
      c = Character{};
      c.cType = 18;
      c.inUse = true;
      c.health = 10;
      c.scale = 1;
      c.phase = 1;
      c.pos = {(300.5f + static_cast<float>(i % 20) * 20) * 256, 640, -(300.5f + static_cast<float>(i / 20) * 20) * 256};
      c.tgx = c.pos.x + 3000;
      c.tgz = c.pos.z;
      c.velocity = 0.36f;
      c.lookx = 1;
    }
  }
};

void BM_AiPassOver400Creatures(benchmark::State& state) {
  static Herd herd;
  CharactersManager& m = *CharactersManager::GetInstance();
  const float frameMs = g_gameTimeStep * 1000;
  const vktest::PairedTimes t = vktest::RunPaired(
      state, [] { UpdateAI(); },
      [&] {
        for (int i = 0; i < m.m_charactersCount; ++i) {
          Character& c = m.m_characters[i];
          c.pos.x += c.velocity * c.lookx * frameMs;
          c.pos.z += c.velocity * c.lookz * frameMs;
          benchmark::DoNotOptimize(c.pos);
        }
      });
  vktest::ReportGoal(state, t, "AI pass / bare position updates", t.baseline > 0 ? t.measured / t.baseline : 0,
                     vktest::Goal::kAtMost, 2000);
}
BENCHMARK(BM_AiPassOver400Creatures)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

// The script runtime started without mods, for the herd's pass.
struct ScriptsOn {
  vktest::TempDir dir;
  ScriptsOn() {
    Port::SetBasePathOverride(dir / "program");
    Port::LoadedMods().clear();
    vktest::StderrCapture quiet;
    Scripts::Start();
  }
};

void BM_AiPassWithTheScriptRuntimeAndNoBrains(benchmark::State& state) {
  static Herd herd;
  static ScriptsOn scripts;
  lua_State* running = Scripts::state;
  if (!running) {
    state.SkipWithError("the script runtime did not start");
    return;
  }
  const vktest::PairedTimes t = vktest::RunPaired(
      state, [] { UpdateAI(); },
      [running] {
        // The runtime as the pass sees it stopped: no state.
        Scripts::state = nullptr;
        UpdateAI();
        Scripts::state = running;
      });
  vktest::ReportGoal(state, t, "AI pass with the script runtime / without", t.baseline > 0 ? t.measured / t.baseline : 0,
                     vktest::Goal::kAtMost, 1.05);
}
BENCHMARK(BM_AiPassWithTheScriptRuntimeAndNoBrains)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
