#pragma once
// What the network tests share: a fixed clock, a session of a host and its
// clients on the in-memory network, datagrams written by hand and the
// datagrams a transport sent.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Port/Net/MemoryNetwork.h"
#include "Port/Net/Transport.h"
#include "Port/Net/Wire.h"

namespace vknet {

constexpr std::uint32_t kHostIp = Net::MakeAddress(10, 0, 0, 1);
constexpr std::uint16_t kGamePort = 27015;
constexpr Net::Address kHostAt{kHostIp, kGamePort};
constexpr double kFrame = 1.0 / 60.0;

inline std::uint32_t ClientIp(int n) { return Net::MakeAddress(10, 0, 1, static_cast<unsigned>(n)); }

// Net::Now for the test's lifetime.
struct FixedClock {
  double now = 100;
  FixedClock() { Net::SetClockForTest(&now); }
  ~FixedClock() { Net::SetClockForTest(nullptr); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
};

inline Net::Bytes AsBytes(const std::string& text) { return Net::Bytes(text.begin(), text.end()); }

// A DATA datagram written by hand: the header, then records appended.
struct DataDatagram {
  Net::Bytes bytes;
  explicit DataDatagram(std::uint32_t token, std::uint16_t ack = 0, std::uint32_t bits = 0) {
    Net::WriteDataHeader(bytes, Net::DataHeader{token, ack, bits});
  }
  DataDatagram& Unreliable(const Net::Bytes& data) {
    Net::AppendUnreliableRecord(bytes, data.data(), data.size());
    return *this;
  }
  DataDatagram& Reliable(std::uint16_t sequence, const Net::Bytes& data) {
    Net::AppendReliableRecord(bytes, sequence, data.data(), data.size());
    return *this;
  }
  DataDatagram& Fragment(std::uint16_t sequence, std::uint16_t index, std::uint16_t count, const Net::Bytes& data) {
    Net::AppendFragmentRecord(bytes, sequence, index, count, data.data(), data.size());
    return *this;
  }
  DataDatagram& Raw(const Net::Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
};

// The records of a DATA datagram as read back.
struct ReadRecord {
  std::uint8_t kind;
  std::uint16_t sequence, index, count;
  Net::Bytes data;
};
inline std::vector<ReadRecord> RecordsOf(const Net::Bytes& datagram) {
  std::vector<ReadRecord> out;
  Net::RecordReader reader(datagram.data(), datagram.size());
  Net::Record r;
  while (reader.Next(r)) out.push_back({r.kind, r.sequence, r.pieceIndex, r.pieceCount, Net::Bytes(r.data, r.data + r.size)});
  return out;
}

// A host and its clients on one memory network, on the fixed clock, with
// the loss test off. Every datagram sent is kept in `sent`.
class MemorySession {
 public:
  FixedClock clock;
  Net::MemoryNetwork network;
  std::vector<Net::MemoryDatagram> sent;
  Net::Transport host;
  std::vector<std::unique_ptr<Net::Transport>> clients;
  std::vector<Net::TransportEvent> hostEvents;

  MemorySession() {
    Net::SetLossForTest(0);
    network.KeepSent(&sent);
    host.UseMemoryNetwork(network, kHostIp);
  }

  void Listen(int maxClients = 7, const std::string& name = "Hub") {
    std::string error;
    ASSERT_TRUE(host.Listen(kGamePort, name, maxClients, error)) << error;
  }

  // A client on its own made-up host, connecting (the handshake runs in Step).
  Net::Transport& StartClient(const std::string& name, int n = -1) {
    if (n < 0) n = static_cast<int>(clients.size()) + 1;
    clients.push_back(std::make_unique<Net::Transport>());
    Net::Transport& client = *clients.back();
    client.UseMemoryNetwork(network, ClientIp(n));
    std::string error;
    EXPECT_TRUE(client.Connect(kHostAt, name, error)) << error;
    return client;
  }

  // A client that joined: the host took its first datagram (and raised the
  // joined event), and no answer to a ping of the host's has come back yet,
  // so the host's round trip of it is not sampled.
  Net::Transport& Join(const std::string& name, int n = -1) {
    Net::Transport& client = StartClient(name, n);
    network.SetFilter([](const Net::MemoryDatagram& d) { return !(d.from == kHostAt && d.bytes[2] == Net::kPing); });
    for (int i = 0; i < 100; ++i) {
      client.Update();
      host.Update();
      if (client.IsConnected() && host.FindPeer(client.SelfId()) && host.FindPeer(client.SelfId())->confirmed) break;
      clock.now += 0.01;
    }
    network.SetFilter(nullptr);
    EXPECT_TRUE(client.IsConnected()) << name << " did not join";
    TakeHostEvents();
    return client;
  }

  // The host's peer id of a client.
  static int IdOf(const Net::Transport& client) { return client.SelfId(); }
  // The client's address as the host sees it.
  static Net::Address AddressOf(const Net::Transport& client, int n) { return {ClientIp(n), client.GamePort()}; }
  // The token of a client's connection.
  static std::uint32_t TokenOf(const Net::Transport& client) { return client.FindPeer(0)->token; }

  // One frame: the clock moves on, every transport receives, then sends.
  void Step(double seconds = kFrame) {
    clock.now += seconds;
    host.Update();
    for (auto& client : clients) client->Update();
    host.Flush();
    for (auto& client : clients) client->Flush();
    TakeHostEvents();
  }

  void TakeHostEvents() {
    Net::TransportEvent event;
    while (host.NextEvent(event)) hostEvents.push_back(std::move(event));
  }

  static std::vector<Net::TransportEvent> EventsOf(Net::Transport& transport) {
    std::vector<Net::TransportEvent> events;
    Net::TransportEvent event;
    while (transport.NextEvent(event)) events.push_back(std::move(event));
    return events;
  }

  // The datagrams sent from one address (or to one), of a kind (0: any).
  std::vector<Net::MemoryDatagram> SentFrom(const Net::Address& from, std::uint8_t kind = 0) const {
    std::vector<Net::MemoryDatagram> out;
    for (const auto& d : sent) {
      if (d.from == from && (kind == 0 || (d.bytes.size() > 2 && d.bytes[2] == kind))) out.push_back(d);
    }
    return out;
  }
  std::vector<Net::MemoryDatagram> SentTo(const Net::Address& to, std::uint8_t kind = 0) const {
    std::vector<Net::MemoryDatagram> out;
    for (const auto& d : sent) {
      if (d.to == to && (kind == 0 || (d.bytes.size() > 2 && d.bytes[2] == kind))) out.push_back(d);
    }
    return out;
  }

  // Hands a datagram to the host as if it came from `from`, and lets the host take it.
  void ToHost(const Net::Address& from, const Net::Bytes& bytes) {
    network.Inject(from, kHostAt, bytes);
    host.Update();
    TakeHostEvents();
  }
};

}  // namespace vknet
