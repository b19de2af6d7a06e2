// Operations on many creatures at once (kill all, remove all), a script's
// removal of one, the reset at every new hunt, and the small views and
// knobs scripts and the test driver use: factors, script control, jumps,
// reach and the point in front of the hunter.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Numbers.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/ToolsInternal.h"
#include "Port/Scripts/ScriptHooks.h"

namespace devworld {
namespace {

CharactersManager* Characters() { return CharactersManager::GetInstance(); }
int SlotCount() { return std::clamp(Characters()->m_charactersCount, 0, kMaxCharacters); }
// Bounds the row table itself, which is larger than the slots in use, so a row can be read or set
// beyond the present count.
bool InRowRange(int index) { return index >= 0 && index < kMaxCharacters; }

// The order matches the index into CharacterRow::factors, from 0 for moveSpeed to 3 for armor.
constexpr const char* kFactorNames[4] = {"moveSpeed", "turnSpeed", "animSpeed", "armor"};

}  // namespace

// The edges themselves are outside. World z runs negative, so its range mirrors that of x, and a
// NaN coordinate fails every comparison.
bool IsOnMap(float x, float z) { return x > 1024 && x < 261120 && z > -261120 && z < -1024; }

bool IsUsableNumber(const char* what, float value) {
  if (std::isfinite(value)) return true;
  char shown[64];
  Data::FormatNumberInto(shown, sizeof shown, value);
  std::fprintf(stderr, "devworld: %s: %s is not a usable number\n", what, shown);
  return false;
}

void KillAll() {
  if (!InHunt("killall")) return;
  SyncRows();
  EndAllFights();
  CharactersManager* cm = Characters();
  int killed = 0, removed = 0;
  for (int j = 0; j < SlotCount(); ++j) {
    if (!IsLivingCreature(j)) continue;
    if (Rows[j].attacking) EndAttack(j);
    Character& c = cm->m_characters[j];
    const FightProfile* profile = FindFightProfile(c.cType);
    if (profile && (profile->flags & kProfileCannotDie)) {
      // A creature that cannot die is taken out instead, and it is counted as removed rather than
      // killed.
      removed += RemoveCharacter(j, "nodeath");
      continue;
    }
    if (c.phase < 0) {
      c.phase = 0;
      c.prevPhase = 0;
    }
    // Only the health is set. The death event follows from the next LifeCycle pass, which sees
    // that the creature was alive the frame before.
    c.health = 0;
    ++killed;
  }
  std::fprintf(stderr, "devworld: killed %d creatures%s\n", killed,
               removed > 0 ? " (Brachiosaurus removed: it cannot die)" : "");
}

void RemoveAll() {
  if (!InHunt("removeall")) return;
  SyncRows();
  EndAllFights();
  int removed = 0;
  for (int i = 0; i < SlotCount(); ++i)
    if (IsLivingCreature(i)) removed += RemoveCharacter(i, "script");
  // Trimming waits until the loop is over, so the slot count does not shrink under the walk.
  TrimRemovedSlots();
  std::fprintf(stderr, "devworld: removed %d creatures (%d characters left)\n", removed, Characters()->m_charactersCount);
}

bool RemoveCharacterByScript(int index) {
  if (!InHunt("remove")) return false;
  if (index < 0 || index >= SlotCount() || !Characters()->m_characters[index].inUse || Rows[index].removed) return false;
  SyncRows();
  if (Rows[index].attacking) EndAttack(index);
  if (!RemoveCharacter(index, "script")) return false;
  TrimRemovedSlots();
  return true;
}

void ResetForNewGame() {
  SetWatchedCharacter(-1);
  // Scripts are told before the rows are wiped, so the hook still finds the old hunt's rows.
  ScriptHooks::OnNewHunt();
  std::fill(std::begin(Rows), std::end(Rows), CharacterRow{});
  globals.syncedRowCount = 0;
  globals.decoy = HunterDecoy{};
  ResetPossession();
}

float GetFactor(int index, int which) {
  // An index out of range reads as 1, the neutral factor.
  if (!InRowRange(index) || which < 0 || which > 3) return 1.0f;
  return Rows[index].factors[which];
}

void SetFactor(int index, int which, float value) {
  if (!InRowRange(index) || which < 0 || which > 3) return;
  // An infinite or NaN factor is reported and dropped, and the old value stays.
  if (!IsUsableNumber(kFactorNames[which], value)) return;
  SyncRows();
  Rows[index].factors[which] = value;
}

void SetScriptControlled(int index, bool on) {
  if (!InRowRange(index)) return;
  SyncRows();
  CharacterRow& row = Rows[index];
  Character& c = Characters()->m_characters[index];
  // The creature's state is reset only on the change from off to on. Repeated calls leave it
  // alone, as do those for a creature that is dead or whose AI is being driven.
  if (on && !row.scriptControlled && index < SlotCount() && !row.drivingAI && c.health > 0) {
    c.afraid = 0;
    c.state = 0;
  }
  row.scriptControlled = on;
}

// LifeCycle counts jumpClock down to zero, which ends the jump.
bool IsJumping(int index) { return InRowRange(index) && Rows[index].jumpClock > 0; }

Math::Vector3 PointInFrontOfHunter(float distance) {
  const Player* hunter = Game::GetInstance()->player;
  if (!hunter) return {0, 0, 0};
  // Converts degrees to radians. Yaw 0 looks towards negative z and yaw 90 towards positive x, so
  // a distance of 100 at yaw 90 adds 100 to x.
  const float yaw = hunter->yaw * 0.017453292f;
  const float x = hunter->x + std::sin(yaw) * distance;
  const float z = hunter->z - std::cos(yaw) * distance;
  // The height is the terrain's at the new point, not the hunter's own.
  return {x, Terrain::GetInstance()->GetHeight(x, z), z};
}

}  // namespace devworld
