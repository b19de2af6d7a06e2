// The program's own hunt frame: `veldrakken` in a 1280 x 720 window on the
// virtual display (Mesa's software renderer), the first game's sample data,
// a hunt on area1 started by clicks through the hunt set-up on recorded
// time and then drawn unpaced. The program writes the main thread's time of
// every frame by stage (VELDRAKKEN_FRAME_STAGES, Core/FrameStages.h); the
// benchmark takes the hunt frames after the first ones and shows their
// frames a second and each stage's milliseconds a frame. No goal: the split
// shows where the frame goes. One program run a benchmark run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Port/Package/DataInstall.h"
#include "Support/BenchmarkGoal.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"
#include "Support/TestPrograms.h"

namespace {

constexpr int kWarmUpFrames = 20;  // hunt frames left out: the first draws make the driver's programs
constexpr int kQuitFrame = 290;    // about 70 hunt frames after the hunt begins at frame 214 or so

// The clicks of tests/Port/GameMainTest.cpp's HuntByClicks in a 16:9 window:
// the greeting closed, the hunt button, the area step's next button,
// species 0 (its cell lies elsewhere at this shape), the species step's next
// button and the hunt button.
constexpr const char* kScript =
    "0 fps -1\n"
    "20 click 0.5 0.75\n"
    "40 click 0.36 0.515\n"
    "80 click 0.8398 0.9656\n"
    "120 click 0.156 0.172\n"
    "160 click 0.8398 0.9656\n"
    "200 click 0.8398 0.9656\n";

struct Stages {
  static constexpr int kCount = 6;  // rest, game, terrain, world, interface, swap
  std::vector<std::vector<double>> hunt;  // ms per stage of each hunt frame
};

Stages ReadStages(const std::string& path) {
  Stages s;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long frame = 0;
    int hunt = 0;
    std::vector<double> ms(Stages::kCount);
    fields >> frame >> hunt;
    for (double& v : ms) {
      unsigned long long ns = 0;
      fields >> ns;
      v = static_cast<double>(ns) / 1e6;
    }
    if (fields && hunt) s.hunt.push_back(ms);
  }
  return s;
}

void BM_HuntFrameOfTheProgram(benchmark::State& state) {
  vktest::TempDir dir;
  const std::string data = dir / "data";
  if (!vktest::WriteSampleFolder(0, data)) {
    state.SkipWithError("the sample data folder could not be written");
    return;
  }
  vktest::WriteFile(dir / "script.txt", std::string(kScript) + std::to_string(kQuitFrame) + " quit\n");
  std::vector<double> sums(Stages::kCount, 0.0);
  double frames = 0;
  for (auto _ : state) {
    // A first start every time: the greeting the script closes comes then.
    Port::RemoveFolder(dir / "xdg");
    const std::string stages = dir / "stages.txt";
    // Recorded time without a video: no hunt frame is read back or encoded.
    std::map<std::string, std::optional<std::string>> env = {{"VELDRAKKEN_SCRIPT", dir / "script.txt"},
                                                             {"VELDRAKKEN_RECORD", dir / "take"},
                                                             {"VELDRAKKEN_FRAME_STAGES", stages},
                                                             {vktest::kAppDataVariable, dir / "xdg"},
                                                             {"HOME", dir.path()},
                                                             {"VELDRAKKEN_LOG_LEVEL", "6"}};
    vktest::UseStandInEncoder(env, dir / "encoder");
    vktest::RunningProgram run = vktest::StartProgram(
        VK_PROGRAM, {"--game", "fernmoor", "--windowed", "--width", "1280", "--height", "720", data}, env);
    const vktest::ProgramResult r = vktest::WaitForProgram(run, 900);
    const Stages s = ReadStages(stages);
    if (r.exitCode != 0 || static_cast<int>(s.hunt.size()) <= kWarmUpFrames + 10) {
      const std::string tail = r.err.size() > 400 ? r.err.substr(r.err.size() - 400) : r.err;
      state.SkipWithError(("the program's hunt did not run (exit " + std::to_string(r.exitCode) + ", " +
                           std::to_string(s.hunt.size()) + " hunt frames): " + tail).c_str());
      return;
    }
    double seconds = 0, counted = 0;
    std::vector<double> run_sums(Stages::kCount, 0.0);
    for (std::size_t f = kWarmUpFrames; f < s.hunt.size(); ++f, ++counted) {
      for (int k = 0; k < Stages::kCount; ++k) {
        run_sums[k] += s.hunt[f][k];
        seconds += s.hunt[f][k] / 1e3;
      }
    }
    state.SetIterationTime(seconds);
    for (int k = 0; k < Stages::kCount; ++k) sums[k] += run_sums[k];
    frames += counted;
  }
  if (frames == 0) return;
  double total = 0;
  for (double v : sums) total += v;
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  state.counters["hunt_frames"] = frames / static_cast<double>(state.iterations());
  state.counters["figure 1 frames a second, 1280 x 720 on area1"] = total > 0 ? frames / (total / 1e3) : 0;
  state.counters["figure 2 ms a frame, game and AI"] = sums[1] / frames;
  state.counters["figure 3 ms a frame, terrain preparation"] = sums[2] / frames;
  state.counters["figure 4 ms a frame, world drawing"] = sums[3] / frames;
  state.counters["figure 5 ms a frame, interface"] = sums[4] / frames;
  state.counters["figure 6 ms a frame, swap (the driver finishing the pictures)"] = sums[5] / frames;
  state.counters["figure 7 ms a frame, the rest (events, screen effects, recorded sound)"] = sums[0] / frames;
}
BENCHMARK(BM_HuntFrameOfTheProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
