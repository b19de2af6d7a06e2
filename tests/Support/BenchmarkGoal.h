#pragma once
// Benchmarks held to a goal. Each iteration runs the measured work and its
// baseline one after the other (taking turns at going first, so that
// neither always finds the caches the other left), then an untimed tidy
// step (removing what the two wrote, say); the measured work's time
// is the benchmark's own (manual time), and the counters give the
// baseline's mean time, the ratio the goal is about and the goal, which
// tools/bench.sh prints in its table. The label says what the ratio is.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace vktest {

struct PairedTimes {
  double measured = 0;  // seconds, summed over the iterations
  double baseline = 0;
  std::int64_t iterations = 0;

  double MeanMeasured() const { return iterations ? measured / static_cast<double>(iterations) : 0; }
  double MeanBaseline() const { return iterations ? baseline / static_cast<double>(iterations) : 0; }
};

template <class Measured, class Baseline, class Tidy>
PairedTimes RunPaired(benchmark::State& state, Measured&& measured, Baseline&& baseline, Tidy&& tidy) {
  using Clock = std::chrono::steady_clock;
  auto time = [](auto& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  PairedTimes t;
  for (auto _ : state) {
    double m, b;
    if (t.iterations % 2 == 0) {
      m = time(measured);
      b = time(baseline);
    } else {
      b = time(baseline);
      m = time(measured);
    }
    state.SetIterationTime(m);
    t.measured += m;
    t.baseline += b;
    ++t.iterations;
    tidy();
  }
  return t;
}

template <class Measured, class Baseline>
PairedTimes RunPaired(benchmark::State& state, Measured&& measured, Baseline&& baseline) {
  return RunPaired(state, measured, baseline, [] {});
}

enum class Goal { kAtMost, kAtLeast };

inline void ReportGoal(benchmark::State& state, const PairedTimes& t, const std::string& what, double ratio, Goal kind,
                       double goal) {
  state.counters["baseline_ms"] = t.MeanBaseline() * 1e3;
  state.counters["ratio"] = ratio;
  state.counters["goal"] = goal;
  state.counters["goal_is_max"] = kind == Goal::kAtMost ? 1 : 0;
  state.SetLabel(what);
}

}  // namespace vktest
