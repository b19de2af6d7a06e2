// The network services: the texts taken from the wire, the tokens, the
// socket library's start, addresses, name resolution, the clock and the
// budget of a peer's log lines.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Port/Net/Socket.h"
#include "Support/TestSupport.h"

namespace {

struct TextCase {
  const char* what;
  std::string in;
  std::string name;  // CleanPlayerName with the default "dflt"
  std::string wire;  // CleanWireText with the limit 31 and the default "dflt"
};

TEST(NetServices, NamesAndWireTextsAreCleaned) {
  const std::string ascii30(30, 'a');
  const TextCase cases[] = {
      {"40 ASCII bytes", std::string(40, 'x'), std::string(31, 'x'), std::string(31, 'x')},
      {"only control bytes", "\x01\x02\t\n\x7F", "dflt", "dflt"},
      {"a two-byte character across the cut", ascii30 + "\xC3\xA9", ascii30, ascii30},
      {"a last lone 0xC3", "ab\xC3", "ab", "ab"},
      {"a lone continuation byte", "\x80", "\x80", "?"},
      {"tabs and line feeds removed, spaces kept", "a b\tc\nd", "a bcd", "a bcd"},
      {"an overlong slash", "a\xC0\xAF", "a\xC0\xAF", "a??"},
      {"a surrogate", "\xED\xA0\x80z", "\xED\xA0\x80z", "???z"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80", "????"},
      {"a C1 control", "a\xC2\x85" "b", "a\xC2\x85" "b", "ab"},
      {"the direction controls", "\xE2\x80\xAE" "evil\xE2\x81\xA6", "\xE2\x80\xAE" "evil\xE2\x81\xA6", "evil"},
      {"well-formed letters stay", "J\xC3\xA4ger \xE2\x82\xAC \xF0\x9F\xA6\x96", "J\xC3\xA4ger \xE2\x82\xAC \xF0\x9F\xA6\x96",
       "J\xC3\xA4ger \xE2\x82\xAC \xF0\x9F\xA6\x96"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Net::CleanPlayerName(c.in, "dflt"), c.name);
    const std::string wire = Net::CleanWireText(c.in, 31, "dflt");
    EXPECT_EQ(wire, c.wire);
    EXPECT_EQ(Net::CleanWireText(wire, 31, "dflt"), wire) << "cleaning twice";
  }
  // A reason keeps to one line, and is cut to 255 bytes on a character boundary.
  EXPECT_EQ(Net::CleanWireText("first\nsecond", 255, "left"), "firstsecond");
  const std::string reason = std::string(254, 'r') + "\xC3\xA9" + std::string(44, 'r');
  EXPECT_EQ(Net::CleanWireText(reason, 255, "left"), std::string(254, 'r'));
  EXPECT_EQ(Net::CleanWireText("", 255, "left"), "left");
}

// Draws of the token source a test gives, counted.
int g_draws = 0;
std::uint32_t ZeroThreeTimesThenSeven() { return ++g_draws <= 3 ? 0u : 7u; }

TEST(NetServices, TokensAreNeverZero) {
  // A zero drawn is drawn again.
  g_draws = 0;
  Net::SetTokenDrawsForTest(ZeroThreeTimesThenSeven);
  const std::uint32_t token = Net::RandomToken();
  Net::SetTokenDrawsForTest(nullptr);
  EXPECT_EQ(token, 7u);
  EXPECT_EQ(g_draws, 4);
  // Tokens come from the system's source: the network's generator, which
  // the loss test draws from, is left alone.
  Net::SetGeneratorSeedForTest(5);
  const std::uint32_t first = Net::Generator()();
  Net::SetGeneratorSeedForTest(5);
  EXPECT_NE(Net::RandomToken(), 0u);
  EXPECT_EQ(Net::Generator()(), first);
}

// A socket library that fails its first start (WSASYSNOTREADY) and then
// starts: the system's own start, which a socket needs on Windows.
int g_starts = 0;
int NotReadyOnce() { return ++g_starts == 1 ? 10091 : Net::StartSocketLibrary(); }

TEST(NetServices, TheSocketLibraryStartsOnce) {
  g_starts = 0;
  Net::SetSocketLibraryStartForTest(NotReadyOnce);
  const int before = Net::WinsockStartCalls();
  std::string error;
  EXPECT_FALSE(Net::StartWinsock(error));
  EXPECT_EQ(error, "WSAStartup failed (10091)");
  // The next call tries again; after a success none asks the library.
  EXPECT_TRUE(Net::StartWinsock(error));
  EXPECT_TRUE(Net::StartWinsock(error));
  Net::SetBindAddressForTest(Net::kLoopbackAddress);
  Net::UdpSocket socket;
  EXPECT_TRUE(socket.Open(0, error)) << error;
  Net::SetBindAddressForTest(0);
  EXPECT_EQ(g_starts, 2);
  EXPECT_EQ(Net::WinsockStartCalls(), before + 2);
  Net::SetSocketLibraryStartForTest(nullptr);
  // The system's library, started as it would be first.
  EXPECT_TRUE(Net::StartWinsock(error)) << error;
  EXPECT_EQ(Net::WinsockStartCalls(), before + 3);
}

TEST(NetServices, AddressesAreWrittenAndResolved) {
  EXPECT_EQ(Net::FormatAddress({Net::MakeAddress(10, 0, 0, 7), 27015}), "10.0.0.7:27015");
  EXPECT_EQ(Net::FormatAddress({Net::kBroadcastAddress, 65535}), "255.255.255.255:65535");
  Net::Address address;
  std::string error;
  ASSERT_TRUE(Net::Resolve("192.168.1.20", 27015, address, error)) << error;
  EXPECT_EQ(address, (Net::Address{Net::MakeAddress(192, 168, 1, 20), 27015}));
  ASSERT_TRUE(Net::Resolve("localhost", 4, address, error)) << error;
  EXPECT_EQ(address, (Net::Address{Net::kLoopbackAddress, 4}));
  const Net::Address before = address;
  EXPECT_FALSE(Net::Resolve("", 27015, address, error));
  EXPECT_EQ(error, "cannot resolve ''");
  EXPECT_EQ(address, before);
}

TEST(NetServices, TheClockCountsSecondsAndTestsSetIt) {
  const double first = Net::Now();
  EXPECT_GE(first, 0.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double later = Net::Now();
  EXPECT_GE(later - first, 0.049);
  EXPECT_LT(later - first, 5.0);
  double fixed = 42.5;
  Net::SetClockForTest(&fixed);
  EXPECT_EQ(Net::Now(), 42.5);
  Net::SetClockForTest(nullptr);
  EXPECT_GE(Net::Now(), later);
}

TEST(NetServices, APeersLinesKeepWithinTheirBudget) {
  Net::ResetPeerLogForTest();  // what other tests' peers wrote
  double now = 0;
  Net::SetClockForTest(&now);
  vktest::StderrCapture capture;
  for (int i = 0; i < 80; ++i) Net::PeerLog(4, "net: peer 4: line\n");
  Net::PeerLog(5, "net: peer 5: line\n");  // another peer's budget
  now = 1.0;                              // 20 more lines
  for (int i = 0; i < 30; ++i) Net::PeerLog(4, "net: peer 4: line\n");
  const std::string text = capture.Take();
  Net::SetClockForTest(nullptr);
  EXPECT_EQ(vktest::CountOf(text, "net: peer 4: line\n"), 50 + 20);
  EXPECT_EQ(vktest::CountOf(text, "net: peer 5: line\n"), 1);
  EXPECT_EQ(vktest::CountOf(text, "net: peer 4: 30 lines not written (too many)\n"), 1);
  EXPECT_LT(text.find("not written"), text.rfind("net: peer 4: line"));
}

}  // namespace
