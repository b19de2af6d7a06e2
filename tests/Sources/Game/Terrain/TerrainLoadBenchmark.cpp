// Loading the sample package's first map, every stage of it, through the
// terrain loader from the package file (as a run on a package reads it),
// beside a baseline that only reads and inflates the same files: every file
// the loader opened, read once whole, without parsing, uploading or the
// derived tables. The goal: the load within twice the baseline.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/FilesManagerAndroid.h"
#include "Core/SoundManager.h"
#include "Core/TextureManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "SamplePack.h"
#include "Support/BenchmarkGoal.h"
#include "Support/GlTestContext.h"
#include "Support/TestSupport.h"

namespace {

// The package reader, noting the files opened while recording is on.
class RecordingFiles : public FilesManagerAndroid {
 public:
  bool OpenFileOfType(FileHandler& file, const char* name, const char* type, bool flag) override {
    const bool ok = FilesManagerAndroid::OpenFileOfType(file, name, type, flag);
    if (ok && recording) opened.insert(std::string(name) + "." + type);
    return ok;
  }
  bool recording = false;
  std::set<std::string> opened;
};

struct MapLoad {
  vktest::TempDir dir;
  std::string apk = dir / "sample.apk";
  std::unique_ptr<vktest::GlTestContext> gl;
  Player hunter;
  zip_t* archive = nullptr;
  std::vector<zip_uint64_t> entries;  // of the files the load opened
  std::vector<unsigned char> buffer;
  double bytes = 0;
  std::string why;

  MapLoad() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("SDL_AUDIO_DRIVER", "dummy", 0);
    Port::SetCurrentGame(0);
    // One GL context in the process: an earlier benchmark's, else our own.
    if (!SDL_GL_GetCurrentContext()) {
      gl = std::make_unique<vktest::GlTestContext>(vktest::kGlKinds[0]);
      if (!gl->ok()) {
        why = "no GL context: " + gl->error();
        return;
      }
    }
    if (!samplepack::WriteApk(samplepack::Build(0), apk, &why)) return;
    auto files = std::make_unique<RecordingFiles>();
    RecordingFiles* recorder = files.get();
    if (!files->Init(apk.c_str())) {
      why = "the sample package does not open";
      return;
    }
    FilesManager::SetInstance(std::move(files));
    SoundManager::GetInstance()->initialize();
    Game::GetInstance()->player = &hunter;
    TextureManager::GetInstance()->AddTexture("white.tga", 0);

    Terrain& t = *Terrain::GetInstance();
    t.Release();  // whatever map an earlier benchmark left
    recorder->recording = true;
    const bool loaded = Load();
    recorder->recording = false;
    t.Release();
    if (!loaded) {
      why = "area1 does not load";
      return;
    }

    // The entry each opened name stands for, found as the reader finds it:
    // the first entry of that file name.
    int error = 0;
    archive = zip_open(apk.c_str(), ZIP_RDONLY, &error);
    if (!archive) {
      why = "the sample package does not open in libzip";
      return;
    }
    std::unordered_map<std::string, zip_uint64_t> byName;
    for (zip_int64_t i = zip_get_num_entries(archive, 0) - 1; i >= 0; --i) {
      const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
      byName[name.substr(name.rfind('/') + 1)] = static_cast<zip_uint64_t>(i);
    }
    std::size_t largest = 0;
    for (const std::string& name : recorder->opened) {
      const zip_uint64_t index = byName.at(name);
      zip_stat_t st;
      zip_stat_index(archive, index, 0, &st);
      largest = std::max<std::size_t>(largest, st.size);
      bytes += static_cast<double>(st.size);
      entries.push_back(index);
    }
    buffer.resize(largest);
  }
  ~MapLoad() {
    if (archive) zip_discard(archive);
    if (Game::GetInstance()->player == &hunter) {
      Terrain::GetInstance()->Release();
      Game::GetInstance()->player = nullptr;
    }
  }

  bool Load() {
    Terrain& t = *Terrain::GetInstance();
    t.SetMap("area1", 1);
    bool ok = true;
    for (int stage = -1; stage <= 9; ++stage) ok = t.Load(stage) == 1.0f && ok;
    glFinish();
    return ok;
  }

  bool ReadAndInflate() {
    bool ok = true;
    for (zip_uint64_t index : entries) {
      zip_stat_t st;
      zip_stat_index(archive, index, 0, &st);
      zip_file_t* f = zip_fopen_index(archive, index, 0);
      ok = f && zip_fread(f, buffer.data(), st.size) == static_cast<zip_int64_t>(st.size) && ok;
      if (f) zip_fclose(f);
      benchmark::DoNotOptimize(buffer.data());
    }
    return ok;
  }
};

MapLoad& GetMapLoad() {
  static MapLoad load;
  return load;
}

void BM_LoadArea1FromThePackage(benchmark::State& state) {
  MapLoad& m = GetMapLoad();
  if (!m.why.empty()) {
    state.SkipWithError(m.why.c_str());
    return;
  }
  bool ok = true;
  const vktest::PairedTimes t = vktest::RunPaired(
      state, [&] { ok = m.Load() && ok; }, [&] { ok = m.ReadAndInflate() && ok; },
      [&] { Terrain::GetInstance()->Release(); });
  if (!ok) {
    state.SkipWithError("a load or a read failed");
    return;
  }
  state.counters["files"] = static_cast<double>(m.entries.size());
  state.counters["MB"] = m.bytes / 1048576.0;
  vktest::ReportGoal(state, t, "load time / read and inflate time", t.baseline > 0 ? t.measured / t.baseline : 0,
                     vktest::Goal::kAtMost, 2.0);
}
BENCHMARK(BM_LoadArea1FromThePackage)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
