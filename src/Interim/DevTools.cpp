// Stand-in for the developer tools' fights and possession until they are
// built: nothing is steered by the player, no creature rams, and the
// scripts' after-AI step still runs after each creature's brain, as the
// tools' own does. The fight and possession questions go to the observer
// of the AI hooks; no creature has a chaser or an intent.
#include "Interim/InterimCalls.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/ScriptHooks.h"

namespace devworld {

bool UpdatePossessed(int creature) { return interim::AskAiHook("devworld::UpdatePossessed", creature, 1) != 0; }
void UpdateRams(int creature) {
  interim::AskAiHook("devworld::UpdateRams", creature, 0);
  ScriptHooks::AfterCreatureAI(creature);
}
bool HasFightState(int creature) {
  return creature >= 0 && creature < kMaxCharacters && interim::AskAiHook("devworld::HasFightState", creature, 0) != 0;
}
int GetChaser(int creature) { return static_cast<int>(interim::AskAiHook("devworld::GetChaser", creature, -1)); }
const char* GetIntentName(int) { return nullptr; }
void SwapHunterWithPossessed(int, bool) {}
void EndPossessedTurn(int) {}

}  // namespace devworld
