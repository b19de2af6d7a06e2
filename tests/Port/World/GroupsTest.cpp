// The group map: creation and names, members joining, leaving and moving
// between groups, the leader, disbanding while group operations run, and
// the lookups, on the flat world of both games.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "Port/World/World3.h"
#include "Support/AiWorld.h"
#include "Support/ScriptHandlers.h"

namespace {

// Drives the world3 group functions on real creature slots and reads the outcome back from the
// group records and from the Character fields they change. A test places creatures with Herd,
// creates a group with Make and joins the two by slot number, the key that a member record shares
// with m_characters. Groups live in global state, so the fixture empties them before and after
// each test. Several tests write into member records or Character fields directly, to reach a
// bite, an alarm or a death without running any frames.
constexpr int kDeer = 3;

class Groups : public vktest::AiWorld, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    // Assigned ahead of the base SetUp, so the choice of game is in place when the base runs.
    worldGame = GetParam();
    AiWorld::SetUp();
    world3::DisbandAllGroups();
    // A fixed seed makes the loose places and their timers repeat from run to run; the tests still
    // check only ranges.
    world3::SetSeed(7);
    // A hundred columns and rows away from the herds, which start at (200, 200).
    HunterAt(Centre(100, 100));
  }
  void TearDown() override {
    // Member records refer to creatures by slot, so the groups go before the base takes its world
    // down.
    world3::DisbandAllGroups();
    AiWorld::TearDown();
  }
  // n creatures of the type in a row from column 200; their first slot.
  int Herd(int n, int type = kDeer) {
    // Taken before the loop because each Creature call fills the next slot: with 4 creatures
    // present, Herd(3) fills slots 4 to 6 and returns 4.
    const int first = cm().m_charactersCount;
    for (int i = 0; i < n; ++i) Creature(type, Centre(200 + 2 * i, 200));
    return first;
  }
  static int Make(int kind = 1, int owner = -1) {
    world3::GroupSpec spec;
    spec.kind = kind;
    return world3::CreateGroup(spec, owner, "");
  }
  // Slots in member order, so the leader comes first. The id must belong to a live group, as the
  // lookup is dereferenced unchecked.
  static std::vector<int> Members(int id) {
    std::vector<int> list;
    for (const world3::GroupMember& m : world3::FindGroup(id)->members) list.push_back(m.index);
    return list;
  }
};

TEST_P(Groups, NamesFollowTheKindAndIdsNeverRepeat) {
  const int first = Make(0);
  const int second = Make(2);
  const int third = Make(1);
  // The prefix comes from the kind (0 group, 1 herd, 2 pack) and the number from the id: a group
  // of kind 2 with id 8 is "pack8".
  EXPECT_EQ(world3::FindGroup(first)->name, "group" + std::to_string(first));
  EXPECT_EQ(world3::FindGroup(second)->name, "pack" + std::to_string(second));
  EXPECT_EQ(world3::FindGroup(third)->name, "herd" + std::to_string(third));
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(third, first + 2);
  world3::DisbandAllGroups();
  EXPECT_FALSE(world3::HasGroups());
  // Numbering goes on even after the map was emptied, so an id kept from a disbanded group can't
  // come to mean a newer one.
  EXPECT_GT(Make(), third);
  // A fresh record: calm, no threat or target, settings copied.
  world3::GroupSpec spec;
  spec.formation = 1;
  spec.spacing = 700;
  spec.avoid = {"marsh"};
  const world3::Group& g = *world3::FindGroup(world3::CreateGroup(spec, 3, "deer"));
  EXPECT_EQ(g.owner, 3);
  EXPECT_EQ(g.rule, "deer");
  EXPECT_EQ(g.formation, 1);
  EXPECT_EQ(g.spacing, 700);
  EXPECT_EQ(g.avoid, std::vector<std::string>{"marsh"});
  EXPECT_EQ(g.mood, 0);
  EXPECT_EQ(g.threat, -1);
  EXPECT_EQ(g.target, -1);
  EXPECT_EQ(g.targetType, -1);
  EXPECT_TRUE(g.members.empty());
}

TEST_P(Groups, MembersJoinWithTheirCreaturesStateAndALoosePlaceAfterTheFirst) {
  const int first = Herd(3);
  // State and fear are set before the join, since the member's refState and refAfraid are copies
  // taken at that moment.
  cm().m_characters[first + 1].state = 1;
  cm().m_characters[first + 1].afraid = 2.5f;
  // A leftover detour side, which the join has to put back to 0.
  world3::SetDetourSide(first + 1, -1);
  const int id = Make();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(world3::AddGroupMember(id, first + i));
  EXPECT_TRUE(world3::AddGroupMember(id, first + 1));  // already in: nothing changes
  EXPECT_EQ(Members(id), (std::vector<int>{first, first + 1, first + 2}));
  const auto& m = world3::FindGroup(id)->members;
  // The first member leads and has no offset; those who join after it get one, with a timer of 25
  // to 45.
  EXPECT_EQ(m[0].offsetX, 0);
  EXPECT_EQ(m[0].offsetZ, 0);
  EXPECT_EQ(m[0].offsetTimer, 0);
  for (int i = 1; i < 3; ++i) {
    // Tests the squared length, because one of the two coordinates alone may be 0.
    EXPECT_NE(m[i].offsetX * m[i].offsetX + m[i].offsetZ * m[i].offsetZ, 0);
    EXPECT_GE(m[i].offsetTimer, 25);
    EXPECT_LE(m[i].offsetTimer, 45);
  }
  EXPECT_EQ(m[1].type, kDeer);
  EXPECT_EQ(m[1].refState, 1);
  EXPECT_EQ(m[1].refAfraid, 2.5f);
  // Here -1 means none; 0 would name a real slot.
  EXPECT_EQ(m[1].biteTarget, -1);
  EXPECT_EQ(m[1].biteAnim, -1);
  EXPECT_EQ(m[1].savedAnim, -1);
  EXPECT_EQ(world3::GetDetourSide(first + 1), 0);
  EXPECT_EQ(world3::GroupOfCharacter(first + 2), id);
}

TEST_P(Groups, RefusesMissingGroupsDeadOrEmptySlotsAndTheHunter) {
  const int first = Herd(3);
  cm().m_characters[first + 1].health = 0;
  // This creature keeps its health, so its refusal below can only come from the flags.
  cm().m_characters[first + 2].flags = 255;
  const int hunterSlot = Herd(1, 6);
  const int id = Make();
  EXPECT_FALSE(world3::AddGroupMember(id + 50, first));
  EXPECT_FALSE(world3::AddGroupMember(id, first + 1));
  EXPECT_FALSE(world3::AddGroupMember(id, first + 2));
  EXPECT_FALSE(world3::AddGroupMember(id, hunterSlot));
  // The count is one past the last slot in use.
  EXPECT_FALSE(world3::AddGroupMember(id, cm().m_charactersCount));
  EXPECT_FALSE(world3::AddGroupMember(id, -1));
  // The creature is alive but has joined nothing, so removing it or making it leader must fail.
  EXPECT_FALSE(world3::RemoveGroupMember(id, first));
  EXPECT_FALSE(world3::SetGroupLeader(id, first));
  EXPECT_FALSE(world3::DisbandGroup(id + 50));
  EXPECT_EQ(world3::MoveGroupTo(id + 50, 1, 2), nullptr);
  EXPECT_TRUE(world3::FindGroup(id)->members.empty());
  for (int c : {-1, 1024, first, first + 1}) EXPECT_EQ(world3::GroupOfCharacter(c), -1) << c;
}

TEST_P(Groups, MovingABitingAlarmedCreatureEndsItsBiteAndAlarm) {
  const int first = Herd(2);
  const int a = Make();
  const int b = Make(2);
  ASSERT_TRUE(world3::AddGroupMember(a, first));
  ASSERT_TRUE(world3::AddGroupMember(a, first + 1));
  Character& c = cm().m_characters[first + 1];
  c.phase = 6;
  c.fTime = 0.4f;
  c.afraid = 0.8f;
  // Refers into the member list of a. The move to b takes the entry out of that list, so the
  // reference is used only before it.
  world3::GroupMember& m = world3::FindGroup(a)->members[1];
  m.biting = true;
  m.biteAnim = 6;
  m.savedAnim = 1;
  m.alarmedByGroup = true;
  ASSERT_TRUE(world3::AddGroupMember(b, first + 1));
  EXPECT_EQ(Members(a), std::vector<int>{first});
  EXPECT_EQ(Members(b), std::vector<int>{first + 1});
  EXPECT_EQ(world3::GroupOfCharacter(first + 1), b);
  // The bite is cut short: the phase goes from 6 back to the saved 1 at time 0, while 6 and 0.4
  // are kept as the previous phase and time.
  EXPECT_EQ(c.phase, 1);
  EXPECT_EQ(c.fTime, 0);
  EXPECT_EQ(c.prevPhase, 6);
  EXPECT_EQ(c.prevPFTime, 0.4f);
  EXPECT_EQ(c.ppMorph, 0);
  EXPECT_EQ(c.afraid, 0.05f);
  // It is the first of its new group: no loose place.
  EXPECT_EQ(world3::FindGroup(b)->members[0].offsetX, 0);
}

TEST_P(Groups, LeavingKeepsAStrongFearAndLowersASmallOne) {
  struct Case {
    float afraid;
    bool alarmed;
    float left;
  };
  // Only fear raised by the group is lowered, and only when small: 1 still drops to 0.05, 4 stays.
  // The drop is a cap, not an assignment, so 0.02 isn't raised to 0.05.
  for (const Case& k : {Case{4, true, 4}, Case{0.8f, true, 0.05f}, Case{1, true, 0.05f}, Case{0.02f, true, 0.02f},
                        Case{0.8f, false, 0.8f}}) {
    const int c = Herd(1);
    const int id = Make();
    ASSERT_TRUE(world3::AddGroupMember(id, c));
    world3::FindGroup(id)->members[0].alarmedByGroup = k.alarmed;
    cm().m_characters[c].afraid = k.afraid;
    EXPECT_TRUE(world3::RemoveGroupMember(id, c));
    EXPECT_EQ(cm().m_characters[c].afraid, k.left) << k.afraid << " " << k.alarmed;
    EXPECT_EQ(world3::GroupOfCharacter(c), -1);
  }
}

TEST_P(Groups, ANewLeaderSwapsPlacesWithTheOldOne) {
  const int first = Herd(3);
  const int id = Make();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(world3::AddGroupMember(id, first + i));
  // Copied by value, because the swap moves the records within the list.
  const float offsetOfNew = world3::FindGroup(id)->members[2].offsetX;
  EXPECT_TRUE(world3::SetGroupLeader(id, first + 2));
  // Only the two ends trade places; the middle member keeps its position.
  EXPECT_EQ(Members(id), (std::vector<int>{first + 2, first + 1, first}));
  const auto& m = world3::FindGroup(id)->members;
  EXPECT_EQ(m[0].offsetX, offsetOfNew);  // the whole record moved
  EXPECT_NE(m[2].offsetX, 0);            // the old leader got a loose place
  EXPECT_GE(m[2].offsetTimer, 25);
  EXPECT_FALSE(world3::SetGroupLeader(id, first + 7));
}

TEST_P(Groups, ADisbandDuringAnOperationOnlyMarksUntilTheLastOneEnds) {
  const int first = Herd(2);
  const int id = Make();
  const int other = Make();
  ASSERT_TRUE(world3::AddGroupMember(id, first));
  ASSERT_TRUE(world3::AddGroupMember(other, first + 1));
  {
    world3::GroupOperation outer;
    {
      world3::GroupOperation inner;
      // With an operation running, the group is only marked. Lookups and lists already skip it,
      // and a second disband finds nothing to do.
      EXPECT_TRUE(world3::DisbandGroup(id));
      EXPECT_FALSE(world3::DisbandGroup(id));
      EXPECT_EQ(world3::FindGroup(id), nullptr);
      EXPECT_EQ(world3::GroupOfCharacter(first), -1);
      EXPECT_EQ(world3::ListGroups().size(), 1u);
    }
    // The end of the inner operation takes the count from 2 to 1, which is not yet the moment to
    // erase.
    EXPECT_EQ(world3::RunningGroupOperations(), 1);
    world3::DisbandGroup(other);
    EXPECT_TRUE(world3::HasGroups());  // marked groups still count
  }
  EXPECT_EQ(world3::RunningGroupOperations(), 0);
  EXPECT_FALSE(world3::HasGroups());

  // An exception leaving an operation still ends it and clears up.
  const int third = Make();
  // Unwinding destroys the operation before the catch body is entered, so its clean-up has
  // happened by the checks below.
  try {
    world3::GroupOperation operation;
    world3::DisbandGroup(third);
    throw std::runtime_error("handler");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(world3::RunningGroupOperations(), 0);
  EXPECT_FALSE(world3::HasGroups());
}

TEST_P(Groups, CalmOfAMissingGroupClearsUp) {
  const int id = Make();
  {
    world3::GroupOperation operation;
    world3::DisbandGroup(id);
    world3::CalmGroup(id + 100);  // nested: the outer one still runs
    EXPECT_TRUE(world3::HasGroups());
  }
  EXPECT_FALSE(world3::HasGroups());
  // Alone, it erases a group left marked.
  world3::FindGroup(Make())->disbanded = true;
  EXPECT_TRUE(world3::HasGroups());
  // No group has this id, yet the call runs as an operation of its own; when it ends the count is
  // back at 0 and the marked group is erased.
  world3::CalmGroup(12345);
  EXPECT_FALSE(world3::HasGroups());
}

TEST_P(Groups, DisbandingByModAndAll) {
  // Owner -1 marks a group of the rules, 0 and up one of a mod, and 1000000 one that belongs to
  // neither.
  const int rule = Make(1, -1);
  const int modA = Make(1, 0);
  const int modB = Make(1, 4);
  const int loose = Make(1, 1000000);
  world3::DisbandGroupsOfMod(-1);  // nothing
  EXPECT_EQ(world3::ListGroups().size(), 4u);
  world3::DisbandGroupsOfMod(4);
  EXPECT_EQ(world3::FindGroup(modB), nullptr);
  EXPECT_NE(world3::FindGroup(modA), nullptr);
  // -2 takes the groups of every owner but -1: here modA with owner 0 and the loose one with
  // 1000000.
  world3::DisbandGroupsOfMod(-2);
  EXPECT_EQ(world3::FindGroup(modA), nullptr);
  EXPECT_EQ(world3::FindGroup(loose), nullptr);
  ASSERT_NE(world3::FindGroup(rule), nullptr);
  const int c = Herd(1);
  ASSERT_TRUE(world3::AddGroupMember(rule, c));
  world3::DisbandAllGroups();
  EXPECT_FALSE(world3::HasGroups());
  EXPECT_EQ(world3::GroupOfCharacter(c), -1);
}

// A slot whose creature is gone and filled again, by another species or by
// one of the same, is no longer the member.
TEST_P(Groups, AReusedSlotIsNoMember) {
  const int first = Herd(3);
  const int id = Make();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(world3::AddGroupMember(id, first + i));
  // The slots set up again as the game sets up a spawn: another species,
  // and a new creature of the same one.
  Math::Vector3 at = cm().m_characters[first + 1].pos;
  // The position is passed from a copy, since the call sets up the very slot it was read from.
  cm().InitCharacter(first + 1, kDeer + 1, &at);
  at = cm().m_characters[first + 2].pos;
  cm().InitCharacter(first + 2, kDeer, &at);
  // Both new creatures are alive, so the lookups can't reject them as dead. The second has the old
  // species too, so comparing types alone would not tell it from the former member.
  cm().m_characters[first + 1].health = cm().m_characters[first + 2].health = 10;
  EXPECT_EQ(world3::GroupOfCharacter(first + 1), -1);
  EXPECT_EQ(world3::GroupOfCharacter(first + 2), -1);
  EXPECT_EQ(world3::GroupOfCharacter(first), id);
  // Two members are dropped, but neither died as a member, so no dead slot is reported.
  EXPECT_EQ(world3::FindGroup(id)->PruneMembers(), -1);
  EXPECT_EQ(Members(id), std::vector<int>{first});
  // The new creature can join afresh.
  EXPECT_TRUE(world3::AddGroupMember(id, first + 2));
  EXPECT_EQ(world3::GroupOfCharacter(first + 2), id);
}

TEST_P(Groups, PruningNamesTheLastDeadMember) {
  const int first = Herd(4);
  const int id = Make();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(world3::AddGroupMember(id, first + i));
  // Two dead members and one slot out of use: all three are dropped, but the result names a dead
  // one, the last in member order.
  cm().m_characters[first + 1].health = 0;
  cm().m_characters[first + 3].health = -2;
  cm().m_characters[first + 2].inUse = false;
  world3::Group& g = *world3::FindGroup(id);
  EXPECT_EQ(g.PruneMembers(), first + 3);
  EXPECT_EQ(Members(id), std::vector<int>{first});
  EXPECT_EQ(world3::GroupOfCharacter(first + 3), -1);
}

TEST_P(Groups, CentreSlotsAndTheEntryPoints) {
  const int first = Herd(3);
  const int id = Make();
  world3::Group& g = *world3::FindGroup(id);
  // Preset to 1, so the zeros below prove that an empty group writes its centre.
  float x = 1, z = 1;
  g.GetCentre(x, z);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(z, 0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(world3::AddGroupMember(id, first + i));
  g.GetCentre(x, z);
  // Columns 200, 202 and 204 average to 202.
  EXPECT_FLOAT_EQ(x, Centre(202, 200).x);
  EXPECT_FLOAT_EQ(z, Centre(202, 200).z);
  ASSERT_TRUE(g.GetSlot(first, x, z));
  EXPECT_EQ(x, Centre(200, 200).x);
  EXPECT_FALSE(g.GetSlot(first + 9, x, z));
  // Places are reckoned from the leader, so with its slot out of use another member's place can't
  // be given either.
  cm().m_characters[first].inUse = false;
  EXPECT_FALSE(g.GetSlot(first + 1, x, z));
  cm().m_characters[first].inUse = true;

  EXPECT_EQ(world3::MoveGroupTo(id, 5000, -7000), &g);
  EXPECT_TRUE(g.moveToActive);
  EXPECT_EQ(g.moveToX, 5000);
  EXPECT_EQ(g.moveToZ, -7000);

  // A calm takes every member's fear down and its references again.
  for (int i = 0; i < 3; ++i) {
    cm().m_characters[first + i].afraid = 3;
    // Differs from the state at the join, so a refState of 2 shows that the calm took its
    // references afresh.
    cm().m_characters[first + i].state = 2;
    g.members[static_cast<std::size_t>(i)].alarmedByGroup = true;
  }
  world3::CalmGroup(id);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(cm().m_characters[first + i].afraid, 0.05f);
    EXPECT_FALSE(g.members[static_cast<std::size_t>(i)].alarmedByGroup);
    EXPECT_EQ(g.members[static_cast<std::size_t>(i)].refState, 2);
    EXPECT_EQ(g.members[static_cast<std::size_t>(i)].refAfraid, 0.05f);
  }
}

TEST_P(Groups, TheHuntEntryPointsPruneOnlyDuringAHunt) {
  const int first = Herd(2);
  const int id = Make();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(world3::AddGroupMember(id, first + i));
  // The dead member is the probe: it stays in the list until an entry point gets as far as
  // pruning.
  cm().m_characters[first + 1].health = 0;
  Game* game = Game::GetInstance();
  const GameStage saved = game->currentStage;
  game->currentStage = kGameStageMenuMain;
  world3::AlertGroup(id, -1, true, "script");
  world3::MakeGroupFlee(id, -1, true);
  world3::MakeGroupHunt(id, -1, true);
  EXPECT_EQ(world3::FindGroup(id)->members.size(), 2u);
  game->currentStage = kGameStageGame;
  world3::MakeGroupHunt(id, -1, true);
  EXPECT_EQ(Members(id), std::vector<int>{first});
  // The game object is shared with later tests, so its stage is put back; the EXPECT checks above
  // don't leave the function on failure.
  game->currentStage = saved;
}

// The keys of the event table on the stack top, sorted, with "group=nil"
// when the group field is nil.
std::string Keys(lua_State* L) {
  std::vector<std::string> keys;
  // A nil key starts the walk. Each step pops only the value and leaves the key on top, where
  // lua_next needs it.
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    lua_pop(L, 1);
    // Safe for the walk only with string keys: lua_tostring would turn a number key into a string
    // in place and confuse lua_next.
    keys.push_back(lua_tostring(L, -1));
  }
  std::sort(keys.begin(), keys.end());
  // A table can't hold a nil value, so a missing group never turns up in the walk and is asked for
  // by name. Its mark is added after the sort and so stands last.
  lua_getfield(L, -1, "group");
  if (lua_isnil(L, -1)) keys.push_back("group=nil");
  lua_pop(L, 1);
  std::string text;
  for (const std::string& k : keys) text += (text.empty() ? "" : " ") + k;
  return text;
}

TEST_P(Groups, GroupEventsCarryTheirEventsKeys) {
  const int c = Herd(2);
  const int id = Make();
  ASSERT_TRUE(world3::AddGroupMember(id, c));
  vktest::ScriptHandlers scripts;
  std::string seen;
  struct Case {
    Scripts::EventName event;
    const char* keys;
  };
  const Case cases[] = {
      {"group_alert", "cause creature distance group hunter name threat x z"},
      {"group_calm", "cause creature distance group name target x z"},
      {"group_flee", "cause creature distance from group hunter name x z"},
      {"group_hunt", "cause creature distance group hunter name target x z"},
      {"group_attack", "cause creature distance group hunter name target x z"},
      {"group_kill", "cause creature distance group killer name x z"},
      {"group_regroup", "cause creature distance group name target x z"},
      {"group_home", "cause creature distance group name target x z"},
  };
  for (const Case& k : cases) scripts.On(k.event, [&seen](lua_State* L) { seen = Keys(L); });
  world3::GroupEvent full;
  full.group = id;
  full.creature = c;
  // Each event gives this creature a key of its own: threat for an alert, from for a flight,
  // killer for a kill, target for the others.
  full.other = c + 1;
  full.hunter = true;
  full.cause = "hunter";
  full.hasPosition = true;
  full.x = 100;
  full.z = -200;
  full.distance = 5;
  for (const Case& k : cases) {
    // Cleared each time, so an event whose handler doesn't run can't pass on the text of the one
    // before.
    seen.clear();
    world3::EmitGroupEvent(k.event, full);
    EXPECT_EQ(seen, k.keys) << k.event;
  }
  // Only the group and the name; hunter stays where it always is, and a
  // group that is gone is nil.
  world3::GroupEvent bare;
  bare.group = id;
  // A distance of 5 was passed on above; 0 here and -3 further down leave the key out.
  bare.distance = 0;
  world3::EmitGroupEvent("group_kill", bare);
  EXPECT_EQ(seen, "group name");
  world3::EmitGroupEvent("group_hunt", bare);
  EXPECT_EQ(seen, "group hunter name");
  bare.distance = -3;
  bare.group = id + 40;
  world3::EmitGroupEvent("group_calm", bare);
  EXPECT_EQ(seen, "name group=nil");
}

// Each test runs twice, with the parameter that SetUp stores in worldGame.
INSTANTIATE_TEST_SUITE_P(BothGames, Groups, ::testing::Values(0, 1));

}  // namespace
