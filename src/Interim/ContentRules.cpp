// Stand-in for the content rules until they are built: no mod content, so
// loading the rules adds nothing to the balance table, and there is
// nothing to license, rank or save.
#include "Interim/InterimCalls.h"
#include "Port/Content/Content.h"

#include <algorithm>

#include "Game/CharactersManager.h"

namespace {
int g_saves = 0;
int g_loads = 0;
int g_grants = 0;
}  // namespace

namespace interim {
int ContentSaveCalls() { return g_saves; }
int ContentLoadCalls() { return g_loads; }
int GrantedLicenceCalls() { return g_grants; }
}  // namespace interim

namespace Content {

void EnsureLoaded() {}
void GrantLicence(int, int) { ++g_grants; }
bool HasLicence(int, int) { return false; }
int TrophyPriority(int) { return -1; }
void Load() { ++g_loads; }
void Save() { ++g_saves; }
void ApplySpeciesInfo(int) {}
void ApplyWeaponInfo(int) {}
void ApplyEquipmentSenses(float&, float&) {}

bool SetUpHunt() { return false; }
bool PlaceCreatures() { return false; }
bool LoadSpecies(int) { return false; }
bool LoadWeapon(int) { return false; }
// Without mods every species is a built-in one, whose file the game knows.
const char* SpeciesFile(int type) { return type >= 0 ? "" : nullptr; }
bool SpeciesHasInfo(int type) { return type >= 0 && type < 256; }
void ReleaseHunt() {}
bool AddedItemAtButton(int, int, char*) { return false; }

const HuntRulesRecord& HuntRules() {
  static const HuntRulesRecord rules;
  return rules;
}
int BaseWeaponType(int type) { return type; }
const char* WeaponIcon(int) { return nullptr; }
const char* SpeciesIcon(int) { return nullptr; }
const char* TrophyLabel(int) { return nullptr; }
int EquipmentCount() { return 1; }
float AddedScoreBonus() { return 0; }
// Without mods the built-in calls, the variant modulo the species' number.
int CallVariants(int species, int variant) {
  CharactersManager* cm = CharactersManager::GetInstance();
  if (species < 0 || species >= 18) return -1;
  const int type = HuntableFirst() + species;
  const int count = std::clamp(cm->m_characterInfos[type].callVariants, 1, 3);
  return cm->m_callSounds[species][((variant % count) + count) % count];
}

}  // namespace Content
