// Stand-in for the hunt synchronisation until it is built: a session shares
// no hunt, so its hooks do nothing, nothing is mirrored, no peer has a
// stand-in and the test driver's net event log has nothing to write.
#include "Interim/InterimCalls.h"
#include "Port/Net/Net.h"
#include "Port/TestDriver/TestScript.h"

namespace Net {

void SyncOnSessionStart() {}
void SyncOnPeerJoined(int) {}
void SyncOnPeerLeft(int) {}
void SyncOnSessionEnd() {}
void SyncWatchdog() {}
void DispatchSync(int, int, const std::uint8_t*, std::size_t) {}
void RunAutoSync() {}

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

}  // namespace Net

void TestScript::LogNetEvents(std::uint32_t) {}
