// The test script's creature and hunter commands in either game: where
// "spawn", "spawnnear" and "summon" put creatures, the last and previous
// spawned, freezing and alerting, the lines that show the world, and each
// line for bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Support/TestSupport.h"

namespace {

// Single precision is enough: the headings it is compared with are floats, checked to within 1e-4.
constexpr float kPi = 3.14159265f;

// The tests send command lines through Run and then compare the returned text and the state of the
// world.
class ScriptCreatures : public vktest::DriverWorld {
 protected:
  // Returns a reference into the character table, not a copy, so a slot held across a command
  // shows what that command changed.
  const Character& Slot(int i) const { return cm().m_characters[i]; }
  std::string Type(int type) const { return std::to_string(type); }
};

// 2500 ahead facing the hunter, 300 aside along (cos a, sin a), for
// headings north and east.
TEST_P(ScriptCreatures, SpawnPutsTheCreatureAheadFacingTheHunter) {
  // At yaw 0 ahead is -z and aside is +x; at yaw 90 ahead is +x and aside is +z. That makes " 1000
  // 300" at yaw 90 land at dx 1000, dz 300. A facing of 0 marks the cases without a fixed heading
  // to check.
  const struct {
    float yaw;
    const char* args;
    float dx, dz, facing;
  } cases[] = {
      {0, "", 0, -2500, kPi / 2},
      {0, " 2500 300", 300, -2500, 0},
      {90, "", 2500, 0, kPi},
      {90, " 1000 300", 1000, 300, 0},
  };
  for (const auto& c : cases) {
    hunter.yaw = c.yaw;
    // Without arguments the creature goes 2500 ahead and 0 aside, as the first and third cases
    // expect.
    const std::string text = Run("spawn " + Type(species.prey) + c.args);
    ASSERT_EQ(vktest::CountOf(text, "devworld: spawned "), 1) << text;
    const Character& s = Slot(script.ResolveCharacter("last"));
    EXPECT_NEAR(s.pos.x - hunter.x, c.dx, 0.05f) << c.yaw << c.args;
    EXPECT_NEAR(s.pos.z - hunter.z, c.dz, 0.05f) << c.yaw << c.args;
    // A creature's alpha is measured from +x towards +z. One standing 2500 ahead at yaw 0 has the
    // hunter at +2500 in z, and atan2(2500, 0) is half of pi, the value in the first case.
    const float facing = std::atan2(hunter.z - s.pos.z, hunter.x - s.pos.x);
    // Headings that differ by a full turn are the same, and atan2 can give -pi where alpha holds
    // pi. The remainder folds the difference into -pi to pi, so such pairs compare as 0.
    EXPECT_NEAR(std::remainder(s.alpha - facing, 2 * kPi), 0, 1e-4f) << "towards the hunter";
    if (c.facing != 0) {
      EXPECT_NEAR(std::remainder(s.alpha - c.facing, 2 * kPi), 0, 1e-4f);
    }
  }
}

TEST_P(ScriptCreatures, SpawnNearGoesAcrossTheLineOfSight) {
  const Character& far = Living(species.prey, Ahead(2500));
  Living(species.prey, {hunter.x, hunter.y, hunter.z});  // on the hunter's own spot
  const std::string pack = Type(species.pack);
  Run("spawnnear " + pack + " 0");
  const Character& beside = Slot(script.ResolveCharacter("last"));
  // The default distance is 1500, scaled by the length of the line from the hunter over that
  // length plus one: 1500 * 2500 / 2501 is about 1499.4. The tolerance of 0.5 is tight enough that
  // a plain 1500 would fail.
  EXPECT_NEAR(std::hypot(beside.pos.x - far.pos.x, beside.pos.z - far.pos.z), 1500 * 2500 / 2501.0f, 0.5f);
  EXPECT_NEAR(beside.pos.z, far.pos.z, 0.05f) << "across the line from the hunter";
  EXPECT_NEAR(std::remainder(beside.alpha - std::atan2(far.pos.z - beside.pos.z, far.pos.x - beside.pos.x), 2 * kPi),
              0, 1e-4f)
      << "facing it";
  // Character 1 stands where the hunter does, so there is no line to go across. The 700 then adds
  // nothing, and the creature must appear exactly on that spot with usable coordinates.
  const std::string own = Run("spawnnear " + pack + " 1 700");
  ASSERT_EQ(vktest::CountOf(own, "devworld: spawned "), 1) << own;
  const Character& there = Slot(script.ResolveCharacter("last"));
  EXPECT_EQ(there.pos.x, hunter.x);
  EXPECT_EQ(there.pos.z, hunter.z);
}

TEST_P(ScriptCreatures, LastAndPreviousFollowTheSpawnsThatWorked) {
  Run("spawn " + Type(species.prey));
  Run("spawn " + Type(species.predator) + " 3000");
  // The refused spawn comes last on purpose: it must move neither reference, so "last" stays at
  // slot 1 and "prev" at slot 0.
  const std::string failed = Run("spawn 13");
  EXPECT_EQ(failed, "devworld: spawn: 13 is not a creature species\n");
  EXPECT_EQ(script.ResolveCharacter("last"), 1);
  EXPECT_EQ(script.ResolveCharacter("prev"), 0);
  const std::string line = Run("character last");
  EXPECT_EQ(vktest::CountOf(line, "veldrakken: frame " + std::to_string(frame()) + ": character 1 " +
                                      devworld::DescribeSpecies(species.predator) + " (type " +
                                      Type(species.predator) + ") health "),
            1)
      << line;
  EXPECT_NE(line.find(" shown 1 pos "), std::string::npos) << line;
}

TEST_P(ScriptCreatures, SummonBringsTheNearestHuntableCreature) {
  EXPECT_EQ(Run("summon"), "") << "nothing to summon";
  // The ambient creature is the closest, but it is not huntable and must be passed over. Of the
  // two prey, slot 2 at 3000 beats slot 1 at 4000 although it comes later in the table.
  Living(species.ambient, Ahead(500));
  Living(species.prey, Ahead(4000));
  Living(species.prey, Ahead(3000));
  const std::string text = Run("summon 1000");
  const Character& s = Slot(2);
  EXPECT_NEAR(s.pos.z, hunter.z - 1000, 0.05f);
  EXPECT_NEAR(s.pos.x, hunter.x, 0.05f);
  char line[160];
  // The position is read from the slot after the command has run, so the line must report where
  // the creature ended up, not where it came from.
  std::snprintf(line, sizeof line, "veldrakken: summoned character 2 (type %d) to %.1f %.1f %.1f\n", species.prey,
                s.pos.x, s.pos.y, s.pos.z);
  EXPECT_EQ(text, line);
}

TEST_P(ScriptCreatures, FreezeHoldsHuntableCreaturesUntilReleased) {
  Character& prey = Living(species.prey, Ahead(2000));
  Character& ambient = Living(species.ambient, Ahead(2100));
  Character& dying = Living(species.prey, Ahead(2200));
  // Two, not three: the prey and the one about to die are huntable and alive at this point, the
  // ambient creature is not huntable.
  EXPECT_EQ(Run("freeze"), "veldrakken: froze 2 characters\n");
  // A copy by value, since prey.pos itself is about to be moved.
  const Math::Vector3 held = prey.pos;
  prey.pos.x += 300;
  prey.alpha = 2;
  ambient.pos.x += 300;
  // The hold works by putting position and heading back on each step, so a change made between
  // steps lasts until the next one.
  Step();
  EXPECT_EQ(prey.pos.x, held.x);
  EXPECT_EQ(prey.alpha, 0);
  EXPECT_EQ(ambient.pos.x, hunter.x + 300) << "not huntable: not frozen";
  // Shot dead, it falls and lies where it fell.
  dying.health = 0;
  dying.pos.y -= 50;
  Step();
  // 50 below the ground height at which it was frozen. A dead creature is no longer put back, or
  // the body would hang where it was held.
  EXPECT_EQ(dying.pos.y, kGround * 64.0f - 50);
  // A radius of 0 takes in no creature and replaces the earlier set, which makes it the way to
  // release those held.
  EXPECT_EQ(Run("freeze 0"), "veldrakken: froze 0 characters\n");
  prey.pos.x += 300;
  Step();
  EXPECT_EQ(prey.pos.x, held.x + 300);
}

TEST_P(ScriptCreatures, TheFreezeStepSkipsSlotsNoLongerThere) {
  Living(species.prey, Ahead(2000));
  Character& last = Living(species.prey, Ahead(2100));
  Run("freeze");
  last.pos.x += 300;
  // Slot 1 is still remembered as frozen but now lies beyond the count. The step must leave it
  // alone, so the 300 it was moved by remain.
  cm().m_charactersCount = 1;  // the slot was trimmed off the list
  Step();
  EXPECT_EQ(last.pos.x, hunter.x + 300);
  cm().m_charactersCount = 2;
  // The other way for a slot to go: within the count again, but no longer in use.
  last.inUse = false;
  Step();
  EXPECT_EQ(last.pos.x, hunter.x + 300);
}

TEST_P(ScriptCreatures, AlertReachesEveryLivingCreatureInRange) {
  Living(species.prey, Ahead(1000));
  Character& ambient = Living(species.ambient, Ahead(1500));
  Living(species.prey, Ahead(5000));
  // Without an argument the range takes in the creatures at 1000 and 1500 but not the one at 5000.
  // Unlike freeze and summon, alert also reaches the ambient creature.
  const std::string text = Run("alert");
  EXPECT_EQ(text, "veldrakken: alerted character 0 (type " + Type(species.prey) +
                      ")\nveldrakken: alerted character 1 (type " + Type(species.ambient) + ")\n");
  EXPECT_EQ(ambient.state, 2);
  EXPECT_EQ(ambient.afraid, 20.0f);
  EXPECT_EQ(Run("alert 0"), "") << "a radius of 0 reaches nothing";
}

TEST_P(ScriptCreatures, TheLinesThatShowTheWorld) {
  const std::string status = Run("status");
  EXPECT_EQ(status, "veldrakken: status frame " + std::to_string(frame()) + ": shots made 0, hit 0\n")
      << "before any aim";
  Living(species.prey, Ahead(1000));
  // A dead creature still fills its slot, so the count of living ones has to be 1 with two slots
  // taken.
  Living(species.prey, Ahead(1000)).health = 0;
  const std::string count = Run("count");
  EXPECT_EQ(count, "veldrakken: frame " + std::to_string(frame()) + ": 1 living creatures\n");
  hunter.health = 77;
  g_playerDead = true;
  char line[160];
  // The expected line is built before the command runs, and the command runs one frame later,
  // hence frame() + 1. Tests that build their text after Run use frame() as it is.
  std::snprintf(line, sizeof line, "veldrakken: frame %ld hunter health 77.0 dead 1 pos %.0f %.0f %.0f\n", frame() + 1,
                hunter.x, hunter.y, hunter.z);
  EXPECT_EQ(Run("hunter"), line);
  hunter.verticalSpeed = -2;
  std::snprintf(line, sizeof line, "veldrakken: frame %ld pos %.1f %.1f %.1f vy -2.0\n", frame() + 1, hunter.x,
                hunter.y, hunter.z);
  EXPECT_EQ(Run("pos"), line);
  const std::string list = Run("species");
  // One line for each fight profile, so the number follows the game's table without being written
  // here.
  EXPECT_EQ(vktest::CountOf(list, "veldrakken: species "), static_cast<int>(devworld::FightProfiles().size()));
  EXPECT_EQ(vktest::CountOf(list, "veldrakken: species " + Type(species.predator) + " " +
                                      devworld::DescribeSpecies(species.predator) + " (predator) (loaded)\n"),
            1)
      << list;
  // The commands that need the hunter say nothing outside a hunt.
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  // The check for a hunt comes before the one for the type: 16 is no species of the second game,
  // yet no refusal line appears there either.
  for (const char* command : {"hunter", "pos", "alert", "freeze", "summon", "spawn 16"})
    EXPECT_EQ(Run(command), "") << command;
  EXPECT_NE(Run("count"), "");
}

TEST_P(ScriptCreatures, TeamsTogglesAndMassCommands) {
  Living(species.prey, Ahead(1000));
  Living(species.prey, Ahead(1100)).health = 0;
  EXPECT_EQ(Run("team 0 3"), "veldrakken: character 0 team 3\n");
  EXPECT_EQ(devworld::GetTeam(0), 3);
  Run("clearteams");
  EXPECT_EQ(devworld::GetTeam(0), 0);
  EXPECT_EQ(Run("god on"), "devworld: god mode on\n");
  EXPECT_EQ(Run("invisible 1"), "devworld: invisible on\n");
  EXPECT_TRUE(devworld::IsGodMode() && devworld::IsInvisible());
  // The body in slot 1 goes and its slot leaves the list, so one character is left for the
  // commands that follow.
  EXPECT_EQ(Run("clearbodies"), "devworld: cleared 1 bodies (1 characters left)\n");
  EXPECT_EQ(Run("killall"), "devworld: killed 1 creatures\n");
  // The order matters: killall has just turned the last living creature into a body. Removing
  // counts living creatures, so it finds 0 and the body stays as the one character left.
  EXPECT_EQ(Run("removeall"), "devworld: removed 0 creatures (1 characters left)\n");
}

TEST_P(ScriptCreatures, FightPossessionAndTheCreatureList) {
  Living(species.predator, Ahead(3000));
  Living(species.prey, Ahead(1000));
  for (int k = 0; k < 9; ++k) Living(species.prey, Ahead(6000 + 100 * k));
  // Slot 11 is dead and nearest of all at 500. It must not show up in the count or the list, which
  // leaves the living slots 0 to 10, eleven in all.
  Living(species.prey, Ahead(500)).health = 0;
  EXPECT_EQ(Run("fights on"), "devworld: fights on\n");
  EXPECT_EQ(Run("frozen on"), "devworld: frozen on\n");
  EXPECT_TRUE(devworld::IsFrozen());
  Run("frozen off");
  // Picks the targets: slot 1 is 2000 from the predator in slot 0 and the next prey 3000, so the
  // line below reads target 1.
  devworld::UpdateFights();
  // Damage and attack state are written by hand, so the printed line has known values without a
  // fight being played out.
  devworld::Rows[0].damageDealt = 2.5f;
  devworld::Rows[0].attacking = 1;
  const std::string f = std::to_string(frame() + 1);
  const std::string name = devworld::DescribeSpecies(species.predator);
  char health[32];
  std::snprintf(health, sizeof health, "%.1f", cm().m_characters[0].health);
  EXPECT_EQ(Run("fight 0"), "veldrakken: frame " + f + ": fight 0 " + name + " health " + health +
                                " team 0 target 1 ATTACKING dealt 2.5 taken 0.0 kills 0\n");
  const std::string next = std::to_string(frame() + 1);
  EXPECT_EQ(Run("fight 99"), "veldrakken: frame " + next + ": fight: no character 99\n");

  // The count, then the nearest rows: 8 unless told.
  const std::string list = Run("creatures");
  // rfind with position 0 can match at the very start alone, which makes this a test that the text
  // begins with the count line.
  EXPECT_EQ(list.rfind("veldrakken: frame " + std::to_string(frame()) + ": 11 living creatures\n", 0), 0u) << list;
  EXPECT_EQ(vktest::CountOf(list, "veldrakken:   #"), 8);
  // The first row must start right after the first line break. It is slot 1 at 1000, ahead of slot
  // 0 at 3000 in spite of the slot order.
  EXPECT_EQ(list.find("veldrakken:   #1 "), list.find('\n') + 1) << "nearest first";
  EXPECT_NE(list.find("veldrakken:   #0 " + name + " (type " + Type(species.predator) + ") health " + health +
                      " phase "),
            std::string::npos)
      << list;
  EXPECT_NE(list.find(" dist 3000 pos "), std::string::npos) << list;
  EXPECT_NE(list.find(" team 0 target 1 ATTACKING\n"), std::string::npos) << list;
  EXPECT_EQ(vktest::CountOf(Run("creatures 2"), "veldrakken:   #"), 2);
  // Asking for more rows than there are living creatures lists those eleven and no more.
  EXPECT_EQ(vktest::CountOf(Run("creatures 50"), "veldrakken:   #"), 11);

  EXPECT_EQ(Run("possess 1"), "devworld: possessing " + devworld::DescribeSpecies(species.prey) + " #1\n");
  EXPECT_EQ(devworld::GetPossessedCharacter(), 1);
  // Slot 11 exists but is dead, while 12 below is no slot at all; the two cases have different
  // messages.
  EXPECT_EQ(Run("possess 11"), "devworld: possess: 11 is not a living creature in a hunt\n");
  // The command runs at the next frame, read before it runs: the order in
  // which a comparison's two sides are worked out is the compiler's.
  const std::string unknown = "veldrakken: frame " + std::to_string(frame() + 1) + ": possess: no character 12\n";
  EXPECT_EQ(Run("possess 12"), unknown);
  EXPECT_EQ(Run("unpossess"), "devworld: unpossessed " + devworld::DescribeSpecies(species.prey) + " #1\n");
  // With nobody possessed the command does nothing and stays silent.
  EXPECT_EQ(Run("unpossess"), "");
  EXPECT_EQ(Run("fights off"), "devworld: fights off\n");
}

// Each bad argument text writes its one line and changes nothing.
TEST_P(ScriptCreatures, BadInputWritesOneLine) {
  Living(species.prey, Ahead(1000));
  const std::string t = Type(species.prey);
  // References must be numbers to their last character: "0x" begins with a 0 but must not pass for
  // slot 0. Distances must be finite and within limits, so nan, inf and 300000 are refused alike.
  const struct {
    std::string line;
    const char* kind;  // "cannot use", or "no character N"
  } cases[] = {
      {"spawn", "cannot use"},
      {"spawn tiger", "cannot use"},
      {"spawn " + t + " nan", "cannot use"},
      {"spawn " + t + " 100 inf", "cannot use"},
      {"spawnnear " + t, "cannot use"},
      {"spawnnear " + t + " 0 -inf", "cannot use"},
      {"summon nan", "cannot use"},
      {"summon 300000", "cannot use"},
      {"team 0", "cannot use"},
      {"team 0 red", "cannot use"},
      {"alert inf", "cannot use"},
      {"freeze nan", "cannot use"},
      {"spawnnear " + t + " 99", "no character 99"},
      {"character 99", "no character 99"},
      {"character -1", "no character -1"},
      // A reference that is no number names no character, not character 0.
      {"possess abc", "no character abc"},
      {"character 0x", "no character 0x"},
      {"fight abc", "no character abc"},
      {"lookat abc", "no character abc"},
      {"watch abc 500", "no character abc"},
      {"team 99999 5", "no character 99999"},
      {"team abc 5", "no character abc"},
  };
  // A copy, taken so the prey's place can be compared after the whole list has run.
  const Math::Vector3 at = Slot(0).pos;
  for (const auto& c : cases) {
    const std::string text = Run(c.line);
    const std::string command = c.line.substr(0, c.line.find(' '));
    // A line without a space needs its own case: npos + 1 wraps round to 0, and substr would
    // return the command itself as its argument.
    const std::string args = c.line.find(' ') == std::string::npos ? "" : c.line.substr(c.line.find(' ') + 1);
    // "team 0 red" splits into team and "0 red" and expects "team: cannot use '0 red'". For the
    // other kind the text of the case is itself the end of the line.
    const std::string expected = "veldrakken: frame " + std::to_string(frame()) + ": " + command + ": " +
                                 (std::string(c.kind) == "cannot use" ? "cannot use '" + args + "'" : c.kind) + "\n";
    EXPECT_EQ(text, expected) << c.line;
  }
  // One character, unmoved, not alerted, not possessed and without a team: none of the refused
  // commands took effect in part before it gave up.
  EXPECT_EQ(cm().m_charactersCount, 1);
  EXPECT_EQ(Slot(0).pos.x, at.x);
  EXPECT_EQ(Slot(0).pos.z, at.z);
  EXPECT_EQ(Slot(0).state, 0);
  EXPECT_EQ(devworld::GetPossessedCharacter(), -1);
  EXPECT_EQ(devworld::GetTeam(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Games, ScriptCreatures, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
