// Hits on the host's creatures across the network and kills of remote
// hunters: what a client's shot takes, the host's checks of a report, the
// kill of a hunter standing in the local hunter's place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Port/Net/Hunt/HuntFixtures.h"
#include "Support/ScriptHandlers.h"

namespace {

using vkhunt::HunterPayload;
using vkhunt::kPredator;
using vkhunt::kPrey;
using vkhunt::Rec;
using vkhunt::States;

// Lays out the ten bytes of a hit report by hand, so the tests check Net::PackHit and
// Net::ApplyHit against the layout itself: the host index goes low byte first in bytes 2 and 3,
// the damage fills bytes 5 to 8, and the instant flag comes last.
Net::Bytes Report(int epoch, int host, int type, float damage, bool instant) {
  Net::Bytes p{'X', static_cast<std::uint8_t>(epoch), static_cast<std::uint8_t>(host),
               static_cast<std::uint8_t>(host >> 8), static_cast<std::uint8_t>(type), 0, 0, 0, 0,
               static_cast<std::uint8_t>(instant)};
  // The float starts at an odd offset, so it is copied bytewise instead of being written through a
  // float pointer.
  std::memcpy(&p[5], &damage, 4);
  return p;
}

class HitsAndKills : public vkhunt::HuntWorld {
 protected:
  // Slot 0 leads through its type 1 to a power of 7, slot 5 through type 2 to a power of 0. The
  // expected damage in the reports below comes from these two pairs.
  void SetUp() override {
    HuntWorld::SetUp();
    cm().m_weaponSlots[0].type = 1;
    cm().m_characterInfos[1].power = 7;
    cm().m_weaponSlots[5].type = 2;
    cm().m_characterInfos[2].power = 0;
  }
  // at() throws when peer 1 has no entry, so a test must apply a hunter state of peer 1 first.
  const Net::RemoteHunterEntry& Entry() { return sync().remotes.at(1); }
  // The reports the host (the other game) received.
  std::vector<Net::Bytes> Reports() {
    // The frames give a queued report time to cross to the other game. The received list is never
    // cleared here, so each call returns the reports since the start of the test, not just the new
    // ones.
    for (int i = 0; i < 10; ++i) Frame();
    std::vector<Net::Bytes> out;
    for (const auto& [kind, bytes] : other->hooks.received) {
      if (kind == Net::kHitReport) out.push_back(bytes);
    }
    return out;
  }
};

TEST_F(HitsAndKills, AClientReportsItsHitsOnLivingMirrorsOnly) {
  JoinOther();
  Net::SetAutoSync(true);
  Creature(kPrey, {20000, 640, -20000});  // this game's own, freed by the following
  States s;
  s.epoch = 4;
  s.records = {Rec{2, kPrey, 1, 30000}, Rec{3, kPrey, 1, 31000, 640, -100000, 0, 0, 0, 0}};
  ASSERT_EQ(Apply(s), 2);
  // OnShotHit takes this game's index, while a report carries the host's, so the mirrors are
  // looked up by host index 2 and 3.
  const int living = Net::CreatureOfHostIndex(2), dead = Net::CreatureOfHostIndex(3);
  // Made after the following began, so it is not removed with the earlier one and stands last in
  // the table as a creature of this game among the mirrors.
  Creature(kPrey, {40000, 640, -40000});
  const int own = cm().m_charactersCount - 1;
  vktest::ScriptHandlers scripts;
  int hitEvents = 0;
  scripts.On("hit", [&hitEvents](lua_State*) { ++hitEvents; });

  EXPECT_FALSE(Net::OnShotHit(dead, 0, 0));
  EXPECT_FALSE(Net::OnShotHit(own, 0, 0));
  EXPECT_FALSE(Net::OnShotHit(0, 0, 0)) << "a free character";
  EXPECT_FALSE(Net::OnShotHit(-1, 0, 0));
  EXPECT_FALSE(Net::OnShotHit(1024, 0, 0));
  EXPECT_TRUE(Net::OnShotHit(living, 0, 0));
  EXPECT_TRUE(Net::OnShotHit(living, 16, 5)) << "an instant kill of no damage";
  EXPECT_EQ(hitEvents, 2);
  EXPECT_EQ(cm().m_characters[living].health, 10) << "the host decides";
  const std::vector<Net::Bytes> reports = Reports();
  ASSERT_EQ(reports.size(), 2u);
  // Epoch 4 and index 2 are the host's own numbers from the applied state; the damage 7 is the
  // power behind slot 0.
  EXPECT_EQ(reports[0], Report(4, 2, kPrey, 7, false));
  EXPECT_EQ(reports[1], Report(4, 2, kPrey, 0, true));

  // With hits off, only the scripts hear of it.
  Net::SyncSettings().hits = false;
  // The answer stays true although nothing is sent: it says that the shot met a living mirror, not
  // that a report left.
  EXPECT_TRUE(Net::OnShotHit(living, 0, 0));
  EXPECT_EQ(hitEvents, 3);
  EXPECT_EQ(Reports().size(), 2u);
  // Survive triples the damage.
  Net::SyncSettings().hits = true;
  g_survivalMode = true;
  EXPECT_TRUE(Net::OnShotHit(living, 0, 0));
  ASSERT_EQ(Reports().size(), 3u);
  // 7 * 3 = 21. The tripling is done by the client before sending, so the report already holds the
  // full damage.
  EXPECT_EQ(Reports()[2], Report(4, 2, kPrey, 21, false));
  EXPECT_TRUE(Net::PackHit(own, 1, false).empty());
}

TEST_F(HitsAndKills, TheHostTakesAReportOnceForTheCreatureOfItsHunt) {
  HostWithOtherJoined();
  Net::OnNewGame();
  // Read after OnNewGame, so that it is the epoch of the running hunt; a report with any other one
  // in this test is refused.
  const int epoch = sync().epoch;
  Creature(kPrey, {20000, 640, -20000});
  Creature(kPredator, {21000, 640, -20000});
  Creature(kPrey, {22000, 640, -20000});
  cm().m_characters[2].health = 0;
  auto apply = [](const Net::Bytes& p) { return Net::ApplyHit(1, p.data(), p.size()); };
  testing::internal::CaptureStderr();
  struct Refused {
    const char* what;
    Net::Bytes bytes;
  };
  // Each report spoils one thing and is otherwise valid, so a refusal can be traced to a single
  // check. Index 1 holds a predator, for example, and the report names prey.
  const Refused refused[] = {
      {"an earlier hunt", Report(epoch - 1, 0, kPrey, 3, false)},
      {"another type since", Report(epoch, 1, kPrey, 3, false)},
      {"dead already", Report(epoch, 2, kPrey, 3, false)},
      {"beyond the count", Report(epoch, 3, kPrey, 3, false)},
      {"not a number", Report(epoch, 0, kPrey, std::nanf(""), false)},
  };
  for (const Refused& k : refused) EXPECT_FALSE(apply(k.bytes)) << k.what;
  Net::Bytes shortReport = Report(epoch, 0, kPrey, 3, false);
  // Nine of the ten bytes: the report lacks its instant flag and must be refused whole.
  EXPECT_FALSE(Net::ApplyHit(1, shortReport.data(), 9));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "refusals write nothing";
  EXPECT_EQ(cm().m_characters[0].health, 10);

  vktest::ScriptHandlers scripts;
  std::vector<int> killed;
  scripts.On("kill", [&killed](lua_State* L) {
    EXPECT_EQ(vktest::EventField(L, "byHunter"), 0);
    killed.push_back(static_cast<int>(vktest::EventField(L, "creature")));
  });
  testing::internal::CaptureStderr();
  EXPECT_TRUE(apply(Report(epoch, 0, kPrey, 3, false)));
  // The report is accepted, but the health stays at 10 - 3 = 7; subtracting -50 as it stands would
  // heal the creature to 57.
  EXPECT_TRUE(apply(Report(epoch, 0, kPrey, -50, false))) << "a negative damage takes nothing";
  // The damage is 0, so the instant flag alone takes the health from 10 to 0.
  EXPECT_TRUE(apply(Report(epoch, 1, kPredator, 0, true)));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("net: peer 1 hit character 0 (type 20): health 7.0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("net: peer 1 hit character 1 (type 24) (instant kill): health 0.0\n"), std::string::npos) << log;
  const Character& wounded = cm().m_characters[0];
  EXPECT_EQ(wounded.health, 7);
  EXPECT_EQ(wounded.afraid, 60);
  EXPECT_EQ(wounded.state, 2);
  EXPECT_EQ(wounded.bleeding, 2 * 90000);
  EXPECT_EQ(cm().m_characters[1].health, 0);
  // The wounds of creature 0 raise no kill event, and the instant kill raises exactly one.
  EXPECT_EQ(killed, (std::vector<int>{1}));
  EXPECT_EQ(devworld::Rows[1].killer, -2) << "a remote player's kill";
  EXPECT_EQ(Net::LastHitBy(0), 1);
  // The same report as the one that killed it: the health is 0 now, so a repeat cannot count a
  // second kill.
  EXPECT_FALSE(apply(Report(epoch, 1, kPredator, 0, true))) << "a creature dies once";
}

TEST_F(HitsAndKills, AKillOfTheSwappedRemoteHunterIsHisAndHoldsTheCreature) {
  HostWithOtherJoined();
  Net::OnNewGame();
  Character& c = Creature(kPredator, {100000, 640, -100000});
  ApplyHunter(1, HunterPayload(100500, -100000, now));
  // The perception pass puts the remote hunter in place for no creature:
  // a kill then is the local hunter's.
  sync().swap = Net::HunterSwap{true, -1, 1, hunter.x, hunter.y, hunter.z};
  // False leaves the kill to the local hunter. The swap is active here, but its creature is -1, so
  // being active is not enough to make it the remote hunter's death.
  EXPECT_FALSE(Net::OnStandInKilled(0, 3));
  sync().swap = Net::HunterSwap{};

  // True means the creature runs its own AI, now with peer 1's hunter, 500 units away, in the
  // local hunter's place. The swap lasts until RestoreLocalHunter, so the kill has to be told in
  // between.
  ASSERT_TRUE(Net::UpdateMirroredCreature(0));
  ASSERT_TRUE(sync().swap.active);
  EXPECT_FALSE(Net::OnStandInKilled(1, 3)) << "another creature";
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Net::OnStandInKilled(0, 3));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("net: character 0 (type 24) killed peer 1's hunter\n"),
            std::string::npos);
  Net::RestoreLocalHunter();
  // The global hunter is the local one again, with his own health untouched by the kill.
  EXPECT_EQ(hunter.health, 128);
  for (int i = 0; i < 10; ++i) Frame();
  ASSERT_FALSE(other->hooks.received.empty());
  EXPECT_EQ(other->hooks.received.back().first, Net::kKillNotice);
  EXPECT_EQ(other->hooks.received.back().second, Net::PackKillNotice(sync().epoch, 0, 3));

  // Not hunted for 3 s, though its states still show him alive.
  ApplyHunter(1, HunterPayload(100500, -100000, now));
  // The kill just noted outweighs the fresh state: without this pause the creature would attack
  // the same hunter again before his game has shown him dead.
  EXPECT_FALSE(Net::RemoteHunterHuntable(Entry(), now));
  EXPECT_TRUE(Net::UpdateMirroredCreature(0));
  EXPECT_FALSE(sync().swap.active);
  // After 5 s the creature calms down.
  c.phase = 3;
  // Values other than the calm ones, so that the reset to 0 below can be seen.
  c.state = 1;
  c.afraid = 20;
  // One step past both limits, the 3 s without hunting and the 5 s until the creature calms down.
  now += 5.5;
  ApplyHunter(1, HunterPayload(100500, -100000, now));
  EXPECT_TRUE(Net::RemoteHunterHuntable(Entry(), now));
  Net::UpdateMirroredCreature(0);
  Net::RestoreLocalHunter();
  EXPECT_EQ(c.phase, 1);
  EXPECT_EQ(c.prevPhase, 3);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.afraid, 0);
}

// The host's own hunter killed by a creature: it goes on as after a remote
// kill, calm in 5 s, then after the living hunter of the client.
TEST_F(HitsAndKills, AfterTheHostsHunterIsKilledTheCreatureCalmsDownAndHuntsTheClient) {
  // The creature stands 300 units from the host's hunter and 3,700 from the client's, so it turns
  // to the client because the host's hunter is dead, not because the client is nearer.
  HostWithOtherJoined();
  Net::OnNewGame();
  ApplyHunter(1, HunterPayload(54000, -50000, now));
  Character& c = Creature(kPredator, {50300, 640, -50000});
  const int k = cm().m_charactersCount - 1;
  c.phase = 3;  // its kill
  c.state = 1;
  KillPlayer(k, 0);
  ASSERT_EQ(hunter.health, 0);
  now += 1;
  ApplyHunter(1, HunterPayload(54000, -50000, now));
  Net::UpdateMirroredCreature(k);
  // Each update may leave the client's hunter in the global one, so it is put back before the next
  // step.
  Net::RestoreLocalHunter();
  EXPECT_EQ(c.phase, 3) << "at the body for 5 s";
  // 1 + 4.5 = 5.5 s since the kill, just past the 5 s.
  now += 4.5;
  ApplyHunter(1, HunterPayload(54000, -50000, now));
  ASSERT_TRUE(Net::UpdateMirroredCreature(k));
  EXPECT_EQ(c.phase, 1);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(hunter.x, 54000) << "its step runs against the client's hunter";
  Net::RestoreLocalHunter();
  EXPECT_EQ(hunter.x, 50000);
}

}  // namespace
