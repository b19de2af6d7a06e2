// Whole fights in either game: the AI pass run for 1200 frames of 1/60 s
// on the flat world from a fixed seed, the creatures moved by their own
// brains against the hunter decoy. A predator kills its prey, a pack
// surrounds its prey before it attacks, two teams of plant eaters find
// each other across the map, and factors too large for the map keep every
// creature on it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kFrames = 1200;

class FightSimulation : public vktest::DevToolsWorld {
 protected:
  void SetUp() override {
    DevToolsWorld::SetUp();
    Random_Seed(7);
    // The hunter far from the fights, out of every brain's way.
    HunterAt({kMid - 60000, kGround * 64.0f, -kMid + 60000});
  }
  // The pass for n frames; answers the tools' lines.
  std::string Run(int n, const std::function<void(int)>& after = {}) {
    vktest::StderrCapture err;
    for (int frame = 0; frame < n; ++frame) {
      UpdateAI();
      if (after) after(frame);
    }
    return vktest::Said(err);
  }
  void FightsOn() {
    vktest::StderrCapture quiet;
    devworld::SetFights(true);
  }
  static Math::Vector3 At(float x, float z) { return {kMid + x, kGround * 64.0f, -kMid + z}; }
  static std::string Name(int index) { return devworld::GetSpeciesDisplayName(cm().m_characters[index].cType); }
};

TEST_P(FightSimulation, APredatorKillsItsPrey) {
  Living(species.predator, At(0, 0), -1.5707964f);
  Character& prey = Living(species.prey, At(0, -2500), -1.5707964f);
  const float health = prey.health;
  FightsOn();
  const std::string said = Run(kFrames);
  const std::string p = Name(0) + " #0", q = Name(1) + " #1";
  const std::size_t hunts = said.find(p + " hunts " + q);
  const std::size_t attacks = said.find(p + " attacks " + q, hunts);
  const std::size_t bit = said.find(p + " bit " + q, attacks);
  const std::size_t killed = said.find(p + " killed " + q);
  ASSERT_NE(hunts, std::string::npos) << said << Name(0) << " " << Name(1) << " " << devworld::IsLivingCreature(0)
                                      << devworld::IsLivingCreature(1) << " " << devworld::Rows[0].target;
  ASSERT_NE(attacks, std::string::npos) << said;
  ASSERT_NE(killed, std::string::npos) << said;
  ASSERT_NE(bit, std::string::npos) << said;
  EXPECT_LT(bit, killed) << "hunts, attacks, bit, killed: " << said;
  EXPECT_LE(prey.health, 0);
  EXPECT_EQ(devworld::GetFightState(0).kills, 1);
  EXPECT_NEAR(devworld::GetFightState(1).taken, health, 1e-3f * health);
}

TEST_P(FightSimulation, APackReachesItsFlankPointsBeforeItAttacks) {
  Character& prey = Living(species.prey, At(0, 0), -1.5707964f);
  prey.health = 1e5f;  // it lives through the test
  for (int k = 0; k < 3; ++k) Living(species.pack, At(-800 + 800.0f * k, 5000), 1.5707964f);
  FightsOn();
  struct Hunter {
    bool flanked = false;
    Math::Vector3 point{0, 0, 0};
    bool attacked = false;
    bool reachedFirst = true;
  } pack[3];
  Run(kFrames, [&](int) {
    for (int k = 0; k < 3; ++k) {
      const devworld::CharacterRow& row = devworld::Rows[k + 1];
      Hunter& h = pack[k];
      if (row.fightMode == 3 && !h.flanked) {
        h.flanked = true;
        h.point = {row.flankPoint[0], row.flankPoint[1], row.flankPoint[2]};
      }
      if (row.attacking && row.attackTarget == 0 && !h.attacked) {
        h.attacked = true;
        h.reachedFirst = row.flankReached != 0;
      }
    }
  });
  int attackers = 0;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(pack[k].flanked);
    attackers += pack[k].attacked;
    EXPECT_TRUE(pack[k].reachedFirst);
    for (int j = 0; j < k; ++j) {
      EXPECT_GT(std::hypot(pack[k].point.x - pack[j].point.x, pack[k].point.z - pack[j].point.z), 100);
    }
  }
  EXPECT_GE(attackers, 1);
}

TEST_P(FightSimulation, TwoTeamsOfPlantEatersFindEachOtherAcrossTheMap) {
  const int prey = GetParam() == 1 ? 107 : species.prey;
  Living(prey, At(0, 0));
  Living(prey, At(300, 0));
  Living(prey, At(0, -20000));
  Living(prey, At(300, -20000));
  devworld::SetTeam(0, 1);
  devworld::SetTeam(1, 1);
  devworld::SetTeam(2, 2);
  devworld::SetTeam(3, 2);
  FightsOn();
  const std::string said = Run(kFrames);
  EXPECT_NE(said.find(" #0 (team 1) hunts "), std::string::npos) << said;
  EXPECT_NE(said.find(" #2 (team 2) hunts "), std::string::npos) << said;
  float dealt = 0;
  for (int i = 0; i < 4; ++i) {
    const int target = devworld::GetFightState(i).target;
    if (target >= 0) {
      EXPECT_NE(devworld::GetTeam(target), devworld::GetTeam(i)) << i;
    }
    dealt += devworld::GetFightState(i).dealt;
  }
  EXPECT_GT(dealt, 0) << said;
}

TEST_P(FightSimulation, HugeFactorsKeepEveryCreatureOnTheMap) {
  Living(species.predator, At(0, 0));
  Living(species.prey, At(0, -2500));
  Living(species.pack, At(2000, 0));
  Living(species.hornCharge, At(-2000, 0));
  Living(species.tailSwipe, At(0, 2000));
  for (int i = 0; i < cm().m_charactersCount; ++i)
    for (int k = 0; k < 3; ++k) devworld::SetFactor(i, k, 1e30f);
  FightsOn();
  Run(kFrames, [&](int frame) {
    for (int i = 0; i < cm().m_charactersCount; ++i) {
      const Character& c = cm().m_characters[i];
      // The living on the playable square; a body killed at its edge may
      // slide a little past it in its fall, still on the map.
      if (c.health > 0) {
        ASSERT_TRUE(devworld::IsOnMap(c.pos.x, c.pos.z)) << i << " frame " << frame << ": " << c.pos.x << " " << c.pos.z;
      } else {
        ASSERT_TRUE(c.pos.x > 0 && c.pos.x < 262144 && c.pos.z > -262144 && c.pos.z < 0)
            << i << " frame " << frame << ": " << c.pos.x << " " << c.pos.z;
      }
      ASSERT_TRUE(std::isfinite(c.pos.y) && std::isfinite(c.alpha) && std::isfinite(c.fTime)) << i;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Games, FightSimulation, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
