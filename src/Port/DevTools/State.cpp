// The developer tools' state: one row beside each creature slot, kept in
// step with the slots, the toggles and their small getters and setters,
// the ends of fights and the resets when the scripts reload or stop.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/App/GameTable.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/ScriptHooks.h"

namespace devworld {

// Functions that work on a single row check the index first, and several call SyncRows before
// touching the row, so that a changed slot count or creature type is noticed. A row belongs to its
// slot by typeStamp; on a mismatch it goes back to defaults. Changes that end fights go through
// EndAttack for the running attack and StopFight for the row's target and AI driving. The resets
// at the end reuse those same steps.
CharacterRow Rows[kMaxCharacters];
Globals globals;

// SyncRows writes the same -1 for a slot that comes or goes, so an entry not yet synced reads
// alike.
Globals::Globals() { std::fill(std::begin(chaser), std::end(chaser), -1); }

namespace {

CharactersManager* Characters() { return CharactersManager::GetInstance(); }
// Clamped because the game's own count bounds loops over Rows here.
int SlotCount() { return std::clamp(Characters()->m_charactersCount, 0, kMaxCharacters); }
bool InRange(int index) { return index >= 0 && index < SlotCount(); }
// Checks the array bounds only. With 5 slots counted, index 5 fails InRange but passes here, so
// callers can reach rows past the count.
bool InRowRange(int index) { return index >= 0 && index < kMaxCharacters; }
const char* OnOff(bool on) { return on ? "on" : "off"; }

}  // namespace

Player* Hunter() {
  Game* game = Game::GetInstance();
  return game->currentStage == kGameStageGame ? game->player : nullptr;
}

// Clears the rows between the old and new count, whichever way it moved: 5 to 8 and 8 to 5 both
// clear rows 5, 6 and 7. Stale data thus neither outlives a slot nor greets a new one.
void SyncRows() {
  const int n = SlotCount();
  const int s = std::clamp(globals.syncedRowCount, 0, kMaxCharacters);
  for (int i = std::min(s, n); i < std::max(s, n); ++i) {
    Rows[i] = CharacterRow{};
    globals.chaser[i] = -1;
  }
  const Character* slots = Characters()->m_characters;
  // Catches a slot taken over by another type while the count stayed the same.
  for (int i = 0; i < n; ++i)
    if (slots[i].cType != Rows[i].typeStamp) ResetRow(i);
  globals.syncedRowCount = n;
}

void ResetRow(int index) {
  if (!InRowRange(index)) return;
  Rows[index] = CharacterRow{};
  // Without the new stamp the next SyncRows could find a mismatch again and wipe what was written
  // in between.
  Rows[index].typeStamp = Characters()->m_characters[index].cType;
}

bool IsHunterType(int type) { return type == 6 || (type == 40 && Port::GetCurrentGame() == 1); }

// Reads the removed mark without syncing, so it is as fresh as the last SyncRows.
bool IsLivingCreature(int index) {
  if (!InRange(index)) return false;
  const Character& c = Characters()->m_characters[index];
  return c.inUse && c.flags != 255 && c.health > 0 && !IsHunterType(c.cType) && !Rows[index].removed;
}

int CountLivingCreatures() {
  int count = 0;
  for (int i = 0; i < SlotCount(); ++i) count += IsLivingCreature(i);
  return count;
}

// Slot 0 can be possessed, so the test is for 0 or above; a negative number means none.
bool IsHunterHidden() { return globals.invisible || globals.possessed >= 0; }

void SetGodMode(bool on) {
  globals.godMode = on;
  std::fprintf(stderr, "devworld: god mode %s\n", OnOff(on));
}

void SetInvisible(bool on) {
  globals.invisible = on;
  std::fprintf(stderr, "devworld: invisible %s\n", OnOff(on));
}

void SetFrozen(bool on) {
  globals.frozen = on;
  std::fprintf(stderr, "devworld: frozen %s\n", OnOff(on));
}

bool IsFrozen() { return globals.frozen; }
bool AreFightsOn() { return globals.fights; }
bool IsGodMode() { return globals.godMode; }
bool IsInvisible() { return globals.invisible; }

int GetTeam(int index) {
  if (!InRange(index)) return 0;
  SyncRows();
  return Rows[index].team;
}

void SetTeam(int index, int team) {
  if (!InRange(index)) return;
  SyncRows();
  CharacterRow& row = Rows[index];
  // Setting the same team again must not break off a fight in progress.
  if (row.team == team) return;
  row.team = team;
  // An attack with target -2 goes on, and so does the possessed creature's.
  if (row.attacking && row.attackTarget != -2 && index != globals.possessed) EndAttack(index);
  if (row.target != -1 || row.drivingAI) StopFight(index, 0);
}

void ClearTeams() {
  const Character* slots = Characters()->m_characters;
  // Goes through SetTeam rather than writing the row, so a creature that loses its team also drops
  // its fight.
  for (int i = 0; i < SlotCount(); ++i)
    if (slots[i].inUse) SetTeam(i, 0);
}

void SetKiller(int index, int killer) {
  if (InRowRange(index)) Rows[index].killer = killer;
}

FightState GetFightState(int index) {
  FightState state;
  if (!InRange(index)) return state;
  SyncRows();
  const CharacterRow& row = Rows[index];
  state.team = row.team;
  state.target = row.target;
  state.attacking = row.attacking || row.ramming;
  state.dealt = row.damageDealt;
  state.taken = row.damageTaken;
  state.kills = row.kills;
  state.fleeing = row.fleeing != 0;
  state.maxHealth = row.maxHealth;
  return state;
}

bool IsScriptControlled(int index) { return InRowRange(index) && Rows[index].scriptControlled; }
// An index without a row counts as AI on, the state ResetScriptControl also returns to.
bool IsAIOn(int index) { return !InRowRange(index) || !Rows[index].aiOff; }

void SetAIOn(int index, bool on) {
  if (!InRowRange(index)) return;
  SyncRows();
  Rows[index].aiOff = on ? 0 : 1;
}

bool CanKillHunter(int index) {
  if (!InRowRange(index)) return true;
  SyncRows();
  return Rows[index].canKillHunter != 0;
}

void SetCanKillHunter(int index, bool on) {
  if (!InRowRange(index)) return;
  SyncRows();
  Rows[index].canKillHunter = on ? 1 : 0;
}

// Does not end a running attack: callers that need that call EndAttack first.
void StopFight(int index, float delay) {
  if (!InRowRange(index)) return;
  CharacterRow& row = Rows[index];
  row.target = -1;
  row.scanClock = 0;
  row.retargetDelay = delay;
  row.ramming = 0;
  row.scriptedAttack = 0;
  // The creature's own fields are reset only if the tools were driving it; otherwise they are the
  // game's and stay as they are.
  if (row.drivingAI) {
    row.drivingAI = 0;
    Character& c = Characters()->m_characters[index];
    c.afraid = 0;
    c.state = 0;
  }
}

void EndAllFights() {
  const Character* slots = Characters()->m_characters;
  for (int i = 0; i < SlotCount(); ++i) {
    if (!slots[i].inUse) continue;
    CharacterRow& row = Rows[i];
    if (row.attacking && row.attackTarget != -2 && i != globals.possessed) EndAttack(i);
    if (row.target != -1 || row.drivingAI) StopFight(i, 0);
    // Shortened, not cleared: a running clock stays just above zero, and one at 0 is left alone.
    if (row.roarClock > 0) row.roarClock = 0.01f;
    row.fleeing = 0;
    row.fightMode = 0;
    row.modeOpponent = -1;
    row.corneredBy = -1;
    row.corneredClock = 0;
    row.chargePending = 0;
  }
}

void ResetScriptControl() {
  const int n = SlotCount();
  for (int i = 0; i < kMaxCharacters; ++i) {
    CharacterRow& row = Rows[i];
    // StopFight writes to the creature as well, so it runs only for counted slots; the row fields
    // below are reset for the whole array.
    if (row.scriptedAttack && i < n) StopFight(i, 0);
    row.scriptedAttack = 0;
    row.scriptControlled = 0;
    row.jumpClock = 0;
    std::fill(std::begin(row.factors), std::end(row.factors), 1.0f);
    row.aiOff = 0;
  }
  globals.scriptedAttackCount = 0;
}

void RequestPossessedAttack() {
  if (globals.possessed >= 0) globals.attackRequest = 1;
}

bool SetPossessionInput(bool forward, bool back, bool left, bool right, bool run, bool jump) {
  // One byte per direction, forward lowest: forward and left together give 0x00010001.
  globals.possessionInput = static_cast<std::uint32_t>(forward) | static_cast<std::uint32_t>(back) << 8 |
                            static_cast<std::uint32_t>(left) << 16 | static_cast<std::uint32_t>(right) << 24;
  globals.possessionRun = run;
  globals.possessionJump = jump;
  return jump;
}

// Each switch is tested first, so only those that were on print their line. Distance 1500 and
// orbit rate 0 are the watch camera's starting values.
void ResetTools() {
  Unpossess();
  SetWatchedCharacter(-1);
  SetWatchDistance(1500);
  SetWatchOrbitRate(0);
  if (globals.godMode) SetGodMode(false);
  if (globals.invisible) SetInvisible(false);
  if (globals.frozen) SetFrozen(false);
  if (globals.fights) {
    globals.fights = false;
    EndAllFights();
    std::fprintf(stderr, "devworld: fights %s\n", OnOff(false));
  }
}

}  // namespace devworld
