// Stand-in for multiplayer until it is built: there is never a session, so
// nothing is mirrored, no peer has a stand-in and the test driver's net
// event log has nothing to write; the permission is only kept.
#include "Interim/InterimCalls.h"
#include "Port/Net/Net.h"
#include "Port/TestDriver/TestScript.h"

namespace Net {

void Poll() {}
void Tick() {}
void Shutdown() {}

bool IsMirroring() { return false; }
int CreatureOfHostIndex(int) { return -1; }
int StandInOf(int) { return -1; }
void OnNewGame() {}
bool OnStandInKilled(int, int) { return false; }
bool OnShotHit(int, int, int) { return false; }

void RunAiForRemoteHunters() { interim::AskAiHook("Net::RunAiForRemoteHunters", -1, 0); }
bool UpdateMirroredCreature(int creature) {
  return interim::AskAiHook("Net::UpdateMirroredCreature", creature, 1) != 0;
}
void RestoreLocalHunter() { interim::AskAiHook("Net::RestoreLocalHunter", -1, 0); }

namespace {
bool g_allowed = false;
}  // namespace

bool IsActive() { return false; }
bool IsConnected() { return false; }
bool IsHost() { return false; }
bool IsAllowed() { return g_allowed; }
void SetAllowed(bool allowed) {
  g_allowed = allowed;
  if (!allowed && IsActive()) Leave();
}
void Leave() {}
unsigned Port() { return 0; }
std::vector<Player> Peers() { return {}; }
TrafficStats Stats() { return {}; }

}  // namespace Net

void TestScript::LogNetEvents(std::uint32_t) {}
