// The fight pass in either game, frame by frame at 1/60 s with nothing
// moving unless a test moves it: fight modes cleared once when fights
// stop, a frozen world's standstill, lost and killed targets, the team
// rules and the team-less reach, stuck hunters, flight, cornering, the
// excluded species, and the views built on the rows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Support/TestSupport.h"

namespace {

// Steps devworld::UpdateFights by hand and checks two outputs against each other: the lines it
// prints and the fields of devworld::Rows. A test places creatures with Living, turns the fights
// on, then calls Frame or Frames, which hand back the text of those frames. Creature indexes
// follow the order of the Living calls, so the first one placed is #0 in the lines and row 0.
// Rows, globals and the character list are shared, so a test with several cases empties the list
// and calls ResetDevTools before each. Some tests write row fields directly to set up a state that
// the pass alone would take long to reach.
class DevFights : public vktest::DevToolsWorld {
 protected:
  // A prey that flees rather than stands: the second game's prey defends
  // itself, its pig does not.
  int Flighty() const { return GetParam() == 1 ? 107 : species.prey; }
  // One frame of the fight pass; answers the tools' lines.
  std::string Frame() {
    // The capture has to be open before the pass runs, or the lines of this frame would miss the
    // returned text.
    vktest::StderrCapture err;
    devworld::UpdateFights();
    return vktest::Said(err);
  }
  std::string Frames(int n, const std::function<void()>& each = {}) {
    std::string said;
    for (int k = 0; k < n; ++k) {
      // The callback runs before the pass, so a position it changes is the one this frame's
      // decisions see.
      if (each) each();
      said += Frame();
    }
    return said;
  }
  static std::string Name(int type) { return devworld::GetSpeciesDisplayName(type); }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search resumes one character after the last match, not after its end, so overlapping
    // matches count too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  void FightsOn() {
    // Swallows the line SetFights prints, so it never mixes with the text a test compares.
    vktest::StderrCapture quiet;
    devworld::SetFights(true);
  }
};

// Fights stay off in the first half, so the scripted attack is the sole reason for the pass to
// decide anything. Ending it with target -1 must clear both rows in the next frame.
TEST_P(DevFights, ModesAreClearedOnceWhenFightsStopAndFrozenStopsTheDecisions) {
  Living(species.predator, Ahead(1000));
  Living(Flighty(), Ahead(3000));
  // A scripted attack alone runs the pass.
  ASSERT_TRUE(devworld::ScriptAttack(0, 1));
  Frame();
  EXPECT_NE(devworld::Rows[0].fightMode, 0);
  EXPECT_EQ(devworld::Rows[1].fightMode, 4) << "the prey flees from its chaser";
  EXPECT_EQ(devworld::GetChaser(1), 0);
  devworld::ScriptAttack(0, -1);
  Frame();
  for (int i : {0, 1}) {
    EXPECT_EQ(devworld::Rows[i].fightMode, 0) << i;
    EXPECT_EQ(devworld::Rows[i].modeOpponent, -1) << i;
  }
  EXPECT_EQ(devworld::GetChaser(1), -1) << "no chaser while neither fights nor scripted attacks run";
  // A mode planted after the clearing frame shows that the clearing happens once: a pass that
  // cleared on every idle frame would put it back to 0.
  devworld::Rows[1].fightMode = 3;
  Frame();
  EXPECT_EQ(devworld::Rows[1].fightMode, 3) << "cleared once, later frames change nothing";
  devworld::Rows[1].fightMode = 0;

  // Frozen: no clock runs, no target changes, no mode is cleared; the
  // life-cycle pass still does.
  FightsOn();
  devworld::SetFrozen(true);
  devworld::CharacterRow& row = devworld::Rows[0];
  // Values that would visibly change if time ran: 30 frames are half a second, so a running
  // recoveryClock would fall from 1 to about 0.5. The jumpClock is the counter-check, since it
  // must fall even while frozen.
  row.recoveryClock = 1;
  row.fightMode = 2;
  row.jumpClock = 1;
  const std::string said = Frames(30);
  EXPECT_EQ(said, "");
  EXPECT_EQ(row.target, -1);
  EXPECT_EQ(row.recoveryClock, 1);
  EXPECT_EQ(row.fightMode, 2);
  EXPECT_LT(row.jumpClock, 1);
  devworld::SetFrozen(false);
  // One frame after the thaw is enough for a hunt to start.
  EXPECT_NE(Frame().find("hunts"), std::string::npos);
}

// Tells two ways of losing a target apart. A removed creature is replaced within the same frame,
// while a killed one, still in the list with health 0, costs the hunter a pause first.
TEST_P(DevFights, AGoneTargetIsReplacedAtOnceAKilledOneAfterAWait) {
  Living(species.predator, Ahead(1000));
  Living(Flighty(), Ahead(2000));
  Living(Flighty(), Ahead(4000));
  FightsOn();
  const std::string first = Frame();
  EXPECT_NE(first.find("#0 hunts " + Name(Flighty()) + " #1 (1000 away), first sighting"), std::string::npos) << first;
  ASSERT_EQ(devworld::Rows[0].target, 1);
  {
    // The inner braces close this capture before Frame opens its own, which keeps the removal's
    // line out of the text checked below.
    vktest::StderrCapture quiet;
    ASSERT_TRUE(devworld::RemoveCharacter(1, "script"));
  }
  const std::string gone = Frame();
  EXPECT_NE(gone.find(Name(species.predator) + " #0: target #1 is gone"), std::string::npos) << gone;
  // The newline in the pattern matters: it proves the line ends after the distance, without the
  // first sighting suffix. The distance is 4000 - 1000 = 3000.
  EXPECT_NE(gone.find("#0 hunts " + Name(Flighty()) + " #2 (3000 away)\n"), std::string::npos)
      << "the same frame, no first sighting again: " << gone;
  EXPECT_EQ(devworld::Rows[0].target, 2);

  // A kill: 1 s before the next search without a team, 0.3 s with one.
  struct Case {
    int team;
    // Bounds around the wait at 60 frames a second: 1 s is 60 frames, kept between 55 and 66, and
    // 0.3 s is 18 frames, kept between 15 and 22.
    int quiet, by;  // frames without a target, frames within which one is found
  } cases[] = {{0, 55, 66}, {1, 15, 22}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.team);
    // With the count back at 0 the next three creatures take indexes 0 to 2 again, which the
    // target checks rely on.
    cm().m_charactersCount = 0;
    ResetDevTools();
    Living(species.predator, Ahead(1000));
    Character& victim = Living(Flighty(), Ahead(2000));
    Living(Flighty(), Ahead(5000));
    if (k.team) {
      devworld::SetTeam(0, 1);
      devworld::SetTeam(1, 2);
      devworld::SetTeam(2, 2);
    }
    FightsOn();
    Frame();
    ASSERT_EQ(devworld::Rows[0].target, 1);
    victim.health = 0;
    const std::string dead = Frame();
    EXPECT_NE(dead.find("#0: target #1 is dead"), std::string::npos) << dead;
    // The frame that reported the death already counts as one without a target, so quiet - 1 more
    // complete the lower bound. The by - quiet frames after it reach the upper one: 1 + 54 + 11 =
    // 66 in the team-less case.
    EXPECT_EQ(Frames(k.quiet - 1).find("hunts"), std::string::npos);
    EXPECT_EQ(devworld::Rows[0].target, -1);
    const std::string later = Frames(k.by - k.quiet);
    EXPECT_NE(later.find("hunts"), std::string::npos) << later;
    EXPECT_EQ(devworld::Rows[0].target, 2);
  }
}

// A single frame decides each case, because a hunter without a target searches at once. The last
// two parts cover which kind of target is preferred, and a target whose team changes during the
// hunt.
TEST_P(DevFights, TeamsAndTheTeamlessReach) {
  struct Case {
    const char* what;
    int hunterTeam, preyTeam;
    float preyDistance;
    // -1 puts species.prey on both sides, so the hunter is a plant eater as well.
    int preyType;
    bool fights;
  };
  const Case cases[] = {
      {"a team-less predator leaves a prey with a team alone", 0, 1, 2000, Flighty(), false},
      {"team-mates never fight", 1, 1, 2000, Flighty(), false},
      {"teams fight at any distance", 1, 2, 100000, Flighty(), true},
      {"plant eaters of two teams fight", 1, 2, 100000, -1, true},
      {"a team-less prey within reach", 0, 0, 11999, Flighty(), true},
      {"a team-less prey at the reach", 0, 0, 12000, Flighty(), false},
      {"a flyer is never a target", 1, 2, 2000, species.flyer, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    cm().m_charactersCount = 0;
    ResetDevTools();
    const int hunterType = k.preyType == -1 ? species.prey : species.predator;
    // Starting 60000 to one side of the middle leaves room for the longest case: a prey 100000
    // away ends up 40000 on the other side.
    Living(hunterType, {kMid, kGround * 64.0f, -kMid + 60000});
    Living(k.preyType == -1 ? species.prey : k.preyType, {kMid, kGround * 64.0f, -kMid + 60000 - k.preyDistance});
    devworld::SetTeam(0, k.hunterTeam);
    devworld::SetTeam(1, k.preyTeam);
    FightsOn();
    Frame();
    EXPECT_EQ(devworld::Rows[0].target, k.fights ? 1 : -1);
  }

  // The prey first, the nearer predator only without one in reach.
  for (float preyDistance : {11999.0f, 12000.0f}) {
    cm().m_charactersCount = 0;
    ResetDevTools();
    Living(species.predator, {kMid, kGround * 64.0f, -kMid + 30000});
    Living(species.prey, {kMid, kGround * 64.0f, -kMid + 30000 - preyDistance});
    // Only 100 away, so distance alone would pick it in both rounds. At 11999 the prey must still
    // win; at 12000 it is out of reach and the choice falls to this one.
    Living(species.pack, {kMid + 100, kGround * 64.0f, -kMid + 30000});
    FightsOn();
    Frame();
    EXPECT_EQ(devworld::Rows[0].target, preyDistance < 12000 ? 1 : 2) << preyDistance;
  }

  // A target that joins a team is dropped.
  cm().m_charactersCount = 0;
  ResetDevTools();
  Living(species.predator, Ahead(1000));
  Living(species.prey, Ahead(2000));
  FightsOn();
  Frame();
  ASSERT_EQ(devworld::Rows[0].target, 1);
  // The hunter has no team, so the prey falls under the rule of the first case above. No other
  // creature is there to replace it, hence -1.
  devworld::SetTeam(1, 3);
  Frame();
  EXPECT_EQ(devworld::Rows[0].target, -1);
}

// No brain runs here, so the hunter stands still by itself and the pass takes it for stuck. Giving
// up bars this one prey for a while rather than ending the hunt for good.
TEST_P(DevFights, AStuckHunterGivesUpForFifteenSeconds) {
  Living(species.predator, Ahead(1000));
  Living(species.prey, Ahead(9000));
  FightsOn();
  const std::string first = Frame();
  ASSERT_EQ(devworld::Rows[0].target, 1) << first;
  devworld::Rows[0].roarClock = 0;  // its first sighting's roar, which this pass does not run
  // 185 frames are a little over 3 s, enough for one report and too short for a second hunt.
  const std::string said = Frames(185);
  EXPECT_EQ(Count(said, "is stuck"), 1) << said;
  EXPECT_NE(said.find(Name(species.predator) + " #0 is stuck, gives up on #1 for 15 s"), std::string::npos);
  EXPECT_EQ(devworld::Rows[0].target, -1);
  // 600 frames cover 10 s of the 15 s bar; the 300 after them complete it, and the same prey is
  // hunted again.
  EXPECT_EQ(Frames(60 * 10).find("hunts"), std::string::npos) << "no other creature to hunt, and not this one";
  EXPECT_NE(Frames(60 * 5).find("hunts"), std::string::npos);
  // One that moves is not stuck.
  float x = cm().m_characters[0].pos.x;
  // Two units a frame, 800 over the run, all sideways: movement itself keeps the hunter from being
  // called stuck, even though it does not close in on its prey.
  const std::string moving = Frames(400, [&] { cm().m_characters[0].pos.x = (x += 2); });
  EXPECT_EQ(moving.find("is stuck"), std::string::npos);
}

// Follows one prey through its whole cycle: flight, cornered, fighting back, watching, flight
// again. The frame counts sit just before and just after each limit, so changing one of them
// shifts all the later checks.
TEST_P(DevFights, PreyFleesIsCorneredFightsBackAndWaits) {
  // Chased from 5000: a silent flight, never cornered; the chaser moves
  // aside so that it is not stuck.
  Character& chaser = Living(species.predator, Ahead(5000));
  Living(Flighty(), Ahead(10000));
  FightsOn();
  float x = chaser.pos.x;
  // Holds x by reference, so the chaser carries on from where it was in each later call of Frames
  // instead of jumping back.
  const auto move = [&] { chaser.pos.x = (x += 2); };
  std::string said = Frames(600, move);
  const devworld::CharacterRow& prey = devworld::Rows[1];
  EXPECT_EQ(prey.fightMode, 4);
  EXPECT_EQ(prey.fleeing, 1);
  EXPECT_EQ(prey.nearThreat, 0);
  EXPECT_EQ(devworld::GetIntentName(1), std::string("flee"));
  EXPECT_EQ(said.find("flees"), std::string::npos) << said;
  EXPECT_EQ(said.find("cornered"), std::string::npos) << said;

  // Within 4096 and gaining nothing: cornered after 3 s, fights back for
  // 6 s, watches, and flees again once 9 s have passed.
  chaser.pos.z = cm().m_characters[1].pos.z + 2000;
  // The 3 s limit is 180 frames: after 179 nothing may be said, and two more pass it.
  said = Frames(179, move);
  EXPECT_EQ(said.find("cornered"), std::string::npos);
  EXPECT_EQ(prey.nearThreat, 1);
  said = Frames(2, move);
  EXPECT_NE(said.find(Name(Flighty()) + " #1 is cornered by #0, fights back"), std::string::npos) << said;
  EXPECT_EQ(prey.fleeing, 0);
  EXPECT_EQ(prey.corneredBy, 0);
  EXPECT_EQ(prey.fightMode, 2) << "a prey that does not defend itself charges";
  // 6 s are 360 frames. About 350 after being cornered the prey still charges, and 15 more take it
  // past the limit into watching.
  Frames(350, move);
  EXPECT_EQ(prey.fightMode, 2);
  Frames(15, move);
  EXPECT_EQ(prey.fightMode, 5) << "watching while it may not flee";
  EXPECT_EQ(prey.modeOpponent, 0);
  // 9 s are 540 frames counted from the cornering: 350 + 15 + 170 = 535 is still too early, and
  // the last 15 frames pass it.
  Frames(170, move);
  EXPECT_EQ(prey.fightMode, 5);
  said = Frames(15, move);
  EXPECT_EQ(prey.fightMode, 4);
  EXPECT_EQ(said.find("flees"), std::string::npos) << "not hurt: no line";
}

TEST_P(DevFights, ABadlyHurtPreySaysItFleesOnce) {
  Character& prey = Living(Flighty(), Ahead(6000));
  prey.health = 100;
  // Health is judged against the highest value seen, so this frame has to come before the drop: 30
  // of 100 reads as 30%, while a row that first saw 30 would have nothing higher to compare with.
  Frame();  // its highest health seen, fights off
  prey.health = 30;
  Living(species.predator, Ahead(1000));
  FightsOn();
  // Ten frames of the same flight must give one line, not ten.
  const std::string said = Frames(10);
  EXPECT_EQ(Count(said, "flees"), 1) << said;
  EXPECT_NE(said.find(Name(Flighty()) + " #0 flees from #1 (health 30%)"), std::string::npos) << said;
  EXPECT_EQ(devworld::Rows[0].nearThreat, 1) << "badly hurt: a near threat at any distance";
}

TEST_P(DevFights, FlyersAndTheUndyingNeverTakePart) {
  Living(species.predator, Ahead(1000));
  Living(species.flyer, Ahead(1500));
  if (species.cannotDie >= 0) Living(species.cannotDie, Ahead(1600));
  // Every creature gets a team of its own and the hunter gets 9, so the team rules would allow any
  // pairing. Only the exclusion of these species can keep the predator without a target.
  for (int i = 1; i < cm().m_charactersCount; ++i) devworld::SetTeam(i, i);
  devworld::SetTeam(0, 9);
  FightsOn();
  const std::string said = Frames(120);
  EXPECT_EQ(said.find("hunts"), std::string::npos) << said;
  for (int i = 0; i < cm().m_charactersCount; ++i) {
    EXPECT_EQ(devworld::Rows[i].target, -1) << i;
    EXPECT_EQ(devworld::Rows[i].fightMode, 0) << i;
    EXPECT_EQ(devworld::Rows[i].fleeing, 0) << i;
    EXPECT_FALSE(devworld::HasFightState(i)) << i;
  }
}

// The two attackers are themselves predators near the hunter, yet it first picks the prey 4000
// away. Their attacks are then written into the rows, which leaves the reaction of row 0 as the
// thing tested.
TEST_P(DevFights, AnOverwhelmedPredatorTurnsOnItsNearestAttacker) {
  Living(species.predator, Ahead(1000));
  Living(species.prey, Ahead(5000));
  Character& a = Living(species.predator, Ahead(1400));
  Living(species.predator, Ahead(1800));
  FightsOn();
  Frame();
  ASSERT_EQ(devworld::Rows[0].target, 1);
  for (int k : {2, 3}) {
    devworld::Rows[k].attacking = 1;
    devworld::Rows[k].attackTarget = 0;
    // A long duration, so that the planted attacks do not run out between the frames checked.
    devworld::Rows[k].attackDuration = 100;
  }
  // Equal scale makes each attacker count as a full opponent; the second half of the test lowers
  // it.
  a.scale = cm().m_characters[0].scale;
  Frame();
  // Attacker 2 stands 400 away and attacker 3 stands 800 away.
  EXPECT_EQ(devworld::Rows[0].fightBackTarget, 2) << "the nearer attacker";
  EXPECT_EQ(devworld::Rows[0].modeOpponent, 2);
  EXPECT_EQ(devworld::Rows[0].flankReached, 1);
  // One light attacker is not enough.
  devworld::Rows[3].attacking = 0;
  // Creature 2 still attacks, but alone and at half its scale, so the hunter returns to its prey
  // at index 1.
  a.scale *= 0.5f;
  Frame();
  EXPECT_EQ(devworld::Rows[0].modeOpponent, 1);
}

TEST_P(DevFights, SwitchAndViews) {
  Living(species.predator, Ahead(3000));
  Living(species.prey, Ahead(1000));
  // Gives the new creatures their rows first, since no pass has run and the fields below are
  // written directly.
  devworld::SyncRows();
  devworld::Rows[0].sighted = 1;
  vktest::StderrCapture err;
  devworld::SetFights(true);
  // The repeated calls must stay silent: the expected text holds one line for each real change,
  // not one for each call.
  devworld::SetFights(true);
  EXPECT_EQ(devworld::Rows[0].sighted, 0) << "the next choice is a first sighting again";
  devworld::SetFights(false);
  devworld::SetFights(false);
  EXPECT_EQ(vktest::Said(err), "devworld: fights on\ndevworld: fights off\n");

  // Indexed by fightMode. Both ends are null: 0 is no mode, and 6 lies past the last named one,
  // yet HasFightState still answers true for it.
  const char* const names[] = {nullptr, "attack", "charge", "flank", "flee", "watch", nullptr};
  for (int mode = 0; mode <= 6; ++mode) {
    devworld::Rows[1].fightMode = mode;
    const char* got = devworld::GetIntentName(1);
    if (names[mode]) {
      EXPECT_STREQ(got, names[mode]) << mode;
    } else {
      EXPECT_EQ(got, nullptr) << mode;
    }
    EXPECT_EQ(devworld::HasFightState(1), mode != 0) << mode;
  }
  devworld::Rows[1].fightMode = 0;
  // With the mode back at 0, drivingAI alone has to be enough for a fight state.
  devworld::Rows[1].drivingAI = 1;
  EXPECT_TRUE(devworld::HasFightState(1));
  EXPECT_FALSE(devworld::HasFightState(-1));
  EXPECT_FALSE(devworld::HasFightState(1024));
  EXPECT_EQ(devworld::GetIntentName(-1), nullptr);

  // At 2000 the body would sort between the two living ones, so a list of two proves it was
  // filtered out rather than cut off at the end.
  Living(species.prey, Ahead(2000)).health = 0;
  devworld::SyncRows();
  devworld::Rows[0].team = 2;
  devworld::Rows[0].target = 1;
  devworld::Rows[0].ramming = 1;
  const std::vector<devworld::LivingCreature> list = devworld::ListLivingCreatures();
  ASSERT_EQ(list.size(), 2u) << "the dead left out";
  EXPECT_EQ(list[0].index, 1) << "nearest first";
  EXPECT_FLOAT_EQ(list[0].distance, 1000);
  EXPECT_EQ(list[1].index, 0);
  EXPECT_EQ(list[1].type, species.predator);
  EXPECT_EQ(list[1].team, 2);
  EXPECT_EQ(list[1].target, 1);
  EXPECT_TRUE(list[1].attacking) << "ramming counts";
  // Without a player there is nothing to measure from, and the list must still come back, with
  // distance 0. Game is one shared instance, so the pointer is restored afterwards.
  Game::GetInstance()->player = nullptr;
  EXPECT_EQ(devworld::ListLivingCreatures()[0].distance, 0) << "no hunter";
  Game::GetInstance()->player = &hunter;
}

// Runs each test once for every entry of kGames; GetParam is that entry, and 1 selects the second
// game's species where they differ.
INSTANTIATE_TEST_SUITE_P(Games, DevFights, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
