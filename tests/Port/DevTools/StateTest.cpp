// The developer tools' state in either game: rows that follow the creature
// slots, the getters' answers for indexes outside them, the living-creature
// test, the toggles and their lines, the possession input, and the frame's
// life-cycle pass with its death and body events.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Support/ScriptHandlers.h"
#include "Support/TestSupport.h"

namespace {

// Sets up creature slots by hand, then asks the devworld getters or runs the per-frame pass and
// checks what the tools say about those slots. The tools keep a row beside each character slot,
// and that row must not outlive the creature it was written for. UpdateFights is the call that
// turns changes in the slots into log lines, script events and a refilled hunter, so those tests
// change the state first, run the pass and then look. Literal indexes follow the order of the
// Living calls.
class DevState : public vktest::DevToolsWorld {};

TEST_P(DevState, RowsFollowTheSlotsTheyBelongTo) {
  Character& a = Living(species.prey, Ahead(1000));
  Living(species.prey, Ahead(1200));
  devworld::SetTeam(0, 4);
  devworld::SetTeam(1, 5);
  devworld::Rows[0].target = 1;
  ASSERT_EQ(devworld::GetTeam(0), 4);
  // The game fills slot 0 with another species: its row reads as new.
  a.cType = species.predator;
  // SyncRows is not called between the change of type and this read, so the getter itself has to
  // notice that the row belongs to another species.
  EXPECT_EQ(devworld::GetTeam(0), 0);
  EXPECT_EQ(devworld::GetFightState(0).target, -1);
  // A slot past the count and filled again later starts from the defaults.
  cm().m_charactersCount = 1;
  // Slot 1 holds the same species before and after, so its type cannot give the stale row away;
  // this sync, made while the count is 1, is what drops team 5.
  devworld::SyncRows();
  cm().m_charactersCount = 2;
  EXPECT_EQ(devworld::GetTeam(1), 0);
}

TEST_P(DevState, IndexesOutsideTheSlotsGiveTheNeutralAnswers) {
  Living(species.prey, Ahead(1000));
  devworld::SetTeam(0, 3);
  // Outside the slots the answers are the defaults of a creature no tool has touched: AI on, not
  // script controlled, allowed to kill the hunter, team 0 and no target.
  struct Case {
    const char* what;
    bool got, expected;
  } cases[] = {
      {"GetTeam(-1) is 0", devworld::GetTeam(-1) == 0, true},
      {"GetTeam(count) is 0", devworld::GetTeam(1) == 0, true},
      {"IsAIOn(5000)", devworld::IsAIOn(5000), true},
      {"IsScriptControlled(5000)", devworld::IsScriptControlled(5000), false},
      {"CanKillHunter(-1)", devworld::CanKillHunter(-1), true},
      {"CanKillHunter(1024)", devworld::CanKillHunter(1024), true},
      {"GetFightState(-1) is empty", devworld::GetFightState(-1).target == -1 && devworld::GetFightState(-1).team == 0,
       true},
      {"IsLivingCreature(1)", devworld::IsLivingCreature(1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // Setters outside the rows change nothing and do not fault.
  devworld::SetKiller(5000, 1);
  devworld::SetCanKillHunter(5000, false);
  devworld::SetAIOn(-1, false);
  devworld::SetTeam(7, 9);
  EXPECT_EQ(devworld::GetTeam(0), 3);
}

TEST_P(DevState, ALivingCreatureIsInUseAliveNoHunterAndNotRemoved) {
  struct Case {
    const char* what;
    int type;
    float health;
    bool inUse;
    int flags;
    bool removed;
    bool living;
  };
  // A vector, since one row is added for one game. Living fills the slots in table order, so row i
  // is slot i, and each row after the first breaks a single condition.
  std::vector<Case> cases = {
      {"a creature", species.prey, 10, true, 0, false, true},
      {"the hunter's own type", 6, 100, true, 0, false, false},
      {"health exactly 0", species.prey, 0, true, 0, false, false},
      {"removed with health", species.prey, 10, true, 0, true, false},
      {"a body the game no longer animates", species.prey, 10, true, 255, false, false},
      {"not in use", species.prey, 10, false, 0, false, false},
  };
  if (GetParam() == 1) cases.push_back({"a peer's hunter", 40, 100, true, 0, false, false});
  for (const Case& k : cases) {
    Character& c = Living(k.type, Ahead(1000));
    c.health = k.health;
    c.inUse = k.inUse;
    c.flags = k.flags;
    // The sync comes first because it starts the row of a newly filled slot from the defaults; a
    // removed mark set before it would be lost.
    devworld::SyncRows();
    devworld::Rows[Index(c)].removed = k.removed;
  }
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(devworld::IsLivingCreature(static_cast<int>(i)), cases[i].living) << cases[i].what;
  EXPECT_EQ(devworld::CountLivingCreatures(), 1);
}

TEST_P(DevState, TogglesLogEverySetAndTheResetOnlyWhatWasOn) {
  vktest::StderrCapture twice;
  devworld::SetGodMode(true);
  devworld::SetGodMode(true);
  EXPECT_EQ(vktest::CountOf(vktest::Said(twice), "devworld: god mode on\n"), 2);

  // Turned off by hand, so ResetTools finds nothing on and has to stay silent.
  devworld::SetGodMode(false);
  {
    vktest::StderrCapture nothing;
    devworld::ResetTools();
    EXPECT_EQ(vktest::Said(nothing), "") << "everything was off";
  }
  devworld::SetInvisible(true);
  devworld::SetFrozen(true);
  devworld::SetFights(true);
  // The reset restores the watch settings too, to -1 and 1500, but without a line of their own.
  devworld::SetWatchedCharacter(0);
  devworld::SetWatchDistance(700);
  vktest::StderrCapture reset;
  devworld::ResetTools();
  EXPECT_EQ(vktest::Said(reset), "devworld: invisible off\ndevworld: frozen off\ndevworld: fights off\n");
  EXPECT_FALSE(devworld::IsInvisible() || devworld::IsFrozen() || devworld::AreFightsOn());
  EXPECT_EQ(devworld::GetWatchedCharacter(), -1);
  EXPECT_EQ(devworld::GetWatchDistance(), 1500);
  EXPECT_TRUE(devworld::IsHunterHidden() == false);
}

TEST_P(DevState, ThePossessionInputIsAWordOfFourBytes) {
  EXPECT_TRUE(devworld::SetPossessionInput(true, false, false, true, false, true));
  // The first four flags fill one byte each: with the first and fourth true, bytes 0 and 3 are 1,
  // and with the second and third true, as in the next call, bytes 1 and 2 are. The last two, run
  // and jump, have fields of their own and leave the word alone.
  EXPECT_EQ(devworld::globals.possessionInput, 0x01000001u);
  EXPECT_EQ(devworld::globals.possessionJump, 1);
  EXPECT_EQ(devworld::globals.possessionRun, 0);
  EXPECT_FALSE(devworld::SetPossessionInput(false, true, true, false, true, false));
  EXPECT_EQ(devworld::globals.possessionInput, 0x00010100u);
  // An attack is asked for only while a creature is possessed.
  devworld::RequestPossessedAttack();
  EXPECT_EQ(devworld::globals.attackRequest, 0);
  Living(species.prey, Ahead(1000));
  ASSERT_TRUE(devworld::Possess(0));
  devworld::RequestPossessedAttack();
  EXPECT_EQ(devworld::globals.attackRequest, 1);
  // Invisibility is not switched on in this test, so possession alone hides the hunter.
  EXPECT_TRUE(devworld::IsHunterHidden());
}

TEST_P(DevState, GodModeAndPossessionHoldTheLivingHunterWhole) {
  Living(species.prey, Ahead(1000));
  hunter.health = 40;
  devworld::UpdateFights();
  EXPECT_EQ(hunter.health, 40) << "no tool is on";
  devworld::SetGodMode(true);
  devworld::UpdateFights();
  EXPECT_EQ(hunter.health, devworld::kFullHunterHealth);
  // God mode is still on here: the refill applies to a health above 0, so it cannot bring back a
  // hunter who has died.
  hunter.health = 0;
  devworld::UpdateFights();
  EXPECT_EQ(hunter.health, 0) << "a dead hunter stays dead";
  // Off again, so that possession alone explains the refill from 12 below.
  devworld::SetGodMode(false);
  hunter.health = 12;
  ASSERT_TRUE(devworld::Possess(0));
  devworld::UpdateFights();
  EXPECT_EQ(hunter.health, devworld::kFullHunterHealth);
}

TEST_P(DevState, ThePossessedCreaturesDeathEndsThePossession) {
  Character& c = Living(species.prey, Ahead(1000));
  ASSERT_TRUE(devworld::Possess(0));
  EXPECT_EQ(devworld::GetWatchedCharacter(), 0) << "the possessed creature is watched";
  devworld::UpdateFights();
  ASSERT_EQ(devworld::GetPossessedCharacter(), 0);
  c.health = 0;
  vktest::StderrCapture err;
  devworld::UpdateFights();
  const std::string text = vktest::Said(err);
  EXPECT_EQ(vktest::CountOf(text, "devworld: the possessed creature #0 died\n"), 1) << text;
  EXPECT_EQ(vktest::CountOf(text, "devworld: unpossessed " + devworld::DescribeSpecies(species.prey) + " #0\n"), 1)
      << text;
  EXPECT_EQ(devworld::GetPossessedCharacter(), -1);
  EXPECT_EQ(devworld::GetWatchedCharacter(), -1);
  EXPECT_EQ(c.tgx, c.pos.x);
  // Unpossessing again says nothing.
  vktest::StderrCapture again;
  devworld::Unpossess();
  EXPECT_EQ(vktest::Said(again), "");
}

// Each death and each vanished body reaches the scripts once, with the
// killer the tools were told of, and the slot reads as in use during the
// body's event.
TEST_P(DevState, DeathsAndVanishedBodiesAreReportedOnce) {
  std::vector<std::string> events;
  vktest::ScriptHandlers scripts;
  // Makes one handler per event name. The handler holds events by reference, so the vector is
  // declared before scripts and outlives it.
  auto record = [&events](const char* name) {
    return [&events, name](lua_State* L) {
      std::string e = std::string(name) + " " + std::to_string(static_cast<int>(vktest::EventField(L, "creature")));
      if (std::string(name) == "death") {
        e += " " + vktest::EventText(L, "cause");
        // lua_getfield leaves a value on the stack, nil included, and the pop puts the event table
        // back on top for the next read. With no killer in the event, the entry gets no "by" part.
        lua_getfield(L, -1, "killer");
        const bool byCreature = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (byCreature) e += " by " + std::to_string(static_cast<int>(vktest::EventField(L, "killer")));
      } else {
        e += " " + vktest::EventText(L, "reason");
      }
      events.push_back(e);
    };
  };
  scripts.On("death", record("death"));
  scripts.On("body_removed", record("body_removed"));
  scripts.On("despawn", record("despawn"));

  // The order gives the indexes in the expected events: bitten 0, shot 1, taken 2, wanderer 3, the
  // predator that serves as killer 4, removed 5.
  Character& bitten = Living(species.prey, Ahead(1000));
  Character& shot = Living(species.prey, Ahead(1200));
  Character& taken = Living(species.prey, Ahead(1400));
  Character& wanderer = Living(species.prey, Ahead(1600));
  Living(species.predator, Ahead(1800));
  Character& removed = Living(species.prey, Ahead(2000));
  devworld::UpdateFights();
  ASSERT_TRUE(events.empty());

  // The cause follows from what SetKiller was told: slot index 4 gives "creature by 4", -1 gives
  // "hunter", and slot 2, for which there is no call, gives "unknown".
  devworld::SetKiller(0, 4);
  bitten.health = 0;
  devworld::SetKiller(1, -1);
  shot.health = 0;
  taken.health = 0;
  devworld::UpdateFights();
  devworld::UpdateFights();
  EXPECT_EQ(events, (std::vector<std::string>{"death 0 creature by 4", "death 1 hunter", "death 2 unknown"}));

  // The drop ship takes one body away; another slot is freed by the game;
  // the tools' own removal reports itself and is not reported again.
  events.clear();
  taken.inUse = false;
  // A body that loses inUse with flags 255 is reported as taken by the ship; wanderer was alive
  // and merely freed, so it comes out as a despawn with the reason "game".
  taken.flags = 255;
  wanderer.inUse = false;
  ASSERT_TRUE(devworld::RemoveCharacter(Index(removed), "script"));
  ASSERT_EQ(events, (std::vector<std::string>{"despawn 5 script"}));
  events.clear();
  devworld::UpdateFights();
  devworld::UpdateFights();
  EXPECT_EQ(events, (std::vector<std::string>{"body_removed 2 ship", "despawn 3 game"}));
  EXPECT_FALSE(taken.inUse) << "in use only during the event";
  EXPECT_FALSE(wanderer.inUse);
}

INSTANTIATE_TEST_SUITE_P(Games, DevState, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
