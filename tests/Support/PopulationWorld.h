#pragma once
// The flat world of the population tests: a running hunt with the hunter
// in the middle of the map, an empty registry, one loaded species of the
// game (parasaurolophus, deer) and script handlers in the runtime's place.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Menu/Menu.h"
#include "Port/World/World3.h"
#include "Support/AiWorld.h"
#include "Support/ScriptHandlers.h"

namespace vktest {

class PopulationWorld : public vktest::AiWorld, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    worldGame = GetParam();
    AiWorld::SetUp();
    Clear();
    world3::SetSeed(11);
    savedStage = Game::GetInstance()->currentStage;
    Game::GetInstance()->currentStage = kGameStageGame;
    savedArea = g_selectedArea;
    g_selectedArea = 0;
    terrain().m_timeOfDay = 1;
    HunterAt(Centre(512, 512));
    type = GetParam() == 1 ? 121 : 16;
    species = GetParam() == 1 ? "deer" : "parasaurolophus";
    CharacterInfo& info = cm().m_characterInfos[type];
    savedInfo = info;
    info.modelIndex = 0;
    info.aniCount = 4;
    info.health0 = 10;
    scripts = std::make_unique<vktest::ScriptHandlers>();
  }
  void TearDown() override {
    scripts.reset();
    Clear();
    cm().m_characterInfos[type] = savedInfo;
    g_selectedArea = savedArea;
    g_gameTimeStep = 0;
    Game::GetInstance()->currentStage = savedStage;
    AiWorld::TearDown();
  }
  static void Clear() {
    world3::RemovePopulationsOfMod(-2);
    world3::WithdrawFilePopulations();
    world3::ClearPopulationMembers();
    world3::DisbandAllGroups();
    world3::SelectHuntPopulations();  // clears the replaced species
  }
  world3::Population Rule(const std::string& id, int owner = -1) const {
    world3::Population rule;
    rule.id = id;
    rule.ownerMod = owner;
    rule.species = species;
    rule.minHunterDistance = 0;
    return rule;
  }
  static world3::Population* Add(const world3::Population& rule) {
    std::string warning;
    EXPECT_TRUE(world3::AddPopulation(rule, warning)) << warning;
    return world3::FindPopulation(rule.id.empty() ? "" : rule.id);
  }
  // Bookkeeping rounds of 0.25 s.
  static void Rounds(int n) {
    g_gameTimeStep = 0.25f;
    for (int i = 0; i < n; ++i) world3::UpdatePopulations();
    g_gameTimeStep = 0;
  }
  // Handlers that write every population_changed as
  // "<rule> <reason> <change> <count> <creature or ->".
  void RecordChanges() {
    scripts->On("population_changed", [this](lua_State* L) {
      std::string line = vktest::EventText(L, "rule") + " " + vktest::EventText(L, "reason") + " " +
                         std::to_string(static_cast<int>(vktest::EventField(L, "change"))) + " " +
                         std::to_string(static_cast<int>(vktest::EventField(L, "count")));
      lua_getfield(L, -1, "creature");
      line += lua_isnil(L, -1) ? " -" : " " + std::to_string(static_cast<int>(vktest::EventField(L, "creature")));
      lua_pop(L, 1);
      changes.push_back(line);
    });
  }

  std::unique_ptr<vktest::ScriptHandlers> scripts;
  std::vector<std::string> changes;
  GameStage savedStage = kGameStageMenuMain;
  std::int32_t savedArea = 0;
  int type = 16;
  std::string species;
  CharacterInfo savedInfo;
};

}  // namespace vktest
