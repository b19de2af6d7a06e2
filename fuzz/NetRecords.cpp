// A stream of DATA payloads (acknowledgements, reliable, unreliable and
// fragment records) from one connected client to its host, on the
// in-memory network, with messages the host sends it and flushes between
// them. Every message delivered is at most 8 MiB, the receive memory is
// counted right and within its limit, and every datagram a flush wrote is
// read back whole by the reader.
//
// An input is a run of chunks: a byte, then by its low three bits: 0-5 a
// DATA payload (two bytes of length, at most 2040, then the bytes after
// the token); 6 a reliable message from the host (two bytes: its size in
// 64-byte steps); 7 a step of the clock (one byte, in 10 ms) and a flush.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Port/Net/MemoryNetwork.h"
#include "Port/Net/Transport.h"
#include "Port/Net/Wire.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(NetRecords, 0)

namespace {

using Net::Address;
using Net::Bytes;

constexpr std::uint32_t kHostIp = Net::MakeAddress(10, 0, 0, 1);
constexpr std::uint32_t kClientIp = Net::MakeAddress(10, 0, 0, 2);
constexpr std::uint16_t kPort = 27015;

double g_now = 0;

struct Session {
  Net::MemoryNetwork network;
  std::vector<Net::MemoryDatagram> sent;
  Net::Transport host;
  Net::Transport client;
  int id = -1;
  Address clientAt;
  std::uint32_t token = 0;

  Session() {
    g_now = 1000;
    Net::SetClockForTest(&g_now);
    Net::SetLossForTest(0);
    host.UseMemoryNetwork(network, kHostIp);
    client.UseMemoryNetwork(network, kClientIp);
    std::string error;
    vkfuzz::Check(host.Listen(kPort, "Hub", 7, error), "the host listens");
    vkfuzz::Check(client.Connect({kHostIp, kPort}, "Ann", error), "the client connects");
    for (int i = 0; i < 10 && !(client.IsConnected() && !host.ConnectedPeerIds().empty()); ++i) {
      client.Update();
      host.Update();
      g_now += 0.01;
    }
    vkfuzz::Check(!host.ConnectedPeerIds().empty(), "the client joined");
    id = host.ConnectedPeerIds()[0];
    clientAt = {kClientIp, client.GamePort()};
    token = client.FindPeer(0)->token;
    // The client is not updated again: the input is its only voice.
    network.KeepSent(&sent);
  }
};

void CheckFlush(Session& s) {
  for (const Net::MemoryDatagram& d : s.sent) {
    if (d.bytes.size() < 3 || d.bytes[2] != Net::kData) continue;
    vkfuzz::Check(d.bytes.size() <= Net::kDataLimit, "a DATA datagram is at most 1200 bytes");
    Net::DataHeader header;
    vkfuzz::Check(Net::ReadDataHeader(d.bytes.data(), d.bytes.size(), header), "a flush's DATA is read");
    Net::RecordReader reader(d.bytes.data(), d.bytes.size());
    Net::Record record;
    while (reader.Next(record)) {
    }
    vkfuzz::Check(reader.AtEnd(), "every record a flush wrote is read back");
  }
  s.sent.clear();
}

void CheckEvents(Net::Transport& t) {
  Net::TransportEvent e;
  while (t.NextEvent(e)) vkfuzz::Check(e.data.size() <= Net::kMessageLimit, "a message is at most 8 MiB");
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  auto session = std::make_unique<Session>();
  Session& s = *session;
  std::size_t at = 0;
  int chunk = 0;
  while (at < size) {
    const std::uint8_t op = data[at++] & 7;
    if (op <= 5) {
      if (at + 2 > size) break;
      const std::size_t length = std::min<std::size_t>((data[at] | data[at + 1] << 8) % 2041, size - at - 2);
      at += 2;
      Bytes datagram{'V', 'K', Net::kData, static_cast<std::uint8_t>(s.token), static_cast<std::uint8_t>(s.token >> 8),
                     static_cast<std::uint8_t>(s.token >> 16), static_cast<std::uint8_t>(s.token >> 24)};
      datagram.insert(datagram.end(), data + at, data + at + length);
      at += length;
      const std::uint64_t received = s.network.Received();
      s.network.Inject(s.clientAt, {kHostIp, kPort}, datagram);
      s.host.Update();
      if (s.network.Received() > received) vkfuzz::Reached();
    } else if (op == 6) {
      if (at + 2 > size) break;
      const std::size_t bytes = std::min<std::size_t>((data[at] | data[at + 1] << 8) * 64u, 1u << 20);
      at += 2;
      const Bytes message(bytes, static_cast<std::uint8_t>(chunk));
      s.host.QueueMessage(s.id, true, message.data(), message.size());
    } else {
      if (at + 1 > size) break;
      g_now += data[at++] * 0.01;
      s.host.Update();
      s.host.Flush();
      CheckFlush(s);
    }
    ++chunk;
    vkfuzz::Check(s.host.ReceiveMemory() == s.host.CountReceiveMemory(), "the receive memory is counted right");
    vkfuzz::Check(s.host.ReceiveMemory() <= Net::kReceiveMemoryLimit, "the receive memory keeps within 64 MiB");
    if (chunk % 4 == 0) CheckEvents(s.host);
  }
  s.host.Flush();
  CheckFlush(s);
  CheckEvents(s.host);
  session.reset();
  Net::SetClockForTest(nullptr);
}

// A DATA payload chunk: the acknowledgement and the records.
struct Payload {
  Bytes bytes;
  Payload(std::uint16_t ack, std::uint32_t bits) {
    Bytes header;
    Net::WriteDataHeader(header, {0, ack, bits});
    bytes.assign(header.begin() + 7, header.end());
  }
  Payload& Reliable(std::uint16_t sequence, const Bytes& d) {
    Net::AppendReliableRecord(bytes, sequence, d.data(), d.size());
    return *this;
  }
  Payload& Fragment(std::uint16_t sequence, std::uint16_t index, std::uint16_t count, const Bytes& d) {
    Net::AppendFragmentRecord(bytes, sequence, index, count, d.data(), d.size());
    return *this;
  }
  Payload& Unreliable(const Bytes& d) {
    Net::AppendUnreliableRecord(bytes, d.data(), d.size());
    return *this;
  }
  void Into(Bytes& input) const {
    input.push_back(0);
    input.push_back(static_cast<std::uint8_t>(bytes.size()));
    input.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
    input.insert(input.end(), bytes.begin(), bytes.end());
  }
};

void Flush(Bytes& input, std::uint8_t tenMilliseconds) {
  input.push_back(7);
  input.push_back(tenMilliseconds);
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  const Bytes piece(1100, 'p');
  {
    Bytes input;
    Payload(0, 0).Reliable(0, {'a'}).Unreliable({'u'}).Into(input);
    Payload(0, 0).Reliable(2, {'c'}).Reliable(1, {'b'}).Into(input);
    Payload(0, 0).Fragment(3, 0, 3, piece).Into(input);
    Payload(0, 0).Fragment(5, 2, 3, {'!'}).Fragment(4, 1, 3, piece).Into(input);
    Flush(input, 2);
    seeds.Add("in order and held", input);
  }
  {
    Bytes input;
    input.insert(input.end(), {6, 40, 0});  // 2560 bytes to the client
    Flush(input, 1);
    Payload(1, 0).Into(input);
    Payload(3, 0b101).Into(input);
    Flush(input, 70);
    Payload(0xFFFF, 0xFFFFFFFF).Into(input);
    Flush(input, 100);
    seeds.Add("acknowledgements", input);
  }
  {
    Bytes input;
    Payload(0, 0).Fragment(0, 0, 1, piece).Fragment(1, 0, 7628, piece).Into(input);
    Payload(0, 0).Fragment(2, 0, 2, {'s'}).Reliable(3, {'w'}).Into(input);
    Payload(0, 0).Reliable(1024, {'f'}).Unreliable({}).Unreliable({}).Into(input);
    Payload(0, 0).Unreliable(Bytes(1184, 'u')).Into(input);
    Flush(input, 1);
    seeds.Add("bad fragments", input);
  }
}

}  // namespace
