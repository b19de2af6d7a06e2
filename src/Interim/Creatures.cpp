// Stand-in for the hunter's gear until it is built: the weapon and compass
// draws are only counted.
#include "Game/CharactersManager.h"
#include "Interim/InterimCalls.h"

namespace {
int g_weaponDraws = 0;
int g_compassDraws = 0;
}  // namespace

namespace interim {
int WeaponDraws() { return g_weaponDraws; }
int CompassDraws() { return g_compassDraws; }
}  // namespace interim

void CharactersManager::Weapon_PushToRender() { ++g_weaponDraws; }
void CharactersManager::Compass_PushToRender() { ++g_compassDraws; }
