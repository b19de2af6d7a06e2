// Datagrams from eight made-up sources (0.0.0.0, 255.255.255.255 and the
// host's own address among them), with steps of the clock between them,
// for a hosting and a joining transport on the in-memory network. After
// each: no answer to an address without a player is larger than what it
// answers, the host keeps within its places, the receive memory within
// its limits, and every event's text is clean.
//
// An input is a run of chunks: a byte (bits 0-2 the source, bit 3 to the
// joining game instead of the host, bit 4 fill in the token or nonce the
// receiver expects of that source, bits 5-7 the step of the clock in
// 0.35 s), two bytes of length (at most 2100) and the datagram's bytes.
#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Port/Net/MemoryNetwork.h"
#include "Port/Net/Transport.h"
#include "Port/Net/Wire.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(NetDatagrams, 0)

namespace {

using Net::Address;
using Net::Bytes;

constexpr std::uint32_t kHostIp = Net::MakeAddress(10, 0, 0, 1);
constexpr std::uint32_t kJoinerIp = Net::MakeAddress(10, 0, 0, 9);
constexpr std::uint16_t kPort = 27015;
constexpr int kMaxClients = 3;
// Source 3 is the host the joining game connects to.
const Address kSources[8] = {
    {0, kPort},
    {Net::kBroadcastAddress, kPort},
    {kHostIp, kPort},
    {Net::MakeAddress(10, 0, 0, 3), kPort},
    {Net::MakeAddress(10, 0, 0, 4), 50000},
    {Net::MakeAddress(10, 0, 0, 5), 50001},
    {Net::kLoopbackAddress, kPort},
    {Net::MakeAddress(192, 168, 7, 7), 27016},
};

double g_now = 0;

struct World {
  Net::MemoryNetwork network;
  std::vector<Net::MemoryDatagram> sent;
  Net::Transport host;
  Net::Transport joiner;
  std::deque<double> answers;  // when answers to addresses without a player left

  World() {
    g_now = 1000;
    Net::SetClockForTest(&g_now);
    Net::SetLossForTest(0);
    network.KeepSent(&sent);
    host.UseMemoryNetwork(network, kHostIp);
    joiner.UseMemoryNetwork(network, kJoinerIp);
    std::string error;
    vkfuzz::Check(host.Listen(kPort, "Hub", kMaxClients, error), "the host listens");
    Join();
  }
  void Join() {
    std::string error;
    vkfuzz::Check(joiner.Connect(kSources[3], "Joiner", error), "the joiner connects");
  }
};

void Put32(Bytes& d, std::size_t at, std::uint32_t v) {
  if (d.size() < at + 4) return;
  for (int k = 0; k < 4; ++k) d[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

const Net::Peer* PeerAt(const Net::Transport& t, const Address& a) {
  for (int id = 0; id <= 254; ++id) {
    const Net::Peer* p = t.FindPeer(id);
    if (p && p->address == a) return p;
  }
  return nullptr;
}

std::vector<Address> PlayersOf(const Net::Transport& t) {
  std::vector<Address> out;
  for (int id : t.ConnectedPeerIds()) out.push_back(t.PeerAddress(id));
  return out;
}

bool Has(const std::vector<Address>& list, const Address& a) { return std::find(list.begin(), list.end(), a) != list.end(); }

void CheckEvents(Net::Transport& t) {
  Net::TransportEvent e;
  while (t.NextEvent(e)) {
    vkfuzz::Check(Net::CleanWireText(e.text, e.text.size(), "") == e.text, "an event's text is its cleaned form");
    vkfuzz::Check(e.data.size() <= Net::kMessageLimit, "a message is at most 8 MiB");
  }
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  auto world = std::make_unique<World>();
  World& w = *world;
  std::size_t at = 0;
  while (at + 3 <= size) {
    const std::uint8_t control = data[at];
    const std::size_t length = std::min<std::size_t>((data[at + 1] | data[at + 2] << 8) % 2101, size - at - 3);
    Bytes datagram(data + at + 3, data + at + 3 + length);
    at += 3 + length;
    const Address& from = kSources[control & 7];
    const bool toJoiner = control & 8;
    g_now += (control >> 5) * 0.35;
    if (!w.joiner.FindPeer(0)) w.Join();
    if ((control & 16) && datagram.size() > 2) {
      const std::uint8_t kind = datagram[2];
      const Net::Peer* peer = toJoiner ? w.joiner.FindPeer(0) : PeerAt(w.host, from);
      if (peer && kind >= Net::kData && kind <= Net::kLeave) Put32(datagram, 3, peer->token);
      if (peer && toJoiner && kind == Net::kAccept) Put32(datagram, 5, peer->nonce);
      if (peer && toJoiner && kind == Net::kReject) Put32(datagram, 3, peer->nonce);
    }
    const std::vector<Address> playersBefore = PlayersOf(w.host);
    const Address to = toJoiner ? Address{kJoinerIp, w.joiner.GamePort()} : Address{kHostIp, kPort};
    w.sent.clear();
    const std::uint64_t received = w.network.Received();
    w.network.Inject(from, to, datagram);
    w.host.Update();
    w.joiner.Update();
    w.host.Flush();
    w.joiner.Flush();
    if (w.network.Received() > received) vkfuzz::Reached();

    const std::vector<Address> playersAfter = PlayersOf(w.host);
    for (const Net::MemoryDatagram& d : w.sent) {
      vkfuzz::Check(d.to.address != 0 && d.to.address != Net::kBroadcastAddress && d.to.port != 0,
                    "nothing goes to a source that cannot be real");
      const std::uint8_t kind = d.bytes[2];
      const bool answer = kind == Net::kAccept || kind == Net::kReject || kind == Net::kReply;
      if (!answer || d.from.address != kHostIp || Has(playersBefore, d.to) || Has(playersAfter, d.to)) continue;
      vkfuzz::Check(d.to == from && !toJoiner, "an answer goes to the one who asked");
      vkfuzz::Check(d.bytes.size() <= datagram.size(), "an answer is no larger than its request");
      w.answers.push_back(g_now);
    }
    while (!w.answers.empty() && w.answers.front() <= g_now - 1) w.answers.pop_front();
    vkfuzz::Check(w.answers.size() <= 2 * Net::kAnswersASecond, "at most 64 answers leave in a second");
    vkfuzz::Check(w.host.ClientCount() <= kMaxClients, "the host keeps within its places");
    for (Net::Transport* t : {&w.host, &w.joiner}) {
      vkfuzz::Check(t->ReceiveMemory() == t->CountReceiveMemory(), "the receive memory is counted right");
      vkfuzz::Check(t->ReceiveMemory() <= Net::kReceiveMemoryLimit, "the receive memory keeps within 64 MiB");
      vkfuzz::Check(t->PendingEvents() <= Net::kPendingEventLimit, "at most 16,384 events wait");
      if (control & 0x80) CheckEvents(*t);  // else the events wait
    }
  }
  CheckEvents(w.host);
  CheckEvents(w.joiner);
  world.reset();
  Net::SetClockForTest(nullptr);
}

// One chunk of an input.
void Chunk(Bytes& input, int source, bool toJoiner, bool fill, int step, const Bytes& datagram) {
  input.push_back(static_cast<std::uint8_t>(source | (toJoiner ? 8 : 0) | (fill ? 16 : 0) | step << 5));
  input.push_back(static_cast<std::uint8_t>(datagram.size()));
  input.push_back(static_cast<std::uint8_t>(datagram.size() >> 8));
  input.insert(input.end(), datagram.begin(), datagram.end());
}

Bytes Data(std::uint16_t ack, const std::vector<std::pair<std::uint16_t, std::string>>& reliable,
           const std::string& unreliable) {
  Bytes d;
  Net::WriteDataHeader(d, {0, ack, 0});
  for (const auto& [sequence, text] : reliable) {
    Net::AppendReliableRecord(d, sequence, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  Net::AppendUnreliableRecord(d, reinterpret_cast<const std::uint8_t*>(unreliable.data()), unreliable.size());
  return d;
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  const Bytes connect = Net::WriteConnect({1, 77, "Ann"}, Net::kRequestPadding);
  const Bytes ping = Net::WritePing(Net::kPing, 0, 1234);
  {
    // A player joins, talks, pings and leaves; a second one is too old.
    Bytes input;
    Chunk(input, 4, false, false, 0, connect);
    Chunk(input, 4, false, true, 1, ping);
    Chunk(input, 4, false, true, 1, Data(0, {{0, "hello"}, {1, "again"}}, "now"));
    Chunk(input, 5, false, false, 0, Net::WriteConnect({2, 78, "Old"}, Net::kRequestPadding));
    Chunk(input, 5, false, false, 0, Net::WriteDiscover({1, 9}, Net::kRequestPadding));
    Chunk(input, 4, false, true, 7, Net::WriteLeave(0, "bye\nnow"));
    seeds.Add("a player's visit", input);
  }
  {
    // Forged sources and the host's own address.
    Bytes input;
    for (int source : {0, 1, 2, 6, 7}) Chunk(input, source, false, false, 0, connect);
    Chunk(input, 7, false, false, 0, Net::WriteDiscover({1, 9}));
    Chunk(input, 7, false, false, 0, Net::WriteConnect({1, 5, ""}));
    Chunk(input, 7, false, false, 0, Net::WriteConnect({1, 5, ""}, 17));
    seeds.Add("forged sources", input);
  }
  {
    // The joining game is accepted, gets data and is rejected no more.
    Bytes input;
    Chunk(input, 3, true, true, 0, Net::WriteAccept({1, 0, 0x1234, 5, "Host\xE2\x80\xAE"}));
    Chunk(input, 3, true, true, 1, Net::WritePing(Net::kPong, 0, 1000000));
    Bytes fragments;
    Net::WriteDataHeader(fragments, {0, 0, 0});
    const Bytes piece(1100, 'p');
    Net::AppendFragmentRecord(fragments, 0, 0, 2, piece.data(), piece.size());
    Net::AppendFragmentRecord(fragments, 1, 1, 2, piece.data(), 5);
    Chunk(input, 3, true, true, 0, fragments);
    Chunk(input, 3, true, true, 0, Net::WriteReject({0, 2, "the game is full"}));
    Chunk(input, 3, true, true, 2, Net::WriteLeave(0, ""));
    seeds.Add("joined", input);
  }
  {
    Bytes input;
    Chunk(input, 3, true, true, 0, Net::WriteReject({0, 2, "full\x01\x80"}));
    Chunk(input, 5, false, false, 0, Net::WriteReply({1, 1, 27015, 2, 8, "Den"}));
    seeds.Add("rejected", input);
  }
}

}  // namespace
