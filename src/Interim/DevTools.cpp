// Stand-in for the developer creature tools until they are built: nothing
// is ever possessed, and since no script command watches or freezes a
// creature yet, the test driver's watch and freeze steps have nothing to do.
#include "Interim/InterimCalls.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/TestDriver/TestScript.h"

namespace devworld {

int GetPossessedCharacter() { return -1; }
void RequestPossessedAttack() {}
void SetPossessionInput(bool, bool, bool, bool, bool, bool) {}
void ResetForNewGame() {}
bool OnCreatureAttacksHunter(int) { return false; }
void UpdateWatchCamera(Player*, float, float, float, float) {}
bool IsWatching() { return false; }
void ResetScriptControl() {}
void ResetTools() {}
void RemoveCharacterByScript(int creature) { interim::AskAiHook("devworld::RemoveCharacterByScript", creature, 0); }

void UpdateFights() { interim::AskAiHook("devworld::UpdateFights", -1, 0); }
bool UpdatePossessed(int creature) { return interim::AskAiHook("devworld::UpdatePossessed", creature, 1) != 0; }
void UpdateRams(int creature) { interim::AskAiHook("devworld::UpdateRams", creature, 0); }
bool IsHunterHidden() { return interim::AskAiHook("devworld::IsHunterHidden", -1, 0) != 0; }

}  // namespace devworld

void TestScript::WatchStep() {}
void TestScript::FreezeStep() {}
