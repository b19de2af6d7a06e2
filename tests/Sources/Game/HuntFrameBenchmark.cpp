// Whole hunt frames of the first sample map at 1280 x 720 on the machine's
// GL (Mesa's software renderer under a virtual display), with the terrain
// preparation on the thread pool ("lefty_mode" on) and inline (off); and
// the per-frame preparation alone beside a baseline of plain loops that
// write as many ground, water, grass and sprite quads with the height
// look-ups each needs, without the tree walk, the culling and the tasks.
// Frames per second are the items per second; "prepare_share" is the part
// of the frame's time spent until the three records are ready.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "Core/SettingsManager.h"
#include "Sources/Game/HuntScene.h"

namespace {

struct Bench {
  vktest::HuntScene scene;
  bool ok = false;
  std::string why;
  Math::Camera view;

  Bench() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    ok = scene.Open(0, vktest::kGlKinds[0], 1280, 720, &why);
    if (!ok) return;
    // From the lake's shore over the water: all three targets are drawn.
    view = scene.CameraAt(static_cast<float>(scene.map.lakeI), static_cast<float>(scene.map.lakeJ - 30), 0, -20);
    // The first frame makes the render targets and the driver's shader
    // variants; it is not measured.
    scene.Frame(view);
    glFinish();
  }
};

Bench& GetBench() {
  static Bench bench;
  return bench;
}

bool Ready(benchmark::State& state, Bench& bench) {
  if (bench.ok) return true;
  state.SkipWithError(("no GL context for the hunt frame: " + bench.why).c_str());
  return false;
}

void SetLefty(bool on) { SettingsManager::GetInstance().SetBool("lefty_mode", on); }

// The three records, waited for.
void ClaimRecords() {
  Terrain& t = *Terrain::GetInstance();
  benchmark::DoNotOptimize(t.m_terrainAndWaterData.Get());
  benchmark::DoNotOptimize(t.m_spritesData.Get());
  benchmark::DoNotOptimize(t.m_grassData.Get());
}

using Clock = std::chrono::steady_clock;

void BM_HuntFrame(benchmark::State& state) {
  Bench& bench = GetBench();
  if (!Ready(state, bench)) return;
  SetLefty(state.range(0) != 0);
  double prepare = 0, total = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    bench.scene.Prepare(bench.view);
    ClaimRecords();
    const Clock::time_point prepared = Clock::now();
    bench.scene.Draw();
    glFinish();
    const Clock::time_point end = Clock::now();
    prepare += std::chrono::duration<double>(prepared - start).count();
    total += std::chrono::duration<double>(end - start).count();
  }
  SetLefty(false);
  state.SetItemsProcessed(state.iterations());
  state.counters["prepare_share"] = total > 0 ? prepare / total : 0;
}
BENCHMARK(BM_HuntFrame)->ArgName("lefty")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrepareFrame(benchmark::State& state) {
  Bench& bench = GetBench();
  if (!Ready(state, bench)) return;
  SetLefty(state.range(0) != 0);
  for (auto _ : state) {
    bench.scene.Prepare(bench.view);
    ClaimRecords();
  }
  SetLefty(false);
  const Terrain& t = *Terrain::GetInstance();
  state.SetItemsProcessed(state.iterations());
  state.counters["ground_quads"] = static_cast<double>(t.m_terrainAndWaterRecord->groundCount / 2);
  state.counters["grass_quads"] = static_cast<double>(t.m_grassRecord->count / 2);
}
BENCHMARK(BM_PrepareFrame)->ArgName("lefty")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// As many quads of each record as the preparation of the view makes,
// written in plain loops over the cells around the camera.
void BM_PrepareFrame_PlainLoops_Baseline(benchmark::State& state) {
  Bench& bench = GetBench();
  if (!Ready(state, bench)) return;
  Terrain& t = *Terrain::GetInstance();
  bench.scene.Prepare(bench.view);
  ClaimRecords();
  const std::size_t groundQuads = t.m_terrainAndWaterRecord->groundCount / 2;
  const std::size_t waterQuads = t.m_terrainAndWaterRecord->waterCount / 2;
  const std::size_t grassQuads = t.m_grassRecord->count / 2;
  const std::size_t spriteQuads = t.m_spritesRecord->count / 2;
  auto ground = std::make_unique<TerrainAndWaterRenderData>();
  auto grass = std::make_unique<GrassRenderData>();
  auto sprites = std::make_unique<SpritesRenderData>();
  const int ci = static_cast<int>(bench.view.position.x / 256), cj = static_cast<int>(-bench.view.position.z / 256);
  for (auto _ : state) {
    // Ground: the cells of a square around the camera, row by row.
    std::size_t q = 0;
    for (int r = 0; q < groundQuads; ++r) {
      const int i = ci - 40 + r / 80, j = cj - 40 + r % 80;
      const int ka[4] = {i, i, i + 1, i + 1}, kb[4] = {j, j + 1, j + 1, j};
      for (int c = 0; c < 4; ++c) {
        TerrainGroundVertex& v = ground->groundVertices[4 * q + c];
        v.x = 256.0f * ka[c];
        v.y = 64.0f * t.m_heightMap[ka[c] * 1024 + kb[c]];
        v.z = -256.0f * kb[c];
        v.u = static_cast<std::int16_t>((t.m_tileMap[i * 1024 + j] & 3) * 64 + (c & 2 ? 62 : 2));
        v.v = static_cast<std::int16_t>((t.m_tileMap[i * 1024 + j] >> 2) * 64 + (c == 1 || c == 2 ? 62 : 2));
      }
      const std::uint16_t b = static_cast<std::uint16_t>(4 * q);
      const std::uint16_t idx[6] = {std::uint16_t(b + 3), std::uint16_t(b + 2), std::uint16_t(b + 1),
                                    std::uint16_t(b + 1), b, std::uint16_t(b + 3)};
      std::copy(idx, idx + 6, ground->groundIndices + 6 * q);
      ++q;
    }
    for (std::size_t w = 0; w < waterQuads; ++w) {
      const int i = ci - 40 + 2 * static_cast<int>(w / 40), j = cj + 2 * static_cast<int>(w % 40);
      for (int c = 0; c < 4; ++c) {
        float* p = ground->waterPositions[4 * w + c];
        p[0] = 256.0f * (i + (c & 2));
        p[1] = t.m_waters[t.m_waterFogMap[(i / 2) * 512 + j / 2] & 15].level * 64.0f - 16.0f;
        p[2] = -256.0f * (j + (c == 1 || c == 2 ? 2 : 0));
      }
    }
    // Grass and sprites: quads standing on the ground at the near cells.
    for (std::size_t g = 0; g < grassQuads; ++g) {
      const FastCell& o = t.m_fastObjects[g % t.m_fastObjectsCount];
      const float x = (ci + o.dx) * 256.0f, z = -(cj + o.dz) * 256.0f;
      const float y = t.GetHeight(x, z);
      for (int c = 0; c < 4; ++c) {
        grass->positions[4 * g + c][0] = x + (c & 2 ? 64.0f : -64.0f);
        grass->positions[4 * g + c][1] = y + (c == 1 || c == 2 ? 128.0f : 0.0f);
        grass->positions[4 * g + c][2] = z;
      }
    }
    for (std::size_t s = 0; s < spriteQuads; ++s) {
      const FastCell& o = t.m_fastObjects[(7 * s) % t.m_fastObjectsCount];
      const float x = (ci + o.dx) * 256.0f, z = -(cj + o.dz) * 256.0f;
      const float y = t.GetHeight(x, z);
      for (int c = 0; c < 4; ++c) {
        sprites->positions[4 * s + c][0] = x + (c & 2 ? 150.0f : -150.0f);
        sprites->positions[4 * s + c][1] = y + (c == 1 || c == 2 ? 600.0f : 0.0f);
        sprites->positions[4 * s + c][2] = z;
      }
    }
    benchmark::DoNotOptimize(ground.get());
    benchmark::DoNotOptimize(grass.get());
    benchmark::DoNotOptimize(sprites.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["ground_quads"] = static_cast<double>(groundQuads);
  state.counters["grass_quads"] = static_cast<double>(grassQuads);
}
BENCHMARK(BM_PrepareFrame_PlainLoops_Baseline)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
