#pragma once
// What the shared hunt's tests share: the flat world of the AI tests as a
// running hunt on map "area1", a fixed network clock, species with a model
// marked loaded and animations of known lengths, creature-state payloads
// written from records, and the game's endpoint as a host or a client of
// a second endpoint on the in-memory network.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Port/Net/Endpoint.h"
#include "Port/Net/HuntSync.h"
#include "Port/Net/MemoryNetwork.h"
#include "Port/Net/Socket.h"
#include "Support/AiWorld.h"
#include "Support/HuntPayloads.h"

namespace vkhunt {

constexpr std::uint16_t kPort = 27015;
constexpr std::uint32_t kHostIp = Net::MakeAddress(10, 0, 0, 1);

// The hunt messages another game received, "kind from".
struct PeerHooks final : Net::SyncHooks {
  std::vector<std::pair<int, Net::Bytes>> received;
  void OnSessionStart() override {}
  void OnPeerJoined(int) override {}
  void OnPeerLeft(int) override {}
  void OnSessionEnd() override {}
  void Watchdog() override {}
  void Dispatch(int kind, int, const std::uint8_t* payload, std::size_t size) override {
    received.emplace_back(kind, Net::Bytes(payload, payload + size));
  }
  void RunAutoSync() override {}
};
struct OtherGame {
  PeerHooks hooks;
  Net::Endpoint endpoint{hooks};
  OtherGame() { endpoint.SetAllowed(true); }
};

class HuntWorld : public vktest::AiWorld {
 protected:
  void SetUp() override {
    AiWorld::SetUp();
    Net::ResetSyncStateForTest();
    Net::SetClockForTest(&now);
    Net::SetLossForTest(0);
    ::Game::GetInstance()->currentStage = kGameStageGame;
    ::Game::GetInstance()->m_shotsMade = 0;
    terrain().m_mapName = "area1";
    g_gameTimeStep = 1 / 30.0f;
    CurrentAiFrame().dt = 1 / 30.0f;
    for (int type : {Net::kHunterType, kPrey, kPredator}) {
      CharacterInfo& info = cm().m_characterInfos[type];
      info.modelIndex = 0;
      info.aniCount = 4;
      info.soundCount = 0;
      for (int a = 0; a < 4; ++a) {
        info.animations[a].length = 1.0f + 0.5f * static_cast<float>(a);
        info.animSound[a] = -1;
      }
      info.health0 = 10;
      info.scale0 = 1;
      info.scaleA = 0;
      info.sight = info.smell = 1;
    }
    hunter.x = 50000;
    hunter.z = -50000;
    hunter.y = 640;
  }
  void TearDown() override {
    Net::GameEndpoint().Leave();
    other.reset();
    // The game's endpoint outlives the test: its sockets move to a network
    // that stays.
    static Net::MemoryNetwork* parked = new Net::MemoryNetwork;
    Net::GameEndpoint().GetTransport().UseMemoryNetwork(*parked, Net::MakeAddress(10, 9, 9, 9));
    Net::ResetSyncStateForTest();
    Net::SetClockForTest(nullptr);
    ::Game::GetInstance()->currentStage = kGameStageMenuMain;
    terrain().m_mapName.clear();
    g_gameTimeStep = 0;
    AiWorld::TearDown();
  }

  Net::SyncState& sync() { return Net::Sync(); }
  int Apply(const States& s) {
    const Net::Bytes p = s.Bytes();
    return Net::ApplyCreatures(p.data(), p.size());
  }
  bool ApplyHunter(int peer, const Net::Bytes& p) { return Net::ApplyHunter(peer, p.data(), p.size()); }

  // `other` joins the session the game already hosts, as "Friend": frames
  // until it is connected.
  void OtherJoins() {
    other = std::make_unique<OtherGame>();
    other->endpoint.GetTransport().UseMemoryNetwork(network, Net::MakeAddress(10, 0, 1, 1));
    ASSERT_TRUE(other->endpoint.Join("10.0.0.1", kPort, "Friend"));
    for (int i = 0; i < 200 && !other->endpoint.IsConnected(); ++i) Frame();
    ASSERT_TRUE(other->endpoint.IsConnected());
  }
  // The game hosts, `other` joins it: frames until both see each other.
  void HostWithOtherJoined() {
    Net::GameEndpoint().GetTransport().UseMemoryNetwork(network, kHostIp);
    Net::SetAllowed(true);
    ASSERT_TRUE(Net::Host(kPort, "Hub", 7));
    other = std::make_unique<OtherGame>();
    other->endpoint.GetTransport().UseMemoryNetwork(network, Net::MakeAddress(10, 0, 1, 1));
    ASSERT_TRUE(other->endpoint.Join("10.0.0.1", kPort, "Friend"));
    for (int i = 0; i < 200 && !(other->endpoint.IsConnected() && sync().joinedPeers > 0); ++i) Frame();
    ASSERT_TRUE(other->endpoint.IsConnected());
    ASSERT_EQ(sync().joinedPeers, 1);
  }
  // The other endpoint hosts, the game joins it.
  void JoinOther() {
    other = std::make_unique<OtherGame>();
    other->endpoint.GetTransport().UseMemoryNetwork(network, kHostIp);
    ASSERT_TRUE(other->endpoint.Host(kPort, "Hub", 7));
    Net::GameEndpoint().GetTransport().UseMemoryNetwork(network, Net::MakeAddress(10, 0, 1, 1));
    Net::SetAllowed(true);
    ASSERT_TRUE(Net::Join("10.0.0.1", kPort, "Me"));
    for (int i = 0; i < 200 && !(Net::IsConnected() && sync().joinedPeers > 0); ++i) Frame();
    ASSERT_TRUE(Net::IsConnected());
  }
  void Frame(double seconds = 1 / 60.0) {
    now += seconds;
    Net::Poll();
    if (other) other->endpoint.Poll();
    Net::Tick();
    if (other) other->endpoint.Tick();
  }
  // What the other endpoint's hooks received of one kind.
  int Received(int kind) const {
    int n = 0;
    for (const auto& [k, bytes] : other->hooks.received) n += k == kind;
    return n;
  }

  double now = 100;  // the network clock, seconds
  Net::MemoryNetwork network;
  std::unique_ptr<OtherGame> other;
};

}  // namespace vkhunt
