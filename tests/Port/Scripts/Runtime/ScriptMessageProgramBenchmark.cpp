// The program's hunt with a mod that shows a message of 10 MB at the hunt's
// start and another whose main-menu button has a label of 10 KB, beside
// the same hunt without them: each game's sample data (the benchmark's
// argument) in the test programs' 320 x 200 window on the virtual display
// (Mesa's software renderer), the hunt started by clicks on recorded time. The program
// writes the main thread's time of every frame (VELDRAKKEN_FRAME_STAGES);
// the goal is about the longest hunt frame after the first ones: with the
// mods at most 50 ms more than without them. One program run of each a
// benchmark run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Port/Package/DataInstall.h"
#include "Support/BenchmarkGoal.h"
#include "Support/ModdedProgram.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kWarmUpFrames = 20;  // hunt frames left out: the first draws make the driver's programs

// The longest hunt frame after the warm-up, in milliseconds; -1 when the
// run had too few.
double LongestHuntFrame(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  int huntFrames = 0;
  double longest = -1;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long frame = 0;
    int hunt = 0;
    fields >> frame >> hunt;
    double ms = 0;
    unsigned long long ns = 0;
    while (fields >> ns) ms += static_cast<double>(ns) / 1e6;
    if (!hunt || ++huntFrames <= kWarmUpFrames) continue;
    if (ms > longest) longest = ms;
  }
  return huntFrames > kWarmUpFrames + 10 ? longest : -1;
}

struct Hunt : vktest::ModdedProgram {
  int game = 0;
  // The longest hunt frame of one run, with the mods or without.
  double Longest(bool mods, std::string& error) {
    const std::string folder = this->mods();
    Port::RemoveFolder(folder);
    Port::RemoveFolder(dir_ / "xdg");
    if (mods) {
      const std::string both = R"({"games": ["fernmoor", "rimefall"]})";
      vktest::WriteFile(folder + "/Loud/mod.json", both);
      vktest::WriteFile(folder + "/Loud/main.lua",
                        "events.on('hunt_start', function() game.message(string.rep('x', 10 * 2^20), 60) end)");
      vktest::WriteFile(folder + "/Label/mod.json", both);
      vktest::WriteFile(folder + "/Label/main.lua",
                        "events.on('menu_ready', function() menu.button('main', string.rep('W', 10 * 1024)) end)");
    }
    const std::string stages = dir_ / "stages.txt";
    const vktest::ProgramResult r =
        Run(game, HuntByClicks(game) + "330 quit\n", {{"VELDRAKKEN_FRAME_STAGES", stages}, {"VELDRAKKEN_LOG_LEVEL", "6"}});
    const double longest = LongestHuntFrame(stages);
    if (r.exitCode != 0 || longest < 0) {
      error = "the program's hunt did not run (exit " + std::to_string(r.exitCode) + "): " +
              (r.err.size() > 400 ? r.err.substr(r.err.size() - 400) : r.err);
    }
    return longest;
  }
};

void BM_HuntFrameWithAHugeMessageAndLabel(benchmark::State& state) {
  Hunt hunt;
  hunt.game = static_cast<int>(state.range(0));
  if (!hunt.Prepare(hunt.game)) {
    state.SkipWithError("the program or the sample data could not be prepared");
    return;
  }
  vktest::PairedTimes t;
  double beyond = 0;
  for (auto _ : state) {
    std::string error;
    // Taking turns at going first, as the paired benchmarks do.
    const bool first = t.iterations % 2 == 0;
    const double a = hunt.Longest(first, error);
    const double b = hunt.Longest(!first, error);
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    const double with = first ? a : b, without = first ? b : a;
    state.SetIterationTime(with / 1e3);
    t.measured += with / 1e3;
    t.baseline += without / 1e3;
    ++t.iterations;
    beyond += with - without;
  }
  const double mean = t.iterations ? beyond / static_cast<double>(t.iterations) : 0;
  vktest::ReportGoal(state, t, "the longest hunt frame with the mods, ms beyond the longest without", mean,
                     vktest::Goal::kAtMost, 50.0);
  state.counters["figure 1 ms the longest hunt frame with the mods"] = t.MeanMeasured() * 1e3;
  state.counters["figure 2 ms the longest hunt frame without"] = t.MeanBaseline() * 1e3;
}
BENCHMARK(BM_HuntFrameWithAHugeMessageAndLabel)
    ->ArgName("game")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
