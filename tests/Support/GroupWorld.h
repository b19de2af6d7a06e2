#pragma once
// The flat AI world with creature groups at rest: no group, no zone of a
// file or of the tests, the hunt's stage, a 60 Hz step, and a herd and a
// pack species of each game made plain (no model, a number of animations
// of one length, no sounds, a mass of 1) and put back afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Game/Game.h"
#include "Port/World/World3.h"
#include "Support/AiWorld.h"

namespace vktest {

struct GroupSpecies {
  int fernmoorHerd = 11;  // the herd's type in Fernmoor Chase
  int animations = 8;
  float animationLength = 1;
  float health = 20;
  std::uint32_t seed = 7;
};

class GroupWorldBase : public AiWorld, public ::testing::WithParamInterface<int> {
 protected:
  explicit GroupWorldBase(GroupSpecies species = {}) : species_(species) {}

  void SetUp() override {
    worldGame = GetParam();
    AiWorld::SetUp();
    world3::DisbandAllGroups();
    world3::RemoveFileZones();
    world3::RemoveZonesOfMod(-2);
    world3::SetSeed(species_.seed);
    HunterAt(Centre(20, 20));
    g_gameTimeStep = 1 / 60.0f;
    savedStage = Game::GetInstance()->currentStage;
    Game::GetInstance()->currentStage = kGameStageGame;
    herdType = GetParam() == 0 ? species_.fernmoorHerd : 107;
    packType = GetParam() == 0 ? 19 : 121;
    for (int type : {herdType, packType}) {
      saved.push_back(cm().m_characterInfos[type]);
      CharacterInfo& info = cm().m_characterInfos[type];
      info.modelIndex = -1;
      info.aniCount = species_.animations;
      info.mass = 1;
      info.health0 = species_.health;
      for (int a = 0; a < species_.animations; ++a) {
        info.animations[a].length = species_.animationLength;
        info.animSound[a] = -1;
      }
    }
  }
  void TearDown() override {
    world3::DisbandAllGroups();
    world3::RemoveFileZones();
    world3::RemoveZonesOfMod(-2);
    cm().m_characterInfos[herdType] = saved[0];
    cm().m_characterInfos[packType] = saved[1];
    Game::GetInstance()->currentStage = savedStage;
    g_gameTimeStep = 0;
    AiWorld::TearDown();
  }

  int herdType = 0, packType = 0;
  std::vector<CharacterInfo> saved;
  GameStage savedStage = kGameStageMenuMain;

 private:
  GroupSpecies species_;
};

}  // namespace vktest
