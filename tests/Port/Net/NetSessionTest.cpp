// The session envelope, the players table and the host's relay: envelopes
// written and read, a host and its clients on 127.0.0.1, a hostile host
// and what misaddressed envelopes get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Port/Net/SessionFixtures.h"
#include "Support/TestSupport.h"

namespace {

using Net::Bytes;
using Net::Event;
using vknet::AsBytes;
using vksession::Game;
using vksession::LoopbackGame;
using vksession::MessageEvent;

Bytes Envelope(int kind, int from, int to, const Bytes& payload) { return Net::MakeEnvelope(kind, from, to, payload); }

// A client game that knows the host as "Hub", fed the host's envelopes by hand.
struct FedClient {
  Game game;
  FedClient() { game.endpoint.HandleTransportEvent({Net::TransportEvent::kJoined, 0, "Hub", 0, {}}); }
  void FromHost(int kind, const Bytes& payload, int to = 255, bool reliable = true) {
    game.endpoint.HandleTransportEvent(MessageEvent(0, reliable, Envelope(kind, 0, to, payload)));
    game.TakeEvents();
  }
};

TEST(NetSession, GoldenEnvelopesOfTheSessionKinds) {
  EXPECT_EQ(Envelope(0, 2, -1, AsBytes("hi")), (Bytes{0, 2, 255, 'h', 'i'}));
  EXPECT_EQ(Envelope(0, 0, 3, {}), (Bytes{0, 0, 3}));
  EXPECT_EQ(Envelope(1, 0, 255, Net::MakePlayerJoined(3, "Ann")), (Bytes{1, 0, 255, 3, 3, 'A', 'n', 'n'}));
  EXPECT_EQ(Envelope(2, 0, 255, Net::MakePlayerLeft(3, "kicked")),
            (Bytes{2, 0, 255, 3, 6, 'k', 'i', 'c', 'k', 'e', 'd'}));
  EXPECT_EQ(Net::MakePlayerLeft(9, std::string(300, 'r')).size(), 2u + 255u);
  // Whole milliseconds, truncated; 65535 for 65.535 s and more (a round
  // trip of 70 s).
  EXPECT_EQ(Net::MakePingTable({{1, 0.0125f}, {3, 70.0f}, {4, 0}}), (Bytes{3, 1, 12, 0, 3, 0xFF, 0xFF, 4, 0, 0}));
  EXPECT_EQ(Net::MakePingTable({{2, 65.536f}, {5, 0.2999f}}), (Bytes{2, 2, 0xFF, 0xFF, 5, 43, 1}));

  // Read back by a client.
  FedClient c;
  c.FromHost(1, Net::MakePlayerJoined(3, "Ann"));
  c.FromHost(1, Net::MakePlayerJoined(1, "Bo"));
  c.FromHost(3, Net::MakePingTable({{1, 0.25f}, {3, 0.05f}}), 255, false);
  ASSERT_EQ(c.game.PlayerIds(), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(c.game.endpoint.Players().at(3).name, "Ann");
  EXPECT_FLOAT_EQ(c.game.endpoint.Players().at(1).ping, 0.25f);
  EXPECT_FLOAT_EQ(c.game.endpoint.Players().at(3).ping, 0.05f);
  c.FromHost(2, Net::MakePlayerLeft(3, "timed out"));
  EXPECT_EQ(c.game.PlayerIds(), (std::vector<int>{0, 1}));
  EXPECT_EQ(c.game.Taken(Event::kJoined), (std::vector<std::string>{"0 Hub", "3 Ann", "1 Bo"}));
  EXPECT_EQ(c.game.Taken(Event::kLeft), (std::vector<std::string>{"3 timed out"}));
  EXPECT_EQ(c.game.hooks.calls, (std::vector<std::string>{"joined 0", "left 3"}));
  c.FromHost(0, AsBytes("text"));
  ASSERT_EQ(c.game.events.size(), 5u);
  EXPECT_EQ(c.game.events.back().data, AsBytes("text"));
  c.FromHost(17, Bytes{'H', 1, 2});
  EXPECT_EQ(c.game.hooks.calls.back(), "dispatch 17 from 0: 3 bytes");
}

TEST(NetSession, WhatAClientTakesOfTheHostsKindsOneToThree) {
  FedClient c;
  c.FromHost(1, Net::MakePlayerJoined(1, "Bo"));
  c.FromHost(1, Net::MakePlayerJoined(3, "Ann"));
  c.game.events.clear();
  vktest::StderrCapture capture;
  // A second kind 1 for a known id changes nothing and raises nothing.
  c.FromHost(1, Net::MakePlayerJoined(3, "Mallory"));
  // Kind 2 naming the host, or an id not in the table.
  c.FromHost(2, Net::MakePlayerLeft(0, "gone"));
  c.FromHost(2, Net::MakePlayerLeft(7, "gone"));
  // Texts running past the payload's end, payloads too short.
  c.FromHost(1, Bytes{5, 9, 'E', 'v', 'e'});
  c.FromHost(2, Bytes{3, 4, 'b', 'y'});
  c.FromHost(1, Bytes{5});
  c.FromHost(2, Bytes{});
  // Kinds 1 to 3 from anyone but the host, and kinds 4 to 15.
  c.game.endpoint.HandleTransportEvent(MessageEvent(0, true, Envelope(1, 2, 255, Net::MakePlayerJoined(6, "Six"))));
  c.game.endpoint.HandleTransportEvent(MessageEvent(0, true, Envelope(2, 1, 255, Net::MakePlayerLeft(3, "x"))));
  c.FromHost(9, Net::MakePlayerJoined(8, "Eight"));
  // Envelopes too short, or to another player.
  c.game.endpoint.HandleTransportEvent(MessageEvent(0, true, Bytes{0, 0}));
  c.FromHost(0, AsBytes("for 3"), 3);
  // A ping table whose last entry has 2 of its 3 bytes.
  c.FromHost(3, Bytes{3, 1, 100, 0, 3, 200, 0, 1, 0x2C}, 255, false);
  c.game.TakeEvents();
  EXPECT_EQ(capture.Take(), "");
  EXPECT_TRUE(c.game.events.empty());
  EXPECT_EQ(c.game.PlayerIds(), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(c.game.endpoint.Players().at(3).name, "Ann");
  EXPECT_FLOAT_EQ(c.game.endpoint.Players().at(1).ping, 0.1f);
  EXPECT_FLOAT_EQ(c.game.endpoint.Players().at(3).ping, 0.2f);
  // A count of 0 and an empty table change nothing.
  c.FromHost(3, Bytes{0, 1, 50, 0}, 255, false);
  c.FromHost(3, Bytes{}, 255, false);
  EXPECT_FLOAT_EQ(c.game.endpoint.Players().at(1).ping, 0.1f);
}

// A host that writes its envelopes by hand: names with line feeds, and
// ids that are no client's (255 is everyone).
TEST(NetSession, AHostileHostsNamesAreCleanedAndItsIdsOutsideTheClientsIgnored) {
  LoopbackGame g;
  Game& host = g.Host();
  Game& ann = g.Join("Ann");
  ann.events.clear();
  Net::Transport& wire = host.endpoint.GetTransport();
  const int self = ann.endpoint.SelfId();
  auto send = [&](int kind, const Bytes& payload) {
    const Bytes e = Envelope(kind, 0, 255, payload);
    ASSERT_TRUE(wire.QueueMessage(self, true, e.data(), e.size()));
  };
  vktest::StderrCapture capture;
  send(1, Net::MakePlayerJoined(4, "Mal\nnet: forged line"));
  send(1, Net::MakePlayerJoined(255, "Everyone"));
  send(1, Net::MakePlayerJoined(0, "Host again"));
  send(1, Net::MakePlayerJoined(6, "\x1b\n"));
  send(2, Net::MakePlayerLeft(6, "bye\r\nnet: forged too\xe2\x80\xae"));
  g.Frames(10);
  const std::string log = capture.Take();
  EXPECT_EQ(vktest::LinesWith(log, "net: forged"), std::vector<std::string>{}) << log;
  EXPECT_NE(log.find("net: Malnet: forged line (peer 4) joined\n"), std::string::npos) << log;
  EXPECT_NE(log.find("net: player 6 (peer 6) left: byenet: forged too\n"), std::string::npos) << log;
  EXPECT_EQ(ann.PlayerIds(), (std::vector<int>{0, 4}));
  EXPECT_EQ(ann.endpoint.Players().at(4).name, "Malnet: forged line");
  EXPECT_EQ(ann.Taken(Event::kJoined), (std::vector<std::string>{"4 Malnet: forged line", "6 player 6"}));
  EXPECT_EQ(ann.Taken(Event::kLeft), (std::vector<std::string>{"6 byenet: forged too"}));
  // A send to 255 is no send to everyone.
  EXPECT_FALSE(ann.endpoint.SendBytes(255, true, reinterpret_cast<const std::uint8_t*>("x"), 1));
  EXPECT_EQ(ann.endpoint.LastError(), "unknown peer, or the message is too large");
}

TEST(NetSession, ANewcomerHearsOfThePlayersInOrderAndTheyOfIt) {
  LoopbackGame g;
  Game& host = g.Host("Hub");
  Game& one = g.Join("One");
  Game& two = g.Join("Two");
  Game& three = g.Join("Three");
  ASSERT_EQ(one.endpoint.SelfId(), 1);
  ASSERT_EQ(two.endpoint.SelfId(), 2);
  ASSERT_EQ(three.endpoint.SelfId(), 3);
  two.endpoint.Leave();
  ASSERT_TRUE(g.RunUntil([&] { return host.endpoint.Players().size() == 2 && one.endpoint.Players().size() == 2; }));
  g.ClearEvents();
  Game& late = g.Join("Late");
  ASSERT_EQ(late.endpoint.SelfId(), 2);
  // The host's name through the accepted event, then kind 1 for 1 and 3.
  EXPECT_EQ(late.Taken(Event::kJoined), (std::vector<std::string>{"0 Hub", "1 One", "3 Three"}));
  EXPECT_EQ(one.Taken(Event::kJoined), (std::vector<std::string>{"2 Late"}));
  EXPECT_EQ(three.Taken(Event::kJoined), (std::vector<std::string>{"2 Late"}));
  EXPECT_EQ(host.Taken(Event::kJoined), (std::vector<std::string>{"2 Late"}));
  EXPECT_EQ(late.hooks.calls, (std::vector<std::string>{"start", "joined 0"}));
  EXPECT_EQ(host.hooks.calls.back(), "joined 2");
}

TEST(NetSession, AKickIsAnnouncedWithTheReasonsFirst255Bytes) {
  LoopbackGame g;
  Game& host = g.Host();
  Game& one = g.Join("One");
  Game& two = g.Join("Two");
  g.ClearEvents();
  const std::string reason(300, 'k');
  host.endpoint.Kick(2, reason);
  host.endpoint.Kick(0, "kicked");  // never the host
  ASSERT_TRUE(g.RunUntil([&] { return !one.Taken(Event::kLeft).empty() && !two.endpoint.IsActive(); }));
  EXPECT_EQ(host.Taken(Event::kLeft), (std::vector<std::string>{"2 " + reason}));
  EXPECT_EQ(one.Taken(Event::kLeft), (std::vector<std::string>{"2 " + reason.substr(0, 255)}));
  EXPECT_EQ(one.PlayerIds(), (std::vector<int>{0}));
  EXPECT_EQ(two.endpoint.LastError(), reason.substr(0, 255));
  EXPECT_TRUE(host.endpoint.IsActive());
}

TEST(NetSession, TheHostForwardsAndRelaysButNeverBackOrTwice) {
  LoopbackGame g;
  Game& host = g.Host();
  Game& one = g.Join("One");
  Game& two = g.Join("Two");
  Game& three = g.Join("Three");
  g.ClearEvents();
  const Bytes hello = AsBytes("hello two");
  ASSERT_TRUE(one.endpoint.SendBytes(2, true, hello.data(), hello.size()));
  const Bytes all = AsBytes("to all");
  ASSERT_TRUE(one.endpoint.SendBytes(-1, false, all.data(), all.size()));
  g.Frames(8);
  auto messages = [](const Game& game) {
    std::vector<std::string> out;
    for (const Event& e : game.events) {
      if (e.kind == Event::kMessage) {
        out.push_back(std::to_string(e.peer) + (e.reliable ? " r " : " u ") + std::string(e.data.begin(), e.data.end()));
        EXPECT_TRUE(e.text.empty());
      }
    }
    return out;
  };
  EXPECT_EQ(messages(host), (std::vector<std::string>{"1 u to all"}));
  EXPECT_EQ(messages(two), (std::vector<std::string>{"1 r hello two", "1 u to all"}));
  EXPECT_EQ(messages(three), (std::vector<std::string>{"1 u to all"}));
  EXPECT_EQ(messages(one), std::vector<std::string>{});
  // The host to one client and to all.
  g.ClearEvents();
  ASSERT_TRUE(host.endpoint.SendBytes(3, true, hello.data(), hello.size()));
  ASSERT_TRUE(host.endpoint.SendBytes(-1, true, all.data(), all.size()));
  g.Frames(8);
  EXPECT_EQ(messages(three), (std::vector<std::string>{"0 r hello two", "0 r to all"}));
  EXPECT_EQ(messages(one), (std::vector<std::string>{"0 r to all"}));
  EXPECT_EQ(messages(host), std::vector<std::string>{});
  // A client to a player not in its table.
  EXPECT_FALSE(one.endpoint.SendBytes(9, true, hello.data(), hello.size()));
  EXPECT_EQ(one.endpoint.LastError(), "unknown peer, or the message is too large");
}

// Envelopes a client writes by hand that the host drops without a line:
// speaking for another player, to itself, to an absent player, too short;
// kinds the host sends, which the other clients take only from the host.
TEST(NetSession, TheHostDropsMisaddressedEnvelopesWithoutALine) {
  LoopbackGame g;
  Game& host = g.Host();
  Game& one = g.Join("One");
  Game& two = g.Join("Two");
  g.ClearEvents();
  vktest::StderrCapture capture;
  const std::vector<Bytes> forged = {
      Envelope(0, 2, 255, AsBytes("as two")),  Envelope(0, 0, 2, AsBytes("as the host")),
      Envelope(0, 1, 1, AsBytes("to myself")), Envelope(0, 1, 9, AsBytes("to nobody")),
      Bytes{0, 1},
      Envelope(1, 1, 255, Net::MakePlayerJoined(5, "Five")), Envelope(2, 1, 255, Net::MakePlayerLeft(2, "gone")),
      Envelope(3, 1, 255, Net::MakePingTable({{1, 9.0f}})),
  };
  for (const Bytes& e : forged) ASSERT_TRUE(one.endpoint.GetTransport().QueueMessage(0, true, e.data(), e.size()));
  const Bytes fine = Envelope(0, 1, 255, AsBytes("fine"));
  ASSERT_TRUE(one.endpoint.GetTransport().QueueMessage(0, true, fine.data(), fine.size()));
  g.Frames(10);
  EXPECT_EQ(capture.Take(), "");
  for (Game* game : {&host, &two}) {
    ASSERT_EQ(game->events.size(), 1u);
    EXPECT_EQ(game->events[0].data, AsBytes("fine"));
    EXPECT_EQ(game->events[0].peer, 1);
  }
  EXPECT_TRUE(one.events.empty());
  EXPECT_EQ(two.PlayerIds(), (std::vector<int>{0, 1}));
  EXPECT_LT(two.endpoint.Players().at(1).ping, 1);
  // The hunt's kinds reach the host's hunt and the other clients' as the client's.
  const Bytes hunt = Envelope(17, 1, 255, Bytes{'H', 0, 0, 0});
  ASSERT_TRUE(one.endpoint.GetTransport().QueueMessage(0, false, hunt.data(), hunt.size()));
  g.Frames(6);
  EXPECT_EQ(host.hooks.calls.back(), "dispatch 17 from 1: 4 bytes");
  EXPECT_EQ(two.hooks.calls.back(), "dispatch 17 from 1: 4 bytes");
}

TEST(NetSession, AClientThatLosesTheHostHearsEveryoneLeaveAndKeepsTheEvents) {
  LoopbackGame g;
  Game& host = g.Host();
  Game& one = g.Join("One");
  g.Join("Two");
  g.Join("Three");
  g.ClearEvents();
  one.hooks.calls.clear();
  host.endpoint.Leave();
  ASSERT_TRUE(g.RunUntil([&] { return !one.endpoint.IsActive(); }));
  EXPECT_EQ(one.Taken(Event::kLeft),
            (std::vector<std::string>{"2 session ended", "3 session ended", "0 the host ended the game"}));
  EXPECT_EQ(one.hooks.calls, (std::vector<std::string>{"left 2", "left 3", "left 0", "end"}));
  EXPECT_EQ(one.endpoint.LastError(), "the host ended the game");
  EXPECT_TRUE(one.endpoint.Players().empty());
  EXPECT_EQ(one.endpoint.SelfId(), -1);
}

// A client that joins again and again, a host that announces players
// again and again: their lines keep within that peer's budget, their
// events do not.
TEST(NetSession, TheLinesAPeerCausesKeepWithinItsBudget) {
  LoopbackGame g;
  // Later than anything before in this process: the budgets are full again.
  static double later = 0;
  later += 10000;
  g.clock.now += later;
  Game& host = g.Host();
  FedClient client;
  vktest::StderrCapture capture;
  for (int i = 0; i < 100; ++i) {
    host.endpoint.HandleTransportEvent({Net::TransportEvent::kJoined, 5, "Flood", 0, {}});
    host.endpoint.HandleTransportEvent({Net::TransportEvent::kLeft, 5, "joined again", 0, {}});
    client.FromHost(1, Net::MakePlayerJoined(6, "Flood"));
    client.FromHost(2, Net::MakePlayerLeft(6, "gone"));
  }
  host.TakeEvents();
  EXPECT_EQ(host.events.size(), 200u);
  EXPECT_EQ(client.game.events.size(), 201u);
  // Some time later the next line says how many were left out.
  g.clock.now += 5;
  host.endpoint.HandleTransportEvent({Net::TransportEvent::kJoined, 5, "Flood", 0, {}});
  client.FromHost(1, Net::MakePlayerJoined(6, "Flood"));
  const std::string log = capture.Take();
  EXPECT_EQ(vktest::CountOf(log, "(peer 5)"), 51) << log;
  EXPECT_EQ(vktest::CountOf(log, "(peer 6)"), 51) << log;
  EXPECT_EQ(vktest::CountOf(log, "net: peer 5: 150 lines not written (too many)\n"), 1) << log;
  EXPECT_EQ(vktest::CountOf(log, "net: peer 0: 150 lines not written (too many)\n"), 1) << log;
}

}  // namespace
