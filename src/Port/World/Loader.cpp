// The population files of the mods: which files are read at a hunt start
// and in which order, their top level, the games filter, and the lines
// that name each file, entry and member a mod cannot use.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "Port/Content/KeySet.h"
#include "Port/Mods/Mods.h"
#include "Port/Package/DataInstall.h"
#include "Port/World/Populations.h"

namespace world3 {

namespace fs = std::filesystem;

namespace {

// The counts of one load.
struct LoadCounts {
  int rules = 0;
  int files = 0;
  int populationEntries = 0;
  int zoneEntries = 0;
};

// Shared by the functions below. ReadPopulationFile continues these counts from file to file until
// BeginPopulationLoad resets them, so the entry limits span all mods of a load.
LoadCounts g_load;

// The keys of a file's top level, and the games filter of a file, a zone
// and an entry.
constexpr Content::KeySet kFileKeys{"zones", "populations", "species"};
constexpr Content::KeySet kGameKeys{"games", "game"};

// Whether one more entry of the kind may be read in this load; the first
// one past the limit says so.
bool TakeEntry(int& entries, int limit, const char* kind, const std::string& displayName) {
  // The counter stops at limit + 1, which keeps the message to one per load: with a limit of 4096,
  // entry 4097 prints it and entry 4098 returns here silently.
  if (entries > limit) return false;
  if (++entries <= limit) return true;
  std::fprintf(stderr, "world3: %s: more than %d %s entries in this load; the rest are not read\n",
               displayName.c_str(), limit, kind);
  return false;
}

void ReadZoneEntry(const rapidjson::Value& entry, const std::string& displayName, const Port::ModRecord& mod) {
  // Counted before the games filter, so entries meant for another game use up the limit too.
  if (!TakeEntry(g_load.zoneEntries, kMaxZoneEntries, "zone", displayName)) return;
  if (!AppliesToThisGame(entry)) return;
  Zone zone;
  std::string message;
  const bool ok = ReadZone(entry, zone, message);
  // Checked after ReadZone, which fills the name these lines show, and before the return on
  // failure, so a refused zone still gets its key lines.
  for (const std::string& line : CheckZoneKeys(entry)) {
    std::fprintf(stderr, "world3: %s: zone %s: %s\n", displayName.c_str(), zone.name.c_str(), line.c_str());
  }
  if (!message.empty()) {
    std::fprintf(stderr, "world3: %s: zone %s: %s\n", displayName.c_str(), zone.name.c_str(), message.c_str());
  }
  if (!ok) return;
  zone.owner = -1;
  zone.mod = mod.folder;
  zone.file = displayName;
  AddZone(zone);
}

void ReadPopulationEntry(const rapidjson::Value& entry, const std::string& displayName, const Port::ModRecord& mod,
                         bool wholeFile = false) {
  if (!TakeEntry(g_load.populationEntries, kMaxPopulationEntries, "population", displayName)) return;
  std::string message;
  ReportPopulationEntry(entry, displayName, mod, g_load.rules, message, wholeFile);
}

// The whole file, or its first bytes past the limit; false when it cannot
// be opened or read.
bool ReadWhole(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  char buffer[65536];
  while (text.size() <= kMaxFileBytes && (in.read(buffer, sizeof buffer) || in.gcount() > 0)) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end sets only the eof and fail bits, so a complete read is not taken for an
  // error.
  return !in.bad();
}

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

struct ModFile {
  fs::path path;
  std::string name;  // as the display name shows it
  bool zonesFile = false;
};

// The mod's population files in the order they are read.
std::vector<ModFile> FilesOf(const Port::ModRecord& mod) {
  std::vector<ModFile> files;
  const fs::path folder = Port::Utf8Path(mod.path);
  for (const char* name : {"populations.json", "zones.json"}) {
    const fs::path path = folder / name;
    // Only the zones.json directly in the mod folder gets zonesFile; a file of that name under
    // spawns is read as populations when it is a bare array.
    if (IsRegularFile(path)) files.push_back({path, name, std::string(name) == "zones.json"});
  }
  std::vector<ModFile> spawns;
  std::error_code ec;
  // Without a spawns folder ec is set and the loop never starts; a failed increment ends it,
  // keeping the files found so far.
  fs::directory_iterator it(folder / "spawns", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (Port::PathToUtf8(it->path().extension()) != ".json") continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    spawns.push_back({it->path(), Port::PathToUtf8(it->path().filename()), false});
  }
  // Directory order is unspecified, so sorting must come before the cut below for the same files
  // to be kept each time. Names compare as text: 10.json comes before 2.json.
  std::sort(spawns.begin(), spawns.end(), [](const ModFile& a, const ModFile& b) { return a.name < b.name; });
  if (spawns.size() > std::size_t(kMaxSpawnFiles)) {
    std::fprintf(stderr, "world3: %s/spawns: %d files; the first %d are read\n", mod.folder.c_str(),
                 static_cast<int>(spawns.size()), kMaxSpawnFiles);
    spawns.resize(kMaxSpawnFiles);
  }
  files.insert(files.end(), spawns.begin(), spawns.end());
  return files;
}

}  // namespace

void AddFileKeyTables(std::vector<Content::ReaderKeyTable>& tables) {
  tables.push_back({"file", kFileKeys.All()});
  for (const char* kind : {"file", "population", "zone"}) tables.push_back({kind, kGameKeys.All()});
}

// Both keys add to one list, and an empty list means every game. A value that is not an object has
// neither member, so it passes here and is left to the reader to judge.
bool AppliesToThisGame(const rapidjson::Value& object) {
  std::vector<std::string> games = GetStringList(FindMember(object, kGameKeys("games")));
  for (std::string& game : GetStringList(FindMember(object, kGameKeys("game")))) games.push_back(std::move(game));
  if (games.empty()) return true;
  const std::string current = Port::CurrentGameId();
  return std::find(games.begin(), games.end(), current) != games.end();
}

void ReportPopulationEntry(const rapidjson::Value& entry, const std::string& displayName, const Port::ModRecord& mod,
                           int& ruleCount, std::string& message, bool wholeFile) {
  if (!AppliesToThisGame(entry)) return;
  message.clear();
  Population rule;
  const bool read = ReadPopulation(entry, rule, message);
  // The id is made before any line is logged so that the messages can name the rule. With two
  // rules already counted, species 7 in folder wolves becomes wolves:7:3. The count runs across
  // files and mods, which keeps such ids distinct within a load; entries ReadPopulation refuses do
  // not advance it.
  if (read && rule.id.empty()) rule.id = mod.folder + ":" + rule.species + ":" + std::to_string(ruleCount + 1);
  for (const std::string& line : CheckPopulationKeys(entry, wholeFile)) {
    std::fprintf(stderr, "world3: %s: population%s%s: %s\n", displayName.c_str(), rule.id.empty() ? "" : " ",
                 rule.id.c_str(), line.c_str());
  }
  if (!read) {
    std::fprintf(stderr, "world3: %s: %s\n", displayName.c_str(), message.c_str());
    return;
  }
  rule.ownerMod = -1;
  rule.mod = mod.folder;
  // Named by its id: two rules of one species are told apart.
  if (!message.empty()) {
    std::fprintf(stderr, "world3: %s: population %s: %s\n", displayName.c_str(), rule.id.c_str(), message.c_str());
  }
  std::string warning;
  AddPopulation(rule, warning);
  ++ruleCount;
}

void BeginPopulationLoad() { g_load = LoadCounts{}; }

int PopulationLoadRules() { return g_load.rules; }

void ReadPopulationFile(const std::string& displayName, const std::string& text, bool zonesFile,
                        const Port::ModRecord& mod) {
  rapidjson::Document document;
  std::string message;
  if (!ParseJsonText(text, document, message)) {
    std::fprintf(stderr, "world3: %s: %s\n", displayName.c_str(), message.c_str());
    return;
  }
  // A bare array has no place for a file-wide games filter, so only the entries' own filters
  // apply.
  if (document.IsArray()) {
    for (const rapidjson::Value& entry : document.GetArray()) {
      if (zonesFile) {
        ReadZoneEntry(entry, displayName, mod);
      } else {
        ReadPopulationEntry(entry, displayName, mod);
      }
    }
    return;
  }
  if (!document.IsObject() || !AppliesToThisGame(document)) return;
  // Object files may hold zones whatever their name; zonesFile matters only for bare arrays.
  if (const rapidjson::Value* zones = FindMember(document, kFileKeys("zones")); zones && zones->IsArray()) {
    for (const rapidjson::Value& entry : zones->GetArray()) ReadZoneEntry(entry, displayName, mod);
  }
  // A populations member of any type rules out the species form below, even when it is neither an
  // array nor an object.
  if (const rapidjson::Value* populations = FindMember(document, kFileKeys("populations"))) {
    if (populations->IsArray()) {
      for (const rapidjson::Value& entry : populations->GetArray()) ReadPopulationEntry(entry, displayName, mod);
    } else if (populations->IsObject()) {
      ReadPopulationEntry(*populations, displayName, mod);
    }
  } else if (FindMember(document, kFileKeys("species"))) {
    // The file itself is the entry, so wholeFile lets the key check accept top-level file keys.
    ReadPopulationEntry(document, displayName, mod, true);
  }
}

void LoadPopulationFiles() {
  // The previous load's zones and rules must go before reading starts, or the withdrawal would
  // also take the rules just read.
  RemoveFileZones();
  WithdrawFilePopulations();
  BeginPopulationLoad();
  // A copy: nothing a file does changes the mod list, but the list is the
  // mod manager's.
  const std::vector<Port::ModRecord> mods = Port::LoadedMods();
  for (const Port::ModRecord& mod : mods) {
    if (!mod.enabled || mod.path.empty()) continue;
    for (const ModFile& file : FilesOf(mod)) {
      ++g_load.files;
      const std::string displayName = mod.folder + "/" + file.name;
      std::error_code ec;
      const std::uintmax_t bytes = fs::file_size(file.path, ec);
      // On failure file_size returns the largest value, so ec is tested first; the file then goes
      // on to ReadWhole, which has its own limit.
      if (!ec && bytes > kMaxFileBytes) {
        std::fprintf(stderr, "world3: %s: %llu bytes; population files are read up to 16 MiB\n",
                     displayName.c_str(), static_cast<unsigned long long>(bytes));
        continue;
      }
      std::string text;
      if (!ReadWhole(file.path, text)) continue;
      // The file may have grown since its size was taken.
      if (text.size() > kMaxFileBytes) {
        std::fprintf(stderr, "world3: %s: more than %llu bytes; population files are read up to 16 MiB\n",
                     displayName.c_str(), static_cast<unsigned long long>(kMaxFileBytes));
        continue;
      }
      ReadPopulationFile(displayName, text, file.zonesFile, mod);
    }
  }
  if (g_load.files != 0) {
    std::fprintf(stderr, "world3: %d population rule(s) from %d mod file(s)\n", g_load.rules, g_load.files);
  }
}

}  // namespace world3
