// The hunt's libraries in a hunt on the flat world, both games: the
// equipment switches, the hunt library with its rules and balance values,
// and the hunter's weapon slots; each against what it reads and writes in
// the game, and outside a hunt.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Application.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Creatures.h"
#include "Port/Scripts/Runtime.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Support/TestSupport.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class HuntLibraries : public scripttest::ScriptConsoleWorld {
 protected:
  void BeforeScripts() override { Content::BuildBuiltins(); }
  void TearDown() override {
    Game::GetInstance()->currentStage = kGameStageGame;
    ScriptConsoleWorld::TearDown();
  }

  // The stop with the program running, so that the undo writes back; the
  // scripts start again for the tear-down.
  static void StopAndUndo() {
    Application::Create();
    scripttest::StopQuietly();
    Application::Destroy();
    scripttest::StartQuietly();
  }
  // Each code's answer, or its error, holds the text.
  void ExpectAll(const std::vector<std::pair<std::string, std::string>>& cases) {
    for (const auto& [code, part] : cases) {
      const std::string got = Lua(code);
      EXPECT_TRUE(Contains(got, part)) << code << " gave: " << got;
    }
  }
  static void LeaveHunt() { Game::GetInstance()->currentStage = kGameStageMenuMain; }
};

TEST_P(HuntLibraries, EquipmentSwitchesInAndOutOfAHunt) {
  hunter.camouflage = 0;
  hunter.radar = 1;
  hunter.observer = 0;
  EXPECT_EQ(Lua("return equipment.camouflage(true), equipment.camouflage()"), "true\ttrue");
  EXPECT_EQ(hunter.camouflage, 1);
  // Any value by its truth: 0 is true in Lua, nil false.
  EXPECT_EQ(Lua("return equipment.radar(nil), equipment.scent(0), equipment.observer()"), "false\ttrue\tfalse");
  EXPECT_EQ(hunter.radar, 0);
  EXPECT_EQ(hunter.scent, 1);
  EXPECT_EQ(Lua("return equipment.tranquilizer(1), equipment.binoculars(false)"), "true\tfalse");

  LeaveHunt();
  EXPECT_EQ(Lua("return select('#', equipment.radar()) + select('#', equipment.observer())"), "0");
  EXPECT_EQ(Lua("equipment.radar(false)"), "not in a hunt (test game.inHunt() first)");
  EXPECT_EQ(hunter.radar, 0);
  // The hunter gone is outside a hunt too.
  Game::GetInstance()->currentStage = kGameStageGame;
  Game::GetInstance()->player = nullptr;
  EXPECT_EQ(Lua("equipment.camouflage(false)"), "not in a hunt (test game.inHunt() first)");
  Game::GetInstance()->player = &hunter;
  EXPECT_EQ(hunter.camouflage, 1);
}

INSTANTIATE_TEST_SUITE_P(Games, HuntLibraries, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
