#pragma once
// Multiplayer as the rest of the game sees it: one game hosts a session
// over UDP, up to 254 join it; the player's consent to network use; the
// session's players, figures and events; user messages; LAN search; the
// main loop's receive step and send step of every frame. Every function
// acts on the process's endpoint (Endpoint.h) and returns at once: what a
// join comes to arrives later as events. Main thread only.
//
// Also here: what the session calls in the hunt synchronisation, and what
// the game and the test driver ask of the shared hunt.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Net {

// --- The session ------------------------------------------------------------

// Whether the player allows network use (off at start). Without it nothing
// is hosted, joined, searched or sent; withdrawing it leaves a session.
void SetAllowed(bool allowed);
bool IsAllowed();

// Hosts on the UDP port (0: one the system chooses) for up to `maxClients`
// (1 to 254) others; a running session is left first.
bool Host(unsigned port, const std::string& name, int maxClients);
// Joins the game at that address and port (1 to 65535); true means the
// handshake began: a joined event of peer 0 says the host took this game
// in, a left event of peer 0 that it did not.
bool Join(const std::string& address, unsigned port, const std::string& name);
// The host removes a client, telling it the reason ("kicked").
void Kick(int peer, const std::string& reason);
// Leaves the session; the host ends it for every player.
void Leave();
// The same at the program's end.
void Shutdown();

// A user message to one player or, with -1, to every other player.
bool SendBytes(int to, bool reliable, const std::uint8_t* bytes, std::size_t size);
bool Send(int to, bool reliable, const std::vector<std::uint8_t>& bytes);

// One player of the session.
struct PeerInfo {
  std::int32_t id = 0;
  std::string name;
  float ping = 0;  // milliseconds
  bool host = false;
  bool self = false;  // this game's player
};
// The session's players, this one included, by id; empty without a session.
std::vector<PeerInfo> Peers();

// Traffic figures of the session or of one peer.
struct TrafficStats {
  float ping = 0;  // milliseconds (the whole session's: its longest round trip)
  std::uint64_t bytesSent = 0;
  std::uint64_t bytesReceived = 0;
  std::uint64_t packetsSent = 0;
  std::uint64_t packetsReceived = 0;
  std::uint64_t resends = 0;
  float sendRate = 0;     // bytes a second
  float receiveRate = 0;  // bytes a second
  std::int32_t queued = 0;  // reliable records not acknowledged yet
};
TrafficStats Stats();
// All 0 for an id that is no peer.
TrafficStats PeerStats(int peer);

// A game that the LAN search found.
struct LanGame {
  std::string address;  // dotted, without the port
  std::int32_t port = 0;
  std::string name;
  std::int32_t players = 0;
  std::int32_t maxPlayers = 0;
};
std::vector<LanGame> LanGames();
// Asks the local network for games on that port; answers arrive with the
// frames' receive steps. No session is needed.
bool Discover(unsigned port);

// The UDP port of the game's socket, 0 while none is open.
std::uint16_t Port();
// A session is running (hosting, joining or joined).
bool IsActive();
// This game hosts the running session.
bool IsHost();
// This game hosts a session with other players in it.
bool HostsPlayers();
// This game's peer id (0 on the host), -1 without a session or until the
// host took this game in.
int SelfId();
// Hosting, or taken in by the host.
bool IsConnected();
// The name given to the last Host or Join ("host" or "player" for none).
std::string PlayerName();
// What the last failed operation said.
const std::string& LastError();
// How long a silent peer is waited for: 1 to 600 seconds.
void SetTimeout(float seconds);

// --- Events -----------------------------------------------------------------

struct Event {
  enum Kind : std::int32_t { kJoined = 0, kLeft = 1, kMessage = 2 };
  std::int32_t kind = kJoined;
  std::int32_t peer = -1;  // the player concerned, or a message's sender
  std::uint8_t reliable = 0;  // a message that came on the reliable channel
  std::vector<std::uint8_t> data;  // a message's payload
  std::string text;  // joined: the player's name; left: the reason
};
// Moves the oldest pending event into `event`; false, leaving it as it
// was, when none waits.
bool PopEvent(Event& event);
// How many events wait.
std::size_t PendingEvents();

// --- The main loop ------------------------------------------------------------

// Once a frame after the input: receives and dispatches.
void Poll();
// Once a frame after the game's frame and the screen effects: sends.
void Tick();

// --- The hunt synchronisation's side ------------------------------------------

// A session message of the hunt (kind 16 and up) to one player or -1 to all.
bool SendSession(int kind, int to, bool reliable, const std::uint8_t* payload, std::size_t size);

// What the process's session calls in the hunt synchronisation.
void SyncOnSessionStart();
void SyncOnPeerJoined(int peer);
void SyncOnPeerLeft(int peer);
void SyncOnSessionEnd();
void SyncWatchdog();
void DispatchSync(int kind, int from, const std::uint8_t* payload, std::size_t size);
void RunAutoSync();

// The hunt synchronisation's knobs, which scripts change in place.
struct SyncSettingsRecord {
  float rate = 20;            // automatic sync ticks a second
  float nearRadius = 22000;   // world units around every hunter sent each tick
  float sweepSeconds = 2;     // seconds in which the sweep covers every creature
  bool hits = true;           // a client reports its hits on mirrors to the host
  bool hunters = true;        // this game sends its hunter's state
};
SyncSettingsRecord& SyncSettings();

// What the hunt synchronisation did since the program started.
struct SyncStats {
  std::int32_t mirrored = 0;   // slots that hold a mirror
  std::int32_t standIns = 0;   // remote hunters shown by a stand-in
  std::uint64_t chunksSent = 0;
  std::uint64_t chunksApplied = 0;
  std::uint64_t creaturesSent = 0;
  std::uint64_t creaturesApplied = 0;
};
SyncStats SyncCounters();

// The sending and taking of hunt states (off at start); switching it off
// on a client hands the host's creatures back to this game's AI.
bool AutoSync();
void SetAutoSync(bool on);

// One player's hunter as its game describes it.
struct HunterState {
  float x = 0, y = 0, z = 0;  // the feet
  float yaw = 0, pitch = 0;   // degrees
  std::int32_t weapon = -1;   // the weapon type in hand, -1 none
  std::int32_t shots = 0;     // shots made this hunt (the low 8 bits travel)
  float health = 0;
  bool inHunt = false;        // hunting outside the trophy room
  bool hidden = false;        // observer, watching or possessing a creature
};
// The latest state of that peer's hunter; false when none came.
bool RemoteHunter(int peer, HunterState& out);
// The peer a local character stands in for, -1 if it is no stand-in.
int StandInPeer(int character);
// Whether the host's creatures hunt the remote hunters too (on at start).
bool HuntRemotes();
void SetHuntRemotes(bool on);
// The peer that last hit the host's creature of that index, -1 none.
int LastHitBy(int hostIndex);
// The host index a local mirror shows, -1 if it is no mirror.
int HostIndexOf(int character);

// This game follows the host's creatures.
bool IsMirroring();
// The local character that mirrors the host's creature with that index,
// -1 if none.
int CreatureOfHostIndex(int hostIndex);
// The local character standing in for that peer's hunter, -1 if none.
int StandInOf(int peer);

void OnNewGame();
// A creature's kill of the hunter that belongs to a peer; true when taken.
bool OnStandInKilled(int killer, int cause);
// A creature (or -1) killed this game's hunter.
void OnHunterKilled(int killer);

// The creature AI's hooks. Perception once for each remote hunter near
// enough, with him standing in the local hunter's place.
void RunAiForRemoteHunters();
// False when the creature mirrors one of the host's and was moved from the
// received states.
bool UpdateMirroredCreature(int creature);
// Puts the local hunter back when a remote one still stands in his place.
void RestoreLocalHunter();
// A remote hunter stands in the local hunter's place (for the perception
// pass): what hides the local hunter does not hide him.
bool RemoteHunterInPlace();
// True when the network layer takes the hunter's shot hit on the creature.
bool OnShotHit(int creature, int faceFlags, int slot);

}  // namespace Net
