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
// 10. The label gives the median and the share of the same messages a
// plain loop of single datagrams delivers on that link.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Port/Net/MemoryNetwork.h"
#include "Port/Net/Transport.h"
#include "Support/BenchmarkGoal.h"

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
constexpr int kModelMessagesAFrame = 10;
constexpr double kModelFrame = 1.0 / 60.0;
constexpr double kModelRoundTrip = 0.1;
constexpr std::uint32_t kSenderIp = Net::MakeAddress(10, 0, 0, 2);
constexpr std::uint32_t kReceiverIp = Net::MakeAddress(10, 0, 0, 1);

struct ModelResult {
  double median = 0, p99 = 0;  // seconds from queueing to delivery
  double plainShare = 0;       // of the plain loop's datagrams that arrived
};

Bytes ModelMessage(int i) {
  Bytes m(200, static_cast<std::uint8_t>(i));
  for (int k = 0; k < 4; ++k) m[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i >> (8 * k));
  return m;
}

void LossyLink(Net::MemoryNetwork& network) {
  const Net::MemoryLink link{0.05, 0.2, 0};
  network.SetLink(kSenderIp, kReceiverIp, link);
  network.SetLink(kReceiverIp, kSenderIp, link);
}

// The transport on the lossy link: the delays of every message.
std::vector<double> RunTransportModel() {
  double now = 100;
  Net::SetClockForTest(&now);
  Net::SetLossForTest(0);
  std::vector<double> delays;
  {
    Net::MemoryNetwork network(7);
    Net::Transport receiver, sender;
    receiver.UseMemoryNetwork(network, kReceiverIp);
    sender.UseMemoryNetwork(network, kSenderIp);
    std::string error;
    receiver.Listen(27015, "Hub", 7, error);
    sender.Connect({kReceiverIp, 27015}, "Ann", error);
    for (int i = 0; i < 100 && receiver.ConnectedPeerIds().empty(); ++i) {
      now += kModelFrame;
      receiver.Update();
      sender.Update();
    }
    LossyLink(network);
    std::vector<double> queuedAt(kModelMessages, -1);
    int queued = 0, delivered = 0;
    Net::TransportEvent e;
    for (int frame = 0; frame < 60 * 600 && delivered < kModelMessages; ++frame) {
      now += kModelFrame;
      receiver.Update();
      sender.Update();
      while (receiver.NextEvent(e)) {
        if (e.kind != Net::TransportEvent::kMessage || e.data.size() != 200) continue;
        const int i = e.data[0] | e.data[1] << 8 | e.data[2] << 16 | e.data[3] << 24;
        if (i >= 0 && i < kModelMessages && queuedAt[static_cast<std::size_t>(i)] >= 0) {
          delays.push_back(now - queuedAt[static_cast<std::size_t>(i)]);
          ++delivered;
        }
      }
      for (int k = 0; k < kModelMessagesAFrame && queued < kModelMessages; ++k, ++queued) {
        const Bytes m = ModelMessage(queued);
        sender.QueueMessage(0, true, m.data(), m.size());
        queuedAt[static_cast<std::size_t>(queued)] = now;
      }
      sender.Flush();
      receiver.Flush();
    }
  }
  Net::SetClockForTest(nullptr);
  return delays;
}

// Single datagrams on the same link: the share that arrives.
double RunPlainModel() {
  double now = 100;
  Net::SetClockForTest(&now);
  int arrived = 0;
  {
    Net::MemoryNetwork network(7);
    Net::MemorySocket from(network, kSenderIp), to(network, kReceiverIp);
    std::string error;
    from.Open(0, error);
    to.Open(27015, error);
    LossyLink(network);
    std::uint8_t buffer[Net::kReceiveBuffer];
    Net::Address source;
    for (int frame = 0; frame * kModelMessagesAFrame < kModelMessages + 60 * kModelMessagesAFrame; ++frame) {
      now += kModelFrame;
      while (to.ReceiveFrom(source, buffer, sizeof buffer) > 0) ++arrived;
      for (int k = 0; k < kModelMessagesAFrame && frame * kModelMessagesAFrame + k < kModelMessages; ++k) {
        const Bytes m = ModelMessage(frame * kModelMessagesAFrame + k);
        from.SendTo({kReceiverIp, 27015}, m.data(), m.size());
      }
    }
  }
  Net::SetClockForTest(nullptr);
  return static_cast<double>(arrived) / kModelMessages;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
  return values[at];
}

void BM_NetDelayAtAFifthLost(benchmark::State& state) {
  ModelResult result;
  std::size_t delivered = 0;
  const vktest::PairedTimes t = vktest::RunPaired(
      state,
      [&] {
        const std::vector<double> delays = RunTransportModel();
        delivered = delays.size();
        result.median = Percentile(delays, 0.5);
        result.p99 = Percentile(delays, 0.99);
      },
      [&] { result.plainShare = RunPlainModel(); });
  if (delivered != static_cast<std::size_t>(kModelMessages)) {
    state.SkipWithError("not every message was delivered");
    return;
  }
  char label[160];
  std::snprintf(label, sizeof label,
                "99th percentile in round trips (median %.1f; the plain loop delivers %.0f %%)",
                result.median / kModelRoundTrip, result.plainShare * 100);
  vktest::ReportGoal(state, t, label, result.p99 / kModelRoundTrip, vktest::Goal::kAtMost, 10);
}
BENCHMARK(BM_NetDelayAtAFifthLost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
