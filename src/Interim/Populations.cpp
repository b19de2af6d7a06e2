// Stand-in for the population rules until they are built: no population
// takes part, so no planned group is changed or cancelled, and no zone
// exists (a zone's box is the whole map's). A predator is one by the
// rule the populations will keep: the first game's dangerous flag (and the
// Dilophosaurus, type 35), the second game's fight profiles.
#include "Game/CharactersManager.h"
#include "Port/App/GameTable.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/World/World3.h"

namespace world3 {

void OnHuntStart() {}
void OnNewGame() {}
void OnNewGamePlacement() {}
void OnFrame() {}
void OnFrameAfterAI() {}
bool OnSpawnPlanned(int*, bool, int*) { return false; }

bool IsPredatorSpecies(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return false;
  if (Port::GetCurrentGame() == 1) {
    devworld::FightProfileInfo profile;
    return devworld::GetFightProfile(type, &profile) && profile.predator;
  }
  return type == 35 || (CharactersManager::GetInstance()->m_characterInfos[type].flags & kSpeciesDangerous) != 0;
}

void Zone::GetBounds(float& minX, float& minZ, float& maxX, float& maxZ) const {
  minX = 1024;
  minZ = -261120;
  maxX = 261120;
  maxZ = -1024;
}

void Zone::GetCentre(float& x, float& z) const {
  float minX, minZ, maxX, maxZ;
  GetBounds(minX, minZ, maxX, maxZ);
  x = (minX + maxX) / 2;
  z = (minZ + maxZ) / 2;
}

Zone* FindZone(int) { return nullptr; }
bool RemoveZone(int) { return false; }

}  // namespace world3
