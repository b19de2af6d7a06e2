// The group tick and the movement after the AI of N calm groups of 16
// members in line formation, each group with one avoided circle ahead of
// it, on the flat world, beside a plain loop that gives each of the same
// creatures a walk target (distance, clamp, write). Goals: at 1024
// creatures (64 groups) within 100 times the loop (a member's detour
// around the circle tests up to 39 points of it), and the ratio at 1024
// within 1.5 times the ratio at 256 (16 groups), so that the cost grows
// with the creatures, not with the creatures times the groups.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/App/GameTable.h"
#include "Port/World/World3.h"
#include "Support/BenchmarkGoal.h"
#include "Support/FlatGround.h"

namespace {

constexpr int kMembers = 16;

struct GroupWorld {
  Player hunter;

  GroupWorld() {
    Port::SetCurrentGame(0);
    vktest::FlatGround(10);
    hunter.health = 128;
    hunter.x = 2000;
    hunter.z = -2000;
    Game* game = Game::GetInstance();
    game->player = &hunter;
    game->currentStage = kGameStageGame;
    g_gameTimeStep = 1 / 60.0f;
    world3::RemoveFileZones();
    for (int g = 0; g < 64; ++g) {
      world3::Zone zone;
      zone.name = "pond" + std::to_string(g);
      zone.kind = world3::kZoneCircle;
      zone.hunter = false;
      zone.x = Leader(g).x + 2000;
      zone.z = Leader(g).z;
      zone.radius = 700;
      world3::AddZone(zone);
    }
  }
  static Math::Vector3 Leader(int g) {
    return {(60.5f + static_cast<float>(g % 8) * 28) * 256, 640, -(60.5f + static_cast<float>(g / 8) * 28) * 256};
  }
  // n groups of 16 creatures each, every one calm and walking east.
  static void Build(int groups) {
    world3::DisbandAllGroups();
    CharactersManager& m = *CharactersManager::GetInstance();
    m.m_charactersCount = groups * kMembers;
    for (int g = 0; g < groups; ++g) {
      world3::GroupSpec spec;
      spec.kind = 1;
      spec.formation = 1;
      spec.spacing = 400;
      spec.avoid = {"pond" + std::to_string(g)};
      const int id = world3::CreateGroup(spec, 1000000, "");
      for (int k = 0; k < kMembers; ++k) {
        const int i = g * kMembers + k;
        Character& c = m.m_characters[i];
        c = Character{};
        c.cType = 3;
        c.inUse = true;
        c.health = 10;
        c.scale = 1;
        c.serial = static_cast<std::uint32_t>(i + 1);
        c.pos = Leader(g);
        c.pos.z += static_cast<float>((k + 1) / 2) * (k % 2 ? 400.0f : -400.0f);
        c.lookx = 1;
        c.tgx = c.pos.x + 3000;
        c.tgz = c.pos.z;
        world3::AddGroupMember(id, i);
      }
    }
  }
};

// The plain loop: every creature of the groups gets a walk target.
void PlainTargets(int creatures) {
  CharactersManager& m = *CharactersManager::GetInstance();
  for (int i = 0; i < creatures; ++i) {
    Character& c = m.m_characters[i];
    const float x = c.pos.x + 900 * c.lookx, z = c.pos.z + 900 * c.lookz;
    const float d = std::hypot(x - c.pos.x, z - c.pos.z);
    c.tgx = std::clamp(d > 0 ? x : c.pos.x, 512.0f, 261632.0f);
    c.tgz = std::clamp(z, -261632.0f, -512.0f);
    benchmark::DoNotOptimize(c.tgx);
  }
}

void GroupFrame() {
  world3::UpdateGroups();
  world3::MoveGroupsAfterAI();
}

void BM_GroupsOf1024Creatures(benchmark::State& state) {
  static GroupWorld world;
  GroupWorld::Build(64);
  const vktest::PairedTimes t = vktest::RunPaired(state, GroupFrame, [] { PlainTargets(64 * kMembers); });
  vktest::ReportGoal(state, t, "64 groups of 16 / plain walk targets", t.baseline > 0 ? t.measured / t.baseline : 0,
                     vktest::Goal::kAtMost, 100);
}
BENCHMARK(BM_GroupsOf1024Creatures)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Both sizes in one run: each iteration times 16 groups, their loop, 64
// groups and their loop, the sizes built anew in turns (not timed).
void BM_GroupsGrowWithTheCreatures(benchmark::State& state) {
  static GroupWorld world;
  using Clock = std::chrono::steady_clock;
  auto time = [](auto&& work) {
    const Clock::time_point start = Clock::now();
    for (int r = 0; r < 8; ++r) work();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double small = 0, smallLoop = 0, large = 0, largeLoop = 0;
  for (auto _ : state) {
    GroupWorld::Build(16);
    small += time(GroupFrame);
    smallLoop += time([] { PlainTargets(16 * kMembers); });
    GroupWorld::Build(64);
    const double l = time(GroupFrame);
    large += l;
    largeLoop += time([] { PlainTargets(64 * kMembers); });
    state.SetIterationTime(l);
  }
  vktest::PairedTimes t;
  t.measured = large;
  t.baseline = small;
  t.iterations = state.iterations();
  const double smallRatio = smallLoop > 0 ? small / smallLoop : 0;
  const double largeRatio = largeLoop > 0 ? large / largeLoop : 0;
  vktest::ReportGoal(state, t, "ratio at 1024 creatures / ratio at 256", smallRatio > 0 ? largeRatio / smallRatio : 0,
                     vktest::Goal::kAtMost, 1.5);
}
BENCHMARK(BM_GroupsGrowWithTheCreatures)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
