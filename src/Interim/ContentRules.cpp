// Stand-in for the content rules until they are built: no mod content, so
// loading the rules adds nothing to the balance table, and there is
// nothing to license, rank or save.
#include "Interim/InterimCalls.h"
#include "Port/Content/Content.h"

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

}  // namespace Content
