// The instance queue filled from four threads at once, as the terrain's
// object task and the main thread do: the limits hold, every record is
// listed once under its own model, and the main pass's end empties it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Core/ModelManager.h"
#include "ModelFixtures.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"

namespace {

void ExpectConsistent(ModelManager& models, int expectedTotal, const std::vector<int>& expectedPerModel) {
  const int total = models.GetInstanceCount();
  EXPECT_EQ(total, expectedTotal);
  std::set<int> seen;
  for (int m = 0; m < ModelManager::kMaxModels; ++m) {
    const auto& list = models.instanceLists[m];
    EXPECT_LE(list.count, ModelManager::kMaxInstancesPerModel);
    if (m < static_cast<int>(expectedPerModel.size())) {
      EXPECT_EQ(list.count, expectedPerModel[m]) << m;
    }
    for (int i = 0; i < list.count; ++i) {
      const int position = list.positions[i];
      EXPECT_LT(position, total);
      EXPECT_TRUE(seen.insert(position).second) << "record " << position << " listed twice";
      EXPECT_EQ(models.instances[position].model, m);
      EXPECT_EQ(models.instances[position].placement.y, static_cast<float>(m)) << "a torn record";
    }
  }
  EXPECT_EQ(static_cast<int>(seen.size()), total);
}

class ModelManagerConcurrencyTest : public modeltest::EmptyModelTable {};

TEST_F(ModelManagerConcurrencyTest, FourThreadsPushingKeepTheLimits) {
  VKTEST_USE_GAME(0);
  Port::ModelFileData square = modeltest::Square();
  std::map<std::string, std::string> files;
  for (int i = 0; i < 5; ++i) files["c" + std::to_string(i) + ".3dn"] = modeltest::Bytes(square);
  vktest::SampleData data(0, files);
  ModelManager& models = ModelManager::GetInstance();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(models.AddModel(("c" + std::to_string(i) + ".3dn").c_str(), 0, 0, 1), i);

  auto pushAll = [&](const std::vector<std::pair<int, int>>& work) {
    std::vector<std::thread> threads;
    for (auto [model, count] : work) {
      threads.emplace_back([&models, model = model, count = count] {
        const color::rgba<float> white{1, 1, 1, 1};
        for (int i = 0; i < count; ++i) {
          ModelPlacement p{static_cast<float>(i), static_cast<float>(model), 0, 0, 0, 0};
          models.PushToRender(model, &p, &white, 1, nullptr, 0, 1);
        }
      });
    }
    for (std::thread& t : threads) t.join();
  };

  // Each thread its own model, more than a model's list holds.
  pushAll({{0, 300}, {1, 300}, {2, 300}, {3, 300}});
  ExpectConsistent(models, 1024, {256, 256, 256, 256, 0});
  models.EndMainPass();
  ExpectConsistent(models, 0, {0, 0, 0, 0, 0});

  // All four on one model: 256 kept, the rest dropped without records.
  pushAll({{4, 120}, {4, 120}, {4, 120}, {4, 120}});
  ExpectConsistent(models, 256, {0, 0, 0, 0, 256});
  models.EndMainPass();

  // Mixed, the queue's total is the limit: 4 x 200 + 4 x 100 asked for.
  pushAll({{0, 200}, {1, 200}, {2, 200}, {3, 200}});
  pushAll({{4, 100}, {4, 100}, {0, 100}, {1, 100}});
  EXPECT_EQ(models.GetInstanceCount(), 1024);
  int listed = 0;
  for (const auto& list : models.instanceLists) listed += list.count;
  EXPECT_EQ(listed, 1024);
  EXPECT_LE(models.instanceLists[0].count, 256);
  EXPECT_LE(models.instanceLists[1].count, 256);
}

}  // namespace
