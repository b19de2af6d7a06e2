// Stand-in for the creatures and the hunter's gear until they are built: a
// table of character types and slots with the add, set-up and placement
// rules of the real manager, character files only recorded by name (no
// model, animation or sound is read), no brain, no drawing, no weapon in
// hand; the weapon and compass draws are only counted.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/Log.h"
#include "Core/Random.h"
#include "Game/CharactersManager.h"
#include "Interim/InterimCalls.h"

namespace {
int g_weaponDraws = 0;
int g_compassDraws = 0;
std::vector<std::pair<int, std::string>> g_loadedFiles;

void SetUp(Character& c, int cType, const Math::Vector3& pos, const CharacterInfo& info) {
  c = Character{};
  c.cType = cType;
  c.health = info.health0;
  c.pos = pos;
  c.alpha = Random_Unit() * 3.1415927f * 1.99f;
  c.scale = (info.scale0 + Random_Unit() * info.scaleA) * 1.1636363f;
  c.inUse = true;
  c.visible = 1;
  c.phase = -1;
}
}  // namespace

namespace interim {
int WeaponDraws() { return g_weaponDraws; }
int CompassDraws() { return g_compassDraws; }
std::vector<std::pair<int, std::string>>& LoadedCharacterFiles() { return g_loadedFiles; }
}  // namespace interim

CharactersManager* CharactersManager::GetInstance() {
  static CharactersManager* instance = new CharactersManager();
  return instance;
}

void CharactersManager::Character_Add(int* outIndex, int cType, Math::Vector3* pos) {
  if (m_charactersCount >= kMaxCharacters) {
    LOG_E("Cannot add character - too many characters (Max: %d)!", kMaxCharacters);
    return;
  }
  const int s = m_charactersCount;
  SetUp(m_characters[s], cType, *pos, m_characterInfos[cType]);
  *outIndex = s;
  m_charactersCount = s + 1;
}

void CharactersManager::InitCharacter(int index, int cType, Math::Vector3* pos) {
  SetUp(m_characters[index], cType, *pos, m_characterInfos[cType]);
}

void CharactersManager::PlaceCharacter(int index, Math::Vector3* pos, float heading) {
  Character& c = m_characters[index];
  c.pos = *pos;
  c.alpha = heading;
  c.lookx = std::sin(heading);
  c.lookz = std::cos(heading);
  c.afraid = 0;
  c.state = 0;
  c.flags = 0;
  c.phase = -1;
}

void CharactersManager::ClearCharacters() { m_charactersCount = 0; }
void CharactersManager::InitCharacterSounds() { m_charactersCount = 0; }
void CharactersManager::ReleaseCharacters() { m_charactersCount = 0; }

void CharactersManager::InitCharacterInfos() {
  for (CharacterInfo& info : m_characterInfos) {
    info = CharacterInfo{};
    info.health0 = 100;
  }
}

void CharactersManager::CharacterInfo_Load(int cType, const char* name) { g_loadedFiles.emplace_back(cType, name); }
void CharactersManager::CharacterInfo_Release(int) {}
void CharactersManager::PlayAnimationSound(int) {}

void CharactersManager::LoadCompass() {}
void CharactersManager::ReleaseCompass() {}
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
void CharactersManager::Characters_Update(const Math::Camera&, const Math::Frustum&) {}
void CharactersManager::Characters_PushToRender() {}
void CharactersManager::Weapon_PushToRender() { ++g_weaponDraws; }
void CharactersManager::Compass_PushToRender() { ++g_compassDraws; }

void CharactersManager::Ship_Reset() {}
void CharactersManager::Supply_Reset() {}
void CharactersManager::Supply_ResetPosition() {}
void CharactersManager::ResetCall() {}
void CharactersManager::ResetWeaponSlots() {
  for (WeaponSlot& slot : m_weaponSlots) slot = WeaponSlot{};
}
WeaponSlot* CharactersManager::GetCurrentWeaponSlot() {
  return m_currentWeapon >= 0 && m_currentWeapon < 8 ? &m_weaponSlots[m_currentWeapon] : nullptr;
}

// Inside the map, 8 cells from its edges.
bool IsGoodPlace(const Math::Vector3& p, int) {
  constexpr float kMargin = 8 * 256.0f, kSize = 1024 * 256.0f;
  return p.x > kMargin && p.x < kSize - kMargin && p.z < -kMargin && p.z > -(kSize - kMargin);
}

void UpdatePerception() {}
void UpdateAI() {}
