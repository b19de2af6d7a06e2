// Requests for one glTF model from several threads at once, and clearings
// between them: one conversion a cache lifetime, and bytes handed out stay
// readable while others clear the cache.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Port/Mods/Gltf.h"
#include "SamplePack.h"
#include "Support/TestSupport.h"

// Six threads ask for four assets of one model at once, and the captured log must hold a single
// line about that model. Three readers then load and sum the same assets while another thread
// clears the cache without pause. Each of their 60 loads must still give bytes.
TEST(GltfConcurrency, OneConversionForManyRequestsAndClearingsBetween) {
  vktest::TempDir dir;
  const samplepack::Bytes glb = samplepack::SampleRiggedGlb();
  const std::string path = dir.path() + "/rig.glb";
  vktest::WriteFile(path, std::string(glb.begin(), glb.end()));
  const Port::GltfFindFile find = [&path](const std::string& name) {
    return name == "rig.glb" ? path : std::string();
  };
  // Drops whatever an earlier test in this process may have cached, so the conversion happens
  // under the capture.
  Port::ClearGltfCache();
  constexpr int kThreads = 6;
  const char* const kNames[] = {"rig.3dn", "rig.tga", "rig_bend.ani", "rig_blink.ani"};
  vktest::StderrCapture err;
  {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::vector<Port::GltfBytes> got(kThreads);
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        while (!go.load()) std::this_thread::yield();
        // Each thread writes only its own slot, and the slots are read after the joins, so no lock
        // is needed.
        got[t] = Port::LoadGltfAsset(kNames[t % 4], find);
      });
    }
    go = true;
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) ASSERT_NE(got[t], nullptr) << kNames[t % 4];
  }
  std::string lines = err.Take();
  EXPECT_EQ(vktest::LinesWith(lines, "veldrakken: glTF: rig.glb").size(), 1u) << lines;

  // Readers keep their bytes while another thread clears the cache.
  std::atomic<bool> stop{false};
  std::thread clearer([&] {
    while (!stop.load()) Port::ClearGltfCache();
  });
  std::vector<std::thread> readers;
  std::atomic<int> read{0};
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const Port::GltfBytes bytes = Port::LoadGltfAsset(kNames[(t + i) % 4], find);
        // A missing result is not counted and so fails the total of 60 below.
        if (!bytes) continue;
        unsigned sum = 0;
        for (std::uint8_t b : *bytes) sum += b;
        if (sum > 0) read.fetch_add(1);
      }
    });
  }
  for (auto& reader : readers) reader.join();
  // Set only after the readers are done, so the clearing lasts through all their loads.
  stop = true;
  clearer.join();
  err.Take();
  EXPECT_EQ(read.load(), 60);
  Port::ClearGltfCache();
}
