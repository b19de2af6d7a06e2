// The test script's aiming, watching and hit map commands in either game:
// the look-at headings and the model-less half height, "aim" with and
// without a crate in the line of fire (the sample package's box models),
// the watch step's circle, and hit maps of the view with their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/ModelManager.h"
#include "Game/Render.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

constexpr float kDegrees = 57.295776f;

class ScriptAiming : public vktest::DriverWorld {
 protected:
  // The sample package's box models for the prey and, as a crate, for
  // another type's slot.
  void LoadSampleModels() {
    data_ = std::make_unique<vktest::SampleData>(GetParam());
    ASSERT_TRUE(data_->initialised());
    for (int type : {species.prey, kCrateType}) {
      CharacterInfo& info = cm().m_characterInfos[type];
      info.modelIndex = -1;
      info.aniCount = 0;
    }
    cm().CharacterInfo_Load(species.prey, devworld::FindFightProfile(species.prey)->model);
    cm().CharacterInfo_Load(kCrateType, GetParam() == 1 ? "indricothere" : "brachi1");
    ASSERT_GE(cm().m_characterInfos[species.prey].modelIndex, 0);
    ASSERT_GE(cm().m_characterInfos[kCrateType].modelIndex, 0);
  }
  // A crate on the ground of the cell, of the crate type's model.
  void Crate(int column, int row) {
    const int k = Object(column, row, 0);
    terrain().m_objects[k].modelIndex = cm().m_characterInfos[kCrateType].modelIndex;
    terrain().m_objectHeightMap[Cell(column, row)] = kGround;
  }
  float ModelHeight(int type) const {
    return ModelManager::GetInstance().GetModel(cm().m_characterInfos[type].modelIndex)->height;
  }
  // The drawn view of the hunter's eye, yaw and pitch in degrees.
  void View(float yaw, float pitch) {
    Math::Camera camera;
    camera.position = {hunter.x, hunter.y + hunter.eyeHeight, hunter.z};
    camera.alpha = yaw;
    camera.beta = pitch;
    camera.fov = {70, 45};
    RenderPipeline::GetInstance()->ComputeWorldMatrices(camera, false, 0);
  }
  struct HitMap {
    std::vector<std::string> rows;
    int counts[5] = {};
  };
  HitMap ReadHitMap(const std::string& path, const std::string& line) {
    HitMap map;
    std::istringstream in(vktest::ReadFile(path));
    for (std::string row; std::getline(in, row);) map.rows.push_back(row);
    const std::string head = "veldrakken: hitmap " + path + ": nothing %d terrain %d water %d object %d character %d\n";
    EXPECT_EQ(std::sscanf(line.c_str(), head.c_str(), &map.counts[0], &map.counts[1], &map.counts[2], &map.counts[3],
                          &map.counts[4]),
              5)
        << line;
    return map;
  }

  static constexpr int kCrateType = 200;
  vktest::TempDir dir;

 private:
  std::unique_ptr<vktest::SampleData> data_;
};

TEST_P(ScriptAiming, LookAtTurnsTheHunterOntoTheCharacter) {
  const struct {
    float dx, dz, heading;
  } cases[] = {{0, -1000, 0}, {1000, 0, 90}, {0, 1000, 180}, {-1000, 0, 270}};
  for (const auto& c : cases) {
    cm().m_charactersCount = 0;
    Living(species.prey, {hunter.x + c.dx, hunter.y, hunter.z + c.dz});
    EXPECT_EQ(Run("lookat 0"), "");
    EXPECT_NEAR(hunter.yaw, c.heading, 1e-3f) << c.dx << " " << c.dz;
  }
  // Without a model: 200 above the feet.
  cm().m_charactersCount = 0;
  cm().m_characterInfos[species.prey].modelIndex = -1;
  Living(species.prey, {hunter.x, hunter.y, hunter.z - 1000});
  script.LookAt(0);
  EXPECT_NEAR(hunter.pitch, std::atan2(200 - hunter.eyeHeight, 1000.0f) * kDegrees, 1e-3f);
  const std::string none = Run("lookat 99");
  EXPECT_EQ(none, "veldrakken: frame " + std::to_string(frame()) + ": lookat: no character 99\n");
}

TEST_P(ScriptAiming, AimProvesTheLineOfFireWithATrace) {
  LoadSampleModels();
  EXPECT_EQ(Run("aim"), "") << "no huntable creature";
  Living(species.ambient, Ahead(800));
  const Character& target = Living(species.prey, Ahead(2500));
  const std::string text = Run("aim");
  char head[64];
  std::snprintf(head, sizeof head, "veldrakken: aimed at character 1 (type %d) dist ", species.prey);
  EXPECT_EQ(vktest::CountOf(text, head), 1) << text;
  EXPECT_NE(text.find("(trace 4, character 1)\n"), std::string::npos) << text;
  EXPECT_NEAR(hunter.yaw, 0, 1e-3f);
  const float s = ModelHeight(species.prey) * target.scale;
  EXPECT_NEAR(hunter.pitch, std::atan2(0.6f * s - hunter.eyeHeight, 2500.0f) * kDegrees, 1e-3f)
      << "the first fraction hits";
  const std::string status = Run("status");
  EXPECT_NE(status.find("; character 1 (type " + std::to_string(species.prey) + ") health "), std::string::npos)
      << status;
}

// A crate 640 in front of the hunter: every fraction is tried, the pitch
// is that of 1.2, the trace an object's and no character.
TEST_P(ScriptAiming, AimBehindACrateTriesEveryFraction) {
  LoadSampleModels();
  const Character& target = Living(species.prey, Ahead(2500));
  Crate(512, 514);
  const std::string text = Run("aim");
  EXPECT_NE(text.find("(trace 3, character -1)\n"), std::string::npos) << text;
  const float s = ModelHeight(species.prey) * target.scale;
  const float dy = 1.2f * s - hunter.eyeHeight;
  EXPECT_NEAR(hunter.pitch, std::atan2(dy, 2500.0f) * kDegrees, 1e-3f);
  char dist[32];
  std::snprintf(dist, sizeof dist, "dist %.1f:", std::sqrt(2500.0f * 2500.0f + dy * dy));
  EXPECT_NE(text.find(dist), std::string::npos) << text;
}

TEST_P(ScriptAiming, TheWatchStepHoldsTheHunterOnItsCircle) {
  const Character& c = Living(species.prey, Ahead(2000));
  Run("watch 0 500");
  EXPECT_NEAR(hunter.z, c.pos.z + 500, 0.05f) << "on its side, 500 from it";
  EXPECT_NEAR(hunter.x, c.pos.x, 0.05f);
  EXPECT_NEAR(hunter.yaw, 0, 1e-3f);
  hunter.x += 300;
  Step();
  EXPECT_NEAR(std::hypot(hunter.x - c.pos.x, hunter.z - c.pos.z), 500, 0.05f);
  // A distance beyond the map keeps the hunter on it.
  Run("watch 0 300000");
  EXPECT_TRUE(devworld::IsOnMap(hunter.x, hunter.z)) << hunter.x << " " << hunter.z;
  // A reference outside the slots leaves the step idle.
  Run("watch -1");
  const float x = hunter.x;
  Step();
  EXPECT_EQ(hunter.x, x);
}

// The watched creature killed and its body cleared: the watch ends, and the
// hunter stays where he was rather than following the freed slot.
TEST_P(ScriptAiming, AClearedBodyEndsTheWatch) {
  Character& c = Living(species.prey, Ahead(2000));
  Living(species.prey, Ahead(4000));  // the table keeps its length
  Run("watch 0 500");
  const float x = hunter.x, y = hunter.y, z = hunter.z;
  c.health = 0;
  const std::string said = Run("clearbodies");
  ASSERT_FALSE(c.inUse);
  EXPECT_NE(said.find("veldrakken: watch: character 0 is gone; the watch ends\n"), std::string::npos) << said;
  EXPECT_EQ(hunter.x, x);
  EXPECT_EQ(hunter.y, y);
  EXPECT_EQ(hunter.z, z);
  Step();
  EXPECT_EQ(hunter.x, x);
  EXPECT_EQ(hunter.z, z);
}

TEST_P(ScriptAiming, AWatchedCreatureUnderTheHunter) {
  const struct {
    float dx;
    bool turns;
  } cases[] = {{1, true}, {0.5f, false}};
  for (const auto& k : cases) {
    cm().m_charactersCount = 0;
    HunterAt({kMid, kGround * 64.0f, -kMid});
    hunter.yaw = 0;
    Living(species.prey, {hunter.x + k.dx, hunter.y, hunter.z});
    Run("watch 0 500");
    EXPECT_EQ(hunter.x, kMid) << "it stays";
    EXPECT_EQ(hunter.z, -kMid);
    EXPECT_NEAR(hunter.yaw, k.turns ? 90 : 0, 1e-3f) << k.dx;
  }
}

TEST_P(ScriptAiming, AHitMapOfTheViewShowsTheCreaturesLastDigit) {
  LoadSampleModels();
  // Thirteen freed slots before it.
  for (int i = 0; i < 13; ++i) {
    Character& freed = Living(species.prey, {-10000000.0f, -10000000.0f, 10000000.0f});
    freed.inUse = false;
  }
  Living(species.prey, Ahead(1200));
  View(0, -8);
  const std::string path = dir / "hits.txt";
  const HitMap map = ReadHitMap(path, Run("hitmap " + path));
  ASSERT_EQ(map.rows.size(), 112u);
  for (const std::string& row : map.rows) ASSERT_EQ(row.size(), 200u);
  EXPECT_EQ(map.counts[0] + map.counts[1] + map.counts[2] + map.counts[3] + map.counts[4], 22400);
  EXPECT_GT(map.counts[4], 0);
  EXPECT_GT(map.counts[1], 0);
  bool digit = false, other = false;
  for (const std::string& row : map.rows)
    for (char ch : row) {
      digit |= ch == '3';
      other |= ch >= '0' && ch <= '9' && ch != '3';
    }
  EXPECT_TRUE(digit) << "character 13 as 3";
  EXPECT_FALSE(other);
  EXPECT_NE(map.rows[56].find('3'), std::string::npos) << "in the middle row";
  EXPECT_EQ(map.rows[111].find_first_not_of('t'), std::string::npos) << "the ground below";
}

TEST_P(ScriptAiming, AViewOfTheSkyIsAnEmptyHitMap) {
  View(0, 60);
  const std::string path = dir / "sky.txt";
  const HitMap map = ReadHitMap(path, Run("hitmap " + path + " 4000"));
  EXPECT_EQ(map.counts[0], 22400);
  ASSERT_EQ(map.rows.size(), 112u);
  for (const std::string& row : map.rows) EXPECT_EQ(row, std::string(200, '.'));
}

TEST_P(ScriptAiming, HitMapRefusalsWriteNoFile) {
  View(0, -8);
  for (const char* range : {"0", "-1", "19457", "nan", "inf"}) {
    const std::string path = dir / (std::string("map-") + range + ".txt");
    const std::string text = Run("hitmap " + path + " " + range);
    EXPECT_EQ(vktest::CountOf(text, "veldrakken: hitmap " + path + ": range "), 1) << text;
    EXPECT_NE(text.find(" is not above 0 and at most 19456\n"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(path)) << range;
  }
  const std::string unnamed = Run("hitmap");
  EXPECT_EQ(unnamed, "veldrakken: frame " + std::to_string(frame()) + ": hitmap: cannot use ''\n");
  // A matrix without an inverse: nothing at all.
  RenderPipeline::GetInstance()->viewProjection = Math::Matrix4x4{};
  for (float& v : RenderPipeline::GetInstance()->viewProjection.m) v = 0;
  const std::string path = dir / "flat.txt";
  EXPECT_EQ(Run("hitmap " + path), "");
  EXPECT_FALSE(std::filesystem::exists(path));
  // The full trace length is a range it takes.
  View(0, -8);
  EXPECT_NE(Run("hitmap " + path + " 19456"), "");
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_P(ScriptAiming, WatchAndLookAtBadInput) {
  Living(species.prey, Ahead(2000));
  const std::string text = Run("watch 0 nan");
  EXPECT_EQ(text, "veldrakken: frame " + std::to_string(frame()) + ": watch: cannot use '0 nan'\n");
  const float z = hunter.z;
  Step();
  EXPECT_EQ(hunter.z, z) << "nothing watched";
}

INSTANTIATE_TEST_SUITE_P(Games, ScriptAiming, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
