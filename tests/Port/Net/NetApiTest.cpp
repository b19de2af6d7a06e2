// The session's operations: consent, hosting and joining with their
// refusals, sends and their texts, the players list, the time-out, a
// frame's send step, and the process's functions.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Port/Net/SessionFixtures.h"
#include "Support/TestSupport.h"

namespace {

using Net::Bytes;
using Net::Event;
using vksession::Game;
using vksession::LoopbackGame;

// Drives an endpoint from the outside and judges it by four things: the value a call returns, the
// text LastError() holds, the lines on stderr and the calls the game's hooks recorded in order.
// Tests with a LoopbackGame add or join Game objects and then run frames until a condition holds,
// since a datagram shows its effect only once the other side has been run. The ping-table test
// puts a MemoryNetwork under the same fixture so that it can read when each datagram was sent. The
// last test uses the process-wide endpoint instead, and so has to undo its settings itself.
constexpr const char* kNotAllowed = "network use is not allowed (the player has not agreed)";

TEST(NetApi, WithoutConsentNothingStartsOrLeaves) {
  LoopbackGame g;
  Game game;
  // Withdrawn before the capture starts, so the empty stderr checked at the end covers the four
  // refused calls and the second withdrawal.
  game.endpoint.SetAllowed(false);
  struct Case {
    const char* what;
    // A plain function pointer: the lambdas capture nothing and get the endpoint as their
    // argument.
    bool (*run)(Net::Endpoint&);
  } cases[] = {
      {"host", [](Net::Endpoint& e) { return e.Host(0, "Hub", 7); }},
      {"join", [](Net::Endpoint& e) { return e.Join("127.0.0.1", 27015, "Ann"); }},
      {"discover", [](Net::Endpoint& e) { return e.Discover(27015); }},
      {"send", [](Net::Endpoint& e) {
         const std::uint8_t b = 1;
         // There is no session here either, yet the expected text is the one about consent and not
         // "not connected": consent is checked first.
         return e.SendBytes(-1, true, &b, 1);
       }},
  };
  vktest::StderrCapture capture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.run(game.endpoint));
    EXPECT_EQ(game.endpoint.LastError(), kNotAllowed);
    EXPECT_FALSE(game.endpoint.IsActive());
  }
  // Host was asked for port 0, which means a free one; a port that still reads 0 shows that none
  // was taken.
  EXPECT_EQ(game.endpoint.Port(), 0);
  // Withdrawing it without a session writes nothing.
  game.endpoint.SetAllowed(false);
  EXPECT_EQ(capture.Take(), "");
  EXPECT_TRUE(game.hooks.calls.empty());
}

TEST(NetApi, PortsNamesAndTheHostingAndJoiningLines) {
  LoopbackGame g;
  Game game;
  // The number must be checked before it is narrowed: cut to 16 bits, 70000 would become 4464 and
  // pass as a good port.
  EXPECT_FALSE(game.endpoint.Host(70000, "Hub", 7));
  EXPECT_EQ(game.endpoint.LastError(), "bad port");
  // Port 0 asks for a free port only when hosting. Join and Discover need a real destination, so
  // they refuse it as they refuse 65536, the first value past 16 bits.
  for (unsigned port : {0u, 65536u}) {
    EXPECT_FALSE(game.endpoint.Join("127.0.0.1", port, "Ann"));
    EXPECT_EQ(game.endpoint.LastError(), "bad port");
    EXPECT_FALSE(game.endpoint.Discover(port));
    EXPECT_EQ(game.endpoint.LastError(), "bad port");
  }
  // Names under .invalid are reserved never to resolve, so the failure does not depend on the
  // machine's network.
  EXPECT_FALSE(game.endpoint.Join("no-such-host.invalid", 27015, "Ann"));
  EXPECT_EQ(game.endpoint.LastError(), "cannot resolve 'no-such-host.invalid'");
  EXPECT_FALSE(game.endpoint.IsActive());
  EXPECT_TRUE(game.hooks.calls.empty());

  vktest::StderrCapture capture;
  // One call covers three substitutions: port 0 becomes a free port, the empty name becomes
  // "host", and 300 clients are cut to 254.
  ASSERT_TRUE(game.endpoint.Host(0, "", 300));
  const std::uint16_t port = game.endpoint.Port();
  EXPECT_NE(port, 0);
  EXPECT_EQ(port, game.endpoint.GetTransport().GamePort());
  // A successful Host clears the text the failed Join left; a successful send does not (see
  // SendsAndTheirRefusals).
  EXPECT_EQ(game.endpoint.LastError(), "");
  EXPECT_EQ(game.endpoint.PlayerName(), "host");
  EXPECT_TRUE(game.endpoint.IsHost());
  EXPECT_EQ(game.endpoint.SelfId(), 0);
  EXPECT_EQ(game.endpoint.GetTransport().MaxClients(), 254);
  Game ann;
  ASSERT_TRUE(ann.endpoint.Join("localhost", port, ""));
  EXPECT_EQ(ann.endpoint.PlayerName(), "player");
  EXPECT_EQ(capture.Take(), "net: hosting on UDP port " + std::to_string(port) +
                                " as 'host' (up to 254 clients)\nnet: joining 127.0.0.1:" + std::to_string(port) +
                                " as 'player'\n");
  // A single "start": the refused attempts called no hook, and no frame has run that could have
  // taken Ann in.
  EXPECT_EQ(game.hooks.calls, std::vector<std::string>{"start"});
  // Another game's port is said in words; a game of one client says "client".
  Game other;
  EXPECT_FALSE(other.endpoint.Host(port, "Two", 7));
  EXPECT_EQ(other.endpoint.LastError(), "UDP port " + std::to_string(port) + " is in use by another program");
  vktest::StderrCapture lines;
  ASSERT_TRUE(other.endpoint.Host(0, "Two", 1));
  EXPECT_NE(lines.Take().find("as 'Two' (up to 1 client)\n"), std::string::npos);
  // The own name stays as given; the wire carries its cleaned form.
  ASSERT_TRUE(game.endpoint.Host(0, "Hub\twith a very long name of many words", 7));
  EXPECT_EQ(game.endpoint.PlayerName(), "Hub\twith a very long name of many words");
}

TEST(NetApi, AClientNotYetTakenInIsActiveButNotConnected) {
  LoopbackGame g;
  Net::UdpSocket silent;
  std::string error;
  ASSERT_TRUE(silent.Open(0, error)) << error;
  Game& ann = g.Add();
  ASSERT_TRUE(ann.endpoint.Join("127.0.0.1", silent.Port(), "Ann"));
  g.Frames(5);
  EXPECT_TRUE(ann.endpoint.IsActive());
  EXPECT_FALSE(ann.endpoint.IsConnected());
  EXPECT_FALSE(ann.endpoint.IsHost());
  EXPECT_EQ(ann.endpoint.SelfId(), -1);
  EXPECT_TRUE(ann.endpoint.Peers().empty());
  const std::uint8_t b = 1;
  EXPECT_FALSE(ann.endpoint.SendBytes(-1, true, &b, 1));
  EXPECT_EQ(ann.endpoint.LastError(), "not connected");
  // Nobody answers: the host's left event, and the session is over.
  ASSERT_TRUE(g.RunUntil([&] { return !ann.endpoint.IsActive(); }, 60 * 8));
  // Taken gives an event as the peer's id and its text; 0 is the host.
  EXPECT_EQ(ann.Taken(Event::kLeft),
            std::vector<std::string>{"0 no answer from 127.0.0.1:" + std::to_string(silent.Port())});
  EXPECT_EQ(ann.endpoint.LastError(), "no answer from 127.0.0.1:" + std::to_string(silent.Port()));
  // The left event comes before the end of the session, and there is no "joined 0" because the
  // host never took the client in.
  EXPECT_EQ(ann.hooks.calls, (std::vector<std::string>{"start", "left 0", "end"}));
}

TEST(NetApi, SendsAndTheirRefusals) {
  LoopbackGame g;
  Game& host = g.Host();
  Game& ann = g.Join("Ann");
  // The largest size that passes and the first that does not, so a limit off by one fails on
  // either side.
  const Bytes largest(Net::kUnreliablePayloadLimit, 7), larger(Net::kUnreliablePayloadLimit + 1, 7);
  EXPECT_TRUE(ann.endpoint.SendBytes(-1, false, largest.data(), largest.size()));
  EXPECT_FALSE(ann.endpoint.SendBytes(-1, false, larger.data(), larger.size()));
  EXPECT_EQ(ann.endpoint.LastError(), "message too large for the unreliable channel");
  // The size refused just above goes through on the reliable channel, which splits a message into
  // pieces.
  EXPECT_TRUE(ann.endpoint.SendBytes(0, true, larger.data(), larger.size()));
  EXPECT_EQ(ann.endpoint.LastError(), "message too large for the unreliable channel");  // left as it was
  for (Game* game : {&host, &ann}) {
    // The game's own id, two ids nobody holds, and a negative number other than -1, which stands
    // for everyone else. The size is a good one, so only the recipient can be the cause.
    for (int to : {game->endpoint.SelfId(), 5, 255, -2}) {
      SCOPED_TRACE(to);
      EXPECT_FALSE(game->endpoint.SendBytes(to, true, largest.data(), largest.size()));
      EXPECT_EQ(game->endpoint.LastError(), "unknown peer, or the message is too large");
    }
  }
  const Bytes tooLarge(Net::kReliablePayloadLimit + 1, 1);
  // Peer 1 exists, so here the shared refusal text comes from the size.
  EXPECT_FALSE(host.endpoint.SendBytes(1, true, tooLarge.data(), tooLarge.size()));
  EXPECT_EQ(host.endpoint.LastError(), "unknown peer, or the message is too large");
  // A recipient whose queue is full is said so.
  const Bytes most(Net::kReliablePayloadLimit, 1);
  // No frame runs between these sends, so nothing leaves the queue. Each message takes 7,627
  // entries; a third would make 22,881, above the queue's 16,384.
  EXPECT_TRUE(host.endpoint.SendBytes(1, true, most.data(), most.size()));
  EXPECT_TRUE(host.endpoint.SendBytes(1, true, most.data(), most.size()));
  EXPECT_FALSE(host.endpoint.SendBytes(1, true, most.data(), most.size()));
  EXPECT_EQ(host.endpoint.LastError(), "peer 1 is not taking messages (its send queue is full)");
  // Still the entries of two messages: the refused one left no part of itself behind.
  EXPECT_EQ(host.endpoint.PeerStats(1).queued, 2 * 7627);
  g.Frames(4);
  EXPECT_GT(host.endpoint.PeerStats(1).bytesSent, 0u);
  EXPECT_EQ(host.endpoint.PeerStats(9).bytesSent, 0u);
}

TEST(NetApi, ThePlayersListOfHostAndClient) {
  LoopbackGame g;
  Game& host = g.Host("Hub");
  g.Join("One");
  Game& two = g.Join("Two");
  g.Join("Three");
  g.games[1]->endpoint.Leave();
  g.games[3]->endpoint.Leave();
  // Players() leaves out the own entry, which Peers() includes. With One and Three gone, only Two
  // is counted.
  ASSERT_TRUE(g.RunUntil([&] { return host.endpoint.Players().size() == 1; }));
  Game& late = g.Join("Late");  // 1, after 2
  // Ids 1 and 3 are free again and the lower one is given out, so Late is listed before Two
  // although it joined later.
  ASSERT_EQ(late.endpoint.SelfId(), 1);
  g.Frames(40);
  auto rows = [](const Game& game) {
    std::vector<std::string> out;
    for (const Net::PeerInfo& p : game.endpoint.Peers()) {
      out.push_back(std::to_string(p.id) + " " + p.name + (p.host ? " host" : "") + (p.self ? " self" : ""));
      EXPECT_GE(p.ping, 0);
      EXPECT_LT(p.ping, 1000);
    }
    return out;
  };
  EXPECT_EQ(rows(host), (std::vector<std::string>{"0 Hub host self", "1 Late", "2 Two"}));
  EXPECT_EQ(rows(two), (std::vector<std::string>{"0 Hub host", "1 Late", "2 Two self"}));
  // On a client another player's ping is the way to the host and on from it.
  const auto twoRows = two.endpoint.Peers();
  // Row 0 is the host and row 1 is Late, whose ping adds the host's way to Late to the way from
  // Two to the host; it cannot be the smaller one.
  EXPECT_GE(twoRows[1].ping, twoRows[0].ping);
  EXPECT_FLOAT_EQ(twoRows[0].ping, two.endpoint.PeerStats(0).ping);
  EXPECT_EQ(host.endpoint.Peers()[1].ping, host.endpoint.PeerStats(1).ping);
}

TEST(NetApi, HostingWhileJoinedLeavesTheOldGameFirst) {
  LoopbackGame g;
  Game& host = g.Host();
  Game& ann = g.Join("Ann");
  vktest::StderrCapture capture;
  ASSERT_TRUE(ann.endpoint.Host(0, "Ann", 3));
  const std::string log = capture.Take();
  // Position 0, not merely found: the old session must be closed before anything is said of the
  // new one.
  EXPECT_EQ(log.find("net: leaving the session\n"), 0u) << log;
  EXPECT_NE(log.find("net: hosting on UDP port"), std::string::npos) << log;
  EXPECT_TRUE(ann.endpoint.IsHost());
  // "end" stands between the two starts, so the hooks never see two sessions at once.
  EXPECT_EQ(ann.hooks.calls, (std::vector<std::string>{"start", "joined 0", "end", "start"}));
  ASSERT_TRUE(g.RunUntil([&] { return !host.Taken(Event::kLeft).empty(); }));
  // The reason is "left", so the host was told and did not have to wait for a time-out.
  EXPECT_EQ(host.Taken(Event::kLeft), std::vector<std::string>{"1 left"});
}

TEST(NetApi, WithdrawingConsentLeavesTheSessionAndTellsThePeers) {
  LoopbackGame g;
  Game& host = g.Host();
  Game& ann = g.Join("Ann");
  // An event the game has not read yet, put in by hand to show that leaving empties the queue.
  host.endpoint.Events().Push(Event::kJoined, 4, "unread");
  vktest::StderrCapture capture;
  host.endpoint.SetAllowed(false);
  EXPECT_EQ(capture.Take(), "net: network use no longer allowed: leaving the session\nnet: leaving the session\n");
  EXPECT_FALSE(host.endpoint.IsActive());
  EXPECT_EQ(host.endpoint.Events().Size(), 0u);
  EXPECT_EQ(host.endpoint.Port(), 0);
  ASSERT_TRUE(g.RunUntil([&] { return !ann.endpoint.IsActive(); }));
  // The client hears the reason from the host; without that message it would end with a text about
  // no answer.
  EXPECT_EQ(ann.Taken(Event::kLeft), std::vector<std::string>{"0 the host ended the game"});
}

TEST(NetApi, ATickWithoutASessionSendsNothingNotEvenAnAcknowledgement) {
  LoopbackGame g;
  Game& host = g.Host();
  // A game without a session whose transport, used by hand, has a message
  // to acknowledge.
  Game loner;
  // The transport is driven directly, beneath the endpoint, so the endpoint itself never starts a
  // session.
  Net::Transport& wire = loner.endpoint.GetTransport();
  std::string error;
  ASSERT_TRUE(wire.Connect({Net::kLoopbackAddress, host.endpoint.Port()}, "Ann", error));
  // The loner is not one of g's games, so g.Frame() does not run it and its transport is updated
  // by hand, for at most 50 rounds.
  for (int i = 0; i < 50 && host.endpoint.Players().empty(); ++i) {
    wire.Update();
    g.Frame();
  }
  ASSERT_TRUE(wire.IsConnected());
  const Bytes hello = vknet::AsBytes("hello");
  ASSERT_TRUE(host.endpoint.SendBytes(wire.SelfId(), true, hello.data(), hello.size()));
  host.endpoint.Tick();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  wire.Update();
  ASSERT_GE(wire.PendingEvents(), 2u);  // joined, the message and the ping table
  const Net::TransportStats before = wire.TotalTraffic();
  loner.endpoint.Tick();
  EXPECT_EQ(wire.TotalTraffic().datagramsSent, before.datagramsSent);
  EXPECT_EQ(loner.hooks.autoSyncs, 0);
  wire.Flush();
  // The counter-check: a direct flush sends one datagram, so an acknowledgement really was due and
  // the equal counts after Tick() were no accident.
  EXPECT_EQ(wire.TotalTraffic().datagramsSent, before.datagramsSent + 1);
}

// Not a number compares false with both bounds, so a plain clamp would let it through; the table
// wants it held to 1, and infinity to 600.
TEST(NetApi, TheTimeOutIsHeldToOneTo600Seconds) {
  Game game;
  struct Case {
    float given, held;
  } cases[] = {{0.25f, 1}, {0, 1}, {-5, 1}, {30, 30}, {600, 600}, {1e9f, 600},
               {std::numeric_limits<float>::infinity(), 600}, {std::numeric_limits<float>::quiet_NaN(), 1}};
  for (const Case& c : cases) {
    game.endpoint.SetTimeout(c.given);
    EXPECT_EQ(game.endpoint.GetTransport().Timeout(), c.held) << c.given;
  }
}

// The host's ping table, on the in-memory network: every 2 s while it has
// players, each client's round trip truncated to whole milliseconds, and
// on the clients the other players' pings from it.
TEST(NetApi, TheHostSendsItsPingTableEveryTwoSecondsWhileItHasPlayers) {
  Net::MemoryNetwork network;
  network.SetDefaultLink({0.02, 0, 0});
  std::vector<Net::MemoryDatagram> sent;
  network.KeepSent(&sent);
  // Declared after the network and the record of datagrams, so it is destroyed first, while both
  // still exist.
  LoopbackGame g(&network);
  Game& host = g.Host();
  g.Frames(200);
  Game& one = g.Join("One");
  Game& two = g.Join("Two");
  g.Frames(60 * 5);
  one.endpoint.Leave();
  two.endpoint.Leave();
  // Three seconds is more than one period, so a table still sent after the players left would be
  // in the record.
  g.Frames(60 * 3);
  struct Table {
    double at;
    Net::Address to;
    Bytes payload;
  };
  std::vector<Table> tables;
  for (const Net::MemoryDatagram& d : sent) {
    // The size is checked before byte 2, the datagram's kind, is read.
    if (d.from.port != host.endpoint.Port() || d.bytes.size() < Net::kDataHeaderSize || d.bytes[2] != Net::kData) {
      continue;
    }
    for (const vknet::ReadRecord& r : vknet::RecordsOf(d.bytes)) {
      if (r.kind == Net::kUnreliableRecord && r.data.size() >= 3 && r.data[0] == 3) {
        EXPECT_EQ(r.data[1], 0);
        EXPECT_EQ(r.data[2], 255);
        // The three leading bytes are cut off, so payload starts with the number of entries.
        tables.push_back({d.sentAt, d.to, Bytes(r.data.begin() + 3, r.data.end())});
      }
    }
  }
  ASSERT_GE(tables.size(), 4u);
  const double first = tables.front().at;
  for (std::size_t i = 1; i < tables.size(); ++i) {
    const double since = tables[i].at - tables[i - 1].at;
    // A gap of 0 is the same table sent to the second client in the same flush; any other gap is
    // one period, late by less than two frames.
    EXPECT_TRUE(since == 0 || (since >= 2 && since < 2 + 2 * vknet::kFrame)) << since;
  }
  EXPECT_LT(tables.back().at - first, 6.1);  // none after the players left
  const Bytes& last = tables.back().payload;
  // One byte for the count and three for each client, its id and a 16-bit time with the low byte
  // first: 1 + 2 * 3 = 7.
  ASSERT_EQ(last.size(), 7u);
  EXPECT_EQ(last[0], 2);
  EXPECT_EQ(last[1], 1);
  EXPECT_EQ(last[4], 2);
  // A round trip of two 20 ms links, the frames' waits and the smoothing.
  const int ms = last[5] | last[6] << 8;
  EXPECT_GE(ms, 40);
  EXPECT_LT(ms, 120);
  // Both hooks run once in each frame, also in those without players.
  EXPECT_EQ(host.hooks.watchdogs, g.frames);
  EXPECT_EQ(host.hooks.autoSyncs, g.frames);
}

TEST(NetApi, ALanSearchFindsTheHostWithoutASession) {
  LoopbackGame g;
  g.Host("Hub", 5);
  Game& looking = g.Add();
  ASSERT_TRUE(looking.endpoint.Discover(g.host().endpoint.Port()));
  ASSERT_TRUE(g.RunUntil([&] { return !looking.endpoint.LanGames().empty(); }, 30));
  const Net::LanGame found = looking.endpoint.LanGames()[0];
  EXPECT_EQ(found.address, "127.0.0.1");
  EXPECT_EQ(found.port, g.host().endpoint.Port());
  EXPECT_EQ(found.name, "Hub");
  EXPECT_EQ(found.players, 1);
  // Five clients and the host itself; likewise the one player counted above is the host.
  EXPECT_EQ(found.maxPlayers, 6);
  EXPECT_FALSE(looking.endpoint.IsActive());
}

TEST(NetApi, TheProcessFunctionsActOnTheGamesEndpoint) {
  Net::SetBindAddressForTest(Net::kLoopbackAddress);
  Net::SetAllowed(true);
  ASSERT_TRUE(Net::Host(0, "Hub", 3));
  EXPECT_TRUE(Net::IsHost());
  EXPECT_TRUE(Net::IsConnected());
  EXPECT_EQ(Net::SelfId(), 0);
  EXPECT_EQ(Net::Port(), Net::GameEndpoint().Port());
  // The one entry is the host's own.
  EXPECT_EQ(Net::Peers().size(), 1u);
  Net::Poll();
  Net::Tick();
  Event e;
  EXPECT_FALSE(Net::PopEvent(e));
  Net::Shutdown();
  EXPECT_FALSE(Net::IsActive());
  EXPECT_EQ(Net::SelfId(), -1);
  Net::SetAllowed(false);
  EXPECT_FALSE(Net::Host(0, "Hub", 3));
  EXPECT_EQ(Net::LastError(), kNotAllowed);
  // The bind address belongs to the whole process, so it is set to 0 here and later tests do not
  // inherit loopback.
  Net::SetBindAddressForTest(0);
}

}  // namespace
