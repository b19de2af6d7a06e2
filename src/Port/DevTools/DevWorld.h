#pragma once
// What the platform layer uses of the developer creature tools.

class Player;

namespace devworld {

// The possessed creature's index, -1 when none.
int GetPossessedCharacter();
void RequestPossessedAttack();
// The possessed creature's steering for this frame.
void SetPossessionInput(bool forward, bool back, bool left, bool right, bool run, bool jump);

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
// After a creature's brain: a creature in a fight rams its target.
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
}  // namespace devworld
