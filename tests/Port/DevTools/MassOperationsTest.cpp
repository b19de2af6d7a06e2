// Mass operations in either game (kill all, remove all), the new-hunt
// reset, the factors scripts set with numbers that are none, and the point
// in front of the hunter.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Support/ScriptHandlers.h"
#include "Support/TestSupport.h"

namespace {

// Calls the bulk and reset functions of devworld directly and compares the exact text they print
// with the state they leave in the characters and rows. Nearly all tests run no pass; the new-hunt
// one runs a single UpdateFights to show that nothing is left over to report. Captures are opened
// only around the call under test, because Possess and the like print lines of their own. The list
// order made by the Living calls matters, since it decides which slots can be given up.
class DevMass : public vktest::DevToolsWorld {};

// Covers four kinds of creature in one call: the living, which die; a body, which is not counted
// again; one that cannot die, which is removed and named apart from the count; and an empty list,
// which still reports 0.
TEST_P(DevMass, KillAllKillsTheLivingAndRemovesWhatCannotDie) {
  {
    vktest::StderrCapture none;
    devworld::KillAll();
    EXPECT_EQ(vktest::Said(none), "devworld: killed 0 creatures\n");
  }
  Character& a = Living(species.prey, Ahead(1000));
  Character& b = Living(species.predator, Ahead(1200));
  Character& body = Living(species.prey, Ahead(1400));
  body.health = 0;
  if (species.cannotDie >= 0) Living(species.cannotDie, Ahead(2000));
  // Planted so that the check below can show that a kill also sets the phase, here from -1 to 0,
  // and not the health alone.
  a.phase = -1;
  vktest::StderrCapture err;
  devworld::KillAll();
  EXPECT_EQ(vktest::Said(err), species.cannotDie >= 0
                            ? "devworld: killed 2 creatures (Brachiosaurus removed: it cannot die)\n"
                            : "devworld: killed 2 creatures\n");
  EXPECT_EQ(a.health, 0);
  EXPECT_EQ(a.phase, 0);
  EXPECT_EQ(b.health, 0);
  EXPECT_EQ(devworld::CountLivingCreatures(), 0);
}

// Creatures are known by index, so a slot can be dropped only when nothing behind it stays. With
// body, prey, predator the last two go and 1 is left; with prey, predator, body the count stays 3
// and the two removed ones keep their slots.
TEST_P(DevMass, RemoveAllShortensTheListOnlyAtItsEnd) {
  struct Case {
    const char* what;
    bool bodyFirst;  // a body at the front, the living behind it; else the reverse
    std::string line;
    int count;
  } cases[] = {
      {"the living at the end", true, "devworld: removed 2 creatures (1 characters left)\n", 1},
      {"a body at the end", false, "devworld: removed 2 creatures (3 characters left)\n", 3},
  };
  for (const Case& c : cases) {
    cm().m_charactersCount = 0;
    // Lets the rows follow the emptied list before the next case puts new creatures into the same
    // slots.
    devworld::SyncRows();
    if (c.bodyFirst) Living(species.prey, Ahead(900)).health = 0;
    Living(species.prey, Ahead(1000));
    Living(species.predator, Ahead(1100));
    if (!c.bodyFirst) Living(species.prey, Ahead(1200)).health = 0;
    vktest::StderrCapture err;
    devworld::RemoveAll();
    EXPECT_EQ(vktest::Said(err), c.line) << c.what;
    EXPECT_EQ(cm().m_charactersCount, c.count) << c.what;
    EXPECT_EQ(devworld::globals.syncedRowCount, c.count) << c.what;
  }
  // Looks at the state of the last case, where the body at the end kept the removed prey's slot 0
  // in the list.
  EXPECT_TRUE(devworld::Rows[0].removed) << "a removed row left behind";
}

TEST_P(DevMass, FactorsKeepTheirValueForBadIndexesAndNumbersThatAreNone) {
  Living(species.prey, Ahead(1000));
  // Neither call may write anything: one has a creature index out of range, the other a factor
  // number. Reading with the same bad values answers the neutral 1.
  devworld::SetFactor(5000, 0, 2);
  devworld::SetFactor(0, 4, 2);
  EXPECT_EQ(devworld::GetFactor(0, 4), 1.0f);
  EXPECT_EQ(devworld::GetFactor(5000, 0), 1.0f);
  // 2.5 differs from the default of 1, so the loop can tell a refused value from one that reset
  // the factor.
  devworld::SetFactor(0, 1, 2.5f);
  const struct {
    float value;
    const char* line;
  } none[] = {{std::numeric_limits<float>::quiet_NaN(), "devworld: turnSpeed: nan is not a usable number\n"},
              {std::numeric_limits<float>::infinity(), "devworld: turnSpeed: inf is not a usable number\n"},
              {-std::numeric_limits<float>::infinity(), "devworld: turnSpeed: -inf is not a usable number\n"}};
  for (const auto& n : none) {
    vktest::StderrCapture err;
    devworld::SetFactor(0, 1, n.value);
    const std::string text = vktest::Said(err);
    // The sign of a NaN may be printed.
    EXPECT_TRUE(text == n.line || text == "devworld: turnSpeed: -nan is not a usable number\n") << text;
    EXPECT_EQ(devworld::GetFactor(0, 1), 2.5f);
  }
  devworld::ResetScriptControl();
  EXPECT_EQ(devworld::GetFactor(0, 1), 1.0f);
}

// Unlike SetFights, which speaks only on a change, this one prints a line even when the state
// stays the same.
TEST_P(DevMass, TheFrozenToggleLogsEveryCall) {
  vktest::StderrCapture err;
  devworld::SetFrozen(false);
  devworld::SetFrozen(false);
  EXPECT_EQ(vktest::Said(err), "devworld: frozen off\ndevworld: frozen off\n");
}

TEST_P(DevMass, ANewHuntForgetsThePossessionSilently) {
  vktest::ScriptHandlers scripts;
  // The global starts out as nil in Lua, so the handler supplies the 0; the total then shows that
  // the reset raised the event exactly once.
  scripts.On("new_hunt", "hunts = (hunts or 0) + 1");
  Living(species.prey, Ahead(1000));
  devworld::SetTeam(0, 7);
  {
    vktest::StderrCapture quiet;
    ASSERT_TRUE(devworld::Possess(0));
  }
  // Opened after Possess, so the text covers only the reset and the pass after it. Both have to be
  // silent, without the unpossessed line that letting go normally prints.
  vktest::StderrCapture err;
  devworld::ResetForNewGame();
  devworld::UpdateFights();
  EXPECT_EQ(vktest::Said(err), "");
  EXPECT_EQ(devworld::GetPossessedCharacter(), -1);
  EXPECT_EQ(devworld::GetWatchedCharacter(), -1);
  EXPECT_EQ(devworld::GetTeam(0), 0);
  EXPECT_EQ(scripts.Number("hunts"), 1);
}

TEST_P(DevMass, ThePointInFrontOfTheHunterIsOnTheGround) {
  Raise(500, 520, 500, 520, 20);
  // At distance 0 the x and z are the hunter's own, while y comes from the terrain and not from
  // the height he stands at.
  const Math::Vector3 here = devworld::PointInFrontOfHunter(0);
  EXPECT_EQ(here.x, hunter.x);
  EXPECT_EQ(here.z, hunter.z);
  EXPECT_EQ(here.y, terrain().GetHeight(hunter.x, hunter.z));
  // Yaw is in degrees and the view runs along (sin yaw, -cos yaw), so 90 gives (1, 0): 1000 is
  // added to x and z stays, apart from float rounding.
  hunter.yaw = 90;
  const Math::Vector3 east = devworld::PointInFrontOfHunter(1000);
  EXPECT_NEAR(east.x, hunter.x + 1000, 1e-2f);
  EXPECT_NEAR(east.z, hunter.z, 1e-1f);
}

INSTANTIATE_TEST_SUITE_P(Games, DevMass, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
