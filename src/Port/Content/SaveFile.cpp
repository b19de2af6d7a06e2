// The content save file veldrakken.content.json beside the save file: the
// licences of added species, weapons and maps, the added species of the
// profile's trophies, the added weapons that took them and the trophies
// kept aside while their species is missing. It is replaced like the
// player's other files: through ".tmp", the previous file kept as ".bak",
// read with the checked fallback of the file manager.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "Core/FilesManager.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Internal.h"
#include "Port/System/Paths.h"

namespace Content {

namespace {

constexpr const char* kNote =
    "Content registry part of the save (licences and trophies of mod content). Keep it next to veldrakken.st.";

// Trophies of the running process and the added weapon that made each,
// noted by the kill scoring; the save takes the weapon from here.
constexpr std::size_t kNotedTrophies = 256;

struct SaveState {
  std::array<TrophyWeapon, 24> trophyWeapons;
  std::vector<JsonValue> orphans;
  std::deque<TrophyWeapon> noted;
  bool loadedOnce = false;
  bool blocked = false;  // the last save found no file to replace
};

SaveState& State() {
  static SaveState state;
  return state;
}

JsonValue Number(double x) {
  JsonValue v;
  v.kind = JsonKind::Number;
  v.number = x;
  return v;
}

JsonValue String(const std::string& text) {
  JsonValue v;
  v.kind = JsonKind::String;
  v.text = text;
  return v;
}

JsonValue Array() {
  JsonValue v;
  v.kind = JsonKind::Array;
  return v;
}

JsonValue Strings(const std::set<std::string>& set) {
  JsonValue a = Array();
  for (const std::string& id : set) a.items.push_back(String(id));
  return a;
}

// A member truncated toward zero, the fallback when absent or not a Number.
int IntMember(const JsonValue& object, const char* name, int fallback) {
  const JsonValue* v = object.Find(name);
  return v != nullptr && v->kind == JsonKind::Number ? TruncatedInt(v->number) : fallback;
}

float FloatMember(const JsonValue& object, const char* name, float fallback) {
  const JsonValue* v = object.Find(name);
  return v != nullptr && v->kind == JsonKind::Number ? static_cast<float>(v->number) : fallback;
}

bool SameTrophy(const TrophyWeapon& entry, const TrophyItem& trophy) {
  return entry.type == trophy.ctype && entry.score == trophy.score && entry.scale == trophy.scale;
}

std::string ReadAll(FILE* file) {
  std::string text;
  char buffer[16384];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

// A sound file parses as one object.
bool IsSoundContentFile(FILE* file, std::string& why) {
  std::string error;
  const JsonValue root = ParseJson(ReadAll(file), &error);
  if (!error.empty()) why = error;
  else if (!root.IsObject()) why = "not an object";
  return error.empty() && root.IsObject();
}

// A file or nothing at the path (a path that cannot be looked at is left
// to the open, which says why).
bool FileOrAbsent(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::status(path, ec).type();
  return type == std::filesystem::file_type::regular || type == std::filesystem::file_type::not_found ||
         type == std::filesystem::file_type::none;
}

std::string Reason(const std::error_code& error) { return error ? error.message() : std::string("unknown error"); }

}  // namespace

std::string SaveFilePath() { return Port::GetUserDataPath() + "/veldrakken.content.json"; }

const std::array<TrophyWeapon, 24>& TrophyWeapons() { return State().trophyWeapons; }
const std::vector<JsonValue>& Orphans() { return State().orphans; }

void TrophyToJson(JsonValue& result, const TrophyItem& trophy, int locked, const std::string& species) {
  result = JsonValue{};
  result.Set("species", String(species));
  result.Set("type", Number(trophy.ctype));
  result.Set("weapon", Number(trophy.weapon));
  result.Set("phase", Number(trophy.phase));
  result.Set("score", Number(trophy.score));
  result.Set("scale", Number(static_cast<double>(trophy.scale)));
  result.Set("range", Number(static_cast<double>(trophy.range)));
  result.Set("locked", Number(locked));
}

void NoteTrophyWeapon(const TrophyItem& trophy) {
  if (!GetRegistry().loaded || trophy.ctype < 0) return;
  const WeaponDef* weapon = WeaponInSlot(trophy.weapon);
  TrophyWeapon entry;
  entry.weapon = weapon != nullptr && !weapon->builtin ? weapon->id : std::string();
  entry.type = trophy.ctype;
  entry.score = trophy.score;
  entry.scale = trophy.scale;
  std::deque<TrophyWeapon>& noted = State().noted;
  if (noted.size() >= kNotedTrophies) noted.pop_front();
  noted.push_back(std::move(entry));
}

std::string SaveText() {
  SaveState& state = State();
  ProfileManager* profile = ProfileManager::GetInstance();
  const Licences& licences = GetLicences();

  // The weapon of a trophy that is new in a slot is the one the kill
  // scoring noted for it (the hunter's slots hold other weapons by now).
  for (int i = 0; i < 24; ++i) {
    const TrophyItem& trophy = profile->playerProfile.trophies[i];
    TrophyWeapon& entry = state.trophyWeapons[static_cast<std::size_t>(i)];
    if (SameTrophy(entry, trophy)) continue;
    entry = TrophyWeapon{};
    if (trophy.ctype >= 0) {
      for (auto it = state.noted.rbegin(); it != state.noted.rend(); ++it) {
        if (!SameTrophy(*it, trophy)) continue;
        entry.weapon = it->weapon;
        break;
      }
    }
    entry.type = trophy.ctype;
    entry.score = trophy.score;
    entry.scale = trophy.scale;
  }

  JsonValue root;
  root.Set("version", Number(1));
  root.Set("note", String(kNote));
  JsonValue licenceObject;
  licenceObject.Set("species", Strings(licences.species));
  licenceObject.Set("weapons", Strings(licences.weapons));
  licenceObject.Set("maps", Strings(licences.maps));
  root.Set("licences", licenceObject);
  JsonValue trophies = Array();
  for (int i = 0; i < 24; ++i) {
    const TrophyItem& trophy = profile->playerProfile.trophies[i];
    if (trophy.ctype < 0) continue;
    const SpeciesDef* species = SpeciesByType(trophy.ctype);
    if (species == nullptr || species->builtin) continue;
    JsonValue item;
    TrophyToJson(item, trophy, profile->trophyProfile.items[i].isLocked, species->id);
    item.Set("slot", Number(i));
    trophies.items.push_back(std::move(item));
  }
  root.Set("trophies", trophies);
  JsonValue weapons = Array();
  for (int i = 0; i < 24; ++i) {
    const TrophyWeapon& entry = state.trophyWeapons[static_cast<std::size_t>(i)];
    if (entry.weapon.empty() || entry.type < 0) continue;
    JsonValue item;
    item.Set("slot", Number(i));
    item.Set("weapon", String(entry.weapon));
    item.Set("type", Number(entry.type));
    item.Set("score", Number(entry.score));
    item.Set("scale", Number(static_cast<double>(entry.scale)));
    weapons.items.push_back(std::move(item));
  }
  root.Set("trophyWeapons", weapons);
  JsonValue orphans = Array();
  orphans.items = state.orphans;
  root.Set("orphans", orphans);

  std::ostringstream out;
  WriteJson(out, root, 0);
  out << '\n';
  return out.str();
}

void ForgetSaveFileRead() { State() = SaveState{}; }

void Save() {
  // Until the file was read in this run, the lists hold nothing of the
  // player's: writing them would replace the player's licences.
  if (!GetRegistry().loaded || !State().loadedOnce) return;
  const std::string text = SaveText();
  const std::string path = SaveFilePath();
  const std::string temporary = path + ".tmp";
  const std::string backup = path + ".bak";
  // Something other than a file in the way is said once while it stays;
  // what the run bought is still in memory and goes into the next write
  // that can be made.
  bool& blocked = State().blocked;
  if (!FileOrAbsent(path) || !FileOrAbsent(backup)) {
    if (!blocked) {
      const std::string& where = FileOrAbsent(path) ? backup : path;
      std::fprintf(stderr,
                   "content: cannot write %s: it is a folder or another thing that is not a file; the licences and "
                   "trophies of mod content are kept in memory and saved once it is taken away\n",
                   Port::NativePath(where).c_str());
    }
    blocked = true;
    return;
  }
  blocked = false;
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    const std::error_code error(errno, std::generic_category());
    std::fprintf(stderr, "content: cannot write %s: %s\n", Port::NativePath(temporary).c_str(), Reason(error).c_str());
    return;
  }
  std::error_code error;
  if (!FilesManager::WriteAndClose(file, text.data(), text.size(), error)) {
    // An incomplete file never replaces the last one.
    std::fprintf(stderr, "content: cannot write %s: %s\n", Port::NativePath(temporary).c_str(), Reason(error).c_str());
    std::remove(temporary.c_str());
    return;
  }
  if (!FilesManager::ReplaceWithBackup(temporary.c_str(), path.c_str(), backup.c_str(), &error)) {
    std::fprintf(stderr, "content: cannot write %s: %s\n", Port::NativePath(path).c_str(), Reason(error).c_str());
  }
}

void Load() {
  if (!GetRegistry().loaded) return;
  SaveState& state = State();
  state.loadedOnce = true;
  const std::string path = SaveFilePath();
  const std::string backup = path + ".bak";
  bool fromBackup = false;
  bool readable = false;
  JsonValue root;
  std::string damage;
  if (FILE* file = FilesManager::OpenWithFallback(path.c_str(), backup.c_str(), "rb", IsSoundContentFile,
                                                   &fromBackup, &damage)) {
    const std::string text = ReadAll(file);
    std::fclose(file);
    const std::string& read = fromBackup ? backup : path;
    std::string error;
    root = ParseJson(text, &error);
    if (!error.empty()) {
      std::fprintf(stderr, "content: %s: %s (licences of mod content are lost)\n", Port::NativePath(read).c_str(),
                   error.c_str());
      root = JsonValue{};
    } else if (!root.IsObject()) {
      std::fprintf(stderr, "content: %s: not an object (licences of mod content are lost)\n",
                   Port::NativePath(read).c_str());
      root = JsonValue{};
    } else {
      readable = true;
      if (fromBackup && !damage.empty()) {
        std::fprintf(stderr, "content: %s is damaged (%s), its backup is read\n", Port::NativePath(path).c_str(),
                     damage.c_str());
      } else if (fromBackup) {
        std::fprintf(stderr, "content: %s is missing, its backup is read\n", Port::NativePath(path).c_str());
      }
    }
  }

  Licences& licences = GetLicences();
  licences = Licences{};
  if (const JsonValue* l = root.Find("licences")) {
    std::set<std::string>* sets[3] = {&licences.species, &licences.weapons, &licences.maps};
    const char* names[3] = {"species", "weapons", "maps"};
    for (int k = 0; k < 3; ++k) {
      const JsonValue* list = l->Find(names[k]);
      if (list == nullptr || !list->IsArray()) continue;
      for (const JsonValue& item : list->items) {
        if (item.kind == JsonKind::String) sets[k]->insert(item.text);
      }
    }
  }

  state.orphans.clear();
  if (const JsonValue* orphans = root.Find("orphans"); orphans != nullptr && orphans->IsArray()) {
    state.orphans = orphans->items;
  }

  ProfileManager* profile = ProfileManager::GetInstance();
  TrophyItem* trophies = profile->playerProfile.trophies;
  TrophyRoomItem* room = profile->trophyProfile.items;
  std::array<std::string, 24> slotSpecies;
  if (const JsonValue* list = root.Find("trophies"); list != nullptr && list->IsArray()) {
    for (const JsonValue& item : list->items) {
      const JsonValue* slot = item.Find("slot");
      if (slot == nullptr || slot->kind != JsonKind::Number) continue;
      const int i = TruncatedInt(slot->number);
      if (i < 0 || i > 23 || IntMember(item, "type", -2) != trophies[i].ctype) continue;
      std::string id;
      item.GetString("species", id);
      slotSpecies[static_cast<std::size_t>(i)] = id;
    }
  }

  // The added weapons of the slots as the file names them, matched to the
  // trophies as they stand before the repair: a trophy kept aside takes
  // its weapon along, and one put back brings its own.
  std::array<std::string, 24> slotWeapons;
  if (const JsonValue* list = root.Find("trophyWeapons"); list != nullptr && list->IsArray()) {
    for (const JsonValue& item : list->items) {
      const JsonValue* slot = item.Find("slot");
      if (slot == nullptr || slot->kind != JsonKind::Number) continue;
      const int i = TruncatedInt(slot->number);
      if (i < 0 || i > 23) continue;
      if (IntMember(item, "score", -2) != trophies[i].score) continue;
      if (!(std::fabs(FloatMember(item, "scale", -1.0f) - trophies[i].scale) < 0.0001f)) continue;
      std::string weapon;
      item.GetString("weapon", weapon);
      slotWeapons[static_cast<std::size_t>(i)] = weapon;
    }
  }

  int added = 0;
  int hidden = 0;
  int restored = 0;
  for (int i = 0; i < 24; ++i) {
    TrophyItem& trophy = trophies[i];
    const int t = trophy.ctype;
    if (t < 0) continue;
    const SpeciesDef* own = SpeciesByType(t);
    if (own != nullptr && own->builtin) continue;
    const std::string& id = slotSpecies[static_cast<std::size_t>(i)];
    const SpeciesDef* species = id.empty() ? nullptr : FindSpecies(id.c_str());
    if (species != nullptr && !species->builtin && species->type >= 0) {
      if (species->type != t) {
        std::fprintf(stderr, "content: trophy %d (%s): type %d -> %d\n", i, species->id.c_str(), t, species->type);
      }
      trophy.ctype = species->type;
      room[i].ctype = species->type;
      ++added;
      continue;
    }
    // Without a readable file nothing says which species the trophy
    // holds: it stays as it is rather than being hidden without its id.
    if (!readable) continue;
    JsonValue kept;
    TrophyToJson(kept, trophy, room[i].isLocked, id);
    if (!slotWeapons[static_cast<std::size_t>(i)].empty()) {
      kept.Set("addedWeapon", String(slotWeapons[static_cast<std::size_t>(i)]));
    }
    state.orphans.push_back(std::move(kept));
    slotWeapons[static_cast<std::size_t>(i)].clear();
    std::fprintf(stderr, "content: trophy %d (%s, type %d) hidden: its species is not installed\n", i,
                 id.empty() ? "unknown" : id.c_str(), t);
    trophy.ctype = trophy.weapon = trophy.phase = trophy.score = -1;
    room[i].ctype = -1;
    room[i].isLocked = 0;
    ++hidden;
  }

  for (std::size_t n = 0; n < state.orphans.size();) {
    const JsonValue& item = state.orphans[n];
    std::string id;
    item.GetString("species", id);
    const SpeciesDef* species = FindSpecies(id.c_str());
    int free = -1;
    for (int k = 0; k < 24 && free < 0; ++k) {
      if (trophies[k].ctype < 0) free = k;
    }
    if (species == nullptr || species->type < 0 || free < 0) {
      ++n;
      continue;
    }
    TrophyItem& trophy = trophies[free];
    trophy.ctype = species->type;
    trophy.weapon = IntMember(item, "weapon", 0);
    trophy.phase = IntMember(item, "phase", 0);
    trophy.score = IntMember(item, "score", 0);
    trophy.scale = FloatMember(item, "scale", 1.0f);
    trophy.range = FloatMember(item, "range", 0.0f);
    room[free].ctype = species->type;
    room[free].isLocked = IntMember(item, "locked", 0);
    std::string weapon;
    item.GetString("addedWeapon", weapon);
    slotWeapons[static_cast<std::size_t>(free)] = weapon;
    std::fprintf(stderr, "content: trophy of %s back in place %d\n", species->id.c_str(), free);
    state.orphans.erase(state.orphans.begin() + static_cast<std::ptrdiff_t>(n));
    ++restored;
  }

  for (int i = 0; i < 24; ++i) {
    state.trophyWeapons[static_cast<std::size_t>(i)] = TrophyWeapon{
        slotWeapons[static_cast<std::size_t>(i)], trophies[i].ctype, trophies[i].score, trophies[i].scale};
  }

  std::fprintf(stderr,
               "content: save: %zu/%zu/%zu licences of added species/weapons/maps, %d trophies of added species, %d "
               "hidden, %d restored, %zu kept aside\n",
               licences.species.size(), licences.weapons.size(), licences.maps.size(), added, hidden, restored,
               state.orphans.size());
}

}  // namespace Content
