// The AI pass over 1024 plant eaters of two teams on a flat open map with
// the developer tools' fights on (the fight pass, the decoy around every
// step, the rams), beside the same pass with fights off. Goal: the pass
// with fights within twice the pass without.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Support/FlatGround.h"
#include "Port/App/GameTable.h"
#include "Port/DevTools/DevWorld.h"
#include "Support/BenchmarkGoal.h"

namespace {

constexpr int kCreatures = 1024;
constexpr int kType = 16;

struct Teams {
  Player hunter;

  Teams() {
    Port::SetCurrentGame(0);
    vktest::FlatGround(10);
    hunter.health = 128;
    hunter.eyeHeight = 256;
    hunter.x = hunter.z = -100000;
    Game* game = Game::GetInstance();
    game->player = &hunter;
    game->currentStage = kGameStageGame;
    g_gameTimeStep = 1 / 60.0f;
    BalanceManager_Init();
    CharactersManager& m = *CharactersManager::GetInstance();
    m.InitCharacterInfos();
    CharacterInfo& info = m.m_characterInfos[kType];
    info.aniCount = 8;
    for (int p = 0; p < 8; ++p) {
      info.animations[p].length = 1.5f;
      info.animSound[p] = -1;
    }
    Random_Seed(1);
    m.m_charactersCount = kCreatures;
    for (int i = 0; i < kCreatures; ++i) {
      Character& c = m.m_characters[i];
      c = Character{};
      c.cType = kType;
      c.inUse = true;
      c.health = 1e9f;  // nobody dies while it is measured
      c.scale = 1;
      c.phase = 1;
      // Two herds of 32 x 16 facing each other across the map's middle.
      const int team = i < kCreatures / 2 ? 0 : 1;
      const int k = i % (kCreatures / 2);
      c.pos = {(200.5f + static_cast<float>(k % 32) * 10) * 256, 640,
               -(200.5f + static_cast<float>(k / 32) * 10 + static_cast<float>(team) * 300) * 256};
      c.tgx = c.pos.x;
      c.tgz = c.pos.z;
      c.lookx = 1;
      devworld::SetTeam(i, team + 1);
    }
  }
};

void BM_AiPassWithFightsOver1024Creatures(benchmark::State& state) {
  static Teams teams;
  const vktest::PairedTimes t = vktest::RunPaired(
      state,
      [] {
        devworld::globals.fights = true;
        UpdateAI();
      },
      [] {
        devworld::globals.fights = false;
        UpdateAI();
      });
  vktest::ReportGoal(state, t, "AI pass with fights / without", t.baseline > 0 ? t.measured / t.baseline : 0,
                     vktest::Goal::kAtMost, 2);
}
BENCHMARK(BM_AiPassWithFightsOver1024Creatures)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
