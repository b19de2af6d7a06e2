#pragma once
// What the platform layer uses of the developer creature tools.

class Player;

namespace devworld {

// The possessed creature's index, -1 when none.
int GetPossessedCharacter();
void RequestPossessedAttack();
// The possessed creature's steering for this frame.
void SetPossessionInput(bool forward, bool back, bool left, bool right, bool run, bool jump);

// A new hunt: the per-character rows reset, then the scripts' new hunt.
void ResetForNewGame();
// God mode, invisibility or possession turn the attack harmless: true.
bool OnCreatureAttacksHunter(int killer);
// While a creature is watched in a hunt, moves the hunter's view to orbit
// it; nothing otherwise.
void UpdateWatchCamera(Player* hunter, float yaw, float pitch, float eyeHeight, float verticalSpeed);

// The creature AI's hooks: the fights of the developer tools, once a frame
// before the creatures think.
void UpdateFights();
// False for the possessed creature, which the player's input moves.
bool UpdatePossessed(int creature);
// After a creature's brain: a creature in a fight rams its target; then
// the scripts' after-AI hook.
void UpdateRams(int creature);
// The hunter may not be noticed (invisible, or a creature possessed).
bool IsHunterHidden();
// A watched creature is being followed.
bool IsWatching();
// When the scripts stop: every creature's fight stopped, script control
// and AI-off flags cleared, the sense multipliers back to 1.
void ResetScriptControl();
// When the scripts stop: every developer creature tool off.
void ResetTools();
// A script's removal of a living creature (reason "script"); its fight
// stops.
void RemoveCharacterByScript(int creature);

// The killer of a character (a creature's index, -1 the hunter, -2
// other), reported with its death; ignored outside 0 to 1023.
void SetKiller(int creature, int killer);
// One of a character's four script multipliers (which 0 to 3; 3 the
// damage it takes), 1 unless a script set it.
float GetFactor(int creature, int which);
// A script moves the creature itself; false outside 0 to 1023.
bool IsScriptControlled(int creature);
// The creature has a fight target or intent; false outside 0 to 1023.
bool HasFightState(int creature);
// What the fights know of a species.
struct FightProfile {
  bool predator = false;
};
// Fills the species' profile; false for an unknown type.
bool GetFightProfile(int type, FightProfile* profile);
// While a creature is possessed, its view in place of the hunter's around
// its AI step (on) and back (off), and the end of its turn when the step
// does not run; nothing otherwise.
void SwapHunterWithPossessed(int creature, bool on);
void EndPossessedTurn(int creature);
}  // namespace devworld
