// Connections on the in-memory network and the fixed clock: the handshake,
// ids, pings, time-outs, leaving and kicking, and what forged sources get.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "Port/Net/NetFixtures.h"
#include "Support/TestSupport.h"

namespace {

using Net::Bytes;
using Net::TransportEvent;
using vknet::AsBytes;
using vknet::MemorySession;

// Keeps the order of the events and drops the other kinds. Callers compare the whole vector, so a
// test fails on a second event of the kind as well as on a missing one, a wrong peer or a wrong
// text.
std::vector<std::pair<int, std::string>> Of(const std::vector<TransportEvent>& events, int kind) {
  std::vector<std::pair<int, std::string>> out;
  for (const auto& e : events) {
    if (e.kind == kind) out.emplace_back(e.peer, e.text);
  }
  return out;
}

// Builds the raw CONNECT of a client that need not exist. The defaults give a request at full
// padding with the host's own version; tests pass a smaller padTo to limit the room for an answer,
// or another version to be turned away.
Bytes Connect(std::uint32_t nonce, const std::string& name, std::size_t padTo = Net::kRequestPadding,
              std::uint16_t version = Net::kProtocolVersion) {
  return Net::WriteConnect({version, nonce, name}, padTo);
}

// Reads with EXPECT, not ASSERT, because the function returns a value. After a malformed ACCEPT
// the test is marked failed but goes on with whatever the struct then holds.
Net::AcceptDatagram AcceptIn(const Net::MemoryDatagram& d) {
  Net::AcceptDatagram a;
  EXPECT_TRUE(Net::ReadAccept(d.bytes.data(), d.bytes.size(), a));
  return a;
}

TEST(NetConnection, ALostAcceptIsSentAgainWithTheSameIdAndTokenAndOneJoinedEvent) {
  MemorySession s;
  s.Listen();
  int accepts = 0;
  // Byte 2 of a datagram is its kind. The counter moves only for ACCEPTs, since && skips it for
  // the rest, so exactly the first ACCEPT is lost and each later one passes.
  s.network.SetFilter([&](const Net::MemoryDatagram& d) { return !(d.bytes[2] == Net::kAccept && accepts++ == 0); });
  Net::Transport& client = s.StartClient("Ann");
  for (int i = 0; i < 60 && !client.IsConnected(); ++i) s.Step();
  ASSERT_TRUE(client.IsConnected());
  const Net::Address at{vknet::ClientIp(1), client.GamePort()};
  const auto connects = s.SentFrom(at, Net::kConnect);
  // With the first ACCEPT lost, the client can only have connected by asking again.
  ASSERT_GE(connects.size(), 2u);
  for (const auto& c : connects) {
    Net::ConnectDatagram read;
    ASSERT_TRUE(Net::ReadConnect(c.bytes.data(), c.bytes.size(), read));
    // Each retry carries the nonce of the same attempt. The test with 0x5EED below shows the other
    // side: a new nonce from the same address gets an id of its own.
    EXPECT_EQ(read.nonce, client.FindPeer(0)->nonce);
    EXPECT_EQ(read.name, "Ann");
    EXPECT_EQ(c.bytes.size(), Net::kRequestPadding);
  }
  const auto sentAccepts = s.SentFrom(vknet::kHostAt, Net::kAccept);
  // The ACCEPT that was dropped and the one that got through. Both must carry the same id and
  // token, or the retry would have made a second peer.
  ASSERT_EQ(sentAccepts.size(), 2u);
  EXPECT_EQ(AcceptIn(sentAccepts[0]).token, AcceptIn(sentAccepts[1]).token);
  EXPECT_EQ(AcceptIn(sentAccepts[0]).peerId, AcceptIn(sentAccepts[1]).peerId);
  EXPECT_EQ(AcceptIn(sentAccepts[1]).name, "Hub");
  // Extra steps after the connection give a late second joined event time to appear before the
  // exact comparisons.
  for (int i = 0; i < 10; ++i) s.Step();
  EXPECT_EQ(Of(s.hostEvents, TransportEvent::kJoined), (std::vector<std::pair<int, std::string>>{{1, "Ann"}}));
  EXPECT_EQ(Of(MemorySession::EventsOf(client), TransportEvent::kJoined),
            (std::vector<std::pair<int, std::string>>{{0, "Hub"}}));
  EXPECT_EQ(client.SelfId(), 1);
}

// A client that starts again on the same address and port, with a new nonce.
TEST(NetConnection, AnotherAttemptFromAPlayersAddressReplacesItOnlyOnceItSpeaks) {
  for (bool real : {true, false}) {
    SCOPED_TRACE(real ? "the client started again" : "a forged CONNECT");
    MemorySession s;
    s.Listen(1);  // the player's place is the only one
    Net::Transport& client = s.Join("Ann");
    const Net::Address at{vknet::ClientIp(1), client.GamePort()};
    // Both logs are emptied so that the counts below cover just the second attempt, not the
    // handshake of Join.
    s.sent.clear();
    s.hostEvents.clear();
    s.ToHost(at, Connect(0x5EED, "Ann again"));
    // ClientCount includes attempts that are not yet confirmed, while ConnectedPeerIds lists
    // players only. So the count is 2 here although Listen(1) allows one place: an attempt from a
    // player's own address is let in beside that player.
    ASSERT_EQ(s.host.ClientCount(), 2);
    EXPECT_TRUE(s.host.FindPeer(1)->confirmed);
    const Net::Peer* waiting = s.host.FindPeer(2);
    ASSERT_TRUE(waiting && !waiting->confirmed);
    EXPECT_EQ(s.host.ConnectedPeerIds(), std::vector<int>{1});
    const auto accepts = s.SentTo(at, Net::kAccept);
    ASSERT_EQ(accepts.size(), 1u);
    EXPECT_EQ(AcceptIn(accepts[0]).peerId, 2);
    if (real) {
      // The token travels only in the ACCEPT sent to this address, so a datagram that carries it
      // shows that the sender receives there. That confirms peer 2 and removes peer 1.
      s.ToHost(at, Net::WritePing(Net::kPing, AcceptIn(accepts[0]).token, 1));
      // The order matters to whoever reads the events: the old player leaves before the new one
      // joins, so the two are never both present.
      ASSERT_EQ(s.hostEvents.size(), 2u);
      EXPECT_EQ(s.hostEvents[0].kind, TransportEvent::kLeft);
      EXPECT_EQ(s.hostEvents[0].peer, 1);
      EXPECT_EQ(s.hostEvents[0].text, "joined again");
      EXPECT_EQ(s.hostEvents[1].kind, TransportEvent::kJoined);
      EXPECT_EQ(s.hostEvents[1].peer, 2);
      EXPECT_EQ(s.hostEvents[1].text, "Ann again");
      EXPECT_EQ(s.host.ConnectedPeerIds(), std::vector<int>{2});
    } else {
      // Nobody answers with the new token, so the waiting attempt runs out while the player's own
      // traffic keeps peer 1 alive. The count drops from 2 back to 1 without any event, as peer 2
      // never joined.
      for (int i = 0; i < 7 * 60; ++i) s.Step();  // the player goes on playing
      EXPECT_TRUE(s.hostEvents.empty());
      EXPECT_EQ(s.host.ConnectedPeerIds(), std::vector<int>{1});
      EXPECT_EQ(s.host.ClientCount(), 1);
      EXPECT_TRUE(client.IsConnected());
      EXPECT_TRUE(s.SentTo(at, Net::kAccept).size() == 1) << "nothing more went to the forged attempt";
    }
  }
}

TEST(NetConnection, AFullGameSaysSoAndIdsAreGivenLowestFirst) {
  {
    MemorySession s;
    s.Listen(1);
    s.Join("Ann");
    Net::Transport& late = s.StartClient("Bo");
    // A rejected client drops its record of the host, peer 0, which ends the loop; the 60 steps
    // bound it if no REJECT comes.
    for (int i = 0; i < 60 && late.FindPeer(0); ++i) s.Step();
    EXPECT_EQ(Of(MemorySession::EventsOf(late), TransportEvent::kLeft),
              (std::vector<std::pair<int, std::string>>{{0, "rejected: the game is full"}}));
    const auto rejects = s.SentFrom(vknet::kHostAt, Net::kReject);
    ASSERT_FALSE(rejects.empty());
    Net::RejectDatagram r;
    ASSERT_TRUE(Net::ReadReject(rejects[0].bytes.data(), rejects[0].bytes.size(), r));
    EXPECT_EQ(r.code, Net::kRejectFull);
    // The refused client never gets a peer record on the host, so its REJECTs show up only in the
    // total: what went to peer 1 plus the rejects.
    EXPECT_EQ(s.host.TotalTraffic().datagramsSent,
              s.host.PeerTraffic(1).datagramsSent + rejects.size()) << "a REJECT counts to the transport";
  }
  {
    MemorySession s;
    s.Listen();
    for (const char* name : {"a", "b", "c"}) s.Join(name);
    // The clients a, b and c hold ids 1, 2 and 3, so clients[1] is b with id 2. Closing it leaves
    // a gap in the middle, which the next Join must fill with 2 rather than go on to 4.
    s.clients[1]->Close("bye");
    s.Step();
    EXPECT_EQ(Of(s.hostEvents, TransportEvent::kLeft), (std::vector<std::pair<int, std::string>>{{2, "bye"}}));
    EXPECT_EQ(s.Join("d").SelfId(), 2);
  }
  {
    MemorySession s;
    s.Listen();
    s.Join("a");
    // The host has places left here, so the version is the only ground for the refusal.
    s.ToHost({vknet::ClientIp(9), 5000}, Connect(9, "old", Net::kRequestPadding, 2));
    const auto rejects = s.SentTo({vknet::ClientIp(9), 5000}, Net::kReject);
    ASSERT_EQ(rejects.size(), 1u);
    Net::RejectDatagram r;
    ASSERT_TRUE(Net::ReadReject(rejects[0].bytes.data(), rejects[0].bytes.size(), r));
    EXPECT_EQ(r.code, Net::kRejectVersion);
    EXPECT_EQ(r.reason, "network protocol 2, the host has 1");
  }
}

TEST(NetConnection, PingsAreAnsweredAtOnceAndAnEchoOfLongAgoIsNoSample) {
  MemorySession s;
  s.Listen();
  Net::Transport& client = s.Join("Ann");
  const Net::Address at{vknet::ClientIp(1), client.GamePort()};
  // The client's first PING went in the update that took the ACCEPT, before any DATA.
  EXPECT_EQ(s.SentTo(vknet::kHostAt, Net::kData).size(), 0u);
  ASSERT_EQ(s.SentFrom(vknet::kHostAt, Net::kPong).size(), 1u);
  const std::uint32_t token = MemorySession::TokenOf(client);
  // The echoed time is in whole milliseconds, kept to 32 bits. The step through 64 bits is needed
  // because converting a double that does not fit straight to a 32-bit integer is undefined, while
  // narrowing an unsigned integer simply wraps.
  const auto ms = [&](double seconds) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds * 1000)); };
  s.ToHost(at, Net::WritePing(Net::kPong, token, ms(s.clock.now - 11)));
  s.ToHost(at, Net::WritePing(Net::kPong, token, ms(s.clock.now + 5)));  // from the future
  // A round trip of 0 means that no sample was taken: neither the echo of 11 s ago nor the one 5 s
  // ahead may count.
  EXPECT_EQ(s.host.PeerTraffic(1).roundTrip, 0) << "not sampled";
  s.ToHost(at, Net::WritePing(Net::kPong, token, ms(s.clock.now - 0.12)));
  // The first valid sample is taken as it is, not averaged with the 0 before it. The tolerance of
  // 2 ms covers the cut to whole milliseconds.
  EXPECT_NEAR(s.host.PeerTraffic(1).roundTrip, 0.12, 0.002);
  EXPECT_EQ(s.host.TotalTraffic().roundTrip, s.host.PeerTraffic(1).roundTrip);
}

TEST(NetConnection, AClientWithoutAnAnswerGivesUpAfterSixSeconds) {
  MemorySession s;
  // The client is set up by hand and aimed at a port where nobody listens; the session owns it.
  Net::Transport& client = *s.clients.emplace_back(std::make_unique<Net::Transport>());
  client.UseMemoryNetwork(s.network, vknet::ClientIp(1));
  std::string error;
  ASSERT_TRUE(client.Connect({Net::kLoopbackAddress, 27999}, "", error)) << error;
  const double started = s.clock.now;
  std::vector<TransportEvent> events;
  // Stops at the first event. The limit of 10 s lies well past the expected 6 s, so a client that
  // never gives up fails the test instead of hanging it.
  while (events.empty() && s.clock.now < started + 10) {
    s.Step(0.05);
    events = MemorySession::EventsOf(client);
  }
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TransportEvent::kLeft);
  EXPECT_EQ(events[0].text, "no answer from 127.0.0.1:27999");
  // Time moves in steps of 0.05 s, so the event may come up to one step late; 0.06 allows that and
  // a little rounding.
  EXPECT_NEAR(s.clock.now - started, 6.0, 0.06);
  const auto connects = s.SentFrom({vknet::ClientIp(1), client.GamePort()}, Net::kConnect);
  EXPECT_GE(connects.size(), 20u);  // every 0.25 s, checked once a step of 0.05 s
  // One CONNECT at the start and one for each 0.25 s of the 6 s make at most 1 + 24 = 25. If each
  // wait slips by a step to 0.3 s, 6 / 0.3 still gives 20, the lower bound.
  EXPECT_LE(connects.size(), 25u);
  EXPECT_EQ(client.SelfId(), -1);
  EXPECT_FALSE(client.IsConnected());
  // Counted to its host peer, now gone, and kept in the session's totals.
  EXPECT_EQ(client.TotalTraffic().datagramsSent, connects.size());
}

TEST(NetConnection, KickAndLeaveAndCloseTellThePeers) {
  MemorySession s;
  s.Listen();
  Net::Transport& ann = s.Join("Ann");
  Net::Transport& bo = s.Join("Bo");
  const Net::Address annAt{vknet::ClientIp(1), ann.GamePort()};
  s.sent.clear();
  s.host.Kick(1, "kicked");
  const auto leaves = s.SentTo(annAt, Net::kLeave);
  // A LEAVE is sent three times because a datagram can be lost and the host keeps no peer to send
  // it again for.
  ASSERT_EQ(leaves.size(), 3u);
  for (const auto& l : leaves) EXPECT_EQ(l.bytes, Net::WriteLeave(MemorySession::TokenOf(ann), "kicked"));
  // Kick was called directly, outside a step, so its event has to be collected from the host by
  // hand.
  s.TakeHostEvents();
  EXPECT_EQ(Of(s.hostEvents, TransportEvent::kLeft), (std::vector<std::pair<int, std::string>>{{1, "kicked"}}));
  s.Step();
  // Three copies arrive but one left event results: after the first, the client has no host for
  // the others to end.
  EXPECT_EQ(Of(MemorySession::EventsOf(ann), TransportEvent::kLeft),
            (std::vector<std::pair<int, std::string>>{{0, "kicked"}}));
  EXPECT_EQ(ann.SelfId(), -1);
  // A LEAVE without a usable reason is "left"; a reason keeps to one line.
  const Net::Address boAt{vknet::ClientIp(2), bo.GamePort()};
  s.ToHost(boAt, Bytes{'V', 'K', 7, 0, 0, 0, 0});  // a wrong token: nothing
  EXPECT_EQ(s.host.ClientCount(), 1);
  // Even an empty reason takes one byte after the 7 of header: 'V', 'K', the kind and four bytes
  // of token. Removing it leaves a LEAVE that ends before its reason, which must still count as
  // leaving.
  Bytes seven = Net::WriteLeave(MemorySession::TokenOf(bo), "");
  seven.pop_back();
  ASSERT_EQ(seven.size(), 7u);
  s.hostEvents.clear();
  s.ToHost(boAt, seven);
  EXPECT_EQ(Of(s.hostEvents, TransportEvent::kLeft), (std::vector<std::pair<int, std::string>>{{2, "left"}}));

  // Close tells every connected peer three times, raises no event and keeps those raised before.
  MemorySession t;
  t.Listen();
  Net::Transport& cy = t.Join("Cy");
  t.Join("Di");
  // Injected straight into the network and followed by a bare Update, so that the event stays in
  // the host's own queue until Close is called.
  t.network.Inject({vknet::ClientIp(2), t.clients[1]->GamePort()}, vknet::kHostAt,
                   Net::WriteLeave(MemorySession::TokenOf(*t.clients[1]), "line one\nline two"));
  t.host.Update();  // its left event waits in the queue
  t.sent.clear();
  t.host.Close("the host ended the game");
  // Three datagrams in all means that only Cy is told; Di has already left and gets none.
  EXPECT_EQ(t.SentFrom(vknet::kHostAt, Net::kLeave).size(), 3u);
  EXPECT_FALSE(t.host.Hosting());
  EXPECT_EQ(t.host.SelfId(), -1);
  EXPECT_EQ(t.host.ClientCount(), 0);
  // The newline is removed, not replaced by a space. Cy is absent from the list because Close
  // raises no event for the peers it drops.
  EXPECT_EQ(Of(MemorySession::EventsOf(t.host), TransportEvent::kLeft),
            (std::vector<std::pair<int, std::string>>{{2, "line oneline two"}}));
  cy.Update();
  EXPECT_EQ(Of(MemorySession::EventsOf(cy), TransportEvent::kLeft),
            (std::vector<std::pair<int, std::string>>{{0, "the host ended the game"}}));
}

// The session's totals go on counting what a player who left sent and
// received; a new session starts them again.
TEST(NetConnection, TheSessionsTotalsKeepWhatPlayersWhoLeftSentAndReceived) {
  MemorySession s;
  s.Listen();
  Net::Transport& ann = s.Join("Ann");
  s.Join("Bo");
  const Bytes message(3000, 'm');
  ASSERT_TRUE(ann.QueueMessage(0, true, message.data(), message.size()));
  ASSERT_TRUE(s.host.QueueMessage(1, true, message.data(), message.size()));
  for (int i = 0; i < 30; ++i) s.Step();
  const Net::TransportStats before = s.host.TotalTraffic();
  // Strictly more than the 3000 bytes of the message, as headers and the other datagrams count
  // too. This makes sure peer 1 has traffic worth losing before it leaves.
  ASSERT_GT(s.host.PeerTraffic(1).bytesReceived, message.size());
  ann.Close("left");  // three LEAVEs
  s.Step();
  ASSERT_EQ(s.host.ClientCount(), 1);
  // Peer 1's record is gone by now, so these totals can stay at or above the earlier ones only if
  // its counters were carried over.
  const Net::TransportStats after = s.host.TotalTraffic();
  EXPECT_GE(after.bytesSent, before.bytesSent);
  EXPECT_GE(after.datagramsSent, before.datagramsSent);
  // Three LEAVEs of at least 8 bytes each: 7 of header and one that is there even without a
  // reason.
  EXPECT_GE(after.bytesReceived, before.bytesReceived + 3 * 8);
  EXPECT_GE(after.datagramsReceived, before.datagramsReceived + 3);
  EXPECT_GE(after.resends, before.resends);
  // Listening again begins a new session on the same transport, with its totals at zero.
  s.Listen();
  EXPECT_EQ(s.host.TotalTraffic().bytesReceived, 0u);
  EXPECT_EQ(s.host.TotalTraffic().datagramsSent, 0u);
}

TEST(NetConnection, UndefinedKindsWithTheTokenOnlyRefreshLastHeardAndTheCounters) {
  MemorySession s;
  s.Listen();
  Net::Transport& client = s.Join("Ann");
  const Net::Address at{vknet::ClientIp(1), client.GamePort()};
  const std::uint32_t token = MemorySession::TokenOf(client);
  s.hostEvents.clear();
  for (std::uint8_t kind : {0, 12, 255}) {
    SCOPED_TRACE(static_cast<int>(kind));
    s.sent.clear();
    // The clock moves so that lastHeard must change to pass. Three rounds add 3 s in all, short of
    // the six-second time-out.
    s.clock.now += 1;
    const Net::TransportStats before = s.host.PeerTraffic(1);
    // The token goes lowest byte first. With the two bytes at the end the datagram has 2 + 1 + 4 +
    // 2 = 9 bytes, the number added to bytesReceived below.
    s.ToHost(at, Bytes{'V', 'K', kind, static_cast<std::uint8_t>(token), static_cast<std::uint8_t>(token >> 8),
                       static_cast<std::uint8_t>(token >> 16), static_cast<std::uint8_t>(token >> 24), 1, 2});
    EXPECT_EQ(s.host.FindPeer(1)->lastHeard, s.clock.now);
    EXPECT_EQ(s.host.PeerTraffic(1).datagramsReceived, before.datagramsReceived + 1);
    EXPECT_EQ(s.host.PeerTraffic(1).bytesReceived, before.bytesReceived + 9);
    EXPECT_TRUE(s.hostEvents.empty());
    for (const auto& d : s.sent) {
      EXPECT_EQ(d.bytes[2], Net::kPing) << "only the host's own ping went, not " << Net::FormatAddress(d.from) << " to "
                                        << Net::FormatAddress(d.to) << " " << d.bytes.size();
    }
  }
}

// Forged sources. A flood of CONNECTs from made-up addresses: no player
// joins, every answer is at most its request, at most 64 a second, and the
// places are free again after six seconds; a real client still joins.
TEST(NetConnection, AFloodOfForgedConnectsMakesNoPlayerAndKeepsNoPlace) {
  struct Case {
    const char* what;
    int maxClients;
    double clientStarts;  // after the flood began
  };
  // With 254 places the limit of answers per second is what holds the flood back; with seven it is
  // the places themselves. In the second case the real client starts while the flood has long
  // filled them.
  const Case cases[] = {{"places to spare", 254, 0.02}, {"seven places", 7, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySession s;
    s.Listen(c.maxClients);
    vktest::StderrCapture capture;
    const double start = s.clock.now;
    std::vector<Net::Address> forged;
    Net::Transport* client = nullptr;
    int most = 0;
    for (int i = 0; i < 500; ++i) {
      // 500 requests at 2 ms apart fill one second, the span that the limit of 64 applies to.
      s.clock.now = start + i * 0.002;
      if (!client && s.clock.now >= start + c.clientStarts) client = &s.StartClient("Real");
      const Net::Address from{Net::MakeAddress(172, 16, static_cast<unsigned>(i / 250), static_cast<unsigned>(i % 250)),
                              static_cast<std::uint16_t>(1000 + i)};
      forged.push_back(from);
      // The sizes run from 10 bytes, a CONNECT with an empty name and no padding, up to 48. Some
      // are thus too small for any answer and others leave room for a full one.
      const Bytes request = Connect(0x1000u + static_cast<std::uint32_t>(i), "", 10 + static_cast<std::size_t>(i % 39));
      ASSERT_EQ(request.size(), 10 + static_cast<std::size_t>(i % 39));
      s.ToHost(from, request);
      if (client) client->Update();
      s.host.Flush();
      if (client) client->Flush();
      most = std::max(most, s.host.ClientCount());
    }
    // Every answer to a forged address is no larger than its CONNECT, and
    // at most 64 left in that second.
    int answers = 0;
    // The index ties each address to its request, whose size was 10 + i % 39.
    for (std::size_t i = 0; i < forged.size(); ++i) {
      for (const auto& d : s.SentTo(forged[i])) {
        ++answers;
        EXPECT_EQ(d.bytes[2], Net::kAccept);
        EXPECT_LE(d.bytes.size(), 10 + i % 39) << Net::FormatAddress(d.from) << " to " << Net::FormatAddress(d.to);
      }
    }
    EXPECT_LE(answers, 64);
    // The lower bound keeps the check above from passing on silence: 254 places ask for at least
    // 60 answers, seven places for at least 6, which leaves one place for the real client.
    EXPECT_GE(answers, std::min(60, c.maxClients - 1));
    EXPECT_LE(most, c.maxClients);
    // Longer than the six seconds after which an unconfirmed attempt gives up its place, while the
    // real client keeps itself alive.
    for (int i = 0; i < 7 * 60; ++i) s.Step();
    EXPECT_EQ(Of(s.hostEvents, TransportEvent::kJoined), (std::vector<std::pair<int, std::string>>{{client->SelfId(), "Real"}}));
    EXPECT_TRUE(client->IsConnected());
    EXPECT_EQ(s.host.ClientCount(), 1) << "the forged attempts' places are free";
    // The host says what came, at once and then once in 10 s.
    while (s.clock.now < start + 11) s.Step();
    unsigned long long connects = 0;
    const std::vector<std::string> lines = vktest::LinesWith(capture.Take(), "net: a flood of datagrams in ");
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
      double seconds = 0;
      unsigned long long n = 0, unanswered = 0, ignored = 0;
      // sscanf returns 4 only if each number was read, so a change in the wording before the last
      // number fails here.
      ASSERT_EQ(std::sscanf(line.c_str(),
                            "%lf s: CONNECTs from addresses without a player %llu, requests unanswered %llu, datagrams "
                            "ignored %llu",
                            &seconds, &n, &unanswered, &ignored),
                4)
          << line;
      // The two reports split the flood between them, so only their sum can be held against the
      // 500 requests sent.
      connects += n;
    }
    EXPECT_GE(connects, 500u);
    EXPECT_LE(connects, 510u) << "and the real client's few before it was a player";
  }
}

TEST(NetConnection, SourcesThatCannotBeRealAndRequestsTooShortForAnAnswerGetNothing) {
  MemorySession s;
  s.Listen();
  // In turn: address zero, broadcast, a multicast group, port zero, the host's own address, and
  // loopback with the game port, which is the host again by another name. An answer to the last
  // two would come back to the host itself.
  const Net::Address sources[] = {{0, 4000},
                                  {Net::kBroadcastAddress, 4000},
                                  {Net::MakeAddress(224, 0, 0, 1), 4000},
                                  {vknet::ClientIp(5), 0},
                                  vknet::kHostAt,
                                  {Net::kLoopbackAddress, vknet::kGamePort}};
  const Net::TransportStats before = s.host.TotalTraffic();
  for (const Net::Address& from : sources) {
    s.ToHost(from, Connect(7, "me"));
    if (from.port != vknet::kGamePort) s.ToHost(from, Net::WriteDiscover({1, 7}, Net::kRequestPadding));
  }
  EXPECT_TRUE(s.sent.empty());
  EXPECT_EQ(s.host.ClientCount(), 0);
  EXPECT_EQ(s.host.TotalTraffic().datagramsReceived, before.datagramsReceived) << "dropped unread";
  // Requests that no answer would fit in.
  const Net::Address someone{vknet::ClientIp(6), 4000};
  // Without a padding argument these go out at their bare size. The CONNECT has 10 bytes, less
  // than the smallest ACCEPT, so the host neither answers nor keeps a place for it.
  s.ToHost(someone, Net::WriteDiscover({1, 7}));
  s.ToHost(someone, Net::WriteConnect({1, 7, ""}));
  EXPECT_TRUE(s.sent.empty());
  EXPECT_EQ(s.host.ClientCount(), 0);
  // Answers are cut to the request's size.
  s.ToHost(someone, Net::WriteConnect({1, 7, ""}, 17));
  const auto accepts = s.SentTo(someone, Net::kAccept);
  ASSERT_EQ(accepts.size(), 1u);
  EXPECT_EQ(accepts[0].bytes.size(), 17u);
  // An ACCEPT needs 15 bytes besides the name, so a request of 17 leaves two letters of "Hub". The
  // name is what gives way; the id and token stay whole.
  EXPECT_EQ(AcceptIn(accepts[0]).name, "Hu");
}

}  // namespace
