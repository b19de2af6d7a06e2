// Reading every file of the sample package through the package reader,
// beside the baseline of a plain libzip loop that inflates the same entries
// on its own archive handle, the two taking turns in one benchmark.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/FilesManagerAndroid.h"
#include "Port/App/GameTable.h"
#include "SamplePack.h"
#include "Support/BenchmarkGoal.h"
#include "Support/TestSupport.h"

namespace {

// The package both loops read, with names and entries in the same order so that they visit the
// same files. The apk path is built from dir, so dir must stay declared above it.
struct SamplePackage {
  vktest::TempDir dir;
  std::string apk = dir / "sample.apk";
  std::vector<std::string> names;          // base names of the assets
  std::vector<zip_uint64_t> entries;       // their entries in the package
  std::size_t largest = 0;

  SamplePackage() {
    Port::SetCurrentGame(0);
    samplepack::Pack pack = samplepack::Build(0);
    samplepack::WriteApk(pack, apk, nullptr);
    int error = 0;
    zip_t* z = zip_open(apk.c_str(), ZIP_RDONLY, &error);
    for (const auto& [path, data] : pack.assets) {
      names.push_back(path.substr(path.rfind('/') + 1));
      // Entry indexes are looked up here, before timing, so the plain loop pays for no name search
      // while the package reader opens files by name.
      entries.push_back(static_cast<zip_uint64_t>(zip_name_locate(z, ("assets/" + path).c_str(), 0)));
      largest = std::max(largest, data.size());
    }
    zip_discard(z);
  }
};

SamplePackage& Sample() {
  static SamplePackage sample;
  return sample;
}

void BM_PackageReaderReadsEveryFile(benchmark::State& state) {
  SamplePackage& s = Sample();
  FilesManagerAndroid fm;
  if (!fm.Init(s.apk.c_str())) {
    state.SkipWithError("the sample package does not open");
    return;
  }
  int error = 0;
  zip_t* z = zip_open(s.apk.c_str(), ZIP_RDONLY, &error);
  std::vector<unsigned char> buffer(s.largest);
  std::int64_t bytes = 0;
  bool ok = true;
  // One pass through the reader under test. Each call stands left of "&& ok" so that it still runs
  // after an earlier failure, and one failure keeps ok false to the end. The byte count grows here
  // and not in the baseline, so the reported throughput covers the reader's passes.
  auto reader = [&] {
    for (const std::string& name : s.names) {
      FileHandler file;
      ok = fm.OpenFile(file, name.c_str()) && ok;
      const std::int64_t size = fm.GetFileSize(file);
      ok = fm.ReadFile(file, buffer.data(), static_cast<std::size_t>(size)) && ok;
      fm.CloseFile(file);
      bytes += size;
      benchmark::DoNotOptimize(buffer.data());
    }
  };
  // The baseline opens, inflates and closes the same entries into the same buffer, which is sized
  // for the largest file.
  auto plainLibzip = [&] {
    for (zip_uint64_t index : s.entries) {
      zip_stat_t st;
      zip_stat_index(z, index, 0, &st);
      zip_file_t* f = zip_fopen_index(z, index, 0);
      ok = zip_fread(f, buffer.data(), st.size) == static_cast<zip_int64_t>(st.size) && ok;
      zip_fclose(f);
      benchmark::DoNotOptimize(buffer.data());
    }
  };
  const vktest::PairedTimes t = vktest::RunPaired(state, reader, plainLibzip);
  zip_discard(z);
  if (!ok) {
    state.SkipWithError("a file was not read whole");
    return;
  }
  state.SetBytesProcessed(bytes);
  state.counters["files"] = static_cast<double>(s.names.size());
  // The goal is a time ratio of at most 1.0, meaning the reader is no slower than the plain loop.
  // A baseline of zero reports 0 instead of dividing by it.
  vktest::ReportGoal(state, t, "package reader / plain libzip loop", t.baseline > 0 ? t.measured / t.baseline : 0,
                     vktest::Goal::kAtMost, 1.0);
}
// Manual time is needed because both loops run inside the benchmark, and its own clock would count
// them together.
BENCHMARK(BM_PackageReaderReadsEveryFile)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
