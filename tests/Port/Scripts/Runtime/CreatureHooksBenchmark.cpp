// The creature hooks that the game's AI pass and character update call
// for every creature in every frame (the AI step's gate, speed, the three
// senses, the brain, the after-step events and the tint), over 1024
// creatures, with two script mods running whose handlers listen to other
// events, beside the same pass with the runtime stopped. A hunt with
// script mods that do not touch the creatures should pay next to nothing
// for them: the goal is within 1.1 times the stopped runtime's pass.
#include <benchmark/benchmark.h>

#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Support/BenchmarkGoal.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kCreatures = 1024;

struct ScriptedHunt {
  vktest::TempDir dir;
  Player hunter;

  ScriptedHunt() {
    Port::SetBasePathOverride(dir / "program");
    Port::LoadedMods().clear();
    for (const char* name : {"Watcher", "Scorer"}) {
      const std::string folder = dir / (std::string("mods/") + name);
      vktest::WriteFile(folder + "/mod.json", "{\"name\": \"" + std::string(name) + "\"}");
      vktest::WriteFile(folder + "/main.lua",
                        "local frames, kills = 0, 0\n"
                        "events.on('frame', function() frames = frames + 1 end)\n"
                        "events.on('kill', function() kills = kills + 1 end)\n"
                        "events.on('hunt_start', function() end)\n"
                        "timer.every(1, function() end)\n");
      Port::ModRecord record;
      record.folder = record.name = name;
      record.path = folder;
      Port::LoadedMods().push_back(record);
    }
    {
      vktest::StderrCapture quiet;
      CharactersManager* cm = CharactersManager::GetInstance();
      cm->m_charactersCount = kCreatures;
      for (int i = 0; i < kCreatures; ++i) {
        Character& c = cm->m_characters[i];
        c = Character{};
        c.inUse = true;
        c.health = 10;
        c.cType = 18;
        c.pos = {static_cast<float>(i % 32) * 512, 0, -static_cast<float>(i / 32) * 512};
      }
      Scripts::Start();
    }
    hunter.health = 128;
    Game::GetInstance()->player = &hunter;
    Game::GetInstance()->currentStage = kGameStageGame;
  }
};

// One frame's creature hooks, as the AI pass and the character update call
// them.
float CreatureHooksPass() {
  float sum = 0;
  for (int i = 0; i < kCreatures; ++i) {
    if (!ScriptHooks::CreatureAI(i)) continue;
    sum += ScriptHooks::SpeedScale(i);
    sum += ScriptHooks::SenseScale(i, 0) + ScriptHooks::SenseScale(i, 1) + ScriptHooks::SenseScale(i, 2);
    sum += static_cast<float>(ScriptHooks::RunBrain(i, 18));
    ScriptHooks::AfterCreatureAI(i);
    float r = 0.5f, g = 0.5f, b = 0.5f;
    if (ScriptHooks::CreatureTint(i, r, g, b)) sum += r;
  }
  return sum;
}

void BM_CreatureHooksWithScriptModsButNoCreatureHandlers(benchmark::State& state) {
  static ScriptedHunt hunt;
  lua_State* running = Scripts::state;
  if (!running) {
    state.SkipWithError("the script runtime did not start");
    return;
  }
  const vktest::PairedTimes t = vktest::RunPaired(
      state, [] { benchmark::DoNotOptimize(CreatureHooksPass()); },
      [running] {
        // The runtime as the hooks see it stopped: no state.
        Scripts::state = nullptr;
        benchmark::DoNotOptimize(CreatureHooksPass());
        Scripts::state = running;
      });
  vktest::ReportGoal(state, t, "creature hooks with script mods / with the runtime stopped",
                     t.baseline > 0 ? t.measured / t.baseline : 0, vktest::Goal::kAtMost, 1.1);
  state.counters["figure 1 ns a creature, with script mods"] = t.MeanMeasured() * 1e9 / kCreatures;
}
BENCHMARK(BM_CreatureHooksWithScriptModsButNoCreatureHandlers)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
