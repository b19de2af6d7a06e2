#pragma once
// A network in memory for the tests, the fuzz targets and the benchmarks:
// made-up hosts whose sockets exchange datagrams on the network clock
// (Net::Now), each link from one host to another with its delay, loss and
// reordering, so that a transport (Transport::UseMemoryNetwork) runs as on
// the wire, on a fixed clock and without a socket of the system. A datagram
// to 255.255.255.255 reaches every socket bound to its port (the sender's
// own left out); one to 127.x.x.x stays on the sender's host and comes from
// 127.0.0.1. Like a system's socket, one holds at most 1 MiB of datagrams
// not yet received; what comes beyond is lost.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Port/Net/Socket.h"
#include "Port/Net/Wire.h"

namespace Net {

class MemorySocket;

// How datagrams go from one host to another: `delay` seconds, and each one
// lost with the probability `loss` or held up to `jitter` seconds more
// (which reorders them).
struct MemoryLink {
  double delay = 0;
  double loss = 0;
  double jitter = 0;
};

struct MemoryDatagram {
  Address from;
  Address to;
  Bytes bytes;
  double sentAt = 0;
};

class MemoryNetwork {
 public:
  explicit MemoryNetwork(std::uint32_t seed = 1);
  ~MemoryNetwork();
  MemoryNetwork(const MemoryNetwork&) = delete;
  MemoryNetwork& operator=(const MemoryNetwork&) = delete;

  // Every link without one of its own.
  void SetDefaultLink(const MemoryLink& link) { defaultLink_ = link; }
  // The link from one host to another (one direction).
  void SetLink(std::uint32_t fromHost, std::uint32_t toHost, const MemoryLink& link);
  // Sees every datagram a socket sends before the link does: false loses it.
  void SetFilter(std::function<bool(const MemoryDatagram&)> filter) { filter_ = std::move(filter); }
  // Keeps a copy of every datagram a socket sends (before filter and link)
  // in the vector, which the test owns and empties; null keeps none.
  void KeepSent(std::vector<MemoryDatagram>* log) { sentLog_ = log; }
  // A datagram from any source, made-up or not, delivered after the link's
  // delay but never lost; false when no socket is bound to the destination.
  bool Inject(const Address& from, const Address& to, const std::uint8_t* data, std::size_t size);
  bool Inject(const Address& from, const Address& to, const Bytes& bytes) {
    return Inject(from, to, bytes.data(), bytes.size());
  }
  // Datagrams taken by the sockets' receives so far.
  std::uint64_t Received() const { return received_; }
  // Datagrams on their way or waiting in a socket.
  std::size_t Pending() const;

 private:
  friend class MemorySocket;
  struct Waiting {
    double at;
    std::uint64_t order;
    Address from;
    Bytes bytes;
  };
  struct Endpoint {
    MemorySocket* socket = nullptr;
    std::multimap<std::pair<double, std::uint64_t>, Waiting> inbox;
    std::size_t bytes = 0;
  };
  using Key = std::pair<std::uint32_t, std::uint16_t>;  // host, port

  bool Bind(MemorySocket* socket, std::uint32_t host, std::uint16_t& port, std::string& error);
  void Unbind(std::uint32_t host, std::uint16_t port);
  bool Send(std::uint32_t host, std::uint16_t port, const Address& to, const std::uint8_t* data, std::size_t size);
  int Receive(std::uint32_t host, std::uint16_t port, Address& from, std::uint8_t* buffer, std::size_t capacity);
  void Deliver(const Address& from, std::uint32_t fromHost, const Key& to, const std::uint8_t* data, std::size_t size,
               bool mayLose);
  const MemoryLink& LinkOf(std::uint32_t fromHost, std::uint32_t toHost) const;

  MemoryLink defaultLink_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, MemoryLink> links_;
  std::map<Key, Endpoint> endpoints_;
  std::function<bool(const MemoryDatagram&)> filter_;
  std::vector<MemoryDatagram>* sentLog_ = nullptr;
  std::mt19937 random_;
  std::uint64_t order_ = 0;
  std::uint64_t received_ = 0;
  std::uint16_t nextPort_ = 49152;
};

// A socket on one host of a memory network.
class MemorySocket final : public DatagramSocket {
 public:
  MemorySocket(MemoryNetwork& network, std::uint32_t host) : network_(network), host_(host) {}
  ~MemorySocket() override { Close(); }

  bool Open(std::uint16_t port, std::string& error) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  std::uint16_t Port() const override { return port_; }
  std::uint32_t BoundAddress() const override { return open_ ? host_ : 0; }
  bool SendTo(const Address& to, const std::uint8_t* data, std::size_t size) override;
  int ReceiveFrom(Address& from, std::uint8_t* buffer, std::size_t capacity) override;

 private:
  MemoryNetwork& network_;
  std::uint32_t host_;
  std::uint16_t port_ = 0;
  bool open_ = false;
};

}  // namespace Net
