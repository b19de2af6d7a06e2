/*
 * Runs a UDP game session, either as a host with clients or as a client of one host, and also
 * searches for hosts on the local network. Update drains the sockets, and Dispatch hands each
 * datagram to a handler by its kind; what comes of it reaches the caller as events taken with
 * NextEvent. In the other direction QueueMessage puts messages into a peer's channel and Flush
 * packs them into datagrams, so a caller has to keep running both Update and Flush. Received bytes
 * still waiting are counted per peer and in total through ChangeMemory, and RoomFor decides from
 * these sums whether a record can be taken.
 */
#include "Port/Net/Transport.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Port/Net/MemoryNetwork.h"

namespace Net {

namespace {

// A CONNECT may be lost, so it is repeated until an answer comes; at this pace about 24 of them
// fit into kGiveUpAfter.
constexpr double kConnectEvery = 0.25;
constexpr double kGiveUpAfter = 6;  // a client waiting for its ACCEPT, a host for its client's first word
constexpr double kPingEvery = 0.5;
// Bounds one Drain, so that datagrams arriving as fast as they are read cannot keep Update from
// returning.
constexpr int kDrainLimit = 4096;
constexpr double kFoundGameAge = 10;
// Seconds. A longer round trip is thrown away as no real measurement, see SampleRoundTrip.
constexpr double kLongestSample = 10;
constexpr double kLongestWait = 3.0;
// The wait for a resend grows to at most 16 times the time-out before kLongestWait caps it.
constexpr int kDoublings = 4;
constexpr int kAckReach = 32;  // the acknowledgement bits' records beyond the acknowledged one
// Acknowledgements come while the receiver takes records: none for this
// many time-outs and records beyond the bits' reach may be lost too.
constexpr double kAcknowledgementsStop = 6;
constexpr int kMostSpeculativePieces = 64;
// A wait in seconds that no record reaches, so that a record given it is not sent again by time.
constexpr double kNever = 1e30;
// A flood's line: at most one in this many seconds, once this many CONNECTs
// of strangers or datagrams ignored (or one request not answered) came.
constexpr double kFloodLineEvery = 10;
constexpr unsigned long long kFloodCount = 100;
// Weight of one record in the running loss estimate: a lost one moves it 1/64 of the way to 1, one
// that arrived at the first sending moves it 1/64 of the way to 0.
constexpr double kLossEstimateStep = 1.0 / 64;
constexpr double kPlaceAfter = 1.0;  // an unconfirmed peer keeps its place from a newcomer this long
// Negative, so that it differs from a room of 0, which means an answer of just the least length.
constexpr long kNoAnswer = -1;
constexpr long kAnyRoom = LONG_MAX;

float g_loss = -1;  // not read yet

// Holds a loss fraction within 0 to 0.9, so that even the strongest test loss lets some datagrams
// through. NaN is asked for by name because it fails both comparisons and would otherwise be
// returned.
float HeldLoss(double value) {
  if (std::isnan(value) || value >= 0.9) return 0.9f;
  if (value <= 0) return 0;
  return static_cast<float>(value);
}

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Little-endian, read byte by byte, so the pointer needs no alignment. Each byte is widened to
// unsigned before its shift: as an int, a top byte of 0x80 or more would be shifted into the sign
// bit.
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// 0.0.0.0, 255.255.255.255, the multicast addresses and port 0 are never
// the source of a real datagram: nothing from them is read or answered.
bool IsBadSource(const Address& a) {
  // The first octet is in the top bits, so a top half-byte of 0xE covers first octets 224 to 239,
  // the multicast range.
  return a.address == 0 || a.address == kBroadcastAddress || (a.address >> 28) == 0xE || a.port == 0;
}

bool IsLoopback(std::uint32_t address) { return address >> 24 == 127; }

// Goes through 64 bits because converting a double too large for 32 bits is undefined. The result
// wraps after about 49.7 days, which is harmless where two stamps are subtracted as unsigned
// numbers.
std::uint32_t Milliseconds(double now) {
  return now <= 0 ? 0 : static_cast<std::uint32_t>(static_cast<std::uint64_t>(now * 1000.0));
}

// FNV-1a over the bytes, with the size mixed in at the end. It serves to recognise repeated
// datagrams, not to prove where they came from.
std::uint64_t Digest(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 1099511628211ull;
  }
  return h ^ size;
}

// Signed distance between two sequence numbers that wrap at 65536: 2 is 4 ahead of 65534, and
// 65534 is -4 ahead of 2. The sign is right as long as the two are less than 32768 apart.
std::int16_t Ahead(std::uint16_t sequence, std::uint16_t from) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(sequence - from));
}

// The capacity a reassembly buffer grows to for `needed` bytes of a message
// of `count` pieces: doubling, never beyond what the message can hold.
std::size_t GrownCapacity(std::size_t capacity, std::size_t needed, std::uint16_t count) {
  // With pieces of P bytes, a capacity of 2P and 3P needed, a message of 10 pieces grows to 4P,
  // but one of 3 pieces just to 3P. A need beyond the message's own maximum is still returned in
  // full, so the result is at least what was asked for.
  if (needed <= capacity) return capacity;
  const std::size_t most = std::min<std::size_t>(static_cast<std::size_t>(count) * kPieceSize, kMessageLimit);
  return std::max(needed, std::min(std::max(capacity * 2, needed), most));
}

}  // namespace

// The environment is read at the first call and the result kept, zero included; a negative g_loss
// marks that this has still to happen. Text that doesn't start with a number means no loss.
float LossFraction() {
  if (g_loss < 0) {
    float fraction = 0;
    if (const char* text = std::getenv("VELDRAKKEN_NET_LOSS")) {
      char* end = nullptr;
      const double value = std::strtod(text, &end);
      if (end != text) fraction = HeldLoss(value);
    }
    g_loss = fraction;
    if (fraction > 0) {
      std::fprintf(stderr, "net: test mode: dropping %.0f %% of the outgoing datagrams\n",
                   static_cast<double>(fraction) * 100.0);
    }
  }
  return g_loss;
}

// A negative fraction makes the next LossFraction read the environment again.
void SetLossForTest(float fraction) { g_loss = fraction < 0 ? -1 : HeldLoss(fraction); }

// --- The transport ----------------------------------------------------------

Transport::Transport()
    : gameSocket_(std::make_unique<UdpSocket>()), discoverySocket_(std::make_unique<UdpSocket>()) {}

// Close comes first because its LEAVE datagrams need the game socket still open.
Transport::~Transport() {
  Close("shutdown");
  gameSocket_->Close();
  discoverySocket_->Close();
}

// Replaces both sockets without ending a session, so it belongs before Listen, Connect or
// StartDiscovery: peers already present would stay behind while the socket they used is gone.
void Transport::UseMemoryNetwork(MemoryNetwork& network, std::uint32_t host) {
  gameSocket_ = std::make_unique<MemorySocket>(network, host);
  discoverySocket_ = std::make_unique<MemorySocket>(network, host);
}

// The pointer holds until RemovePeer erases this peer. Adding others does not move it, since the
// map holds peers through unique_ptr.
Peer* Transport::FindPeerMutable(int id) {
  const auto it = peers_.find(id);
  return it == peers_.end() ? nullptr : it->second.get();
}

const Peer* Transport::FindPeer(int id) const {
  const auto it = peers_.find(id);
  return it == peers_.end() ? nullptr : it->second.get();
}

Address Transport::PeerAddress(int id) const {
  const Peer* peer = FindPeer(id);
  return peer ? peer->address : Address{};
}

std::vector<int> Transport::ConnectedPeerIds() const {
  std::vector<int> ids;
  for (const auto& [id, peer] : peers_) {
    if (Live(*peer)) ids.push_back(id);
  }
  return ids;
}

// Counts places held for clients that have not spoken yet too, unlike ConnectedPeerIds.
int Transport::ClientCount() const { return hosting_ ? static_cast<int>(peers_.size()) : 0; }

// A host counts as connected as soon as its game socket is open, even without clients; a client
// needs the ACCEPT of peer 0.
bool Transport::IsConnected() const {
  if (!gameSocket_->IsOpen()) return false;
  if (hosting_) return true;
  const Peer* host = FindPeer(0);
  return host && host->connected;
}

bool Transport::HasConfirmedPeerAt(const Address& address) const {
  for (const auto& [id, peer] : peers_) {
    if (peer->address == address && Live(*peer)) return true;
  }
  return false;
}

// A bound address of 0 names no single address of this machine, so then just loopback with the
// game's own port is recognised.
bool Transport::IsOwnGameSocket(const Address& sender) const {
  if (!gameSocket_->IsOpen() || sender.port != gameSocket_->Port()) return false;
  const std::uint32_t bound = gameSocket_->BoundAddress();
  return IsLoopback(sender.address) || (bound != 0 && sender.address == bound);
}

namespace {

// What is left of a reserve. The min keeps the unsigned subtraction from wrapping once a peer has
// used more than its reserve: 100 reserved and 130 used give 0.
std::size_t Unused(std::size_t reserve, std::size_t used) { return reserve - std::min(reserve, used); }

}  // namespace

// The peer's id must be free: assigning over an existing peer would destroy it while its reserves
// stayed in the sums. The serial tells this peer from an earlier one that had the same id, which
// NextEvent relies on. A new peer has used nothing, so its reserves are added whole.
Peer& Transport::AddPeer(std::unique_ptr<Peer> peer) {
  Peer& added = *peer;
  added.serial = nextSerial_++;
  unusedReserves_ += kMemoryReserve;
  unusedEventReserves_ += kEventReserve;
  peers_[added.id] = std::move(peer);
  return added;
}

// Removes a peer without a LEAVE or an event; callers that need either see to it themselves.
// References and pointers to the peer are dead afterwards.
void Transport::RemovePeer(int id) {
  const auto it = peers_.find(id);
  if (it == peers_.end()) return;
  Peer& peer = *it->second;
  Channel& channel = peer.channel;
  // Its pending events stay, in the transport's part, and its traffic in
  // the session's.
  ChangeMemory(peer, -static_cast<std::ptrdiff_t>(channel.heldBytes + channel.reassembly.capacity()), 0);
  // Kept here so that the session's totals do not fall when a peer goes.
  departed_.bytesSent += channel.traffic.bytesSent;
  departed_.bytesReceived += channel.traffic.bytesReceived;
  departed_.datagramsSent += channel.traffic.datagramsSent;
  departed_.datagramsReceived += channel.traffic.datagramsReceived;
  departed_.resends += channel.traffic.resends;
  // Must follow the ChangeMemory above, which has just altered receiveBytes and with it the peer's
  // part in the sum. What is subtracted now is exactly the part still in it.
  unusedReserves_ -= Unused(kMemoryReserve, channel.receiveBytes);
  unusedEventReserves_ -= Unused(kEventReserve, channel.pendingEvents);
  peers_.erase(it);
}

// Every change of a peer's bytes or pending events goes through here, so that three sums agree:
// the peer's own, the total, and the unused reserves of all peers. The peer's unused part is taken
// out, the values change, and the new part goes back in. With a reserve of 100, going from 80 to
// 130 bytes lowers the unused sum by 20.
void Transport::ChangeMemory(Peer& peer, std::ptrdiff_t bytes, int events) {
  Channel& c = peer.channel;
  unusedReserves_ -= Unused(kMemoryReserve, c.receiveBytes);
  unusedEventReserves_ -= Unused(kEventReserve, c.pendingEvents);
  c.receiveBytes = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(c.receiveBytes) + bytes);
  c.pendingEvents = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(c.pendingEvents) + events);
  unusedReserves_ += Unused(kMemoryReserve, c.receiveBytes);
  unusedEventReserves_ += Unused(kEventReserve, c.pendingEvents);
  receiveMemory_ = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(receiveMemory_) + bytes);
}

// Counts the data's capacity and not its size, as that is the memory held; NextEvent gives back
// the same figure, since moving the event keeps its buffer. Without a peer the bytes go into the
// total alone.
void Transport::PushEvent(TransportEvent&& event, Peer* from) {
  if (from) {
    event.origin = from->serial;
    ChangeMemory(*from, static_cast<std::ptrdiff_t>(event.data.capacity()), 1);
  } else {
    receiveMemory_ += event.data.capacity();
  }
  events_.push_back(std::move(event));
}

bool Transport::NextEvent(TransportEvent& event) {
  if (events_.empty()) return false;
  event = std::move(events_.front());
  events_.pop_front();
  const auto held = static_cast<std::ptrdiff_t>(event.data.capacity());
  Peer* from = event.origin ? FindPeerMutable(event.peer) : nullptr;
  // The id may have passed to a newcomer since, who must not be credited with bytes it was not
  // charged for. When the event's own peer is gone, RemovePeer has left those bytes in the total,
  // so just the total shrinks.
  if (from && from->serial == event.origin) {
    ChangeMemory(*from, -held, -1);
  } else {
    receiveMemory_ -= static_cast<std::size_t>(held);
  }
  return true;
}

// Recounts everything from the containers, as a check on the running sums that ChangeMemory keeps.
// It goes through all events once per peer, so its cost grows with peers times events.
std::size_t Transport::CountReceiveMemory() const {
  std::size_t total = 0;
  for (const auto& [id, peer] : peers_) {
    std::size_t own = peer->channel.reassembly.capacity();
    std::size_t events = 0;
    for (const auto& [sequence, record] : peer->channel.held) own += record.data.size();
    for (const TransportEvent& event : events_) {
      if (event.origin == peer->serial) {
        own += event.data.capacity();
        ++events;
      }
    }
    // A part kept wrong counts as none, so that the sums differ.
    if (own != peer->channel.receiveBytes || events != peer->channel.pendingEvents) return SIZE_MAX;
  }
  // Here all events count, also those without a peer and those of peers that have left.
  for (const TransportEvent& event : events_) total += event.data.capacity();
  for (const auto& [id, peer] : peers_) {
    for (const auto& [sequence, record] : peer->channel.held) total += record.data.size();
    total += peer->channel.reassembly.capacity();
  }
  return total;
}

// --- Sessions ---------------------------------------------------------------

void Transport::BeginSession() {
  // Called once the new game socket is open: after a failed Open the counters still show the
  // session that ended.
  traffic_ = TrafficCounters{};
  departed_ = TrafficCounters{};
}

// Whatever session was running ends first, so it is gone even when the port can't be opened and
// false is returned.
bool Transport::Listen(std::uint16_t port, const std::string& name, int maxClients, std::string& error) {
  Close("restart");
  if (!gameSocket_->Open(port, error)) return false;
  BeginSession();
  // With the game socket open, searches go out and their replies come in through that one.
  discoverySocket_->Close();
  hosting_ = true;
  selfId_ = 0;
  playerName_ = CleanPlayerName(name, "host");
  // Ids travel in one byte and 0 is the host, which leaves 1 to 254 for clients. A wish for 300
  // becomes 254, and 0 becomes 1.
  maxClients_ = std::clamp(maxClients, 1, 254);
  advertisedName_ = playerName_;
  return true;
}

// Success means just that the attempt has begun. Update sends the CONNECTs, and the outcome comes
// later as an event: kJoined for peer 0 when accepted, kLeft with a reason when rejected or not
// answered.
bool Transport::Connect(const Address& host, const std::string& name, std::string& error) {
  Close("restart");
  if (!gameSocket_->Open(0, error)) return false;
  BeginSession();
  discoverySocket_->Close();
  hosting_ = false;
  // Not known until the ACCEPT brings the id the host chose.
  selfId_ = -1;
  playerName_ = CleanPlayerName(name, "player");
  auto peer = std::make_unique<Peer>();
  peer->id = 0;
  peer->address = host;
  // Stays the same for all CONNECTs of this attempt. The host knows a repeat by it, and TakeAccept
  // and TakeReject ignore answers that carry another one.
  peer->nonce = RandomToken();
  peer->created = peer->lastHeard = Now();
  AddPeer(std::move(peer));
  return true;
}

// No kLeft events are made for the peers removed here, and events already waiting stay for
// NextEvent. The LEAVEs must go before the peers and the socket do.
void Transport::Close(const std::string& reason) {
  if (gameSocket_->IsOpen()) {
    for (auto& [id, peer] : peers_) {
      if (!Live(*peer)) continue;
      // Nobody acknowledges a LEAVE, and this side won't be there to repeat it; when all three are
      // lost, the other side has to wait for its time-out.
      for (int i = 0; i < 3; ++i) SendLeave(*peer, reason);
    }
  }
  while (!peers_.empty()) RemovePeer(peers_.begin()->first);
  gameSocket_->Close();
  hosting_ = false;
  selfId_ = -1;
}

// A peer still unconfirmed gets no LEAVE, and on a host its removal makes no event either.
void Transport::Kick(int id, const std::string& reason) {
  Peer* peer = FindPeerMutable(id);
  if (!peer) return;
  if (Live(*peer)) {
    for (int i = 0; i < 3; ++i) SendLeave(*peer, reason);
  }
  DropPeer(id, reason, true);
}

// The reason must not refer to a string inside the peer, which is destroyed before the event
// copies it.
void Transport::DropPeer(int id, const std::string& reason, bool notify) {
  const Peer* peer = FindPeer(id);
  if (!peer) return;
  // Read before RemovePeer, after which the pointer is dead.
  const bool wasLive = Live(*peer);
  RemovePeer(id);
  // A client is told even when it was never connected, as that is how a failed attempt is
  // reported. A host reports just players whose kJoined it had announced.
  if (!hosting_) {
    selfId_ = -1;
    if (notify) PushEvent(TransportEvent{TransportEvent::kLeft, id, reason, 0, {}});
  } else if (notify && wasLive) {
    PushEvent(TransportEvent{TransportEvent::kLeft, id, reason, 0, {}});
  }
}

// The sockets are drained before any time-out is judged, so that datagrams which waited during a
// long pause between two calls still count as heard.
void Transport::Update() {
  const double now = Now();
  if (gameSocket_->IsOpen()) Drain(*gameSocket_, false);
  if (discoverySocket_->IsOpen()) Drain(*discoverySocket_, true);
  SayFlood(now);
  if (peers_.empty()) {
    // Called without peers too, so that the first interval of a later peer is not measured from
    // long ago.
    UpdateRates(now);
    return;
  }
  struct Noted {
    int id;
    std::string reason;
    bool quietly;
  };
  // Peers to remove are noted by id and removed after the loop, since erasing them here would
  // break the iteration over peers_.
  std::vector<Noted> noted;
  for (auto& [id, peerPointer] : peers_) {
    Peer& peer = *peerPointer;
    if (peer.connected && !peer.confirmed) {
      // A place held for a client that never spoke from its address.
      if (now - peer.created > kGiveUpAfter) noted.push_back({id, {}, true});
      continue;
    }
    if (peer.connected) {
      // A peer can still be heard and yet take nothing. The front of the queue is the oldest
      // record not acknowledged, so when even that one has waited longer than the time-out, the
      // connection counts as dead.
      const std::deque<SendEntry>& queue = peer.channel.sendQueue;
      const bool unacknowledged = !queue.empty() && queue.front().sendCount > 0 &&
                                  now - queue.front().firstSent > static_cast<double>(timeout_);
      if (now - peer.lastHeard > static_cast<double>(timeout_) || unacknowledged) {
        noted.push_back({id, "timed out", false});
        continue;
      }
      if (peer.lastPingSent < 0 || now - peer.lastPingSent >= kPingEvery) {
        // The stamp is this side's own clock, and the peer sends it back unchanged, so the two
        // clocks need not agree.
        const std::uint32_t ms = Milliseconds(now);
        const std::uint8_t stamp[4] = {static_cast<std::uint8_t>(ms), static_cast<std::uint8_t>(ms >> 8),
                                       static_cast<std::uint8_t>(ms >> 16), static_cast<std::uint8_t>(ms >> 24)};
        SendControl(peer, kPing, stamp, sizeof stamp);
        peer.lastPingSent = now;
      }
      // Records held back while the receive memory was full.
      if (peer.channel.held.count(peer.channel.nextExpected)) DeliverHeld(peer);
      // A message whose pieces stopped coming, which would hold its memory
      // for as long as the connection lasts.
      Channel& channel = peer.channel;
      if (channel.piecesExpected != 0 && now - channel.lastPiece > kReassemblyTimeout) {
        char line[128];
        std::snprintf(line, sizeof line, "net: peer %d: message of %u pieces dropped at piece %u: none came for %.0f s\n",
                      id, static_cast<unsigned>(channel.piecesExpected), static_cast<unsigned>(channel.piecesReceived),
                      kReassemblyTimeout);
        PeerLog(id, line);
        // Pieces that still come afterwards are refused by DeliverRecord, because no message is
        // expected any more until a piece 0 begins one.
        ClearReassembly(peer);
      }
    } else if (now - peer.created > kGiveUpAfter) {
      noted.push_back({id, "no answer from " + FormatAddress(peer.address), false});
    } else if (peer.lastConnectSent < 0 || now - peer.lastConnectSent >= kConnectEvery) {
      // Padded because a host gives a stranger no answer longer than the request, see AnswerRoom.
      const Bytes connect = WriteConnect(ConnectDatagram{kProtocolVersion, peer.nonce, playerName_}, kRequestPadding);
      SendDatagram(peer.address, connect.data(), connect.size(), &peer);
      peer.lastConnectSent = now;
    }
  }
  for (const Noted& n : noted) {
    // Looked up anew by id, since the removals in this loop destroy peers.
    Peer* peer = FindPeerMutable(n.id);
    if (!peer) continue;
    if (n.quietly) {
      RemovePeer(n.id);
      continue;
    }
    if (Live(*peer)) SendLeave(*peer, n.reason);
    DropPeer(n.id, n.reason, true);
  }
  UpdateRates(now);
}

// Counts gather while a line was said less than kFloodLineEvery ago. If 250 datagrams are ignored
// within a second, the line comes at once; those of the next ten seconds are summed into a single
// second line.
void Transport::SayFlood(double now) {
  // Starts the period at the first call, and again when the clock has gone back.
  if (flood_.since < 0 || now < flood_.since) flood_.since = now;
  // One request left unanswered is enough, as it means that the limit of answers in a second was
  // reached.
  const bool flooded = flood_.unanswered > 0 || flood_.connects >= kFloodCount || flood_.ignored >= kFloodCount;
  const bool said = flood_.lastLine >= 0 && now >= flood_.lastLine && now - flood_.lastLine < kFloodLineEvery;
  if (flooded && !said) {
    std::fprintf(stderr,
                 "net: a flood of datagrams in %.1f s: CONNECTs from addresses without a player %llu, requests "
                 "unanswered %llu, datagrams ignored %llu\n",
                 now - flood_.since, flood_.connects, flood_.unanswered, flood_.ignored);
    flood_ = Flood{0, 0, 0, now, now};
  } else if (!flooded && now - flood_.since >= kFloodLineEvery) {
    // Stray datagrams over a long time are no flood.
    flood_ = Flood{0, 0, 0, now, flood_.lastLine};
  }
}

// --- Receiving --------------------------------------------------------------

void Transport::Drain(DatagramSocket& socket, bool repliesOnly) {
  std::uint8_t buffer[kReceiveBuffer];
  for (int i = 0; i < kDrainLimit; ++i) {
    Address from;
    // A result of 0 ends the loop, while a negative one costs just this round: what is waiting
    // behind it is still read.
    const int size = socket.ReceiveFrom(from, buffer, sizeof buffer);
    if (size == 0) break;
    if (size < 0) {
      ++flood_.ignored;
      continue;
    }
    const auto length = static_cast<std::size_t>(size);
    // IsDatagram must come first, since it vouches for the length before the kind in byte 2 is
    // read. The discovery socket belongs to no session, so anything but a reply is ignored there.
    if (!IsDatagram(buffer, length) || (repliesOnly && buffer[2] != kReply)) {
      ++flood_.ignored;
      continue;
    }
    Dispatch(from, buffer, length);
  }
}

void Transport::Dispatch(const Address& sender, const std::uint8_t* data, std::size_t size) {
  if (IsBadSource(sender)) {
    ++flood_.ignored;
    return;
  }
  const double now = Now();
  // The kinds named here work without a connection; all others, unknown ones included, must carry
  // the token of a known peer and go to TakeTokenDatagram.
  switch (data[2]) {
    case kConnect:
      // A host that would be its own client.
      if (IsOwnGameSocket(sender)) return;
      AnswerConnect(sender, data, size, now);
      return;
    case kAccept: TakeAccept(sender, data, size, now); return;
    case kReject: TakeReject(sender, data, size); return;
    case kDiscover: AnswerDiscover(sender, data, size); return;
    case kReply: TakeReply(sender, data, size, now); return;
    default: TakeTokenDatagram(sender, data, size, now); return;
  }
}

// A datagram belongs to a peer just when both its source address and its token match. On a host,
// the first such datagram is also what turns a held place into a player.
void Transport::TakeTokenDatagram(const Address& sender, const std::uint8_t* data, std::size_t size, double now) {
  std::uint32_t token = 0;
  if (!ReadToken(data, size, token)) return;
  // With two peers at one address (a client joining again), the one whose token it carries.
  Peer* peer = nullptr;
  for (auto& [id, p] : peers_) {
    if (p->address == sender && p->connected && p->token == token) {
      peer = p.get();
      break;
    }
  }
  if (!peer) {
    ++flood_.ignored;
    return;
  }
  const std::uint8_t kind = data[2];
  // A CONNECT does not show that its sender can receive at that address. The token went there in
  // the ACCEPT, so a datagram carrying it does. On a client, TakeAccept has confirmed the host
  // already.
  if (!peer->confirmed) {
    // No kJoined was announced for this peer, so it goes without an event.
    if (kind == kLeave) {
      RemovePeer(peer->id);
      return;
    }
    // Its client speaks from the address: the player has joined, and an
    // earlier connection of the same address gives way.
    peer->confirmed = true;
    // The ids are collected first because DropPeer erases from the map being walked.
    std::vector<int> earlier;
    for (const auto& [id, p] : peers_) {
      if (p.get() != peer && p->address == sender && Live(*p)) earlier.push_back(id);
    }
    // The kLeft of the earlier connection is queued ahead of the new kJoined, so the caller sees
    // the player leave before it joins again.
    for (int id : earlier) DropPeer(id, "joined again", true);
    PushEvent(TransportEvent{TransportEvent::kJoined, peer->id, peer->name, 0, {}});
  }
  peer->channel.traffic.bytesReceived += size;
  ++peer->channel.traffic.datagramsReceived;
  // Any datagram with the right token counts as a sign of life, even one of an unknown kind.
  peer->lastHeard = now;
  switch (kind) {
    case kData: HandleData(*peer, data, size, now); break;
    case kPing:
      // Three bytes of mark and kind, four of token and four of stamp make 11.
      if (size >= 11) SendControl(*peer, kPong, data + kTokenHeaderSize, 4);
      break;
    case kPong:
      if (size >= 11) {
        const std::uint32_t echo = Get32(data + kTokenHeaderSize);
        // The unsigned difference survives the wrap of the millisecond clock: 5 now against an
        // echo of 4294967290 gives 11 ms. An echo later than now gives millions of seconds
        // instead, which SampleRoundTrip throws away.
        SampleRoundTrip(peer->channel, static_cast<double>(Milliseconds(now) - echo) / 1000.0);
      }
      break;
    case kLeave: {
      std::string reason;
      ReadLeave(data, size, token, reason);
      // Destroys the peer, so nothing after the switch may use it.
      DropPeer(peer->id, CleanWireText(reason, kReasonLimit, "left"), true);
      break;
    }
    default: break;
  }
}

// Decides whether a request may be answered, and returns how many bytes the answer may have beyond
// its least length. A stranger's request must be at least as long as the least answer: one of 200
// bytes with a least answer of 60 leaves a room of 140. Each answer granted to a stranger counts
// against the limit, so it is to be called once, just before sending.
long Transport::AnswerRoom(const Address& to, std::size_t requestSize, std::size_t leastAnswer, double now) {
  if (HasConfirmedPeerAt(to)) return kAnyRoom;
  if (requestSize < leastAnswer) {
    ++flood_.ignored;
    return kNoAnswer;
  }
  // The second begins with the first request after the previous one ran out, or anew when the
  // clock has gone back.
  if (answerSecond_ < 0 || now - answerSecond_ >= 1 || now < answerSecond_) {
    answerSecond_ = now;
    answersThisSecond_ = 0;
  }
  // One limit for all strangers together. Confirmed players have returned above and do not use it
  // up.
  if (answersThisSecond_ >= kAnswersASecond) {
    ++flood_.unanswered;
    return kNoAnswer;
  }
  ++answersThisSecond_;
  return static_cast<long>(requestSize - leastAnswer);
}

// Checks in turn the version, whether this is a repeat of a known attempt, and whether there is a
// place. No peer is added or removed until AnswerRoom has allowed the ACCEPT, so a CONNECT that
// can't be answered changes no places.
void Transport::AnswerConnect(const Address& sender, const std::uint8_t* data, std::size_t size, double now) {
  // The sender has no channel of its own yet, so the session's counters take it.
  traffic_.bytesReceived += size;
  ++traffic_.datagramsReceived;
  if (!hosting_) return;
  if (!HasConfirmedPeerAt(sender)) ++flood_.connects;
  ConnectDatagram connect;
  if (!ReadConnect(data, size, connect)) return;
  if (connect.version != kProtocolVersion) {
    const long room = AnswerRoom(sender, size, LeastLength(kReject), now);
    if (room != kNoAnswer) {
      SendReject(sender, connect.nonce, kRejectVersion,
                 "network protocol " + std::to_string(connect.version) + ", the host has " +
                     std::to_string(kProtocolVersion),
                 room);
    }
    return;
  }
  Peer* same = nullptr;     // this attempt's peer: its ACCEPT was lost
  bool earlier = false;     // a player's connection from this address, which the new one replaces once confirmed
  int waiting = -1;         // another attempt from this address not confirmed yet, which this one replaces
  for (auto& [id, peer] : peers_) {
    if (peer->address != sender) continue;
    if (peer->nonce == connect.nonce) {
      if (!same) same = peer.get();
    } else if (Live(*peer)) {
      earlier = true;
    } else {
      waiting = id;
    }
  }
  if (same) {
    // This does not prolong the place: Update measures an unconfirmed peer by its creation, which
    // repeated CONNECTs leave alone.
    same->lastHeard = now;
    const long room = AnswerRoom(sender, size, LeastLength(kAccept), now);
    if (room != kNoAnswer) SendAccept(*same, room);
    return;
  }
  // The waiting attempt's id counts as free, since that peer is removed before the id is used. A
  // result of 0 means none is free, 0 being the host.
  auto lowestFreeId = [&] {
    for (int id = 1; id <= 254; ++id) {
      if (!peers_.count(id) || id == waiting) return id;
    }
    return 0;
  };
  // The peers this newcomer will replace do not count against it. With 4 places and 4 peers, one
  // of them the same player's earlier connection, others is 3 and the CONNECT is taken. Until the
  // new one is confirmed, peers_ may therefore hold more than maxClients_.
  const int others = ClientCount() - (earlier ? 1 : 0) - (waiting >= 0 ? 1 : 0);
  int victim = -1;
  if (others >= maxClients_ || lowestFreeId() == 0) {
    // The oldest place held for a client that has not spoken goes to the newcomer.
    double oldest = now - kPlaceAfter;
    for (const auto& [id, peer] : peers_) {
      // Ends with the longest-held place, as oldest moves back with each find: of places made 3, 2
      // and 0.5 seconds ago the first is given up, and the last is spared in any case.
      if (id != waiting && !peer->confirmed && peer->created <= oldest) {
        oldest = peer->created;
        victim = id;
      }
    }
    if (victim < 0) {
      // Full of players: said. Full of places held less than a second for
      // clients that have not spoken yet: no answer, and the newcomer's next
      // CONNECT finds out whether they were players.
      const int players = static_cast<int>(ConnectedPeerIds().size()) - (earlier ? 1 : 0);
      if (players < maxClients_) return;
      const long room = AnswerRoom(sender, size, LeastLength(kReject), now);
      if (room != kNoAnswer) SendReject(sender, connect.nonce, kRejectFull, "the game is full", room);
      return;
    }
  }
  // Asked before the removals below, so that no place is given up for a newcomer who can't be
  // answered.
  const long room = AnswerRoom(sender, size, LeastLength(kAccept), now);
  if (room == kNoAnswer) return;
  // Both removals come before the id is chosen, so that their ids are free again. Neither peer was
  // announced as a player, so no event is due.
  if (waiting >= 0) RemovePeer(waiting);
  if (victim >= 0) RemovePeer(victim);
  const int id = lowestFreeId();
  auto peer = std::make_unique<Peer>();
  peer->id = id;
  peer->name = CleanWireText(connect.name, kNameLimit, "player " + std::to_string(id));
  peer->address = sender;
  peer->nonce = connect.nonce;
  peer->token = RandomToken();
  // Connected, but not confirmed: the place is held until a datagram with the new token arrives
  // from this address.
  peer->connected = true;
  peer->created = peer->lastHeard = now;
  Peer& made = AddPeer(std::move(peer));
  // A lost ACCEPT is not repeated by time. The client's next CONNECT carries the same nonce and
  // draws it again.
  SendAccept(made, room);
}

// The room must come from AnswerRoom with kNoAnswer already sorted out, as -1 would turn into a
// huge size in the cast.
void Transport::SendAccept(Peer& peer, long room) {
  const AcceptDatagram accept{kProtocolVersion, peer.nonce, peer.token, static_cast<std::uint8_t>(peer.id),
                              playerName_};
  const Bytes bytes = WriteAccept(accept, static_cast<std::size_t>(room));
  SendDatagram(peer.address, bytes.data(), bytes.size(), &peer);
}

void Transport::SendReject(const Address& to, std::uint32_t nonce, std::uint8_t code, const std::string& reason,
                           long room) {
  const Bytes bytes = WriteReject(RejectDatagram{nonce, code, reason}, static_cast<std::size_t>(room));
  SendDatagram(to, bytes.data(), bytes.size(), nullptr);
}

void Transport::TakeAccept(const Address& sender, const std::uint8_t* data, std::size_t size, double now) {
  if (hosting_) return;
  Peer* host = FindPeerMutable(0);
  // A second ACCEPT, drawn by a repeated CONNECT, ends here as well, so kJoined is announced once.
  if (!host || host->address != sender || host->connected) return;
  AcceptDatagram accept;
  if (!ReadAccept(data, size, accept)) return;
  // The nonce ties the answer to this attempt. The id has to be in the range a host gives out, and
  // a token of 0 is refused.
  if (accept.nonce != host->nonce || accept.peerId < 1 || accept.peerId > 254 ||
      accept.version != kProtocolVersion || accept.token == 0) {
    return;
  }
  // The answer brought back the nonce sent to the host's address, so the host needs no further
  // confirmation. The host, though, announces this client just when a datagram with the token
  // reaches it, and the pings in Update provide one.
  host->connected = true;
  host->confirmed = true;
  host->channel.traffic.bytesReceived += size;
  ++host->channel.traffic.datagramsReceived;
  host->token = accept.token;
  host->name = CleanWireText(accept.name, kNameLimit, "host");
  host->lastHeard = now;
  selfId_ = accept.peerId;
  PushEvent(TransportEvent{TransportEvent::kJoined, 0, host->name, 0, {}});
}

// Counts during the attempt alone: once connected, a host ends the connection with a LEAVE. The
// caller gets the rejection as a kLeft event.
void Transport::TakeReject(const Address& sender, const std::uint8_t* data, std::size_t size) {
  if (hosting_) return;
  const Peer* host = FindPeer(0);
  if (!host || host->address != sender || host->connected) return;
  RejectDatagram reject;
  if (!ReadReject(data, size, reject) || reject.nonce != host->nonce) return;
  DropPeer(0, "rejected: " + CleanWireText(reject.reason, kReasonLimit, ""), true);
}

// Builds the seven bytes that TakeTokenDatagram matches, mark, kind and little-endian token, and
// puts the payload behind them.
void Transport::SendControl(Peer& peer, std::uint8_t kind, const std::uint8_t* payload, std::size_t size) {
  Bytes bytes{'V', 'K', kind, static_cast<std::uint8_t>(peer.token), static_cast<std::uint8_t>(peer.token >> 8),
              static_cast<std::uint8_t>(peer.token >> 16), static_cast<std::uint8_t>(peer.token >> 24)};
  bytes.insert(bytes.end(), payload, payload + size);
  SendDatagram(peer.address, bytes.data(), bytes.size(), &peer);
}

void Transport::SendLeave(Peer& peer, const std::string& reason) {
  const Bytes bytes = WriteLeave(peer.token, reason);
  SendDatagram(peer.address, bytes.data(), bytes.size(), &peer);
}

// Keeps a running mean and a running deviation, from which FlushPeer makes its time-out. A first
// sample of 0.1 s gives 0.1 and 0.05, so a time-out of 0.1 + 4 * 0.05 = 0.3 s. A second of 0.2 s
// gives 0.1125 and 0.0625.
void Transport::SampleRoundTrip(Channel& channel, double seconds) {
  if (seconds > kLongestSample) return;
  const auto s = static_cast<float>(seconds);
  if (!channel.roundTripSampled) {
    channel.smoothedRoundTrip = s;
    channel.roundTripVariation = s / 2;
    channel.roundTripSampled = true;
    return;
  }
  // The deviation is taken from the mean before this sample, so it must be updated first.
  channel.roundTripVariation = 0.75f * channel.roundTripVariation + 0.25f * std::fabs(channel.smoothedRoundTrip - s);
  channel.smoothedRoundTrip = 0.875f * channel.smoothedRoundTrip + 0.125f * s;
}

// --- Discovery --------------------------------------------------------------

void Transport::StartDiscovery(std::uint16_t port) {
  // A socket of its own is opened just when there is none to send from: SendDatagram prefers the
  // open game socket, and replies return to the socket that asked.
  if (!gameSocket_->IsOpen() && !discoverySocket_->IsOpen()) {
    std::string error;
    if (!discoverySocket_->Open(0, error)) {
      std::fprintf(stderr, "net: discovery: %s\n", error.c_str());
      return;
    }
  }
  const double now = Now();
  // Games not heard from lately are dropped here and not as time passes, so the list keeps them
  // until the next search.
  std::erase_if(foundGames_, [&](const FoundGame& game) { return now - game.lastSeen > kFoundGameAge; });
  // A new nonce for each search, so that late replies to an earlier one are ignored.
  discoveryNonce_ = RandomToken();
  const Bytes discover = WriteDiscover(DiscoverDatagram{kProtocolVersion, discoveryNonce_}, kRequestPadding);
  SendDatagram(Address{kBroadcastAddress, port}, discover.data(), discover.size(), nullptr);
  // Reaches a game on this machine even where the broadcast does not come back to it.
  SendDatagram(Address{kLoopbackAddress, port}, discover.data(), discover.size(), nullptr);
}

void Transport::AnswerDiscover(const Address& sender, const std::uint8_t* data, std::size_t size) {
  traffic_.bytesReceived += size;
  ++traffic_.datagramsReceived;
  DiscoverDatagram discover;
  // Tested before AnswerRoom, so that requests which get no answer anyway do not use up the
  // second's answers.
  if (!ReadDiscover(data, size, discover) || !hosting_ || discover.version != kProtocolVersion) return;
  const long room = AnswerRoom(sender, size, LeastLength(kReply), Now());
  if (room == kNoAnswer) return;
  // The host plays too and has no peer of its own, hence the 1 added here and to maxClients_. With
  // at most 254 clients the latter is at most 255 and fits its byte.
  const int players = static_cast<int>(ConnectedPeerIds().size()) + 1;
  const ReplyDatagram reply{kProtocolVersion,
                            discover.nonce,
                            gameSocket_->Port(),
                            static_cast<std::uint8_t>(std::min(players, 255)),
                            static_cast<std::uint8_t>(std::min(maxClients_ + 1, 255)),
                            advertisedName_};
  const Bytes bytes = WriteReply(reply, static_cast<std::size_t>(room));
  SendDatagram(sender, bytes.data(), bytes.size(), nullptr);
}

void Transport::TakeReply(const Address& sender, const std::uint8_t* data, std::size_t size, double now) {
  traffic_.bytesReceived += size;
  ++traffic_.datagramsReceived;
  ReplyDatagram reply;
  if (!ReadReply(data, size, reply)) return;
  // A nonce of 0 means that no search has been made, so a reply carrying 0 must not match it.
  if (reply.version != kProtocolVersion || discoveryNonce_ == 0 || reply.nonce != discoveryNonce_) return;
  // The game is listed at the address the reply came from, but with the port the reply names.
  const Address at{sender.address, reply.gamePort};
  const bool loopback = IsLoopback(sender.address);
  // A game of this machine answers on loopback and from the machine's
  // network address: one game can hold a port here, and a game heard both
  // ways under one name and port is one.
  auto findGame = [&](auto&& match) {
    return std::find_if(foundGames_.begin(), foundGames_.end(), match);
  };
  // A loopback reply also finds the network entry it was merged with earlier, since that entry is
  // marked local. Otherwise each new loopback reply would add the game again.
  auto entry = loopback ? findGame([&](const FoundGame& g) { return g.local && g.address.port == at.port; })
                        : findGame([&](const FoundGame& g) { return g.address == at; });
  if (entry == foundGames_.end()) {
    if (foundGames_.size() >= kFoundGameLimit) return;
    foundGames_.push_back(FoundGame{at, {}, 0, 0, now, loopback});
    // The iterator from before is invalid after push_back and is taken anew.
    entry = foundGames_.end() - 1;
  }
  entry->name = CleanWireText(reply.name, kNameLimit, "host");
  entry->players = reply.players;
  entry->maxPlayers = reply.maxPlayers;
  entry->lastSeen = now;
  const Address key = entry->address;
  const std::string name = entry->name;
  // The other half of the same game has the same port and name, with one of the two on loopback
  // and the other not. A network entry already marked local has had its half and is passed over.
  const auto twin = findGame([&](const FoundGame& g) {
    return g.address != key && g.address.port == key.port && g.name == name &&
           (IsLoopback(key.address) ? !g.local && !IsLoopback(g.address.address) : IsLoopback(g.address.address));
  });
  if (twin == foundGames_.end()) return;
  // The entry at the network address stays, in its place.
  const auto loopbackOne = IsLoopback(key.address) ? entry : twin;
  const auto networkOne = IsLoopback(key.address) ? twin : entry;
  // From now on loopback replies for this port update this entry.
  networkOne->local = true;
  if (loopbackOne->lastSeen > networkOne->lastSeen) {
    networkOne->players = loopbackOne->players;
    networkOne->maxPlayers = loopbackOne->maxPlayers;
    networkOne->lastSeen = loopbackOne->lastSeen;
  }
  // Comes last, because erasing invalidates both iterators.
  foundGames_.erase(loopbackOne);
}

// --- Sending ----------------------------------------------------------------

void Transport::SendDatagram(const Address& to, const std::uint8_t* data, std::size_t size, Peer* peer) {
  // In test mode a chosen datagram vanishes here, uncounted and without a word to the caller, just
  // as if the network had lost it.
  const float loss = LossFraction();
  if (loss > 0) {
    float r = static_cast<float>(static_cast<double>(Generator()()) * (1.0 / 4294967296.0));
    // The conversion to float can round the largest values up to 1, which would leave the range
    // from 0 to below 1.
    if (r >= 1.0f) r = 0.99999994f;
    if (loss > r) return;
  }
  DatagramSocket& socket = gameSocket_->IsOpen() ? *gameSocket_ : *discoverySocket_;
  if (!socket.SendTo(to, data, size)) return;
  // Datagrams to peers count in their own channel, all others in the session's counters;
  // TotalTraffic adds the two, so nothing is counted twice.
  TrafficCounters& counters = peer ? peer->channel.traffic : traffic_;
  counters.bytesSent += size;
  ++counters.datagramsSent;
}

// Copies the message into the peer's queue; it leaves with the next Flush at the earliest. False
// means that nothing was queued, and the refusal, where asked for, says why.
bool Transport::QueueMessage(int id, bool reliable, const std::uint8_t* data, std::size_t size,
                             std::string* refusal) {
  Peer* peer = FindPeerMutable(id);
  if (!peer || !Live(*peer)) {
    if (refusal) *refusal = "not connected";
    return false;
  }
  if (!reliable) {
    Channel& channel = peer->channel;
    // An unreliable message is not split into pieces, so its limit is separate from the one for
    // reliable messages.
    if (size > kUnreliableLimit) {
      if (refusal) *refusal = "too large";
      return false;
    }
    // The record header is counted in, so many tiny messages can't outgrow the limit by their
    // headers.
    if (channel.unreliableBytes + kUnreliableRecordHeader + size > kUnreliableQueueBytes) {
      if (refusal) *refusal = "queue full";
      return false;
    }
    channel.unreliableQueue.emplace_back(data, data + size);
    channel.unreliableBytes += kUnreliableRecordHeader + size;
    return true;
  }
  if (size > kMessageLimit) {
    if (refusal) *refusal = "too large";
    return false;
  }
  return QueueReliable(*peer, std::make_shared<const Bytes>(data, data + size), refusal);
}

// Returns how many peers took the message. When several refuse, the refusal holds the reason of
// the last one. For reliable messages all queues share one copy of the bytes.
int Transport::QueueMessageToPeers(const std::vector<int>& ids, bool reliable, const std::uint8_t* data,
                                   std::size_t size, std::string* refusal) {
  int taken = 0;
  if (!reliable || size > kMessageLimit) {
    for (int id : ids) taken += QueueMessage(id, reliable, data, size, refusal) ? 1 : 0;
    return taken;
  }
  std::shared_ptr<const Bytes> message;
  for (int id : ids) {
    Peer* peer = FindPeerMutable(id);
    if (!peer || !Live(*peer)) {
      if (refusal) *refusal = "not connected";
      continue;
    }
    // Copied when the first connected peer turns up, so that a call without one copies nothing.
    if (!message) message = std::make_shared<const Bytes>(data, data + size);
    taken += QueueReliable(*peer, message, refusal) ? 1 : 0;
  }
  return taken;
}

// Takes the whole message or nothing: room for all its pieces is checked before the first is
// queued, as the receiver could not finish a message cut short. Callers have checked the size
// against kMessageLimit.
bool Transport::QueueReliable(Peer& peer, const std::shared_ptr<const Bytes>& message, std::string* refusal) {
  Channel& channel = peer.channel;
  const std::size_t size = message->size();
  // Rounds up: one byte more than two full pieces makes 3. An empty message still takes one
  // record, with a length of 0.
  const std::size_t pieces = size <= kPieceSize ? 1 : (size + kPieceSize - 1) / kPieceSize;
  if (channel.sendQueue.size() + pieces > kSendQueueEntries || channel.queuedBytes + size > kSendQueueBytes) {
    if (refusal) *refusal = "queue full";
    return false;
  }
  for (std::size_t i = 0; i < pieces; ++i) {
    SendEntry entry;
    entry.sequence = channel.nextSendSequence++;
    entry.message = message;
    if (pieces == 1) {
      entry.recordKind = kReliableRecord;
      entry.length = static_cast<std::uint16_t>(size);
    } else {
      entry.recordKind = kFragmentRecord;
      entry.pieceIndex = static_cast<std::uint16_t>(i);
      entry.pieceCount = static_cast<std::uint16_t>(pieces);
      entry.offset = static_cast<std::uint32_t>(i * kPieceSize);
      // Full pieces except for the last, which takes the rest: a message of two and a half pieces
      // ends with one of half the size.
      entry.length = static_cast<std::uint16_t>(std::min(kPieceSize, size - i * kPieceSize));
    }
    channel.sendQueue.push_back(std::move(entry));
  }
  // Headers are left out, and HandleData takes off each entry's length, so the lengths of all
  // pieces add up to what is added here.
  channel.queuedBytes += size;
  return true;
}

void Transport::Flush() {
  const double now = Now();
  for (auto& [id, peer] : peers_) {
    // Peers still connecting have no use for data, so their queues are left alone.
    if (Live(*peer)) FlushPeer(*peer, now);
  }
}

namespace {

// The pieces of a message beyond the bits' reach that go once more before
// anything is known of them. The first of them still missing will stop the
// acknowledgement for a round trip once the missing ones below it are in,
// and at a loss rate p one is missing in about every 1/p; the more are
// lost, the fewer go unasked, as each would more likely have arrived.
int SpeculativePieces(const Channel& channel) {
  // At an estimated loss of 0.1 this is 15 - 3 = 12 pieces, at 0.5 it is 0. The floor of 0.001
  // prevents a division by zero, and without loss the limit of 64 holds.
  const double pieces = std::ceil(1.5 / std::max(channel.lossEstimate, 0.001)) - 3;
  return static_cast<int>(std::clamp(pieces, 0.0, static_cast<double>(kMostSpeculativePieces)));
}

}  // namespace

// Gives the seconds since an entry's last sending after which it goes again. The more the
// acknowledgements tell of a record, the shorter the wait; a record nothing is known of falls
// through to the doubling at the end. The entry must have been sent at least once, as the shift
// below would be negative otherwise.
double Transport::ResendWait(const Channel& channel, const SendEntry& entry, double rto, double now) const {
  const auto roundTrip = static_cast<double>(channel.smoothedRoundTrip);
  // Before the first acknowledgement this is -1, which passes by both cases that read the bits.
  const int ahead = channel.acknowledgementSeen ? Ahead(entry.sequence, channel.lastAck) : -1;
  // Missing where the receiver holds a later one: lost.
  if (ahead >= 0 && ahead <= kAckReach && channel.acknowledgementShowsLater &&
      Ahead(channel.highestShownHeld, entry.sequence) > 0) {
    // One round trip since the last sending, so that a record just sent again has time to be
    // acknowledged before it goes once more.
    return roundTrip;
  }
  // Beyond the bits' reach nothing is known of a record. While a missing
  // one holds the acknowledgement back and the receiver goes on
  // acknowledging, most such records are held there: a piece of a large
  // message is not taken for lost (only the first few beyond the reach go
  // once more, after a round trip), and waits for the acknowledgement to
  // come near it even when the acknowledgements stop (the one they stopped
  // at goes again, below). A small message's record goes again after a
  // round trip all the same: its few bytes keep the messages' delay short.
  // With nothing shown held the acknowledgement is not held back, and a
  // record beyond its reach is most likely still on its way.
  if (ahead > kAckReach && channel.acknowledgementShowsLater) {
    const bool acknowledging = now - channel.lastAcknowledgement < kAcknowledgementsStop * rto;
    if (entry.recordKind == kFragmentRecord) {
      const bool speculative = acknowledging && entry.sendCount == 1 && ahead <= kAckReach + SpeculativePieces(channel);
      return speculative ? roundTrip : kNever;
    }
    if (acknowledging) return roundTrip;
  }
  // The peer acknowledged something since: no reason to wait longer.
  if (entry.lastSent < channel.lastNewAcknowledgement) return rto;
  // With an rto of 0.3 s the waits are 0.3, 0.6, 1.2 and 2.4 s, and then 3 s, where the cap takes
  // the place of 4.8.
  const int doublings = std::min(entry.sendCount - 1, kDoublings);
  return std::min(rto * static_cast<double>(1 << doublings), kLongestWait);
}

// Sends what is due to one peer: reliable records first, within the window and the budget, then
// all unreliable messages. Each datagram carries the acknowledgement, so a bare one is needed just
// when nothing else goes.
void Transport::FlushPeer(Peer& peer, double now) {
  Channel& channel = peer.channel;
  std::uint32_t bits = 0;
  for (std::uint32_t j = 0; j < 32; ++j) {
    // Bit j stands for the record j + 1 after nextExpected. With 10 expected and 11 and 13 held,
    // the bits are 101 in binary. The cast lets the sum wrap as sequence numbers do.
    if (channel.held.count(static_cast<std::uint16_t>(channel.nextExpected + 1 + j))) bits |= 1u << j;
  }
  Bytes buffer;
  buffer.reserve(kDataLimit);
  WriteDataHeader(buffer, DataHeader{peer.token, channel.nextExpected, bits});
  bool sentAny = false;
  auto send = [&] {
    SendDatagram(peer.address, buffer.data(), buffer.size(), &peer);
    sentAny = true;
    // Cut back to the header, which is the same for all datagrams of this flush, so that the next
    // one starts with it.
    buffer.resize(kDataHeaderSize);
  };
  const double rto = std::clamp(static_cast<double>(channel.smoothedRoundTrip + 4 * channel.roundTripVariation), 0.1,
                                1.5);
  if (!channel.sendQueue.empty()) {
    const std::uint16_t base = channel.sendQueue.front().sequence;
    std::size_t budget = kFlushBudget;
    for (SendEntry& entry : channel.sendQueue) {
      if (entry.acknowledged) continue;
      // The receiver refuses records this far beyond the one it expects, see TakeRecord, so
      // sending them would be wasted.
      if (static_cast<std::uint16_t>(entry.sequence - base) >= kWindow) break;
      // The second copy promised by the last flush goes now, whatever the wait would say.
      if (entry.repeatDue) {
        entry.repeatDue = false;
      } else if (entry.sendCount > 0) {
        if (now - entry.lastSent < ResendWait(channel, entry, rto, now)) continue;
        const int ahead = Ahead(entry.sequence, channel.lastAck);
        const bool shownMissing = channel.acknowledgementSeen && ahead >= 0 && ahead <= kAckReach &&
                                  channel.acknowledgementShowsLater &&
                                  Ahead(channel.highestShownHeld, entry.sequence) > 0;
        // A record sent several times counts as lost once, or one stubborn record would drive the
        // estimate up.
        if (shownMissing && !entry.countedLost) {
          entry.countedLost = true;
          channel.lossEstimate += (1 - channel.lossEstimate) * kLossEstimateStep;
        }
        // A small message's record sent again while the receiver
        // acknowledges goes twice, in two datagrams: a second loss would
        // cost the messages behind it another round trip.
        if (entry.recordKind == kReliableRecord && channel.acknowledgementSeen &&
            (shownMissing || (ahead > kAckReach && now - channel.lastAcknowledgement < kAcknowledgementsStop * rto))) {
          entry.repeatDue = true;
        }
      } else if (channel.bytesInFlight != 0 && channel.bytesInFlight + entry.length > kInFlightLimit) {
        // New records stop here, and so do all behind this one, since they are first sent in
        // order. With nothing in flight one record goes regardless of its length, or the queue
        // could stand still.
        break;
      }
      const bool fragment = entry.recordKind == kFragmentRecord;
      const std::size_t recordSize = entry.length + (fragment ? kFragmentRecordHeader : kReliableRecordHeader);
      if (buffer.size() + recordSize > kDataLimit) send();
      if (fragment) {
        AppendFragmentRecord(buffer, entry.sequence, entry.pieceIndex, entry.pieceCount, entry.Data(), entry.length);
      } else {
        AppendReliableRecord(buffer, entry.sequence, entry.Data(), entry.length);
      }
      // Bytes count as in flight from the first sending until the acknowledgement, so a resend
      // must not add them again.
      if (entry.sendCount > 0) {
        ++channel.traffic.resends;
      } else {
        channel.bytesInFlight += entry.length;
        entry.firstSent = now;
      }
      ++entry.sendCount;
      entry.lastSent = now;
      // Tested after the record went into the buffer, so a flush always gets at least one due
      // record through; it also keeps the unsigned budget from wrapping.
      if (recordSize >= budget) break;
      budget -= recordSize;
    }
  }
  // These are not held back by the budget, and nothing of them is kept after this flush.
  for (const Bytes& message : channel.unreliableQueue) {
    if (buffer.size() + kUnreliableRecordHeader + message.size() > kDataLimit) send();
    AppendUnreliableRecord(buffer, message.data(), message.size());
  }
  channel.unreliableQueue.clear();
  channel.unreliableBytes = 0;
  // A bare acknowledgement goes once more in the next flush: when one is
  // lost, its sender would take what it had shown arrived for lost.
  const bool due = channel.acknowledgementDue || channel.acknowledgementRepeat;
  // The header alone is worth sending just when an acknowledgement is due and no datagram of this
  // flush has carried it.
  if (buffer.size() > kDataHeaderSize || (due && !sentAny)) send();
  // An acknowledgement due in one flush sets the repeat for the next, which clears it again unless
  // new records came meanwhile. This has to read the due flag before it is cleared.
  channel.acknowledgementRepeat = channel.acknowledgementDue;
  channel.acknowledgementDue = false;
}

// First takes the acknowledgement for what this side sent, then the records of the other side. The
// records must come in the order they were written, since pieces of a message depend on it.
void Transport::HandleData(Peer& peer, const std::uint8_t* datagram, std::size_t size, double now) {
  if (size < kDataHeaderSize) return;
  Channel& channel = peer.channel;
  const std::uint16_t ack = Get16(datagram + 7);
  const std::uint32_t bits = Get32(datagram + 9);
  // An acknowledgement covers records sent at least once, within the window.
  bool covered = false;
  if (!channel.sendQueue.empty()) {
    const std::uint16_t base = channel.sendQueue.front().sequence;
    for (SendEntry& entry : channel.sendQueue) {
      // Records are first sent in queue order, so nothing behind an unsent one can have been
      // acknowledged.
      if (entry.sendCount == 0 || static_cast<std::uint16_t>(entry.sequence - base) >= kWindow) break;
      if (entry.acknowledged) continue;
      const std::int16_t d = Ahead(entry.sequence, ack);
      // The acknowledged number is the one the receiver expects next, so all before it have
      // arrived and it has not. With ack 10 and bits 101 in binary, 9 and earlier, 11 and 13 are
      // covered, while 10 and 12 are still missing.
      if (d < 0 || (d >= 1 && d <= kAckReach && (bits >> (d - 1) & 1u))) {
        // Arrival at the first sending is what lowers the loss estimate; after a resend nobody can
        // tell which copy arrived.
        if (entry.sendCount == 1) channel.lossEstimate *= 1 - kLossEstimateStep;
        entry.acknowledged = true;
        channel.bytesInFlight -= std::min<std::uint64_t>(channel.bytesInFlight, entry.length);
        covered = true;
      }
    }
    // Records acknowledged further back stay until all before them are, so the front remains the
    // oldest one missing and the window starts there.
    while (!channel.sendQueue.empty() && channel.sendQueue.front().acknowledged) {
      channel.queuedBytes -= channel.sendQueue.front().length;
      channel.sendQueue.pop_front();
    }
  }
  if (covered) channel.lastNewAcknowledgement = now;
  // An acknowledgement older than the newest one taken (reordered on the
  // way) tells nothing new.
  if (!channel.acknowledgementSeen || Ahead(ack, channel.lastAck) >= 0) {
    channel.acknowledgementSeen = true;
    channel.lastAck = ack;
    channel.lastAcknowledgement = now;
    channel.acknowledgementShowsLater = bits != 0;
    // The highest bit set names the latest record held: with ack 10 and bits 101 in binary the
    // width is 3, so it is 13. Anything missing before that was overtaken and is taken for lost.
    if (bits) channel.highestShownHeld = static_cast<std::uint16_t>(ack + std::bit_width(bits));
  }

  // A datagram taken before (the network repeated it, or someone replays
  // it) delivers none of its unreliable records again.
  const std::uint64_t digest = Digest(datagram + kTokenHeaderSize, size - kTokenHeaderSize);
  const bool repeated =
      std::find(channel.recentData.begin(), channel.recentData.begin() + static_cast<std::ptrdiff_t>(channel.recentDataCount),
                digest) != channel.recentData.begin() + static_cast<std::ptrdiff_t>(channel.recentDataCount);
  // A ring of digests: once it is full, the newest takes the place of the oldest.
  if (!repeated) {
    channel.recentData[channel.recentDataNext] = digest;
    channel.recentDataNext = (channel.recentDataNext + 1) % channel.recentData.size();
    channel.recentDataCount = std::min(channel.recentDataCount + 1, channel.recentData.size());
  }

  RecordReader reader(datagram, size);
  Record record;
  while (reader.Next(record)) {
    // Reliable records are handed on even from a repeated datagram. Their sequence numbers sort
    // out duplicates, and the sender may need the acknowledgement again. An unreliable message
    // without room is dropped without a log line.
    if (record.kind != kUnreliableRecord) {
      TakeRecord(peer, record);
    } else if (!repeated && RoomFor(record.size, 1, peer, false)) {
      PushEvent(TransportEvent{TransportEvent::kMessage, peer.id, {}, 0, Bytes(record.data, record.data + record.size)},
                &peer);
    }
  }
}

// Two tests must pass. The peer stays within an equal share of the limits, so with a limit of 1000
// bytes and 4 peers it may hold 250, unless the least share is higher. And the total stays within
// the limit with the other peers' unused reserves left free, so a busy peer can't use up what a
// quiet one will need.
bool Transport::RoomFor(std::size_t bytes, std::size_t events, Peer& peer, bool say) {
  const Channel& c = peer.channel;
  const std::size_t peers = std::max<std::size_t>(peers_.size(), 1);
  const std::size_t share = std::max(kReceiveMemoryLimit / peers, kLeastMemoryShare);
  const std::size_t eventShare = std::max(kPendingEventLimit / peers, kLeastEventShare);
  const bool withinShare = c.receiveBytes + bytes <= share && c.pendingEvents + events <= eventShare;
  // The others' unused reserves stay free; this peer's own is its to use.
  const std::size_t reserved = unusedReserves_ - Unused(kMemoryReserve, c.receiveBytes);
  // The sum covers all peers, so this peer's own unused part is taken out: it need not keep a
  // reserve free from itself.
  const std::size_t reservedEvents = unusedEventReserves_ - Unused(kEventReserve, c.pendingEvents);
  const bool withinLimit = receiveMemory_ + bytes + reserved <= kReceiveMemoryLimit &&
                           events_.size() + events + reservedEvents <= kPendingEventLimit;
  if (withinShare && withinLimit) return true;
  const double now = Now();
  // One line a second for all peers together, since a waiting sender repeats its records and each
  // would bring a line.
  if (say && (lastMemoryLine_ < 0 || now - lastMemoryLine_ >= 1 || now < lastMemoryLine_)) {
    if (!withinShare) {
      std::fprintf(stderr, "net: peer %d holds its share of the receive memory (%zu of %zu bytes) and waits\n", peer.id,
                   c.receiveBytes, share);
    } else {
      std::fprintf(stderr, "net: receive memory full (%zu bytes): peer %d waits\n", receiveMemory_, peer.id);
    }
    lastMemoryLine_ = now;
  }
  return false;
}

// How many bytes the reassembly buffer will grow by when DeliverRecord takes this piece. It must
// use the same GrownCapacity as there, or RoomFor would be asked about another amount than is then
// used.
std::size_t Transport::ReassemblyGrowth(const Channel& channel, std::uint16_t index, std::uint16_t count,
                                        std::size_t size) const {
  const std::size_t capacity = channel.reassembly.capacity();
  // A first piece empties the buffer before it goes in.
  const std::size_t grown = index == 0 ? GrownCapacity(0, size, count)
                                       : GrownCapacity(capacity, channel.reassembly.size() + size, count);
  return grown > capacity ? grown - capacity : 0;
}

// Brings reliable records into order: the expected one is delivered at once, later ones within the
// window are held, and duplicates are just acknowledged again. A record refused for want of room
// leaves acknowledgementDue untouched.
void Transport::TakeRecord(Peer& peer, const Record& record) {
  Channel& channel = peer.channel;
  // The distance survives the wrap: with 65535 expected, record 1 is 2 ahead.
  const std::int16_t d = Ahead(record.sequence, channel.nextExpected);
  if (d < 0 || d >= static_cast<std::int16_t>(kWindow)) {
    channel.acknowledgementDue = true;  // delivered already, or beyond the window
    return;
  }
  // A record that would pass the receive memory's limits is not taken: its
  // sender, seeing no acknowledgement, sends it again.
  if (d == 0) {
    const std::size_t cost = record.kind == kReliableRecord
                                 ? record.size
                                 : ReassemblyGrowth(channel, record.pieceIndex, record.pieceCount, record.size);
    if (!RoomFor(cost, 1, peer, true)) return;
    channel.acknowledgementDue = true;
    DeliverRecord(peer, record.kind, record.pieceIndex, record.pieceCount, record.data, record.size);
    // The number moves on even when the piece was bad and its message dropped, as the record
    // itself did arrive and must not come again.
    ++channel.nextExpected;
    // The gap may now be closed: with 11 and 12 held and 10 just delivered, both follow and 13 is
    // expected next.
    DeliverHeld(peer);
    return;
  }
  if (channel.held.count(record.sequence)) {
    channel.acknowledgementDue = true;
    return;
  }
  // No event is asked for yet, since a held record becomes one just when its turn comes.
  if (!RoomFor(record.size, 0, peer, true)) return;
  channel.acknowledgementDue = true;
  channel.held.emplace(record.sequence, HeldRecord{record.kind, record.pieceIndex, record.pieceCount,
                                                   Bytes(record.data, record.data + record.size)});
  channel.heldBytes += record.size;
  ChangeMemory(peer, static_cast<std::ptrdiff_t>(record.size), 0);
}

// Delivers held records for as long as the next one in order is there and has room. When room runs
// out, the record stays held and the sequence stands still; Update tries again on each call.
void Transport::DeliverHeld(Peer& peer) {
  Channel& channel = peer.channel;
  for (;;) {
    const auto it = channel.held.find(channel.nextExpected);
    if (it == channel.held.end()) return;
    const HeldRecord& held = it->second;
    // A whole message is counted already as held and moves into the event, so it needs no more
    // memory. A piece may make the reassembly buffer grow.
    const std::size_t cost = held.recordKind == kReliableRecord
                                 ? 0
                                 : ReassemblyGrowth(channel, held.pieceIndex, held.pieceCount, held.data.size());
    if (!RoomFor(cost, 1, peer, true)) return;
    const HeldRecord record = std::move(it->second);
    // Taken out of the map and the sums before delivery, so that its bytes are not counted twice
    // while DeliverRecord adds them in their new place.
    channel.held.erase(it);
    channel.heldBytes -= record.data.size();
    ChangeMemory(peer, -static_cast<std::ptrdiff_t>(record.data.size()), 0);
    DeliverRecord(peer, record.recordKind, record.pieceIndex, record.pieceCount, record.data.data(),
                  record.data.size());
    ++channel.nextExpected;
  }
}

void Transport::ClearReassembly(Peer& peer) {
  Channel& channel = peer.channel;
  // The capacity has to be read before the buffer is replaced. Replacing it, rather than clearing
  // it, is what gives the memory back.
  ChangeMemory(peer, -static_cast<std::ptrdiff_t>(channel.reassembly.capacity()), 0);
  channel.reassembly = Bytes();
  channel.piecesExpected = 0;
}

// Takes records strictly in sequence order. A whole message becomes an event at once; pieces are
// joined in the reassembly buffer, and the last one turns the buffer into the event.
void Transport::DeliverRecord(Peer& peer, std::uint8_t kind, std::uint16_t index, std::uint16_t count,
                              const std::uint8_t* data, std::size_t size) {
  Channel& channel = peer.channel;
  if (kind == kReliableRecord) {
    // A whole message ends one half put together, without a word.
    if (channel.piecesExpected != 0 || channel.reassembly.capacity() != 0) ClearReassembly(peer);
    PushEvent(TransportEvent{TransportEvent::kMessage, peer.id, {}, 1, Bytes(data, data + size)}, &peer);
    return;
  }
  // A piece is sound when its message has 2 to kPieceLimit pieces, its index is below the count,
  // and its size is full, or for the last piece at least one byte.
  bool bad = count <= 1 || count > kPieceLimit || index >= count || (index + 1 < count && size != kPieceSize) ||
             (index + 1 == count && size == 0);
  // A first piece begins a new message whatever was half done before. Records come in order, so
  // each later piece must be exactly the next one of the same message.
  if (index == 0) {
    ClearReassembly(peer);
    channel.piecesExpected = count;
    channel.piecesReceived = 0;
  } else if (count <= 1 || count != channel.piecesExpected || index != channel.piecesReceived) {
    bad = true;
  }
  if (!bad && channel.reassembly.size() + size > kMessageLimit) bad = true;
  if (bad) {
    char line[96];
    std::snprintf(line, sizeof line, "net: peer %d: bad fragment %u / %u, message dropped\n", peer.id,
                  static_cast<unsigned>(index), static_cast<unsigned>(count));
    PeerLog(peer.id, line);
    ClearReassembly(peer);
    return;
  }
  Bytes& buffer = channel.reassembly;
  const std::size_t before = buffer.capacity();
  // Reserved by the rule RoomFor was asked with, before insert could choose a growth of its own.
  buffer.reserve(GrownCapacity(before, buffer.size() + size, count));
  buffer.insert(buffer.end(), data, data + size);
  ChangeMemory(peer, static_cast<std::ptrdiff_t>(buffer.capacity() - before), 0);
  ++channel.piecesReceived;
  // Update measures from here when it gives up on a message whose pieces stopped coming.
  channel.lastPiece = Now();
  if (channel.piecesReceived == channel.piecesExpected) {
    // Read before the move, which leaves the buffer without it. The bytes are taken off as
    // reassembly here and added again as an event by PushEvent, so the sum ends where it was.
    const std::size_t capacity = buffer.capacity();
    TransportEvent event{TransportEvent::kMessage, peer.id, {}, 1, std::move(buffer)};
    buffer = Bytes();
    ChangeMemory(peer, -static_cast<std::ptrdiff_t>(capacity), 0);
    channel.piecesExpected = 0;
    PushEvent(std::move(event), &peer);
  }
}

// --- Counters ---------------------------------------------------------------

void Transport::UpdateRates(double now) {
  // Rates are renewed at most once a second, over the time really passed: 3000 bytes in 1.5 s give
  // 2000 a second. The first call has no interval to measure and takes it as one second.
  if (lastRateUpdate_ >= 0 && now - lastRateUpdate_ < 1) return;
  const double dt = lastRateUpdate_ < 0 ? 1 : now - lastRateUpdate_;
  lastRateUpdate_ = now;
  for (auto& [id, peer] : peers_) {
    Channel& channel = peer->channel;
    channel.traffic.sendRate = static_cast<float>(static_cast<double>(channel.traffic.bytesSent - channel.bytesSentAtLastRate) / dt);
    channel.traffic.receiveRate =
        static_cast<float>(static_cast<double>(channel.traffic.bytesReceived - channel.bytesReceivedAtLastRate) / dt);
    channel.bytesSentAtLastRate = channel.traffic.bytesSent;
    channel.bytesReceivedAtLastRate = channel.traffic.bytesReceived;
  }
}

// An unknown id gives all zeros, and the round trip reads 0 until the first pong has come.
TransportStats Transport::PeerTraffic(int id) const {
  const Peer* peer = FindPeer(id);
  if (!peer) return {};
  const Channel& channel = peer->channel;
  TransportStats stats;
  stats.roundTrip = channel.roundTripSampled ? channel.smoothedRoundTrip : 0;
  stats.bytesSent = channel.traffic.bytesSent;
  stats.bytesReceived = channel.traffic.bytesReceived;
  stats.datagramsSent = channel.traffic.datagramsSent;
  stats.datagramsReceived = channel.traffic.datagramsReceived;
  stats.resends = channel.traffic.resends;
  stats.sendRate = channel.traffic.sendRate;
  stats.receiveRate = channel.traffic.receiveRate;
  // Counts records and not messages: a message of 5 pieces adds 5, and records acknowledged behind
  // a missing one are still in it.
  stats.queued = static_cast<std::int32_t>(channel.sendQueue.size());
  return stats;
}

// Adds up the traffic without a peer, that of peers who left and that of those present. Rates and
// queue lengths come from present peers alone, and the round trip is the longest of theirs and not
// a sum.
TransportStats Transport::TotalTraffic() const {
  TransportStats total;
  total.bytesSent = traffic_.bytesSent + departed_.bytesSent;
  total.bytesReceived = traffic_.bytesReceived + departed_.bytesReceived;
  total.datagramsSent = traffic_.datagramsSent + departed_.datagramsSent;
  total.datagramsReceived = traffic_.datagramsReceived + departed_.datagramsReceived;
  total.resends = departed_.resends;
  for (const auto& [id, peer] : peers_) {
    const TransportStats one = PeerTraffic(id);
    total.roundTrip = std::max(total.roundTrip, one.roundTrip);
    total.bytesSent += one.bytesSent;
    total.bytesReceived += one.bytesReceived;
    total.datagramsSent += one.datagramsSent;
    total.datagramsReceived += one.datagramsReceived;
    total.resends += one.resends;
    total.sendRate += one.sendRate;
    total.receiveRate += one.receiveRate;
    total.queued += one.queued;
  }
  return total;
}

}  // namespace Net
