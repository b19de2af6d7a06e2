// Transport events (joined, left, message) built from the input and handed
// to a hosting and to a joined session endpoint on the in-memory network,
// with frames between them. After each: the host relayed nothing to its
// sender or twice, everything it relayed or forwarded is the envelope it
// received and only when its from byte was the sender, the client sent
// nothing of its own, the players tables hold only ids 1 to 254 (and the
// client's host, 0) with clean names, and the event queues keep within
// their limits.
//
// An input is a run of chunks: a byte (bit 0: to the client instead of the
// host; bits 1-2: joined, left, message, or a frame of every game; bit 3:
// the reliable channel; bits 4-6 the peer on the host, of 1, 2, 3, 4, 7,
// 100, 200, 254), one byte of length and that many bytes: an envelope, or
// a name or reason, which is made as the transport makes it.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Port/Net/Endpoint.h"
#include "Port/Net/MemoryNetwork.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(NetEnvelopes, 0)

namespace {

using Net::Bytes;

constexpr std::uint32_t kHostIp = Net::MakeAddress(10, 0, 0, 1);
constexpr std::uint16_t kPort = 27015;
constexpr int kHostPeers[8] = {1, 2, 3, 4, 7, 100, 200, 254};

double g_now = 0;

struct QuietHooks final : Net::SyncHooks {
  void OnSessionStart() override {}
  void OnPeerJoined(int) override {}
  void OnPeerLeft(int) override {}
  void OnSessionEnd() override {}
  void Watchdog() override {}
  void Dispatch(int, int, const std::uint8_t*, std::size_t) override {}
  void RunAutoSync() override {}
};

struct World {
  QuietHooks hooks;
  Net::MemoryNetwork network;
  Net::Endpoint host{hooks};
  Net::Endpoint client{hooks};  // takes the input's events
  Net::Endpoint other{hooks};   // another player the host relays to
  std::vector<Net::Endpoint*> all{&host, &client, &other};

  World() {
    g_now = 1000;
    Net::SetClockForTest(&g_now);
    Net::SetLossForTest(0);
    host.GetTransport().UseMemoryNetwork(network, kHostIp);
    client.GetTransport().UseMemoryNetwork(network, Net::MakeAddress(10, 0, 1, 1));
    other.GetTransport().UseMemoryNetwork(network, Net::MakeAddress(10, 0, 1, 2));
    for (Net::Endpoint* e : all) e->SetAllowed(true);
    vkfuzz::Check(host.Host(kPort, "Hub", 7), "the host hosts");
    Join(client);
    Join(other);
  }
  ~World() {
    for (Net::Endpoint* e : all) e->Leave();
  }
  void Frame() {
    g_now += 0.02;
    for (Net::Endpoint* e : all) e->Poll();
    for (Net::Endpoint* e : all) e->Tick();
    for (Net::Endpoint* e : all) {
      Net::Event event;
      while (e->Events().Pop(event)) {
      }
    }
  }
  void Join(Net::Endpoint& e) {
    vkfuzz::Check(e.Join("10.0.0.1", kPort, "Player"), "a client joins");
    for (int i = 0; i < 50 && !(e.IsConnected() && host.Players().count(e.SelfId())); ++i) Frame();
    vkfuzz::Check(e.IsConnected(), "a client was taken in");
  }
};

// What a transport holds for one peer: its send queue's and unreliable queue's lengths.
struct Queued {
  std::size_t reliable = 0;
  std::size_t unreliable = 0;
};
Queued QueuedFor(const Net::Transport& t, int id) {
  const Net::Peer* p = t.FindPeer(id);
  return p ? Queued{p->channel.sendQueue.size(), p->channel.unreliableQueue.size()} : Queued{};
}

// The messages queued for a peer since `before`: each reliable one once,
// however many pieces it has.
std::vector<Bytes> NewMessages(const Net::Transport& t, int id, const Queued& before) {
  std::vector<Bytes> out;
  const Net::Peer* p = t.FindPeer(id);
  if (!p) return out;
  std::set<const Bytes*> seen;
  const auto& queue = p->channel.sendQueue;
  for (std::size_t i = before.reliable; i < queue.size(); ++i) {
    if (seen.insert(queue[i].message.get()).second) out.push_back(*queue[i].message);
  }
  const auto& unreliable = p->channel.unreliableQueue;
  for (std::size_t i = before.unreliable; i < unreliable.size(); ++i) out.push_back(unreliable[i]);
  return out;
}

bool Clean(const std::string& name) {
  return !name.empty() && name.size() <= Net::kNameLimit && Net::CleanWireText(name, Net::kNameLimit, "") == name;
}

void CheckTables(World& w) {
  for (const auto& [id, entry] : w.host.Players()) {
    vkfuzz::Check(id >= 1 && id <= 254, "the host's players are clients");
    vkfuzz::Check(Clean(entry.name), "the host's players have clean names");
  }
  for (const auto& [id, entry] : w.client.Players()) {
    vkfuzz::Check(id >= 0 && id <= 254 && id != w.client.SelfId(), "a client's players are the host and clients");
    vkfuzz::Check(Clean(entry.name), "a client's players have clean names");
  }
  for (Net::Endpoint* e : w.all) {
    vkfuzz::Check(e->Events().Size() <= Net::kEventLimit, "at most 4096 events wait");
    vkfuzz::Check(e->Events().DataBytes() <= Net::kEventByteLimit, "at most 64 MiB of events wait");
  }
}

void ToHost(World& w, Net::TransportEvent&& event) {
  const Net::Transport& t = w.host.GetTransport();
  const std::vector<int> peers = t.ConnectedPeerIds();
  std::vector<Queued> before;
  for (int id : peers) before.push_back(QueuedFor(t, id));
  const bool message = event.kind == Net::TransportEvent::kMessage;
  const Bytes envelope = event.data;
  const int sender = event.peer;
  w.host.HandleTransportEvent(std::move(event));
  vkfuzz::Reached();
  for (std::size_t i = 0; i < peers.size(); ++i) {
    const std::vector<Bytes> sent = NewMessages(t, peers[i], before[i]);
    if (!message) {
      for (const Bytes& m : sent) {
        vkfuzz::Check(m.size() >= 3 && m[1] == 0 && (m[0] == 1 || m[0] == 2), "the host announces players as itself");
      }
      continue;
    }
    vkfuzz::Check(sent.size() <= 1, "nothing is relayed twice");
    if (sent.empty()) continue;
    vkfuzz::Check(peers[i] != sender, "nothing goes back to its sender");
    vkfuzz::Check(sent[0] == envelope, "a relayed envelope is the one received");
    vkfuzz::Check(envelope.size() >= 3 && envelope[1] == sender, "only what a client writes as itself is relayed");
  }
}

void ToClient(World& w, Net::TransportEvent&& event) {
  const Net::Transport& t = w.client.GetTransport();
  const Queued before = QueuedFor(t, 0);
  w.client.HandleTransportEvent(std::move(event));
  vkfuzz::Reached();
  vkfuzz::Check(!w.client.IsActive() || NewMessages(t, 0, before).empty(), "a client relays nothing");
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  auto world = std::make_unique<World>();
  World& w = *world;
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::uint8_t control = data[at];
    const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
    Bytes bytes(data + at + 2, data + at + 2 + length);
    at += 2 + length;
    const int kind = control >> 1 & 3;
    if (kind == 3) {
      w.Frame();
      CheckTables(w);
      continue;
    }
    const bool toClient = control & 1;
    const bool reliable = control & 8;
    const int peer = toClient ? 0 : kHostPeers[control >> 4 & 7];
    if (toClient && !w.client.IsActive()) w.Join(w.client);
    Net::TransportEvent event{kind, peer, {}, static_cast<std::uint8_t>(reliable ? 1 : 0), {}};
    // Names and reasons as the transport gives them.
    if (kind == Net::TransportEvent::kJoined) {
      event.text = Net::CleanWireText(bytes.data(), bytes.size(), Net::kNameLimit, "player " + std::to_string(peer));
    } else if (kind == Net::TransportEvent::kLeft) {
      event.text = Net::CleanWireText(bytes.data(), bytes.size(), Net::kReasonLimit, "left");
    } else {
      event.data = std::move(bytes);
    }
    if (toClient) {
      ToClient(w, std::move(event));
    } else {
      ToHost(w, std::move(event));
    }
    CheckTables(w);
  }
  world.reset();
  Net::SetClockForTest(nullptr);
}

// One chunk of an input.
void Chunk(Bytes& input, bool toClient, int kind, bool reliable, int peerIndex, const Bytes& bytes) {
  input.push_back(static_cast<std::uint8_t>((toClient ? 1 : 0) | kind << 1 | (reliable ? 8 : 0) | peerIndex << 4));
  input.push_back(static_cast<std::uint8_t>(bytes.size()));
  input.insert(input.end(), bytes.begin(), bytes.end());
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  using Net::MakeEnvelope;
  {
    // The host's envelopes of kinds 0 to 3 at the client, a hostile name among them.
    Bytes input;
    Chunk(input, true, 2, true, 0, MakeEnvelope(1, 0, 255, Net::MakePlayerJoined(3, "Ann")));
    Chunk(input, true, 2, true, 0, MakeEnvelope(1, 0, 255, Net::MakePlayerJoined(255, "Mal\nnet: forged")));
    Chunk(input, true, 2, false, 0, MakeEnvelope(3, 0, 255, Net::MakePingTable({{2, 0.03f}, {3, 70.0f}})));
    Chunk(input, true, 2, false, 0, MakeEnvelope(3, 0, 255, Bytes{3, 2, 30, 0, 3, 1}));
    Chunk(input, true, 2, true, 0, MakeEnvelope(0, 2, 255, Bytes{0, 5, 'h', 'e', 'l', 'l', 'o', '!'}));
    Chunk(input, true, 2, true, 0, MakeEnvelope(2, 0, 255, Net::MakePlayerLeft(3, "kicked")));
    Chunk(input, true, 2, true, 0, MakeEnvelope(2, 0, 255, Bytes{0, 4, 'g', 'o'}));
    Chunk(input, true, 1, true, 0, Text("timed out"));
    Chunk(input, true, 2, true, 0, MakeEnvelope(0, 0, 1, Text("after")));
    seeds.Add("the host's kinds", input);
  }
  {
    // Clients' envelopes at the host: relayed, forwarded, forged and short.
    Bytes input;
    Chunk(input, false, 2, true, 0, MakeEnvelope(0, 1, 255, Text("to all")));
    Chunk(input, false, 2, false, 0, MakeEnvelope(0, 1, 2, Text("to two")));
    Chunk(input, false, 2, true, 1, MakeEnvelope(0, 1, 255, Text("as one")));
    Chunk(input, false, 2, true, 0, MakeEnvelope(0, 1, 1, Text("to myself")));
    Chunk(input, false, 2, true, 0, MakeEnvelope(1, 1, 255, Net::MakePlayerJoined(9, "Nine")));
    Chunk(input, false, 2, true, 1, MakeEnvelope(17, 2, 255, Bytes{'H', 0}));
    Chunk(input, false, 2, true, 0, Bytes{0, 1});
    Chunk(input, false, 3, false, 0, {});
    seeds.Add("the clients' envelopes", input);
  }
  {
    // Players come and go at the host.
    Bytes input;
    Chunk(input, false, 0, false, 2, Text("Three"));
    Chunk(input, false, 0, false, 7, Text("Last\x01"));
    Chunk(input, false, 2, true, 2, MakeEnvelope(0, 3, 254, Text("to the last")));
    Chunk(input, false, 1, false, 2, Text("left"));
    Chunk(input, false, 1, false, 7, Text(std::string(255, 'r')));
    Chunk(input, false, 3, false, 0, {});
    seeds.Add("players", input);
  }
}

}  // namespace
