// The transport's speed and its delay on a lossy link.
//
// Reliable 1000-byte messages a second through two transports on loopback,
// beside a plain loop that moves as many 1000-byte datagrams between two
// sockets with sendto and recvfrom: at least 0.3 of its rate.
//
// 5,000 reliable 200-byte messages (10 a frame, a flush every 1/60 s of the
// fixed clock) over the in-memory network with 50 ms each way and a fifth
// of the datagrams lost in each direction: the 99th percentile of the time
// from queueing to delivery, in round trips of the link (100 ms), at most
// 3.5 (a message lost twice, a round trip to see each loss). The label
// gives the median and the share of the same messages a plain loop of
// single datagrams delivers on that link.
//
// An 8 MiB message on a link of 1 ms each way with a fifth of the
// datagrams lost in each direction: its sendings a piece, at most 1.6.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Port/Net/MemoryNetwork.h"
#include "Port/Net/Transport.h"
#include "Support/BenchmarkGoal.h"
#include "Support/LossyLink.h"

namespace {

using Net::Bytes;

constexpr int kThroughputMessages = 4000;

struct LoopbackPair {
  Net::Transport host, client;
  Net::UdpSocket a, b;

  LoopbackPair() {
    Net::SetBindAddressForTest(Net::kLoopbackAddress);
    Net::SetLossForTest(0);
    std::string error;
    if (!host.Listen(0, "Hub", 7, error) || !client.Connect({Net::kLoopbackAddress, host.GamePort()}, "Ann", error) ||
        !a.Open(0, error) || !b.Open(0, error)) {
      std::fprintf(stderr, "net benchmark: %s\n", error.c_str());
      return;
    }
    for (int i = 0; i < 5000 && !(client.IsConnected() && !host.ConnectedPeerIds().empty()); ++i) {
      client.Update();
      host.Update();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  bool Ready() { return client.IsConnected() && !host.ConnectedPeerIds().empty(); }
};

void BM_NetReliableMessagesThroughLoopback(benchmark::State& state) {
  static LoopbackPair pair;
  if (!pair.Ready()) {
    state.SkipWithError("the transports did not connect on loopback");
    return;
  }
  const Bytes message(1000, 'm');
  const vktest::PairedTimes t = vktest::RunPaired(
      state,
      [&] {
        int queued = 0, taken = 0;
        Net::TransportEvent e;
        while (taken < kThroughputMessages) {
          while (queued < kThroughputMessages && queued - taken < 2000 &&
                 pair.client.QueueMessage(0, true, message.data(), message.size())) {
            ++queued;
          }
          pair.client.Flush();
          pair.host.Update();
          while (pair.host.NextEvent(e)) taken += e.kind == Net::TransportEvent::kMessage;
          pair.host.Flush();
          pair.client.Update();
        }
      },
      [&] {
        std::uint8_t buffer[Net::kReceiveBuffer];
        Net::Address from;
        int sent = 0, taken = 0;
        while (taken < kThroughputMessages) {
          // In rounds of the transport's flush (96 records), so that no buffer overflows.
          for (int k = 0; k < 96 && sent < kThroughputMessages; ++k, ++sent) {
            pair.a.SendTo({Net::kLoopbackAddress, pair.b.Port()}, message.data(), message.size());
          }
          while (taken < sent) {
            const int n = pair.b.ReceiveFrom(from, buffer, sizeof buffer);
            if (n > 0) ++taken;
          }
        }
      });
  // Messages a second through the transport / datagrams a second through the loop.
  vktest::ReportGoal(state, t, "reliable 1000-byte messages a second / plain datagrams a second",
                     t.measured > 0 ? t.baseline / t.measured : 0, vktest::Goal::kAtLeast, 0.3);
}
BENCHMARK(BM_NetReliableMessagesThroughLoopback)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

constexpr int kModelMessages = 5000;
constexpr double kModelRoundTrip = 0.1;
constexpr std::uint32_t kSenderIp = Net::MakeAddress(10, 0, 0, 2);
constexpr std::uint32_t kReceiverIp = Net::MakeAddress(10, 0, 0, 1);

Bytes ModelMessage(int i) {
  Bytes m(200, static_cast<std::uint8_t>(i));
  for (int k = 0; k < 4; ++k) m[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i >> (8 * k));
  return m;
}

// Single datagrams on the link of the delay model: the share that arrives.
double RunPlainModel() {
  constexpr double kFrame = 1.0 / 60.0;
  constexpr int kAFrame = 10;
  double now = 100;
  Net::SetClockForTest(&now);
  int arrived = 0;
  {
    Net::MemoryNetwork network(7);
    Net::MemorySocket from(network, kSenderIp), to(network, kReceiverIp);
    std::string error;
    from.Open(0, error);
    to.Open(27015, error);
    network.SetLink(kSenderIp, kReceiverIp, Net::MemoryLink{0.05, 0.2, 0});
    std::uint8_t buffer[Net::kReceiveBuffer];
    Net::Address source;
    for (int frame = 0; frame * kAFrame < kModelMessages + 60 * kAFrame; ++frame) {
      now += kFrame;
      while (to.ReceiveFrom(source, buffer, sizeof buffer) > 0) ++arrived;
      for (int k = 0; k < kAFrame && frame * kAFrame + k < kModelMessages; ++k) {
        const Bytes m = ModelMessage(frame * kAFrame + k);
        from.SendTo({kReceiverIp, 27015}, m.data(), m.size());
      }
    }
  }
  Net::SetClockForTest(nullptr);
  return static_cast<double>(arrived) / kModelMessages;
}

void BM_NetDelayAtAFifthLost(benchmark::State& state) {
  double median = 0, p99 = 0, plainShare = 0;
  std::size_t delivered = 0;
  const vktest::PairedTimes t = vktest::RunPaired(
      state,
      [&] {
        const std::vector<double> delays = vktest::DelaysOverLossyLink(kModelMessages, {0.05, 0.2, 7});
        delivered = delays.size();
        median = vktest::Percentile(delays, 0.5);
        p99 = vktest::Percentile(delays, 0.99);
      },
      [&] { plainShare = RunPlainModel(); });
  if (delivered != static_cast<std::size_t>(kModelMessages)) {
    state.SkipWithError("not every message was delivered");
    return;
  }
  char label[160];
  std::snprintf(label, sizeof label,
                "99th percentile in round trips (median %.1f; the plain loop delivers %.0f %%)", median / kModelRoundTrip,
                plainShare * 100);
  vktest::ReportGoal(state, t, label, p99 / kModelRoundTrip, vktest::Goal::kAtMost, 3.5);
}
BENCHMARK(BM_NetDelayAtAFifthLost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The pieces of an 8 MiB message sent until each has arrived once, as an
// oracle that knows which datagrams the link lost would send them.
double OracleSendingsAPiece(double loss) {
  Net::MemoryNetwork network(7);
  double now = 100;
  Net::SetClockForTest(&now);
  std::uint64_t sendings = 0;
  {
    Net::MemorySocket from(network, kSenderIp), to(network, kReceiverIp);
    std::string error;
    from.Open(0, error);
    to.Open(27015, error);
    network.SetLink(kSenderIp, kReceiverIp, Net::MemoryLink{0.001, loss, 0});
    const Bytes piece(1109, 'p');
    std::uint8_t buffer[Net::kReceiveBuffer];
    Net::Address source;
    for (std::size_t i = 0; i < Net::kPieceLimit; ++i) {
      for (;;) {
        from.SendTo({kReceiverIp, 27015}, piece.data(), piece.size());
        ++sendings;
        now += 0.01;
        if (to.ReceiveFrom(source, buffer, sizeof buffer) > 0) break;
      }
    }
  }
  Net::SetClockForTest(nullptr);
  return static_cast<double>(sendings) / static_cast<double>(Net::kPieceLimit);
}

// The largest message on a link of 1 ms each way that loses a fifth of the
// datagrams in each direction: the sendings a piece (the goal 1.6, where
// about 1.25 suffice), beside the oracle's; the figures give its time to
// deliver and both at half the datagrams lost.
void BM_NetSendingsAPieceAtAFifthLost(benchmark::State& state) {
  vktest::LossyTransfer fifth, half;
  double oracle = 0;
  const vktest::PairedTimes t = vktest::RunPaired(
      state,
      [&] {
        fifth = vktest::SendOverLossyLink(Net::kMessageLimit, {0.001, 0.2, 7});
        half = vktest::SendOverLossyLink(Net::kMessageLimit, {0.001, 0.5, 7});
      },
      [&] { oracle = OracleSendingsAPiece(0.2); });
  if (!fifth.delivered || !half.delivered) {
    state.SkipWithError("the message was not delivered");
    return;
  }
  char label[128];
  std::snprintf(label, sizeof label, "sendings a piece of an 8 MiB message (an oracle's %.2f)", oracle);
  vktest::ReportGoal(state, t, label, fifth.SendingsAPiece(), vktest::Goal::kAtMost, 1.6);
  state.counters["figure 1 seconds to deliver at 20 % lost"] = fifth.seconds;
  state.counters["figure 2 sendings a piece at 50 % lost (goal 2.5)"] = half.SendingsAPiece();
  state.counters["figure 3 seconds to deliver at 50 % lost"] = half.seconds;
}
BENCHMARK(BM_NetSendingsAPieceAtAFifthLost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
