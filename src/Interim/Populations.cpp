// Stand-in for the groups' moods, tick and movement and for the registry of
// population rules until they are built: groups keep their mood and stand
// still, and no population takes part, so no planned spawn is changed or
// cancelled. The hunt start reads the mods' files.
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/World/Groups.h"
#include "Port/World/Populations.h"

namespace world3 {

void UpdateGroups() {}
void MoveGroupsAfterAI() {}

// No species has a group row: none flies, and the spacing is the fallback.
const GroupSpeciesRow* FindGroupSpecies(int) { return nullptr; }
void Group::Alert(int, int, bool, const char*) {}
void Group::Flee(int, bool) {}
void Group::Hunt(int, bool) {}
void Group::Calm() {}
float Group::DefaultSpacing() const { return 480; }
// Every member stands at its loose place behind the leader.
void Group::SlotPosition(int i, float& x, float& z) const {
  const Character& leader = CharactersManager::GetInstance()->m_characters[members[0].index];
  x = leader.pos.x + members[static_cast<std::size_t>(i)].offsetX;
  z = leader.pos.z + members[static_cast<std::size_t>(i)].offsetZ;
}

bool HasPopulations() { return false; }
bool AddPopulation(const Population&, std::string&) { return true; }
// The files are read anew at every hunt start outside the trophy room.
void SelectHuntPopulations() {
  const Player* hunter = Game::GetInstance()->player;
  if (!hunter || hunter->trophyRoom) return;
  LoadPopulationFiles();
}
void ClearPopulationMembers() {}
void UpdatePopulations() {}
void PlaceHuntPopulations() {}
bool PlanGameSpawn(int*, bool, int*) { return false; }

}  // namespace world3
