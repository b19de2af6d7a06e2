// Reading the strings of a damaged manifest whose pool claims 100,000
// strings but holds one (every offset past the end reads as 0, the first,
// longest possible string again), beside the same pool with a count of 1.
// The goal: the damaged count costs at most 10 times the honest one.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <string>

#include "PackageFixtures.h"
#include "Port/Package/Apk.h"
#include "Support/BenchmarkGoal.h"

namespace {

using namespace pkgtest;

struct OpenPool {
  OpenPool(const vktest::TempDir& dir, std::uint32_t count) {
    Bytes doc = PoolDocument({std::string(0x7FFF, 'a')}, true);
    Put32(doc, kPool + 8, count);
    Put16(doc, kPool + 2, 0xFFF0);  // pool header size: the offsets lie past the end
    const std::string file = dir / ("m" + std::to_string(count) + ".apk");
    WriteZip(file, {{"AndroidManifest.xml", doc}});
    int err = 0;
    archive = zip_open(file.c_str(), ZIP_RDONLY, &err);
  }
  ~OpenPool() {
    if (archive) zip_close(archive);
  }
  zip_t* archive = nullptr;
};

void BM_ManifestPoolClaimingManyStrings(benchmark::State& state) {
  vktest::TempDir dir;
  OpenPool many(dir, 100000), one(dir, 1);
  if (!many.archive || !one.archive) {
    state.SkipWithError("cannot open the test packages");
    return;
  }
  auto Read = [](zip_t* z) { benchmark::DoNotOptimize(Port::ReadManifestStrings(z)); };
  const vktest::PairedTimes t = vktest::RunPaired(state, [&] { Read(many.archive); }, [&] { Read(one.archive); });
  vktest::ReportGoal(state, t, "count 100000 / count 1", t.baseline > 0 ? t.measured / t.baseline : 0,
                     vktest::Goal::kAtMost, 10);
}
BENCHMARK(BM_ManifestPoolClaimingManyStrings)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
