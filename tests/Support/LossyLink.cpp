/*
 * Measures how reliable messages fare under delay and loss, with two transports on an in-memory
 * network and a clock stepped by hand. Both measurements go through RunOnLink, which joins the
 * client and then calls the measurement's lambda once a frame until it returns true. The lambda
 * queues on the sender and reads the receiver's events, leaving its findings in variables it
 * captured by reference. Since it runs before the flushes, a message queued in a frame can leave
 * in that same frame.
 */
#include "Support/LossyLink.h"

#include <algorithm>
#include <functional>
#include <string>

#include "Port/Net/MemoryNetwork.h"
#include "Port/Net/Transport.h"

namespace vktest {

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr std::uint32_t kReceiverIp = Net::MakeAddress(10, 0, 0, 1);
constexpr std::uint32_t kSenderIp = Net::MakeAddress(10, 0, 0, 2);

// A client joined to its host on a clean link, then the lossy link set, and
// `frame` run once a frame (between the receiving and the sending steps)
// until it says it is done or ten minutes of the clock have passed.
void RunOnLink(const LossyLinkSetting& setting,
               const std::function<bool(Net::Transport& sender, Net::Transport& receiver, double now)>& frame) {
  double now = 100;
  Net::SetClockForTest(&now);
  Net::SetLossForTest(0);
  {
    // Declared before the transports, the network outlives them, as locals are destroyed in
    // reverse order.
    Net::MemoryNetwork network(setting.seed);
    Net::Transport receiver, sender;
    receiver.UseMemoryNetwork(network, kReceiverIp);
    sender.UseMemoryNetwork(network, kSenderIp);
    std::string error;
    receiver.Listen(27015, "Hub", 7, error);
    sender.Connect({kReceiverIp, 27015}, "Ann", error);
    for (int i = 0; i < 100 && receiver.ConnectedPeerIds().empty(); ++i) {
      now += kFrame;
      receiver.Update();
      sender.Update();
      sender.Flush();
      receiver.Flush();
    }
    const Net::MemoryLink link{setting.delay, setting.loss, 0};
    network.SetLink(kSenderIp, kReceiverIp, link);
    network.SetLink(kReceiverIp, kSenderIp, link);
    for (int i = 0; i < 60 * 600; ++i) {
      now += kFrame;
      receiver.Update();
      sender.Update();
      const bool done = frame(sender, receiver, now);
      sender.Flush();
      receiver.Flush();
      if (done) break;
    }
  }
  // The clock pointer refers to the local `now`, so it is withdrawn before this function returns.
  Net::SetClockForTest(nullptr);
}

}  // namespace

LossyTransfer SendOverLossyLink(std::size_t bytes, const LossyLinkSetting& setting) {
  LossyTransfer result;
  Net::Bytes message(bytes);
  // The product alone repeats every 256 bytes; the quotient shifts it by one every 1100, so
  // distant stretches differ. Byte 1 is 131, byte 1100 is 229 rather than 228.
  for (std::size_t i = 0; i < bytes; ++i) message[i] = static_cast<std::uint8_t>(i * 131 + i / 1100);
  bool queued = false;
  double queuedAt = 0;
  std::uint64_t resendsBefore = 0;
  RunOnLink(setting, [&](Net::Transport& sender, Net::Transport& receiver, double now) {
    if (!queued) {
      queued = true;
      resendsBefore = sender.PeerTraffic(0).resends;
      // A refused message ends the run with the result still at its defaults: not delivered, no
      // pieces.
      if (!sender.QueueMessage(0, true, message.data(), message.size())) return true;
      result.pieces = static_cast<std::size_t>(sender.PeerTraffic(0).queued);
      queuedAt = now;
    }
    Net::TransportEvent e;
    while (receiver.NextEvent(e)) {
      if (e.kind == Net::TransportEvent::kMessage && e.reliable && e.data.size() == bytes) {
        result.delivered = e.data == message;
        result.seconds = now - queuedAt;
      }
    }
    // Refreshed each frame, so it also holds when time runs out. 50 pieces and 12 resends give 62
    // sendings.
    result.sendings = result.pieces + (sender.PeerTraffic(0).resends - resendsBefore);
    return result.delivered;
  });
  return result;
}

std::vector<double> DelaysOverLossyLink(int count, const LossyLinkSetting& setting) {
  constexpr int kAFrame = 10;
  std::vector<double> queuedAt(static_cast<std::size_t>(count), -1);
  std::vector<double> delays;
  int queued = 0;
  RunOnLink(setting, [&](Net::Transport& sender, Net::Transport& receiver, double now) {
    Net::TransportEvent e;
    while (receiver.NextEvent(e)) {
      if (e.kind != Net::TransportEvent::kMessage || e.data.size() != 200) continue;
      // The first four bytes carry the message's index, low byte first: 300 travels as 44, 1, 0,
      // 0. It finds the time of queueing, where -1 means not queued yet.
      const int i = e.data[0] | e.data[1] << 8 | e.data[2] << 16 | e.data[3] << 24;
      if (i >= 0 && i < count && queuedAt[static_cast<std::size_t>(i)] >= 0) {
        delays.push_back(now - queuedAt[static_cast<std::size_t>(i)]);
      }
    }
    for (int k = 0; k < kAFrame && queued < count; ++k, ++queued) {
      Net::Bytes m(200, static_cast<std::uint8_t>(queued));
      for (int b = 0; b < 4; ++b) m[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(queued >> (8 * b));
      sender.QueueMessage(0, true, m.data(), m.size());
      queuedAt[static_cast<std::size_t>(queued)] = now;
    }
    return delays.size() == static_cast<std::size_t>(count);
  });
  return delays;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // Ten values and p = 0.5 give index 5, the sixth smallest; p = 1 would give 10 and is held at 9.
  const std::size_t at = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
  return values[at];
}

}  // namespace vktest
