#pragma once
// The UDP transport of multiplayer: one game hosts and up to 254 others
// join it (a star; the host is peer 0, the clients 1 to 254). Each
// connection carries reliable messages of up to 8 MiB (numbered, resent
// until acknowledged, in 1100-byte pieces, delivered once, whole and in
// order) and unreliable ones of up to 1184 bytes, keeps a round-trip
// estimate and traffic counters; the transport runs the handshake, pings,
// time-outs, leaving, LAN discovery and a queue of events for the session
// layer. Main thread only; nothing blocks and nothing throws.
//
// The protocol has no authentication: the 32-bit token of a connection
// keeps out senders that do not see its traffic, not those that do. What
// the transport does hold against anyone: a source address is believed only
// once a datagram with the token it was given comes from there, no answer
// to an address without a player is larger than its request (and at most
// 64 a second leave), and what the peers' datagrams make it keep is bounded.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Port/Net/Socket.h"
#include "Port/Net/Wire.h"

namespace Net {

class MemoryNetwork;

constexpr std::size_t kWindow = 1024;                    // sequence numbers
constexpr std::uint64_t kInFlightLimit = 524288;         // before new records wait
constexpr std::size_t kFlushBudget = 98304;              // reliable bytes a peer and flush
constexpr std::size_t kSendQueueEntries = 16384;         // a peer's send queue
constexpr std::uint64_t kSendQueueBytes = 16u << 20;
constexpr std::size_t kUnreliableQueueBytes = 256u << 10;  // until the next flush
constexpr std::size_t kReceiveMemoryLimit = 64u << 20;   // held, reassembled, pending events
constexpr std::size_t kPendingEventLimit = 16384;
// Each peer's share of the receive memory: the limit divided among the
// peers, never below one largest message and a window of records held
// beside it (the events' share likewise, never below an eighth); and what
// a peer has not used of its reserve is kept free for it.
constexpr std::size_t kLeastMemoryShare = (8u << 20) + 1024 * 1100;
constexpr std::size_t kLeastEventShare = kPendingEventLimit / 8;
constexpr std::size_t kMemoryReserve = 128u << 10;
constexpr std::size_t kEventReserve = 32;
// A message whose pieces stop coming is dropped after this many seconds.
constexpr double kReassemblyTimeout = 10;
constexpr int kDefaultMaxClients = 7;
constexpr float kDefaultTimeout = 15;
constexpr float kLongestTimeout = 600;
constexpr std::size_t kFoundGameLimit = 64;
constexpr int kAnswersASecond = 64;  // to addresses without a player

// One queued reliable or fragment record. The message's bytes are shared
// by the entries of every peer it was queued to.
struct SendEntry {
  std::uint16_t sequence = 0;
  std::uint8_t recordKind = kReliableRecord;
  std::uint16_t pieceIndex = 0;
  std::uint16_t pieceCount = 0;
  std::shared_ptr<const Bytes> message;
  std::uint32_t offset = 0;  // of this record's data in the message
  std::uint16_t length = 0;
  double lastSent = -1;  // never
  std::int32_t sendCount = 0;
  bool acknowledged = false;
  double firstSent = -1;
  bool repeatDue = false;   // goes once more in the next flush, in another datagram
  bool countedLost = false;  // in the channel's loss estimate

  const std::uint8_t* Data() const { return message->data() + offset; }
};

// A record received ahead of order.
struct HeldRecord {
  std::uint8_t recordKind = 0;
  std::uint16_t pieceIndex = 0;
  std::uint16_t pieceCount = 0;
  Bytes data;
};

struct TransportStats {
  float roundTrip = 0;  // seconds; 0 until sampled
  std::uint64_t bytesSent = 0;
  std::uint64_t bytesReceived = 0;
  std::uint64_t datagramsSent = 0;
  std::uint64_t datagramsReceived = 0;
  std::uint64_t resends = 0;
  float sendRate = 0;     // bytes a second
  float receiveRate = 0;  // bytes a second
  std::int32_t queued = 0;
};

struct TrafficCounters {
  std::uint64_t bytesSent = 0;
  std::uint64_t bytesReceived = 0;
  std::uint64_t datagramsSent = 0;
  std::uint64_t datagramsReceived = 0;
  std::uint64_t resends = 0;
  float sendRate = 0;
  float receiveRate = 0;
};

// The message channel of one connection.
struct Channel {
  std::deque<SendEntry> sendQueue;  // oldest first
  std::uint16_t nextSendSequence = 0;
  std::uint64_t bytesInFlight = 0;
  std::uint16_t nextExpected = 0;
  std::map<std::uint16_t, HeldRecord> held;
  Bytes reassembly;
  std::uint16_t piecesReceived = 0;
  std::uint16_t piecesExpected = 0;  // 0: none under way
  bool acknowledgementDue = false;
  bool acknowledgementRepeat = false;  // the last flush's acknowledgement goes again
  std::vector<Bytes> unreliableQueue;
  float smoothedRoundTrip = 0.2f;
  float roundTripVariation = 0.1f;
  bool roundTripSampled = false;
  TrafficCounters traffic;
  std::uint64_t bytesSentAtLastRate = 0;
  std::uint64_t bytesReceivedAtLastRate = 0;

  std::uint64_t queuedBytes = 0;        // data of the send queue's entries
  std::size_t unreliableBytes = 0;      // records of the unreliable queue
  std::size_t heldBytes = 0;
  // Its part of the receive memory: held records, the reassembly buffer and
  // the data of its pending message events; and those events.
  std::size_t receiveBytes = 0;
  std::size_t pendingEvents = 0;
  double lastPiece = 0;  // when the reassembly last took a piece
  // The newest acknowledgement: its number, when one last came, when one
  // last covered a record no earlier one had, and the highest number it
  // showed held beyond the next expected.
  bool acknowledgementSeen = false;
  std::uint16_t lastAck = 0;
  double lastAcknowledgement = -1;
  double lastNewAcknowledgement = -1;
  bool acknowledgementShowsLater = false;
  std::uint16_t highestShownHeld = 0;
  // The share of records lost on the way, as the acknowledgements show it.
  double lossEstimate = 0.1;
  // Digests of the latest DATA datagrams taken, to know a repeated one.
  std::array<std::uint64_t, 64> recentData{};
  std::size_t recentDataCount = 0;
  std::size_t recentDataNext = 0;
};

struct Peer {
  int id = -1;
  std::string name;
  Address address;
  std::uint32_t token = 0;
  std::uint32_t nonce = 0;
  bool connected = false;
  double created = 0;
  double lastHeard = 0;
  double lastConnectSent = -1;
  double lastPingSent = -1;
  Channel channel;
  // On the host: a datagram with the peer's token came from its address.
  // Until then the peer gets nothing but its ACCEPT again and raises no
  // event. A client's host peer is confirmed by its ACCEPT.
  bool confirmed = false;
  std::uint64_t serial = 0;  // this transport's number of the peer, never reused
};

struct TransportEvent {
  enum Kind : std::int32_t { kJoined = 0, kLeft = 1, kMessage = 2 };
  std::int32_t kind = kJoined;
  std::int32_t peer = -1;
  std::string text;  // joined: the name; left: the reason
  std::uint8_t reliable = 0;
  Bytes data;
  std::uint64_t origin = 0;  // the serial of the peer whose receive memory holds the data, 0 none
};

// One game a search found. A game of this machine answers the search's
// loopback copy from 127.0.0.1 and its broadcast copy from the machine's
// address on the network: one entry, at the network address once known.
struct FoundGame {
  Address address;  // the REPLY's sender, with the game port it names
  std::string name;
  int players = 0;
  int maxPlayers = 0;
  double lastSeen = 0;
  bool local = false;  // it answered on loopback
};

class Transport {
 public:
  Transport();
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Tests: the sockets become sockets of that host of the memory network.
  // Only while no socket is open.
  void UseMemoryNetwork(MemoryNetwork& network, std::uint32_t host);

  // Connections.
  bool Listen(std::uint16_t port, const std::string& name, int maxClients, std::string& error);
  bool Connect(const Address& host, const std::string& name, std::string& error);
  void Close(const std::string& reason);
  void Kick(int id, const std::string& reason);
  void DropPeer(int id, const std::string& reason, bool notify);
  void Update();
  bool NextEvent(TransportEvent& event);
  bool IsConnected() const;
  const Peer* FindPeer(int id) const;
  Address PeerAddress(int id) const;
  std::vector<int> ConnectedPeerIds() const;
  int ClientCount() const;

  // Messages. A refusal says why in `refusal`: "not connected", "too
  // large" or "queue full".
  bool QueueMessage(int peer, bool reliable, const std::uint8_t* data, std::size_t size,
                    std::string* refusal = nullptr);
  // The same message to several peers, its bytes held once; the number of
  // peers that took it.
  int QueueMessageToPeers(const std::vector<int>& ids, bool reliable, const std::uint8_t* data, std::size_t size,
                          std::string* refusal = nullptr);
  void Flush();
  void UpdateRates(double now);
  TransportStats PeerTraffic(int id) const;
  // What the session sent and received: the transport's own traffic, and
  // that of its peers, those gone among them (since Listen or Connect).
  TransportStats TotalTraffic() const;

  // LAN discovery.
  void StartDiscovery(std::uint16_t port);
  void SetAdvertisedName(const std::string& name) { advertisedName_ = name; }
  const std::vector<FoundGame>& FoundGames() const { return foundGames_; }

  // The one way out for every datagram, with the loss test; counted to the
  // peer, or to the transport itself when there is none.
  void SendDatagram(const Address& to, const std::uint8_t* data, std::size_t size, Peer* peer);

  // What the session layer reads and sets.
  std::uint16_t GamePort() const { return gameSocket_->Port(); }
  bool Hosting() const { return hosting_; }
  int SelfId() const { return selfId_; }
  float Timeout() const { return timeout_; }
  // Held to 1..600 seconds (a NaN gives 1): a peer that vanished is never
  // kept for ever with its queue.
  void SetTimeout(float seconds) { timeout_ = std::isnan(seconds) ? 1 : std::clamp(seconds, 1.0f, kLongestTimeout); }
  int MaxClients() const { return maxClients_; }

  // The receive memory: held records, reassembly buffers and the data of
  // pending events, kept as it changes and counted anew (SIZE_MAX when a
  // peer's part of it, kept beside, is counted otherwise).
  std::size_t ReceiveMemory() const { return receiveMemory_; }
  std::size_t CountReceiveMemory() const;
  std::size_t PendingEvents() const { return events_.size(); }

 private:
  Peer* FindPeerMutable(int id);
  Peer* LivePeerAt(const Address& address, std::uint32_t token);
  bool HasConfirmedPeerAt(const Address& address) const;
  static bool Live(const Peer& peer) { return peer.connected && peer.confirmed; }
  void RemovePeer(int id);
  Peer& AddPeer(std::unique_ptr<Peer> peer);
  // The session's traffic starts again from nothing.
  void BeginSession();
  void PushEvent(TransportEvent&& event, Peer* from = nullptr);
  // A change of a peer's part of the receive memory, kept in the totals.
  void ChangeMemory(Peer& peer, std::ptrdiff_t bytes, int events);
  bool IsOwnGameSocket(const Address& sender) const;

  void Drain(DatagramSocket& socket, bool repliesOnly);
  // One line, now and then, of the datagrams a flood brought.
  void SayFlood(double now);
  void Dispatch(const Address& sender, const std::uint8_t* data, std::size_t size);
  void AnswerConnect(const Address& sender, const std::uint8_t* data, std::size_t size, double now);
  void TakeAccept(const Address& sender, const std::uint8_t* data, std::size_t size, double now);
  void TakeReject(const Address& sender, const std::uint8_t* data, std::size_t size);
  void AnswerDiscover(const Address& sender, const std::uint8_t* data, std::size_t size);
  void TakeReply(const Address& sender, const std::uint8_t* data, std::size_t size, double now);
  void TakeTokenDatagram(const Address& sender, const std::uint8_t* data, std::size_t size, double now);
  // The room an answer to `to` has for its text: unlimited to a confirmed
  // peer, else what keeps it within the request's size; -1 when no answer
  // may go (it would be larger, or this second's answers are spent).
  long AnswerRoom(const Address& to, std::size_t requestSize, std::size_t leastAnswer, double now);
  void SendAccept(Peer& peer, long room);
  void SendReject(const Address& to, std::uint32_t nonce, std::uint8_t code, const std::string& reason, long room);
  void SendControl(Peer& peer, std::uint8_t kind, const std::uint8_t* payload, std::size_t size);
  void SendLeave(Peer& peer, const std::string& reason);

  bool QueueReliable(Peer& peer, const std::shared_ptr<const Bytes>& message, std::string* refusal);
  void FlushPeer(Peer& peer, double now);
  double ResendWait(const Channel& channel, const SendEntry& entry, double rto, double now) const;
  void HandleData(Peer& peer, const std::uint8_t* datagram, std::size_t size, double now);
  void TakeRecord(Peer& peer, const Record& record);
  void DeliverHeld(Peer& peer);
  void DeliverRecord(Peer& peer, std::uint8_t kind, std::uint16_t index, std::uint16_t count,
                     const std::uint8_t* data, std::size_t size);
  std::size_t ReassemblyGrowth(const Channel& channel, std::uint16_t index, std::uint16_t count,
                               std::size_t size) const;
  void ClearReassembly(Peer& peer);
  // Whether the peer may keep that much more: within its share, and with
  // the others' unused reserves left free. Says why not when `say`.
  bool RoomFor(std::size_t bytes, std::size_t events, Peer& peer, bool say);
  void SampleRoundTrip(Channel& channel, double seconds);

  std::unique_ptr<DatagramSocket> gameSocket_;
  std::unique_ptr<DatagramSocket> discoverySocket_;
  bool hosting_ = false;
  int selfId_ = -1;
  std::string playerName_;
  int maxClients_ = kDefaultMaxClients;
  float timeout_ = kDefaultTimeout;
  std::map<int, std::unique_ptr<Peer>> peers_;
  std::deque<TransportEvent> events_;
  std::uint32_t discoveryNonce_ = 0;
  std::vector<FoundGame> foundGames_;
  std::string advertisedName_;
  TrafficCounters traffic_;
  TrafficCounters departed_;  // of the session's peers that are gone
  double lastRateUpdate_ = -1;

  std::size_t receiveMemory_ = 0;
  std::size_t unusedReserves_ = 0;       // bytes of the peers' reserves they do not use
  std::size_t unusedEventReserves_ = 0;
  std::uint64_t nextSerial_ = 1;
  struct Flood {
    unsigned long long connects = 0;    // from addresses without a player
    unsigned long long unanswered = 0;  // requests, this second's answers spent
    unsigned long long ignored = 0;     // datagrams dropped unread
    double since = -1;                  // when these counts began
    double lastLine = -1;
  } flood_;
  double lastMemoryLine_ = -1;
  double answerSecond_ = -1;  // when this second of answers began
  int answersThisSecond_ = 0;
};

// The fraction of outgoing datagrams the loss test drops, read from
// VELDRAKKEN_NET_LOSS at the first datagram of the run; tests set it
// instead (a negative value: read the variable again at the next datagram).
float LossFraction();
void SetLossForTest(float fraction);

}  // namespace Net
