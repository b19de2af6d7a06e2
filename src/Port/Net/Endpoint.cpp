/*
 * Runs one game's end of a session on top of transport_, as host or as client. Host or Join opens
 * it, EndSession closes it, and active_ gates the work between. Poll drains the transport's
 * events: joins and leaves update players_, and messages pass through TakeMessage to
 * DispatchSession, which sorts them into events_, the sync hooks or the table handlers. Outgoing
 * messages go through SendSession, which wraps them in an envelope and queues it for one peer or
 * hands it to Relay. Tick does the periodic sending and flushes last.
 */
#include "Port/Net/Endpoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace Net {

namespace {

const char* const kNotAllowed = "network use is not allowed (the player has not agreed)";
// The text's length travels in one byte, so 255 is the longest that IdAndText can describe.
constexpr std::size_t kSessionTextLimit = 255;

std::string Id(int id) { return std::to_string(id); }

Bytes IdAndText(int id, const std::string& text) {
  const std::string cut = CutText(text, kSessionTextLimit);
  Bytes payload(2 + cut.size());
  payload[0] = static_cast<std::uint8_t>(id);
  payload[1] = static_cast<std::uint8_t>(cut.size());
  std::copy(cut.begin(), cut.end(), payload.begin() + 2);
  return payload;
}

// The id and text of a kind-1 or kind-2 payload; false when it is short or
// its text runs past its end, or the id is no client's.
bool ReadIdAndText(const std::uint8_t* payload, std::size_t size, int& id, const std::uint8_t*& text,
                   std::size_t& length) {
  // The size is tested first because size - 2 would wrap round below 2. With size 5 there is room
  // for 3 text bytes, so a length byte of 4 is refused. Bytes after the text are tolerated.
  if (size < 2 || payload[1] > size - 2) return false;
  id = payload[0];
  // Points into the payload without copying, so it is valid no longer than the envelope's bytes
  // are.
  text = payload + 2;
  length = payload[1];
  // 0 is the host and 255 means everyone, so neither can name a client. The outputs are already
  // written by now, so a caller must look at the result before using them.
  return id >= 1 && id <= 254;
}

TrafficStats FromTransport(const TransportStats& t) {
  TrafficStats s;
  // The transport counts in seconds, the statistics in milliseconds: 0.05 becomes 50.
  s.ping = t.roundTrip * 1000.0f;
  s.bytesSent = t.bytesSent;
  s.bytesReceived = t.bytesReceived;
  s.packetsSent = t.datagramsSent;
  s.packetsReceived = t.datagramsReceived;
  s.resends = t.resends;
  s.sendRate = t.sendRate;
  s.receiveRate = t.receiveRate;
  s.queued = t.queued;
  return s;
}

}  // namespace

// --- Envelopes --------------------------------------------------------------

Bytes MakeEnvelope(int kind, int from, int to, const std::uint8_t* payload, std::size_t size) {
  Bytes envelope;
  envelope.reserve(kEnvelopeHeader + size);
  envelope.push_back(static_cast<std::uint8_t>(kind));
  envelope.push_back(static_cast<std::uint8_t>(from));
  envelope.push_back(static_cast<std::uint8_t>(to < 0 ? kEveryone : to));
  // An empty message may come with a null pointer, so nothing is read from it when size is 0.
  if (size) envelope.insert(envelope.end(), payload, payload + size);
  return envelope;
}

Bytes MakeEnvelope(int kind, int from, int to, const Bytes& payload) {
  return MakeEnvelope(kind, from, to, payload.data(), payload.size());
}

Bytes MakePlayerJoined(int id, const std::string& name) { return IdAndText(id, name); }
Bytes MakePlayerLeft(int id, const std::string& reason) { return IdAndText(id, reason); }

Bytes MakePingTable(const std::vector<PingEntry>& entries) {
  // The count goes out as one byte, so entries past the 255th are left out.
  const std::size_t count = std::min<std::size_t>(entries.size(), 255);
  Bytes payload{static_cast<std::uint8_t>(count)};
  for (std::size_t i = 0; i < count; ++i) {
    const double ms = static_cast<double>(entries[i].roundTrip) * 1000.0;
    // Written as !(ms > 0) so that a NaN becomes 0 along with zero and negative values; converting
    // a NaN or an oversized value to an integer would be undefined. Fractions are dropped: 0.0426
    // s gives 42.
    const std::uint16_t value = !(ms > 0) ? 0 : ms >= 65535 ? 65535 : static_cast<std::uint16_t>(ms);
    payload.push_back(static_cast<std::uint8_t>(entries[i].id));
    // Low byte first, as TakePingTable reads it: 300 ms goes out as 44, then 1.
    payload.push_back(static_cast<std::uint8_t>(value));
    payload.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  return payload;
}

// --- The endpoint -------------------------------------------------------------

Endpoint::Endpoint(SyncHooks& hooks) : hooks_(&hooks) {}

// Withdrawing consent ends a running session at once; granting it starts nothing by itself.
void Endpoint::SetAllowed(bool allowed) {
  allowed_ = allowed;
  if (!allowed && active_) {
    std::fputs("net: network use no longer allowed: leaving the session\n", stderr);
    Leave();
  }
}

// Does nothing without a session, so Host, Join and Shutdown can call it freely and OnSessionEnd
// is not run for a session that never began. It also discards waiting events, which EndSession
// leaves alone.
void Endpoint::Leave() {
  if (!active_) return;
  std::fputs("net: leaving the session\n", stderr);
  EndSession();
  events_.Clear();
}

void Endpoint::EndSession() {
  // Hosting() is read before Close runs, while the transport still knows its role.
  transport_.Close(transport_.Hosting() ? "the host ended the game" : "left");
  active_ = false;
  players_.clear();
  // Called last, so the hook finds the session inactive and the players table empty.
  hooks_->OnSessionEnd();
}

// portTaken is the caller's own range check, true when the port is acceptable. Consent is tested
// first, so its text wins when both fail.
bool Endpoint::Refused(bool portTaken) {
  if (!allowed_) {
    lastError_ = kNotAllowed;
    return true;
  }
  if (!portTaken) {
    lastError_ = "bad port";
    return true;
  }
  return false;
}

// Called once the transport has accepted the session, so a failed Host or Join keeps its error
// text and stays inactive.
void Endpoint::Begin(const std::string& name, const char* unnamed) {
  active_ = true;
  ownName_ = name.empty() ? unnamed : name;
  lastError_.clear();
  events_.Clear();
}

bool Endpoint::Host(unsigned port, const std::string& name, int maxClients) {
  // Port 0 passes here, while Join and Discover refuse it.
  if (Refused(port <= 65535)) return false;
  // The old session has to release the shared transport first. It stays ended even when Listen
  // then fails.
  Leave();
  std::string error;
  if (!transport_.Listen(static_cast<std::uint16_t>(port), name, maxClients, error)) {
    lastError_ = error;
    return false;
  }
  Begin(name, "host");
  // Read back from the transport, so the log shows the limit in force and not just the one asked
  // for.
  const int most = transport_.MaxClients();
  std::fprintf(stderr, "net: hosting on UDP port %d as '%s' (up to %d %s)\n", static_cast<int>(Port()),
               ownName_.c_str(), most, most == 1 ? "client" : "clients");
  hooks_->OnSessionStart();
  return true;
}

bool Endpoint::Join(const std::string& address, unsigned port, const std::string& name) {
  if (Refused(port >= 1 && port <= 65535)) return false;
  Leave();
  Address host;
  std::string error;
  // Connect is not tried when Resolve fails, so error holds the text of whichever step refused.
  if (!Resolve(address, static_cast<std::uint16_t>(port), host, error) || !transport_.Connect(host, name, error)) {
    lastError_ = error;
    return false;
  }
  Begin(name, "player");
  std::fprintf(stderr, "net: joining %s as '%s'\n", FormatAddress(host).c_str(), ownName_.c_str());
  // The session counts as started while the connection is still being made. The host enters
  // players_ later, in ClientJoined.
  hooks_->OnSessionStart();
  return true;
}

void Endpoint::Kick(int peer, const std::string& reason) {
  // Peer 0 is the host itself and cannot be kicked. The players table is not touched here;
  // HostLeft removes the entry when the transport reports the peer gone.
  if (active_ && transport_.Hosting() && peer != 0) transport_.Kick(peer, reason);
}

bool Endpoint::SendBytes(int to, bool reliable, const std::uint8_t* bytes, std::size_t size) {
  // This and the next two checks repeat SendSession's own, which returns a bare false, so that the
  // caller gets a fitting error text.
  if (!allowed_) {
    lastError_ = kNotAllowed;
    return false;
  }
  if (!active_ || !transport_.IsConnected()) {
    lastError_ = "not connected";
    return false;
  }
  if (!reliable && size > kUnreliablePayloadLimit) {
    lastError_ = "message too large for the unreliable channel";
    return false;
  }
  std::string refusal;
  // refusal stays empty when SendSession itself turns the message down, for instance for an
  // unknown id, and that case takes the general text below.
  if (!SendSession(kUserMessage, to, reliable, bytes, size, &refusal)) {
    // A full queue is the recipient's connection (on a client the host's),
    // not a wrong id or size.
    if (refusal == "queue full") {
      // A client queues everything to the host, so the peer named is 0 even when the message was
      // meant for player 3.
      lastError_ = "peer " + Id(transport_.Hosting() ? to : 0) + " is not taking messages (its send queue is full)";
    } else {
      lastError_ = "unknown peer, or the message is too large";
    }
    return false;
  }
  return true;
}

std::vector<PeerInfo> Endpoint::Peers() const {
  std::vector<PeerInfo> rows;
  if (!active_) return rows;
  const bool hosting = transport_.Hosting();
  const int self = transport_.SelfId();
  // There is no own row while the transport has no id for this game.
  if (self >= 0) rows.push_back(PeerInfo{self, ownName_, 0, hosting, true});
  const float toHost = hosting ? 0 : transport_.PeerTraffic(0).roundTrip;
  for (const auto& [id, entry] : players_) {
    float seconds = toHost;
    if (hosting) {
      seconds = transport_.PeerTraffic(id).roundTrip;
    } else if (id != 0) {
      // A client has no direct link to the other clients, so it adds both legs: 0.040 s to the
      // host plus 0.030 s from the ping table gives 70 ms.
      seconds += entry.ping;
    }
    rows.push_back(PeerInfo{id, entry.name, seconds * 1000.0f, id == 0, false});
  }
  // The own row went in first, so on client 2 the order may be 2, 0, 1 before this sort.
  std::sort(rows.begin(), rows.end(), [](const PeerInfo& a, const PeerInfo& b) { return a.id < b.id; });
  return rows;
}

TrafficStats Endpoint::Stats() const { return FromTransport(transport_.TotalTraffic()); }
TrafficStats Endpoint::PeerStats(int peer) const { return FromTransport(transport_.PeerTraffic(peer)); }

std::vector<LanGame> Endpoint::LanGames() const {
  std::vector<LanGame> games;
  for (const FoundGame& found : transport_.FoundGames()) {
    const std::string text = FormatAddress(found.address);
    // Keeps what precedes the first colon, as the port has its own field. Without a colon, find
    // gives npos and the whole text stays.
    games.push_back(LanGame{text.substr(0, text.find(':')), found.address.port, found.name, found.players,
                            found.maxPlayers});
  }
  return games;
}

bool Endpoint::Discover(unsigned port) {
  // Needs consent and a valid port but no session, and leaves a running one alone.
  if (Refused(port >= 1 && port <= 65535)) return false;
  transport_.StartDiscovery(static_cast<std::uint16_t>(port));
  return true;
}

// --- Sending ----------------------------------------------------------------

bool Endpoint::SendSession(int kind, int to, bool reliable, const std::uint8_t* payload, std::size_t size,
                           std::string* refusal) {
  if (!allowed_ || !active_ || !transport_.IsConnected()) return false;
  const int self = transport_.SelfId();
  // Nothing is looped back: a message to this game's own id is refused.
  if (to == self) return false;
  // The limits already leave out the three header bytes, so the finished envelope still fits the
  // transport's limit.
  if (size > (reliable ? kReliablePayloadLimit : kUnreliablePayloadLimit)) return false;
  // Everyone is -1 here; 255 exists in the envelope alone and would be refused as an unknown
  // player.
  if (to != -1 && !players_.count(to)) return false;
  const Bytes envelope = MakeEnvelope(kind, self, to, payload, size);
  // Whatever the recipient, a client's envelope goes to the host, whose TakeMessage reads the to
  // byte and passes it on.
  if (!transport_.Hosting()) return transport_.QueueMessage(0, reliable, envelope.data(), envelope.size(), refusal);
  if (to == -1) {
    // A broadcast reports success even when no peer is connected, and refusal is not filled in.
    Relay(reliable, envelope, -1);
    return true;
  }
  return transport_.QueueMessage(to, reliable, envelope.data(), envelope.size(), refusal);
}

void Endpoint::Relay(bool reliable, const Bytes& envelope, int except) {
  std::vector<int> ids = transport_.ConnectedPeerIds();
  // Peer ids are not negative, so -1 removes nobody.
  std::erase(ids, except);
  if (!ids.empty()) transport_.QueueMessageToPeers(ids, reliable, envelope.data(), envelope.size());
}

void Endpoint::SendPingTable() {
  std::vector<PingEntry> entries;
  for (const auto& [id, entry] : players_) entries.push_back(PingEntry{id, transport_.PeerTraffic(id).roundTrip});
  // Unreliable is enough, since a lost table is replaced by the next one.
  Relay(false, MakeEnvelope(kPingTable, 0, kEveryone, MakePingTable(entries)), -1);
}

// --- The frame ----------------------------------------------------------------

void Endpoint::Poll() {
  // Runs without a session too, so discovery keeps working before a game is joined.
  transport_.Update();
  TransportEvent event;
  while (transport_.NextEvent(event)) {
    HandleTransportEvent(std::move(event));
    // The handler may have moved the data out, so the next event starts from a fresh object.
    event = TransportEvent{};
    // Handling an event can end the session, as ClientLostHost does; what is still queued must not
    // act on the ended one.
    if (!active_) break;
  }
  if (active_ && transport_.Hosting()) transport_.SetAdvertisedName(CleanPlayerName(ownName_, "host"));
  hooks_->Watchdog();
}

void Endpoint::Tick() {
  if (!active_) return;
  hooks_->RunAutoSync();
  // Checked again because the hook just called may have ended the session.
  if (!active_) return;
  const double now = Now();
  // The time is not updated while the host is alone, so a first client arriving after a quiet
  // spell gets a table on the next Tick without waiting two seconds.
  if (transport_.Hosting() && !players_.empty() && now - lastPingTable_ >= kPingTableEvery) {
    lastPingTable_ = now;
    SendPingTable();
  }
  // Last, so that it covers what the sync hook and the ping table have just queued.
  transport_.Flush();
}

// --- Receiving ----------------------------------------------------------------

void Endpoint::HandleTransportEvent(TransportEvent&& event) {
  const bool hosting = transport_.Hosting();
  switch (event.kind) {
    case TransportEvent::kJoined:
      if (hosting) {
        HostJoined(event.peer, event.text);
      } else if (event.peer == 0) {
        ClientJoined(event.text);
      }
      return;
    case TransportEvent::kLeft:
      if (hosting) {
        HostLeft(event.peer, event.text);
      } else if (event.peer == 0) {
        ClientLostHost(event.text);
      }
      return;
    case TransportEvent::kMessage: TakeMessage(event.peer, event.reliable != 0, event.data); return;
    default: return;
  }
}

// With 1 and 2 present, a joining 3 is sent two envelopes, and 1 and 2 get one each about 3. The
// host is not announced, as a client adds it in ClientJoined.
void Endpoint::HostJoined(int peer, const std::string& name) {
  // The newcomer hears of everyone already here, everyone else of it.
  for (const auto& [id, entry] : players_) {
    if (id == peer) continue;
    const Bytes envelope = MakeEnvelope(kPlayerJoined, 0, peer, MakePlayerJoined(id, entry.name));
    transport_.QueueMessage(peer, true, envelope.data(), envelope.size());
  }
  Relay(true, MakeEnvelope(kPlayerJoined, 0, kEveryone, MakePlayerJoined(peer, name)), peer);
  // The entry must exist before OnPeerJoined runs, because SendSession refuses ids that are not in
  // players_.
  players_[peer] = PlayerEntry{name, 0};
  PeerLog(peer, "net: " + name + " (peer " + Id(peer) + ") joined from " + FormatAddress(transport_.PeerAddress(peer)) +
                    "\n");
  events_.Push(Event::kJoined, peer, name);
  hooks_->OnPeerJoined(peer);
}

void Endpoint::HostLeft(int peer, const std::string& reason) {
  const auto it = players_.find(peer);
  // A peer that is not in the table is ignored, so a repeated leave is neither relayed nor
  // reported twice.
  if (it == players_.end()) return;
  PeerLog(peer, "net: " + it->second.name + " (peer " + Id(peer) + ") left: " + reason + "\n");
  // The log line above still needs the entry's name, so it is erased after that. It is gone before
  // the hook runs, so sends to this id are refused from then on.
  players_.erase(it);
  Relay(true, MakeEnvelope(kPlayerLeft, 0, kEveryone, MakePlayerLeft(peer, reason)), peer);
  hooks_->OnPeerLeft(peer);
  events_.Push(Event::kLeft, peer, reason);
}

void Endpoint::ClientJoined(const std::string& hostName) {
  // Until this entry exists, SendSession refuses id 0 and DispatchSession drops the host's sync
  // messages.
  players_[0] = PlayerEntry{hostName, 0};
  std::fprintf(stderr, "net: joined %s's game as peer %d\n", hostName.c_str(), transport_.SelfId());
  events_.Push(Event::kJoined, 0, hostName);
  hooks_->OnPeerJoined(0);
}

void Endpoint::ClientLostHost(const std::string& reason) {
  std::fprintf(stderr, "net: disconnected from the host: %s\n", reason.c_str());
  // The ids are copied out so that no hook runs during a walk over players_, where an erase could
  // invalidate the iterator.
  std::vector<int> others;
  for (const auto& [id, entry] : players_) {
    if (id != 0) others.push_back(id);
  }
  for (int id : others) {
    hooks_->OnPeerLeft(id);
    events_.Push(Event::kLeft, id, "session ended");
  }
  // The host goes last, after the players who were reached through it.
  hooks_->OnPeerLeft(0);
  events_.Push(Event::kLeft, 0, reason);
  lastError_ = reason;
  // Not Leave, which would clear the events just pushed before anyone could take them.
  EndSession();
}

void Endpoint::TakeMessage(int peer, bool reliable, Bytes& envelope) {
  // The three header bytes are read next, so anything shorter is dropped.
  if (envelope.size() < kEnvelopeHeader) return;
  const int kind = envelope[0], from = envelope[1], to = envelope[2];
  if (!transport_.Hosting()) {
    if (to == kEveryone || to == transport_.SelfId()) DispatchSession(kind, from, reliable, envelope);
    return;
  }
  // Only what a client writes as itself counts, so nobody speaks for the
  // host or another player.
  if (from != peer) return;
  if (to == 0) {
    DispatchSession(kind, from, reliable, envelope);
  } else if (to == kEveryone) {
    // A user message's event takes the bytes, so its relay goes first; the
    // other kinds are relayed after the hunt has seen them.
    if (kind == kUserMessage) {
      Relay(reliable, envelope, peer);
      DispatchSession(kind, from, reliable, envelope);
    } else {
      DispatchSession(kind, from, reliable, envelope);
      Relay(reliable, envelope, peer);
    }
  } else if (to != from && players_.count(to)) {
    // Passed on unchanged and not dispatched here: client 2 writing to 3 sends from 2, to 3, and
    // player 3 still sees 2 as the writer. A refusal by the queue is not reported back to the
    // sender.
    transport_.QueueMessage(to, reliable, envelope.data(), envelope.size());
  }
}

void Endpoint::DispatchSession(int kind, int from, bool reliable, Bytes& envelope) {
  if (envelope.size() < kEnvelopeHeader) return;
  const std::uint8_t* payload = envelope.data() + kEnvelopeHeader;
  const std::size_t size = envelope.size() - kEnvelopeHeader;
  if (kind == kUserMessage) {
    Event event;
    event.kind = Event::kMessage;
    event.peer = from;
    event.reliable = reliable ? 1 : 0;
    // Shifts the payload to the front of the same buffer, which the event then takes over. The
    // payload pointer above must not be used after this.
    envelope.erase(envelope.begin(), envelope.begin() + kEnvelopeHeader);
    event.data = std::move(envelope);
    // A moved-from vector has unspecified contents; this leaves the caller a definitely empty one.
    envelope = Bytes();
    events_.Queue(std::move(event));
    return;
  }
  // Kinds 4 to 15 fall through to the switch below and are ignored.
  if (kind >= kFirstSyncKind) {
    // Only a player's: a hunter state the host relayed after its player
    // left would bring the hunter back.
    if (players_.count(from)) hooks_->Dispatch(kind, from, payload, size);
    return;
  }
  // Kinds 1 to 3 count only on a client and only from the host. The host may relay one that a
  // client wrote, but its from byte is not 0, so the receivers drop it here.
  if (transport_.Hosting() || from != 0) return;
  switch (kind) {
    case kPlayerJoined: TakePlayerJoined(payload, size); return;
    case kPlayerLeft: TakePlayerLeft(payload, size); return;
    case kPingTable: TakePingTable(payload, size); return;
    default: return;
  }
}

void Endpoint::TakePlayerJoined(const std::uint8_t* payload, std::size_t size) {
  int id = 0;
  const std::uint8_t* text = nullptr;
  std::size_t length = 0;
  if (!ReadIdAndText(payload, size, id, text, length)) return;
  // Ignoring this game's own id keeps it out of its own table, and ignoring known ids avoids a
  // second joined event.
  if (id == transport_.SelfId() || players_.count(id)) return;
  const std::string name = CleanWireText(text, length, kNameLimit, "player " + Id(id));
  players_[id] = PlayerEntry{name, 0};
  PeerLog(0, "net: " + name + " (peer " + Id(id) + ") joined\n");
  // OnPeerJoined is not called here; it runs for direct connections, in HostJoined and
  // ClientJoined.
  events_.Push(Event::kJoined, id, name);
}

void Endpoint::TakePlayerLeft(const std::uint8_t* payload, std::size_t size) {
  int id = 0;
  const std::uint8_t* text = nullptr;
  std::size_t length = 0;
  if (!ReadIdAndText(payload, size, id, text, length)) return;
  const auto it = players_.find(id);
  if (it == players_.end()) return;
  const std::string reason = CleanWireText(text, length, kReasonLimit, "left");
  PeerLog(0, "net: " + it->second.name + " (peer " + Id(id) + ") left: " + reason + "\n");
  // Erased before the hook, so sync messages from this player that arrive later are dropped by
  // DispatchSession.
  players_.erase(it);
  hooks_->OnPeerLeft(id);
  events_.Push(Event::kLeft, id, reason);
}

void Endpoint::TakePingTable(const std::uint8_t* payload, std::size_t size) {
  if (size == 0) return;
  const std::size_t count = payload[0];
  std::size_t at = 1;
  // The count byte is not relied on alone. With size 9 and a count of 3, entries are read at 1 and
  // 4; at 7 only two bytes remain and the loop stops. Since at moves by 3 only when 3 bytes are
  // left, size - at cannot wrap.
  for (std::size_t i = 0; i < count && size - at >= 3; ++i, at += 3) {
    const auto it = players_.find(payload[at]);
    // Skips unknown players, and with them this client's own entry, since it is not in its own
    // table.
    if (it == players_.end()) continue;
    // The shift binds tighter than the or: bytes 44 and 1 give 44 + 256 = 300 ms, stored as 0.3 s.
    const int ms = payload[at + 1] | payload[at + 2] << 8;
    it->second.ping = static_cast<float>(ms) / 1000.0f;
  }
}

}  // namespace Net
