// Stand-in for the developer creature tools until they are built: nothing
// is ever possessed, and since no script command watches or freezes a
// creature yet, the test driver's watch and freeze steps have nothing to do.
#include "Port/DevTools/DevWorld.h"
#include "Port/TestDriver/TestScript.h"

namespace devworld {

int GetPossessedCharacter() { return -1; }
void RequestPossessedAttack() {}
void SetPossessionInput(bool, bool, bool, bool, bool, bool) {}
void ResetForNewGame() {}
bool OnCreatureAttacksHunter(int) { return false; }
void UpdateWatchCamera(Player*, float, float, float, float) {}
bool IsHunterHidden() { return false; }
bool IsWatching() { return false; }

}  // namespace devworld

void TestScript::WatchStep() {}
void TestScript::FreezeStep() {}
