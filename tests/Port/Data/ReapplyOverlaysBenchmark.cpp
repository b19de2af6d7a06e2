// The scripts' tick applies every species overlay again; with nothing
// changed since the last tick that must cost about what reading the
// overlays' members costs. 50 overlays of two fields and one animation
// speed each, all as the records hold them, beside a plain loop that reads
// the same members through the same field descriptors: within 2 times.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/CharactersManager.h"
#include "Port/App/GameTable.h"
#include "Port/Data/Data.h"
#include "Support/BenchmarkGoal.h"

namespace {

constexpr int kOverlays = 50;
constexpr int kFirstType = 100;

Data::Field FloatField(const char* name, const float CharacterInfo::*member) {
  static const CharacterInfo probe;
  Data::Field f;
  f.name = name;
  f.type = Data::kFloat;
  f.access = Data::kReadWrite;
  f.offset = static_cast<std::uint64_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                        reinterpret_cast<const char*>(&probe));
  return f;
}

struct Species {
  Data::Field health = FloatField("health0", &CharacterInfo::health0);
  Data::Field mass = FloatField("mass", &CharacterInfo::mass);

  Species() {
    Port::SetCurrentGame(0);
    CharactersManager& m = *CharactersManager::GetInstance();
    for (int k = 0; k < kOverlays; ++k) {
      const int type = kFirstType + k;
      CharacterInfo& info = m.m_characterInfos[type];
      info.aniCount = 1;
      info.animations[0].kps = 10;
      info.animations[0].frameCount = 5;
      info.animations[0].length = 0.4f;
      info.health0 = 100.0f + static_cast<float>(k);
      info.mass = 2.5f;
      const std::string key = "species bench" + std::to_string(k);
      Data::SetOverlay(type, health, info.health0, key);
      Data::SetOverlay(type, mass, info.mass, key);
      Data::SetAnimFps(type, 0, 10, key);
    }
  }
};

void BM_ReapplyFiftyUnchangedOverlays(benchmark::State& state) {
  static Species species;
  CharactersManager& m = *CharactersManager::GetInstance();
  const vktest::PairedTimes t = vktest::RunPaired(
      state, [] { Data::ReapplyOverlays(); },
      [&] {
        double sum = 0;
        for (int k = 0; k < kOverlays; ++k) {
          CharacterInfo& info = m.m_characterInfos[kFirstType + k];
          void* bases[1] = {&info};
          sum += Data::ReadNumber(bases, species.health);
          sum += Data::ReadNumber(bases, species.mass);
          sum += info.animations[0].kps;
        }
        benchmark::DoNotOptimize(sum);
      });
  vktest::ReportGoal(state, t, "overlays applied again / their members read",
                     t.baseline > 0 ? t.measured / t.baseline : 0, vktest::Goal::kAtMost, 2);
}
BENCHMARK(BM_ReapplyFiftyUnchangedOverlays)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
