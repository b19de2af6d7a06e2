#pragma once
// Multiplayer over UDP, as the main loop drives it: one receive step and
// one send step a frame, and leaving the session at exit; and what the test
// driver asks of the shared hunt.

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
}  // namespace Net
