// Reading every file of the sample package through the package reader,
// beside the baseline of a plain libzip loop that inflates the same entries.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/FilesManagerAndroid.h"
#include "Port/App/GameTable.h"
#include "SamplePack.h"
#include "Support/TestSupport.h"

namespace {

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

void BM_PlainLibzipInflate_Baseline(benchmark::State& state) {
  SamplePackage& s = Sample();
  int error = 0;
  zip_t* z = zip_open(s.apk.c_str(), ZIP_RDONLY, &error);
  std::vector<unsigned char> buffer(s.largest);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (zip_uint64_t index : s.entries) {
      zip_stat_t st;
      zip_stat_index(z, index, 0, &st);
      zip_file_t* f = zip_fopen_index(z, index, 0);
      zip_int64_t got = zip_fread(f, buffer.data(), st.size);
      zip_fclose(f);
      bytes += got;
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(bytes);
  zip_discard(z);
}
BENCHMARK(BM_PlainLibzipInflate_Baseline)->Unit(benchmark::kMillisecond);

void BM_PackageReaderReadsEveryFile(benchmark::State& state) {
  SamplePackage& s = Sample();
  FilesManagerAndroid fm;
  if (!fm.Init(s.apk.c_str())) {
    state.SkipWithError("the sample package does not open");
    return;
  }
  std::vector<unsigned char> buffer(s.largest);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& name : s.names) {
      FileHandler file;
      fm.OpenFile(file, name.c_str());
      std::int64_t size = fm.GetFileSize(file);
      fm.ReadFile(file, buffer.data(), static_cast<std::size_t>(size));
      fm.CloseFile(file);
      bytes += size;
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PackageReaderReadsEveryFile)->Unit(benchmark::kMillisecond);

}  // namespace
