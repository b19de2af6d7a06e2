// The host's packing of its creatures and a client's following of them:
// payload sizes and ranges, generations, mirrors made, kept and freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Port/Net/Hunt/HuntFixtures.h"
#include "Support/ScriptHandlers.h"

namespace {

using vkhunt::kPredator;
using vkhunt::kPrey;
using vkhunt::Rec;
using vkhunt::States;

class HuntFollow : public vkhunt::HuntWorld {
 protected:
  // Prey animals at spread points.
  void Herd(int n) {
    for (int i = 0; i < n; ++i) Creature(kPrey, {20000.0f + 500 * i, 640, -20000.0f});
  }
  static unsigned U16(const Net::Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }
  int Role(int c) { return static_cast<int>(sync().roles[c]); }
};

TEST_F(HuntFollow, BudgetsCutTheHostsCreaturesIntoPayloads) {
  Herd(50);
  struct Case {
    int budget;
    std::size_t payloads;
    std::size_t firstRecords;
  };
  for (const Case& k : {Case{42, 50, 1}, Case{43, 50, 1}, Case{1181, 2, 48}, Case{1147, 2, 47}}) {
    SCOPED_TRACE(k.budget);
    const auto payloads = Net::PackCreatures(Net::PackOptions{}, k.budget);
    ASSERT_EQ(payloads.size(), k.payloads);
    EXPECT_EQ(U16(payloads[0], 17), k.firstRecords);
    EXPECT_EQ(payloads[0].size(), 19 + 24 * k.firstRecords);
    // The ranges join: from the first index to the count, each starting
    // where the one before ended; every payload a full list.
    unsigned at = 0;
    for (const auto& p : payloads) {
      EXPECT_EQ(U16(p, 12), at);
      EXPECT_EQ(p[16], 1);
      EXPECT_EQ(U16(p, 10), 50u);
      at = U16(p, 14);
    }
    EXPECT_EQ(at, 50u);
  }
  EXPECT_EQ(Net::PackCreatures(Net::PackOptions{}, 1181)[0].size(), 1171u);
  const Net::SyncStats stats = Net::SyncCounters();
  EXPECT_EQ(stats.chunksSent, 50u + 50 + 2 + 2 + 2);
  EXPECT_EQ(stats.creaturesSent, 250u);
}

TEST_F(HuntFollow, FiltersNearPassAndEmptyLists) {
  // Nothing selected: a full list still says so, a filtered one says nothing.
  auto payloads = Net::PackCreatures(Net::PackOptions{}, 1181);
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(payloads[0].size(), 19u);
  Net::PackOptions alive;
  alive.aliveOnly = true;
  EXPECT_TRUE(Net::PackCreatures(alive, 1181).empty());

  // The near pass around the hunter (50000, -50000): never a full list, its
  // range running to the next creature it leaves out.
  Creature(kPrey, {50000, 640, -50000});       // 0: near
  Creature(kPrey, {90000, 640, -50000});       // 1: far
  Creature(kPrey, {50500, 640, -50000});       // 2: near
  Creature(Net::kHunterType, {50100, 640, -50000});  // 3: a hunter figure, never sent
  Creature(kPrey, {50200, 640, -50000}).health = 0;  // 4: near, dead
  Net::PackOptions near;
  near.radius = 2000;
  payloads = Net::PackCreatures(near, 67);  // two records a payload
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0][16], 0);
  EXPECT_EQ(U16(payloads[0], 17), 2u);
  EXPECT_EQ(U16(payloads[0], 19), 0u);
  EXPECT_EQ(U16(payloads[0], 19 + 24), 2u);
  EXPECT_EQ(U16(payloads[0], 14), 4u) << "up to the next selected index";
  EXPECT_EQ(U16(payloads[1], 12), 4u);
  EXPECT_EQ(U16(payloads[1], 14), 5u);
  alive.radius = 2000;
  EXPECT_EQ(U16(Net::PackCreatures(alive, 1181)[0], 17), 2u);

  // Outside a hunt, nothing.
  ::Game::GetInstance()->currentStage = kGameStageLoading;
  EXPECT_TRUE(Net::PackCreatures(Net::PackOptions{}, 1181).empty());
}

TEST_F(HuntFollow, AReplacedOrRevivedCreatureCountsANewGenerationAndLosesItsLastHitter) {
  Herd(3);
  auto generation = [this](int i) {
    const auto p = Net::PackCreatures(Net::PackOptions{}, 1181);
    return static_cast<int>(p[0][19 + 24 * i + 3]);
  };
  const int g0 = generation(0), g1 = generation(1), g2 = generation(2);
  EXPECT_EQ(generation(0), g0) << "unchanged";
  sync().lastHitter[0] = sync().lastHitter[1] = sync().lastHitter[2] = 4;
  cm().m_characters[0].cType = kPredator;  // replaced by another species
  cm().m_characters[1].health = 0;
  EXPECT_EQ(generation(1), g1) << "a death is no new generation";
  cm().m_characters[1].health = 5;  // came back
  EXPECT_EQ(generation(0), g0 + 1);
  EXPECT_EQ(generation(1), g1 + 1);
  EXPECT_EQ(generation(2), g2);
  EXPECT_EQ(Net::LastHitBy(0), -1);
  EXPECT_EQ(Net::LastHitBy(1), -1);
  EXPECT_EQ(Net::LastHitBy(2), 4);
}

TEST_F(HuntFollow, FollowingFreesTheOwnCreaturesButTheDropShipsBodies) {
  Herd(4);
  cm().m_ship.state = 0;
  cm().m_ship.carrying = 1;
  cm().m_shipTasksCount = 1;
  cm().m_shipTasks[0] = 2;
  vktest::ScriptHandlers scripts;
  std::vector<int> spawned;
  scripts.On("spawn", [&spawned](lua_State* L) { spawned.push_back(static_cast<int>(vktest::EventField(L, "creature"))); });
  States s;
  s.records = {Rec{0}, Rec{5}};
  testing::internal::CaptureStderr();
  EXPECT_EQ(Apply(s), 2);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("net: following the host's creatures (2 of this game's own removed)\n"), std::string::npos) << log;
  EXPECT_TRUE(Net::IsMirroring());
  EXPECT_TRUE(cm().m_characters[1].inUse && cm().m_characters[2].inUse) << "the drop ship's bodies stay";
  EXPECT_EQ(Role(1), 0);
  EXPECT_EQ(Role(3), 3);
  // Host index 0 is mirrored in its own freed place; 5 beyond the count
  // after a free placeholder far outside the map.
  EXPECT_EQ(Net::CreatureOfHostIndex(0), 0);
  EXPECT_EQ(Net::CreatureOfHostIndex(5), 5);
  EXPECT_EQ(cm().m_charactersCount, 6);
  EXPECT_EQ(Role(4), 3);
  EXPECT_EQ(cm().m_characters[4].pos.x, -10000000);
  EXPECT_FALSE(cm().m_characters[4].inUse);
  EXPECT_EQ(Net::HostIndexOf(5), 5);
  EXPECT_EQ(spawned, (std::vector<int>{0, 5}));
  EXPECT_EQ(Net::SyncCounters().mirrored, 2);

  // The host drops index 5 from a full list: the mirror goes, and so do
  // the trailing free characters; the free one before a body stays.
  s.records = {Rec{0}};
  s.count = 6;
  s.full = true;
  s.clock = 100.05;
  EXPECT_EQ(Apply(s), 1);
  EXPECT_EQ(Net::CreatureOfHostIndex(5), -1);
  EXPECT_EQ(cm().m_charactersCount, 3);
  EXPECT_EQ(Role(2), 0);

  // A new hunt on the host: every mirror freed, the own creatures (none
  // are left but the bodies) removed again.
  cm().m_ship.state = -1;
  cm().m_shipTasksCount = 0;
  s.epoch = 2;
  s.records = {Rec{1, kPredator}};
  s.full = false;
  testing::internal::CaptureStderr();
  EXPECT_EQ(Apply(s), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("(2 of this game's own removed)"), std::string::npos);
  EXPECT_EQ(Net::CreatureOfHostIndex(0), -1);
  EXPECT_EQ(Role(0), 3);
  EXPECT_GE(Net::CreatureOfHostIndex(1), 0);
  EXPECT_EQ(cm().m_characters[Net::CreatureOfHostIndex(1)].cType, kPredator);
}

TEST_F(HuntFollow, TheHistoryKeepsFourNewerStatesAndOneASameClock) {
  States s;
  s.records = {Rec{0}};
  s.records[0].x = 20000;
  Apply(s);
  const Net::SyncSlot& slot = sync().slots[0];
  s.records[0].x = 20100;  // the same clock: replaces
  Apply(s);
  ASSERT_EQ(slot.sampleCount, 1);
  EXPECT_EQ(slot.samples[0].x, 20100);
  s.clock = 99;  // older: not stored, but still listed
  s.records[0].x = 1;
  Apply(s);
  EXPECT_EQ(slot.sampleCount, 1);
  EXPECT_EQ(slot.stamp, sync().payloadStamp);
  for (int i = 1; i <= 4; ++i) {
    s.clock = 100 + 0.05 * i;
    s.records[0].x = 20100.0f + i;
    Apply(s);
  }
  ASSERT_EQ(slot.sampleCount, 4);
  EXPECT_EQ(slot.samples[0].x, 20101);
  EXPECT_EQ(slot.samples[3].x, 20104);
}

TEST_F(HuntFollow, PayloadsThatAreRefusedOrRecordsSkipped) {
  States s;
  s.records = {Rec{0}};
  s.epoch = 9;
  ASSERT_EQ(Apply(s), 1);

  // Another map: one line for each new foreign hash, nothing changed.
  testing::internal::CaptureStderr();
  for (std::uint32_t area : {1u, 1u, 2u}) {
    States other = s;
    other.area = area;
    other.records = {Rec{3}};
    EXPECT_EQ(Apply(other), -1);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  const std::string line = "net: the host hunts in another area than this game (area1): creatures not synced\n";
  EXPECT_EQ(log.find(line), log.rfind(line) - line.size()) << log;
  EXPECT_EQ(Net::CreatureOfHostIndex(3), -1);

  // The host's earlier hunt, arriving late: refused, the mirrors stay.
  for (int late : {8, 9 - 127 + 256}) {
    States old = s;
    old.epoch = late;
    old.records = {Rec{2}};
    EXPECT_EQ(Apply(old), -1) << late;
  }
  EXPECT_EQ(Net::CreatureOfHostIndex(0), 0);
  States newer = s;
  newer.epoch = 9 - 128 + 256;  // half the circle away counts as newer
  newer.records = {Rec{0}};
  EXPECT_EQ(Apply(newer), 1);
  EXPECT_EQ(sync().followedEpoch, 137);

  // Records off the map or beyond the table are skipped alone.
  States mixed = newer;
  mixed.clock = 101;
  mixed.records = {Rec{1}, Rec{2}};
  mixed.records[0].x = -50;
  mixed.records[1].z = 100;
  EXPECT_EQ(Apply(mixed), 2);
  EXPECT_EQ(Net::CreatureOfHostIndex(1), -1);
  EXPECT_EQ(Net::CreatureOfHostIndex(2), -1);

  // Short, another letter, too few bytes for its records, as the host.
  Net::Bytes p = newer.Bytes();
  EXPECT_EQ(Net::ApplyCreatures(p.data(), 18), -1);
  EXPECT_EQ(Net::ApplyCreatures(p.data(), p.size() - 1), -1);
  p[0] = 'H';
  EXPECT_EQ(Net::ApplyCreatures(p.data(), p.size()), -1);
  EXPECT_EQ(Net::ApplyCreatures(p.data(), 0), -1);
}

TEST_F(HuntFollow, ATypeThatCannotBeShownIsTriedOnceAHuntAndSaidOnceARun) {
  States s;
  s.records = {Rec{0, 250}, Rec{1, Net::kHunterType}};
  testing::internal::CaptureStderr();
  EXPECT_EQ(Apply(s), 2);
  s.clock = 100.05;
  EXPECT_EQ(Apply(s), 2);
  std::string log = testing::internal::GetCapturedStderr();
  auto count = [&log](const std::string& text) {
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("devworld: spawn"), 1) << log;
  EXPECT_EQ(count("net: cannot show the host's character type 250\n"), 1) << log;
  EXPECT_EQ(count("net: cannot show the host's character type 6\n"), 1) << log;
  EXPECT_EQ(Net::CreatureOfHostIndex(0), -1);
  EXPECT_EQ(Net::CreatureOfHostIndex(1), -1);
  // The next hunt tries the load once more, without saying it again.
  Net::OnNewGame();
  testing::internal::CaptureStderr();
  Apply(s);
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count("devworld: spawn"), 1) << log;
  EXPECT_EQ(count("cannot show"), 0) << log;
}

}  // namespace
