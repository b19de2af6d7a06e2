// The population rules' placement on the sample package's first map, both
// games, over many seeds: the sample mod's zones and rules, the ground, the
// lake and the objects of area1 as a hunt loads them, and beside them rules
// of the test: one in the lake's water, large groups on its shores and one
// kept near the hunter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "Port/Mods/Mods.h"
#include "Port/System/Paths.h"
#include "SamplePack.h"
#include "Support/PopulationWorld.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

constexpr std::uint32_t kSeeds = 1000;

class PopulationPlacement : public vktest::PopulationWorld {
 protected:
  void SetUp() override {
    PopulationWorld::SetUp();
    data_ = std::make_unique<vktest::SampleData>(GetParam());
    ASSERT_TRUE(data_->initialised());
    Terrain& t = terrain();
    t.SetMap("area1", 1);
    ASSERT_EQ(t.Load(0), 1.0f);
    ASSERT_EQ(t.Load(1), 1.0f);
    t.LoadRST("area1");
    // The middle start marker, in the camp.
    HunterAt(Centre(512, 512));
    ambient = GetParam() == 1 ? 107 : 7;
    CharacterInfo& info = cm().m_characterInfos[ambient];
    savedAmbient = info;
    info.modelIndex = 0;
    info.aniCount = 4;
    info.health0 = 10;

    Port::SetBasePathOverride(dir_.path() + "/app");
    std::string error;
    ASSERT_TRUE(samplepack::WriteModsFolder(dir_.path() + "/app/mods", &error)) << error;
    vktest::StderrCapture capture;
    Port::ScanMods();
    world3::LoadPopulationFiles();
    capture.Take();
  }
  void TearDown() override {
    Port::LoadedMods().clear();
    Port::SetBasePathOverride("");
    world3::RemoveFileZones();
    world3::RemoveZonesOfMod(-2);
    cm().m_characterInfos[ambient] = savedAmbient;
    PopulationWorld::TearDown();
  }

  // One creature as placed: its rule, type and point.
  struct Placed {
    std::string rule;
    int type;
    float x, z;
    bool operator==(const Placed& o) const { return rule == o.rule && type == o.type && x == o.x && z == o.z; }
  };
  // A group's centre as its line gives it.
  struct GroupCentre {
    std::string rule;
    float x, z;
  };

  // The new game's placement of the sample's herd and camp rules and of
  // the two rules of the test, with the seed; the log's centres in *centres.
  std::vector<Placed> Run(std::uint32_t seed, std::vector<GroupCentre>* centres) {
    world3::ClearPopulationMembers();
    world3::DisbandAllGroups();
    cm().m_charactersCount = 0;
    world3::SetSeed(seed);
    for (const char* id : {"sample-herd", "sample-camp", "wet", "near", "shore"}) {
      world3::Population* rule = world3::FindPopulation(id);
      EXPECT_NE(rule, nullptr) << id;
      if (rule) EXPECT_TRUE(world3::TakesPartInHunt(*rule)) << id;
    }
    vktest::StderrCapture capture;
    world3::PlaceHuntPopulations();
    const std::string err = capture.Take();
    for (const std::string& line : vktest::LinesWith(err, "world3: population ")) {
      if (line.find(" at ") == std::string::npos) continue;  // a group that found no place
      char id[64] = {}, source[32] = {}, name[64] = {};
      int count = 0;
      float x = 0, z = 0;
      if (std::sscanf(line.c_str(), "%63[^:]: %31s %d %63s at %f %f", id, source, &count, name, &x, &z) == 6) {
        if (centres) centres->push_back({id, x, z});
      } else {
        ADD_FAILURE() << seed << ": " << line;
      }
    }
    std::vector<Placed> out;
    for (const char* id : {"sample-herd", "sample-camp", "wet", "near", "shore"}) {
      const world3::Population* rule = world3::FindPopulation(id);
      if (!rule) continue;
      for (const world3::PopulationMember& m : rule->members) {
        const Character& c = cm().m_characters[m.character];
        out.push_back({id, c.cType, c.pos.x, c.pos.z});
      }
    }
    return out;
  }

  vktest::TempDir dir_;
  std::unique_ptr<vktest::SampleData> data_;
  int ambient = 7;
  CharacterInfo savedAmbient;
};

TEST_P(PopulationPlacement, OverManySeedsOnTheSampleMap) {
  // A water rule in the sample's lake, and one without zones kept within
  // reach of the hunter.
  world3::Population wet = Rule("wet", 1);
  wet.zones = {"lake"};
  wet.water = 2;
  wet.size = {2, 4};
  wet.minHunterDistance = 4000;
  world3::Population near = Rule("near", 1);
  near.groups = {1, 2};
  near.size = {1, 3};
  near.minHunterDistance = 6000;
  near.maxHunterDistance = 12000;
  // Large groups on the lake's shores, their followers' points often in
  // the water.
  const world3::Zone* lake = world3::FindZoneByName("lake");
  ASSERT_NE(lake, nullptr);
  world3::Zone shore;
  shore.name = "shore";
  shore.owner = 1;
  shore.x = lake->x;
  shore.z = lake->z;
  shore.radius = lake->radius + 3000;
  world3::AddZone(shore);
  world3::Population rocky = Rule("shore", 1);
  rocky.zones = {"shore"};
  rocky.size = {4, 8};
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  Add(wet);
  Add(near);
  Add(rocky);
  Game::GetInstance()->currentStage = kGameStageGame;

  const float hx = Game::GetInstance()->player->x, hz = Game::GetInstance()->player->z;
  std::map<std::string, int> perRule;
  for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
    std::vector<GroupCentre> centres;
    const std::vector<Placed> first = Run(seed, &centres);
    for (const Placed& p : first) {
      ++perRule[p.rule];
      EXPECT_TRUE(p.x > world3::kMapMin && p.x < world3::kMapMax && p.z > -world3::kMapMax &&
                  p.z < -world3::kMapMin)
          << seed << " " << p.rule << " " << p.x << " " << p.z;
      if (p.rule == "wet") {
        EXPECT_TRUE(world3::IsWaterAt(p.x, p.z)) << seed << " " << p.x << " " << p.z;
      } else {
        EXPECT_TRUE(IsGoodPlace(Math::Vector3{p.x, 0, p.z}, p.type)) << seed << " " << p.rule << " " << p.x << " " << p.z;
      }
    }
    for (const GroupCentre& c : centres) {
      const world3::Population& rule = *world3::FindPopulation(c.rule);
      const float d = std::hypot(c.x - hx, c.z - hz);
      EXPECT_GE(d, rule.minHunterDistance / 4) << seed << " " << c.rule;
      if (rule.maxHunterDistance > 0) EXPECT_LE(d, rule.maxHunterDistance + 0.5f) << seed << " " << c.rule;
      if (!rule.zones.empty()) {
        const world3::Zone* zone = world3::FindZoneByName(rule.zones[0]);
        ASSERT_NE(zone, nullptr);
        // The line gives the centre to the unit: at a water zone's shore
        // the point itself may lie half a unit away.
        bool inside = false;
        for (const float dx : {-0.5f, 0.0f, 0.5f}) {
          for (const float dz : {-0.5f, 0.0f, 0.5f}) inside = inside || zone->Contains(c.x + dx, c.z + dz, 0, false);
        }
        EXPECT_TRUE(inside) << seed << " " << c.rule << " " << c.x << " " << c.z;
      }
    }
    ASSERT_EQ(Run(seed, nullptr), first) << seed;
    if (HasFailure()) break;
  }
  // Every rule placed its creatures in most hunts: the herd its five, the
  // camp its three.
  EXPECT_GT(perRule["sample-herd"], 4 * static_cast<int>(kSeeds));
  EXPECT_GT(perRule["sample-camp"], 2 * static_cast<int>(kSeeds));
  EXPECT_GT(perRule["wet"], static_cast<int>(kSeeds));
  EXPECT_GT(perRule["near"], static_cast<int>(kSeeds));
  EXPECT_GT(perRule["shore"], 4 * static_cast<int>(kSeeds));

}

INSTANTIATE_TEST_SUITE_P(Games, PopulationPlacement, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
