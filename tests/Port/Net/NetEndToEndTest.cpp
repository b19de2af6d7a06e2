// A host and two clients in one process on 127.0.0.1 sockets and the real
// clock, with a fifth of the datagrams lost and with none: every reliable
// message arrives once, whole and in order both ways, every unreliable one
// at most once, and the clients hear of the end.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "Port/Net/Socket.h"
#include "Port/Net/Transport.h"

namespace {

using Net::Bytes;
using Clock = std::chrono::steady_clock;

constexpr int kReliable = 2000;
constexpr int kUnreliable = 2000;

std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352d;
  x ^= x >> 15;
  x *= 0x846ca68b;
  return x ^ (x >> 16);
}

// 64 KiB of noise the messages are cut from.
const Bytes& Noise() {
  static const Bytes noise = [] {
    Bytes b(65536);
    std::uint32_t x = 1;
    for (auto& v : b) v = static_cast<std::uint8_t>(x = Mix(x + 1));
    return b;
  }();
  return noise;
}

// The i-th reliable message of a sender: 1 to 20,000 bytes cut from the
// noise at a place of its own, numbered in its first bytes, so that a
// receiver that compares it with what it should be checks it whole.
Bytes ReliableMessage(int sender, int i) {
  const std::uint32_t seed = Mix(static_cast<std::uint32_t>(sender * 1000003 + i));
  const std::size_t size = 1 + seed % 20000, at = (seed >> 8) % (Noise().size() - size);
  Bytes m(Noise().begin() + static_cast<std::ptrdiff_t>(at), Noise().begin() + static_cast<std::ptrdiff_t>(at + size));
  for (std::size_t k = 0; k < 4 && k < size; ++k) m[k] = static_cast<std::uint8_t>(i >> (8 * k));
  return m;
}

// An unreliable one: its sender and number, then noise.
Bytes UnreliableMessage(int sender, int i) {
  const std::uint32_t seed = Mix(static_cast<std::uint32_t>(sender * 7919 + i + 1));
  const std::size_t size = 5 + seed % 1180, at = (seed >> 8) % (Noise().size() - size);
  Bytes m(Noise().begin() + static_cast<std::ptrdiff_t>(at), Noise().begin() + static_cast<std::ptrdiff_t>(at + size));
  m[0] = static_cast<std::uint8_t>(sender);
  for (int k = 0; k < 4; ++k) m[1 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(i >> (8 * k));
  return m;
}

// What one side sends to one peer and takes from it.
struct Stream {
  int peer = -1;         // on the sending transport
  int sender = 0;        // the number its messages are made from
  int reliableSent = 0;
  int unreliableSent = 0;
  int reliableTaken = 0;  // of the other side's, in order
  std::set<int> unreliableTaken;
  int faults = 0;
};

void Feed(Net::Transport& t, Stream& s) {
  for (int n = 0; n < 40 && s.reliableSent < kReliable && t.PeerTraffic(s.peer).queued < 4000; ++n) {
    const Bytes m = ReliableMessage(s.sender, s.reliableSent);
    if (!t.QueueMessage(s.peer, true, m.data(), m.size())) break;
    ++s.reliableSent;
  }
  for (int n = 0; n < 5 && s.unreliableSent < kUnreliable; ++n) {
    const Bytes m = UnreliableMessage(s.sender, s.unreliableSent);
    if (!t.QueueMessage(s.peer, false, m.data(), m.size())) break;
    ++s.unreliableSent;
  }
}

void Take(const Net::TransportEvent& e, Stream& from, Stream& into) {
  if (e.reliable) {
    if (e.data != ReliableMessage(from.sender, into.reliableTaken)) ++into.faults;
    ++into.reliableTaken;
    return;
  }
  int i = 0;
  for (int k = 0; k < 4; ++k) i |= e.data[1 + static_cast<std::size_t>(k)] << (8 * k);
  if (e.data.size() < 5 || e.data[0] != from.sender || e.data != UnreliableMessage(from.sender, i) ||
      !into.unreliableTaken.insert(i).second) {
    ++into.faults;
  }
}

class NetEndToEnd : public ::testing::TestWithParam<float> {};

TEST_P(NetEndToEnd, EveryReliableMessageArrivesOnceWholeAndInOrder) {
  Net::SetBindAddressForTest(Net::kLoopbackAddress);
  Net::SetLossForTest(GetParam());
  Net::Transport host;
  Net::Transport clients[2];
  std::string error;
  ASSERT_TRUE(host.Listen(0, "Hub", 7, error)) << error;
  for (auto& c : clients) ASSERT_TRUE(c.Connect({Net::kLoopbackAddress, host.GamePort()}, "player", error)) << error;
  // [c]: client c to the host; [2 + c]: the host to client c.
  Stream streams[4];
  for (int c = 0; c < 2; ++c) {
    streams[c].peer = 0;
    streams[c].sender = 1 + c;
    streams[2 + c].sender = 10 + c;
  }
  const Clock::time_point start = Clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  // Until every reliable message has arrived and the last unreliable ones
  // have had a few more rounds.
  int after = 0;
  auto done = [&] {
    for (const Stream& s : streams) {
      if (s.reliableTaken < kReliable || s.unreliableSent < kUnreliable) return false;
    }
    return ++after > 20;
  };
  // The limit leaves room for a loaded machine under Wine, whose
  // shortest sleep is a millisecond or more.
  while (!done() && seconds() < 240) {
    bool took = false;
    host.Update();
    for (auto& c : clients) c.Update();
    Net::TransportEvent e;
    while (host.NextEvent(e)) {
      took = true;
      if (e.kind == Net::TransportEvent::kJoined) {
        continue;
      } else if (e.kind == Net::TransportEvent::kMessage) {
        const int c = clients[0].SelfId() == e.peer ? 0 : 1;
        Take(e, streams[c], streams[2 + c]);
      } else {
        ADD_FAILURE() << "the host lost client " << e.peer << ": " << e.text;
      }
    }
    for (int c = 0; c < 2; ++c) {
      while (clients[c].NextEvent(e)) {
        took = true;
        if (e.kind == Net::TransportEvent::kMessage) Take(e, streams[2 + c], streams[c]);
        if (e.kind == Net::TransportEvent::kLeft) ADD_FAILURE() << "client " << c << " left: " << e.text;
      }
      if (clients[c].IsConnected()) Feed(clients[c], streams[c]);
      // The host's side of a client begins once the host has taken it in.
      for (int id : host.ConnectedPeerIds()) {
        if (id == clients[c].SelfId()) streams[2 + c].peer = id;
      }
      if (streams[2 + c].peer > 0) Feed(host, streams[2 + c]);
    }
    host.Flush();
    for (auto& c : clients) c.Flush();
    // Only an idle round waits: traffic that is flowing is taken at once.
    if (!took) std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  // A flush sends up to 96 KiB of reliable records to a peer and then its
  // unreliable ones: a socket that cannot hold such a burst (a Linux system
  // whose net.core.rmem_max is below the megabyte the transport asks for)
  // drops the burst's tail, the unreliable records first, even on loopback.
  Net::UdpSocket probe;
  ASSERT_TRUE(probe.Open(0, error)) << error;
  const int buffer = probe.ReceiveBufferBytes();
  probe.Close();
  const bool roomy = buffer >= (1 << 20);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("stream " + std::to_string(i));
    EXPECT_EQ(streams[i].reliableTaken, kReliable);
    EXPECT_EQ(streams[i].faults, 0);
    if (GetParam() == 0) {
      EXPECT_GT(streams[i].unreliableTaken.size(), roomy ? kUnreliable * 9 / 10 : kUnreliable / 4)
          << "receive buffer of " << buffer << " bytes";
    }
  }
  const Net::TransportStats total = host.TotalTraffic();
  if (GetParam() > 0) {
    EXPECT_GT(total.resends, 0u);
  }
  // The end: the clients are told (or, when all three LEAVEs are lost, time out).
  for (auto& c : clients) c.SetTimeout(2);
  host.Close("the host ended the game");
  int told = 0;
  std::string reasons[2];
  for (int i = 0; i < 4000 && told < 2; ++i) {
    for (int c = 0; c < 2; ++c) {
      clients[c].Update();
      Net::TransportEvent e;
      while (clients[c].NextEvent(e)) {
        if (e.kind == Net::TransportEvent::kLeft) {
          reasons[c] = e.text;
          ++told;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (const std::string& reason : reasons) {
    if (GetParam() == 0) {
      EXPECT_EQ(reason, "the host ended the game");
    } else {
      EXPECT_TRUE(reason == "the host ended the game" || reason == "timed out") << reason;
    }
  }
  Net::SetBindAddressForTest(0);
  std::printf("end to end at %.0f %% loss: %.1f s, %llu resends\n", GetParam() * 100.0, seconds(),
              static_cast<unsigned long long>(total.resends));
}

INSTANTIATE_TEST_SUITE_P(Loss, NetEndToEnd, ::testing::Values(0.2f, 0.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                           return std::string(info.param > 0 ? "FifthLost" : "NoneLost");
                         });

}  // namespace
