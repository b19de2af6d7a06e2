// The shared hunt's state: the automatic sync's switch, cadence and sweep,
// the session's hooks, the watchdog and the trim.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Port/Net/Hunt/HuntFixtures.h"

namespace {

using vkhunt::HunterPayload;
using vkhunt::kPrey;
using vkhunt::Rec;
using vkhunt::States;

class HuntSync : public vkhunt::HuntWorld {
 protected:
  void Herd(int n) {
    for (int i = 0; i < n; ++i) Creature(kPrey, {20000.0f + 100 * i, 640, -20000.0f});
  }
  void Dispatch(int kind, int from, const Net::Bytes& p) { Net::DispatchSync(kind, from, p.data(), p.size()); }
  int Role(int c) { return static_cast<int>(sync().roles[c]); }
};

TEST_F(HuntSync, WithAutomaticSyncOffNothingReceivedCounts) {
  States s;
  s.records = {Rec{0}};
  Dispatch(Net::kCreatureStates, 0, s.Bytes());
  Dispatch(Net::kHunterStateKind, 2, HunterPayload(30000, -30000, 100));
  Dispatch(Net::kKillNotice, 0, Net::PackKillNotice(1, 0, 1));
  EXPECT_EQ(Net::CreatureOfHostIndex(0), -1);
  EXPECT_TRUE(sync().remotes.empty());
  EXPECT_EQ(hunter.health, 128);

  sync().sweepCursor = 40;
  testing::internal::CaptureStderr();
  Net::SetAutoSync(true);
  Net::SetAutoSync(true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "net: automatic sync on\n");
  EXPECT_EQ(sync().sweepCursor, 0);
  Dispatch(Net::kCreatureStates, 0, s.Bytes());
  EXPECT_GE(Net::CreatureOfHostIndex(0), 0);
  Dispatch(Net::kCreatureStates, 3, s.Bytes());  // not from the host
  Dispatch(Net::kHunterStateKind, 2, HunterPayload(30000, -30000, 100));
  EXPECT_EQ(sync().remotes.count(2), 1u);

  // Off on a client: the host's creatures back to this game's AI.
  const int mirror = Net::CreatureOfHostIndex(0);
  testing::internal::CaptureStderr();
  Net::SetAutoSync(false);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("net: no longer following the host: 1 creatures back to their own AI\n"), std::string::npos)
      << log;
  EXPECT_EQ(Role(mirror), 0);
  EXPECT_TRUE(cm().m_characters[mirror].inUse);
  EXPECT_FALSE(Net::IsMirroring());
}

TEST_F(HuntSync, TheCadenceKeepsItsPhaseAndIsRebasedAfterALongGap) {
  HostWithOtherJoined();
  Net::SetAutoSync(true);
  struct Case {
    float rate;
    double step;
    double firstGap;
  };
  for (const Case& k : {Case{1, 0.25, 0}, Case{0.2f, 0.25, 0}, Case{20, 0.01, 0}}) {
    SCOPED_TRACE(k.rate);
    Net::SyncSettings().rate = k.rate;
    const double period = k.rate > 1 ? 1.0 / k.rate : 1.0;
    Net::RunAutoSync();
    const double base = sync().lastSendTime;
    for (int i = 0; i < 40; ++i) {
      now += k.step;
      Net::RunAutoSync();
    }
    // The sends come on the period's grid, not at each frame's time.
    const double sent = (sync().lastSendTime - base) / period;
    EXPECT_NEAR(sent, std::round(sent), 1e-6);
    EXPECT_NEAR(sync().lastSendTime, now, period);
  }
  // A gap of more than two periods: one send at once, based on now.
  now += 7.3;
  Net::RunAutoSync();
  EXPECT_EQ(sync().lastSendTime, now);
}

TEST_F(HuntSync, TheSweepWalksTheCreaturesAndWrapsAndAHostWithoutPlayersSendsItsHunterOnly) {
  HostWithOtherJoined();
  Net::SetAutoSync(true);
  Net::SyncSettings().nearRadius = 0;
  auto tick = [this] {
    now += 0.06;
    Net::RunAutoSync();
    return sync().sweepCursor;
  };
  // No characters: the cursor still moves on by one, and starts again.
  EXPECT_EQ(tick(), 1);
  EXPECT_EQ(tick(), 1);
  Herd(100);
  sync().sweepCursor = 0;
  // ceil(100 / (2 s x 20)) = 3 a tick.
  for (int i = 1; i <= 34; ++i) EXPECT_EQ(tick(), 3 * i);
  EXPECT_EQ(tick(), 3) << "wrapped at the count";
  // Settings that are not numbers count as their defaults; a tiny sweep
  // time is held to the table.
  Net::SyncSettings().sweepSeconds = std::numeric_limits<float>::quiet_NaN();
  Net::SyncSettings().rate = std::numeric_limits<float>::infinity();
  sync().sweepCursor = 0;
  EXPECT_EQ(tick(), 3);
  Net::SyncSettings().sweepSeconds = 1e-30f;
  Net::SyncSettings().rate = 20;
  Herd(200);
  sync().sweepCursor = 0;
  EXPECT_EQ(tick(), 1024);
  EXPECT_EQ(tick(), 1024) << "wrapped";

  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_GT(Received(Net::kCreatureStates), 0);
  EXPECT_GT(Received(Net::kHunterStateKind), 0);
  other->hooks.received.clear();
  sync().joinedPeers = 0;
  for (int i = 0; i < 20; ++i) Frame(0.05);
  EXPECT_EQ(Received(Net::kCreatureStates), 0);
  EXPECT_GT(Received(Net::kHunterStateKind), 0);
}

TEST_F(HuntSync, TheWatchdogAndTheHostLeavingHandTheMirrorsBack) {
  States s;
  s.records = {Rec{0}, Rec{1}};
  Apply(s);
  ASSERT_TRUE(Net::IsMirroring());
  now += 4.9;
  testing::internal::CaptureStderr();
  Net::SyncWatchdog();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  now += 0.2;
  testing::internal::CaptureStderr();
  Net::SyncWatchdog();
  Net::SyncWatchdog();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "net: no creature state from the host for 5 s\n"
            "net: no longer following the host: 2 creatures back to their own AI\n");
  EXPECT_EQ(Role(0), 0);
  EXPECT_EQ(Role(1), 0);
  EXPECT_EQ(cm().m_charactersCount, 2);

  // Following again, then the host leaves.
  s.clock = 110;
  Apply(s);
  ASSERT_TRUE(Net::IsMirroring());
  testing::internal::CaptureStderr();
  Net::SyncOnPeerLeft(0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no longer following the host: 2 creatures"),
            std::string::npos);
  EXPECT_FALSE(Net::IsMirroring());
  EXPECT_EQ(Net::HostIndexOf(0), -1);
  EXPECT_TRUE(cm().m_characters[0].inUse);

  // The watchdog lets a slot go whose character was taken for another type.
  Apply(s);
  cm().m_characters[Net::CreatureOfHostIndex(1)].cType = vkhunt::kPredator;
  Net::SyncWatchdog();
  EXPECT_EQ(Net::CreatureOfHostIndex(1), -1);
  EXPECT_GE(Net::CreatureOfHostIndex(0), 0);
}

TEST_F(HuntSync, TheTrimRemovesOnlyTrailingFreeCharacters) {
  Herd(5);
  Net::OnNewGame();
  Net::FreeCharacter(1);
  Net::FreeCharacter(3);
  Net::FreeCharacter(4);
  Net::Trim();
  EXPECT_EQ(cm().m_charactersCount, 3);
  EXPECT_EQ(Role(1), 3);
  EXPECT_EQ(Role(3), 0);
  const Character& c = cm().m_characters[1];
  EXPECT_FALSE(c.inUse);
  EXPECT_EQ(c.health, 0);
  EXPECT_EQ(c.pos.z, 10000000);
  // The session's end frees the stand-ins and empties the table.
  Net::SyncOnSessionStart();
  ApplyHunter(2, HunterPayload(30000, -30000, 100));
  ASSERT_GE(Net::StandInOf(2), 0);
  EXPECT_EQ(Net::StandInOf(2), 1) << "the lowest free character";
  Net::SyncOnSessionEnd();
  EXPECT_EQ(Role(1), 3);
  EXPECT_TRUE(sync().remotes.empty());
  EXPECT_EQ(Net::StandInOf(2), -1);
}

}  // namespace
