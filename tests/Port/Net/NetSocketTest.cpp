// The system's UDP sockets on loopback (the tests bind 127.0.0.1 only),
// and the loss test of VELDRAKKEN_NET_LOSS.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "Port/Net/Transport.h"
#include "Support/TestSupport.h"

namespace {

struct LoopbackOnly {
  LoopbackOnly() { Net::SetBindAddressForTest(Net::kLoopbackAddress); }
  ~LoopbackOnly() { Net::SetBindAddressForTest(0); }
};

// The receive buffer a socket gets when it asks for a megabyte.
int ExpectedReceiveBuffer() {
  constexpr int kAsked = 1 << 20;
#ifdef _WIN32
  return kAsked;
#else
  int most = kAsked;
  if (std::FILE* f = std::fopen("/proc/sys/net/core/rmem_max", "r")) {
    if (std::fscanf(f, "%d", &most) != 1) most = kAsked;
    std::fclose(f);
  }
  return 2 * std::min(kAsked, most);
#endif
}

// The next datagram the socket receives, waiting up to two seconds for it.
int ReceiveWithin(Net::UdpSocket& socket, Net::Address& from, std::uint8_t* buffer, std::size_t capacity) {
  for (int i = 0; i < 2000; ++i) {
    const int n = socket.ReceiveFrom(from, buffer, capacity);
    if (n != 0) return n;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

TEST(NetSocket, PortZeroBindsAFreePortThatIsReportedAndSeenBySenders) {
  LoopbackOnly loopback;
  Net::UdpSocket a, b;
  std::string error;
  ASSERT_TRUE(a.Open(0, error)) << error;
  ASSERT_TRUE(b.Open(0, error)) << error;
  EXPECT_NE(a.Port(), 0);
  EXPECT_NE(a.Port(), b.Port());
  EXPECT_FALSE(a.InheritedByChildren());  // FD_CLOEXEC set, HANDLE_FLAG_INHERIT clear
  // The megabyte asked for, as far as the system grants it: Linux holds
  // twice what it grants below net.core.rmem_max (its default is less).
#ifdef _WIN32
  EXPECT_GE(a.ReceiveBufferBytes(), ExpectedReceiveBuffer());
#else
  EXPECT_EQ(a.ReceiveBufferBytes(), ExpectedReceiveBuffer());
#endif
  EXPECT_EQ(Net::UdpSocket().ReceiveBufferBytes(), 0);
  const std::uint8_t hello[] = {'V', 'K', 9};
  ASSERT_TRUE(a.SendTo({Net::kLoopbackAddress, b.Port()}, hello, sizeof hello));
  Net::Address from;
  std::uint8_t buffer[16];
  ASSERT_EQ(ReceiveWithin(b, from, buffer, sizeof buffer), 3);
  EXPECT_EQ(from, (Net::Address{Net::kLoopbackAddress, a.Port()}));
  Net::Address none;
  EXPECT_EQ(b.ReceiveFrom(none, buffer, sizeof buffer), 0);  // nothing pending: no waiting
  a.Close();
  EXPECT_FALSE(a.IsOpen());
  EXPECT_EQ(a.Port(), 0);
  EXPECT_FALSE(a.SendTo({Net::kLoopbackAddress, b.Port()}, hello, sizeof hello));
  EXPECT_EQ(a.ReceiveFrom(none, buffer, sizeof buffer), 0);
}

TEST(NetSocket, APortAnotherSocketHoldsIsRefusedAndNothingIsLeftOpen) {
  LoopbackOnly loopback;
  Net::UdpSocket holder, second;
  std::string error;
  ASSERT_TRUE(holder.Open(0, error)) << error;
  EXPECT_FALSE(second.Open(holder.Port(), error));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(second.Port(), 0);
  EXPECT_EQ(error, "UDP port " + std::to_string(holder.Port()) + " is in use by another program");
}

TEST(NetSocket, A2047ByteDatagramIsTakenWholeAnd2048BytesAreLost) {
  LoopbackOnly loopback;
  Net::UdpSocket a, b;
  std::string error;
  ASSERT_TRUE(a.Open(0, error) && b.Open(0, error)) << error;
  Net::Bytes big(2048, 'x'), whole(2047, 'y');
  ASSERT_TRUE(a.SendTo({Net::kLoopbackAddress, b.Port()}, big.data(), big.size()));
  ASSERT_TRUE(a.SendTo({Net::kLoopbackAddress, b.Port()}, whole.data(), whole.size()));
  std::uint8_t buffer[Net::kReceiveBuffer];
  Net::Address from;
  EXPECT_EQ(ReceiveWithin(b, from, buffer, sizeof buffer), -1);
  EXPECT_EQ(ReceiveWithin(b, from, buffer, sizeof buffer), 2047);
  EXPECT_EQ(Net::Bytes(buffer, buffer + 2047), whole);
}

// VELDRAKKEN_NET_LOSS, read at the first datagram of the run: each case
// makes the next datagram read it again, and leaves it to be read again.
struct LossCase {
  const char* name;
  const char* value;
  double lowest, highest;  // the share of 10,000 datagrams dropped
  const char* line;        // the test-mode line, or empty
};

void PrintTo(const LossCase& c, std::ostream* out) { *out << "VELDRAKKEN_NET_LOSS=" << c.value; }

class NetLossVariable : public ::testing::TestWithParam<LossCase> {
 protected:
  void SetUp() override { Net::SetLossForTest(-1); }
  void TearDown() override { Net::SetLossForTest(-1); }
};

TEST_P(NetLossVariable, DropsItsShareOfTheDatagramsAndSaysSoOnce) {
  const LossCase& c = GetParam();
  LoopbackOnly loopback;
  vktest::EnvGuard env;
  env.Set("VELDRAKKEN_NET_LOSS", c.value);
  Net::UdpSocket sink;
  std::string error;
  ASSERT_TRUE(sink.Open(0, error)) << error;
  Net::Transport transport;
  ASSERT_TRUE(transport.Listen(0, "Hub", 7, error)) << error;
  vktest::StderrCapture capture;
  const std::uint8_t datagram[] = {'V', 'K', 0, 1, 2, 3, 4, 5};
  constexpr int kDatagrams = 10000;
  for (int i = 0; i < kDatagrams; ++i) {
    transport.SendDatagram({Net::kLoopbackAddress, sink.Port()}, datagram, sizeof datagram, nullptr);
    if (i % 1000 == 999) {  // keep the sink's buffer from filling
      Net::Address from;
      std::uint8_t buffer[64];
      while (sink.ReceiveFrom(from, buffer, sizeof buffer) != 0) {
      }
    }
  }
  const std::string text = capture.Take();
  const double dropped = 1.0 - static_cast<double>(transport.TotalTraffic().datagramsSent) / kDatagrams;
  EXPECT_GE(dropped, c.lowest);
  EXPECT_LE(dropped, c.highest);
  if (*c.line) {
    EXPECT_EQ(text, c.line);
  } else {
    EXPECT_EQ(text, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetLossVariable,
    ::testing::Values(
        LossCase{"Quarter", "0.25", 0.23, 0.27, "net: test mode: dropping 25 % of the outgoing datagrams\n"},
        LossCase{"ThreeIsNineTenths", "3", 0.88, 0.92, "net: test mode: dropping 90 % of the outgoing datagrams\n"},
        LossCase{"NegativeIsOff", "-1", 0, 0, ""}, LossCase{"WordsAreOff", "abc", 0, 0, ""}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

}  // namespace
