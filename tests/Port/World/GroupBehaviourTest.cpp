// What groups do: the species table, the moods, the bite, formation places
// and distances, walk targets, the threat scan, the flight, steering around
// avoided zones, and the tick's calm, home, regroup, hunt and feed steps
// with the movement after the creature AI, on the flat world of both games.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/World/World3.h"
#include "Support/AiWorld.h"
#include "Support/GroupWorld.h"
#include "Support/ScriptHandlers.h"

namespace {

// Checks the world3 group code by setting up creatures, groups, zones and the hunter on a made-up
// map, running one step or whole ticks, and comparing moods, targets, fear, positions, script
// events and stderr lines with worked-out numbers. Creatures are addressed by slot index and
// groups by id, and both persist through the loops inside a case unless Fresh clears them.
// UpdateGroups comes before the creature AI and MoveGroupsAfterAI behind it. Where the AI matters,
// a case writes positions between the two calls, or ahead of the second, to stand for what a brain
// did. Timers advance by g_gameTimeStep, so cases pick step sizes whose sums reach the wanted
// limits.
constexpr float kPi = 3.14159265f;

// Fixture for both games: GetParam() is 0 or 1 and decides which species numbers and table sizes a
// case expects. The helpers hand out references into live storage, so a case that lets a tick or a
// handler remove members or groups looks them up again.
class GroupWorld : public vktest::GroupWorldBase {
 protected:

  // n creatures of the type side by side along x from the cell, 512 apart.
  int Line(int n, int type, int column = 300, int row = 300) {
    // Read before the loop because new creatures go to the end of the array: the line fills the
    // slots first to first + n - 1, and the cases rely on that to name a member as first + i.
    const int first = cm().m_charactersCount;
    for (int i = 0; i < n; ++i) {
      Character& c = Creature(type, Centre(column + 2 * i, row));
      // The damage cases count down from this 20: a bite dealing 0.75 at once leaves 19.25, and
      // damage of 30 is more than enough to kill.
      c.health = 20;
    }
    return first;
  }
  // A group of the n creatures from first.
  static int Group(const world3::GroupSpec& spec, int first, int n, int owner = 1000000) {
    // The owner decides whether a group outlives its members. The default behaves like a script's
    // group and stays when empty, while -1 marks a population group, which is removed.
    const int id = world3::CreateGroup(spec, owner, "");
    // Members are added in slot order, so members[i] is creature first + i and members[0] is the
    // leader. The formation, hunt and biter cases depend on this order.
    for (int i = 0; i < n; ++i) EXPECT_TRUE(world3::AddGroupMember(id, first + i));
    return id;
  }
  // Sets only the kind (0 plain, 1 herd, 2 pack) and leaves the rest at the GroupSpec defaults.
  // Several cases lean on those defaults, such as a hunt that begins with a surround and a wave of
  // one attacker.
  static world3::GroupSpec Spec(int kind) {
    world3::GroupSpec s;
    s.kind = kind;
    return s;
  }
  static Character& C(int i) { return cm().m_characters[i]; }
  // The result of FindGroup is used without a null test, so the group must exist. Cases in which a
  // group may be gone call FindGroup themselves.
  static world3::Group& G(int id) { return *world3::FindGroup(id); }
  // No group, zone or creature left of an earlier case.
  void Fresh() {
    world3::DisbandAllGroups();
    world3::RemoveFileZones();
    world3::RemoveZonesOfMod(-2);
    // With the count at zero the next Line starts again at slot 0, and no scan meets creatures
    // left from the previous round of a loop.
    cm().m_charactersCount = 0;
  }
  // One frame as the game runs it.
  static void Frame() {
    // Nothing moves the creatures between the two calls, so a Frame shows what the group code does
    // by itself.
    world3::UpdateGroups();
    world3::MoveGroupsAfterAI();
  }
  // Groups name their zones by text, in avoid and territory, while removal needs the id returned
  // here.
  static int Circle(const char* name, float x, float z, float radius) {
    world3::Zone zone;
    zone.name = name;
    zone.kind = world3::kZoneCircle;
    zone.x = x;
    zone.z = z;
    zone.radius = radius;
    zone.hunter = false;
    return world3::AddZone(zone);
  }

};

// ---- the species table ----

TEST_P(GroupWorld, TheSpeciesTableOfEachGameAndItsFallback) {
  int rows = 0;
  // Counted before the remap table is touched below, since a species with a borrowed brain also
  // finds a row and could change the total.
  for (int t = 0; t < 256; ++t) rows += world3::FindGroupSpecies(t) ? 1 : 0;
  EXPECT_EQ(rows, GetParam() == 0 ? 25 : 17);
  const world3::GroupSpeciesRow& f = world3::FallbackGroupSpecies();
  EXPECT_EQ(f.type, -1);
  EXPECT_EQ(f.walkAnim, 0);
  EXPECT_EQ(f.runAnim, 1);
  EXPECT_EQ(f.idleAnim, -1);
  EXPECT_EQ(f.biteAnim, -1);
  EXPECT_FLOAT_EQ(f.walkSpeed, 0.3f);
  EXPECT_FLOAT_EQ(f.runSpeed, 1.0f);
  // A species borrowing a brain takes that species' row; flyers are never
  // steered.
  BrainRemapTable()[5] = packType + 1;
  ASSERT_NE(world3::FindGroupSpecies(5), nullptr);
  EXPECT_EQ(world3::FindGroupSpecies(5)->type, packType);
  const int flyer = GetParam() == 0 ? 9 : 108;
  ASSERT_NE(world3::FindGroupSpecies(flyer), nullptr);
  EXPECT_TRUE(world3::FindGroupSpecies(flyer)->flyer);
  const int bird = Line(1, flyer);
  EXPECT_FALSE(world3::IsGroupControllable(bird));
  EXPECT_TRUE(world3::IsGroupControllable(Line(1, 5)));
}

// ---- the moods ----

TEST_P(GroupWorld, AnAlertFollowsTheKindAndTheFleeAndHuntSettings) {
  // For flee and hunt, -1 leaves the choice to the kind and 0 forbids it. The moods seen in these
  // tests are 0 calm, 1 alert, 2 fleeing, 3 hunting, 4 feeding and 6 walking home.
  struct Case {
    int kind, flee, hunt;
    int startMood;
    int mood;  // after the alert
  };
  const Case cases[] = {
      {1, -1, -1, 0, 2},  // a herd flees
      {2, -1, -1, 0, 3},  // a pack hunts the hunter
      {0, -1, -1, 0, 1},  // a plain group is alert
      {1, 0, -1, 0, 0},   // flight off: the mood stays
      {0, -1, -1, 2, 2},  // an alert while fleeing changes nothing
  };
  vktest::ScriptHandlers scripts;
  int alerts = 0;
  scripts.On("group_alert", [&alerts](lua_State*) { ++alerts; });
  for (const Case& k : cases) {
    const int first = Line(3, herdType);
    world3::GroupSpec spec = Spec(k.kind);
    spec.flee = k.flee;
    spec.hunt = k.hunt;
    const int id = Group(spec, first, 3);
    // Written directly, so the case can begin in the middle of a flight without the events and
    // fear that MakeGroupFlee would add.
    G(id).mood = k.startMood;
    alerts = 0;
    testing::internal::CaptureStderr();
    // The pair -1 and true says that the threat is the hunter and no creature. The same pair is
    // used for MakeGroupFlee and MakeGroupHunt.
    world3::AlertGroup(id, -1, true, "script");
    const std::string log = testing::internal::GetCapturedStderr();
    // The event fires on each call, even where the mood doesn't change. The log line is tied to
    // the starting mood instead: it appears for the herd whose flight is off, but not for the
    // group already fleeing.
    EXPECT_EQ(alerts, 1) << k.kind << " " << k.flee;
    EXPECT_EQ(G(id).mood, k.mood) << k.kind << " " << k.flee;
    const bool logged = log.find("noticed the hunter (script)") != std::string::npos;
    EXPECT_EQ(logged, k.startMood == 0) << log;
  }
}

// The floor comes from the first member, not from the most frightened one. With fears 5, 0 and 12
// the second member rises to 8, not 12, and the third keeps its 12 because an alert doesn't lower
// fear. With 20, 0 and 12 both end at 20.
TEST_P(GroupWorld, AnAlertRaisesEveryMembersFearToTheNoticersOrEight) {
  for (float noticer : {20.0f, 5.0f}) {
    const int first = Line(3, herdType);
    const int id = Group(Spec(0), first, 3);
    C(first).afraid = noticer;
    C(first + 2).afraid = 12;
    world3::AlertGroup(id, -1, true, "script");
    ASSERT_EQ(G(id).mood, 1);
    const float floor = noticer > 8 ? noticer : 8;
    EXPECT_EQ(C(first + 1).afraid, floor);
    EXPECT_EQ(C(first + 2).afraid, std::max(12.0f, floor));
    EXPECT_EQ(C(first + 1).state, 2);
  }
}

TEST_P(GroupWorld, AFlightFromTheGroupsOwnCentreTakesARandomWay) {
  const int first = Line(1, herdType);
  const int id = Group(Spec(1), first, 1);
  // The hunter stands exactly on the only member, so the vector away from him has no length and
  // gives no direction. A plain normalisation would divide by zero, hence the random way.
  HunterAt(C(first).pos);
  vktest::ScriptHandlers scripts;
  double x = 0, z = 0;
  scripts.On("group_flee", [&](lua_State* L) {
    x = vktest::EventField(L, "x");
    z = vktest::EventField(L, "z");
  });
  world3::MakeGroupFlee(id, -1, true);
  const world3::Group& g = G(id);
  EXPECT_EQ(g.mood, 2);
  EXPECT_NEAR(std::hypot(g.fleeDirX, g.fleeDirZ), 1, 1e-5);
  // The direction can't be predicted, so the case checks how the values agree: the event's point
  // must lie 4000 along the chosen unit vector from the group's centre, which for one member is
  // its own position.
  EXPECT_NEAR(x, C(first).pos.x + 4000 * g.fleeDirX, 0.5);
  EXPECT_NEAR(z, C(first).pos.z + 4000 * g.fleeDirZ, 0.5);
  EXPECT_EQ(g.fleeMinTime, 8);
  EXPECT_GE(C(first).afraid, 6);
}

// Thirteen members are needed to see the wrap: place 12 gives 12 mod 12 = 0 and so the same angle
// as the leader.
TEST_P(GroupWorld, AHuntGivesTheRingOffsetsByPlaceModTwelve) {
  const int first = Line(13, packType);
  const int prey = Line(1, herdType, 400, 400);
  // The offsets are added to the prey's heading, so it is set before the hunt starts. With 0.5
  // here, place 0 gets 0.5, place 2 gets 0.5 - 1.2 and place 5 stands opposite at 0.5 + pi.
  C(prey).alpha = 0.5f;
  const int id = Group(Spec(2), first, 13);
  world3::MakeGroupHunt(id, prey, false);
  const world3::Group& g = G(id);
  ASSERT_EQ(g.mood, 3);
  EXPECT_EQ(g.targetType, herdType);
  EXPECT_TRUE(g.surrounding);
  EXPECT_FLOAT_EQ(g.members[12].ringAngle, 0.5f);
  EXPECT_FLOAT_EQ(g.members[0].ringAngle, 0.5f);
  EXPECT_FLOAT_EQ(g.members[5].ringAngle, 0.5f + kPi);
  EXPECT_FLOAT_EQ(g.members[2].ringAngle, 0.5f - 1.2f);
  EXPECT_EQ(C(first + 4).afraid, 10);
}

TEST_P(GroupWorld, CalmLowersFearByTheMoodItEnds) {
  struct Case {
    const char* what;
    int mood;
    bool onHunter;
    float afraid;
  };
  // Each round starts from a fear of 7. Ending a flight brings it down to 1, ending a hunt of a
  // creature to 0.05, and ending a hunt of the hunter leaves it at 7.
  const Case cases[] = {{"flee", 2, false, 1}, {"hunt a creature", 3, false, 0.05f}, {"hunt the hunter", 3, true, 7}};
  vktest::ScriptHandlers scripts;
  int calms = 0;
  scripts.On("group_calm", [&calms](lua_State*) { ++calms; });
  for (const Case& k : cases) {
    const int first = Line(2, herdType);
    const int id = Group(Spec(0), first, 2);
    world3::Group& g = G(id);
    g.mood = k.mood;
    g.targetIsHunter = k.onHunter;
    C(first).afraid = 7;
    calms = 0;
    g.Calm();
    EXPECT_EQ(C(first).afraid, k.afraid) << k.what;
    EXPECT_EQ(g.mood, 0);
    EXPECT_EQ(g.alertCooldown, 3);
    EXPECT_EQ(calms, 1) << k.what;
    // The event belongs to the change of mood, so callers may calm a group repeatedly without
    // handlers hearing of it again.
    g.Calm();  // calm already: no event
    EXPECT_EQ(calms, 1) << k.what;
  }
}

// A pack that gives up its hunt for a flight is no longer the prey's
// hunter; a second pack hunting the same prey then is.
TEST_P(GroupWorld, APreysHunterIsAGroupStillHuntingIt) {
  for (const bool second : {false, true}) {
    Fresh();
    const int first = Line(3, packType, 500, 500);
    const int prey = Line(1, herdType, 504, 500);
    const int id = Group(Spec(2), first, 3);
    world3::MakeGroupHunt(id, prey, false);
    int other = -1;
    if (second) {
      // Its two members stand 1536 and 2048 from the prey, so once the first pack drops out the
      // answer must be exactly the first of them.
      other = Line(2, packType, 510, 500);
      world3::MakeGroupHunt(Group(Spec(2), other, 2), prey, false);
    }
    // Accepts any member of the first pack, but not the second pack, whose nearest member is
    // farther from the prey than the first pack's last one.
    const int nearest = world3::NearestHunterOfPrey(prey);
    EXPECT_GE(nearest, first) << second;
    EXPECT_LT(nearest, first + 3) << second;
    world3::MakeGroupFlee(id, -1, true);
    ASSERT_EQ(G(id).mood, 2) << second;
    EXPECT_EQ(world3::NearestHunterOfPrey(prey), second ? other : -1) << second;
  }
}

// ---- walk targets ----

TEST_P(GroupWorld, AWalkTargetIsPushedOutAndHeldOnTheMap) {
  const int i = Line(1, herdType);
  Character& c = C(i);
  // The last argument is the least distance of a target. The wanted point is only 100 ahead, so it
  // is moved along the same direction until it is 600 away.
  world3::SetWalkTarget(i, c.pos.x + 100, c.pos.z, 600);
  EXPECT_FLOAT_EQ(c.tgx, c.pos.x + 600);
  EXPECT_FLOAT_EQ(c.tgz, c.pos.z);
  struct Case {
    float x, z, tx, tz;
  };
  // A distance of 0 switches the push off, leaving only the limits. Coordinates are held 512
  // inside a map 262144 wide: x between 512 and 261632, and z, which runs negative, between -512
  // and -261632.
  for (const Case& k : {Case{-5000, -3000, 512, -3000}, Case{300000, -3000, 261632, -3000},
                        Case{3000, 100, 3000, -512}, Case{3000, -300000, 3000, -261632}}) {
    world3::SetWalkTarget(i, k.x, k.z, 0);
    EXPECT_EQ(c.tgx, k.tx);
    EXPECT_EQ(c.tgz, k.tz);
  }
  // A creature before its first AI step has no look vector: its heading
  // gives the way out.
  c.lookx = c.lookz = 0;
  // The wanted point is the creature's own position, so it gives no direction either. A heading of
  // pi / 2 points along +z, since x follows its cosine and z its sine.
  c.alpha = kPi / 2;
  world3::SetWalkTarget(i, c.pos.x, c.pos.z, 600);
  EXPECT_NEAR(c.tgx, c.pos.x, 0.01);
  EXPECT_NEAR(c.tgz, c.pos.z + 600, 0.01);
  // A point of no number keeps the target.
  const float keptX = c.tgx;
  // One bad coordinate is enough to refuse the whole call, so a valid z isn't stored beside a NaN
  // x. Without this a single NaN would spread into headings and positions.
  world3::SetWalkTarget(i, NAN, c.pos.z, 600);
  world3::SetWalkTarget(i, c.pos.x, INFINITY, 0);
  EXPECT_EQ(c.tgx, keptX);
  EXPECT_TRUE(std::isfinite(c.tgz));
}

// ---- the bite and damage ----

TEST_P(GroupWorld, ABiteFromTheSideOrInACrowdHitsHarderUpToTheCap) {
  struct Case {
    const char* what;
    float behind;  // the biter's x offset from the prey (the prey faces +x)
    int crowd;     // other members biting already
    float mass;
    float dealt;   // at once: 30 percent of the damage
  };
  // Worked from the base of 2.5: from the side it doubles to 5, two other biters multiply it by
  // 1.4 (0.2 for each), and a heavy biter stops at 6. The crowd bite therefore takes 0.3 * 2.5 *
  // 1.4 = 1.05 at once, leaving 18.95.
  const Case cases[] = {
      {"front", 400, 0, 1, 0.3f * 2.5f},
      {"side", -400, 0, 1, 0.3f * 5.0f},
      {"crowd of three", 400, 2, 1, 0.3f * 2.5f * 1.4f},
      {"cap", 400, 0, 100, 0.3f * 6.0f},
  };
  for (const Case& k : cases) {
    const int first = Line(3, packType);
    const int prey = Line(1, herdType, 100, 100);
    Character& v = C(prey);
    // Facing +x, the prey has a biter at +400 in front of it. One at -400 is right behind it, and
    // that counts as from the side too.
    v.alpha = 0;
    v.bleeding = 0;
    C(first).pos = v.pos;
    C(first).pos.x += k.behind;
    // The mass belongs to the species, not to the creature, so each case must set it anew and the
    // end of the test puts 1 back.
    cm().m_characterInfos[packType].mass = k.mass;
    const int id = Group(Spec(2), first, 3);
    world3::Group& g = G(id);
    for (int o = 0; o < k.crowd; ++o) {
      // The crowd is known by these two fields alone. The other members still stand far away at
      // the cells where Line put them, and they count all the same.
      g.members[static_cast<std::size_t>(1 + o)].biting = true;
      g.members[static_cast<std::size_t>(1 + o)].biteTarget = prey;
    }
    testing::internal::CaptureStderr();
    g.Bite(g.members[0], prey);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NEAR(v.health, 20 - k.dealt, 1e-4) << k.what;
    EXPECT_EQ(v.bleeding, 90000);
    EXPECT_EQ(log.find("from the side") != std::string::npos, k.behind < 0) << log;
    EXPECT_TRUE(g.members[0].biting);
    EXPECT_EQ(g.members[0].biteAnim, 6);
    EXPECT_EQ(C(first).phase, 6);
    // The length of 1 is taken over as it is because it lies within the limits of 0.8 and 1.6.
    EXPECT_FLOAT_EQ(g.members[0].biteLength, 1.0f);
  }
  cm().m_characterInfos[packType].mass = 1;
}

TEST_P(GroupWorld, ABiteOnAnAnimationOfNoLengthTakesTheShortest) {
  // A bite lasts between 0.8 and 1.6 seconds. 5 is cut to 1.6 and 0.1 raised to 0.8, while zero,
  // negative, NaN and infinite lengths all take the shortest, so infinity does not end at the
  // upper limit.
  for (float length : {NAN, 0.0f, -1.0f, INFINITY, 5.0f, 0.1f}) {
    cm().m_characterInfos[packType].animations[6].length = length;
    const int m = Line(1, packType);
    const int prey = Line(1, herdType, 310, 300);
    const int id = Group(Spec(2), m, 1);
    G(id).Bite(G(id).members[0], prey);
    const float expected = length == 5.0f ? 1.6f : 0.8f;
    EXPECT_EQ(G(id).members[0].biteLength, expected) << length;
    EXPECT_TRUE(std::isfinite(G(id).members[0].biteDamageRate));
  }
}

TEST_P(GroupWorld, ABiteOfThirtyOnTwentyKillsOnceWithOneLine) {
  const int a = Line(1, packType);
  const int v = Line(1, herdType, 310, 300);
  testing::internal::CaptureStderr();
  world3::DamageCharacter(a, v, 30);
  // The second blow falls on a dead creature and must do nothing. The log is compared as a whole,
  // so a second kill line would fail, and the health stays at 0 rather than going to -10 or -40.
  world3::DamageCharacter(a, v, 30);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(C(v).health, 0);
  EXPECT_EQ(log, "world3: #" + std::to_string(a) + " killed #" + std::to_string(v) + "\n");
}

// ---- formation ----

TEST_P(GroupWorld, FormationDistancesOfAHerdOfFive) {
  const int first = Line(5, herdType);
  world3::GroupSpec spec = Spec(1);
  spec.spacing = 400;
  // The catch-up distance of 1500 is the one the case on following places steps over, with a
  // member well beyond it.
  const world3::Group::Distances d = G(Group(spec, first, 5)).FormationDistances();
  EXPECT_NEAR(d.spreadRadius, 936.7, 0.05);
  EXPECT_FLOAT_EQ(d.regroupDistance, 3000);
  EXPECT_NEAR(d.slotTolerance, 421.5, 0.05);
  EXPECT_FLOAT_EQ(d.catchUpDistance, 1500);
  // No model: the spacing is 480 times the leader's scale (at least 0.5);
  // a group without members has 480.
  const int lone = Line(1, herdType);
  C(lone).scale = 2;
  const int id = Group(Spec(1), lone, 1);
  // The default is worked out from the leader at each call, so a later change of scale counts at
  // once: 480 * 2 = 960, then 480 * 0.5 = 240 because 0.1 is raised to 0.5.
  EXPECT_EQ(G(id).DefaultSpacing(), 960);
  C(lone).scale = 0.1f;
  EXPECT_EQ(G(id).DefaultSpacing(), 240);
  world3::RemoveGroupMember(id, lone);
  EXPECT_EQ(G(id).DefaultSpacing(), 480);
}

TEST_P(GroupWorld, FormationPlacesAroundTheLeader) {
  struct Case {
    int formation;
    int members;
    int i;
    float x, z;  // relative to the leader, who faces +x (look (1, 0))
  };
  const float s = 400;
  // Places in a line alternate sides and move outwards by pairs: +s, -s, +2s. The wedge goes one
  // spacing back and 0.8 aside. Both circle rows fit a radius of a quarter spacing for each
  // follower, at least one spacing: 9 / 4 = 2.25, while 3 / 4 is raised to 1. In the free
  // formation the place is the leader's own position.
  const Case cases[] = {
      {1, 4, 1, 0, s},        {1, 4, 2, 0, -s},         {1, 4, 3, 0, 2 * s},  // line: across the heading
      {2, 3, 2, -2 * s, 0},                                                     // column: behind
      {3, 3, 1, -s, 0.8f * s}, {3, 3, 2, -s, -0.8f * s},                        // wedge
      {4, 10, 1, 2.25f * s, 0}, {4, 4, 1, s, 0},                                // circle: 9 and 3 around
      {5, 3, 2, 0, 0},                                                          // free
  };
  for (const Case& k : cases) {
    const int first = Line(k.members, herdType);
    world3::GroupSpec spec = Spec(1);
    spec.formation = k.formation;
    spec.spacing = s;
    const int id = Group(spec, first, k.members);
    float x, z;
    // SlotPosition fills x and z, which hold nothing before the call.
    G(id).SlotPosition(k.i, x, z);
    EXPECT_NEAR(x - C(first).pos.x, k.x, 0.05) << k.formation << " " << k.i;
    EXPECT_NEAR(z - C(first).pos.z, k.z, 0.05) << k.formation << " " << k.i;
    // With no look vector yet the heading stands in.
    C(first).lookx = C(first).lookz = 0;
    G(id).SlotPosition(k.i, x, z);
    EXPECT_NEAR(x - C(first).pos.x, k.x, 0.05) << k.formation << " " << k.i;
    EXPECT_NEAR(z - C(first).pos.z, k.z, 0.05) << k.formation << " " << k.i;
  }
}

// ---- the threat scan ----

TEST_P(GroupWorld, TheThreatScanNoticesDeathFearAndNotAnExpectedState) {
  // The scan compares each member with the state and fear remembered for it, so a change raises
  // the alarm and a steady value does not. State 1 is quiet in the first case because it was
  // already 1.
  struct Case {
    const char* what;
    int refState, state;
    float afraidRise;
    bool dies;
    bool shared;
    int mood;  // of a plain group after the tick
  };
  const Case cases[] = {
      {"state 1 as before", 1, 1, 0, false, true, 0},
      {"afraid up by 0.6", 0, 0, 0.6f, false, true, 1},
      {"state 0 to 2", 0, 2, 0, false, true, 1},
      {"a death", 0, 0, 0, true, true, 1},
      {"not shared", 0, 2, 0, false, false, 0},
  };
  vktest::ScriptHandlers scripts;
  std::string cause;
  double hunterFlag = -1;
  scripts.On("group_alert", [&](lua_State* L) {
    cause = vktest::EventText(L, "cause");
    hunterFlag = vktest::EventField(L, "hunter");
  });
  for (const Case& k : cases) {
    const int first = Line(2, herdType);
    world3::GroupSpec spec = Spec(0);
    spec.sharedAlert = k.shared;
    const int id = Group(spec, first, 2);
    // Sets the remembered values by hand in place of an earlier tick. The reference is used only
    // before UpdateGroups, which may drop a dead member and so shift the list.
    world3::GroupMember& m = G(id).members[1];
    m.refState = k.refState;
    m.refAfraid = 0;
    C(first + 1).state = k.state;
    C(first + 1).afraid = k.afraidRise;
    if (k.dies) C(first + 1).health = 0;
    cause.clear();
    world3::UpdateGroups();
    EXPECT_EQ(G(id).mood, k.mood) << k.what;
    if (k.mood == 1) {
      // A death gets its own cause, yet its event still carries the hunter flag.
      EXPECT_EQ(cause, k.dies ? "death" : "hunter") << k.what;
      EXPECT_EQ(hunterFlag, 1) << k.what;
    }
  }
}

TEST_P(GroupWorld, TheWaryScanRunsEveryHalfSecondAndNotInAPause) {
  // A predator of the game walks in from afar.
  const int first = Line(2, herdType);
  world3::GroupSpec spec = Spec(0);
  // The scan distance: the predator starts beyond 3000 and is later put 1500 from the first
  // member.
  spec.wary = 3000;
  const int id = Group(spec, first, 2);
  const int predator = Line(1, GetParam() == 0 ? 35 : 118, 320, 300);
  ASSERT_TRUE(world3::IsPredatorSpecies(C(predator).cType));
  world3::UpdateGroups();  // the scan runs and finds nobody (the predator is 5000 away)
  EXPECT_EQ(G(id).mood, 0);
  EXPECT_FLOAT_EQ(G(id).scanTimer, 0.5f);
  C(predator).pos.x = C(first).pos.x + 1500;
  g_gameTimeStep = 0;
  // With a step of 0 no time passes however many ticks run. A timer counting ticks instead of
  // seconds would let the scan run here.
  for (int f = 0; f < 10; ++f) world3::UpdateGroups();
  EXPECT_EQ(G(id).mood, 0);  // paused: the timer stands
  g_gameTimeStep = 0.1f;
  for (int f = 0; f < 4; ++f) world3::UpdateGroups();
  EXPECT_EQ(G(id).mood, 0);  // 0.4 s
  // Two ticks, because five steps of 0.1f need not bring 0.5 to exactly zero. The second covers a
  // tiny rest left by rounding.
  world3::UpdateGroups();
  world3::UpdateGroups();
  EXPECT_EQ(G(id).mood, 1);
  EXPECT_EQ(G(id).threat, -1);
}

// ---- the flight ----

TEST_P(GroupWorld, TheFlightTurnsAroundBlockedWaysAndBackWhenClear) {
  const int first = Line(3, herdType, 500, 500);
  const int id = Group(Spec(1), first, 3);
  HunterAt(Centre(490, 500));  // west of the herd: it flees east
  world3::MakeGroupFlee(id, -1, true);
  world3::Group& g = G(id);
  ASSERT_NEAR(g.fleeDirX, 1, 1e-3);
  // The middle of three evenly placed members is the centre of the herd, from which the way ahead
  // is judged.
  const float cx = C(first + 1).pos.x, cz = C(first + 1).pos.z;
  // A marsh straight ahead.
  const int marsh = Circle("marsh", cx + 2100, cz, 300);
  g.avoid = {"marsh"};
  g.FleeStep(1 / 60.0f);
  // 0.4363 is 25 degrees. At that turn the line of flight passes about 2100 * sin 25 = 887 from
  // the marsh's centre, well clear of its radius of 300.
  EXPECT_NEAR(g.fleeTurn, 0.4363f, 1e-4);
  // Clear again: straight on.
  world3::RemoveZone(marsh);
  // The chosen turn is kept until this timer runs out. Setting it to zero makes the next step look
  // for a way again instead of holding the old one.
  g.fleeReplanTimer = 0;
  g.FleeStep(1 / 60.0f);
  EXPECT_EQ(g.fleeTurn, 0);
  // Every way blocked: the turn stays and the members still run.
  Circle("everywhere", cx, cz, 100000);
  g.avoid = {"everywhere"};
  // A turn of 50 degrees to the other side, different from both results above, so that keeping it
  // can be told from choosing anew.
  g.fleeTurn = -0.8726f;
  g.fleeReplanTimer = 0;
  // A marker value: if it has changed afterwards, the step gave the member a target in spite of
  // the blocked ways.
  C(first).tgx = 0;
  g.FleeStep(1 / 60.0f);
  EXPECT_FLOAT_EQ(g.fleeTurn, -0.8726f);
  EXPECT_NE(C(first).tgx, 0);
  EXPECT_GE(C(first).afraid, 1.5f);
}

// ---- steering around avoided zones ----

TEST_P(GroupWorld, SteeringAroundAvoidedZones) {
  const int first = Line(1, herdType, 500, 500);
  world3::GroupSpec spec = Spec(1);
  spec.avoid = {"pond"};
  const int id = Group(spec, first, 1);
  const world3::Group& g = G(id);
  Character& c = C(first);
  // A pond between the creature and its target, 3000 ahead.
  Circle("pond", c.pos.x + 1500, c.pos.z, 400);
  // Near targets are taken as they are.
  g.SteerAround(first, c.pos.x + 200, c.pos.z);
  EXPECT_FLOAT_EQ(c.tgx, c.pos.x + 600);  // pushed out to 600
  // Past the pond: a detour to one side, remembered.
  g.SteerAround(first, c.pos.x + 3000, c.pos.z);
  // The detour turns the way to the target but keeps its length of 3000, so only the direction
  // differs from the straight line.
  EXPECT_NE(c.tgz, c.pos.z);
  const int side = world3::GetDetourSide(first);
  EXPECT_EQ(side, 1);
  EXPECT_NEAR(std::hypot(c.tgx - c.pos.x, c.tgz - c.pos.z), 3000, 1);
  // Walled in: the target as it is, the side unchanged.
  Circle("lake", c.pos.x, c.pos.z - 5000, 4900);
  Circle("lake2", c.pos.x, c.pos.z + 5000, 4900);
  // Changes the same group that g refers to, so the steering below sees the new list through the
  // const reference.
  world3::FindGroup(id)->avoid = {"pond", "lake", "lake2"};
  // Set opposite to the side found above, so a failed search that overwrote the memory would show.
  world3::SetDetourSide(first, -1);
  g.SteerAround(first, c.pos.x + 3000, c.pos.z);
  EXPECT_FLOAT_EQ(c.tgx, c.pos.x + 3000);
  EXPECT_FLOAT_EQ(c.tgz, c.pos.z);
  EXPECT_EQ(world3::GetDetourSide(first), -1);
}

// ---- the tick: calm, home and regroup ----

TEST_P(GroupWorld, APopulationGroupWithoutMembersGoesAScriptGroupStays) {
  const int a = Line(1, herdType);
  const int b = Line(1, herdType, 400, 400);
  // Only the owner differs between the two groups, -1 here and 3 below. Both lose their single
  // dead member in the same frame.
  const int rule = Group(Spec(1), a, 1, -1);
  const int script = Group(Spec(1), b, 1, 3);
  C(a).health = 0;
  C(b).health = 0;
  Frame();
  EXPECT_EQ(world3::FindGroup(rule), nullptr);
  ASSERT_NE(world3::FindGroup(script), nullptr);
  EXPECT_TRUE(G(script).members.empty());
}

TEST_P(GroupWorld, TheLeashDecidesWhenTheGroupWalksHome) {
  for (float away : {4500.0f, 5100.0f}) {
    Fresh();
    const int first = Line(1, herdType, 500, 500);
    Circle("meadow", C(first).pos.x - away, C(first).pos.z, 3000);
    world3::GroupSpec spec = Spec(1);
    spec.territory = "meadow";
    // The leash is added to the territory's radius: 3000 + 2000 = 5000 from its centre. At 4500
    // the herd is outside the meadow but still within the leash, and at 5100 it turns back.
    spec.leash = 2000;
    const int id = Group(spec, first, 1);
    vktest::ScriptHandlers scripts;
    int homes = 0;
    scripts.On("group_home", [&homes](lua_State*) { ++homes; });
    testing::internal::CaptureStderr();
    world3::UpdateGroups();
    // A second tick with the herd still too far away shows that the walk home is announced once,
    // when it begins.
    world3::UpdateGroups();
    const std::string log = testing::internal::GetCapturedStderr();
    const bool home = away > 5000;
    EXPECT_EQ(G(id).mood, home ? 6 : 0) << away;
    EXPECT_EQ(homes, home ? 1 : 0) << away;
    EXPECT_EQ(log.find("walks back to its territory meadow") != std::string::npos, home) << log;
    if (home) {
      EXPECT_TRUE(G(id).hasHomePoint);
      EXPECT_LT(C(first).tgx, C(first).pos.x);
    }
  }
}

TEST_P(GroupWorld, AStragglerMakesTheGroupRegroupOnce) {
  const int first = Line(3, herdType, 500, 500);
  const int id = Group(Spec(1), first, 3);
  // The third member stands 1024 from the leader already, so it ends 1024 + 9000 = 10024 away, the
  // figure expected in the log.
  C(first + 2).pos.x += 9000;
  vktest::ScriptHandlers scripts;
  int regroups = 0;
  std::string cause;
  scripts.On("group_regroup", [&](lua_State* L) {
    ++regroups;
    cause = vktest::EventText(L, "cause");
  });
  g_gameTimeStep = 0.1f;
  testing::internal::CaptureStderr();
  // Four seconds apart. The split outlasts the start of the regrouping, and still only one event
  // may come.
  for (int f = 0; f < 40; ++f) world3::UpdateGroups();
  // Puts the straggler 512 from the leader, close enough for the regrouping to end and the mood to
  // fall back to calm.
  C(first + 2).pos = C(first + 1).pos;
  for (int f = 0; f < 3; ++f) world3::UpdateGroups();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(regroups, 1);
  EXPECT_EQ(cause, "split");
  EXPECT_NE(log.find("regroups (a member 10024 away)"), std::string::npos) << log;
  EXPECT_NE(log.find("is together again"), std::string::npos) << log;
  EXPECT_EQ(G(id).mood, 0);
  EXPECT_FALSE(G(id).regrouping);
}

TEST_P(GroupWorld, MembersFollowTheirPlacesAndRunOnlyFarFromTheHunter) {
  struct Case {
    const char* what;
    bool hunterNear;
    bool stockOff;
    int state;  // of the far member after the tick
  };
  // State 1 is running. With the hunter near, a member that has fallen behind gets its place as
  // target but isn't set to run, and the target is checked in all three cases.
  const Case cases[] = {{"hunter far", false, false, 1}, {"hunter near", true, false, 0}, {"stock AI off", false, true, 1}};
  for (const Case& k : cases) {
    const int first = Line(2, herdType, 500, 500);
    world3::GroupSpec spec = Spec(1);
    spec.formation = 1;
    spec.spacing = 400;
    const int id = Group(spec, first, 2);
    C(first + 1).pos.x += 2000;  // beyond the catch-up distance of 1500
    HunterAt(k.hunterNear ? Centre(520, 500) : Centre(20, 20));
    vktest::ScriptHandlers scripts;
    // The switch stores the creature's generation instead of a plain flag, so it ends by itself
    // when another creature takes the slot.
    if (k.stockOff) Scripts::creatureSlots[first + 1].aiOffGeneration = Scripts::CreatureGeneration(first + 1);
    world3::UpdateGroups();
    float px, pz;
    G(id).SlotPosition(1, px, pz);
    EXPECT_EQ(C(first + 1).state, k.state) << k.what;
    EXPECT_NEAR(C(first + 1).tgx, px, 1) << k.what;
    EXPECT_NEAR(C(first + 1).tgz, pz, 1) << k.what;
  }
}

TEST_P(GroupWorld, AStuckLeaderHandsTheLeadOn) {
  const int first = Line(2, herdType, 500, 500);
  const int id = Group(Spec(1), first, 2);
  const world3::GroupSpeciesRow* row = world3::FindGroupSpecies(herdType);
  ASSERT_NE(row, nullptr);
  const int walk = row->walkAnim;
  C(first).phase = walk;
  g_gameTimeStep = 0.5f;
  testing::internal::CaptureStderr();
  for (int f = 0; f < 50; ++f) {
    // UpdateGroups moves nobody, so a leader in its walk animation that stays on one spot counts
    // as stuck. The follower is set beside it each time so that the group isn't split. Fifty ticks
    // of 0.5 s give 25 seconds for the lead to pass.
    C(first).phase = walk;
    C(first + 1).pos = C(first).pos;
    C(first + 1).pos.x += 300;
    world3::UpdateGroups();
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("its leader #" + std::to_string(first) + " is stuck, #" + std::to_string(first + 1) + " leads"),
            std::string::npos)
      << log;
  EXPECT_EQ(G(id).members[0].index, first + 1);
}

TEST_P(GroupWorld, APackHuntsPreyStrictlyWithinItsRange) {
  for (float away : {7999.0f, 8000.0f}) {
    Fresh();
    const int first = Line(2, packType, 500, 500);
    const int prey = Line(1, herdType, 500, 500);
    // The range is measured from the leader: at 8000 the second member is only 7488 from the prey,
    // and yet no hunt starts.
    C(prey).pos.x = C(first).pos.x + away;
    world3::GroupSpec spec = Spec(2);
    spec.prey = {herdType};
    const int id = Group(spec, first, 2);
    world3::UpdateGroups();
    EXPECT_EQ(G(id).mood, away < 8000 ? 3 : 0) << away;
    world3::DisbandAllGroups();
  }
}

// ---- the hunt ----

class Hunting : public GroupWorld {
 protected:
  // A pack of n around a prey 1000 to the east of the first.
  void Pack(int n, const world3::GroupSpec& spec) {
    // The prey stands 1024 away along x and 2560 along z, about 2757 in all, so at the start of a
    // hunt the pack's first member is neither biting nor within reach.
    first = Line(n, packType, 500, 500);
    prey = Line(1, herdType, 504, 510);
    id = Group(spec, first, n);
  }
  int first = 0, prey = 0, id = 0;
};

TEST_P(Hunting, WavesPassTheTurnOnAfterTheirTime) {
  world3::GroupSpec spec = Spec(2);
  spec.surround = false;
  spec.turnTime = 5;
  Pack(4, spec);
  world3::MakeGroupHunt(id, prey, false);
  g_gameTimeStep = 0.5f;
  world3::UpdateGroups();
  auto attackers = [this] {
    std::vector<int> list;
    for (const world3::GroupMember& m : G(id).members) {
      if (m.attacker) list.push_back(m.index);
    }
    return list;
  };
  const std::vector<int> wave1 = attackers();
  ASSERT_EQ(wave1.size(), 1u);
  // Out of reach: the wave lasts 15 s in all.
  for (int i = 0; i < 4; ++i) {
    // All members share one spot, so none is nearer to the prey and the choice of the next
    // attacker can't come from distance.
    C(first + i).pos = C(prey).pos;
    C(first + i).pos.x += 10000;
  }
  // With the tick above this makes 30 steps of 0.5 s, exactly 15 s and three times the turn time.
  // The wave ends only once that is exceeded.
  for (int f = 0; f < 29; ++f) world3::UpdateGroups();
  EXPECT_EQ(attackers(), wave1);
  world3::UpdateGroups();
  world3::UpdateGroups();
  const std::vector<int> wave2 = attackers();
  ASSERT_EQ(wave2.size(), 1u);
  EXPECT_NE(wave2, wave1);  // the +100 passes the turn on
  // Every member at once with attackers 0.
  G(id).attackers = 0;
  G(id).waveTime = 1e9f;
  world3::UpdateGroups();
  EXPECT_EQ(attackers().size(), 4u);
}

TEST_P(Hunting, AWaveWithinReachGivesWayAfterItsTurnTime) {
  world3::GroupSpec spec = Spec(2);
  spec.surround = false;
  spec.turnTime = 5;
  Pack(4, spec);
  // Every member 1000 from the prey: within reach (1700), not near enough
  // to bite (680).
  for (int i = 0; i < 4; ++i) {
    C(first + i).pos = C(prey).pos;
    C(first + i).pos.x += 1000 * std::cos(static_cast<float>(i));
    C(first + i).pos.z += 1000 * std::sin(static_cast<float>(i));
  }
  world3::MakeGroupHunt(id, prey, false);
  g_gameTimeStep = 0.5f;
  auto attacker = [this] {
    for (const world3::GroupMember& m : G(id).members) {
      if (m.attacker) return m.index;
    }
    return -1;
  };
  world3::UpdateGroups();
  const int wave1 = attacker();
  ASSERT_GE(wave1, 0);
  // The first tick picked the attacker, and these ten bring its time within reach to exactly 5 s.
  // The turn passes when the time goes beyond that, in the next tick.
  for (int f = 0; f < 10; ++f) world3::UpdateGroups();  // 5 s within reach
  EXPECT_EQ(attacker(), wave1);
  world3::UpdateGroups();
  EXPECT_NE(attacker(), wave1);
  EXPECT_GE(attacker(), 0);
}

TEST_P(Hunting, TheRingOfAHuntOfTheHunterAndTheSurroundsEnd) {
  Pack(3, Spec(2));
  // The ring grows with the scale: 1800 * 1.5 = 2700. The surround ends when a member is within
  // 0.7 of it, 1890, so the 1880 used below is just inside.
  for (int i = 0; i < 3; ++i) C(first + i).scale = 1.5f;
  HunterAt(Centre(530, 500));
  world3::MakeGroupHunt(id, -1, true);
  ASSERT_TRUE(G(id).surrounding);
  testing::internal::CaptureStderr();
  world3::UpdateGroups();
  EXPECT_TRUE(G(id).surrounding);
  // The ring is 2700: a member within 1890 of the hunter ends it.
  const float rx = C(first).tgx - hunter.x, rz = C(first).tgz - hunter.z;
  EXPECT_NEAR(std::hypot(rx, rz), 2700, 5);
  C(first + 2).pos = {hunter.x + 1880, hunter.y, hunter.z};
  world3::UpdateGroups();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(G(id).surrounding);
  EXPECT_NE(log.find("surrounds its target after"), std::string::npos);
  // A surround never lasts past 10 s.
  world3::CalmGroup(id);
  for (int i = 0; i < 3; ++i) C(first + i).pos = Centre(500 + i, 500);
  world3::MakeGroupHunt(id, -1, true);
  g_gameTimeStep = 1;
  // Ten seconds exactly still count as surrounding, and the eleventh ends it. The members are
  // never moved, so none gets near the hunter and time alone decides.
  for (int f = 0; f < 10; ++f) world3::UpdateGroups();
  EXPECT_TRUE(G(id).surrounding);
  world3::UpdateGroups();
  EXPECT_FALSE(G(id).surrounding);
}

TEST_P(Hunting, ThePreysOwnGroupIsAlertedUnlessItFleesOrJustCalmed) {
  struct Case {
    int mood;
    float cooldown;
    bool alerted;
  };
  for (const Case& k : {Case{0, 0, true}, Case{2, 0, false}, Case{0, 2, false}}) {
    world3::GroupSpec spec = Spec(2);
    spec.surround = false;
    Pack(2, spec);
    // Its own threat scan stays silent: only the hunt alerts it.
    world3::GroupSpec herdSpec = Spec(0);
    herdSpec.sharedAlert = false;
    const int herd = Group(herdSpec, prey, 1);
    G(herd).mood = k.mood;
    G(herd).alertCooldown = k.cooldown;
    world3::MakeGroupHunt(id, prey, false);
    vktest::ScriptHandlers scripts;
    int alerts = 0;
    // Registered after the hunt has been ordered, so only alerts raised by the tick are counted.
    scripts.On("group_alert", [&alerts](lua_State*) { ++alerts; });
    world3::UpdateGroups();
    EXPECT_EQ(alerts, k.alerted ? 1 : 0) << k.mood << " " << k.cooldown;
    world3::DisbandAllGroups();
  }
}

TEST_P(Hunting, TheHuntedPreyKeepsAQuarterWhileBittenElseMore) {
  world3::GroupSpec spec = Spec(2);
  spec.surround = false;
  Pack(2, spec);
  world3::MakeGroupHunt(id, prey, false);
  const Math::Vector3 before = C(prey).pos;
  world3::UpdateGroups();
  C(prey).pos.x = before.x + 100;  // its own brain moved it
  world3::MoveGroupsAfterAI();
  // UpdateGroups remembers where the prey was, and MoveGroupsAfterAI scales the move made since
  // then: of 100, 55 remain while it is only hunted and 25 while it is bitten.
  EXPECT_NEAR(C(prey).pos.x, before.x + 55, 0.01);
  EXPECT_FLOAT_EQ(C(prey).pos.y, before.y);
  // Bitten: a quarter.
  G(id).members[1].biting = true;
  G(id).members[1].biteTarget = prey;
  // A biter is held at its bite position, so that has to match where it stands or it would be
  // pulled elsewhere. The length of 100 keeps the bite from running out during the check.
  G(id).members[1].bitePosX = C(first + 1).pos.x;
  G(id).members[1].bitePosZ = C(first + 1).pos.z;
  G(id).members[1].biteLength = 100;
  const Math::Vector3 before2 = C(prey).pos;
  world3::UpdateGroups();
  C(prey).pos.x = before2.x + 100;
  world3::MoveGroupsAfterAI();
  EXPECT_NEAR(C(prey).pos.x, before2.x + 25, 0.01);
}

TEST_P(Hunting, TheLaterBiterIsTheKillerAndThePackFeedsThenRests) {
  world3::GroupSpec spec = Spec(2);
  spec.surround = false;
  spec.huntCooldown = 30;
  Pack(3, spec);
  world3::MakeGroupHunt(id, prey, false);
  // The bites are filled in by hand, since Bite would also deal damage. With two biters on one
  // prey, the kill goes to the one later in the list, first + 2.
  for (int i : {0, 2}) {
    world3::GroupMember& m = G(id).members[static_cast<std::size_t>(i)];
    m.biting = true;
    m.biteTarget = prey;
    m.biteAnim = 6;
    // The animation a member goes back to when its bite ends. The checks below find it in phase,
    // and the bite animation in prevPhase.
    m.savedAnim = 1;
    C(m.index).phase = 6;
  }
  // No damage call is made: the tick itself has to notice that its prey is dead and turn the hunt
  // into feeding.
  C(prey).health = 0;
  vktest::ScriptHandlers scripts;
  double killer = -1;
  scripts.On("group_kill", [&killer](lua_State* L) { killer = vktest::EventField(L, "killer"); });
  testing::internal::CaptureStderr();
  world3::UpdateGroups();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(killer, first + 2);
  EXPECT_NE(log.find("feeds on #" + std::to_string(prey)), std::string::npos);
  const world3::Group& g = G(id);
  EXPECT_EQ(g.mood, 4);
  EXPECT_EQ(g.huntCooldownLeft, 30);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(g.members[static_cast<std::size_t>(i)].biting);
    EXPECT_EQ(C(first + i).afraid, 0);
    EXPECT_EQ(C(first + i).state, 0);
  }
  EXPECT_EQ(C(first).phase, 1);
  EXPECT_EQ(C(first).prevPhase, 6);
}

// ---- after the creature AI ----

TEST_P(GroupWorld, ABiterIsHeldTurnsSlowlyAndIsFreedAfterItsBite) {
  const int m = Line(1, packType, 500, 500);
  const int prey = Line(1, herdType, 500, 502);  // 512 to the north (-z)
  const int id = Group(Spec(2), m, 1);
  C(m).alpha = 0;
  G(id).Bite(G(id).members[0], prey);
  const float bx = C(m).pos.x, bz = C(m).pos.z;
  // 0.125 has an exact binary form, so seven steps are 0.875 s and the eighth reaches the bite's
  // length of 1 without rounding. The turn per step is at most 2.5 * 0.125 = 0.3125.
  g_gameTimeStep = 0.125f;
  for (int f = 0; f < 7; ++f) {
    C(m).pos.x += 50;  // its brain tries to walk away
    const float before = C(m).alpha;
    world3::MoveGroupsAfterAI();
    EXPECT_EQ(C(m).pos.x, bx);
    EXPECT_EQ(C(m).pos.z, bz);
    EXPECT_LE(std::fabs(C(m).alpha - before), 0.3125f + 1e-5f);
  }
  EXPECT_TRUE(G(id).members[0].biting);
  world3::MoveGroupsAfterAI();
  EXPECT_FALSE(G(id).members[0].biting);
  EXPECT_FLOAT_EQ(G(id).members[0].biteCooldown, 0.6f);
  // A prey that dies ends the bite on the next frame.
  G(id).Bite(G(id).members[0], prey);
  C(prey).health = 0;
  world3::MoveGroupsAfterAI();
  EXPECT_FALSE(G(id).members[0].biting);
  ASSERT_NE(world3::FindGroupSpecies(packType), nullptr);
  EXPECT_EQ(C(m).phase, world3::FindGroupSpecies(packType)->runAnim);
}

TEST_P(GroupWorld, ADrivenMemberWalksIdlesNearItsTargetAndCalms) {
  const int m = Line(1, herdType, 500, 500);
  world3::GroupSpec spec = Spec(1);
  // The group code moves a member itself only when driving is on and the member's stock AI is off,
  // so the case sets both.
  spec.drive = true;
  const int id = Group(spec, m, 1);
  vktest::ScriptHandlers scripts;
  Scripts::creatureSlots[m].aiOffGeneration = Scripts::CreatureGeneration(m);
  const world3::GroupSpeciesRow& row = *world3::FindGroupSpecies(herdType);
  Character& c = C(m);
  c.tgx = c.pos.x + 200;
  const float x0 = c.pos.x;
  world3::MoveGroupsAfterAI();
  EXPECT_EQ(c.pos.x, x0);
  // A target 200 away counts as reached. A row without an idle animation has -1 there, and the
  // creature then keeps the walk animation.
  EXPECT_EQ(c.phase, row.idleAnim >= 0 ? row.idleAnim : row.walkAnim);
  // Far: it walks at the row's speed, and its fear runs out.
  c.tgx = c.pos.x + 5000;
  c.state = 1;
  c.afraid = 0.01f;
  c.phase = row.runAnim;  // no new animation: the time runs on from 1e30
  c.fTime = 1e30f;
  world3::MoveGroupsAfterAI();
  // Speeds are in thousands of units a second, so a run speed of 1 gives about 16.7 in this tick.
  // The step is still made at running speed, though the fear of 0.01 runs out in the same call and
  // the state is 0 afterwards.
  EXPECT_NEAR(c.pos.x - x0, row.runSpeed * (1 / 60.0f) * 1000, 0.5);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.afraid, 0);
  // Near 1e30 a float no longer changes when a length of 1 is taken off, so wrapping the time by
  // repeated subtraction would never end. It must come back into the animation's length in one go.
  EXPECT_TRUE(std::isfinite(c.fTime));
  EXPECT_LT(c.fTime, 1);
  EXPECT_EQ(G(id).members[0].detourAngle, 0);
}

// The map's edge right ahead: the driven member's detour grows by 1.5 a second
// while it is blocked, and shrinks by 0.5 a second once it walks freely.
TEST_P(GroupWorld, ABlockedDrivenMemberTurnsAside) {
  const int m = Line(1, herdType, 500, 500);
  world3::GroupSpec spec = Spec(1);
  spec.drive = true;
  const int id = Group(spec, m, 1);
  vktest::ScriptHandlers scripts;
  Scripts::creatureSlots[m].aiOffGeneration = Scripts::CreatureGeneration(m);
  Character& c = C(m);
  // Just short of 261376, where cell column 1021 begins, so a step to the east is refused. Even
  // after ten ticks the detour of 1.5 is under a quarter turn and still points east, which keeps
  // the creature on the spot.
  const float edge = 261375.9f;
  c.pos.x = edge;
  c.tgx = c.pos.x + 5000;
  g_gameTimeStep = 0.1f;
  const float x0 = c.pos.x;
  for (int f = 0; f < 10; ++f) world3::MoveGroupsAfterAI();
  EXPECT_EQ(c.pos.x, x0);
  EXPECT_NEAR(G(id).members[0].detourAngle, 1.5f, 1e-4);
  EXPECT_GT(c.alpha, 1.0f);
  // Free: the detour straightens.
  c.pos.x = 200000;
  c.tgx = 150000;
  for (int f = 0; f < 10; ++f) world3::MoveGroupsAfterAI();
  EXPECT_NEAR(G(id).members[0].detourAngle, 1.0f, 1e-4);
  // It never turns aside by more than 2.5.
  c.pos.x = edge;
  c.alpha = 0;
  c.tgx = c.pos.x + 5000;
  // Three more ticks would add 0.45 and reach 2.85, so the cap has to act.
  G(id).members[0].detourAngle = 2.4f;
  for (int f = 0; f < 3; ++f) world3::MoveGroupsAfterAI();
  EXPECT_LE(G(id).members[0].detourAngle, 2.5f);
}

// ---- what handlers do to a group during its step ----

TEST_P(GroupWorld, HandlersEmptyingTheGroupEndItsStep) {
  struct Case {
    const char* event;
    bool leaderOnly;
  };
  // Each event comes from a different point of the step, and each is tried with the whole group
  // removed and with the leader only. After such a handler the step may hold neither an old member
  // reference nor an old count.
  const Case cases[] = {{"group_attack", false}, {"group_attack", true}, {"group_home", false},
                        {"group_home", true},    {"group_regroup", false}, {"group_regroup", true},
                        {"group_alert", false},  {"group_alert", true}};
  for (const Case& k : cases) {
    Fresh();
    const int first = Line(4, packType, 500, 500);
    const int prey = Line(1, herdType, 504, 504);
    world3::GroupSpec spec = Spec(2);
    spec.surround = false;
    // All members attack at once, so further attackers are still waiting their turn when the
    // handler empties the list.
    spec.attackers = 0;
    const std::string event = k.event;
    if (event == "group_home") {
      Circle("den", C(first).pos.x - 20000, C(first).pos.z, 1000);
      spec.territory = "den";
    }
    const int id = Group(spec, first, 4);
    if (event == "group_attack") world3::MakeGroupHunt(id, prey, false);
    if (event == "group_regroup") {
      C(first + 3).pos.x += 9000;
      // Time already spent apart, so the regrouping starts within the two frames run below.
      G(id).regroupTimer = 5;
    }
    if (event == "group_alert") C(first + 1).afraid = 5;
    vktest::ScriptHandlers scripts;
    int calls = 0;
    scripts.On(k.event, [&, id](lua_State*) {
      ++calls;
      // A copy, because RemoveGroupMember changes the group's own list while the loop walks over
      // it.
      const std::vector<world3::GroupMember> members = world3::FindGroup(id)->members;
      for (const world3::GroupMember& m : members) {
        world3::RemoveGroupMember(id, m.index);
        // Stops after the first entry, the leader, so the step goes on with another member at the
        // head.
        if (k.leaderOnly) break;
      }
    });
    Frame();
    // The second frame starts from whatever the handler left, and any leftover of the removed
    // members would show there.
    Frame();
    EXPECT_GE(calls, 1) << k.event;
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(std::isfinite(C(first + i).tgx) && std::isfinite(C(first + i).tgz)) << k.event;
      EXPECT_TRUE(std::isfinite(C(first + i).pos.x) && std::isfinite(C(first + i).pos.z)) << k.event;
    }
    world3::DisbandAllGroups();
  }
}

TEST_P(GroupWorld, ARemovedMemberRefilledByItsSpeciesLeavesTheGroup) {
  const int first = Line(3, herdType, 500, 500);
  const int id = Group(Spec(1), first, 3);
  const int last = first + 2;
  Math::Vector3 at = C(last).pos;
  ASSERT_TRUE(devworld::RemoveCharacter(last, "test"));
  // The slot and the species are the same as before, so neither can tell the new creature from the
  // old member. Membership has to depend on the occupant of the slot, or the newcomer would be
  // steered by a herd it never joined.
  cm().InitCharacter(last, herdType, &at);
  C(last).health = 20;
  EXPECT_EQ(world3::GroupOfCharacter(last), -1);
  Frame();
  EXPECT_EQ(G(id).members.size(), 2u);
  EXPECT_EQ(world3::GroupOfCharacter(last), -1);
}

TEST_P(GroupWorld, NoLookVectorAnEmptiedGroupAndEndlessTimesStayFinite) {
  const int first = Line(4, packType, 500, 500);
  // Gathers the inputs that could spoil a calculation: no look vector, a run animation with NaN
  // for its length and an animation time of 1e30. Thirty frames of calm and thirty of hunting give
  // a NaN time to spread into positions.
  for (int i = 0; i < 4; ++i) C(first + i).lookx = C(first + i).lookz = 0;
  cm().m_characterInfos[packType].animations[1].length = NAN;
  const int prey = Line(1, herdType, 502, 502);
  world3::GroupSpec spec = Spec(2);
  spec.drive = true;
  spec.formation = 4;
  const int id = Group(spec, first, 4);
  vktest::ScriptHandlers scripts;
  for (int i = 0; i < 4; ++i) Scripts::creatureSlots[first + i].aiOffGeneration = Scripts::CreatureGeneration(first + i);
  C(first + 1).fTime = 1e30f;
  C(first + 1).phase = 1;
  for (int f = 0; f < 30; ++f) Frame();
  world3::MakeGroupHunt(id, prey, false);
  for (int f = 0; f < 30; ++f) Frame();
  for (int i = 0; i < 5; ++i) {
    const Character& c = C(first + i);
    EXPECT_TRUE(std::isfinite(c.pos.x) && std::isfinite(c.pos.z) && std::isfinite(c.tgx) && std::isfinite(c.tgz)) << i;
    EXPECT_TRUE(std::isfinite(c.alpha)) << i;
  }
  // Emptied: the spacing is 480 and nothing moves towards the corner.
  for (int i = 0; i < 4; ++i) world3::RemoveGroupMember(id, first + i);
  EXPECT_EQ(G(id).DefaultSpacing(), 480);
  Frame();
  EXPECT_NE(world3::FindGroup(id), nullptr);
}

// A handler that starts a hunt of a creature new in its slot this frame:
// the hunt's slow-down has no position of that creature from before the
// creature AI, so it leaves the creature where it is.
TEST_P(GroupWorld, ASlowDownSparesACreatureNewInItsSlotThisFrame) {
  for (const bool refilled : {false, true}) {
    Fresh();
    const int herd = Line(2, herdType, 300, 300);
    const int herdId = Group(Spec(0), herd, 2);
    const int lone = Line(1, herdType, 100, 100);
    const int pack = Line(4, packType, 500, 500);
    world3::GroupSpec spec = Spec(2);
    spec.surround = false;
    const int packId = Group(spec, pack, 4);
    // The herd's alert has to come before the pack's turn in the same UpdateGroups, so that the
    // pack already works on the new prey in this frame. The case counts on the lower id being
    // stepped first.
    ASSERT_LT(herdId, packId);
    C(herd + 1).afraid = 5;
    vktest::ScriptHandlers scripts;
    int prey = -1;
    Math::Vector3 at = Centre(504, 500);
    scripts.On("group_alert", [&, packId](lua_State*) {
      // Acts on the first alert only, as the hunt started below can raise more of them and each
      // would make another prey.
      if (prey >= 0) return;
      if (refilled) {
        ASSERT_TRUE(devworld::RemoveCharacter(lone, "test"));
        // The old occupant stood at column 100, the new one stands at column 504, 103424 away.
        // Taking that as a move and keeping 55 percent of it would throw the creature about 46500
        // back.
        cm().InitCharacter(lone, herdType, &at);
        C(lone).health = 20;
        prey = lone;
      } else {
        // The other way to be new: a slot at the end of the array, which wasn't in use when the
        // frame began.
        prey = Line(1, herdType, 504, 500);
      }
      at = C(prey).pos;
      world3::MakeGroupHunt(packId, prey, false);
    });
    Frame();
    ASSERT_GE(prey, 0) << refilled;
    EXPECT_EQ(G(packId).mood, 3) << refilled;
    EXPECT_NEAR(C(prey).pos.x, at.x, 1) << refilled;
    EXPECT_NEAR(C(prey).pos.z, at.z, 1) << refilled;
    // From the next frame on it is slowed as any prey.
    const Math::Vector3 before = C(prey).pos;
    world3::UpdateGroups();
    C(prey).pos.x = before.x + 100;
    world3::MoveGroupsAfterAI();
    EXPECT_LT(C(prey).pos.x, before.x + 100) << refilled;
    EXPECT_GT(C(prey).pos.x, before.x) << refilled;
  }
}

// The parameter is the game. Hunting inherits the fixture but is a suite of its own, so it needs
// its own line below or none of its cases would run.
INSTANTIATE_TEST_SUITE_P(BothGames, GroupWorld, ::testing::Values(0, 1));
INSTANTIATE_TEST_SUITE_P(BothGames, Hunting, ::testing::Values(0, 1));

}  // namespace
