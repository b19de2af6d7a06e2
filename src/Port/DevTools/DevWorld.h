#pragma once
// The developer creature tools: per-character rows beside the creature
// slots, the toggles (god mode, invisible, frozen, fights), the species'
// fight profiles and names, spawning with run-time loading and removal,
// single creature actions, mass operations, the new-hunt reset and the
// watch camera. Every line they write goes to the error stream and begins
// "devworld: ". Main thread only, inside the game's frame or calls made
// from it. Each game build has its own tables; the state exists once a
// process, which runs one game.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Core/Math.h"

class Player;
struct Character;

namespace devworld {

constexpr int kMaxCharacters = 1024;
constexpr float kFullHunterHealth = 128;
// The model slots counted for the run-time loading line.
constexpr int kRunTimeModelSlots = 128;

// ---- state ---------------------------------------------------------------

// The tools' state of one character slot; every value below is its default.
struct CharacterRow {
  std::int32_t typeStamp = -1;  // the slot's type when the row was last reset
  std::uint8_t removed = 0;     // the tools freed the slot
  std::int32_t team = 0;        // 0 none
  std::int32_t target = -1;     // the creature this one fights
  float scanClock = 0;
  float retargetDelay = 0;
  std::uint8_t drivingAI = 0;
  float maxHealth = 0;
  std::int32_t fightMode = 0;  // 0 none, 1 attack, 2 charge, 3 flank, 4 flee, 5 watch
  std::int32_t modeOpponent = -1;
  std::uint8_t nearThreat = 0;
  float flankPoint[3] = {0, 0, 0};
  std::uint8_t flankReached = 0;
  float flankClock = 0;
  std::int32_t fightBackTarget = -1;
  std::uint8_t attacking = 0;
  std::int32_t attackTarget = -1;  // a creature, -2 the hunter, -1 nothing
  std::int32_t attackAnimation = 0;
  std::int32_t returnAnimation = 0;
  float attackClock = 0;
  float attackDuration = 0;
  float damageRate = 0;
  float attackDamage = 0;
  float recoveryClock = 0;
  std::uint8_t ramming = 0;
  float tailSwipeCooldown = 0;
  std::uint8_t sighted = 0;
  float roarClock = 0;
  std::int32_t roarTarget = -1;
  std::uint8_t chargePending = 0;
  float chargeClock = 0;
  std::uint8_t fleeing = 0;
  float fleeClock = 0;
  float fleeDistance = 0;
  std::int32_t corneredBy = -1;
  float corneredClock = 0;
  float fleeCooldown = 0;
  float stuckCheck[3] = {0, 0, 0};
  float stuckClock = 0;
  std::int32_t givenUpTarget = -1;
  float giveUpClock = 0;
  float damageDealt = 0;
  float damageTaken = 0;
  std::int32_t kills = 0;
  std::uint8_t scriptedAttack = 0;
  std::uint8_t scriptControlled = 0;
  float jumpClock = 0;
  float factors[4] = {1, 1, 1, 1};  // moveSpeed, turnSpeed, animSpeed, armor
  std::uint8_t aiOff = 0;
  std::int32_t killer = -3;  // a creature, -1 the hunter, -3 nobody recorded
  std::uint8_t inUseLastFrame = 0;
  std::uint8_t aliveLastFrame = 0;
  std::uint8_t scaledThisFrame = 0;
  float snapshot[5] = {0, 0, 0, 0, 0};  // x, y, z, heading, animation time
  std::int32_t snapshotAnimation = -1;
  std::uint8_t canKillHunter = 1;  // 0: its attacks on the hunter do no harm
};

extern CharacterRow Rows[kMaxCharacters];

// The hunter's real values while a creature's own AI runs against a decoy.
struct HunterDecoy {
  std::uint8_t active = 0;
  std::int32_t creature = -1;
  std::int32_t target = -1;  // the creature the decoy stands for, -1 a bare point
  float realXY[2] = {0, 0};
  float realZ = 0;
  float realHealth = 0;
  std::uint8_t realObserver = 0;
  std::uint8_t hold = 0;
  std::uint8_t nearThreat = 0;
  float creatureXY[2] = {0, 0};
  float creatureZ = 0;
  std::uint8_t realInPlace = 0;
  float decoyXY[2] = {0, 0};
  float decoyZ = 0;
  float decoyHealth = 0;
  std::uint8_t decoyObserver = 0;
};

// The tools' globals.
struct Globals {
  bool godMode = false;
  bool invisible = false;
  bool frozen = false;
  bool fights = false;
  std::int32_t possessed = -1;
  std::uint8_t attackRequest = 0;
  std::uint32_t possessionInput = 0;  // forward, back, left, right from the lowest byte up
  std::uint8_t possessionRun = 0;
  std::uint8_t possessionJump = 0;
  std::int32_t syncedRowCount = 0;
  std::int32_t scriptedAttackCount = 0;
  std::int32_t chaser[kMaxCharacters];
  std::map<int, std::vector<std::int32_t>> idleLists;  // set by scripts, by species type
  HunterDecoy decoy;
  Globals();
};

extern Globals globals;

// The hunter while a hunt runs (its stage, not the trophy room's check),
// null otherwise.
Player* Hunter();
// A finite point of the playable square: 1024 < x < 261120 and
// -261120 < z < -1024.
bool IsOnMap(float x, float z);

// Rows follow the slots: rows past the slot count and rows of slots whose
// type changed go back to their defaults.
void SyncRows();
void ResetRow(int index);
// A slot in use, not a body the game no longer animates, alive, no hunter
// figure and not freed by the tools.
bool IsLivingCreature(int index);
int CountLivingCreatures();
bool IsHunterType(int type);
// Invisible, or a creature possessed.
bool IsHunterHidden();
void SetGodMode(bool on);
void SetInvisible(bool on);
bool IsFrozen();
bool AreFightsOn();
int GetTeam(int index);
// A changed team ends the creature's fight.
void SetTeam(int index, int team);
void ClearTeams();
// The killer of a character (a creature's index, -1 the hunter, -2
// other), reported with its death; ignored outside 0 to 1023.
void SetKiller(int index, int killer);

struct FightState {
  std::int32_t team = 0;
  std::int32_t target = -1;
  bool attacking = false;
  float dealt = 0;
  float taken = 0;
  std::int32_t kills = 0;
  bool fleeing = false;
  float maxHealth = 0;
};
FightState GetFightState(int index);
// A script moves the creature itself; false outside 0 to 1023.
bool IsScriptControlled(int index);
// True unless a script switched the creature's own AI off.
bool IsAIOn(int index);
void SetAIOn(int index, bool on);
// When the scripts are reloaded: scripted attacks stopped, script control,
// jumps, factors and AI switches back to their defaults.
void ResetScriptControl();
void RequestPossessedAttack();
// The possessed creature's steering for this frame; answers the jump.
bool SetPossessionInput(bool forward, bool back, bool left, bool right, bool run, bool jump);
// When the scripts stop: every tool off.
void ResetTools();
void StopFight(int index, float delay);
void EndAllFights();
// Whether the creature's attacks on the hunter may harm him; true outside
// 0 to 1023.
bool CanKillHunter(int index);
void SetCanKillHunter(int index, bool on);

// ---- fight profiles and species tables ----------------------------------

struct FightProfile {
  std::int32_t type;
  const char* model;    // the character file's base name
  const char* textKey;  // of the display name; null for none
  std::uint8_t predator;
  std::int32_t attackStyle;  // 0 plain, 1 pack, 2 tail swipe, 3 horn charge, 4 heavy
  std::int32_t walk, run, idle, roar, kill, jump;  // -1 none
  float walkSpeed, runSpeed;  // units per millisecond before scale
  float reach;                // 0: derived
  std::uint8_t defends;
  float defendDistance;
  float pursuitRange;
  std::int32_t flags;  // 1 flyer, 2 cannot die, 4 alerted at its first sighting
};
enum : std::int32_t { kProfileFlyer = 1, kProfileCannotDie = 2, kProfileAlertFirst = 4 };

// The build's table of profiles, species names and idle animations.
const std::vector<FightProfile>& FightProfiles();
struct SpeciesName {
  std::int32_t type;
  const char* name;  // lower case
};
const std::vector<SpeciesName>& SpeciesNames();
// Rows of the species type and up to six idles, ended by -1.
using IdleRow = std::array<std::int32_t, 7>;
const std::vector<IdleRow>& IdleTable();

// The built-in profile, else the profile of an added species derived from
// the species whose brain it borrows; null for none.
const FightProfile* FindFightProfile(int type);
const FightProfile* GetContentFightProfile(int type);

// What the scripts see of a profile.
struct FightProfileInfo {
  std::int32_t walk = -1, run = -1, idle = -1, roar = -1, kill = -1, jump = -1;
  float walkSpeed = 0, runSpeed = 0;
  bool predator = false;
  bool attacks = false;  // a predator, or one that defends itself
  bool flyer = false;
  bool cannotDie = false;
  std::int32_t deathAnim = 0;  // the hunter's death animation when it kills him
};
bool GetFightProfile(int type, FightProfileInfo* out);

// The species' name to show, UTF-8; "Hunter" for the hunter's type, empty
// for a type of no profile.
std::string GetSpeciesDisplayName(int type);
std::string DescribeSpecies(int type);

struct SpeciesEntry {
  std::int32_t type = 0;
  std::string name;
  bool predator = false;
  bool loaded = false;
};
std::vector<SpeciesEntry> ListSpecies();
// The species-name table's name ("" for none), and the reverse (-1).
const char* SpeciesNameByType(int type);
int SpeciesTypeByName(const char* name);

// The species' idle animations: a script's list of the type or of the
// species whose brain it borrows, else the built-in one; *idles points at
// the first. The count stops before the first entry that is no animation of
// the species.
int LookUpIdles(int type, const std::int32_t** idles);
int GetIdleAnimations(int type, const std::int32_t** idles);
constexpr int kMaxScriptIdles = 16;
// False (with a line for more than 16 entries) when refused.
bool SetIdles(int type, const std::vector<std::int32_t>& idles);
void ClearIdles(int type);

// ---- spawning, run-time loading and removal -----------------------------

// The creature's index, or -1 with a line. `forMirror`: spawned to load
// the species of a host's creature that this game mirrors, which its line
// says.
int SpawnCreature(int type, const Math::Vector3& point, float heading, bool forMirror = false);
int SpawnNear(int type, float distance);
bool LoadSpeciesAtRunTime(int type);
// Frees the slot; false (with a line) for a slot the hunt itself still
// uses: a body the drop ship carries or has queued, the creature holding
// the dead hunter's body, a hunter figure.
bool RemoveCharacter(int index, const char* reason);
void ClearBodies();
bool KillOrRemove(int index);
// One step of the species' own brain (or of the species it borrows).
bool RunStockBrain(int index, int species);

// ---- creature actions ----------------------------------------------------

float GetSizeFactor(int index);
float GetBodyWeight(int index);
float GetBiteDamage(int index);
float ComputeAttackReach(int index);
bool InAttackReach(int attacker, int target);
void StartAttack(int attacker, int target, int animation, int previousAnimation);
void UpdateAttack(int attacker, float dt);
void EndAttack(int attacker);
void DealDamage(int attacker, int victim, float amount);
bool Bite(int attacker, int victim, float damage);
bool Jump(int index);
void StartRoar(int index, int target);
bool Roar(int index, int target);
bool TailSwipe(int index, bool anyone);
void Knockback(int pusher, int pushed, float distance);
bool ScriptAttack(int attacker, int target);
// A creature's brain kills the hunter (-1: a death without a creature):
// true when the tools take the kill over and it does not happen.
bool OnCreatureAttacksHunter(int killer);
void SetAnimation(Character* c, int animation);
void PlayAnimation(int index, int animation);
int AdvanceAnimation(Character* c, float dt, bool soundOnWrap);
int AdvanceAnimationOf(int index, float dt, bool soundOnWrap);
void TurnToward(Character* c, float heading, float largestStep);
void ChooseFightMode(int index, int opponent);

// ---- mass operations, new-hunt reset and script views --------------------

void KillAll();
void RemoveAll();
// A script's removal of a creature or body (reason "script").
bool RemoveCharacterByScript(int index);
// A new hunt: the rows, the decoy and the possession reset, then the
// scripts' new hunt.
void ResetForNewGame();
void SetFrozen(bool on);
bool IsGodMode();
bool IsInvisible();
float GetFactor(int index, int which);
void SetFactor(int index, int which, float value);
void SetScriptControlled(int index, bool on);
bool IsJumping(int index);
float GetAttackReach(int index);
Math::Vector3 PointInFrontOfHunter(float distance);

// ---- possession ------------------------------------------------------------

// The player steers the living creature; false (with a line) for one that
// is not a living creature of a running hunt or that flies.
bool Possess(int index);
int GetPossessedCharacter();
void Unpossess();
// A new hunt: the possession dropped with where the hunter stood, so that
// the next one keeps the new hunt's place.
void ResetPossession();

// ---- the watch camera -------------------------------------------------------

// While a creature is watched in a hunt, puts the hunter's eye on the orbit
// around it; the hunter's per-frame update passes its view angles, eye
// height and vertical speed.
void UpdateWatchCamera(Player* hunter, float yaw, float pitch, float eyeHeight, float verticalSpeed);
void SetWatchedCharacter(int index);
int GetWatchedCharacter();
bool IsWatching();
// 100 .. 262144; 100 for a number that is not one.
void SetWatchDistance(float distance);
float GetWatchDistance();
void SetWatchOrbitRate(float degreesPerSecond);
float GetWatchOrbitRate();

// ---- fights and the creature AI's hooks -----------------------------------

// Once a frame before the creatures think: the hunter kept whole under god
// mode or possession, the possessed creature's death, the death and
// body-removed events; then, while fights run or a script ordered an
// attack, who fights whom and each creature's fight mode.
void UpdateFights();
void SetFights(bool on);
// The creature has a fight mode or a fight drives its own AI; false
// outside 0 to 1023.
bool HasFightState(int creature);
// "attack", "charge", "flank", "flee", "watch"; null for no fight mode.
const char* GetIntentName(int index);
// The nearest living creature that has this one as its target, -1 none
// (also while neither fights nor scripted attacks run).
int GetChaser(int index);

struct LivingCreature {
  std::int32_t index = 0;
  std::int32_t type = 0;
  float health = 0;
  float distance = 0;  // to the hunter, 0 without one
  std::int32_t target = -1;
  bool attacking = false;  // attacking or ramming
  std::int32_t team = 0;
};
// Every living creature, nearest to the hunter first.
std::vector<LivingCreature> ListLivingCreatures();

// Before a creature's AI step: the possessed creature is steered by the
// player (false), a frozen or roaring one stands (false); every other gets
// the hunter decoy its fight mode, invisibility, possession or a script's
// control asks for, and true lets its brain run.
bool UpdatePossessed(int creature);
// After a creature's brain: the hunter's real values back, the overwhelmed
// hold and the near-threat slowing, the script factors, the scripts'
// after-AI hook, rams, turning to the opponent, tail swipes and the
// running attack.
void UpdateRams(int creature);
// The hunter's real values in the hunter record (on) or the decoy back in
// place (off), while the decoy of this creature's step is active; nothing
// otherwise.
void SwapHunterWithPossessed(int creature, bool real);
// Whether the hunter record holds the real values during this creature's
// step.
bool IsHunterViewActive(int creature);
// The end of a creature's step that its brain did not take: the decoy of
// that step undone.
void EndPossessedTurn(int creature);
// A decoy left active by a step that never ended is undone: the hunter's
// real values back.
void RestoreHunter();

}  // namespace devworld
