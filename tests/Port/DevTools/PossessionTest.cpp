// Possession in either game: taking a creature over, twice and after every
// refusal; the steering at 1/60 s a frame (the view's turn, the creature
// following it, one jump a press), the fire input's bite, tail swipe or
// ram by species, letting go after the slot was freed, and a frozen world
// that does not stop the possessed creature.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Support/TestSupport.h"

namespace {

bool SamePlace(const Math::Vector3& a, const Math::Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

class DevPossession : public vktest::DevToolsWorld {
 protected:
  // A predator with a jump of its own.
  int Jumper() const { return GetParam() == 1 ? 120 : 19; }
  std::string Possess(int index) {
    vktest::StderrCapture err;
    devworld::Possess(index);
    return vktest::Said(err);
  }
  // One frame of the possessed creature's steering with the keys held.
  std::string Steer(bool forward, bool back, bool left, bool right, bool run = false, bool jump = false) {
    devworld::SetPossessionInput(forward, back, left, right, run, jump);
    vktest::StderrCapture err;
    EXPECT_FALSE(devworld::UpdatePossessed(devworld::GetPossessedCharacter()));
    return vktest::Said(err);
  }
  static std::string Name(int type) { return devworld::GetSpeciesDisplayName(type); }
};

TEST_P(DevPossession, PossessTwiceAndEveryRefusalKeepsTheOld) {
  Character& a = Living(species.predator, Ahead(1000), 1.0f);
  Living(species.flyer, Ahead(1200));
  constexpr int kNoProfile = 50;
  Ready(kNoProfile, -1);
  Living(kNoProfile, Ahead(1300));
  Living(6, Ahead(1400));
  Living(species.prey, Ahead(1500)).health = 0;
  Living(species.prey, Ahead(1600));

  EXPECT_EQ(Possess(0), "devworld: possessing " + Name(species.predator) + " #0\n");
  EXPECT_EQ(hunter.pitch, -12);
  // The view looks along the creature: (sin yaw, -cos yaw) = (cos alpha, sin alpha).
  EXPECT_NEAR(std::sin(hunter.yaw * 0.017453292f), std::cos(a.alpha), 1e-5f);
  EXPECT_NEAR(-std::cos(hunter.yaw * 0.017453292f), std::sin(a.alpha), 1e-5f);
  EXPECT_GE(hunter.yaw, 0);
  EXPECT_EQ(devworld::GetWatchedCharacter(), 0);
  EXPECT_EQ(Possess(0), "devworld: possessing " + Name(species.predator) + " #0\n") << "no unpossess first";

  const std::string notLiving = " is not a living creature in a hunt\n";
  const std::string cannot = " cannot be possessed (flyers are not supported)\n";
  struct Case {
    int index;
    std::string line;
  } cases[] = {{1, "devworld: possess: " + Name(species.flyer) + cannot},
               {2, "devworld: possess: " + cannot},
               {3, "devworld: possess: 3" + notLiving},
               {4, "devworld: possess: 4" + notLiving},
               {99, "devworld: possess: 99" + notLiving}};
  for (const Case& k : cases) {
    EXPECT_EQ(Possess(k.index), k.line) << k.index;
    EXPECT_EQ(devworld::GetPossessedCharacter(), 0);
  }
  hunter.trophyRoom = 1;
  EXPECT_EQ(Possess(5), "devworld: possess: 5" + notLiving);
  hunter.trophyRoom = 0;
  EXPECT_EQ(devworld::GetPossessedCharacter(), 0);

  EXPECT_EQ(Possess(5), "devworld: unpossessed " + Name(species.predator) + " #0\ndevworld: possessing " +
                            Name(species.prey) + " #5\n");
  EXPECT_EQ(a.tgalpha, a.alpha) << "handed back to its own AI where it stands";

  // The slot freed under it: letting go says nothing and ends the watch.
  cm().m_charactersCount = 5;
  vktest::StderrCapture err;
  devworld::Unpossess();
  EXPECT_EQ(vktest::Said(err), "");
  EXPECT_EQ(devworld::GetPossessedCharacter(), -1);
  EXPECT_EQ(devworld::GetWatchedCharacter(), -1);
}

// The possession's camera moves the hunter about the creature; letting go
// puts him back where he stood, looking as he looked.
TEST_P(DevPossession, LettingGoPutsTheHunterBackWhereHeStood) {
  Living(species.predator, Ahead(3000), 0);
  const float x = hunter.x, y = hunter.y, z = hunter.z, yaw = hunter.yaw, pitch = hunter.pitch;
  Possess(0);
  devworld::SetWatchDistance(1e6f);
  devworld::UpdateWatchCamera(&hunter, hunter.yaw, hunter.pitch, hunter.eyeHeight, 0);
  EXPECT_GT(std::hypot(hunter.x - x, hunter.z - z), 3000) << "the camera moved him";
  vktest::StderrCapture quiet;
  devworld::Unpossess();
  EXPECT_EQ(hunter.x, x);
  EXPECT_EQ(hunter.y, y);
  EXPECT_EQ(hunter.z, z);
  EXPECT_EQ(hunter.yaw, yaw);
  EXPECT_EQ(hunter.pitch, pitch);
  EXPECT_EQ(hunter.verticalSpeed, 0);
  devworld::SetWatchDistance(1500);
}

TEST_P(DevPossession, TheViewTurnsAndTheCreatureFollowsWhileItWalks) {
  Character& c = Living(species.predator, Ahead(3000), 0);
  Possess(0);
  const float yaw = hunter.yaw;
  for (int frame = 0; frame < 60; ++frame) Steer(false, false, false, true);
  EXPECT_NEAR(hunter.yaw - yaw, 110, 0.01f) << "110 degrees in a second";
  EXPECT_EQ(c.alpha, 0) << "standing, it does not turn";
  const Math::Vector3 at = c.pos;
  float before = c.alpha;
  for (int frame = 0; frame < 60; ++frame) {
    Steer(true, false, false, false);
    EXPECT_LE(std::fabs(std::remainder(c.alpha - before, 6.2831855f)), 3.0f / 60 + 1e-5f);
    before = c.alpha;
  }
  // The view's heading: 110 degrees (1.92 rad) turned, reached within the second.
  EXPECT_NEAR(std::remainder(c.alpha, 6.2831855f), 1.9198622f, 1e-3f);
  EXPECT_GT(std::hypot(c.pos.x - at.x, c.pos.z - at.z), 10) << "it walked";
  const devworld::FightProfile* p = devworld::FindFightProfile(species.predator);
  EXPECT_EQ(c.phase, p->walk);
  EXPECT_LE(c.velocity, p->walkSpeed * c.scale + 1e-6f);
}

TEST_P(DevPossession, OneJumpAPress) {
  Character& c = Living(Jumper(), Ahead(3000), 0);
  const int jump = devworld::FindFightProfile(Jumper())->jump;
  Possess(0);
  int jumps = 0;
  int last = c.phase;
  auto count = [&] {
    if (c.phase == jump && last != jump) ++jumps;
    last = c.phase;
  };
  for (int frame = 0; frame < 180; ++frame) {
    Steer(false, false, false, false, false, true);
    count();
  }
  EXPECT_EQ(jumps, 1) << "held for three seconds";
  // Released and pressed again during a jump: nothing; after it: the next.
  Steer(false, false, false, false);
  count();
  Steer(false, false, false, false, false, true);
  count();
  EXPECT_EQ(jumps, 2);
  for (int frame = 0; frame < 10; ++frame) {
    Steer(false, false, false, false, false, frame % 2 == 0);
    count();
  }
  EXPECT_EQ(jumps, 2) << "the jump of a second still runs";
}

TEST_P(DevPossession, TheFireInputBitesSwipesOrRamsBySpecies) {
  // A bite with nobody in reach.
  Character& biter = Living(species.predator, Ahead(3000), 0);
  Possess(0);
  devworld::RequestPossessedAttack();
  EXPECT_EQ(Steer(false, false, false, false),
            "devworld: possessed " + Name(species.predator) + " #0 bites the air\n");
  const devworld::FightProfile* p = devworld::FindFightProfile(species.predator);
  EXPECT_EQ(biter.phase, p->kill);
  EXPECT_EQ(devworld::Rows[0].attacking, 1);

  struct Case {
    const char* what;
    int type;
    const char* says;  // part of the line
  };
  const int tail = devworld::FindFightProfile(species.tailSwipe)->kill < 0 ? species.tailSwipe : -1;
  const int ram = GetParam() == 1 ? 107 : species.hornCharge;
  const Case cases[] = {{"bite", species.predator, " attacks "},
                        {"tail swipe", tail, " tail swipe on "},
                        {"ram", ram, " rams "}};
  for (const Case& k : cases) {
    if (k.type < 0) continue;  // the second game has no tail swipe without a bite
    SCOPED_TRACE(k.what);
    {
      vktest::StderrCapture quiet;
      devworld::Unpossess();
    }
    cm().m_charactersCount = 0;
    ResetDevTools();
    Character& c = Living(k.type, Ahead(3000), 0);
    c.scale = 1;
    // The victim in front, or behind for the tail.
    const float side = std::string(k.what) == "tail swipe" ? -1 : 1;
    Character& v = Living(species.prey, {c.pos.x + side * 150, c.pos.y, c.pos.z});
    v.health = 1000;
    v.scale = 1;
    Possess(0);
    devworld::RequestPossessedAttack();
    std::string said;
    for (int frame = 0; frame < 30; ++frame) said += Steer(false, false, false, false);
    EXPECT_NE(said.find(k.says), std::string::npos) << said;
    EXPECT_LT(v.health, 1000);
    if (std::string(k.what) == "ram") {
      EXPECT_EQ(said.find(" rams "), said.rfind(" rams ")) << "one hit a ram";
      const float horns = devworld::FindFightProfile(k.type)->attackStyle == 3 ? 3.5f : 1.0f;
      EXPECT_NEAR(1000 - v.health, devworld::GetBiteDamage(0) * horns, 1e-2f);
    }
    if (std::string(k.what) == "tail swipe") {
      EXPECT_GE(devworld::Rows[0].tailSwipeCooldown, 0.8f - 30 / 60.0f - 1e-4f);
    }
  }
}

TEST_P(DevPossession, AFrozenWorldStillLetsThePlayerSteer) {
  Character& c = Living(species.predator, Ahead(3000), 0);
  Character& other = Living(species.prey, Ahead(6000), 0);
  other.tgx += 3000;
  Possess(0);
  {
    vktest::StderrCapture quiet;
    devworld::SetFrozen(true);
  }
  const Math::Vector3 at = c.pos, otherAt = other.pos;
  devworld::SetPossessionInput(true, false, false, false, true, false);
  vktest::StderrCapture quiet;
  for (int frame = 0; frame < 60; ++frame) UpdateAI();
  EXPECT_GT(std::hypot(c.pos.x - at.x, c.pos.z - at.z), 10);
  EXPECT_TRUE(SamePlace(other.pos, otherAt));
}

INSTANTIATE_TEST_SUITE_P(Games, DevPossession, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
