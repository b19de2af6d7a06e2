#pragma once
// Multiplayer over UDP, as the main loop drives it: one receive step and
// one send step a frame, and leaving the session at exit; what the test
// driver asks of the shared hunt; and the session as the mod menu shows it,
// with the permission that the mods' network consent gives.

#include <cstdint>
#include <string>
#include <vector>

namespace Net {

// Once a frame after the input: receives and dispatches.
void Poll();
// Once a frame after the game's frame and the screen effects: sends.
void Tick();
// Leaves a running session at exit.
void Shutdown();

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

// The creature AI's hooks. Perception once for each remote hunter near
// enough, with him standing in the local hunter's place.
void RunAiForRemoteHunters();
// False when the creature mirrors one of the host's and was moved from the
// received states.
bool UpdateMirroredCreature(int creature);
// Puts the local hunter back when a remote one still stands in his place.
void RestoreLocalHunter();
// True when the network layer takes the hunter's shot hit on the creature.
bool OnShotHit(int creature, int faceFlags, int slot);

// The session: one is active (hosting, joining or joined); it is
// established (the host listens, or the host took this client in); this
// game hosts it.
bool IsActive();
bool IsConnected();
bool IsHost();
// Whether any mod may use the network at all; withdrawing it during a
// session leaves the session. Off at start.
bool IsAllowed();
void SetAllowed(bool allowed);
// Leaves the active session; the host ends it for every player.
void Leave();
// The UDP port of the game's socket.
unsigned Port();

// One player of the session.
struct Player {
  int id = 0;
  std::string name;
  float pingMs = 0;
  bool host = false;
  bool self = false;  // this game's player
};
// The session's players, by id.
std::vector<Player> Peers();

// The transport's figures for the session.
struct TrafficStats {
  float sendRate = 0;     // bytes a second
  float receiveRate = 0;  // bytes a second
  std::uint64_t resends = 0;
};
TrafficStats Stats();

}  // namespace Net
