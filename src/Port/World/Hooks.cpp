// The game's calls into the population system.
#include "Port/World/World3.h"

namespace world3 {

void OnHuntStart() { SelectHuntPopulations(); }

void OnNewGame() {
  SetSeed(NewGameSeed());
  ClearZoneOccupancy();
  // Disbanding groups and clearing members here keeps a new game from carrying over creatures
  // tracked in the previous one.
  DisbandAllGroups();
  ClearPopulationMembers();
}

void OnNewGamePlacement() {
  if (HasPopulations()) PlaceHuntPopulations();
}

bool OnSpawnPlanned(int* type, bool nearPlayer, int* count) { return PlanGameSpawn(type, nearPlayer, count); }

void OnFrame() {
  // Zones, populations or groups alone are enough to run all three updates.
  if (!(HasZones() || HasPopulations() || HasGroups()) || !IsHuntRunning()) return;
  ZoneEvents();
  UpdatePopulations();
  UpdateGroups();
}

void OnFrameAfterAI() {
  if (HasGroups() && IsHuntRunning()) MoveGroupsAfterAI();
}

}  // namespace world3
