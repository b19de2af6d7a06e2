// Groups in the game's frame order (the group tick, the creatures' own AI,
// the groups' movement after it) on the flat world of both games: a herd
// sent across the map keeps its row, and a long run of mixed groups whose
// event handlers add, remove, disband and re-lead at random, where the
// packs hunt and kill, keeps every creature and every target the groups
// set on the map.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Core/Random.h"
#include "Port/World/World3.h"
#include "Support/AiWorld.h"
#include "Support/GroupWorld.h"
#include "Support/ScriptHandlers.h"

namespace {

class GroupRun : public vktest::GroupWorldBase {
 protected:
  GroupRun() : GroupWorldBase({18, 10, 1.5f, 40, 11}) {}
  static void Frame() {
    world3::UpdateGroups();
    UpdateAI();
    world3::MoveGroupsAfterAI();
  }
  static Character& C(int i) { return cm().m_characters[i]; }
};

// A herd of five in line with a spacing of 700, sent 12000 across the map:
// it arrives with its row.
TEST_P(GroupRun, AHerdSentAcrossTheMapWalksInItsRow) {
  world3::GroupSpec spec;
  spec.kind = 1;
  spec.formation = 1;
  spec.spacing = 700;
  const int id = world3::CreateGroup(spec, 1000000, "");
  const int first = cm().m_charactersCount;
  for (int i = 0; i < 5; ++i) {
    Character& c = Creature(herdType, Centre(400, 400 + 3 * i), 0);
    c.health = 40;
    ASSERT_TRUE(world3::AddGroupMember(id, first + i));
  }
  const float x0 = C(first).pos.x;
  ASSERT_NE(world3::MoveGroupTo(id, x0 + 12000, C(first).pos.z), nullptr);
  const world3::Group& g = *world3::FindGroup(id);
  int frames = 0;
  for (; frames < 60 * 60 && g.moveToActive; ++frames) Frame();
  // The leader arrived within 500 (the group is no longer sent), and every
  // member stands within two spacings of its place beside it.
  EXPECT_FALSE(g.moveToActive);
  ASSERT_EQ(g.members.size(), 5u);
  EXPECT_LT(std::hypot(C(g.members[0].index).pos.x - (x0 + 12000), C(g.members[0].index).pos.z - C(first).pos.z), 500);
  for (std::size_t j = 1; j < 5; ++j) {
    float px, pz;
    g.SlotPosition(static_cast<int>(j), px, pz);
    const Character& c = C(g.members[j].index);
    EXPECT_LT(std::hypot(c.pos.x - px, c.pos.z - pz), 2 * spec.spacing) << j;
  }
}

TEST_P(GroupRun, ALongRunOfMixedGroupsWithBusyHandlersStaysOnTheMap) {
  Random_Seed(5);
  const int kGroups = 16;
  // Prey in the open and groups of each kind and formation.
  for (int i = 0; i < 40; ++i) {
    Character& c = Creature(herdType, Centre(300 + (i % 8) * 6, 300 + (i / 8) * 6), Random_Unit() * 6.28f);
    c.health = 40;
  }
  world3::Zone pond;
  pond.name = "pond";
  pond.kind = world3::kZoneCircle;
  pond.x = Centre(320, 320).x;
  pond.z = Centre(320, 320).z;
  pond.radius = 1500;
  pond.hunter = false;
  world3::AddZone(pond);
  world3::Zone home = pond;
  home.name = "home";
  home.radius = 9000;
  world3::AddZone(home);
  for (int g = 0; g < kGroups; ++g) {
    world3::GroupSpec spec;
    spec.kind = g % 3;
    spec.formation = g % 6;
    spec.spacing = g % 2 ? 0 : 500;
    spec.avoid = {"pond"};
    if (g % 4 == 0) spec.territory = "home", spec.leash = 1000;
    if (spec.kind == 2) spec.prey = {herdType}, spec.hunt = 1, spec.huntCooldown = 5, spec.attackers = g % 3;
    spec.drive = g % 5 == 0;
    spec.wary = g % 3 == 1 ? 3000 : 0;
    const int id = world3::CreateGroup(spec, g % 2 ? -1 : 1000000, "");
    for (int m = 0; m < 5; ++m) {
      Character& c = Creature(spec.kind == 2 ? packType : herdType, Centre(280 + g * 4, 340 + m * 2));
      c.health = 40;
      world3::AddGroupMember(id, cm().m_charactersCount - 1);
    }
  }
  vktest::ScriptHandlers scripts;
  auto pickGroup = [] {
    const std::vector<world3::Group*> list = world3::ListGroups();
    return list.empty() ? -1 : list[static_cast<std::size_t>(Random_Unit() * static_cast<float>(list.size())) % list.size()]->id;
  };
  auto busy = [&](lua_State*) {
    const int what = static_cast<int>(Random_Unit() * 6);
    const int id = pickGroup();
    const world3::Group* g = world3::FindGroup(id);
    if (!g) return;
    const int someone = static_cast<int>(Random_Unit() * static_cast<float>(cm().m_charactersCount));
    switch (what) {
      case 0:
        world3::AddGroupMember(id, someone);
        break;
      case 1:
        if (!g->members.empty()) world3::RemoveGroupMember(id, g->members.back().index);
        break;
      case 2:
        if (Random_Unit() < 0.2f) world3::DisbandGroup(id);
        break;
      case 3:
        if (!g->members.empty()) world3::SetGroupLeader(id, g->members.back().index);
        break;
      case 4:
        world3::MoveGroupTo(id, Centre(300, 300).x + Random_Unit() * 20000, Centre(300, 300).z - Random_Unit() * 20000);
        break;
      default:
        world3::CalmGroup(id);
        break;
    }
  };
  std::map<std::string, int> raised;
  for (const char* event : {"group_alert", "group_calm", "group_flee", "group_hunt", "group_attack", "group_kill",
                            "group_regroup", "group_home"}) {
    scripts.On(event, [&, event](lua_State* L) {
      ++raised[event];
      busy(L);
    });
  }
  std::vector<float> tx(1024), tz(1024);
  int badTargets = 0;
  for (int f = 0; f < 60 * 600; ++f) {
    const int count = cm().m_charactersCount;
    for (int i = 0; i < count; ++i) {
      tx[static_cast<std::size_t>(i)] = C(i).tgx;
      tz[static_cast<std::size_t>(i)] = C(i).tgz;
    }
    world3::UpdateGroups();
    for (int i = 0; i < count; ++i) {
      const Character& c = C(i);
      if (c.tgx == tx[static_cast<std::size_t>(i)] && c.tgz == tz[static_cast<std::size_t>(i)]) continue;
      if (!(c.tgx >= 512 && c.tgx <= 261632 && c.tgz >= -261632 && c.tgz <= -512)) ++badTargets;
    }
    UpdateAI();
    world3::MoveGroupsAfterAI();
    // Now and then fresh groups and fresh prey, so that the run stays busy.
    if (f % 600 == 0) {
      world3::GroupSpec spec;
      spec.kind = (f / 600) % 3;
      spec.formation = (f / 600) % 6;
      const int id = world3::CreateGroup(spec, 1000000, "");
      for (int m = 0; m < 4; ++m) world3::AddGroupMember(id, static_cast<int>(Random_Unit() * static_cast<float>(count)));
      for (int i = 0; i < 3 && cm().m_charactersCount < kMaxCharacters; ++i) {
        Creature(herdType, Centre(300 + (f / 600 + i) % 8 * 6, 300 + i * 6), Random_Unit() * 6.28f).health = 40;
      }
    }
  }
  EXPECT_EQ(badTargets, 0);
  // The groups did what groups do: the packs hunted, attacked and killed,
  // the herds were alerted and fled, and they calmed again.
  for (const char* event : {"group_alert", "group_calm", "group_flee", "group_hunt", "group_attack", "group_kill"})
    EXPECT_GT(raised[event], 0) << event << " " << ::testing::PrintToString(raised);
  int dead = 0;
  for (int i = 0; i < cm().m_charactersCount; ++i) {
    const Character& c = C(i);
    dead += c.inUse && !(c.health > 0);
    EXPECT_TRUE(std::isfinite(c.pos.y)) << i;
    EXPECT_TRUE(c.pos.x >= 0 && c.pos.x <= 262144 && c.pos.z >= -262144 && c.pos.z <= 0)
        << i << " at " << c.pos.x << " " << c.pos.z;
  }
  EXPECT_GT(dead, 0) << "the hunts killed";
}

INSTANTIATE_TEST_SUITE_P(BothGames, GroupRun, ::testing::Values(0, 1));

}  // namespace
