// Stand-in for the registry of population rules until it is built: no
// population takes part, so no planned spawn is changed or cancelled. The
// hunt start reads the mods' files.
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Port/World/Populations.h"

namespace world3 {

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
