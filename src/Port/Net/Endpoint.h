#pragma once
// One game's end of a multiplayer session, above its transport: the
// session envelope every message travels in, the players table, the host's
// relay of what its clients send each other, the ping table, the events
// the scripts and the test driver take, the player's consent and the
// per-frame receive and send steps. The process has one (the Net::
// functions of Net.h act on it); tests make several.
//
// The session is a star: the host relays, and a client's envelope counts
// only when its from byte is that client, so no client speaks for the host
// or for another player, and nothing is relayed twice or back to its sender.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "Port/Net/Net.h"
#include "Port/Net/Transport.h"

namespace Net {

// The session envelope: kind, from (the writer's peer id), to (a peer id,
// 255 everyone), then the payload.
enum SessionKind : int {
  kUserMessage = 0,
  kPlayerJoined = 1,  // host only, reliable: id, name length, name
  kPlayerLeft = 2,    // host only, reliable: id, reason length, reason
  kPingTable = 3,     // host only, unreliable: count, then {id, round trip u16 ms}
  kFirstSyncKind = 16,
};
constexpr int kEveryone = 255;
constexpr std::size_t kEnvelopeHeader = 3;
constexpr std::size_t kUnreliablePayloadLimit = kUnreliableLimit - kEnvelopeHeader;  // 1181
constexpr std::size_t kReliablePayloadLimit = kMessageLimit - kEnvelopeHeader;       // 8,388,605
constexpr std::size_t kEventLimit = 4096;
constexpr std::size_t kEventByteLimit = 64u << 20;
constexpr double kPingTableEvery = 2;

// The envelope's bytes; a negative recipient is written as 255.
Bytes MakeEnvelope(int kind, int from, int to, const std::uint8_t* payload, std::size_t size);
Bytes MakeEnvelope(int kind, int from, int to, const Bytes& payload);
// The payloads of kinds 1 and 2: the text cut to its first 255 bytes.
Bytes MakePlayerJoined(int id, const std::string& name);
Bytes MakePlayerLeft(int id, const std::string& reason);
// The payload of kind 3: each round trip in whole milliseconds, 65535 for
// 65.535 s and more.
struct PingEntry {
  int id = 0;
  float roundTrip = 0;  // seconds
};
Bytes MakePingTable(const std::vector<PingEntry>& entries);

// The session's other players: on a client the host (0) and the other
// clients, on the host its clients; never this game itself.
struct PlayerEntry {
  std::string name;
  float ping = 0;  // on a client: that player's round trip to the host, seconds
};
using PlayersTable = std::map<int, PlayerEntry>;

// The events waiting for the scripts or the test driver, oldest first,
// moved in and out, never copied. At most 4096 wait with 64 MiB of data;
// beyond either the oldest go, said once a run each.
class EventQueue {
 public:
  void Queue(Event&& event);
  // A joined or left event.
  void Push(int kind, int peer, std::string text);
  bool Pop(Event& event);
  void Clear();
  std::size_t Size() const { return events_.size(); }
  std::size_t DataBytes() const { return dataBytes_; }
  const std::deque<Event>& Pending() const { return events_; }

 private:
  void DropOldest();

  std::deque<Event> events_;
  std::size_t dataBytes_ = 0;
  bool countSaid_ = false;
  bool bytesSaid_ = false;
};

// What a session calls in the hunt synchronisation: the process's endpoint
// reaches the game's (GameSyncHooks), a test's a recorder.
class SyncHooks {
 public:
  virtual ~SyncHooks() = default;
  virtual void OnSessionStart() = 0;
  virtual void OnPeerJoined(int peer) = 0;
  virtual void OnPeerLeft(int peer) = 0;
  virtual void OnSessionEnd() = 0;
  virtual void Watchdog() = 0;
  virtual void Dispatch(int kind, int from, const std::uint8_t* payload, std::size_t size) = 0;
  virtual void RunAutoSync() = 0;
};
SyncHooks& GameSyncHooks();

class Endpoint {
 public:
  explicit Endpoint(SyncHooks& hooks);
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  Transport& GetTransport() { return transport_; }
  const Transport& GetTransport() const { return transport_; }

  // The operations of Net.h.
  void SetAllowed(bool allowed);
  bool IsAllowed() const { return allowed_; }
  bool Host(unsigned port, const std::string& name, int maxClients);
  bool Join(const std::string& address, unsigned port, const std::string& name);
  void Kick(int peer, const std::string& reason);
  void Leave();
  void Shutdown() { Leave(); }
  bool SendBytes(int to, bool reliable, const std::uint8_t* bytes, std::size_t size);
  std::vector<PeerInfo> Peers() const;
  TrafficStats Stats() const;
  TrafficStats PeerStats(int peer) const;
  std::vector<LanGame> LanGames() const;
  bool Discover(unsigned port);
  std::uint16_t Port() const { return transport_.GamePort(); }
  bool IsActive() const { return active_; }
  bool IsHost() const { return active_ && transport_.Hosting(); }
  int SelfId() const { return active_ ? transport_.SelfId() : -1; }
  bool IsConnected() const { return active_ && transport_.IsConnected(); }
  const std::string& PlayerName() const { return ownName_; }
  const std::string& LastError() const { return lastError_; }
  void SetTimeout(float seconds) { transport_.SetTimeout(seconds); }
  void Poll();
  void Tick();

  // The session layer. A refused send says why in `refusal` when the
  // transport refused it (Transport::QueueMessage's words).
  bool SendSession(int kind, int to, bool reliable, const std::uint8_t* payload, std::size_t size,
                   std::string* refusal = nullptr);
  // The envelope as it is, on that channel, to every connected peer but
  // `except` (-1: nobody), its bytes held once.
  void Relay(bool reliable, const Bytes& envelope, int except);
  // One envelope meant for this game. A user message's event takes its
  // bytes (without the envelope's three); other kinds leave them.
  void DispatchSession(int kind, int from, bool reliable, Bytes& envelope);
  // One event of the transport, as Poll hands them over.
  void HandleTransportEvent(TransportEvent&& event);
  // Ends the session without a line.
  void EndSession();

  const PlayersTable& Players() const { return players_; }
  EventQueue& Events() { return events_; }
  const EventQueue& Events() const { return events_; }

 private:
  // Without consent, or with a port out of range: the text, and true.
  bool Refused(bool portTaken);
  // A session begins: active, the own name, no error, no events.
  void Begin(const std::string& name, const char* unnamed);
  void HostJoined(int peer, const std::string& name);
  void HostLeft(int peer, const std::string& reason);
  void ClientJoined(const std::string& hostName);
  void ClientLostHost(const std::string& reason);
  void TakeMessage(int peer, bool reliable, Bytes& envelope);
  void TakePlayerJoined(const std::uint8_t* payload, std::size_t size);
  void TakePlayerLeft(const std::uint8_t* payload, std::size_t size);
  void TakePingTable(const std::uint8_t* payload, std::size_t size);
  void SendPingTable();

  Transport transport_;
  SyncHooks* hooks_;
  PlayersTable players_;
  EventQueue events_;
  bool allowed_ = false;
  bool active_ = false;
  std::string ownName_;
  std::string lastError_;
  double lastPingTable_ = 0;
};

// The process's endpoint, made at its first use.
Endpoint& GameEndpoint();

}  // namespace Net
