// Installing a package of a real one's size (about 1,500 files and 150 MB,
// half of it deflated text, half stored incompressible data) through the
// program's installer, beside `unzip -qo` of the same package's assets
// into a folder. The package is written once per run into a temporary
// folder. The goal: the installer at least 1.5 times as fast as unzip.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Port/Package/DataInstall.h"
#include "Port/App/GameTable.h"
#include "SamplePack.h"
#include "Support/BenchmarkGoal.h"
#include "Support/TestSupport.h"

namespace {

// The standard output and error streams go to /dev/null while it lives:
// the installer's report lines would break up the benchmark's table.
class Quiet {
 public:
  Quiet() {
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = dup(1);
    err_ = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
  }
  ~Quiet() {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out_, 1);
    dup2(err_, 2);
    close(out_);
    close(err_);
  }

 private:
  int out_, err_;
};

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
  double files = 0, megabytes = 0;
  std::string why;

  FullSizePackage() {
    Port::SetCurrentGame(0);
    const samplepack::Pack pack = samplepack::BuildFullSize(0);
    for (const auto& entry : pack.assets) megabytes += static_cast<double>(entry.second.size()) / 1048576.0;
    files = static_cast<double>(pack.assets.size());
    if (!samplepack::WriteApk(pack, apk, &why)) return;
    if (unzip.empty()) {
      why = "no unzip program in PATH (tools/setup.sh installs it)";
      return;
    }
    // One untimed round of each: both work, and the package is in the
    // page cache for every timed round.
    if (!Install()) why = "the installer failed on the package";
    else if (!Unzip()) why = "unzip failed on the package";
    Tidy();
  }

  bool Install() const {
    Quiet quiet;
    return Port::InstallGameData(apk, installed, 0) == 0;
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

void BM_InstallFullSizePackage(benchmark::State& state) {
  const FullSizePackage& p = Package();
  if (!p.why.empty()) {
    state.SkipWithError(p.why.c_str());
    return;
  }
  bool ok = true;
  const vktest::PairedTimes t = vktest::RunPaired(
      state, [&] { ok = p.Install() && ok; }, [&] { ok = p.Unzip() && ok; }, [&] { p.Tidy(); });
  if (!ok) {
    state.SkipWithError("an install or unzip round failed");
    return;
  }
  state.counters["files"] = p.files;
  state.counters["MB"] = p.megabytes;
  state.SetBytesProcessed(static_cast<std::int64_t>(p.megabytes * 1048576.0) * state.iterations());
  vktest::ReportGoal(state, t, "unzip -qo time / install time", t.measured > 0 ? t.baseline / t.measured : 0,
                     vktest::Goal::kAtLeast, 1.5);
}
BENCHMARK(BM_InstallFullSizePackage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
