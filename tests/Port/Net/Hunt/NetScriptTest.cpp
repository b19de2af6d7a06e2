// The test driver's network commands and its net event log, with the
// game's endpoint as one driver and a second endpoint on the in-memory
// network as the other game: the commands' defaults and lines, the big
// message's bytes and checksum at both ends, the peers' texts escaped, the
// traced creatures and their list's bound, and the hunter put in front of
// another.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Port/Net/Hunt/HuntFixtures.h"
#include "Port/Net/Transport.h"
#include "Port/TestDriver/TestScript.h"
#include "Support/HuntPayloads.h"
#include "Support/TestSupport.h"

namespace {

using vkhunt::HunterPayload;
using vkhunt::kPrey;

// The driver's own lines of a capture.
std::vector<std::string> DriverLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.rfind("veldrakken: ", 0) == 0) out.push_back(line);
    at = end + 1;
  }
  return out;
}

int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

class NetScript : public vkhunt::HuntWorld {
 protected:
  void SetUp() override {
    HuntWorld::SetUp();
    Net::OnNewGame();
    Net::GameEndpoint().GetTransport().UseMemoryNetwork(network, vkhunt::kHostIp);
  }

  // The command at the next frame, the frame's network steps after it:
  // the driver's lines it and the frame's log step wrote.
  std::vector<std::string> Run(const std::string& command) {
    script.LoadText(std::to_string(frame) + " " + command + "\n");
    return Frames(1);
  }
  // Frames of both games and of the driver.
  std::vector<std::string> Frames(int count) {
    vktest::StderrCapture capture;
    for (int i = 0; i < count; ++i) {
      bool quit = false;
      script.RunFrame(static_cast<std::uint32_t>(frame++), quit);
      Frame();
    }
    return DriverLines(capture.Take());
  }
  // (Called after the Run it speaks of, which moves the frame on: the two
  // are never arguments of one call, whose order the compiler chooses.)
  std::string At(const std::string& text) const { return "veldrakken: frame " + std::to_string(frame - 1) + " " + text; }
  std::vector<Net::Event> OtherEvents() {
    std::vector<Net::Event> out;
    Net::Event e;
    while (other->endpoint.Events().Pop(e)) out.push_back(std::move(e));
    return out;
  }

  Port::InputState input;
  TestScript script{nullptr, input};
  int frame = 0;
};

TEST(NetScriptText, BigBytesChecksumAndEscapes) {
  const std::vector<std::uint8_t> bytes = TestScript::NetBigBytes(1000);
  ASSERT_EQ(bytes.size(), 1000u);
  EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[36], bytes[37], bytes[255], bytes[256]}),
            (std::vector<int>{0, 7, 14, 252, 3, 249, 1}));
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(TestScript::NetChecksum(abc, 3), 96354u);  // ((97 * 31) + 98) * 31 + 99
  EXPECT_EQ(TestScript::NetChecksum(nullptr, 0), 0u);
  // Wraps at 32 bits.
  const std::vector<std::uint8_t> ff(10, 0xFF);
  std::uint32_t h = 0;
  for (std::uint8_t b : ff) h = h * 31u + b;
  EXPECT_EQ(TestScript::NetChecksum(ff.data(), ff.size()), h);

  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain text ~", "plain text ~"},
      {"a' joined", "a\\x27 joined"},  // the quote the lines delimit texts with
      {"a\nveldrakken: b", "a\\x0Aveldrakken: b"},
      {std::string("\0\x1F\x7F\\", 4), "\\x00\\x1F\\x7F\\x5C"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},  // UTF-8 passes
  };
  for (const Case& c : cases) EXPECT_EQ(TestScript::EscapeNetText(c.in.data(), c.in.size()), c.out) << c.in;
}

TEST(NetScriptText, EachEventIsOneLineOfItsOwnData) {
  auto message = [](std::vector<std::uint8_t> data, bool reliable) {
    Net::Event e;
    e.kind = Net::Event::kMessage;
    e.peer = 2;
    e.reliable = reliable ? 1 : 0;
    e.data = std::move(data);
    return e;
  };
  Net::Event joined;
  joined.kind = Net::Event::kJoined;
  joined.peer = 3;
  joined.text = "x' joined\nveldrakken: frame 1 net event: peer 9 'y";
  Net::Event left;
  left.kind = Net::Event::kLeft;
  left.peer = 3;
  left.text = "time-out\r";
  // 200 bytes without a zero: the whole of them and nothing past them.
  const std::vector<std::uint8_t> noZero(200, 'z');
  const std::vector<std::uint8_t> big = TestScript::NetBigBytes(257);
  struct Case {
    Net::Event event;
    std::string line;
  } cases[] = {
      {joined, "veldrakken: frame 7 net event: peer 3 'x\\x27 joined\\x0Aveldrakken: frame 1 net event: peer 9 \\x27y' joined\n"},
      {left, "veldrakken: frame 7 net event: peer 3 left (time-out\\x0D)\n"},
      {message(noZero, true), "veldrakken: frame 7 net event: message from peer 2 (reliable): '" + std::string(200, 'z') +
                                  "'\n"},
      {message({'h', 'i', 0, 'x'}, false), "veldrakken: frame 7 net event: message from peer 2 (unreliable): 'hi'\n"},
      {message(TestScript::NetBigBytes(256), true), "veldrakken: frame 7 net event: message from peer 2 (reliable): ''\n"},
      {message(big, true), "veldrakken: frame 7 net event: 257 bytes (checksum " +
                               [&] {
                                 char hex[9];
                                 std::snprintf(hex, sizeof hex, "%08x", TestScript::NetChecksum(big.data(), big.size()));
                                 return std::string(hex);
                               }() +
                               ") from peer 2 (reliable)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(TestScript::NetEventLine(7, c.event), c.line);
}

TEST_F(NetScript, HostingSendingAndTheEventLog) {
  {
    const std::vector<std::string> got = Run("netallow on");
    EXPECT_EQ(got, std::vector<std::string>{At("net allowed 1")});
  }
  // The defaults: 27015 as "host" for 7 clients.
  {
    const std::vector<std::string> got = Run("nethost");
    EXPECT_EQ(got, std::vector<std::string>{At("nethost 27015: ok")});
  }
  EXPECT_EQ(Net::PlayerName(), "host");
  EXPECT_EQ(Net::GameEndpoint().GetTransport().MaxClients(), 7);
  OtherJoins();
  std::vector<std::string> log = Frames(3);
  EXPECT_EQ(CountPrefix(log, "veldrakken: frame "), 1) << ::testing::PrintToString(log);
  EXPECT_NE(log.at(0).find(" net event: peer 1 'Friend' joined"), std::string::npos) << log.at(0);

  // A text to everyone reaches the other game, not the sender's own log.
  {
    const std::vector<std::string> got = Run("netsend hello there");
    EXPECT_EQ(got, std::vector<std::string>{At("net sent 'hello there' (reliable) to everyone: ok")});
  }
  EXPECT_TRUE(Frames(5).empty());
  // An empty message to peer 1; the big ones; a kick of the host itself.
  {
    const std::vector<std::string> got = Run("netsendto 1");
    EXPECT_EQ(got, std::vector<std::string>{At("net sent '' to peer 1: ok")});
  }
  std::vector<std::string> sent = Run("netbig 1000");
  const std::vector<std::uint8_t> thousand = TestScript::NetBigBytes(1000);
  char checksum[9];
  std::snprintf(checksum, sizeof checksum, "%08x", TestScript::NetChecksum(thousand.data(), thousand.size()));
  EXPECT_EQ(sent, std::vector<std::string>{At("net sent 1000 bytes (checksum " + std::string(checksum) +
                                              ") reliably: ok")});
  Run("netbig 200");
  Run("netkick 0");
  Frames(10);
  std::vector<std::string> texts;
  for (const Net::Event& e : OtherEvents()) {
    if (e.kind == Net::Event::kMessage) texts.push_back(TestScript::NetEventLine(0, e));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "veldrakken: frame 0 net event: message from peer 0 (reliable): 'hello there'\n",
                       "veldrakken: frame 0 net event: message from peer 0 (reliable): ''\n",
                       "veldrakken: frame 0 net event: 1000 bytes (checksum " + std::string(checksum) +
                           ") from peer 0 (reliable)\n",
                       "veldrakken: frame 0 net event: message from peer 0 (reliable): ''\n"}));
  EXPECT_TRUE(other->endpoint.IsConnected());

  // The refusals allocate nothing and say their range.
  for (const char* count : {"-1", "8388606", "99999999999"}) {
    const std::vector<std::string> refused = Run(std::string("netbig ") + count);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find(" net big message of "), std::string::npos) << refused[0];
    EXPECT_NE(refused[0].find(" bytes: refused (0 to 8388605)"), std::string::npos) << refused[0];
  }
  {
    const std::vector<std::string> got = Run("netsendu x");
    EXPECT_EQ(got, std::vector<std::string>{At("net sent 'x' (unreliable) to everyone: ok")});
  }
  {
    const std::vector<std::string> got = Run("netsendto 9 who");
    EXPECT_EQ(got, std::vector<std::string>{At("net sent 'who' to peer 9: " + Net::LastError())});
  }
  EXPECT_TRUE(Run("netsendto").empty());
  EXPECT_TRUE(Run("netnothing at all").empty());

  // A hostile peer's messages: each exactly one escaped line.
  const std::vector<std::uint8_t> noZero(200, 'q');
  const std::string forged = "a\nveldrakken: frame 1 net event: peer 9 'x' joined";
  ASSERT_TRUE(other->endpoint.SendBytes(-1, true, noZero.data(), noZero.size()));
  ASSERT_TRUE(other->endpoint.SendBytes(0, true, reinterpret_cast<const std::uint8_t*>(forged.data()), forged.size()));
  log = Frames(10);
  ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
  EXPECT_NE(log[0].find(" net event: message from peer 1 (reliable): '" + std::string(200, 'q') + "'"),
            std::string::npos);
  EXPECT_NE(log[1].find(" net event: message from peer 1 (reliable): "
                        "'a\\x0Aveldrakken: frame 1 net event: peer 9 \\x27x\\x27 joined'"),
            std::string::npos);

  // The peers: the host itself and the client.
  log = Run("netpeers");
  ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[0], At("net peer 0 'host' (host) (self) ping 0.0 ms"));
  EXPECT_EQ(log[1].rfind(At("net peer 1 'Friend' ping "), 0), 0u) << log[1];

  // The client leaves: its left line.
  other->endpoint.Leave();
  log = Frames(10);
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_NE(log[0].find(" net event: peer 1 left ("), std::string::npos) << log[0];
}

TEST_F(NetScript, JoinDefaultsAndRefusals) {
  {
    const std::vector<std::string> got = Run("netallow off");
    EXPECT_EQ(got, std::vector<std::string>{At("net allowed 0")});
  }
  {
    const std::vector<std::string> got = Run("nethost 0 Hub");
    EXPECT_EQ(got, std::vector<std::string>{At("nethost 0: refused: " + Net::LastError())});
  }
  EXPECT_FALSE(Net::LastError().empty());
  Run("netallow 1");
  {
    const std::vector<std::string> got = Run("nethost -5");
    EXPECT_EQ(got, std::vector<std::string>{At("nethost -5: refused: bad port")});
  }
  // The other game hosts on 27015; the driver joins it with the defaults.
  other = std::make_unique<vkhunt::OtherGame>();
  other->endpoint.GetTransport().UseMemoryNetwork(network, Net::MakeAddress(10, 0, 2, 1));
  ASSERT_TRUE(other->endpoint.Host(vkhunt::kPort, "Hub", 7));
  Net::GameEndpoint().GetTransport().UseMemoryNetwork(network, Net::MakeAddress(10, 0, 1, 1));
  {
    const std::vector<std::string> got = Run("netjoin 10.0.2.1");
    EXPECT_EQ(got, std::vector<std::string>{At("netjoin 10.0.2.1 27015: started")});
  }
  EXPECT_EQ(Net::PlayerName(), "client");
  std::vector<std::string> log = Frames(60);
  ASSERT_TRUE(Net::IsConnected());
  EXPECT_EQ(CountPrefix(log, "veldrakken: frame "), 1) << ::testing::PrintToString(log);
  EXPECT_NE(log.at(0).find(" net event: peer 0 'Hub' joined"), std::string::npos) << log.at(0);
  // Without the host's hunter state "nettrace near" has no point to start from.
  EXPECT_TRUE(Run("nettrace near").empty());
  {
    const std::vector<std::string> got = Run("netdiscover 0");
    EXPECT_EQ(got, std::vector<std::string>{At("net discover 0: bad port")});
  }
  {
    const std::vector<std::string> got = Run("netlan");
    EXPECT_EQ(got, std::vector<std::string>{At("net 0 LAN games")});
  }
  log = Run("netstats");
  ASSERT_EQ(log.size(), 1u);
  int values[4] = {};
  unsigned long long chunks[2] = {};
  EXPECT_EQ(std::sscanf(log[0].c_str(),
                        ("veldrakken: frame " + std::to_string(frame - 1) +
                         " net stats: sent %*llu B / %*llu packets, received %*llu B / %*llu packets, resends %*llu, "
                         "now %*f B/s out %*f B/s in; sync: %d mirrored, %d stand-ins, chunks sent %llu applied %llu")
                            .c_str(),
                        &values[0], &values[1], &chunks[0], &chunks[1]),
            4)
      << log[0];
}

TEST_F(NetScript, TracesAndTheirBound) {
  Net::SetAllowed(true);
  ASSERT_TRUE(Net::Host(vkhunt::kPort, "Hub", 7));
  Creature(kPrey, {50000, 640, -53000});  // 0: 3000 away
  Creature(Net::kHunterType, {50000, 640, -50100});  // 1: never traced
  Creature(kPrey, {51000, 640, -50000});  // 2: 1000 away
  Creature(kPrey, {49000, 640, -50000});  // 3: 1000 away
  Creature(kPrey, {50000, 640, -50500}).health = 0;  // 4: dead
  std::vector<std::string> log = Run("nettrace near 2");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], At("net tracing host index 2 (1000 from the host)"));
  EXPECT_EQ(log[1], At("net tracing host index 3 (1000 from the host)"));
  // The trace lines of the frame follow, in list order.
  ASSERT_EQ(log.size(), 4u) << ::testing::PrintToString(log);
  EXPECT_NE(log[2].find(" host 2 local 2 type " + std::to_string(kPrey) + " pos 51000.0 640.0 -50000.0 alpha 0.000"),
            std::string::npos)
      << log[2];
  EXPECT_EQ(log[3].find(" host 3 local 3 "), log[2].find(" host 2 local 2 ")) << log[3];

  // An id twice is one entry; off removes it; an index beyond the slots is
  // kept but writes nothing.
  Run("nettrace 0");
  Run("nettrace 0 on");
  Run("nettrace 40");
  log = Frames(1);
  EXPECT_EQ(CountPrefix(log, "veldrakken: trace "), 3) << ::testing::PrintToString(log);
  Run("nettrace 2 off");
  Run("nettrace 3 0");
  Run("nettrace x");
  log = Frames(1);
  ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
  EXPECT_NE(log[0].find(" host 0 local 0 "), std::string::npos);
  // The creatures by host index, the hunter's type left out.
  const std::string species = devworld::DescribeSpecies(kPrey) + " (type " + std::to_string(kPrey) + ")";
  log = Run("netcreatures 2");
  ASSERT_EQ(log.size(), 3u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[0], At("net creature host 0 local 0 " + species + " pos 50000 640 -53000 phase 0 health 10.0"));
  EXPECT_EQ(log[1], At("net creature host 2 local 2 " + species + " pos 51000 640 -50000 phase 0 health 10.0"));

  // The list holds 1024 entries at most: [0, 40] and three a "near".
  std::string lines;
  for (int i = 0; i < 341; ++i) lines += std::to_string(frame) + " nettrace near 3\n";
  lines += std::to_string(frame) + " nettrace 7\n";
  script.LoadText(lines);
  log = Frames(1);
  EXPECT_EQ(CountPrefix(log, At("net tracing host index ")), 1022);
  EXPECT_EQ(CountPrefix(log, At("net trace list full (1024)")), 2);
  EXPECT_EQ(CountPrefix(log, "veldrakken: trace "), 1023);
}

TEST_F(NetScript, HunterInFrontOfAPeer) {
  // Peer 1 at 60000 -60000 heading 90 (east).
  ASSERT_TRUE(ApplyHunter(1, HunterPayload(60000, -60000, 200, 128, 0, false, 1, 90)));
  std::vector<std::string> log = Run("nettp 1 300 0 same");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NEAR(hunter.x, 60300, 0.1);
  EXPECT_NEAR(hunter.z, -60000, 0.1);
  EXPECT_FLOAT_EQ(hunter.yaw, 90);
  EXPECT_EQ(log[0], At("net moved to 60300 " + std::to_string(static_cast<int>(std::lround(hunter.y))) +
                       " -60000, 300 in front of peer 1"));
  // Without "same" he faces the peer; the side goes to the peer's right.
  hunter.pitch = 20;
  Run("nettp 1 300 50");
  EXPECT_NEAR(hunter.x, 60300, 0.1);
  EXPECT_NEAR(hunter.z, -59950, 0.1);
  EXPECT_FLOAT_EQ(hunter.yaw, 270);
  EXPECT_FLOAT_EQ(hunter.pitch, 0);
  // Defaults: peer 0, 600 ahead; nobody's state: nothing.
  EXPECT_TRUE(Run("nettp").empty());
  // Not finite, or off the playable square: nothing moves.
  for (const char* args : {"1 nan", "1 300 inf", "1 1e30", "1 -59000"}) {
    log = Run(std::string("nettp ") + args);
    EXPECT_EQ(log, std::vector<std::string>{"veldrakken: frame " + std::to_string(frame - 1) + ": nettp: cannot use '" +
                                             args + "'"});
    EXPECT_NEAR(hunter.x, 60300, 0.1);
  }
}

}  // namespace
