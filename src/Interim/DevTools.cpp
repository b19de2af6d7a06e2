// Stand-in for the developer creature tools until they are built: nothing
// is ever possessed, no script controls a creature or starts a fight, and
// since no script command watches or freezes a creature yet, the test
// driver's watch and freeze steps have nothing to do. The new hunt and the
// after-AI step still reach the scripts, as the tools' own do. A species'
// fight profile is only its predator flag, taken from the species' danger
// flag. The killer, the factors and the control and fight questions go to
// the observer of the AI hooks.
#include "Interim/InterimCalls.h"
#include "Game/CharactersManager.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/TestDriver/TestScript.h"

namespace devworld {

int GetPossessedCharacter() { return -1; }
void RequestPossessedAttack() {}
void SetPossessionInput(bool, bool, bool, bool, bool, bool) {}
void ResetForNewGame() { ScriptHooks::OnNewHunt(); }
bool OnCreatureAttacksHunter(int) { return false; }
void UpdateWatchCamera(Player*, float, float, float, float) {}
bool IsWatching() { return false; }
void ResetScriptControl() {}
void ResetTools() {}
void RemoveCharacterByScript(int creature) { interim::AskAiHook("devworld::RemoveCharacterByScript", creature, 0); }

void UpdateFights() { interim::AskAiHook("devworld::UpdateFights", -1, 0); }
bool UpdatePossessed(int creature) { return interim::AskAiHook("devworld::UpdatePossessed", creature, 1) != 0; }
void UpdateRams(int creature) {
  interim::AskAiHook("devworld::UpdateRams", creature, 0);
  ScriptHooks::AfterCreatureAI(creature);
}
bool IsHunterHidden() { return interim::AskAiHook("devworld::IsHunterHidden", -1, 0) != 0; }

void SetKiller(int creature, int killer) {
  if (creature >= 0 && creature < kMaxCharacters) interim::AskAiHook("devworld::SetKiller", creature, static_cast<float>(killer));
}
float GetFactor(int creature, int which) {
  return which == 3 ? interim::AskAiHook("devworld::GetFactor(damage)", creature, 1) : 1.0f;
}
bool IsScriptControlled(int creature) {
  return creature >= 0 && creature < kMaxCharacters && interim::AskAiHook("devworld::IsScriptControlled", creature, 0) != 0;
}
bool HasFightState(int creature) {
  return creature >= 0 && creature < kMaxCharacters && interim::AskAiHook("devworld::HasFightState", creature, 0) != 0;
}
bool GetFightProfile(int type, FightProfile* profile) {
  if (type < 0 || type >= kMaxCharacterTypes || !profile) return false;
  profile->predator = (CharactersManager::GetInstance()->m_characterInfos[type].flags & kSpeciesDangerous) != 0;
  return true;
}
void SwapHunterWithPossessed(int, bool) {}
void EndPossessedTurn(int) {}

}  // namespace devworld

void TestScript::WatchStep() {}
void TestScript::FreezeStep() {}
