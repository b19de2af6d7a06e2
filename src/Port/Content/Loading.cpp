// Loading content: the built-in definitions, then every enabled mod's
// content folder in load order (species, weapons, maps, equipment, rules),
// each mod's per-game files merged over its common ones; definitions given
// as text; and the reset that empties the registry and loads it all again.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Game/BalanceManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/Internal.h"
#include "Port/Data/Data.h"
#include "Port/Mods/ModText.h"
#include "Port/Mods/Mods.h"
#include "Port/System/Paths.h"
#include "Port/System/Folders.h"

namespace Content {

namespace {

// Set between BeginHunt and EndHunt. While it holds, Reset only notes the request, so the
// definitions are not freed and rebuilt in the middle of a hunt.
bool g_huntRunning = false;
// One flag, not a count: several resets asked for during a hunt lead to a single reload at its
// end.
bool g_resetWaiting = false;
// True only around LoadModContent in LoadRules. It makes RefreshLater queue a definition instead
// of refreshing it at once.
bool g_modContentLoading = false;
// The definitions read during the mods' load whose refresh waits.
std::unordered_set<const SpeciesDef*> g_speciesWaiting;
// Both waiting sets hold plain pointers to definitions the registry owns. LoadRules empties them
// before it builds anew, so no pointer from an earlier load is taken for a new definition.
std::unordered_set<const WeaponDef*> g_weaponsWaiting;

// The position is the kind number that LoadModContent hands on to ReadDefinitions, so this order
// has to agree with the Content kinds and with the table list in CheckKeys.
constexpr const char* kKindFolders[] = {"species", "weapons", "maps"};
// Follows the three folder kinds and picks the fourth table in CheckKeys. ReadDefinitions does not
// know it; ReadFileDefinitions sends it to ReadEquipmentList.
constexpr int kEquipmentKind = 3;

// The listings of one content folder's folders, each folder opened and
// listed once and its files read from it: a folder below the content
// folder is opened only when its parent's listing holds it (links
// followed), so the kind folders a mod lacks cost nothing.
class ContentListing {
 public:
  // Opens nothing yet; a folder is opened at the first question about it.
  explicit ContentListing(std::string contentFolder) : content_(std::move(contentFolder)) {}

  // The ".json" files (links followed) directly in the folder `prefix` of
  // the content folder ("" or ending in "/"), in byte order.
  const std::vector<std::string>& JsonFiles(const std::string& prefix) { return Listed(prefix).json; }
  // Whether the content folder is a folder that opens.
  bool IsThere() { return Listed("").folder.IsOpen(); }
  // The whole text of one of them; false when it cannot be read.
  bool Read(const std::string& prefix, const std::string& name, std::string& text) {
    return Listed(prefix).folder.ReadFile(name, text);
  }

 private:
  struct Folder {
    Port::System::OpenFolder folder;
    std::vector<std::string> json;
    std::vector<std::string> folders;
  };

  // Answers from the cache, or opens and lists the folder and keeps the result, a folder that
  // could not be opened included. The references handed out stay valid while more folders are
  // added, because a std::map does not move its elements.
  Folder& Listed(const std::string& prefix) {
    const auto known = folders_.find(prefix);
    if (known != folders_.end()) return known->second;
    Folder listed;
    // Filled in a local first, since Open may call Listed for the parent and so add to folders_
    // itself.
    listed.folder = Open(prefix);
    std::vector<Port::System::FolderEntry> entries;
    listed.folder.List(entries);
    for (Port::System::FolderEntry& e : entries) {
      if (e.kind == Port::System::EntryKind::Folder) {
        // Folder names are kept as well: Open looks a child folder up in them before it tries to
        // open it.
        listed.folders.push_back(std::move(e.name));
      } else if (e.kind == Port::System::EntryKind::File && e.name.size() >= 5 &&
                 e.name.compare(e.name.size() - 5, 5, ".json") == 0) {
        listed.json.push_back(std::move(e.name));
      }
    }
    // Folder listings come in no set order; sorting makes the order in which definitions are read
    // the same on each run.
    std::sort(listed.json.begin(), listed.json.end());
    return folders_.emplace(prefix, std::move(listed)).first->second;
  }

  // The folder from its parent when the parent's listing holds it; a name
  // the listing cannot answer for ("", ".", "..") by its whole path.
  Port::System::OpenFolder Open(const std::string& prefix) {
    if (prefix.empty()) return Port::System::OpenFolder(content_);
    // Splits the prefix into parent and last name. "abc/species/" has its final slash at 11 and
    // the one before at 3, so the name is "species" and the parent "abc/"; "species/" has no
    // earlier slash, so its parent is "", the content folder.
    const std::size_t end = prefix.size() - 1;
    // A lone "/" gives end 0, where end - 1 would wrap round; it is treated as having no earlier
    // slash and then takes the whole-path branch with an empty name.
    const std::size_t slash = end == 0 ? std::string::npos : prefix.rfind('/', end - 1);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string name = prefix.substr(start, end - start);
    if (prefix.back() != '/' || name.empty() || name == "." || name == "..") {
      return Port::System::OpenFolder(content_ + "/" + prefix);
    }
    const Folder& parent = Listed(prefix.substr(0, start));
    // The parent does not list it, so an unopened folder is returned without asking the file
    // system again; its listing then counts as empty.
    if (std::find(parent.folders.begin(), parent.folders.end(), name) == parent.folders.end()) return {};
    return parent.folder.Sub(name);
  }

  std::string content_;
  std::map<std::string, Folder> folders_;
};

// Reads the common files first and the current game's after them, so that on a shared file name
// the game's values win. The result is in byte order of the bare file names, whichever of the two
// folders a file came from.
std::vector<ContentFile> ScanListedFolder(ContentListing& listing, const std::string& kindFolder,
                                          const Port::ModRecord& mod, const char* onlyName) {
  const std::string gameId = Port::CurrentGameId();
  const std::string common = kindFolder.empty() ? "" : kindFolder + "/";
  // For "species" these are "species/" and the game id followed by "/species/"; for the content
  // folder itself, "" and the game id followed by "/".
  const std::string prefixes[2] = {common, gameId + "/" + common};
  std::vector<ContentFile> kept;
  std::vector<std::string> keptNames;
  kept.reserve(listing.JsonFiles(prefixes[0]).size());
  std::string text;
  for (const std::string& prefix : prefixes) {
    for (const std::string& name : listing.JsonFiles(prefix)) {
      if (onlyName != nullptr && name != onlyName) continue;
      const std::string label = prefix + name;
      text.clear();
      // A file that cannot be read goes on as an empty text. That is no JSON document, so it takes
      // the same report and skip as a file with a syntax error.
      if (!listing.Read(prefix, name, text)) text.clear();
      std::string error;
      JsonValue value = ParseJson(text, &error);
      if (!error.empty()) {
        Report("content: %s: %s: %s, file ignored\n", mod.folder.c_str(), label.c_str(), error.c_str());
        // Only this file drops out: when a game's own file fails to parse, its common twin stays
        // in the list unmerged.
        continue;
      }
      // Compared without the prefix, which is what pairs a game's file with its common twin.
      // keptNames and kept grow together, so a position in one is valid in the other.
      const auto twin = std::find(keptNames.begin(), keptNames.end(), name);
      if (twin == keptNames.end()) {
        keptNames.push_back(name);
        kept.push_back(ContentFile{label, std::move(value)});
      } else {
        ContentFile& file = kept[static_cast<std::size_t>(twin - keptNames.begin())];
        MergeJson(file.value, value);
        // The label names both files, as in "species/a.json + abc/species/a.json", so a later
        // message about the merged value points to both.
        file.label += " + " + label;
      }
    }
  }
  // The common files come in byte order, and so do the game's own after
  // them: only a game's file without a common twin can stand out of order.
  if (std::is_sorted(keptNames.begin(), keptNames.end())) return kept;
  // Sorts positions rather than the files, because the names lie in a separate list. Names a, c, b
  // give the order 0, 2, 1, and the files are then moved out in that order. No name occurs twice,
  // so ties cannot arise.
  std::vector<std::size_t> order(kept.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keptNames[a] < keptNames[b]; });
  std::vector<ContentFile> sorted;
  sorted.reserve(kept.size());
  for (std::size_t i : order) sorted.push_back(std::move(kept[i]));
  return sorted;
}

// What a definition's member may hold, as the readers take it.
enum class KeyForm { String, Number, Bool, Text, List, Range, Object, Colour, Times, Residents, Weights };

// Declared ahead because the two types refer to each other: a table spans keys, and a key may
// point to the table of the object it holds.
struct KnownKey;

// The keys of one kind of object (as the readers' tables name the kind).
struct KnownKeys {
  // Serves twice: CheckedKeys looks a table up by it, and CheckKeys begins the name of a
  // definition in its messages with it.
  const char* kind;
  std::span<const KnownKey> keys;
};

struct KnownKey {
  std::string_view name;
  KeyForm form;
  // The keys of the object the member holds, when they are checked too.
  const KnownKeys* inner = nullptr;
};

// The tables run from the innermost outwards, since an outer key takes the address of the check
// for its inner object and that has to be declared before it.
constexpr KnownKey kCardForms[] = {
    {"length", KeyForm::Text}, {"weight", KeyForm::Text}, {"diet", KeyForm::Text}, {"danger", KeyForm::Text},
};
constexpr KnownKeys kCardCheck{"species.card", kCardForms};
constexpr KnownKey kResidentForms[] = {{"id", KeyForm::String}, {"count", KeyForm::Range}};
constexpr KnownKeys kResidentCheck{"map.resident", kResidentForms};
constexpr KnownKey kHuntBonusForms[] = {
    {"count", KeyForm::Number}, {"spawns", KeyForm::Number}, {"pool", KeyForm::List}};
constexpr KnownKeys kHuntBonusCheck{"hunt.bonus", kHuntBonusForms};
constexpr KnownKey kHuntForms[] = {
    {"ambientCount", KeyForm::Range}, {"ambient", KeyForm::Weights},   {"dinoCount", KeyForm::Range},
    {"bonus", KeyForm::Object, &kHuntBonusCheck}, {"nearPlayer", KeyForm::Bool},
};
// Shared by the rules and the maps, so a key added here is accepted in the "hunt" object of both.
constexpr KnownKeys kHuntCheck{"hunt", kHuntForms};
constexpr KnownKey kScoreBonusForms[] = {
    {"tranquilizer", KeyForm::Number}, {"noRadar", KeyForm::Number}, {"coverScent", KeyForm::Number},
    {"camouflage", KeyForm::Number},
};
constexpr KnownKeys kScoreBonusCheck{"rules.score.bonus", kScoreBonusForms};
constexpr KnownKey kScoreForms[] = {
    {"multiplier", KeyForm::Number}, {"unlicensed", KeyForm::Number}, {"combo", KeyForm::Number},
    {"flyer", KeyForm::Number},      {"bonus", KeyForm::Object, &kScoreBonusCheck},
};
constexpr KnownKeys kScoreCheck{"rules.score", kScoreForms};
constexpr KnownKey kPriceScaleForms[] = {
    {"species", KeyForm::Number}, {"weapons", KeyForm::Number}, {"maps", KeyForm::Number}, {"ammo", KeyForm::Number},
};
constexpr KnownKeys kPriceScaleCheck{"rules.priceScale", kPriceScaleForms};
// No inner tables here: the four members have to be objects, but what they contain is not checked,
// so CheckMembers gives no line for the names inside them. The same holds for "balance" in the
// rules.
constexpr KnownKey kPricesForms[] = {
    {"species", KeyForm::Object}, {"weapons", KeyForm::Object}, {"ammo", KeyForm::Object}, {"maps", KeyForm::Object},
};
constexpr KnownKeys kPricesCheck{"rules.prices", kPricesForms};
constexpr KnownKey kRulesForms[] = {
    {"balance", KeyForm::Object},        {"startCredits", KeyForm::Number},
    {"resupplyPrice", KeyForm::Number},  {"relocatePrice", KeyForm::Number},
    {"runSpeed", KeyForm::Number},       {"score", KeyForm::Object, &kScoreCheck},
    {"priceScale", KeyForm::Object, &kPriceScaleCheck}, {"maxSpecies", KeyForm::Number},
    {"hunt", KeyForm::Object, &kHuntCheck},   {"sprites", KeyForm::List},
    {"prices", KeyForm::Object, &kPricesCheck},
};
constexpr KnownKeys kRulesCheck{"rules", kRulesForms};

// A key the species reader learns to take belongs in this table too; otherwise CheckMembers
// reports it as unknown although the reader uses it. The order of the entries does not matter, as
// the table is searched from the start.
constexpr KnownKey kSpeciesKeys[] = {
    {"id", KeyForm::String},        {"calls", KeyForm::List},          {"name", KeyForm::Text},
    {"ai", KeyForm::String},        {"copy", KeyForm::String},         {"file", KeyForm::String},
    {"info", KeyForm::Text},        {"card", KeyForm::Object, &kCardCheck}, {"scripted", KeyForm::Bool},
    {"health", KeyForm::Number},    {"mass", KeyForm::Number},         {"size", KeyForm::Number},
    {"radius", KeyForm::Number},    {"score", KeyForm::Number},        {"smell", KeyForm::Number},
    {"hearing", KeyForm::Number},   {"sight", KeyForm::Number},        {"carryHeight", KeyForm::Number},
    {"scale", KeyForm::Range},      {"scaleMin", KeyForm::Number},     {"scaleRange", KeyForm::Number},
    {"flags", KeyForm::Number},     {"huntable", KeyForm::Bool},       {"dangerous", KeyForm::Bool},
    {"flying", KeyForm::Bool},      {"callVariants", KeyForm::Number}, {"hunt", KeyForm::Bool},
    {"hidden", KeyForm::Bool},      {"order", KeyForm::Number},        {"price", KeyForm::Number},
    {"icon", KeyForm::String},      {"iconLocked", KeyForm::String},   {"iconColor", KeyForm::Colour},
    {"maps", KeyForm::List},        {"spawnWeight", KeyForm::Number},  {"skipChance", KeyForm::Number},
    {"groupChance", KeyForm::Number}, {"group", KeyForm::Range},       {"trophyPriority", KeyForm::Number},
};
constexpr KnownKey kWeaponKeys[] = {
    {"id", KeyForm::String},      {"name", KeyForm::Text},         {"base", KeyForm::String},
    {"copy", KeyForm::String},    {"file", KeyForm::String},       {"info", KeyForm::Text},
    {"power", KeyForm::Number},   {"precision", KeyForm::Number},  {"pellets", KeyForm::Number},
    {"loudness", KeyForm::Number}, {"rate", KeyForm::Number},      {"ammo", KeyForm::Number},
    {"magazine", KeyForm::Number}, {"aimFov", KeyForm::Number},    {"aimTime", KeyForm::Number},
    {"price", KeyForm::Number},   {"ammoPrice", KeyForm::Number},  {"hidden", KeyForm::Bool},
    {"order", KeyForm::Number},   {"icon", KeyForm::String},       {"iconLocked", KeyForm::String},
    {"iconColor", KeyForm::Colour},
};
constexpr KnownKey kMapKeys[] = {
    {"id", KeyForm::String},     {"terrain", KeyForm::String}, {"copy", KeyForm::String},
    {"name", KeyForm::Text},     {"info", KeyForm::Text},      {"difficulty", KeyForm::Text},
    {"price", KeyForm::Number},  {"hidden", KeyForm::Bool},    {"order", KeyForm::Number},
    {"icon", KeyForm::String},   {"iconLocked", KeyForm::String}, {"iconColor", KeyForm::Colour},
    {"times", KeyForm::Times},   {"species", KeyForm::Residents, &kResidentCheck}, {"huntable", KeyForm::List},
    {"hunt", KeyForm::Object, &kHuntCheck},
};
constexpr KnownKey kEquipmentKeys[] = {
    {"id", KeyForm::String},        {"copy", KeyForm::String},   {"name", KeyForm::Text},
    {"info", KeyForm::Text},        {"icon", KeyForm::String},   {"price", KeyForm::Number},
    {"scoreBonus", KeyForm::Number}, {"sight", KeyForm::Number}, {"smell", KeyForm::Number},
    {"radar", KeyForm::Bool},       {"tranquilizer", KeyForm::Bool}, {"hidden", KeyForm::Bool},
    {"default", KeyForm::Bool},     {"order", KeyForm::Number},
};

// Looks at the kind alone, not at lengths or elements: an array of five numbers passes as a Range
// here and is left to the reader. Null fits no form, so a member set to null is reported.
bool Fits(KeyForm form, JsonKind kind) {
  switch (form) {
    case KeyForm::String: return kind == JsonKind::String;
    case KeyForm::Number: return kind == JsonKind::Number;
    // A Number is accepted because GetBool reads one as true when it is not 0.
    case KeyForm::Bool: return kind == JsonKind::Bool || kind == JsonKind::Number;
    case KeyForm::Text: return kind == JsonKind::String || kind == JsonKind::Object;
    case KeyForm::List: return kind == JsonKind::String || kind == JsonKind::Array;
    case KeyForm::Range: return kind == JsonKind::Number || kind == JsonKind::Array;
    case KeyForm::Object: return kind == JsonKind::Object;
    case KeyForm::Colour: return kind == JsonKind::Array;
    case KeyForm::Times: return kind == JsonKind::Number || kind == JsonKind::String || kind == JsonKind::Array;
    case KeyForm::Residents: return kind == JsonKind::Array || kind == JsonKind::Object;
    case KeyForm::Weights: return kind == JsonKind::Object || kind == JsonKind::Array;
  }
  return false;
}

// The wording has to fit after "not" in the message of CheckMembers, as in: key "price" is a
// string, not a number.
const char* FormName(KeyForm form) {
  switch (form) {
    case KeyForm::String: return "a string";
    case KeyForm::Number: return "a number";
    case KeyForm::Bool: return "true or false";
    case KeyForm::Text: return "a text (a string or an object of languages)";
    case KeyForm::List: return "a string or an array of strings";
    case KeyForm::Range: return "a number or an array of two numbers";
    case KeyForm::Object: return "an object";
    case KeyForm::Colour: return "an array of three or four numbers";
    case KeyForm::Times: return "a time of day or an array of them";
    case KeyForm::Residents: return "an array or an object of species";
    case KeyForm::Weights: return "an object of weights or an array of species";
  }
  return "";
}

// Overloads the KindName for definition kinds. JsonKind is a scoped enum and does not convert to
// int, so the two calls cannot be mixed up.
const char* KindName(JsonKind kind) {
  switch (kind) {
    case JsonKind::Null: return "null";
    case JsonKind::Bool: return "true or false";
    case JsonKind::Number: return "a number";
    case JsonKind::String: return "a string";
    case JsonKind::Array: return "an array";
    case JsonKind::Object: return "an object";
  }
  return "something else";
}

constexpr KnownKeys kSpeciesCheck{"species", kSpeciesKeys};
constexpr KnownKeys kWeaponCheck{"weapon", kWeaponKeys};
constexpr KnownKeys kMapCheck{"map", kMapKeys};
constexpr KnownKeys kEquipmentCheck{"equipment", kEquipmentKeys};
// The list CheckedKeys searches. A table missing here is still used for checking, but CheckedKeys
// answers with an empty list for its kind.
constexpr const KnownKeys* kCheckedKinds[] = {
    &kSpeciesCheck, &kWeaponCheck,      &kMapCheck,        &kEquipmentCheck, &kCardCheck,
    &kResidentCheck, &kRulesCheck,      &kScoreCheck,      &kScoreBonusCheck, &kPriceScaleCheck,
    &kPricesCheck,  &kHuntCheck,        &kHuntBonusCheck,
};

// The members of one object against its keys; "at" is the path of the
// object within the definition ("card." ...).
void CheckMembers(const JsonValue& object, const KnownKeys& known, const std::string& at, const char* mod,
                  const std::string& file, const std::string& name) {
  // Goes by the members as written, so a name that occurs twice is checked twice. The check only
  // reports; the object is passed to its reader unchanged.
  for (const JsonMember& member : object.members) {
    const auto key = std::find_if(known.keys.begin(), known.keys.end(),
                                  [&](const KnownKey& k) { return k.name == member.first; });
    // The key comes from a mod's file, so its printable form goes into the messages, with the path
    // in front: "score.bonus.combo" for a "combo" inside the rules' bonus object.
    const std::string shown = PrintableName(at + member.first);
    if (key == known.keys.end()) {
      Report("content: %s: %s: %s: unknown key \"%s\", passed over\n", mod, file.c_str(), name.c_str(), shown.c_str());
    } else if (!Fits(key->form, member.second.kind)) {
      Report("content: %s: %s: %s: key \"%s\" is %s, not %s; passed over\n", mod, file.c_str(), name.c_str(),
             shown.c_str(), KindName(member.second.kind), FormName(key->form));
    } else if (key->inner != nullptr && member.second.IsObject() && key->form != KeyForm::Residents) {
      // Descends with the member's name added to the path. Residents written as an object are left
      // out of this branch, because the member names there are species and not keys of a resident.
      CheckMembers(member.second, *key->inner, at + member.first + ".", mod, file, name);
    } else if (key->inner != nullptr && member.second.IsArray()) {
      // A list of objects, such as a map's residents.
      for (std::size_t i = 0; i < member.second.items.size(); ++i) {
        const JsonValue& item = member.second.items[i];
        if (item.IsObject()) {
          // Elements count from 1 in the messages: the second resident's count is shown as
          // "species[2].count". Elements that are no objects get no line here.
          CheckMembers(item, *key->inner, at + member.first + "[" + std::to_string(i + 1) + "].", mod, file, name);
        }
      }
    }
  }
}

// One line for each member of a definition from a mod's file, and of the
// objects within it, that its reader does not know or cannot take in the
// form given; the reader passes over such a member and loads the rest.
void CheckKeys(int kind, const JsonValue& definition, std::size_t number, const char* mod, const std::string& file) {
  // A value of another kind has no members to check; ReadFileDefinitions still passes it to the
  // reader, which decides on it.
  if (!definition.IsObject()) return;
  static const KnownKeys* tables[] = {&kSpeciesCheck, &kWeaponCheck, &kMapCheck, &kEquipmentCheck};
  if (kind < 0 || kind > 3) return;
  const KnownKeys& known = *tables[kind];
  std::string written;
  // Names the definition by its id when it has one, as "species abc"; otherwise by its place in
  // the file counted from 1, so index 2 gives "species definition 3".
  const std::string name = definition.GetString("id", written) && !written.empty()
                               ? std::string(known.kind) + " " + PrintableName(written)
                               : std::string(known.kind) + " definition " + std::to_string(number + 1);
  CheckMembers(definition, known, "", mod, file, name);
}

// Each definition of a mod's file read on its own: its keys checked, and
// one line for each that fails.
void ReadFileDefinitions(int kind, const ContentFile& file, const char* mod) {
  // A file holds either one definition or an array of them, and a single one is handled as a list
  // of one. An empty array reads nothing and reports nothing.
  const bool list = file.value.IsArray();
  const std::size_t count = list ? file.value.items.size() : 1;
  for (std::size_t i = 0; i < count; ++i) {
    const JsonValue& definition = list ? file.value.items[i] : file.value;
    CheckKeys(kind, definition, i, mod, file.label);
    // Fresh for each definition, so a failure is reported with its own text and does not keep the
    // ones after it from being read.
    std::string error;
    const bool read = kind == kEquipmentKind ? ReadEquipmentList(definition, mod, &error)
                                             : ReadDefinitions(kind, definition, mod, &error);
    if (!read && !error.empty()) Report("content: %s: %s: %s\n", mod, file.label.c_str(), error.c_str());
  }
}

// Journal entries that point into a definition are undone and forgotten
// before the definition is freed.
template <typename Def>
void ForgetJournalOf(const std::vector<std::unique_ptr<Def>>& list) {
  // The range covers the bytes of the definition object itself. The pointer is still valid here
  // only because Reset calls this before it replaces the registry.
  for (const auto& def : list) Data::RevertWithin(def.get(), sizeof(Def));
}

}  // namespace

// The views point at the string literals of the tables and stay valid for the whole run. A kind
// without a table gives an empty list.
std::vector<std::string_view> CheckedKeys(const std::string& kind) {
  std::vector<std::string_view> names;
  for (const KnownKeys* known : kCheckedKinds) {
    if (kind != known->kind) continue;
    for (const KnownKey& key : known->keys) names.push_back(key.name);
  }
  return names;
}

bool ModContentLoading() { return g_modContentLoading; }

// The waiting list is a set, so a species that several mods redefine during the load is queued
// once.
void RefreshLater(SpeciesDef* s) {
  if (g_modContentLoading) {
    g_speciesWaiting.insert(s);
  } else {
    RefreshSpecies(s);
  }
}

void RefreshLater(WeaponDef* w) {
  if (g_modContentLoading) {
    g_weaponsWaiting.insert(w);
  } else {
    RefreshWeapon(w);
  }
}

void RefreshWaiting(SpeciesDef* s) {
  // Erasing tells whether the species was waiting at all: one that was not is left alone, and a
  // second call does nothing. Null is accepted.
  if (s != nullptr && g_speciesWaiting.erase(s) != 0) RefreshSpecies(s);
}

void RefreshWaiting(WeaponDef* w) {
  if (w != nullptr && g_weaponsWaiting.erase(w) != 0) RefreshWeapon(w);
}

// Walks the registry rather than the sets, so the refreshes run in registry order and not in the
// arbitrary order of a hashed set.
void RefreshAllWaiting() {
  const Registry& r = GetRegistry();
  for (const auto& s : r.species) RefreshWaiting(s.get());
  for (const auto& w : r.weapons) RefreshWaiting(w.get());
}

void EnsureLoaded() {
  if (!GetRegistry().loaded) LoadRules();
}

// Builds in layers: the built-ins, a sync with the game, the mods' content on top, then a second
// sync. It does not empty the registry itself; Reset does that before calling it.
void LoadRules() {
  Registry& r = GetRegistry();
  g_speciesWaiting.clear();
  g_weaponsWaiting.clear();
  BuildBuiltins();
  // Set before the mods are read, so an EnsureLoaded reached from here on returns at once instead
  // of starting the load again.
  r.loaded = true;
  SyncWithGame();
  g_modContentLoading = true;
  LoadModContent();
  g_modContentLoading = false;
  // Refreshes all species and weapons, which also settles those still waiting from the mods' load.
  SyncWithGame();
  BumpRevision();
  auto added = [](const auto& list) {
    return static_cast<int>(std::count_if(list.begin(), list.end(), [](const auto& d) { return !d->builtin; }));
  };
  Report("content: %zu species (%d added), %zu weapons (%d added), %zu maps (%d added)\n", r.species.size(),
         added(r.species), r.weapons.size(), added(r.weapons), r.maps.size(), added(r.maps));
  if (NoSpeciesLeft()) {
    // The mods that hid the last of them: the last source of each.
    std::vector<std::string> by;
    for (const auto& s : r.species) {
      // A species that is not for the hunt cannot explain the empty menu, and one without sources
      // names no mod; the second test also keeps back() off an empty list.
      if (!s->hunt || s->sources.empty()) continue;
      const std::string& last = s->sources.back();
      // A mod that hid several species is named once, in the order first met.
      if (!last.empty() && std::find(by.begin(), by.end(), last) == by.end()) by.push_back(last);
    }
    std::string names;
    for (const std::string& name : by) names += (names.empty() ? "" : ", ") + PrintableName(name);
    Report("content: every species of the hunt menu is hidden%s%s: the species step is empty and no hunt can "
           "start\n",
           names.empty() ? "" : " by ", names.c_str());
  }
}

void SyncWithGame() {
  Registry& r = GetRegistry();
  // Everything is refreshed below, so what waits is dropped first rather than refreshed twice.
  g_speciesWaiting.clear();
  g_weaponsWaiting.clear();
  PublishPrices();
  for (const auto& s : r.species) RefreshSpecies(s.get());
  for (const auto& w : r.weapons) RefreshWeapon(w.get());
  for (const auto& m : r.maps) {
    // Added maps and maps whose price was set keep what they have; only an untouched built-in map
    // has its price refreshed.
    if (m->builtin && !(m->changed & 0x01)) RefreshMapPrice(m.get());
  }
}

void LoadModContent() {
  // Scans only when no scan has run yet. An empty list after a scan means there are no mods, and
  // scanning again would be wasted work.
  if (Port::LoadedMods().empty() && !Port::ModsScanned()) Port::ScanMods();
  // Held by value, so the loop and the name pointer taken from each record do not depend on the
  // mod list staying unchanged while content is read.
  const std::vector<Port::ModRecord> mods = Port::LoadedMods();
  for (const Port::ModRecord& mod : mods) {
    if (!mod.enabled || mod.path.empty()) continue;
    const std::string content = mod.path + "/content";
    // One listing serves all five scans of this mod, so the content folder and the game's own
    // folder in it are opened and listed once.
    ContentListing listing(content);
    if (!listing.IsThere()) continue;
    const char* name = mod.folder.c_str();
    const ReportBatch lines;
    for (int kind = 0; kind < 3; ++kind) {
      for (const ContentFile& file : ScanListedFolder(listing, kKindFolders[kind], mod, nullptr)) {
        const ReadingFile reading(file.label);
        ReadFileDefinitions(kind, file, name);
      }
    }
    // Read apart from the loop because equipment has no entry in kKindFolders and its own reader.
    for (const ContentFile& file : ScanListedFolder(listing, "equipment", mod, nullptr)) {
      const ReadingFile reading(file.label);
      ReadFileDefinitions(kEquipmentKind, file, name);
    }
    // Rules lie directly in the content folder. The name filter passes over other .json files
    // there, and the game's own rules.json is merged over the common one before reading.
    for (const ContentFile& file : ScanListedFolder(listing, "", mod, "rules.json")) {
      const ReadingFile reading(file.label);
      // The rules are one object without an id, so CheckKeys is bypassed and the messages simply
      // say "rules".
      if (file.value.IsObject()) CheckMembers(file.value, kRulesCheck, "", name, file.label, "rules");
      std::string error;
      if (!ReadRules(file.value, name, &error)) {
        Report("content: %s: %s: %s\n", name, file.label.c_str(), error.c_str());
      }
    }
  }
}

std::vector<ContentFile> ScanContentFolder(const std::string& contentFolder, const std::string& kindFolder,
                                           const Port::ModRecord& mod, const char* onlyName) {
  // The listing lasts for this call only, so a later call sees files added since. The returned
  // values own their data and outlive it.
  ContentListing listing(contentFolder);
  return ScanListedFolder(listing, kindFolder, mod, onlyName);
}

// Merges member by member where both sides are objects and replaces everything else.
// {"price":10,"card":{"diet":"x"}} with {"price":20,"card":{"danger":"y"}} over it gives price 20
// and a card with both texts.
void MergeJson(JsonValue& target, const JsonValue& source) {
  if (target.IsObject() && source.IsObject()) {
    for (const JsonMember& member : source.members) {
      JsonValue* same = nullptr;
      for (JsonMember& t : target.members) {
        if (t.first == member.first) same = &t.second;  // the last of them
      }
      if (same != nullptr) {
        MergeJson(*same, member.second);
      } else {
        target.members.push_back(member);
      }
    }
    return;
  }
  // Arrays are replaced whole, not joined, and a null in the source replaces the target's value
  // too.
  target = source;
}

bool ReadDefinitions(int kind, const JsonValue& value, const char* source, std::string* error) {
  if (value.IsArray()) {
    bool all = true;
    // The reader is called on the left of &&, so the items after a failed one are still read; with
    // the operands swapped, the first failure would stop the rest. An empty array answers true.
    for (const JsonValue& item : value.items) all = ReadDefinitions(kind, item, source, error) && all;
    return all;
  }
  switch (kind) {
    case kSpecies: return ReadSpecies(value, source, error) != nullptr;
    case kWeapon: return ReadWeapon(value, source, error) != nullptr;
    case kMap: return ReadMap(value, source, error) != nullptr;
    default: return false;
  }
}

bool ReadEquipmentList(const JsonValue& value, const char* source, std::string* error) {
  if (value.IsArray()) {
    bool all = true;
    for (const JsonValue& item : value.items) all = ReadEquipmentList(item, source, error) && all;
    return all;
  }
  return ReadEquipment(value, source, error) != nullptr;
}

// Takes one definition or an array of them, as the files do, but without the key check, so an
// unknown key gives no line here.
bool DefineFromText(int kind, const std::string& text, const char* source, std::string* error) {
  // Failure is told by this text and not by a Null value, since "null" is a valid document. The
  // local string also works when the caller passes no error pointer.
  std::string parseError;
  const JsonValue value = ParseJson(text, &parseError);
  if (!parseError.empty()) {
    if (error != nullptr) *error = parseError;
    return false;
  }
  return ReadDefinitions(kind, value, source, error);
}

void Reset() {
  if (g_huntRunning) {
    if (!g_resetWaiting) {
      // Reported for the first request only; repeats during the same hunt stay quiet.
      Report("content: a hunt is running: the content is reloaded when it ends\n");
    }
    g_resetWaiting = true;
    return;
  }
  Registry& r = GetRegistry();
  // These three outlast the reload: the revision, the current map and the weapon slots are copied
  // out before the registry is replaced and put back after it.
  const std::int32_t revision = r.revision;
  const std::string currentMap = r.currentMap;
  const std::array<std::int32_t, 8> weaponSlots = r.weaponSlots;
  // The journal is reverted while the definitions still exist; after the assignment below, its
  // entries would point into freed memory.
  ForgetJournalOf(r.species);
  ForgetJournalOf(r.weapons);
  ForgetJournalOf(r.maps);
  ForgetJournalOf(r.equipment);
  r = Registry{};
  // Continues from the old number, 7 becoming 8, instead of starting over, so a revision
  // remembered from before the reload does not match again.
  r.revision = revision + 1;
  r.currentMap = currentMap;
  r.weaponSlots = weaponSlots;
  // Has to come before LoadRules: the rules files may hold a "balance" object, and loading the
  // defaults afterwards would undo what it set.
  BalanceManager_LoadDefaults();
  LoadRules();
  BumpRevision();
}

void BeginHunt() { g_huntRunning = true; }

void EndHunt() {
  // Cleared before the Reset below, which would otherwise see a running hunt and put itself off
  // again.
  g_huntRunning = false;
  if (!g_resetWaiting) return;
  // Cleared first as well, so the next hunt's end does not reload without a new request.
  g_resetWaiting = false;
  Report("content: the hunt has ended: reloading the content\n");
  Reset();
}

}  // namespace Content
