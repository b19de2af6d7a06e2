#pragma once
// The creature and hunt-state object: the character types, the creatures of
// the hunt, the hunter's weapons, the drop ship, the supply ship and the call.

#include <cstdint>

#include "Core/Math.h"

struct CharacterInfo {
  char name[32] = {};
  std::int32_t modelIndex = -1;  // -1 not loaded
  std::int32_t aniCount = 0;
  std::int32_t soundCount = 0;
  float health0 = 0;
  float scale0 = 1;
  float scaleA = 0;
  std::int32_t flags = 0;  // 1 huntable, 2 dangerous, 4 flyer
};

struct Character {
  std::int32_t cType = 0;
  std::int32_t visible = 0;
  bool inUse = false;
  std::int32_t locked = 0;
  Math::Vector3 pos{};
  float alpha = 0;  // heading, radians
  float scale = 1;
  float health = 0;
  std::int32_t phase = 0;
  float afraid = 0;
  std::int32_t state = 0;
  std::int32_t flags = 0;
  float lookx = 0, lookz = 0;
  std::int32_t deathCause[2] = {};
  std::int32_t spare = 0;  // the trophy room's trophy slot
};

struct WeaponSlot {
  std::int32_t weaponType = 0;
  std::int32_t phase = 0;
  std::int32_t state = 0;  // 0 away or hidden, 5 putting away, others out
  std::int32_t action = -1;
};

class CharactersManager {
 public:
  static constexpr int kMaxCharacterInfos = 256;
  static constexpr int kMaxCharacters = 1024;

  static CharactersManager* GetInstance();

  // Adds a creature in slot m_charactersCount and writes its index through
  // outIndex; a full table logs and leaves outIndex alone.
  void Character_Add(int* outIndex, int cType, Math::Vector3* pos);
  void InitCharacter(int index, int cType, Math::Vector3* pos);
  void PlaceCharacter(int index, Math::Vector3* pos, float heading);
  void ClearCharacters();
  void InitCharacterSounds();
  void ReleaseCharacters();
  void InitCharacterInfos();
  void CharacterInfo_Load(int cType, const char* name);
  void CharacterInfo_Release(int cType);
  void PlayAnimationSound(int index);

  void LoadCompass();
  void ReleaseCompass();
  void LoadCallSounds();
  void ReleaseCallSounds();
  void LoadMuzzleFlash();
  void ReleasePlayerWeapons();
  void Ship_InitSounds();
  void Ship_ReleaseSounds();
  void Supply_InitSounds();
  void Supply_ReleaseSounds();

  // Per-frame steps of a hunt.
  void UpdatePlayerWeapon();
  void Ship_Update();
  void Ship_PushToRender(const Math::Camera& camera, const Math::Frustum& frustum);
  void Supply_Update();
  void Supply_PushToRender(const Math::Camera& camera, const Math::Frustum& frustum);
  void UpdateCall();
  void Characters_Update(const Math::Camera& camera, const Math::Frustum& frustum);
  void Characters_PushToRender();
  // The weapon in the hunter's hands, drawn at once.
  void Weapon_PushToRender();
  // The compass model, when the compass setting is on.
  void Compass_PushToRender();

  // New hunt and revive.
  void Ship_Reset();
  void Supply_Reset();
  void Supply_ResetPosition();
  void ResetCall();
  void ResetWeaponSlots();
  // The slot in hand, null when none.
  WeaponSlot* GetCurrentWeaponSlot();

  CharacterInfo m_characterInfos[kMaxCharacterInfos];
  Character m_characters[kMaxCharacters];
  std::int32_t m_charactersCount = 0;
  WeaponSlot m_weaponSlots[8];
  // The weapon slot in hand: an index, -1 none, 6 the photo camera.
  int m_currentWeapon = -1;
  float m_callButtonFade = 0;
  // The species licensed for this hunt, in the order of the hunt set-up.
  std::int32_t m_licensedSpecies[32] = {};
  std::int32_t licensedCount = 0;
  // The weapon slots chosen for this hunt.
  std::int32_t m_playerWeapons[16] = {};
  std::int32_t weaponCount = 0;
};

inline constexpr int kPhotoCameraSlot = 6;

// Whether a map position suits a creature of the type.
bool IsGoodPlace(const Math::Vector3& position, int cType);
void UpdatePerception();
void UpdateAI();
