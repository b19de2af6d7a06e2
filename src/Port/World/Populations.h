#pragma once
// The population rules and the groups as the hooks and the zone events use
// them. The registry of the rules and the groups are not built yet; their
// calls answer from the stand-in in Interim/Populations.cpp.

namespace world3 {

// ---- groups ----
bool HasGroups();
void DisbandAllGroups();
void UpdateGroups();
void MoveGroupsAfterAI();
// The id of the character's group, -1 for none.
int GroupOfCharacter(int character);

// ---- the registry of population rules ----
bool HasPopulations();
// Reads the mods' population files and picks the rules of the hunt.
void SelectHuntPopulations();
void ClearPopulationMembers();
void UpdatePopulations();
void PlaceHuntPopulations();
// A planned spawn of the game's own; true when it is cancelled.
bool PlanGameSpawn(int* type, bool nearPlayer, int* count);

// ---- script events ----
// Whether a script handles the event.
bool HasEventHandlers(const char* event);
// Raises "zone_enter" or "zone_leave" for the zone and a character slot
// (-1: the hunter).
void EmitZoneEvent(const char* event, int zoneId, int character);

}  // namespace world3
