// Map definitions: the reader that adds hunting areas on the game's
// terrains and changes existing ones, the terrain name's checks and the
// times of day.
#include <cstdio>
#include <string>

#include "Core/FilesManager.h"
#include "Port/Content/Internal.h"
#include "Port/Data/Numbers.h"

namespace Content {

namespace {

// Counted in bytes: a name of 11 passes CheckTerrainName, one of 12 is refused.
constexpr std::size_t kTerrainNameLimit = 11;

// The keys of a map definition, and of a resident in a list of them.
constexpr KeySet kMapKeys{"id",     "terrain",    "copy",      "name",  "info",    "difficulty", "price",
                          "hidden", "order",      "icon",      "iconLocked", "iconColor", "times", "species",
                          "huntable", "hunt"};
constexpr KeySet kResidentKeys{"id", "count"};

// Returns null so that a failed check in ReadMap can store its reason and leave in one statement.
// A null error only drops the reason.
MapDef* Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return nullptr;
}

// The ranges are written out, so the answer does not depend on the locale, and a byte outside
// ASCII fails whether char is signed or not.
bool IsTerrainByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The game's own terrains have their files; another terrain needs both of
// its map files (".man" and ".rst") where the file manager finds them,
// mods' files included.
bool MapFilesPresent(const std::string& terrain) {
  std::string lower = terrain;
  LowerCase(lower);
  for (const auto& m : GetRegistry().maps) {
    // LowerCase changes its argument in place, so the registry's own name is copied before the
    // comparison.
    std::string builtinTerrain = m->terrain;
    if (m->builtin && LowerCase(builtinTerrain) == lower) return true;
  }
  FilesManager& files = FilesManager::GetInstance();
  for (const char* type : {"man", "rst"}) {
    FileHandler file;
    // Opening is only the test for presence; each file found is closed again before the next type
    // is tried.
    if (!files.OpenFileOfType(file, terrain.c_str(), type, false)) return false;
    files.CloseFile(file);
  }
  return true;
}

// A count of residents: a number, one or two numbers, else 1 to 1.
MapResident Resident(const std::string& id, const JsonValue* count) {
  MapResident resident;
  resident.species = NormalizeId(id);
  std::pair<float, float> range{1, 1};
  if (ReadRange(count, range)) {
    resident.min = range.first;
    resident.max = range.second;
  }
  return resident;
}

// Takes three forms: an array of ids, an array of objects with "id" and "count", or one object
// whose member names are the ids and whose values are the counts. The old list is dropped first,
// so the result replaces residents copied from a base map, and a value of another kind leaves the
// list empty. Array items that are neither a string nor an object with an "id" are skipped.
void ReadResidents(const JsonValue& value, std::vector<MapResident>& out) {
  out.clear();
  if (value.IsArray()) {
    for (const JsonValue& item : value.items) {
      if (item.kind == JsonKind::String) {
        out.push_back(Resident(item.text, nullptr));
      } else if (item.IsObject()) {
        std::string id;
        if (item.GetString(kResidentKeys("id"), id)) out.push_back(Resident(id, item.Find(kResidentKeys("count"))));
      }
    }
  } else if (value.IsObject()) {
    for (const JsonMember& member : value.members) out.push_back(Resident(member.first, &member.second));
  }
}

}  // namespace

bool CheckTerrainName(const std::string& id, const std::string& terrain, std::string* error) {
  if (terrain.size() > kTerrainNameLimit) {
    if (error != nullptr) {
      *error = "map " + id + ": the terrain name '" + terrain + "' is longer than " +
               std::to_string(kTerrainNameLimit) + " characters (the game's file names would not fit)";
    }
    return false;
  }
  // The name becomes part of file names the file manager opens: nothing
  // that could lead out of the data folder or into another file.
  for (const char c : terrain) {
    // Dots and slashes fail here, so a name can carry neither a path nor an extension of its own.
    if (IsTerrainByte(c)) continue;
    if (error != nullptr) {
      *error = "map " + id + ": the terrain name '" + terrain + "' may hold only letters, digits, \"_\" and \"-\"";
    }
    return false;
  }
  return true;
}

// Gives 0 for dawn, 2 for night and 1 for other words and other kinds of value. Numbers are cut to
// a whole number and held within 0 to 2, so 7 becomes 2 and -3 becomes 0.
int ReadTimeOfDay(const JsonValue& value) {
  if (value.kind == JsonKind::Number) {
    const int n = TruncatedInt(value.number);
    return n < 0 ? 0 : n > 2 ? 2 : n;
  }
  std::string word = value.kind == JsonKind::String ? value.text : std::string();
  LowerCase(word);
  if (word == "dawn") return 0;
  if (word == "night") return 2;
  return 1;
}

void AddMapKeyTables(std::vector<ReaderKeyTable>& tables) {
  tables.push_back({"map", kMapKeys.All()});
  tables.push_back({"map.resident", kResidentKeys.All()});
}

// Finds the map by id or makes a new one, then applies the remaining keys to either in the same
// way. The returns of null all come before a new map enters the registry, so a failed read adds no
// map and uses up no button number.
MapDef* ReadMap(const JsonValue& d, const char* source, std::string* error) {
  const char* label = source != nullptr ? source : "";
  std::string written;
  if (!d.GetString(kMapKeys("id"), written) || written.empty()) return Fail(error, "map without \"id\"");
  const std::string id = NormalizeId(written);
  Registry& r = GetRegistry();
  MapDef* m = FindMap(id.c_str());
  const bool isNew = m == nullptr;
  if (isNew) {
    // A definition that only changes values must name an existing map; a misspelt id ends here
    // instead of adding a map.
    if (d.Find(kMapKeys("terrain")) == nullptr && d.Find(kMapKeys("copy")) == nullptr) {
      return Fail(error, "map " + id + ": no such map to change (new ones need \"terrain\" or \"copy\")");
    }
    // Without "terrain" the id itself serves as the terrain name, so it must then pass the same
    // name and file checks.
    std::string terrain = id;
    d.GetString(kMapKeys("terrain"), terrain);
    if (!CheckTerrainName(id, terrain, error)) return nullptr;
    if (!MapFilesPresent(terrain)) {
      return Fail(error, "map " + id + ": the terrain '" + terrain + "' has no map files (" + terrain + ".man and " +
                             terrain + ".rst are missing)");
    }
    const MapDef* base = nullptr;
    std::string copy;
    if (d.GetString(kMapKeys("copy"), copy)) base = FindMap(copy.c_str());
    // Reached without "copy" and also when "copy" names no known map: a built-in map on the same
    // terrain then serves as the base.
    if (base == nullptr) {
      std::string lower = terrain;
      LowerCase(lower);
      for (const auto& candidate : r.maps) {
        if (candidate->builtin && candidate->terrain == lower) base = candidate.get();
      }
    }
    // The copy brings along everything of the base, such as price, residents and times. The lines
    // below reset what must belong to the new map alone; with the base's menuIndex, two maps would
    // share one button.
    auto made = base != nullptr ? std::make_unique<MapDef>(*base) : std::make_unique<MapDef>();
    made->id = id;
    made->source = label;
    made->sources.clear();
    made->builtin = false;
    made->changed = 0;
    made->hidden = false;
    made->order = 0;
    made->terrain = terrain;
    made->menuIndex = r.mapButtons++;
    if (base == nullptr) {
      made->name = Text{};
      made->name.byLanguage[""] = id;
      made->icon = "button_area_active_1";
      made->iconLocked = "button_area_inactive_1";
    }
    // The raw pointer is taken before the move, which leaves made empty.
    m = made.get();
    r.maps.push_back(std::move(made));
  }
  AddSource(m->sources, label);

  std::string terrain;
  // A built-in map keeps its terrain whatever the definition says. For another map, a refused name
  // leaves the terrain it had.
  if (d.GetString(kMapKeys("terrain"), terrain) && !m->builtin) {
    std::string warning;
    if (CheckTerrainName(id, terrain, &warning)) {
      m->terrain = terrain;
    } else {
      // The read goes on and succeeds; the line is said here, since the
      // callers print the reasons of failed reads only.
      Report("content: %s: %s\n", label, warning.c_str());
      if (error != nullptr) *error = warning;
    }
  }

  // Bits gather over successive definitions of the same map: 0x01 price, 0x02 residents, 0x04
  // huntable species, 0x08 times, 0x10 what the menu shows. A key that is absent leaves both its
  // value and its bit alone.
  std::uint32_t& changed = m->changed;
  if (d.GetText(kMapKeys("name"), m->name)) changed |= 0x10;
  if (d.GetText(kMapKeys("info"), m->info)) changed |= 0x10;
  if (d.GetText(kMapKeys("difficulty"), m->difficulty)) changed |= 0x10;
  // A negative price would pay the player for buying.
  if (TakeInt(d.Find(kMapKeys("price")), NumberPlace{label, "map", id.c_str(), "price"}, 0, Data::kMostCredits, m->price)) {
    changed |= 0x01;
  }
  if (d.GetBool(kMapKeys("hidden"), m->hidden)) changed |= 0x10;
  if (d.GetInt(kMapKeys("order"), m->order)) changed |= 0x10;
  if (d.GetString(kMapKeys("icon"), m->icon)) changed |= 0x10;
  const bool lockedRead = d.GetString(kMapKeys("iconLocked"), m->iconLocked);
  if (lockedRead) changed |= 0x10;
  // Otherwise a new map with its own icon would show the base's locked picture, or the default
  // one, while locked.
  if (isNew && !lockedRead && d.Find(kMapKeys("icon")) != nullptr) m->iconLocked = m->icon;
  if (ReadIconColor(d.Find(kMapKeys("iconColor")), m->iconColor)) changed |= 0x10;
  if (const JsonValue* times = d.Find(kMapKeys("times"))) {
    // The key replaces the whole list, it does not add to it: [0, "night"] gives 0 and 2, and an
    // empty array leaves no times.
    m->times.clear();
    if (times->IsArray()) {
      for (const JsonValue& item : times->items) m->times.push_back(ReadTimeOfDay(item));
    } else if (times->kind == JsonKind::Number || times->kind == JsonKind::String) {
      m->times.push_back(ReadTimeOfDay(*times));
    }
    changed |= 0x08;
  }
  if (const JsonValue* species = d.Find(kMapKeys("species"))) {
    ReadResidents(*species, m->species);
    changed |= 0x02;
  }
  if (d.GetStringList(kMapKeys("huntable"), m->huntable)) {
    // The ids get the same form as those Resident stores, so the two lists can be compared.
    for (std::string& s : m->huntable) s = NormalizeId(s);
    changed |= 0x04;
  }
  if (const JsonValue* hunt = d.Find(kMapKeys("hunt"))) ReadHuntRules(*hunt, m->hunt);

  if (r.loaded) {
    for (const auto& other : r.maps) {
      // Bit 0x01 marks a price taken from a definition, which the refresh must not overwrite.
      // Publishing comes after the loop so that it sees the refreshed prices.
      if (other->builtin && !(other->changed & 0x01)) RefreshMapPrice(other.get());
    }
    PublishPrices();
  }
  // DrawHuntMenuCell compares Revision() with that of its pages and rebuilds them when they
  // differ.
  BumpRevision();
  Report("content: %s: %s map %s (terrain %s, button %d)\n", label, isNew ? "new" : "changed", id.c_str(),
         m->terrain.c_str(), m->menuIndex);
  return m;
}

}  // namespace Content
