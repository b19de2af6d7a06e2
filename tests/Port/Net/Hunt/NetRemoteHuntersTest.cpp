// The other players' hunters: their states, stand-ins, shots, and the
// host's creatures that perceive and hunt them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Port/Net/Hunt/HuntFixtures.h"
#include "Port/DevTools/DevWorld.h"
#include "Support/ScriptHandlers.h"
#include "Support/TestSupport.h"

namespace {

using vkhunt::HunterPayload;
using vkhunt::kPrey;

class RemoteHunters : public vkhunt::HuntWorld {
 protected:
  void SetUp() override {
    HuntWorld::SetUp();
    Net::OnNewGame();
  }
  const Net::RemoteHunterEntry& Entry(int peer) { return sync().remotes.at(peer); }
  static int Count(const std::string& log, const std::string& text) {
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
};

TEST_F(RemoteHunters, ShotsAreCountedForwardsAndLateStatesTakenForNothing) {
  testing::internal::CaptureStderr();
  double clock = 500;
  struct Step {
    int shots;
    double dt;  // after the newest state
    bool fired;
  };
  for (const Step& k : {Step{250, 0, false}, Step{3, 0.05, true}, Step{19, 0.05, false}, Step{20, -0.5, false},
                        Step{20, 0.05, true}}) {
    clock += k.dt;
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ApplyHunter(3, HunterPayload(30000.0f + static_cast<float>(clock), -30000, clock, 128, k.shots)));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(log, "net: peer 3 fired (weapon type 1) at "), k.fired ? 1 : 0) << k.shots << "\n" << log;
    testing::internal::CaptureStderr();
    if (k.dt < 0) {
      // Late: neither stored nor in the history.
      EXPECT_EQ(Entry(3).state.shots, 19);
      EXPECT_EQ(Entry(3).sampleCount, 3);
      clock -= k.dt;
    }
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Entry(3).sampleCount, 4);
  // A clock more than a second back: the sender started again.
  EXPECT_TRUE(ApplyHunter(3, HunterPayload(30000, -30000, clock - 1.5)));
  EXPECT_EQ(Entry(3).sampleCount, 1);
  EXPECT_NEAR(Entry(3).samples[0].time, clock - 1.5, 0.001);
}

TEST_F(RemoteHunters, StandInsShowPresentHuntersAliveOrDead) {
  HostWithOtherJoined();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(ApplyHunter(1, HunterPayload(30000, -30000, 500)));
  const int s = Net::StandInOf(1);
  ASSERT_GE(s, 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("net: showing 1's hunter as character " + std::to_string(s)),
            std::string::npos);
  EXPECT_EQ(Net::StandInPeer(s), 1);
  EXPECT_EQ(cm().m_characters[s].cType, Net::kHunterType);
  EXPECT_EQ(Net::SyncCounters().standIns, 1);
  now += 0.3;  // the state 0.1 s behind
  EXPECT_FALSE(Net::UpdateMirroredCreature(s));
  const Character& c = cm().m_characters[s];
  EXPECT_EQ(c.phase, 1);
  EXPECT_FLOAT_EQ(c.pos.y, 640 + 98 * c.scale);
  EXPECT_FLOAT_EQ(c.alpha, -90 * 0.017453292f);
  EXPECT_EQ(c.health, 0) << "shots at a stand-in are no creature's";

  // A creature of the host kills him: he is not hunted for 3 s, though his
  // next state still shows him alive.
  Creature(vkhunt::kPredator, {30400, 640, -30000});
  const int killer = cm().m_charactersCount - 1;
  ASSERT_TRUE(Net::UpdateMirroredCreature(killer));  // the creature's step against the nearest hunter
  KillPlayer(killer, 3);
  Net::RestoreLocalHunter();
  EXPECT_EQ(hunter.health, 128) << "the host's hunter lives";
  EXPECT_EQ(Entry(1).killTime, now);
  ASSERT_TRUE(ApplyHunter(1, HunterPayload(30000, -30000, 500.02)));
  EXPECT_FALSE(Net::RemoteHunterHuntable(Entry(1), now));
  // Dead: lying in animation 2 at its end, on the ground; the kill's time
  // cleared.
  ASSERT_TRUE(ApplyHunter(1, HunterPayload(30000, -30000, 500.05, 0)));
  EXPECT_EQ(Entry(1).killTime, -1);
  EXPECT_FALSE(Net::UpdateMirroredCreature(s));
  EXPECT_EQ(c.phase, 2);
  EXPECT_EQ(c.prevPhase, 2);
  EXPECT_FLOAT_EQ(c.fTime, 2.0f - 0.001f);
  EXPECT_FLOAT_EQ(c.pos.y, 640);

  // Hidden: the stand-in goes and the hunter is not hunted.
  ASSERT_TRUE(ApplyHunter(1, HunterPayload(30000, -30000, 500.1, 128, 0, true)));
  EXPECT_EQ(Net::StandInOf(1), -1);
  EXPECT_EQ(sync().roles[s], Net::CharacterRole::free);
  EXPECT_FALSE(Net::RemoteHunterHuntable(Entry(1), now));
  Net::HunterState state;
  ASSERT_TRUE(Net::RemoteHunter(1, state));
  EXPECT_TRUE(state.hidden);

  // Off the map: refused, no entry made.
  EXPECT_FALSE(ApplyHunter(4, HunterPayload(-5, -30000, 500)));
  EXPECT_FALSE(ApplyHunter(4, HunterPayload(1e30f, -30000, 500)));
  EXPECT_FALSE(Net::RemoteHunter(4, state));
  EXPECT_EQ(sync().remotes.count(4), 0u);
}

// Three games: this one and the player who leaves join the other's game.
// The leaver's last hunter state, sent with its leaving, reaches the host
// with it; the host relays it after its "player left", and here it brings
// the hunter back no more.
TEST_F(RemoteHunters, AStateRelayedAfterItsPlayerLeftIsDropped) {
  JoinOther();
  Net::SetAutoSync(true);
  vkhunt::OtherGame leaver;
  leaver.endpoint.GetTransport().UseMemoryNetwork(network, Net::MakeAddress(10, 0, 1, 2));
  ASSERT_TRUE(leaver.endpoint.Join("10.0.0.1", vkhunt::kPort, "Leaver"));
  auto frame = [&] {
    now += 1 / 60.0;
    Net::Poll();
    other->endpoint.Poll();
    leaver.endpoint.Poll();
    Net::Tick();
    other->endpoint.Tick();
    leaver.endpoint.Tick();
  };
  for (int i = 0; i < 200 && !Net::GameEndpoint().Players().count(leaver.endpoint.SelfId()); ++i) frame();
  const int id = leaver.endpoint.SelfId();
  ASSERT_TRUE(Net::GameEndpoint().Players().count(id));
  auto sendState = [&] {
    const Net::Bytes state = HunterPayload(30000, -30000, now);
    ASSERT_TRUE(leaver.endpoint.SendSession(Net::kHunterStateKind, -1, false, state.data(), state.size()));
  };
  sendState();
  for (int i = 0; i < 30 && Net::StandInOf(id) < 0; ++i) frame();
  ASSERT_GE(Net::StandInOf(id), 0) << "its states show it";
  sendState();
  leaver.endpoint.Tick();
  leaver.endpoint.Leave();
  for (int i = 0; i < 60; ++i) {
    now += 1 / 60.0;
    Net::Poll();
    other->endpoint.Poll();
    Net::Tick();
    other->endpoint.Tick();
  }
  EXPECT_FALSE(Net::GameEndpoint().Players().count(id));
  EXPECT_EQ(sync().remotes.count(id), 0u);
  EXPECT_EQ(Net::StandInOf(id), -1);
  EXPECT_EQ(Net::SyncCounters().standIns, 0);
  for (int i = 0; i < cm().m_charactersCount; ++i) EXPECT_NE(sync().roles[i], Net::CharacterRole::standIn) << i;
}

TEST_F(RemoteHunters, TheHostsCreaturesHuntTheNearestLivingHunter) {
  HostWithOtherJoined();
  Character& c = Creature(kPrey, {100000, 640, -100000});
  const int creature = cm().m_charactersCount - 1;
  ApplyHunter(1, HunterPayload(101000, -100000, now));
  ApplyHunter(2, HunterPayload(99000, -100000, now));
  ASSERT_TRUE(Net::RemoteHuntersActive());
  struct Case {
    const char* what;
    float localX, localZ, localHealth;
    float seenX;  // where the creature's AI sees the hunter
  };
  for (const Case& k : {Case{"the lower peer of two alike", 50000, -50000, 128, 101000},
                        Case{"the living local hunter at the same distance", 100000, -99000, 128, 100000},
                        Case{"not the dead local hunter", 100000, -100000, 0, 101000}}) {
    SCOPED_TRACE(k.what);
    hunter.x = k.localX;
    hunter.z = k.localZ;
    hunter.health = k.localHealth;
    EXPECT_TRUE(Net::UpdateMirroredCreature(creature));
    EXPECT_EQ(hunter.x, k.seenX);
    Net::RestoreLocalHunter();
    EXPECT_EQ(hunter.x, k.localX);
    EXPECT_EQ(hunter.health, k.localHealth);
  }
  // A dead creature hunts nobody; switching remotes off leaves the local hunter.
  c.health = 0;
  hunter.x = 50000;
  Net::UpdateMirroredCreature(creature);
  EXPECT_EQ(hunter.x, 50000);
  c.health = 10;
  Net::SetHuntRemotes(false);
  Net::UpdateMirroredCreature(creature);
  EXPECT_EQ(hunter.x, 50000);
}

TEST_F(RemoteHunters, ThePerceptionPassRunsOnceForEachRemoteHunterAndPutsTheHunterBack) {
  HostWithOtherJoined();
  Creature(kPrey, {30500, 640, -30000});
  Creature(kPrey, {150500, 640, -150000});
  ApplyHunter(1, HunterPayload(30000, -30000, now));
  ApplyHunter(2, HunterPayload(150000, -150000, now));
  vktest::ScriptHandlers scripts;
  std::vector<std::pair<int, float>> noticed;  // creature, where the hunter stood
  scripts.On("notice", [&noticed](lua_State* L) {
    noticed.emplace_back(static_cast<int>(vktest::EventField(L, "creature")), ::Game::GetInstance()->player->x);
  });
  hunter.x = 50000;
  hunter.z = -50000;
  hunter.health = 77;
  hunter.observer = 1;
  UpdateAI();
  EXPECT_EQ(noticed, (std::vector<std::pair<int, float>>{{0, 30000}, {1, 150000}}));
  EXPECT_EQ(hunter.x, 50000);
  EXPECT_EQ(hunter.z, -50000);
  EXPECT_EQ(hunter.health, 77);
  EXPECT_EQ(hunter.observer, 1);
  EXPECT_FALSE(sync().swap.active);
}

// The host's developer tools hide the host's hunter: the remote hunters
// are still seen.
TEST_F(RemoteHunters, TheHostsInvisibilityHidesTheHostsHunterOnly) {
  HostWithOtherJoined();
  Creature(kPrey, {30500, 640, -30000});
  Creature(kPrey, {50500, 640, -50000});
  ApplyHunter(1, HunterPayload(30000, -30000, now));
  vktest::ScriptHandlers scripts;
  std::vector<int> noticed;
  scripts.On("notice", [&noticed](lua_State* L) { noticed.push_back(static_cast<int>(vktest::EventField(L, "creature"))); });
  hunter.x = 50000;
  hunter.z = -50000;
  hunter.health = 77;
  {
    vktest::StderrCapture quiet;
    devworld::SetInvisible(true);
  }
  UpdateAI();
  {
    vktest::StderrCapture quiet;
    devworld::SetInvisible(false);
  }
  EXPECT_EQ(noticed, std::vector<int>{0});
}

}  // namespace
