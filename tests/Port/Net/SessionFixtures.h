#pragma once
// What the session tests share: endpoints whose hunt hooks are a recorder,
// a game of a host and its clients on 127.0.0.1 sockets on a fixed clock,
// and transport events written by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Port/Net/Endpoint.h"
#include "Port/Net/NetFixtures.h"

namespace vksession {

using Net::Bytes;

// The hunt hooks' calls: "start", "joined N", "left N", "end",
// "dispatch K from F: N bytes"; the per-frame ones counted.
struct Recorder final : Net::SyncHooks {
  std::vector<std::string> calls;
  int watchdogs = 0;
  int autoSyncs = 0;
  void OnSessionStart() override { calls.push_back("start"); }
  void OnPeerJoined(int peer) override { calls.push_back("joined " + std::to_string(peer)); }
  void OnPeerLeft(int peer) override { calls.push_back("left " + std::to_string(peer)); }
  void OnSessionEnd() override { calls.push_back("end"); }
  void Watchdog() override { ++watchdogs; }
  void Dispatch(int kind, int from, const std::uint8_t*, std::size_t size) override {
    calls.push_back("dispatch " + std::to_string(kind) + " from " + std::to_string(from) + ": " +
                    std::to_string(size) + " bytes");
  }
  void RunAutoSync() override { ++autoSyncs; }
};

// One game: an endpoint with network use allowed and the events it raised.
struct Game {
  Recorder hooks;
  Net::Endpoint endpoint{hooks};
  std::vector<Net::Event> events;

  Game() { endpoint.SetAllowed(true); }
  // Moves the pending events into `events`.
  void TakeEvents() {
    Net::Event e;
    while (endpoint.Events().Pop(e)) events.push_back(std::move(e));
  }
  // The taken events of a kind as "peer text".
  std::vector<std::string> Taken(int kind) const {
    std::vector<std::string> out;
    for (const Net::Event& e : events) {
      if (e.kind == kind) out.push_back(std::to_string(e.peer) + " " + e.text);
    }
    return out;
  }
  std::vector<int> PlayerIds() const {
    std::vector<int> ids;
    for (const auto& [id, entry] : endpoint.Players()) ids.push_back(id);
    return ids;
  }
};

// A transport's message event, as Poll hands it to an endpoint.
inline Net::TransportEvent MessageEvent(int peer, bool reliable, Bytes envelope) {
  return Net::TransportEvent{Net::TransportEvent::kMessage, peer, {}, static_cast<std::uint8_t>(reliable ? 1 : 0),
                             std::move(envelope)};
}

// A host and its clients on 127.0.0.1, one frame at a time on a fixed
// clock, without loss. games[0] is the host.
class LoopbackGame {
 public:
  vknet::FixedClock clock;
  std::vector<std::unique_ptr<Game>> games;
  int frames = 0;

  // With a memory network, the games are its hosts 10.0.0.1 (the host)
  // and 10.0.1.N, and the host listens on 27015.
  explicit LoopbackGame(Net::MemoryNetwork* network = nullptr) : network_(network) {
    Net::SetBindAddressForTest(Net::kLoopbackAddress);
    Net::SetLossForTest(0);
  }
  ~LoopbackGame() { Net::SetBindAddressForTest(0); }

  // A game that does not host or join yet.
  Game& Add() {
    games.push_back(std::make_unique<Game>());
    Game& game = *games.back();
    if (network_) {
      const std::uint32_t ip = games.size() == 1 ? vknet::kHostIp : vknet::ClientIp(static_cast<int>(games.size() - 1));
      game.endpoint.GetTransport().UseMemoryNetwork(*network_, ip);
    }
    return game;
  }
  Game& Host(const std::string& name = "Hub", int maxClients = 7) {
    Game& game = Add();
    EXPECT_TRUE(game.endpoint.Host(network_ ? vknet::kGamePort : 0, name, maxClients)) << game.endpoint.LastError();
    return game;
  }
  Game& host() { return *games.front(); }

  // A client that started joining the host.
  Game& StartJoin(const std::string& name) {
    Game& game = Add();
    EXPECT_TRUE(game.endpoint.Join(network_ ? "10.0.0.1" : "127.0.0.1", host().endpoint.Port(), name))
        << game.endpoint.LastError();
    return game;
  }
  // A client the host took in, with the host's and its announcements taken.
  Game& Join(const std::string& name) {
    Game& game = StartJoin(name);
    RunUntil([&] {
      const int id = game.endpoint.SelfId();
      return id > 0 && host().endpoint.Players().count(id) && game.endpoint.Players().size() == host().endpoint.Players().size();
    });
    Frames(3);
    EXPECT_TRUE(game.endpoint.IsConnected()) << name << " did not join";
    return game;
  }

  // One frame of every game: the receive steps, then the send steps.
  void Frame() {
    ++frames;
    clock.now += vknet::kFrame;
    for (auto& g : games) g->endpoint.Poll();
    for (auto& g : games) g->endpoint.Tick();
    for (auto& g : games) g->TakeEvents();
    // Another system may hand a datagram on a little later.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  bool RunUntil(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  void ClearEvents() {
    for (auto& g : games) g->events.clear();
  }

 private:
  Net::MemoryNetwork* network_;
};

}  // namespace vksession
