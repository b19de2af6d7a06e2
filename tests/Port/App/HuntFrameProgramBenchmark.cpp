// The program's own hunt frame: `veldrakken` in a 1280 x 720 window on the
// virtual display (Mesa's software renderer), the first game's sample data,
// a hunt on area1 started by clicks through the hunt set-up on recorded
// time and then drawn unpaced. The program writes the main thread's time of
// every frame by stage (VELDRAKKEN_FRAME_STAGES, Core/FrameStages.h); the
// benchmark takes the hunt frames after the first ones and shows their
// frames a second and each stage's milliseconds a frame, at the default
// graphics preset (whose GRASS setting follows it: the densest grass)
// beside the same hunt with the grass off, and holds the frame with grass
// to within half as long again as the one without. Each benchmark run
// starts the program once for each, taking turns at going first.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Port/App/GameTable.h"
#include "Port/Package/DataInstall.h"
#include "Port/System/System.h"
#include "Support/BenchmarkGoal.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"
#include "Support/TestPrograms.h"

namespace {

constexpr int kWarmUpFrames = 20;  // hunt frames left out: the first draws make the driver's programs
constexpr int kQuitFrame = 290;    // about 70 hunt frames after the hunt begins at frame 214 or so

// The clicks of tests/Port/App/GameMainTest.cpp's HuntByClicks in a 16:9 window:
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

// One start of the program on the script; the hunt frames' stages, empty
// when the hunt did not run (why says so). With grassOff the player's
// settings turn the grass off and leave the rest at its defaults.
Stages RunHunt(const vktest::TempDir& dir, const std::string& data, bool grassOff, std::string& why) {
  // A first start every time: the greeting the script closes comes then.
  Port::RemoveFolder(dir / "xdg");
  if (grassOff) {
    const std::string saves = dir / "xdg" + Port::System::kAppDataSeparator + Port::GetGameInfo(0).savesFolderName;
    std::error_code ignored;
    std::filesystem::create_directories(vktest::Utf8(saves), ignored);
    vktest::WriteFile(saves + "/config_settings.json",
                      "{\"settings\": [{\"name\": \"grass_preset\", \"type\": \"int32\", \"value\": 0}]}\n");
  }
  const std::string stages = dir / "stages.txt";
  std::error_code ignored;
  std::filesystem::remove(vktest::Utf8(stages), ignored);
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
  Stages s = ReadStages(stages);
  if (r.exitCode != 0 || static_cast<int>(s.hunt.size()) <= kWarmUpFrames + 10) {
    const std::string tail = r.err.size() > 400 ? r.err.substr(r.err.size() - 400) : r.err;
    why = std::string(grassOff ? "without grass, " : "") + "the program's hunt did not run (exit " +
          std::to_string(r.exitCode) + ", " + std::to_string(s.hunt.size()) + " hunt frames): " + tail;
    return {};
  }
  s.hunt.erase(s.hunt.begin(), s.hunt.begin() + kWarmUpFrames);
  return s;
}

// The stages' milliseconds summed over the frames, and the frames.
struct StageSums {
  std::vector<double> ms = std::vector<double>(Stages::kCount, 0.0);
  double frames = 0;

  void Add(const Stages& s) {
    for (const std::vector<double>& frame : s.hunt)
      for (int k = 0; k < Stages::kCount; ++k) ms[k] += frame[k];
    frames += static_cast<double>(s.hunt.size());
  }
  double Total() const {
    double t = 0;
    for (double v : ms) t += v;
    return t;
  }
  double MsAFrame() const { return frames > 0 ? Total() / frames : 0; }
};

void BM_HuntFrameOfTheProgram(benchmark::State& state) {
  vktest::TempDir dir;
  const std::string data = dir / "data";
  if (!vktest::WriteSampleFolder(0, data)) {
    state.SkipWithError("the sample data folder could not be written");
    return;
  }
  vktest::WriteFile(dir / "script.txt", std::string(kScript) + std::to_string(kQuitFrame) + " quit\n");
  StageSums grass, noGrass;
  std::int64_t turns = 0;
  for (auto _ : state) {
    std::string why;
    Stages with, without;
    for (int k = 0; k < 2; ++k) {
      const bool off = (k + turns) % 2 == 1;
      (off ? without : with) = RunHunt(dir, data, off, why);
      if (!why.empty()) break;
    }
    ++turns;
    if (!why.empty()) {
      state.SkipWithError(why.c_str());
      return;
    }
    StageSums one;
    one.Add(with);
    state.SetIterationTime(one.Total() / 1e3);
    grass.Add(with);
    noGrass.Add(without);
  }
  if (grass.frames == 0 || noGrass.frames == 0) return;
  const double frames = grass.frames;
  const std::vector<double>& sums = grass.ms;
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  state.counters["hunt_frames"] = frames / static_cast<double>(state.iterations());
  state.counters["figure 1 frames a second, 1280 x 720 on area1"] = 1e3 / grass.MsAFrame();
  state.counters["figure 2 ms a frame, game and AI"] = sums[1] / frames;
  state.counters["figure 3 ms a frame, terrain preparation"] = sums[2] / frames;
  state.counters["figure 4 ms a frame, world drawing"] = sums[3] / frames;
  state.counters["figure 5 ms a frame, interface"] = sums[4] / frames;
  state.counters["figure 6 ms a frame, swap (the driver finishing the pictures)"] = sums[5] / frames;
  state.counters["figure 7 ms a frame, the rest (events, screen effects, recorded sound)"] = sums[0] / frames;
  state.counters["figure 8 frames a second, the same without grass"] = 1e3 / noGrass.MsAFrame();
  state.counters["figure 9 world drawing without grass, ms (not part of the frame)"] = noGrass.ms[3] / noGrass.frames;
  vktest::PairedTimes times;
  times.iterations = state.iterations();
  times.measured = grass.MsAFrame() / 1e3 * static_cast<double>(times.iterations);
  times.baseline = noGrass.MsAFrame() / 1e3 * static_cast<double>(times.iterations);
  vktest::ReportGoal(state, times, "hunt frame at the default preset / the same without grass",
                     grass.MsAFrame() / noGrass.MsAFrame(), vktest::Goal::kAtMost, 1.5);
}
BENCHMARK(BM_HuntFrameOfTheProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
