// The datagrams as bytes: every kind written and read back, at its least
// length and one byte short, the padded requests, and the records of DATA.
#include <gtest/gtest.h>

#include <functional>

#include "Port/Net/NetFixtures.h"

namespace {

using Net::Bytes;

// Golden bytes are spelled by hand, and the writer and the reader are each held against them on
// their own. A mistake made alike in both would survive a plain round trip but shows here.
struct GoldenCase {
  const char* name;
  Bytes written;  // by the writer
  Bytes golden;   // what it must be, byte for byte
  // Only its size and its acceptance are tested, so the field values in it are arbitrary.
  Bytes least;    // the kind at its least length
  std::function<bool(const Bytes&)> read;     // reads and checks the fields of `golden`
  std::function<bool(const Bytes&)> readAny;  // whether the reader takes it
};

// Takes ints so that letters, numbers and a kind can stand in one list. Each value keeps just its
// low eight bits: 0x104 would silently become 4.
Bytes B(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// One row for each kind. The layout they pin down: 'V', 'K', the kind at index 2, then the fields
// with the low byte first; a text is a count byte followed by its characters.
std::vector<GoldenCase> GoldenCases() {
  std::vector<GoldenCase> cases;
  // Version 1 goes out as 1, 0 and the nonce 0x04030201 as 1, 2, 3, 4; then the count 3 and "Ann",
  // 13 bytes in all. With an empty name the count byte stays, which makes the least length 10.
  cases.push_back({"CONNECT", Net::WriteConnect({1, 0x04030201, "Ann"}),
                   B({'V', 'K', 1, 1, 0, 1, 2, 3, 4, 3, 'A', 'n', 'n'}), Net::WriteConnect({1, 7, ""}),
                   [](const Bytes& b) {
                     Net::ConnectDatagram d;
                     return Net::ReadConnect(b.data(), b.size(), d) && d.version == 1 && d.nonce == 0x04030201 &&
                            d.name == "Ann";
                   },
                   [](const Bytes& b) {
                     Net::ConnectDatagram d;
                     return Net::ReadConnect(b.data(), b.size(), d);
                   }});
  // Of the two 3s in a row, the first is the peer id and the second the length of "Hub".
  cases.push_back({"ACCEPT", Net::WriteAccept({1, 0x11223344, 0xAABBCCDD, 3, "Hub"}),
                   B({'V', 'K', 2, 1, 0, 0x44, 0x33, 0x22, 0x11, 0xDD, 0xCC, 0xBB, 0xAA, 3, 3, 'H', 'u', 'b'}),
                   Net::WriteAccept({1, 7, 9, 1, ""}),
                   [](const Bytes& b) {
                     Net::AcceptDatagram d;
                     return Net::ReadAccept(b.data(), b.size(), d) && d.version == 1 && d.nonce == 0x11223344 &&
                            d.token == 0xAABBCCDD && d.peerId == 3 && d.name == "Hub";
                   },
                   [](const Bytes& b) {
                     Net::AcceptDatagram d;
                     return Net::ReadAccept(b.data(), b.size(), d);
                   }});
  // Carries no version: the nonce follows the kind directly, then the code 2 and the count 4 of
  // "full".
  cases.push_back({"REJECT", Net::WriteReject({0x01020304, 2, "full"}),
                   B({'V', 'K', 3, 4, 3, 2, 1, 2, 4, 'f', 'u', 'l', 'l'}), Net::WriteReject({7, 1, ""}),
                   [](const Bytes& b) {
                     Net::RejectDatagram d;
                     return Net::ReadReject(b.data(), b.size(), d) && d.nonce == 0x01020304 && d.code == 2 &&
                            d.reason == "full";
                   },
                   [](const Bytes& b) {
                     Net::RejectDatagram d;
                     return Net::ReadReject(b.data(), b.size(), d);
                   }});
  // The header has no text and no optional field, so the same 13 bytes serve as the written form
  // and as the least length: 3 for mark and kind, 4 for the token, 2 for the ack, 4 for the ack
  // bits.
  Bytes data;
  Net::WriteDataHeader(data, {0x01020304, 0x0506, 0x0708090A});
  cases.push_back({"DATA", data, B({'V', 'K', 4, 4, 3, 2, 1, 6, 5, 0x0A, 9, 8, 7}), data,
                   [](const Bytes& b) {
                     Net::DataHeader h;
                     return Net::ReadDataHeader(b.data(), b.size(), h) && h.token == 0x01020304 && h.ack == 0x0506 &&
                            h.ackBits == 0x0708090A;
                   },
                   [](const Bytes& b) {
                     Net::DataHeader h;
                     return Net::ReadDataHeader(b.data(), b.size(), h);
                   }});
  // Both kinds share one writer and one reader and differ in the kind byte alone. The reader does
  // not hand the kind back, so the lambdas check only token and stamp.
  for (std::uint8_t kind : {Net::kPing, Net::kPong}) {
    cases.push_back({kind == Net::kPing ? "PING" : "PONG", Net::WritePing(kind, 0x01020304, 0x11223344),
                     B({'V', 'K', kind, 4, 3, 2, 1, 0x44, 0x33, 0x22, 0x11}), Net::WritePing(kind, 1, 2),
                     [](const Bytes& b) {
                       std::uint32_t token = 0, stamp = 0;
                       return Net::ReadPing(b.data(), b.size(), token, stamp) && token == 0x01020304 &&
                              stamp == 0x11223344;
                     },
                     [](const Bytes& b) {
                       std::uint32_t token = 0, stamp = 0;
                       return Net::ReadPing(b.data(), b.size(), token, stamp);
                     }});
  }
  // The least form is written by hand because it ends right after the token, without even a count
  // byte. The other kinds with a text need at least a count of zero.
  cases.push_back({"LEAVE", Net::WriteLeave(0x01020304, "bye"), B({'V', 'K', 7, 4, 3, 2, 1, 3, 'b', 'y', 'e'}),
                   B({'V', 'K', 7, 4, 3, 2, 1}),
                   [](const Bytes& b) {
                     std::uint32_t token = 0;
                     std::string reason;
                     return Net::ReadLeave(b.data(), b.size(), token, reason) && token == 0x01020304 &&
                            reason == "bye";
                   },
                   [](const Bytes& b) {
                     std::uint32_t token = 0;
                     std::string reason;
                     return Net::ReadLeave(b.data(), b.size(), token, reason);
                   }});
  cases.push_back({"DISCOVER", Net::WriteDiscover({1, 0x01020304}), B({'V', 'K', 8, 1, 0, 4, 3, 2, 1}),
                   Net::WriteDiscover({1, 7}),
                   [](const Bytes& b) {
                     Net::DiscoverDatagram d;
                     return Net::ReadDiscover(b.data(), b.size(), d) && d.version == 1 && d.nonce == 0x01020304;
                   },
                   [](const Bytes& b) {
                     Net::DiscoverDatagram d;
                     return Net::ReadDiscover(b.data(), b.size(), d);
                   }});
  // The port 27015 is 0x6987, hence 0x87, 0x69. The 3, 8, 3 after it are the players, the most
  // players and the length of "Den".
  cases.push_back({"REPLY", Net::WriteReply({1, 0x01020304, 27015, 3, 8, "Den"}),
                   B({'V', 'K', 9, 1, 0, 4, 3, 2, 1, 0x87, 0x69, 3, 8, 3, 'D', 'e', 'n'}),
                   Net::WriteReply({1, 7, 1, 1, 2, ""}),
                   [](const Bytes& b) {
                     Net::ReplyDatagram d;
                     return Net::ReadReply(b.data(), b.size(), d) && d.version == 1 && d.nonce == 0x01020304 &&
                            d.gamePort == 27015 && d.players == 3 && d.maxPlayers == 8 && d.name == "Den";
                   },
                   [](const Bytes& b) {
                     Net::ReplyDatagram d;
                     return Net::ReadReply(b.data(), b.size(), d);
                   }});
  return cases;
}

TEST(NetWire, EveryKindIsWrittenAsItsGoldenBytesAndReadBackAtItsLeastLengthButNotOneByteShort) {
  for (const GoldenCase& c : GoldenCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, c.golden);
    EXPECT_TRUE(c.read(c.golden));
    // Must hold before the checks below mean anything: if `least` were longer than the true least
    // length, losing one byte would prove nothing. A failure here ends the whole test, so later
    // kinds go unchecked.
    ASSERT_EQ(c.least.size(), Net::LeastLength(c.golden[2]));
    EXPECT_TRUE(c.readAny(c.least));
    EXPECT_FALSE(c.readAny(Bytes(c.least.begin(), c.least.end() - 1)));
    // Bytes after the last field are ignored; a datagram not opening with
    // "VK" or of another kind is not read.
    Bytes longer = c.golden;
    longer.insert(longer.end(), {0, 0, 0});
    // Uses `read`, not `readAny`: the extra zeros must leave the field values unchanged as well as
    // be accepted.
    EXPECT_TRUE(c.read(longer));
    Bytes wrongMark = c.golden;
    wrongMark[1] = 'X';
    EXPECT_FALSE(c.readAny(wrongMark));
  }
}

TEST(NetWire, TextsThatDoNotFitDropTheirDatagramButALeaveStillReadsAsLeft) {
  // An empty name is a valid CONNECT.
  Net::ConnectDatagram connect;
  const Bytes empty = Net::WriteConnect({1, 5, ""});
  ASSERT_TRUE(Net::ReadConnect(empty.data(), empty.size(), connect));
  EXPECT_EQ(connect.name, "");
  // A count byte claiming more than is left.
  for (Bytes b : {Net::WriteConnect({1, 5, "Ann"}), Net::WriteAccept({1, 5, 6, 1, "Ann"}),
                  Net::WriteReject({5, 1, "Ann"}), Net::WriteReply({1, 5, 1, 1, 2, "Ann"})}) {
    // The count still says 3 but two letters are left. Every reader is then tried on every
    // datagram: the one for its kind must refuse the short text, the other three the foreign kind.
    b.pop_back();
    Net::ConnectDatagram c;
    Net::AcceptDatagram a;
    Net::RejectDatagram r;
    Net::ReplyDatagram p;
    EXPECT_FALSE(Net::ReadConnect(b.data(), b.size(), c) || Net::ReadAccept(b.data(), b.size(), a) ||
                 Net::ReadReject(b.data(), b.size(), r) || Net::ReadReply(b.data(), b.size(), p));
  }
  // LEAVE: exactly 7 bytes, an overlong reason and an empty one all mean "left" (an empty reason).
  std::uint32_t token = 0;
  std::string reason = "x";
  for (Bytes leave : {B({'V', 'K', 7, 1, 0, 0, 0}), B({'V', 'K', 7, 1, 0, 0, 0, 9, 'a'}), B({'V', 'K', 7, 1, 0, 0, 0, 0})}) {
    // Set again each time, so that an empty result shows the reader cleared the text and did not
    // merely leave it alone.
    reason = "x";
    ASSERT_TRUE(Net::ReadLeave(leave.data(), leave.size(), token, reason));
    EXPECT_EQ(token, 1u);
    EXPECT_EQ(reason, "");
  }
  // Texts are sent cut: names to 31 bytes, reasons to 255, never inside a character.
  const Bytes longName = Net::WriteConnect({1, 5, std::string(40, 'n')});
  // 10 bytes come before the name: mark and kind 3, version 2, nonce 4, count 1.
  EXPECT_EQ(longName.size(), 10u + 31u);
  const Bytes longReason = Net::WriteLeave(1, std::string(300, 'r'));
  // 8 bytes come before the reason: mark and kind 3, token 4, count 1. 255 is also the most a
  // count byte can express.
  EXPECT_EQ(longReason.size(), 8u + 255u);
  // 30 letters and a two-byte character make 32 bytes. A cut at 31 would split the character, so
  // it is dropped whole and 30 bytes remain.
  const Bytes cutCharacter = Net::WriteConnect({1, 5, std::string(30, 'n') + "\xC3\xA9"});
  EXPECT_EQ(cutCharacter.size(), 10u + 30u);
}

TEST(NetWire, TheGamesOwnRequestsArePaddedWithZerosThatTheReaderIgnores) {
  // The second argument is the total size to fill up to, not the number of zeros to add.
  const Bytes connect = Net::WriteConnect({1, 0xABCDEF01, "Ann"}, Net::kRequestPadding);
  ASSERT_EQ(connect.size(), Net::kRequestPadding);
  // The fields of this CONNECT end at byte 13. The 48 is written out, so a change of
  // kRequestPadding fails here and has to be made knowingly.
  EXPECT_EQ(Bytes(connect.begin() + 13, connect.end()), Bytes(48 - 13, 0));
  Net::ConnectDatagram c;
  ASSERT_TRUE(Net::ReadConnect(connect.data(), connect.size(), c));
  EXPECT_EQ(c.nonce, 0xABCDEF01u);
  EXPECT_EQ(c.name, "Ann");
  const Bytes discover = Net::WriteDiscover({1, 0x12345678}, Net::kRequestPadding);
  ASSERT_EQ(discover.size(), Net::kRequestPadding);
  Net::DiscoverDatagram d;
  ASSERT_TRUE(Net::ReadDiscover(discover.data(), discover.size(), d));
  EXPECT_EQ(d.nonce, 0x12345678u);
  // The largest answers fit within a padded request.
  EXPECT_LE(Net::WriteAccept({1, 1, 1, 1, std::string(31, 'h')}).size(), Net::kRequestPadding);
  // With the longest name of 31 bytes, REPLY takes 14 + 31 = 45 bytes and ACCEPT 15 + 31 = 46,
  // against 48. A new field in either eats into this small margin.
  EXPECT_LE(Net::WriteReply({1, 1, 1, 1, 1, std::string(31, 'h')}).size(), Net::kRequestPadding);
}

TEST(NetWire, RecordsAreWrittenAsTheirGoldenBytesAndTheReadingStopsAtTheFirstBadOne) {
  Bytes datagram;
  Net::WriteDataHeader(datagram, {1, 0, 0});
  const Bytes hi = vknet::AsBytes("hi");
  Net::AppendUnreliableRecord(datagram, hi.data(), hi.size());
  // Size 1 takes only the "h" of "hi".
  Net::AppendReliableRecord(datagram, 0x0102, hi.data(), 1);
  Net::AppendFragmentRecord(datagram, 7, 1, 2, hi.data(), 2);
  // Records start after the 13-byte header. Kind 0 has a size; kind 1 a sequence and a size; kind
  // 2 a sequence, an index, a count and a size. Each of these numbers is two bytes, low byte
  // first, so sequence 0x0102 reads 2, 1.
  EXPECT_EQ(Bytes(datagram.begin() + 13, datagram.end()),
            B({0, 2, 0, 'h', 'i', 1, 2, 1, 1, 0, 'h', 2, 7, 0, 1, 0, 2, 0, 2, 0, 'h', 'i'}));
  const auto records = vknet::RecordsOf(datagram);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].sequence, 0x0102);
  EXPECT_EQ(records[2].index, 1);
  EXPECT_EQ(records[2].count, 2);
  EXPECT_EQ(records[2].data, hi);

  struct Case {
    const char* what;
    Bytes after;  // what follows a first unreliable record "a"
  };
  // One byte over the largest reliable record or piece. All 1101 bytes are really present below,
  // so only the size limit can refuse them, not a shortage of data.
  const Bytes big(1101, 'x');
  // The size 1101 is 0x044D, written 0x4D, 0x04.
  Bytes reliable1101 = B({1, 0, 0, 0x4D, 0x04});
  reliable1101.insert(reliable1101.end(), big.begin(), big.end());
  Bytes piece1101 = B({2, 0, 0, 0, 0, 2, 0, 0x4D, 0x04});
  piece1101.insert(piece1101.end(), big.begin(), big.end());
  // The size 1185 is 0x04A1, one over the 1184 allowed for an unreliable record.
  Bytes unreliable1185 = B({0, 0xA1, 0x04});
  unreliable1185.insert(unreliable1185.end(), 1185, 'x');
  const Case cases[] = {
      {"a record of kind 3", B({3, 0, 0, 'b'})},
      {"a record cut short", B({1, 0, 0, 200, 0, 'b'})},
      {"a piece cut short", B({2, 0, 0, 0, 0, 2, 0, 0xFF})},
      {"a reliable record of 1101 bytes", reliable1101},
      {"a piece of 1101 bytes", piece1101},
      {"an unreliable record of 1185 bytes", unreliable1185},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vknet::DataDatagram d(1);
    // The bad record sits between two good ones. Finding "a" alone proves that the reading stops
    // there; a reader that skipped the bad record would also return "b".
    d.Unreliable(vknet::AsBytes("a")).Raw(c.after).Unreliable(vknet::AsBytes("b"));
    const auto read = vknet::RecordsOf(d.bytes);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].data, vknet::AsBytes("a"));
  }
  // The largest records are read.
  vknet::DataDatagram largest(1);
  // Each record is exactly at its limit. Together they are far more than the 2047 bytes a socket
  // takes whole, which does not matter because these bytes are parsed in memory and never sent.
  largest.Unreliable(Bytes(1184, 'u')).Reliable(1, Bytes(1100, 'r')).Fragment(2, 0, 2, Bytes(1100, 'f'));
  EXPECT_EQ(vknet::RecordsOf(largest.bytes).size(), 3u);
}

}  // namespace
