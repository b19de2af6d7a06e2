// Unpacking a package of a real one's size (about 1,500 files in an APK of
// about 85 MB, half of its assets deflated text, half stored incompressible
// data) with the program's own command, `veldrakken --extract-data`, the
// package check included, beside `unzip -qo` of the same package's assets,
// both into a folder that does not exist yet. The package is written once
// per run into a temporary folder. The goal: the program at least three
// times as fast as unzip.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Port/Package/DataInstall.h"
#include "Port/App/GameTable.h"
#include "SamplePack.h"
#include "Support/BenchmarkGoal.h"
#include "Support/TestSupport.h"
#include "Support/TestPrograms.h"

namespace {

std::string FindInPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string candidate = list.substr(start, end - start) + "/" + program;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

struct FullSizePackage {
  vktest::TempDir dir;
  std::string apk = dir / "full.apk";
  std::string installed = dir / "installed";
  std::string unzipped = dir / "unzipped";
  std::string unzip = FindInPath("unzip");
  double files = 0, megabytes = 0, packageMegabytes = 0;
  std::string why;

  FullSizePackage() {
    Port::SetCurrentGame(0);
    const samplepack::Pack pack = samplepack::BuildFullSize(0);
    for (const auto& entry : pack.assets) megabytes += static_cast<double>(entry.second.size()) / 1e6;
    files = static_cast<double>(pack.assets.size());
    if (!samplepack::WriteApk(pack, apk, &why)) return;
    if (FILE* f = std::fopen(apk.c_str(), "rb")) {
      std::fseek(f, 0, SEEK_END);
      packageMegabytes = static_cast<double>(std::ftell(f)) / 1e6;
      std::fclose(f);
    }
    if (unzip.empty()) {
      why = "no unzip program in PATH (tools/setup.sh installs it)";
      return;
    }
    // One untimed round of each: both work, and the package is in the
    // page cache for every timed round.
    if (!Install()) why = "veldrakken --extract-data failed on the package";
    else if (!Unzip()) why = "unzip failed on the package";
    Tidy();
  }

  bool Install() const {
    const vktest::ProgramResult r = vktest::RunProgram(VK_PROGRAM, {"--extract-data", apk, installed});
    return r.exitCode == 0;
  }
  bool Unzip() const { return vktest::RunProgram(unzip, {"-qo", apk, "assets/*", "-d", unzipped}).exitCode == 0; }
  void Tidy() const {
    Port::RemoveFolder(installed);
    Port::RemoveFolder(unzipped);
  }
};

FullSizePackage& Package() {
  static FullSizePackage package;
  return package;
}

void BM_ExtractFullSizePackage(benchmark::State& state) {
  const FullSizePackage& p = Package();
  if (!p.why.empty()) {
    state.SkipWithError(p.why.c_str());
    return;
  }
  bool ok = true;
  const vktest::PairedTimes t = vktest::RunPaired(
      state, [&] { ok = p.Install() && ok; }, [&] { ok = p.Unzip() && ok; }, [&] { p.Tidy(); });
  if (!ok) {
    state.SkipWithError("an unpack or unzip round failed");
    return;
  }
  state.counters["files"] = p.files;
  state.counters["assets_MB"] = p.megabytes;
  state.counters["package_MB"] = p.packageMegabytes;
  state.SetBytesProcessed(static_cast<std::int64_t>(p.megabytes * 1e6) * state.iterations());
  vktest::ReportGoal(state, t, "unzip -qo time / veldrakken --extract-data time",
                     t.measured > 0 ? t.baseline / t.measured : 0, vktest::Goal::kAtLeast, 3.0);
}
BENCHMARK(BM_ExtractFullSizePackage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
