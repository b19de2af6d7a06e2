// The hunt's set-up from the content: the weapon slots and the chosen map at
// the hunt start, the species of the hunt with the bonus species of the
// rules, the models, animations and call sounds of species and weapons (the
// base's file when a mod's file cannot be used), the calls, and what the
// hunt's end gives back.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Core/FilesManager.h"
#include "Core/Random.h"
#include "Core/SoundManager.h"
#include "Game/CharacterFile.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Internal.h"

namespace Content {

namespace {

bool Rimefall() { return Port::GetCurrentGame() == 1; }
// Together with HuntableCount this gives the types of the game's huntable species: 116 to 130 in
// one game, 16 to 33 in the other.
int FirstHuntable() { return Rimefall() ? 116 : 16; }
int HuntableCount() { return Rimefall() ? 15 : 18; }

// Types come from definitions and may be -1 or too large, so null is an ordinary answer that
// callers have to expect.
CharacterInfo* InfoOf(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return nullptr;
  return &CharactersManager::GetInstance()->m_characterInfos[type];
}

bool HasModel(int type) {
  const CharacterInfo* info = InfoOf(type);
  return info != nullptr && info->modelIndex >= 0 && info->aniCount >= 1;
}

// CheckAnimations takes a length above 0 as proof that an animation loaded. Lengths left by an
// earlier model would pass that test, so they are wiped before a load that may fail.
void ClearAnimationLengths(int type) {
  if (CharacterInfo* info = InfoOf(type)) {
    for (CharacterAnimation& a : info->animations) a.length = 0;
  }
}

// What this hunt loaded, kept as it was loaded: the hunt's end gives back
// exactly this, whatever the registry holds by then.
struct HuntLoads {
  // Sound ids as addSound gave them, failed ones left out.
  std::vector<int> sounds;
  // Added types whose model was not there before the hunt's loaders ran, each listed once.
  std::vector<int> types;
};

HuntLoads& Loads() {
  static HuntLoads loads;
  return loads;
}

void NoteLoadedType(int type) {
  std::vector<int>& types = Loads().types;
  if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
}

std::vector<int>& BonusList() {
  static std::vector<int> list;
  return list;
}

// Animation counts of base files by name, good for one registry revision. The starting -1 makes
// the first use set the revision; a file that could not be read is kept with count 0.
struct BaseCountCache {
  std::map<std::string, int> counts;
  int revision = -1;
};

BaseCountCache& BaseCounts() {
  static BaseCountCache cache;
  return cache;
}

// The added species whose borrowed calls were logged last, so that repeated calls of one species
// write a single line.
int& CallLogMemory() {
  static int type = -1;
  return type;
}

// The whole text of a game data file, false when it cannot be read.
bool ReadDataFile(const char* name, const char* extension, std::string& text) {
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (!files.OpenFileOfType(file, name, extension, true)) return false;
  const std::int64_t size = files.GetFileSize(file);
  // Empty files and those above 16 MiB (1 << 24 bytes) count as unreadable, before memory is taken
  // for them. The file is closed in either case.
  bool read = size > 0 && size <= (std::int64_t{1} << 24);
  if (read) {
    text.resize(static_cast<std::size_t>(size));
    read = files.ReadFile(file, text.data(), text.size());
  }
  files.CloseFile(file);
  return read;
}

bool EndsWithWav(const std::string& name) {
  // Shorter names must leave here, as taking the last four characters would start before the name.
  // Case does not matter: "roar.WAV" passes.
  if (name.size() <= 3) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".wav";
}

void LoadCallSounds(const SpeciesDef& species) {
  SpeciesRuntime* entry = SpeciesRuntimeOf(&species);
  // A first sound of 0 or more means the calls are already loaded, so a second pass for the same
  // species does not add them again. ReleaseHunt sets the ids back to -1, which lets the next hunt
  // load them.
  if (entry == nullptr || species.calls.empty() || entry->callSounds[0] >= 0) return;
  // callSounds holds three ids, so further names are ignored.
  const std::size_t n = std::min<std::size_t>(species.calls.size(), 3);
  for (std::size_t i = 0; i < n; ++i) {
    std::string name = species.calls[i];
    if (!EndsWithWav(name)) name += ".wav";
    const int id = SoundManager::GetInstance()->addSound(name.c_str(), 2, 1536.0f, 23040.0f);
    entry->callSounds[i] = id;
    // A sound that failed keeps its negative id in callSounds, but is not noted for release.
    if (id >= 0) Loads().sounds.push_back(id);
  }
}

}  // namespace

const std::vector<int>& BonusSpecies() { return BonusList(); }

// ---- the hunt start ----

void ResetWeaponSlots() {
  Registry& r = GetRegistry();
  CharactersManager* cm = CharactersManager::GetInstance();
  // The registry's copy and the characters manager's slot are set together, and LoadWeapon later
  // reads the manager's. Run this before LogWeaponSlot, or it undoes the chosen weapons.
  for (int s = 0; s < 8; ++s) r.weaponSlots[s] = cm->m_weaponSlots[s].type = kSlotWeaponTypes[s];
  r.currentMap.clear();
}

int LogWeaponSlot(int menuIndex) {
  // -1 is the menuIndex of definitions without a menu place, so a negative index would otherwise
  // match one of those.
  if (menuIndex < 0) return -1;
  WeaponDef* weapon = nullptr;
  for (const auto& w : GetRegistry().weapons) {
    if (w->menuIndex == menuIndex) {
      weapon = w.get();
      break;
    }
  }
  if (weapon == nullptr || weapon->slot < 0 || weapon->slot > 7) return -1;
  const int slot = weapon->slot;
  // This puts the weapon in its slot, replacing the type that stood there. Of two weapons for the
  // same slot, the later call wins.
  GetRegistry().weaponSlots[slot] = CharactersManager::GetInstance()->m_weaponSlots[slot].type = weapon->type;
  if (!weapon->builtin) {
    std::fprintf(stderr, "content: weapon %s in slot %d (type %d)\n", weapon->id.c_str(), slot, weapon->type);
  }
  return slot;
}

bool StartHuntOnMap(int menuIndex, int timeOfDay, char* title) {
  if (menuIndex < 0) return false;
  const MapDef* map = nullptr;
  for (const auto& m : GetRegistry().maps) {
    if (m->menuIndex == menuIndex) {
      map = m.get();
      break;
    }
  }
  if (map == nullptr) return false;
  // Kept as an id and not as a pointer, so CurrentMap looks the definition up anew and holds
  // nothing that a registry reset would free.
  GetRegistry().currentMap = map->id;
  int time = timeOfDay;
  // A time the map does not offer is replaced by its first one: with times {2, 0}, a request for 1
  // starts at 2. An empty list takes the request as it is.
  if (!map->times.empty() && std::find(map->times.begin(), map->times.end(), time) == map->times.end()) {
    time = map->times.front();
  }
  // The caller's buffer needs room for 32 bytes: at most 31 characters and the closing zero. The
  // name is turned into one-byte characters first, so the cut cannot split one.
  if (title != nullptr) std::snprintf(title, 32, "%s", Utf8ToLatin1(map->name.Get()).c_str());
  std::fprintf(stderr, "content: hunt on map %s (terrain %s, time %d)\n", map->id.c_str(), map->terrain.c_str(), time);
  Game::GetInstance()->StartLoading(map->terrain.c_str(), time);
  return true;
}

MapDef* CurrentMap() {
  Registry& r = GetRegistry();
  if (!r.currentMap.empty()) return FindMap(r.currentMap.c_str());
  // In this game a hunt can lack a stored map id; the selected area is then matched with the maps'
  // menu places. The test for 0 or more keeps -1 from matching a map without a place.
  if (Rimefall() && g_selectedArea >= 0) {
    for (const auto& m : r.maps) {
      if (m->menuIndex == g_selectedArea) return m.get();
    }
  }
  return nullptr;
}

bool HuntFollowsRules(const MapDef* map) {
  const Registry& r = GetRegistry();
  if (r.huntRules.changed != 0) return true;
  // 0x06 is the species bit 0x02 and the huntable bit 0x04. A built-in map with only a new price,
  // other times or new texts does not bring in the content rules by itself.
  if (map != nullptr && (!map->builtin || (map->changed & 0x06) != 0 || map->hunt.changed != 0)) return true;
  const CharactersManager* cm = CharactersManager::GetInstance();
  for (int i = 0; i < cm->m_licensedSpeciesCount && i < 32; ++i) {
    const SpeciesDef* s = SpeciesByType(cm->m_licensedSpecies[i]);
    // One licensed species that is added, or has changed spawn values, is enough to use the
    // content rules for the whole hunt.
    if (s != nullptr && (!s->builtin || (s->changed & kSpeciesSpawn) != 0)) return true;
  }
  return false;
}

SpawnRules HuntRulesForMap(const MapDef* map) {
  // A copy, so the map's values never reach the global rules. Each bit replaces one value: a map
  // that sets only dinoCount (0x04) keeps the global ambient and bonus values.
  SpawnRules rules = GetRegistry().huntRules;
  if (map == nullptr) return rules;
  const SpawnRules& own = map->hunt;
  if (own.changed & 0x01) rules.ambientCount = own.ambientCount;
  if (own.changed & 0x02) rules.ambient = own.ambient;
  if (own.changed & 0x04) rules.dinoCount = own.dinoCount;
  if (own.changed & 0x08) rules.bonus.count = own.bonus.count;
  if (own.changed & 0x10) rules.bonus.spawns = own.bonus.spawns;
  if (own.changed & 0x20) rules.bonus.pool = own.bonus.pool;
  if (own.changed & 0x40) rules.nearPlayer = own.nearPlayer;
  // The result carries the bits of both, so readers see a value as set whether it came from the
  // global rules or from the map.
  rules.changed |= own.changed;
  return rules;
}

// ---- loading step 3 ----

bool SetUpHunt() {
  // False means that nothing was changed or added here.
  if (g_survivalMode) return false;
  const MapDef* map = CurrentMap();
  if (!HuntFollowsRules(map)) return false;
  const SpawnRules rules = HuntRulesForMap(map);
  std::vector<int>& bonus = BonusList();
  bonus.clear();
  std::vector<int> candidates;
  for (const std::string& id : rules.bonus.pool) {
    const SpeciesDef* s = FindSpecies(id.c_str());
    // Pool entries that are unknown or have no model file drop out. One named twice stays twice,
    // and so is drawn twice as often.
    if (s != nullptr && !s->file.empty()) candidates.push_back(s->type);
  }
  if (rules.bonus.count > 0 && !candidates.empty()) {
    for (int i = 0; i < rules.bonus.count; ++i) {
      // Each draw is from the full list, so a species can come up more than once. The check for an
      // empty list above also keeps this from dividing by zero.
      const int type = candidates[static_cast<std::size_t>(Random_Next()) % candidates.size()];
      bonus.push_back(type);
      Game::AddHuntSpecies(type);
    }
  }
  // These two places are filled in every case: no bonus species gives the first huntable type in
  // both, a single one is repeated. BonusList keeps the whole draw, however long.
  g_bonusSpecies[0] = bonus.empty() ? FirstHuntable() : bonus[0];
  g_bonusSpecies[1] = bonus.size() >= 2 ? bonus[1] : g_bonusSpecies[0];
  const CharactersManager* cm = CharactersManager::GetInstance();
  for (int i = 0; i < cm->m_licensedSpeciesCount && i < 32; ++i) Game::AddHuntSpecies(cm->m_licensedSpecies[i]);
  if (map != nullptr) {
    for (const MapResident& resident : map->species) {
      const SpeciesDef* s = FindSpecies(resident.species.c_str());
      // A resident whose model is already loaded need not be added for loading.
      if (s != nullptr && !HasModel(s->type)) Game::AddHuntSpecies(s->type);
    }
  }
  std::fprintf(stderr, "content: hunt set up by the content rules (map %s, %zu bonus species, %d licences)\n",
               map != nullptr ? map->id.c_str() : "?", bonus.size(), cm->m_licensedSpeciesCount);
  return true;
}

// ---- models, animations and sounds ----

int BaseAnimationCount(const char* baseFile) {
  BaseCountCache& cache = BaseCounts();
  // Any change of the registry's revision empties the cache.
  if (cache.revision != Revision()) {
    cache.counts.clear();
    cache.revision = Revision();
  }
  // 0 stands for no base and for a base that cannot be read alike; CheckAnimations then asks for
  // no more than one animation.
  if (baseFile == nullptr) return 0;
  const std::string name = baseFile;
  if (auto found = cache.counts.find(name); found != cache.counts.end()) return found->second;
  // The count the file's own reader finds, so that a file named like
  // "discount.ani" reads as the game reads it.
  int count = 0;
  std::string text;
  if (IsPlainCharacterFileName(name) && ReadDataFile(baseFile, "cat", text)) {
    CharacterFileContents contents;
    if (ReadCharacterFile(text, contents, nullptr) && contents.aniCount > 0) count = contents.aniCount;
  }
  // A 0 is stored too, so an unreadable file is not opened again within the same revision.
  cache.counts[name] = count;
  return count;
}

// The tests go from the coarse to the fine, and the reason names the first that fails. With a base
// of 12 animations, a file with 9 is refused for its count before any length is looked at. On
// success the reason is left untouched.
bool CheckAnimations(int type, int baseAnimations, std::string* reason) {
  const CharacterInfo* info = InfoOf(type);
  char text[160];
  if (info == nullptr || info->modelIndex < 0) {
    std::snprintf(text, sizeof text, "the file or its model was not found");
  } else if (info->aniCount < 1) {
    std::snprintf(text, sizeof text, "it has no animations");
  } else if (info->aniCount < baseAnimations) {
    std::snprintf(text, sizeof text, "it has %d animations, its base plays %d", info->aniCount, baseAnimations);
  } else {
    // The file's count may exceed the array, so the loop stays within its size.
    const int n = std::min(info->aniCount, kMaxCharacterAnimations);
    int bad = -1;
    for (int i = 0; i < n && bad < 0; ++i) {
      if (!(info->animations[i].length > 0)) bad = i;
    }
    if (bad < 0) return true;
    std::snprintf(text, sizeof text, "animation %d (%s.ani) did not load", bad, info->animations[bad].name);
  }
  if (reason != nullptr) *reason = text;
  return false;
}

void ReleaseCharacterInfo(int type) {
  CharacterInfo* info = InfoOf(type);
  if (info == nullptr) return;
  CharactersManager* cm = CharactersManager::GetInstance();
  // Types can share one model. If another type still uses this one, the type is detached from it
  // first, so that the release below does not take the model from the other.
  for (int t = 0; t < kMaxCharacterTypes; ++t) {
    if (t != type && cm->m_characterInfos[t].modelIndex == info->modelIndex) {
      info->modelIndex = -1;
      break;
    }
  }
  cm->CharacterInfo_Release(type);
}

bool LoadCharacterModel(int type, const std::string& file, const char* baseFile, const std::string& label,
                        std::string* loadedFile) {
  if (loadedFile != nullptr) *loadedFile = file;
  CharacterInfo* info = InfoOf(type);
  if (info == nullptr) return false;
  // A loaded model is kept, whatever file it came from, and *loadedFile then still names the
  // requested file. Callers that must know whether this call did the loading look at modelIndex
  // beforehand.
  if (info->modelIndex >= 0) return info->aniCount > 0;
  CharactersManager* cm = CharactersManager::GetInstance();
  // With no other file to fall back on, a failure is final, and the animation count needs no
  // comparison.
  const bool sameAsBase = baseFile != nullptr && file == baseFile;
  int baseAnimations = 0;
  if (!sameAsBase) {
    ClearAnimationLengths(type);
    cm->CharacterInfo_Load(type, file.c_str());
    // The new file must have at least as many animations as the base, because the species or
    // weapon is played with the base's animation numbers.
    baseAnimations = BaseAnimationCount(baseFile);
  } else {
    cm->CharacterInfo_Load(type, file.c_str());
  }
  std::string reason;
  if (CheckAnimations(type, baseAnimations, &reason)) return true;
  // A file that loaded only in part is given back before the base's file goes into the same place;
  // otherwise its model would stay behind.
  ReleaseCharacterInfo(type);
  if (baseFile == nullptr || sameAsBase) {
    std::fprintf(stderr, "content: error: %s: %s.cat cannot be used (%s)\n", label.c_str(), file.c_str(),
                 reason.c_str());
    return false;
  }
  std::fprintf(stderr, "content: error: %s: %s.cat cannot be used (%s): loading its base's %s.cat instead\n",
               label.c_str(), file.c_str(), reason.c_str(), baseFile);
  if (loadedFile != nullptr) *loadedFile = baseFile;
  ClearAnimationLengths(type);
  cm->CharacterInfo_Load(type, baseFile);
  // The base is not measured against its own count, so 0 is passed; it still needs one animation
  // and a length above 0 for each.
  if (CheckAnimations(type, 0, &reason)) return true;
  ReleaseCharacterInfo(type);
  std::fprintf(stderr, "content: error: %s: its base's %s.cat cannot be used either (%s)\n", label.c_str(), baseFile,
               reason.c_str());
  return false;
}

// ---- loading steps 4 and 5 ----

bool LoadSpecies(int type) {
  // False means that the type has no definition. Once there is one the answer is true, even when
  // loading failed, as the failure is dealt with here.
  const SpeciesDef* species = SpeciesByType(type);
  if (species == nullptr) return false;
  CharacterInfo* info = InfoOf(type);
  if (info != nullptr && info->modelIndex >= 0) ApplySpeciesInfo(type);
  std::string loadedFile;
  // Must be read before the load: afterwards a model from this call looks the same as an older
  // one, and only the former is noted for ReleaseHunt.
  const bool hadModel = info != nullptr && info->modelIndex >= 0;
  const bool ok = LoadCharacterModel(type, species->file, BuiltinSpeciesFile(species->aiType),
                                     "species " + species->id, &loadedFile);
  if (ok) {
    if (!species->builtin && type > 35 && !hadModel) NoteLoadedType(type);
    LoadCallSounds(*species);
    if (!species->builtin) {
      std::fprintf(stderr, "content: loaded species %s (type %d, %s.cat: %d animations, %d sounds)\n",
                   species->id.c_str(), type, loadedFile.c_str(), info->aniCount, info->soundCount);
    }
  } else {
    std::fprintf(stderr, "content: error: species %s is left out of the hunt\n", species->id.c_str());
    CharactersManager* cm = CharactersManager::GetInstance();
    int kept = 0;
    for (int i = 0; i < cm->m_licensedSpeciesCount && i < 32; ++i) {
      // The licences are closed up in place: with {20, 40, 17} and 40 failing, the list becomes
      // {20, 17} with count 2. Writing never overtakes reading, as kept is at most i.
      if (cm->m_licensedSpecies[i] != type) cm->m_licensedSpecies[kept++] = cm->m_licensedSpecies[i];
    }
    cm->m_licensedSpeciesCount = kept;
  }
  return true;
}

bool LoadWeapon(int slot) {
  // The cast turns negative slots into large numbers, so one test covers both ends.
  if (static_cast<unsigned>(slot) >= 8u) return false;
  CharactersManager* cm = CharactersManager::GetInstance();
  // The type is the one LogWeaponSlot or ResetWeaponSlots put in the slot, so they have to run
  // first.
  const int type = cm->m_weaponSlots[slot].type;
  const WeaponDef* weapon = WeaponByType(type);
  if (weapon == nullptr) return false;
  const CharacterInfo* info = InfoOf(type);
  const bool hadModel = info != nullptr && info->modelIndex >= 0;
  std::string loadedFile;
  const bool ok =
      LoadCharacterModel(type, weapon->file, BuiltinWeaponFile(slot), "weapon " + weapon->id, &loadedFile);
  if (ok) {
    if (!weapon->builtin && type > 35 && !hadModel) NoteLoadedType(type);
    ApplyWeaponInfo(type);
    if (!weapon->builtin) {
      std::fprintf(stderr, "content: loaded weapon %s in slot %d (type %d, %s.cat: model %d, %d animations)\n",
                   weapon->id.c_str(), slot, type, loadedFile.c_str(), info->modelIndex, info->aniCount);
    }
    return true;
  }
  std::fprintf(stderr, "content: error: weapon %s is left out of the hunt (slot %d)\n", weapon->id.c_str(), slot);
  const int count = std::min(cm->m_playerWeaponsCount, 16);
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    // As with the licences in LoadSpecies, the list is closed up in place without the failed slot.
    if (cm->m_playerWeapons[i] != slot) cm->m_playerWeapons[kept++] = cm->m_playerWeapons[i];
  }
  // When the hunter did not carry the weapon, nothing changes. Otherwise the slot is deselected,
  // and if it was in hand the first remaining weapon takes over, or -1 when none is left.
  if (kept != count) {
    cm->m_playerWeaponsCount = kept;
    cm->m_weaponSlots[slot].selected = 0;
    if (cm->m_currentWeapon == slot) cm->m_currentWeapon = kept > 0 ? cm->m_playerWeapons[0] : -1;
  }
  return true;
}

// ---- during the hunt ----

int CallVariants(int callIndex, int variant) {
  const int first = FirstHuntable();
  const SpeciesDef* species = SpeciesByType(callIndex + first);
  if (species != nullptr) {
    const SpeciesRuntime* entry = SpeciesRuntimeOf(species);
    if (entry != nullptr && !species->calls.empty()) {
      const int n = static_cast<int>(std::min<std::size_t>(species->calls.size(), 3));
      // Any variant is brought into 0 to n - 1, negative ones too: with n = 3, -1 becomes 2, and
      // with n = 2, 3 becomes 1. The answer is -1 when that sound did not load.
      return entry->callSounds[static_cast<std::size_t>(((variant % n) + n) % n)];
    }
    if (!species->builtin) {
      // An added species without calls of its own borrows those of the species whose brain it
      // uses: with first 16 and aiType 18 the index becomes 2, logged as call3.
      callIndex = species->aiType - first;
      if (species->type != CallLogMemory()) {
        std::fprintf(stderr, "content: call of %s: the calls of %s (call%d_*)\n", species->id.c_str(),
                     species->ai.c_str(), species->aiType - first + 1);
        CallLogMemory() = species->type;
      }
    }
  }
  // The game's call table holds its own huntable species only.
  if (callIndex < 0 || callIndex >= HuntableCount()) return -1;
  return CharactersManager::GetInstance()->m_callSounds[callIndex][((variant % 3) + 3) % 3];
}

// The text belongs to the definition, so it must not be kept past a change of that definition or a
// registry reset.
const char* SpeciesFile(int type) {
  for (const auto& s : GetRegistry().species) {
    if (s->type == type) return s->file.empty() ? nullptr : s->file.c_str();
  }
  return nullptr;
}

bool SpeciesHasInfo(int type) {
  if (SpeciesByType(type) == nullptr || static_cast<unsigned>(type) >= 256u) return false;
  const CharacterInfo* info = InfoOf(type);
  return info->modelIndex >= 0 && info->aniCount > 0;
}

std::string SpeciesName(int type) {
  const SpeciesDef* def = SpeciesByType(type);
  return def ? def->name.Get() : std::string();
}

// The model alone: unlike LoadSpecies it loads no calls and leaves the licences as they are on
// failure. What it loads is still noted, so ReleaseHunt gives it back.
bool LoadSpeciesModel(int type) {
  const SpeciesDef* species = SpeciesByType(type);
  if (species == nullptr) return false;
  const bool hadModel = InfoOf(type) != nullptr && InfoOf(type)->modelIndex >= 0;
  std::string scratch;
  const bool ok =
      LoadCharacterModel(type, species->file, BuiltinSpeciesFile(species->aiType), "species " + species->id, &scratch);
  if (ok && !species->builtin && type > 35 && !hadModel) NoteLoadedType(type);
  return ok;
}

SpeciesRuntime* SpeciesRuntimeOf(const SpeciesDef* species) {
  Registry& r = GetRegistry();
  // The two lists are paired by position, so whatever adds or removes a species must do the same
  // to both. The result points into a vector and is lost when that vector grows.
  for (std::size_t i = 0; i < r.species.size() && i < r.speciesRuntime.size(); ++i) {
    if (r.species[i].get() == species) return &r.speciesRuntime[i];
  }
  return nullptr;
}

// ---- the hunt's end ----

void ReleaseHunt() {
  Registry& r = GetRegistry();
  HuntLoads& loads = Loads();
  SoundManager* sounds = SoundManager::GetInstance();
  // Released by the noted ids and not by the registry's entries, which may have been emptied or
  // replaced during the hunt.
  for (int id : loads.sounds) sounds->releaseSound(id);
  // Without this LoadCallSounds would take the old ids for loaded sounds and skip the species in
  // the next hunt.
  for (SpeciesRuntime& entry : r.speciesRuntime) entry.callSounds = {-1, -1, -1};
  for (int type : loads.types) {
    // A noted type may have lost its model since it was loaded, so the place is checked again.
    if (InfoOf(type) != nullptr && InfoOf(type)->modelIndex >= 0) ReleaseCharacterInfo(type);
  }
  // Added types loaded outside this hunt's loaders (the developer tools).
  for (const auto& s : r.species) {
    if (!s->builtin && s->type > 35 && InfoOf(s->type) != nullptr && InfoOf(s->type)->modelIndex >= 0) {
      ReleaseCharacterInfo(s->type);
    }
  }
  for (const auto& w : r.weapons) {
    if (!w->builtin && w->type > 35 && InfoOf(w->type) != nullptr && InfoOf(w->type)->modelIndex >= 0) {
      ReleaseCharacterInfo(w->type);
    }
  }
  // Emptied once everything is released, so a second call does not release the same sounds again.
  loads.sounds.clear();
  loads.types.clear();
  r.currentMap.clear();
  BonusList().clear();
}

}  // namespace Content
