/*
 * Carries datagrams between sockets within one process, with loss, delay and jitter set for each
 * direction between two hosts. Binding a socket creates its inbox; Send picks the receivers, and
 * Deliver files a copy under the time it falls due. Receive hands it over once Now() has reached
 * that time, so nothing arrives unless the clock moves on and the receiver polls. All random draws
 * share one seeded generator, so the order of calls affects which datagrams are lost.
 */
#include "Port/Net/MemoryNetwork.h"

namespace Net {

namespace {

constexpr std::size_t kSocketBufferBytes = 1 << 20;
// The most a UDP datagram over IPv4 can hold: 65535 less 20 bytes of IP header and 8 of UDP
// header.
constexpr std::size_t kLargestDatagram = 65507;

bool IsLoopback(std::uint32_t address) { return address >> 24 == 127; }

}  // namespace

MemoryNetwork::MemoryNetwork(std::uint32_t seed) : random_(seed) {}

MemoryNetwork::~MemoryNetwork() = default;

void MemoryNetwork::SetLink(std::uint32_t fromHost, std::uint32_t toHost, const MemoryLink& link) {
  links_[{fromHost, toHost}] = link;
}

const MemoryLink& MemoryNetwork::LinkOf(std::uint32_t fromHost, std::uint32_t toHost) const {
  const auto it = links_.find({fromHost, toHost});
  return it == links_.end() ? defaultLink_ : it->second;
}

std::size_t MemoryNetwork::Pending() const {
  std::size_t n = 0;
  for (const auto& [key, endpoint] : endpoints_) n += endpoint.inbox.size();
  return n;
}

bool MemoryNetwork::Bind(MemorySocket* socket, std::uint32_t host, std::uint16_t& port, std::string& error) {
  if (port == 0) {
    // As many tries as there are ports from 49152 to 65535. nextPort_ carries on between calls, so
    // a port just released is not handed out again at once.
    for (int tries = 0; tries < 16384; ++tries) {
      const std::uint16_t candidate = nextPort_;
      nextPort_ = nextPort_ == 65535 ? 49152 : static_cast<std::uint16_t>(nextPort_ + 1);
      if (!endpoints_.count({host, candidate})) {
        port = candidate;
        break;
      }
    }
    if (port == 0) {
      error = "no free UDP port";
      return false;
    }
  } else if (endpoints_.count({host, port})) {
    error = "UDP port " + std::to_string(port) + " is in use by another program";
    return false;
  }
  endpoints_[{host, port}].socket = socket;
  return true;
}

void MemoryNetwork::Unbind(std::uint32_t host, std::uint16_t port) { endpoints_.erase({host, port}); }

void MemoryNetwork::Deliver(const Address& from, std::uint32_t fromHost, const Key& to, const std::uint8_t* data,
                            std::size_t size, bool mayLose) {
  const auto it = endpoints_.find(to);
  if (it == endpoints_.end()) return;
  const MemoryLink& link = LinkOf(fromHost, to.first);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  if (mayLose && link.loss > 0 && unit(random_) < link.loss) return;
  const double at = Now() + link.delay + (link.jitter > 0 ? unit(random_) * link.jitter : 0.0);
  Endpoint& endpoint = it->second;
  // A full inbox drops the newcomer silently, and Send still returns true.
  if (endpoint.bytes + size > kSocketBufferBytes) return;
  endpoint.bytes += size;
  // Orders datagrams that fall due at the same time by sending; jitter can still make a later one
  // overtake.
  const std::uint64_t order = order_++;
  endpoint.inbox.emplace(std::make_pair(at, order), Waiting{at, order, from, Bytes(data, data + size)});
}

bool MemoryNetwork::Send(std::uint32_t host, std::uint16_t port, const Address& to, const std::uint8_t* data,
                         std::size_t size) {
  if (size > kLargestDatagram) return false;
  const Address from{host, port};
  if (sentLog_ || filter_) {
    MemoryDatagram sent{from, to, Bytes(data, data + size), Now()};
    // Logged before the filter is asked, so the log also holds what the filter drops. The sender
    // is told true either way.
    if (sentLog_) sentLog_->push_back(sent);
    if (filter_ && !filter_(sent)) return true;
  }
  if (to.address == kBroadcastAddress) {
    std::vector<Key> reached;
    for (const auto& [key, endpoint] : endpoints_) {
      // A broadcast reaches every endpoint bound to that port except the sender's own, and each
      // draws its own loss and delay.
      if (key.second == to.port && key != Key{host, port}) reached.push_back(key);
    }
    for (const Key& key : reached) Deliver(from, host, key, data, size, true);
  } else if (IsLoopback(to.address)) {
    // Loopback stays on the sending host, and the receiver sees the loopback address as its
    // source.
    Deliver(Address{kLoopbackAddress, port}, host, {host, to.port}, data, size, true);
  } else {
    Deliver(from, host, {to.address, to.port}, data, size, true);
  }
  return true;
}

// Passes by the log, the filter and random loss, but not the delay, jitter or inbox limit. The
// sender need not be bound.
bool MemoryNetwork::Inject(const Address& from, const Address& to, const std::uint8_t* data, std::size_t size) {
  if (!endpoints_.count({to.address, to.port})) return false;
  Deliver(from, from.address, {to.address, to.port}, data, size, false);
  return true;
}

int MemoryNetwork::Receive(std::uint32_t host, std::uint16_t port, Address& from, std::uint8_t* buffer,
                           std::size_t capacity) {
  const auto it = endpoints_.find({host, port});
  if (it == endpoints_.end() || it->second.inbox.empty()) return 0;
  Endpoint& endpoint = it->second;
  const auto first = endpoint.inbox.begin();
  // The inbox is sorted by due time, so if the first is not due, none is.
  if (first->second.at > Now()) return 0;
  const Waiting waiting = std::move(first->second);
  endpoint.inbox.erase(first);
  endpoint.bytes -= waiting.bytes.size();
  ++received_;
  // The datagram is already removed, so an unusable one is lost and cannot block the queue. One
  // that exactly fills the buffer is refused too: a capacity of 1500 takes at most 1499 bytes.
  if (waiting.bytes.empty() || waiting.bytes.size() >= capacity) return -1;
  std::copy(waiting.bytes.begin(), waiting.bytes.end(), buffer);
  from = waiting.from;
  return static_cast<int>(waiting.bytes.size());
}

bool MemorySocket::Open(std::uint16_t port, std::string& error) {
  // Closing first lets a socket reopen on its own port; if Bind then fails, it stays closed.
  Close();
  if (!network_.Bind(this, host_, port, error)) return false;
  port_ = port;
  open_ = true;
  return true;
}

void MemorySocket::Close() {
  // Unbinding erases the endpoint together with the datagrams still waiting in it.
  if (open_) network_.Unbind(host_, port_);
  open_ = false;
  port_ = 0;
}

bool MemorySocket::SendTo(const Address& to, const std::uint8_t* data, std::size_t size) {
  return open_ && network_.Send(host_, port_, to, data, size);
}

int MemorySocket::ReceiveFrom(Address& from, std::uint8_t* buffer, std::size_t capacity) {
  return open_ ? network_.Receive(host_, port_, from, buffer, capacity) : 0;
}

}  // namespace Net
