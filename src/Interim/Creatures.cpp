// Stand-in for the hunter's gear, the ships, the call and the creatures'
// brains until they are built: no weapon in hand, no ship, no call, no
// brain; the weapon draws are only counted.
#include <cmath>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Interim/InterimCalls.h"

namespace {
int g_weaponDraws = 0;
}  // namespace

namespace interim {
int WeaponDraws() { return g_weaponDraws; }
}  // namespace interim

void CharactersManager::LoadCallSounds() {}
void CharactersManager::ReleaseCallSounds() {}
void CharactersManager::LoadMuzzleFlash() {}
void CharactersManager::ReleasePlayerWeapons() {}
void CharactersManager::Ship_InitSounds() {}
void CharactersManager::Ship_ReleaseSounds() {}
void CharactersManager::Supply_InitSounds() {}
void CharactersManager::Supply_ReleaseSounds() {}

void CharactersManager::UpdatePlayerWeapon() {}
void CharactersManager::Ship_Update() {}
void CharactersManager::Ship_PushToRender(const Math::Camera&, const Math::Frustum&) {}
void CharactersManager::Supply_Update() {}
void CharactersManager::Supply_PushToRender(const Math::Camera&, const Math::Frustum&) {}
void CharactersManager::UpdateCall() {}
void CharactersManager::Weapon_PushToRender() { ++g_weaponDraws; }

void CharactersManager::Ship_Reset() {}
void CharactersManager::Supply_Reset() {}
void CharactersManager::Supply_ResetPosition() {}
void CharactersManager::ResetCall() {}
void CharactersManager::ResetWeaponSlots() {
  for (WeaponSlot& slot : m_weaponSlots) slot = WeaponSlot{};
}

bool CharactersManager::IsWeaponReady() {
  const Player* hunter = Game::GetInstance()->player;
  const WeaponSlot* slot = GetCurrentWeaponSlot();
  if (hunter == nullptr || !(hunter->health > 0) || slot == nullptr || slot->state == 0 || slot->state == 5)
    return false;
  return !hunter->observer || m_currentWeapon == kPhotoCameraSlot;
}


