// A frame of creatures: 256 instances of a 1,000-face model animated and
// queued, then the main pass's emptying, beside the baseline of a plain
// loop that only copies the same model's vertices into the face corners as
// often, the two taking turns in one benchmark.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Core/ModelManager.h"
#include "Game/CharacterAnimation.h"
#include "ModelFixtures.h"
#include "Support/BenchmarkGoal.h"
#include "Support/SampleData.h"

namespace {

// As many as the instance list of one model holds. With more, the surplus pushes would be dropped
// and the per-instance figures would be wrong.
constexpr int kInstances = 256;

// state points into walk of the same object, so a Scene must stay where it was built and not be
// copied or moved.
struct Scene {
  std::unique_ptr<vktest::SampleData> data;
  int model = -1;
  CharacterAnimation walk;
  RenderModelAniState state;

  Scene() {
    Port::ModelFileData grid = modeltest::Grid(20, 25);  // 1,000 faces, 546 vertices
    data = std::make_unique<vktest::SampleData>(0, std::map<std::string, std::string>{
                                                       {"bench.3dn", modeltest::Bytes(grid)}});
    ModelManager& models = ModelManager::GetInstance();
    model = models.AddModel("bench.3dn", kModelCharacter, 0, 1);
    // Taken from the loaded model, because an animation made for another vertex count is refused
    // and the static pose would be timed.
    const int n = models.models[model].vertexCount;
    walk.vertexCount = n;
    walk.frameCount = 8;
    walk.kps = 10;
    walk.frames.resize(static_cast<std::size_t>(walk.frameCount) * 3 * n);
    // A frame has 3 * 546 = 1638 values, not a multiple of 977, so the same vertex differs from
    // one frame to the next.
    for (std::size_t i = 0; i < walk.frames.size(); ++i) walk.frames[i] = static_cast<std::int16_t>(i % 977);
    state.animation = &walk;
    state.framesA = state.framesB = &walk.frames;
  }
};

Scene& GetScene() {
  // Built on the first call and kept, so repeated runs of the benchmark do not load the model
  // again.
  static Scene scene;
  return scene;
}

void BM_AnimateAndQueue256Instances(benchmark::State& bench) {
  Scene& scene = GetScene();
  ModelManager& models = ModelManager::GetInstance();
  Model& m = models.models[scene.model];
  const color::rgba<float> white{1, 1, 1, 1};
  int frame = 0;
  auto animateAndQueue = [&] {
    for (int i = 0; i < kInstances; ++i) {
      RenderModelAniState s = scene.state;
      s.frame1 = (frame + i) % scene.walk.frameCount;
      // The last frame blends back into the first: frame 7 of 8 is followed by frame 0.
      s.frame2 = (s.frame1 + 1) % scene.walk.frameCount;
      s.lerp = static_cast<float>(i) / kInstances;
      ModelPlacement p{static_cast<float>(i), 0, 0, static_cast<float>(i), 0, 0};
      models.PushToRender(scene.model, &p, &white, 1, &s, 0, 1);
    }
    // What the main pass does per instance before its draw call.
    const auto& list = models.instanceLists[scene.model];
    for (int i = 0; i < list.count; ++i) {
      // Each call overwrites the one set of face corners the model has, so an instance has to be
      // consumed before the next is animated.
      models.AnimateModel(m, &models.instances[list.positions[i]].aniState);
      benchmark::DoNotOptimize(m.faceVertices.data());
    }
    // Without this the next round would find the list full and queue nothing.
    models.EndMainPass();
    ++frame;
  };
  auto copyVertices = [&] {
    for (int i = 0; i < kInstances; ++i) {
      for (std::size_t f = 0; f < m.faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) m.faceVertices[3 * f + k] = m.vertices[m.faces[f].corners[k]];
      }
      benchmark::DoNotOptimize(m.faceVertices.data());
    }
  };
  const vktest::PairedTimes t = vktest::RunPaired(bench, animateAndQueue, copyVertices);
  bench.SetItemsProcessed(bench.iterations() * kInstances);
  // The goal is a ratio of at most 1.3; a baseline time of zero reports 0 instead of dividing by
  // it.
  vktest::ReportGoal(bench, t, "animate and queue / copy the vertices", t.baseline > 0 ? t.measured / t.baseline : 0,
                     vktest::Goal::kAtMost, 1.3);
}
BENCHMARK(BM_AnimateAndQueue256Instances)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
