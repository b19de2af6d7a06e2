// The message channel of a connection on the in-memory network and the
// fixed clock: records and pieces, acknowledgements, resends, the window,
// the limits of what is queued and of what a receiver keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "Port/Net/NetFixtures.h"
#include "Support/LossyLink.h"
#include "Support/TestSupport.h"

namespace {

using Net::Bytes;
using vknet::AsBytes;
using vknet::DataDatagram;

// A host and one joined client; the test speaks for the client by hand or
// lets it run.
struct Pair {
  vknet::MemorySession s;
  // Points to a transport that s owns; it must not be used after s is gone.
  Net::Transport* client = nullptr;
  int id = 0;
  Net::Address at;
  // DATA written by hand must carry this token, or the host does not take it at all.
  std::uint32_t token = 0;

  explicit Pair(int maxClients = 7) {
    s.Listen(maxClients);
    client = &s.Join("Ann");
    id = client->SelfId();
    at = {vknet::ClientIp(1), client->GamePort()};
    token = vknet::MemorySession::TokenOf(*client);
    // Read and thrown away, so that later calls of EventsOf return only what the test caused.
    vknet::MemorySession::EventsOf(*client);  // its joined event
    // The handshake's datagrams are forgotten too, so the first HostData() starts from an empty
    // record.
    s.sent.clear();
  }
  // The host has already read the bytes when this returns; the tests look at its state straight
  // after.
  void FromClient(const Bytes& bytes) { s.ToHost(at, bytes); }
  // The host's DATA datagrams to the client since the last call.
  std::vector<Bytes> HostData() {
    std::vector<Bytes> out;
    for (const auto& d : s.sent) {
      if (d.from == vknet::kHostAt && d.to == at && d.bytes[2] == Net::kData) out.push_back(d.bytes);
    }
    // This empties the whole record, not only the DATA returned. A test that also wants the
    // client's datagrams has to read them before it calls HostData().
    s.sent.clear();
    return out;
  }
  // The host's messages since the last call, as text.
  std::vector<std::string> Messages() {
    std::vector<std::string> out;
    for (const auto& e : s.hostEvents) {
      if (e.kind == Net::TransportEvent::kMessage) out.emplace_back(e.data.begin(), e.data.end());
    }
    // Events of other kinds are dropped here as well, so a test that waits for a left event reads
    // s.hostEvents itself.
    s.hostEvents.clear();
    return out;
  }
  // Needs the peer to be connected still: the result of FindPeer is used without a check.
  const Net::Channel& HostChannel() const { return s.host.FindPeer(id)->channel; }
  bool Queue(const std::string& text, bool reliable = true) {
    return s.host.QueueMessage(id, reliable, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  // Drops every host DATA to the client (and its pings, so that no round
  // trip is sampled) while set.
  void Deafen(bool on) {
    if (!on) {
      // Removes whatever filter is set, also one the test put in place itself.
      s.network.SetFilter(nullptr);
      return;
    }
    // Setting a filter replaces the one before it; filters do not add up. Byte 2 of a datagram is
    // its kind.
    s.network.SetFilter([](const Net::MemoryDatagram& d) {
      return !(d.from == vknet::kHostAt && (d.bytes[2] == Net::kData || d.bytes[2] == Net::kPing));
    });
  }
};

std::vector<std::uint16_t> SequencesIn(const std::vector<Bytes>& datagrams) {
  std::vector<std::uint16_t> out;
  for (const Bytes& d : datagrams) {
    for (const auto& r : vknet::RecordsOf(d)) {
      // Unreliable records carry no sequence number; reliable records and pieces share one
      // numbering.
      if (r.kind != Net::kUnreliableRecord) out.push_back(r.sequence);
    }
  }
  return out;
}

TEST(NetChannel, MessagesBecomeRecordsAndPiecesWithinTheirLimits) {
  struct Case {
    const char* what;
    bool reliable;
    std::size_t size;
    const char* refusal;  // empty: taken
    std::vector<std::size_t> records;  // data sizes of the records of the flush
  };
  const Case cases[] = {
      {"1100 reliable bytes are one reliable record", true, 1100, "", {1100}},
      {"1101 are two pieces of 1100 and 1", true, 1101, "", {1100, 1}},
      {"an empty reliable message is one empty record", true, 0, "", {0}},
      {"1184 unreliable bytes fill a datagram", false, 1184, "", {1184}},
      {"1185 are refused", false, 1185, "too large", {}},
      {"8 MiB and one byte are refused", true, Net::kMessageLimit + 1, "too large", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair p;
    const Bytes message(c.size, 'm');
    std::string refusal;
    // An empty refusal text has the terminator as its first character, so !*c.refusal is true just
    // for the sizes that are taken.
    EXPECT_EQ(p.s.host.QueueMessage(p.id, c.reliable, message.data(), message.size(), &refusal), !*c.refusal);
    EXPECT_EQ(refusal, c.refusal);
    p.s.host.Flush();
    const std::vector<Bytes> data = p.HostData();
    std::vector<std::size_t> sizes;
    for (const Bytes& d : data) {
      EXPECT_LE(d.size(), Net::kDataLimit);
      for (const auto& r : vknet::RecordsOf(d)) {
        sizes.push_back(r.data.size());
        EXPECT_EQ(r.kind, !c.reliable ? Net::kUnreliableRecord
                          : c.size <= Net::kPieceSize ? Net::kReliableRecord
                                                      : Net::kFragmentRecord);
        if (r.kind == Net::kFragmentRecord) {
          // The one case with pieces is that of 1101 bytes, so each piece must name a count of 2.
          EXPECT_EQ(r.count, 2);
        }
      }
    }
    EXPECT_EQ(sizes, c.records);
    if (!c.reliable && !*c.refusal) {
      // 13 bytes of DATA header, 3 of record head and 1184 of data make the full 1200.
      EXPECT_EQ(data.at(0).size(), 1200u);
    }
  }
  // The largest message: 7,626 pieces of 1100 bytes and one of 8.
  Pair p;
  // 8 MiB is 8,388,608 bytes, and 7626 * 1100 is 8,388,600, which leaves 8 for the last piece.
  const Bytes largest(Net::kMessageLimit, 'l');
  ASSERT_TRUE(p.s.host.QueueMessage(p.id, true, largest.data(), largest.size()));
  EXPECT_EQ(p.s.host.PeerTraffic(p.id).queued, 7627);
  EXPECT_EQ(p.HostChannel().sendQueue.back().length, 8);
  EXPECT_EQ(p.HostChannel().sendQueue.back().pieceIndex, 7626);
}

TEST(NetChannel, ALostRecordIsHeldForAndSentAgainOneRoundTripAfterALaterOneShowsReceived) {
  Pair p;
  // Loses the datagram with record 0, so that records 1 and 2 arrive ahead of a gap.
  p.Deafen(true);
  p.Queue("A");
  p.s.host.Flush();  // lost
  const double sentAt = p.s.clock.now;
  p.Deafen(false);
  // Deafen(false) has just removed its filter, so pings are stopped by a new one. A measured round
  // trip would replace the starting 0.2 s that the resend time below is checked against.
  p.s.network.SetFilter([](const Net::MemoryDatagram& d) { return d.bytes[2] != Net::kPing; });
  p.s.clock.now += 0.01;
  p.Queue("B");
  p.s.host.Flush();
  p.Queue("C");
  p.s.host.Flush();
  p.client->Update();
  // B and C have arrived but are kept back: messages are handed out in order, and A is missing.
  EXPECT_TRUE(vknet::MemorySession::EventsOf(*p.client).empty());
  EXPECT_EQ(p.client->FindPeer(0)->channel.held.size(), 2u);
  p.client->Flush();
  // Read before HostData() below, which would clear the client's acknowledgement from the record.
  const auto acks = p.s.SentTo(vknet::kHostAt, Net::kData);
  ASSERT_EQ(acks.size(), 1u);
  Net::DataHeader header;
  ASSERT_TRUE(Net::ReadDataHeader(acks[0].bytes.data(), acks[0].bytes.size(), header));
  EXPECT_EQ(acks[0].bytes.size(), 13u);  // a bare acknowledgement
  // ack is the next number the client waits for, still 0. The bits speak of the numbers after it:
  // bit 0 is record 1 and bit 1 is record 2, so B and C give 0b11.
  EXPECT_EQ(header.ack, 0);
  EXPECT_EQ(header.ackBits, 0b11u);
  p.HostData();
  p.s.host.Update();  // takes the acknowledgement
  // A goes again once the smoothed round trip (0.2 s, not sampled yet) has
  // passed since it went, not after the 0.6 s of the time-out.
  double resentAt = -1;
  for (int i = 0; i < 100 && resentAt < 0; ++i) {
    p.s.clock.now += 0.01;
    p.s.host.Flush();
    if (!SequencesIn(p.HostData()).empty()) resentAt = p.s.clock.now;
  }
  // The clock moves in steps of 10 ms, so the resend may be seen up to one step late.
  EXPECT_NEAR(resentAt - sentAt, 0.2, 0.011);
  p.client->Update();
  std::vector<std::string> got;
  for (const auto& e : vknet::MemorySession::EventsOf(*p.client)) {
    if (e.kind == Net::TransportEvent::kMessage && e.reliable) got.emplace_back(e.data.begin(), e.data.end());
  }
  // The one resent record closes the gap, and all three messages come out of the same update.
  EXPECT_EQ(got, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(NetChannel, ResendsBackOffOnlyWhileThePeerAcknowledgesNothing) {
  // A record to a peer that acknowledges nothing goes again after 0.6,
  // 1.2 and 2.4 s, then every 3 s.
  {
    Pair p;
    p.Deafen(true);
    p.Queue("lost");
    std::vector<double> times;
    // 14 s in steps of 10 ms, enough for the six gaps checked below, which add up to 13.2 s.
    for (int i = 0; i <= 1400; ++i) {
      p.s.host.Flush();
      if (!SequencesIn(p.HostData()).empty()) times.push_back(p.s.clock.now);
      p.s.clock.now += 0.01;
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < times.size(); ++i) gaps.push_back(times[i] - times[i - 1]);
    ASSERT_GE(gaps.size(), 6u);
    const double expected[] = {0.6, 1.2, 2.4, 3.0, 3.0, 3.0};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(gaps[i], expected[i], 0.011) << "gap " << i;
    // The first sending is not a resend, hence one less than the number of sendings.
    EXPECT_EQ(p.s.host.PeerTraffic(p.id).resends, times.size() - 1);
  }
  // While acknowledgements of earlier records come after each of its
  // sendings, the last record waits one time-out each time.
  {
    Pair p;
    p.Deafen(true);
    for (const char* text : {"a", "b", "c", "d"}) p.Queue(text);
    p.s.host.Flush();  // numbers 0 to 3
    p.s.clock.now += 0.01;
    p.Queue("last");  // number 4
    std::vector<double> times;
    std::uint16_t acknowledged = 0;
    double ackAt = -1;
    for (int i = 0; i <= 200; ++i) {
      p.s.host.Flush();
      // Records 0 to 3 are sent again as well; only the sendings of number 4 are timed.
      for (std::uint16_t sequence : SequencesIn(p.HostData())) {
        if (sequence == 4) {
          times.push_back(p.s.clock.now);
          // The answer is set for 40 ms after this sending, well before the next time-out.
          ackAt = p.s.clock.now + 0.04;
        }
      }
      // The small margin absorbs the rounding of a clock summed up in steps of 0.01. Stopping at 4
      // keeps record 4 itself unacknowledged, since an ack of 5 would cover it.
      if (ackAt > 0 && p.s.clock.now >= ackAt - 1e-9 && acknowledged < 4) {
        // Each answer covers one more of the earlier records: ack 1 covers number 0, and ack 4
        // covers numbers 0 to 3.
        p.FromClient(DataDatagram(p.token, ++acknowledged).bytes);
        ackAt = -1;
      }
      p.s.clock.now += 0.01;
    }
    ASSERT_GE(times.size(), 4u);
    // Without the progress these acknowledgements show, the second gap would already be 1.2 s, as
    // in the first half.
    for (std::size_t i = 1; i < 4; ++i) EXPECT_NEAR(times[i] - times[i - 1], 0.6, 0.011) << "gap " << i;
  }
}

// Datagrams from the client, written by hand, and what the host makes of them.
TEST(NetChannel, TheReceiverTakesRecordsInOrderOnceAndAcknowledgesThem) {
  const Bytes piece(1100, 'p');
  Bytes unreliable2047;
  {
    DataDatagram d(0);
    // The second record fills the datagram to 2047 bytes: 13 of header, 1187 for the first record
    // with its head, 3 for the second head and 844 of data.
    d.Unreliable(Bytes(1184, 'u')).Unreliable(Bytes(2047 - 13 - 1187 - 3, 'v'));
    // Cuts 7 bytes of the header; the cases that use it skip 6 more, 13 in all, so that only the
    // records remain and can follow a header with the real token.
    unreliable2047 = Bytes(d.bytes.begin() + 7, d.bytes.end());
  }
  struct Case {
    const char* what;
    // Functions rather than bytes, because the token is known only once the case's own Pair has
    // connected.
    std::vector<std::function<Bytes(std::uint32_t)>> datagrams;
    std::vector<std::string> messages;
    bool acknowledges;   // the host's next flush after the last datagram sends an acknowledgement
    const char* line;    // written to the error stream, or empty
  };
  using D = std::function<Bytes(std::uint32_t)>;
  auto data = [](std::function<void(DataDatagram&)> fill) {
    // fill is captured by copy: the function runs long after the call of data() that was given it.
    return D([fill](std::uint32_t token) {
      DataDatagram d(token);
      fill(d);
      return d.bytes;
    });
  };
  const D reliableX = data([](DataDatagram& d) { d.Reliable(0, AsBytes("x")); });
  const D mixed = data([](DataDatagram& d) { d.Unreliable(AsBytes("u")).Reliable(0, AsBytes("r")); });
  // The window shows in the pair 1023 and 1024: with number 0 awaited, 1023 is the last number
  // held and 1024 the first ignored, yet both are acknowledged. Neither delivers anything, since 0
  // is missing. Datagrams with nothing but unreliable records ask for no acknowledgement. A bad
  // fragment is still acknowledged, so it is not sent again; its message is dropped with a line
  // instead.
  const std::vector<Case> cases = {
      {"a reliable record received twice is delivered once and acknowledged again",
       {reliableX, data([](DataDatagram& d) { d.Raw({}).Reliable(0, AsBytes("x")).Unreliable({}); })},
       {"x", ""},
       true,
       ""},
      {"a record 1024 ahead is ignored and acknowledged", {data([](DataDatagram& d) { d.Reliable(1024, AsBytes("far")); })}, {}, true, ""},
      {"a record 1023 ahead is held", {data([](DataDatagram& d) { d.Reliable(1023, AsBytes("near")); })}, {}, true, ""},
      {"a whole message discards half a fragmented one without a line",
       {data([&](DataDatagram& d) { d.Fragment(0, 0, 3, piece).Reliable(1, AsBytes("w")); }),
        data([&](DataDatagram& d) { d.Fragment(2, 1, 3, piece); })},
       {"w"},
       true,
       "net: peer 1: bad fragment 1 / 3, message dropped\n"},
      {"a message in two pieces is delivered whole",
       {data([&](DataDatagram& d) { d.Fragment(1, 1, 2, AsBytes("!")); }), data([&](DataDatagram& d) { d.Fragment(0, 0, 2, piece); })},
       {std::string(1100, 'p') + "!"},
       true,
       ""},
      {"a second record of kind 3 ends the reading after the first",
       {data([](DataDatagram& d) { d.Unreliable(AsBytes("a")).Raw({3, 0, 0}).Unreliable(AsBytes("b")); })},
       {"a"},
       false,
       ""},
      {"a reliable record of 1101 bytes ends the reading unread",
       {data([](DataDatagram& d) { d.Raw({1, 0, 0, 0x4D, 0x04}).Raw(Bytes(1101, 'x')); })},
       {},
       false,
       ""},
      {"a piece count of 7,628 is a bad fragment", {data([&](DataDatagram& d) { d.Fragment(0, 0, 7628, piece); })}, {}, true,
       "net: peer 1: bad fragment 0 / 7628, message dropped\n"},
      {"a piece count of 0 is a bad fragment", {data([&](DataDatagram& d) { d.Fragment(0, 0, 0, piece); })}, {}, true,
       "net: peer 1: bad fragment 0 / 0, message dropped\n"},
      {"a piece index not below its count is a bad fragment",
       {data([&](DataDatagram& d) { d.Fragment(0, 0, 2, piece).Fragment(1, 2, 2, AsBytes("z")); })},
       {},
       true,
       "net: peer 1: bad fragment 2 / 2, message dropped\n"},
      {"a piece before the last that is not 1100 bytes is a bad fragment",
       {data([](DataDatagram& d) { d.Fragment(0, 0, 2, AsBytes("short")); })},
       {},
       true,
       "net: peer 1: bad fragment 0 / 2, message dropped\n"},
      {"an empty last piece is a bad fragment", {data([&](DataDatagram& d) { d.Fragment(0, 0, 2, piece).Fragment(1, 1, 2, {}); })}, {}, true,
       "net: peer 1: bad fragment 1 / 2, message dropped\n"},
      {"a repeated DATA delivers its unreliable record once", {mixed, mixed}, {"u", "r"}, true, ""},
      {"a 2047-byte datagram is read", {[&](std::uint32_t token) {
                                          DataDatagram d(token);
                                          return d.Raw(Bytes(unreliable2047.begin() + 6, unreliable2047.end())).bytes;
                                        }},
       {std::string(1184, 'u'), std::string(2047 - 13 - 1187 - 3, 'v')}, false, ""},
      {"a 2048-byte datagram is lost", {[&](std::uint32_t token) {
                                          DataDatagram d(token);
                                          return d.Raw(Bytes(unreliable2047.begin() + 6, unreliable2047.end())).Raw({0}).bytes;
                                        }},
       {}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair p;
    vktest::StderrCapture capture;
    for (const D& make : c.datagrams) {
      p.FromClient(make(p.token));
      // The acknowledgements of the earlier datagrams are flushed and thrown away, so that the
      // last flush shows only what the last datagram caused. This is how a repeated record is seen
      // to be acknowledged again.
      if (&make != &c.datagrams.back()) {
        p.s.host.Flush();
        p.HostData();
      }
    }
    EXPECT_EQ(p.Messages(), c.messages);
    p.s.host.Flush();
    const std::vector<Bytes> sent = p.HostData();
    EXPECT_EQ(sent.size(), c.acknowledges ? 1u : 0u);
    if (c.acknowledges && !sent.empty()) {
      // 13 bytes is the DATA header alone, an acknowledgement without records.
      EXPECT_EQ(sent[0].size(), 13u);
    }
    EXPECT_EQ(capture.Take(), c.line);
    // The running count of receive memory must equal a fresh count after good, repeated and
    // refused records alike; a difference would build up over a session.
    EXPECT_EQ(p.s.host.ReceiveMemory(), p.s.host.CountReceiveMemory());
  }
}

TEST(NetChannel, ShortDataDatagramsAreTrafficAndABareOneAcknowledges) {
  Pair p;
  p.Queue("one");
  p.s.host.Flush();
  p.HostData();
  // The sizes from 7 bytes up to one short of the full 13-byte header.
  for (std::size_t size = 7; size <= 12; ++size) {
    const Net::TransportStats before = p.s.host.PeerTraffic(p.id);
    // The clock moves before each datagram, so that an unchanged lastHeard would be noticed.
    p.s.clock.now += 0.5;
    Bytes bytes = DataDatagram(p.token, 1).bytes;  // would acknowledge "one"
    // The cut takes away part of the acknowledgement fields, and the host must not act on what is
    // left of them.
    bytes.resize(size);
    p.FromClient(bytes);
    const Net::TransportStats after = p.s.host.PeerTraffic(p.id);
    EXPECT_EQ(after.datagramsReceived, before.datagramsReceived + 1);
    EXPECT_EQ(after.bytesReceived, before.bytesReceived + size);
    EXPECT_EQ(p.s.host.FindPeer(p.id)->lastHeard, p.s.clock.now);
    EXPECT_EQ(after.queued, 1) << "a " << size << "-byte DATA acknowledges nothing";
  }
  // At its full 13 bytes the same datagram acknowledges number 0 and empties the queue.
  p.FromClient(DataDatagram(p.token, 1).bytes);
  EXPECT_EQ(p.s.host.PeerTraffic(p.id).queued, 0);
  EXPECT_TRUE(p.Messages().empty());
  // A wrong token is not taken at all.
  const auto before = p.s.host.PeerTraffic(p.id).datagramsReceived;
  // A good record behind a wrong token: it must count neither as traffic nor as a message.
  p.FromClient(DataDatagram(p.token + 1).Reliable(0, AsBytes("x")).bytes);
  EXPECT_EQ(p.s.host.PeerTraffic(p.id).datagramsReceived, before);
  EXPECT_TRUE(p.Messages().empty());
  // Nothing is known of a peer that is not there.
  const Net::TransportStats none = p.s.host.PeerTraffic(99);
  EXPECT_EQ(none.roundTrip, 0);
  // The counters are unsigned, so one sum of 0 shows that each of them is 0.
  EXPECT_EQ(none.bytesSent + none.bytesReceived + none.datagramsSent + none.datagramsReceived + none.resends, 0u);
  EXPECT_EQ(none.sendRate + none.receiveRate, 0);
  EXPECT_EQ(none.queued, 0);
}

// A message that fits one piece travels as a plain reliable record, so a count of 1 is refused.
// The third client sends it to show that the line names the sender's id.
TEST(NetChannel, APeer3sFragmentOfOnePieceIsBad) {
  vknet::MemorySession s;
  s.Listen();
  for (const char* name : {"a", "b", "c"}) s.Join(name);
  Net::Transport& third = *s.clients[2];
  ASSERT_EQ(third.SelfId(), 3);
  vktest::StderrCapture capture;
  s.ToHost({vknet::ClientIp(3), third.GamePort()},
           DataDatagram(vknet::MemorySession::TokenOf(third)).Fragment(0, 0, 1, AsBytes("one")).bytes);
  EXPECT_EQ(capture.Take(), "net: peer 3: bad fragment 0 / 1, message dropped\n");
}

TEST(NetChannel, NewRecordsWaitAt512KiBInFlightWhileResendsGo) {
  Pair p;
  p.Deafen(true);
  const Bytes record(1024, 'r');
  // 600 records of 1024 bytes are 614,400 bytes, more than the 524,288 that may be in flight.
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(p.s.host.QueueMessage(p.id, true, record.data(), record.size()));
  // Ten flushes could send 960 records, so what stops the sending is the window and not the budget
  // of a flush.
  for (int i = 0; i < 10; ++i) p.s.host.Flush();  // a budget of 96 records a flush
  const Net::Channel& channel = p.HostChannel();
  EXPECT_EQ(channel.bytesInFlight, Net::kInFlightLimit);
  // 512 * 1024 fills the window exactly: the entry at 511 is the last one sent, and the one at 512
  // waits.
  EXPECT_EQ(channel.sendQueue[511].sendCount, 1);
  EXPECT_EQ(channel.sendQueue[512].sendCount, 0);
  p.HostData();
  // Just past the first time-out of 0.6 s; the clock stood still during the flushes above.
  p.s.clock.now += 0.61;
  p.s.host.Flush();
  EXPECT_FALSE(p.HostData().empty());
  EXPECT_GT(p.s.host.PeerTraffic(p.id).resends, 0u);
  // The resends went out, yet they made no room: their bytes were in flight already.
  EXPECT_EQ(channel.sendQueue[512].sendCount, 0);
}

TEST(NetChannel, TheQueuesHaveTheirLimits) {
  struct Case {
    const char* what;
    bool reliable;
    std::size_t size;
    int taken;  // before the first refusal
  };
  // One-byte messages reach the entry limit long before the byte limit. With 1100 bytes it is the
  // other way round: 16777216 / 1100 gives 15,252, below 16,384. An unreliable record counts with
  // its 3-byte head: 262144 / 1187 gives 220.
  const Case cases[] = {
      {"16,384 entries", true, 1, 16384},
      {"16 MiB", true, 1100, 16777216 / 1100},
      {"256 KiB of unreliable records until the next flush", false, 1184, 262144 / 1187},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pair p;
    const Bytes message(c.size, 'q');
    int taken = 0;
    std::string refusal;
    // The bound on taken ends the loop one message past the expected number, so a missing limit
    // fails the test and does not run on.
    while (taken <= c.taken && p.s.host.QueueMessage(p.id, c.reliable, message.data(), message.size(), &refusal)) {
      ++taken;
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(refusal, "queue full");
  }
  Pair p;
  std::string refusal;
  // An unknown peer has its own refusal text, different from that of a full queue.
  EXPECT_FALSE(p.s.host.QueueMessage(42, true, nullptr, 0, &refusal));
  EXPECT_EQ(refusal, "not connected");
}

TEST(NetChannel, FortyThousandMessagesQueuedInTurnArriveInOrderAcrossTheWrap) {
  Pair p;
  constexpr int kMessages = 40000;
  auto messageOf = [](int i) {
    // Three in four take two sequence numbers: 70,000 in all.
    const std::size_t size = i % 4 == 0 ? static_cast<std::size_t>(i % 100) : 1101 + static_cast<std::size_t>(i % 10);
    Bytes m(size, static_cast<std::uint8_t>(i * 7));
    // The message's number goes into its first four bytes, low byte first. The check on size is
    // for the empty messages, which occur whenever i is a multiple of 100.
    for (std::size_t k = 0; k < 4 && k < size; ++k) m[k] = static_cast<std::uint8_t>(i >> (8 * k));
    return m;
  };
  std::uint64_t numbers = 0;
  int queued = 0, received = 0;
  bool inOrder = true;
  for (int frame = 0; frame < 20000 && received < kMessages; ++frame) {
    for (int k = 0; k < 200 && queued < kMessages; ++k) {
      const Bytes m = messageOf(queued);
      // On a full queue the frame ends without counting the message, and the next frame tries the
      // same one again, so none is skipped.
      if (!p.s.host.QueueMessage(p.id, true, m.data(), m.size())) break;
      // The number of pieces, rounded up: 1101 bytes give (1101 + 1099) / 1100 = 2.
      numbers += m.size() <= Net::kPieceSize ? 1 : (m.size() + Net::kPieceSize - 1) / Net::kPieceSize;
      ++queued;
    }
    p.s.Step();
    for (const auto& e : vknet::MemorySession::EventsOf(*p.client)) {
      if (e.kind != Net::TransportEvent::kMessage) continue;
      // The message is built again from its number and compared whole, so a lost, doubled or
      // swapped one shows at once.
      if (e.data != messageOf(received)) inOrder = false;
      ++received;
    }
  }
  EXPECT_EQ(received, kMessages);
  EXPECT_TRUE(inOrder);
  ASSERT_GT(numbers, 65536u);
  // 10,000 messages take one number and 30,000 take two, 70,000 in all; modulo 65536 the next
  // number is 4464.
  EXPECT_EQ(p.HostChannel().nextSendSequence, numbers % 65536);
}

TEST(NetChannel, APeerThatAnswersPingsButAcknowledgesNothingTimesOut) {
  Pair p;
  // Only the host's DATA is dropped. Deafen() would stop its pings too, and then the client would
  // fall silent for another reason.
  p.s.network.SetFilter([](const Net::MemoryDatagram& d) { return !(d.from == vknet::kHostAt && d.bytes[2] == Net::kData); });
  p.Queue("never acknowledged");
  p.s.Step(0.05);
  const double firstSent = p.HostChannel().sendQueue.front().firstSent;
  ASSERT_GT(firstSent, 0);
  double leftAt = -1;
  std::string reason;
  while (leftAt < 0 && p.s.clock.now < firstSent + 20) {
    p.s.Step(0.05);
    for (const auto& e : p.s.hostEvents) {
      if (e.kind == Net::TransportEvent::kLeft && e.peer == p.id) {
        leftAt = p.s.clock.now;
        reason = e.text;
      }
    }
    p.s.hostEvents.clear();
    // Once the peer has left, FindPeer has nothing to give, so this check is made only before
    // that.
    if (leftAt < 0) {
      EXPECT_LT(p.s.clock.now - p.s.host.FindPeer(p.id)->lastHeard, 1.0) << "the client is heard";
    }
  }
  // Counted from the first sending, which the resends in between do not push back; the tolerance
  // is one step of 0.05 s and a little.
  EXPECT_NEAR(leftAt - firstSent, 15.0, 0.06);
  EXPECT_EQ(reason, "timed out");
  // The client is told of it with one LEAVE.
  EXPECT_EQ(p.s.SentFrom(vknet::kHostAt, Net::kLeave).size(), 1u);
}

TEST(NetChannel, AForgedAcknowledgementLeavesRecordsNeverSentQueued) {
  Pair p;
  for (int i = 0; i < 10; ++i) p.Queue("r" + std::to_string(i));
  // Acknowledges numbers far beyond the ten queued, none of which has been sent. Taken at its word
  // it would remove them all, and the messages would be lost unsent.
  p.FromClient(DataDatagram(p.token, 5000, 0xFFFFFFFF).bytes);
  EXPECT_EQ(p.s.host.PeerTraffic(p.id).queued, 10);
  p.s.host.Flush();
  EXPECT_EQ(SequencesIn(p.HostData()).size(), 10u);
  // After the flush an acknowledgement does count: 10 covers the numbers 0 to 9.
  p.FromClient(DataDatagram(p.token, 10).bytes);
  EXPECT_EQ(p.s.host.PeerTraffic(p.id).queued, 0);
}

// Receive memory: two clients send the host 8 MiB messages it does not take
// from its queue for a while; the records beyond each one's share (half of
// 64 MiB) are not taken and come again, so every message arrives whole.
TEST(NetChannel, ReceiveMemoryStaysWithinItsLimitAndNothingIsLost) {
  vknet::MemorySession s;
  s.Listen();
  Net::Transport& a = s.Join("a");
  Net::Transport& b = s.Join("b");
  // Five messages of 8 MiB are 40 MiB a client, more than its share of 32 MiB, and 80 MiB
  // together, more than the limit of 64 MiB.
  constexpr int kEach = 5;
  auto messageOf = [](int client, int n) {
    Bytes m(Net::kMessageLimit);
    // A mark in every 4096 bytes, depending on client, message and place, reveals pieces put
    // together wrongly without filling all 8 MiB. The first two bytes then name client and
    // message.
    for (std::size_t k = 0; k < m.size(); k += 4096) m[k] = static_cast<std::uint8_t>(client * 16 + n + k / 4096);
    m[0] = static_cast<std::uint8_t>(client);
    m[1] = static_cast<std::uint8_t>(n);
    return m;
  };
  int sent[2] = {0, 0};
  std::vector<Bytes> got[2];
  vktest::StderrCapture capture;
  std::size_t highest = 0;
  std::int32_t lastQueued[2] = {-1, -1};
  int stalled = 0;
  bool full = false;
  for (int frame = 0; frame < 6000 && got[0].size() + got[1].size() < 2 * kEach; ++frame) {
    Net::Transport* clients[2] = {&a, &b};
    for (int c = 0; c < 2; ++c) {
      // A message goes into the queue (of at most 16 MiB) once one has left it.
      while (sent[c] < kEach && clients[c]->PeerTraffic(0).queued <= 7627) {
        const Bytes m = messageOf(c, sent[c]);
        ASSERT_TRUE(clients[c]->QueueMessage(0, true, m.data(), m.size()));
        ++sent[c];
      }
    }
    // The frame is written out because s.Step() also takes the host's events, which would free the
    // memory this test wants to fill.
    s.clock.now += vknet::kFrame;
    s.host.Update();
    for (auto& client : s.clients) client->Update();
    s.host.Flush();
    for (auto& client : s.clients) client->Flush();
    highest = std::max(highest, s.host.ReceiveMemory());
    ASSERT_LE(s.host.ReceiveMemory(), Net::kReceiveMemoryLimit);
    // The session layer is busy: it takes its events only once the host
    // has stopped taking records (the senders' queues stand still).
    const std::int32_t queued[2] = {a.PeerTraffic(0).queued, b.PeerTraffic(0).queued};
    // Counts frames in a row in which neither sender's queue has moved; any progress starts it
    // again at 0.
    stalled = queued[0] == lastQueued[0] && queued[1] == lastQueued[1] ? stalled + 1 : 0;
    lastQueued[0] = queued[0];
    lastQueued[1] = queued[1];
    // Stays set once reached, so from then on the host's events are taken in each frame and the
    // held-back records can come in.
    if (stalled >= 30) full = true;
    if (full) {
      Net::TransportEvent e;
      while (s.host.NextEvent(e)) {
        // The kind is checked first, since another event may have no data. The index is read
        // before the bytes move: std::move alone moves nothing until push_back runs.
        if (e.kind == Net::TransportEvent::kMessage) got[e.data[0]].push_back(std::move(e.data));
      }
    }
  }
  EXPECT_TRUE(full);
  // The memory must have come within 16 MiB of its limit, or the test would not have put it under
  // pressure.
  EXPECT_GT(highest, Net::kReceiveMemoryLimit - 2 * Net::kMessageLimit);
  EXPECT_NE(capture.Take().find("of 33554432 bytes) and waits"), std::string::npos);
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(got[c].size(), static_cast<std::size_t>(kEach));
    // Compared inside EXPECT_TRUE, so that a failure does not print two messages of 8 MiB.
    for (int n = 0; n < kEach; ++n) EXPECT_TRUE(got[c][n] == messageOf(c, n)) << "client " << c << " message " << n;
  }
  EXPECT_EQ(s.host.ReceiveMemory(), s.host.CountReceiveMemory());
}

// The largest message on a link of 1 ms each way that loses a share of the
// datagrams in each direction: of the 7,627 pieces, those beyond the reach
// of the acknowledgement bits go again only when they are missing, not at
// every time-out (a sending and a quarter a piece suffice at 20 % loss, two
// at 50 %).
TEST(NetChannel, TheLargestMessageIsSentLittleMoreOftenThanTheLossNeeds) {
  struct Case {
    double loss;
    double most;  // sendings a piece
  };
  // At a loss p a piece needs 1 / (1 - p) sendings on average: 1.25 at 0.2 and 2 at 0.5. The
  // limits leave some room above that.
  for (const Case& c : {Case{0.2, 1.6}, Case{0.5, 2.5}}) {
    SCOPED_TRACE(c.loss);
    const vktest::LossyTransfer t = vktest::SendOverLossyLink(Net::kMessageLimit, {0.001, c.loss, 7});
    ASSERT_TRUE(t.delivered);
    EXPECT_EQ(t.pieces, Net::kPieceLimit);
    EXPECT_LE(t.SendingsAPiece(), c.most);
  }
}

// Nine of ten clients each send all but the last piece of an 8 MiB message
// and 1,023 records past it: each is held to its share, and the tenth's
// messages arrive within a second. Once no piece has come for 10 s, the
// nine messages are dropped, each with its line.
TEST(NetChannel, NineClientsFillingTheReceiveMemoryHoldNoneOfATenthsMessagesBack) {
  vknet::MemorySession s;
  s.Listen(10);
  for (int n = 1; n <= 10; ++n) s.Join("p" + std::to_string(n), n);
  vktest::StderrCapture capture;
  const Bytes piece(Net::kPieceSize, 'p');
  for (int n = 1; n <= 9; ++n) {
    const Net::Transport& client = *s.clients[static_cast<std::size_t>(n - 1)];
    const Net::Address from = vknet::MemorySession::AddressOf(client, n);
    const std::uint32_t token = vknet::MemorySession::TokenOf(client);
    // One client's pieces and records come to 8649 * 1100 = 9,513,900 bytes. Nine times that is
    // more than the 64 MiB the host may hold, so the shares have to decide.
    for (int i = 0; i < 7626 + 1023; ++i) {
      DataDatagram d(token);
      if (i < 7626) {
        d.Fragment(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i), 7627, piece);
      } else {
        // The + 1 skips number 7626, the missing last piece. The records run from 7627 to 8649,
        // which is 1 to 1023 ahead of it and just inside the window.
        d.Reliable(static_cast<std::uint16_t>(i + 1), piece);  // past the missing last piece
      }
      s.network.Inject(from, vknet::kHostAt, d.bytes);
      if (i % 400 == 399) s.host.Update();
    }
    s.host.Update();
  }
  for (int id : s.host.ConnectedPeerIds()) {
    EXPECT_LE(s.host.FindPeer(id)->channel.receiveBytes, Net::kLeastMemoryShare) << "peer " << id;
  }
  // The memory is full but for less than one share, so the tenth client has only what is kept for
  // it.
  EXPECT_GT(s.host.ReceiveMemory(), Net::kReceiveMemoryLimit - Net::kLeastMemoryShare);
  EXPECT_LE(s.host.ReceiveMemory(), Net::kReceiveMemoryLimit);
  // Joins and other events so far are taken and thrown away, leaving only what follows to be
  // counted.
  s.TakeHostEvents();
  s.hostEvents.clear();

  Net::Transport& tenth = *s.clients[9];
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(tenth.QueueMessage(0, true, piece.data(), 200 + static_cast<std::size_t>(i)));
  const double sent = s.clock.now;
  int delivered = 0;
  while (delivered < 20 && s.clock.now - sent < 1) {
    s.Step();
    // Adds 1 for a message from the tenth client and 0 for any other event.
    for (const auto& e : s.hostEvents) delivered += e.kind == Net::TransportEvent::kMessage && e.peer == tenth.SelfId();
    s.hostEvents.clear();
  }
  EXPECT_EQ(delivered, 20);

  while (s.clock.now - sent < Net::kReassemblyTimeout + 0.5) s.Step();
  const std::string lines = capture.Take();
  for (int n = 1; n <= 9; ++n) {
    EXPECT_NE(lines.find("net: peer " + std::to_string(n) + ": message of 7627 pieces dropped at piece "), std::string::npos)
        << lines;
  }
  // One line for each of the nine clients and none for the tenth.
  EXPECT_EQ(vktest::CountOf(lines, "none came for 10 s\n"), 9);
  EXPECT_LT(s.host.ReceiveMemory(), Net::kReceiveMemoryLimit / 4);
  EXPECT_EQ(s.host.ReceiveMemory(), s.host.CountReceiveMemory());
  // Only the unfinished messages are dropped; their senders stay connected.
  EXPECT_EQ(s.host.ConnectedPeerIds().size(), 10u);
}

TEST(NetChannel, OneMessageQueuedToTwoHundredPeersIsHeldOnce) {
  vknet::MemorySession s;
  s.Listen(254);
  for (int i = 1; i <= 200; ++i) s.Join("p" + std::to_string(i), i);
  const std::vector<int> ids = s.host.ConnectedPeerIds();
  ASSERT_EQ(ids.size(), 200u);
  const Bytes message(Net::kMessageLimit, 'm');
  // The result is the number of peers whose queue took the message.
  EXPECT_EQ(s.host.QueueMessageToPeers(ids, true, message.data(), message.size()), 200);
  // The address of the buffer behind the first peer's first entry, against which the others are
  // compared. A copy for each peer would take 200 * 8 MiB, about 1.6 GB.
  const Net::Bytes* shared = s.host.FindPeer(ids[0])->channel.sendQueue.front().message.get();
  for (int id : ids) {
    const auto& queue = s.host.FindPeer(id)->channel.sendQueue;
    ASSERT_EQ(queue.size(), 7627u);
    EXPECT_EQ(queue.front().message.get(), shared);
    // First and last entry name the same buffer, so the pieces are not copies either but parts of
    // the one message.
    EXPECT_EQ(queue.back().message.get(), shared);
  }
  EXPECT_EQ(shared->size(), Net::kMessageLimit);
}

}  // namespace

