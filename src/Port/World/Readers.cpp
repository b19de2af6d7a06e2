// The JSON readers of the population files and the scripts' texts: the
// member readers, the terrain filter, species references, zones and group
// settings, and population entries.
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>
#include <string_view>
#include <utility>

#include "Core/JsonText.h"
#include "Port/Content/Content.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/World/Populations.h"

namespace world3 {
namespace {

using Content::KeySet;

// The keys each reader takes, by kind of object (ReaderKeys): a population
// entry, its "where" and "respawn", the area keys of entries and zones, a
// zone with its shapes, terrain filter and creature filter, and the group
// settings of "herd", "pack" and "group".
constexpr KeySet kEntryKeys{"id",    "species", "time",    "times",   "chance", "count",     "groups",
                            "size",  "mode",    "replace", "survive", "where",  "herd",      "pack",
                            "group", "territory", "avoid", "respawn", "cap",    "speciesCap"};
// ReadPopulation looks these up inside the "where" object. "zones" and "zone" add up to one list
// there instead of one replacing the other.
constexpr KeySet kWhereKeys{"zones",     "zone",      "water",    "nearWater",         "awayFromWater",
                            "minHeight", "maxHeight", "maxSlope", "minHunterDistance", "maxHunterDistance"};
constexpr KeySet kRespawnKeys{"delay", "minHunterDistance", "max"};
// ReadAreaList reads the four keys alike: a number goes to the areas and a string to the maps,
// whichever key holds it.
constexpr KeySet kAreaKeys{"areas", "area", "maps", "map"};
// The bare "radius", "x" and "z" are a flat circle and "x1" to "z2" a flat box. ReadZone turns to
// them when no circle object, "box", "polygon" or "points" has settled the shape.
constexpr KeySet kZoneKeys{"name", "circle", "box", "polygon", "points", "radius", "x",        "z",
                           "x1",   "z1",     "x2",  "z2",      "terrain", "hunter", "creatures"};
constexpr KeySet kCircleKeys{"x", "z", "radius"};
constexpr KeySet kBoxKeys{"x1", "z1", "x2", "z2"};
constexpr KeySet kPointKeys{"x", "z"};
// ReadZone takes these from the zone object itself and again from its "terrain" object, so both
// spellings are listed wherever zone keys are checked.
constexpr KeySet kTerrainKeys{"minY",     "maxY",          "minHeight", "maxHeight", "maxSlope",
                              "nearWater", "awayFromWater", "water",     "land"};
constexpr KeySet kCreatureFilterKeys{"species", "team", "group", "predator"};
// ReadGroupSpec does not look at "size" and "groups"; ReadGroupKeys takes them from a "herd" or
// "pack" object and puts them in the population rule.
constexpr KeySet kGroupKeys{"kind",  "type",     "formation", "spacing",  "spread",    "sharedAlert", "alert",
                            "flee",  "hunt",     "huntHunter", "prey",    "huntRange", "surround",    "attackers",
                            "turnTime", "ring",  "territory", "leash",    "avoid",     "regroup",     "wary",
                            "drive", "feedTime", "huntCooldown", "size",  "groups"};

// What each key of those tables may hold, as the readers take it: any of
// the JSON kinds of its mask, with the keys of the object it holds when
// they are checked too (KeyCheck).
enum : unsigned { kNumber = 1, kString = 2, kBool = 4, kArray = 8, kObject = 16 };

// One row of a key table. The inner table is held through a pointer because the struct is still
// incomplete inside its own definition, and null means that the value's own members are not looked
// into.
struct KeyKinds {
  std::string_view name;
  unsigned kinds;
  const std::span<const KeyKinds>* inner = nullptr;
};

// Numbers and strings are both allowed under "areas" and "maps", since the kind of the value and
// not the key decides which list it joins.
constexpr KeyKinds kAreaKinds[] = {
    {"areas", kNumber | kString | kArray}, {"area", kNumber | kString | kArray},
    {"maps", kNumber | kString | kArray},  {"map", kNumber | kString | kArray},
};
// Listed for the key check; the entry and zone readers below do not read these two.
constexpr KeyKinds kGameKinds[] = {{"games", kString | kArray}, {"game", kString | kArray}};
// CheckPopulationKeys adds this table when the object checked is a whole file. "species" stands in
// the entry table too, with the same kinds, so it makes no difference which row is found first.
constexpr KeyKinds kFileKinds[] = {
    {"zones", kArray}, {"populations", kArray | kObject}, {"species", kString | kNumber}};
constexpr KeyKinds kWhereKinds[] = {
    {"zones", kString | kArray},  {"zone", kString | kArray},     {"water", kString | kBool},
    {"nearWater", kNumber},       {"awayFromWater", kNumber},     {"minHeight", kNumber},
    {"maxHeight", kNumber},       {"maxSlope", kNumber},          {"minHunterDistance", kNumber},
    {"maxHunterDistance", kNumber},
};
constexpr KeyKinds kRespawnKinds[] = {{"delay", kNumber}, {"minHunterDistance", kNumber}, {"max", kNumber}};
// "flee" takes true or false as well as a word, which ReadGroupSpec turns into three settings.
// "kind" and "type" are two spellings of one setting, as are "sharedAlert" and "alert".
constexpr KeyKinds kGroupKinds[] = {
    {"kind", kString},      {"type", kString},        {"formation", kString},   {"spacing", kNumber},
    {"spread", kNumber},    {"sharedAlert", kBool},   {"alert", kBool},         {"flee", kBool | kString},
    {"hunt", kBool},        {"huntHunter", kBool},    {"prey", kString | kArray}, {"huntRange", kNumber},
    {"surround", kBool},    {"attackers", kNumber},   {"turnTime", kNumber},    {"ring", kNumber},
    {"territory", kString}, {"leash", kNumber},       {"avoid", kString | kArray}, {"regroup", kNumber},
    {"wary", kNumber},      {"drive", kBool},         {"feedTime", kNumber},    {"huntCooldown", kNumber},
    {"size", kNumber | kArray}, {"groups", kNumber | kArray},
};
// The spans are named constants so that the rows below can hold their addresses; a temporary span
// could not be pointed to from a constexpr table.
constexpr std::span<const KeyKinds> kWhereSpan{kWhereKinds}, kRespawnSpan{kRespawnKinds}, kGroupSpan{kGroupKinds};
// "herd" and "pack" have the widest masks: true, a size such as 5, a range such as [3, 6], or an
// object of group settings. The inner table matters just for the object form, as the numbers of a
// range have no members to check.
constexpr KeyKinds kEntryKinds[] = {
    {"id", kString},
    {"species", kString | kNumber},
    {"time", kString | kArray},
    {"times", kString | kArray},
    {"chance", kNumber},
    {"count", kNumber | kArray},
    {"groups", kNumber | kArray},
    {"size", kNumber | kArray},
    {"mode", kString},
    {"replace", kBool},
    {"survive", kBool},
    {"where", kObject, &kWhereSpan},
    {"herd", kBool | kNumber | kArray | kObject, &kGroupSpan},
    {"pack", kBool | kNumber | kArray | kObject, &kGroupSpan},
    {"group", kObject | kString | kBool, &kGroupSpan},
    {"territory", kString},
    {"avoid", kString | kArray},
    {"respawn", kBool | kNumber | kObject, &kRespawnSpan},
    {"cap", kNumber},
    {"speciesCap", kNumber},
};
constexpr KeyKinds kCircleKinds[] = {{"x", kNumber}, {"z", kNumber}, {"radius", kNumber}};
constexpr KeyKinds kBoxKinds[] = {{"x1", kNumber}, {"z1", kNumber}, {"x2", kNumber}, {"z2", kNumber}};
constexpr KeyKinds kPointKinds[] = {{"x", kNumber}, {"z", kNumber}};
constexpr KeyKinds kTerrainKinds[] = {
    {"minY", kNumber},      {"maxY", kNumber},          {"minHeight", kNumber}, {"maxHeight", kNumber},
    {"maxSlope", kNumber},  {"nearWater", kNumber},     {"awayFromWater", kNumber},
    {"water", kString | kBool}, {"land", kBool},
};
// The same object ReadZone takes under "creatures"; a plain string or array there stands for its
// "species" member.
constexpr KeyKinds kCreatureFilterKinds[] = {
    {"species", kString | kArray}, {"team", kNumber}, {"group", kNumber}, {"predator", kBool}};
// Named for the same reason as the spans above: the zone table points to them.
constexpr std::span<const KeyKinds> kCircleSpan{kCircleKinds}, kBoxSpan{kBoxKinds}, kPointSpan{kPointKinds},
    kTerrainSpan{kTerrainKinds}, kCreatureFilterSpan{kCreatureFilterKinds};
// "polygon" and "points" share the point table. CheckMembers applies it to corners written as
// objects, while corners written as [x, z] have no keys to check.
constexpr KeyKinds kZoneKinds[] = {
    {"name", kString},
    {"circle", kObject, &kCircleSpan},
    {"box", kArray | kObject, &kBoxSpan},
    {"polygon", kArray, &kPointSpan},
    {"points", kArray, &kPointSpan},
    {"radius", kNumber},
    {"x", kNumber},
    {"z", kNumber},
    {"x1", kNumber},
    {"z1", kNumber},
    {"x2", kNumber},
    {"z2", kNumber},
    {"terrain", kObject, &kTerrainSpan},
    {"hunter", kBool},
    {"creatures", kBool | kObject | kArray | kString, &kCreatureFilterSpan},
};

// The kinds' tables of each kind of object, as ReaderKeys names them.
struct CheckedKind {
  // The name that CheckedKeys compares with. It has to be spelled as in ReaderKeys for the two
  // lists of a kind to be compared.
  const char* kind;
  std::span<const KeyKinds> keys;
};
// A kind may have several rows, and CheckedKeys joins them. "zone" has four: its own keys, the
// area keys, the terrain keys written straight into the zone, and the game keys. A key added to a
// KeySet above needs its row in the matching kinds' table too, or CheckMembers reports it as
// unknown.
constexpr CheckedKind kCheckedKinds[] = {
    {"file", kFileKinds},         {"file", kGameKinds},
    {"population", kEntryKinds},  {"population", kAreaKinds},  {"population", kGameKinds},
    {"where", kWhereKinds},       {"respawn", kRespawnKinds},  {"zone", kZoneKinds},
    {"zone", kAreaKinds},         {"zone", kTerrainKinds},     {"zone", kGameKinds},
    {"zone.circle", kCircleKinds}, {"zone.box", kBoxKinds},    {"zone.point", kPointKinds},
    {"zone.terrain", kTerrainKinds}, {"zone.creatures", kCreatureFilterKinds}, {"group", kGroupKinds},
};

// An object is what is left once the other JSON kinds are ruled out, so it needs no test of its
// own.
const char* KindOf(const rapidjson::Value& v) {
  if (v.IsNull()) return "null";
  if (v.IsBool()) return "true or false";
  if (v.IsNumber()) return "a number";
  if (v.IsString()) return "a string";
  if (v.IsArray()) return "an array";
  return "an object";
}

// Null gives 0, which matches no mask. A known key holding null is therefore reported as "is null,
// not ..." instead of passing as if it were absent.
unsigned MaskOf(const rapidjson::Value& v) {
  return v.IsNumber() ? kNumber : v.IsString() ? kString : v.IsBool() ? kBool : v.IsArray() ? kArray
         : v.IsObject() ? kObject : 0;
}

// The order of the names comes from this list, not from the key tables: kNumber | kArray reads "a
// number or an array", however the mask was written.
std::string KindsText(unsigned kinds) {
  static const std::pair<unsigned, const char*> kNames[] = {
      {kNumber, "a number"}, {kString, "a string"}, {kBool, "true or false"},
      {kArray, "an array"},  {kObject, "an object"}};
  std::string text;
  for (const auto& [bit, name] : kNames) {
    if (kinds & bit) text += (text.empty() ? "" : " or ") + std::string(name);
  }
  return text;
}

// Control characters become '?' so that a key holding a line break cannot split a message. The
// cast matters where char is signed: without it the bytes of UTF-8 letters would be negative,
// count as below 0x20 and be replaced too.
std::string Shown(const std::string& name) {
  std::string out;
  for (const char c : name) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  return out;
}

// The members of one object against the tables of its kind; "at" is the
// object's path within the entry ("where." ...).
void CheckMembers(const rapidjson::Value& object, std::initializer_list<std::span<const KeyKinds>> tables,
                  const std::string& at, std::vector<std::string>& lines) {
  // Adds lines and changes nothing else, so an entry with unknown keys can still be read. Nested
  // objects are handled by a recursive call with the inner table alone.
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
    if (!it->name.IsString()) continue;
    // Taken with its length, so a key with a zero character inside does not pass for the shorter
    // key before it.
    const std::string_view name(it->name.GetString(), it->name.GetStringLength());
    const KeyKinds* known = nullptr;
    for (std::span<const KeyKinds> table : tables) {
      for (const KeyKinds& k : table) {
        // The first row found wins when two tables hold the same name.
        if (k.name == name && !known) known = &k;
      }
    }
    const std::string shown = Shown(at + std::string(name));
    const rapidjson::Value& v = it->value;
    if (!known) {
      lines.push_back("unknown key \"" + shown + "\", passed over");
    } else if (!(MaskOf(v) & known->kinds)) {
      // A wrong kind ends the check of this key; its inner members are not looked at.
      lines.push_back("key \"" + shown + "\" is " + KindOf(v) + ", not " + KindsText(known->kinds) + "; passed over");
    } else if (known->inner && v.IsObject()) {
      // The path grows with the depth: an unknown "depth" inside "where" is reported as
      // "where.depth".
      CheckMembers(v, {*known->inner}, at + std::string(name) + ".", lines);
    } else if (known->inner && v.IsArray()) {
      // Items are counted from 1, and those that are not objects count too, so the number is the
      // item's place in the array. In "polygon": [[0, 0], {"x": 1, "y": 2}] the stray key is
      // reported as "polygon[2].y".
      rapidjson::SizeType i = 0;
      for (const rapidjson::Value& item : v.GetArray()) {
        ++i;
        if (item.IsObject()) {
          CheckMembers(item, {*known->inner}, at + std::string(name) + "[" + std::to_string(i) + "].", lines);
        }
      }
    }
  }
}


// "%g", every NaN "nan" whatever its sign bit.
std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  // NaN is the one value that differs from itself. The C library may print it with a sign, which
  // would make the messages differ between platforms.
  return v != v ? "nan" : text;
}

// Messages are appended and each ends in "; ", so several can stand in one string. A null warnings
// pointer means that the caller wants none.
void OutOfRange(std::string* warnings, const char* name, double v) {
  if (warnings) *warnings += std::string(name ? name : "value") + ": " + Number(v) + " is out of range; ";
}

// The number rounded halves away from zero, when an int holds it.
bool ToInt(double v, int& out) {
  // Rounding comes before the range test: 2147483647.4 becomes 2147483647 and is kept, while
  // 2147483647.5 rounds to 2147483648 and is refused. Halves go outward, 2.5 to 3 and -2.5 to -3.
  const double r = std::round(v);
  // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
  // refused too. On refusal out keeps its value.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  out = static_cast<int>(r);
  return true;
}

bool ToFloat(double v, float& out) {
  // The test is made on the double, because converting a value beyond the range of float is
  // undefined. Infinity and NaN fail it as well, and out then keeps its value.
  if (!(std::fabs(v) <= double(std::numeric_limits<float>::max()))) return false;
  out = static_cast<float>(v);
  return true;
}

// The number or string v of a list: numbers to areas, strings to maps.
void AddArea(const rapidjson::Value& v, std::vector<std::int32_t>& areas, std::vector<std::string>& maps,
             const char* name, std::string* warnings) {
  // A string of digits stays a string: 12 is an area, "12" a map. Other JSON kinds are passed over
  // without a word.
  if (v.IsNumber()) {
    int area = 0;
    // Areas are rounded like other ints, so 3.6 names area 4.
    if (ToInt(v.GetDouble(), area)) {
      areas.push_back(area);
    } else {
      OutOfRange(warnings, name, v.GetDouble());
    }
  } else if (v.IsString()) {
    maps.push_back(v.GetString());
  }
}

void ListTooLong(std::string* warnings, const char* name, std::size_t count) {
  // The count given is that of the usable entries, including those beyond the limit. The limit is
  // written out in the text, so it must be changed together with kMaxListStrings.
  if (warnings) {
    *warnings += std::string(name ? name : "list") + ": " + std::to_string(count) + " entries, the first 256 are kept; ";
  }
}

void CapWaterDistance(float& distance, const char* name, std::string* warnings) {
  // There is no lower bound: zero and negative distances pass unchanged. The limit is spelled out
  // in the text and has to follow kMaxWaterDistance.
  if (distance > kMaxWaterDistance) {
    if (warnings) *warnings += std::string(name) + ": " + Number(distance) + " is above 16384; 16384 is used; ";
    distance = kMaxWaterDistance;
  }
}

// A count range ("count", "groups", "size"): neither end above kMaxCount.
bool GetCountRange(const rapidjson::Value& object, const char* name, FloatRange& range, const char* shown,
                   std::string* warnings) {
  // Read into locals first, so that the range of the caller stays as it was when the key is
  // missing or refused.
  float low = 0, high = 0;
  if (!GetRange(object, name, low, high, warnings)) return false;
  // Each value said once: a single number is both ends.
  if (high > float(kMaxCount)) {
    // Examples of the wording: 2000 gives "2000 is above", [5, 3000] gives "3000 is above", and
    // [2000, 3000] gives "2000 and 3000 are above". The low != high test keeps a single number
    // from being named twice.
    if (warnings) {
      *warnings += std::string(shown) + ": " + (low > float(kMaxCount) && low != high ? Number(low) + " and " : "") +
                   Number(high) + " " + (low > float(kMaxCount) && low != high ? "are" : "is") +
                   " above 1024; 1024 is used; ";
    }
    // GetRange returns the ends in order, so testing the high end covers both. [5, 3000] becomes 5
    // to kMaxCount, and [2000, 3000] becomes kMaxCount at both ends. Fractions, zero and negative
    // numbers are not changed here.
    high = float(kMaxCount);
    low = std::min(low, float(kMaxCount));
  }
  range.min = low;
  range.max = high;
  return true;
}

void ReadWater(const rapidjson::Value& value, std::int32_t& water) {
  // The stored codes are 2 for water, 1 for land and 0 for any other word. ReadTerrainFilter uses
  // the same codes for zones, so the two must stay alike.
  if (value.IsString()) {
    const std::string mode(value.GetString(), value.GetStringLength());
    water = mode == "water" ? 2 : mode == "land" ? 1 : 0;
  } else if (value.IsBool()) {
    water = value.GetBool() ? 2 : 1;
  }
}

void AtLeastOneSecond(float& delay, const char* name, std::string& message) {
  // Zero and negative delays are raised as well. The name passed is the key's path, so the message
  // tells "respawn": 0.5 from "respawn": {"delay": 0.5}.
  if (delay < kMinRespawnDelay) {
    message += std::string(name) + ": " + Number(delay) + " is below 1; 1 is used; ";
    delay = kMinRespawnDelay;
  }
}

// Sets the member of the object, replacing one of the same name.
void SetMember(rapidjson::Document& object, const char* name, rapidjson::Value& value) {
  // Copies are made with the object's own allocator, so they live as long as the document whatever
  // becomes of the value passed in.
  auto& allocator = object.GetAllocator();
  // RapidJSON's AddMember does not look for an existing member of that name. Without this test the
  // object would hold the name twice, and FindMember would return the older one.
  if (object.HasMember(name)) {
    object[name].CopyFrom(value, allocator);
  } else {
    rapidjson::Value copy(value, allocator);
    object.AddMember(rapidjson::Value(name, allocator), copy, allocator);
  }
}

// The group keys of an entry gathered into one object, its text kept in
// the rule and read once for its warnings.
void ReadGroupKeys(const rapidjson::Value& entry, Population& rule, std::string& message) {
  // Later sources win here: "herd", then "pack", then "group", and last the entry's own
  // "territory" and "avoid". ReadPopulation must have read "size" before the call, because this
  // may replace rule.size and uses it to decide rule.grouped.
  rapidjson::Document group;
  group.SetObject();
  auto& allocator = group.GetAllocator();
  // "given" says that a key asked for a group, "off" that "group": false refused one. They are
  // kept apart because a refusal outweighs "territory", "avoid" and the size.
  bool given = false, off = false;
  for (const char* key : {kEntryKeys("herd"), kEntryKeys("pack")}) {
    const rapidjson::Value* v = FindMember(entry, key);
    if (!v) continue;
    // "herd": false counts as if the key were not there.
    if (v->IsBool() && !v->GetBool()) continue;
    if (v->IsObject()) {
      // CopyFrom replaces the whole value, so when both keys hold objects the settings of "pack"
      // take the place of those of "herd" and are not merged with them.
      group.CopyFrom(*v, allocator);
      const std::string prefix(key);
      // A size or group count inside the object replaces the one read from the entry, since
      // ReadPopulation read that one earlier.
      GetCountRange(*v, kGroupKeys("size"), rule.size, (prefix + ".size").c_str(), &message);
      GetCountRange(*v, kGroupKeys("groups"), rule.groups, (prefix + ".groups").c_str(), &message);
    } else if (v->IsNumber() || v->IsArray()) {
      // The short form: "herd": [3, 6] is a herd of 3 to 6. The range is looked up in the entry by
      // the key itself.
      GetCountRange(entry, key, rule.size, key, &message);
    }
    // A kind named in the object is kept; otherwise the key supplies it. With both "herd": true
    // and "pack": true the kind stays "herd", as it is already set when "pack" comes.
    if (!group.HasMember(kGroupKeys("kind"))) {
      // StringRef keeps the pointer without copying, so the name must outlive the document; the
      // value is copied through the allocator.
      group.AddMember(rapidjson::StringRef(kGroupKeys("kind")), rapidjson::Value(key, allocator), allocator);
    }
    given = true;
  }
  if (const rapidjson::Value* v = FindMember(entry, kEntryKeys("group"))) {
    if (v->IsObject()) {
      // Replaces what "herd" and "pack" have gathered, their kind included. A size already taken
      // from them stays in the rule.
      group.CopyFrom(*v, allocator);
      given = true;
    } else if (v->IsString()) {
      // "group": "pack" is short for an object with that kind alone, so the object is emptied
      // first.
      group.SetObject();
      group.AddMember(rapidjson::StringRef(kGroupKeys("kind")),
                      rapidjson::Value(v->GetString(), v->GetStringLength(), allocator), allocator);
      given = true;
    } else if (v->IsBool()) {
      // "group": false undoes an earlier "herd" or "pack" as far as rule.grouped goes, while the
      // gathered settings stay in the text.
      given = v->GetBool();
      off = !v->GetBool();
    }
  }
  if (const rapidjson::Value* v = FindMember(entry, kEntryKeys("territory")); v && v->IsString()) {
    rapidjson::Value territory(v->GetString(), v->GetStringLength(), allocator);
    // Set after the group objects are copied, so the entry's own territory wins over one inside
    // "herd", "pack" or "group".
    SetMember(group, kGroupKeys("territory"), territory);
    given = true;
  }
  if (const rapidjson::Value* v = FindMember(entry, kEntryKeys("avoid"))) {
    rapidjson::Value avoid(*v, allocator);
    SetMember(group, kGroupKeys("avoid"), avoid);
    // Having "avoid" makes the entry grouped whatever its size, unless "group" is false.
    rule.grouped = !off;
  } else {
    // Without a group key the size decides: "size": [2, 5] makes a group because 5 is above 1, and
    // a size of 1 does not.
    rule.grouped = off ? false : given ? true : rule.size.max > 1;
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  group.Accept(writer);
  // The gathered object as plain JSON, "{}" when there was nothing to gather, in a form that
  // ParseGroupText can read.
  rule.groupText.assign(buffer.GetString(), buffer.GetSize());
  // This spec is thrown away. The read is done for its messages, so that a wrong group setting is
  // reported along with the entry.
  GroupSpec spec;
  ReadGroupSpec(group, spec, message);
}

}  // namespace

std::vector<Content::ReaderKeyTable> ReaderKeys() {
  // The same kind may come more than once; its tables are to be taken together. The terrain keys
  // stand under both "zone" and "zone.terrain" because ReadZone accepts them in both places.
  std::vector<Content::ReaderKeyTable> tables = {
      {"population", kEntryKeys.All()}, {"population", kAreaKeys.All()}, {"where", kWhereKeys.All()},
      {"respawn", kRespawnKeys.All()},  {"zone", kZoneKeys.All()},       {"zone", kAreaKeys.All()},
      {"zone", kTerrainKeys.All()},     {"zone.circle", kCircleKeys.All()}, {"zone.box", kBoxKeys.All()},
      {"zone.point", kPointKeys.All()}, {"zone.terrain", kTerrainKeys.All()},
      {"zone.creatures", kCreatureFilterKeys.All()}, {"group", kGroupKeys.All()},
  };
  AddFileKeyTables(tables);
  return tables;
}

std::vector<std::string> CheckPopulationKeys(const rapidjson::Value& entry, bool wholeFile) {
  std::vector<std::string> lines;
  // With wholeFile the object may also hold the keys of a file, such as "zones" and "populations".
  // Without it those are reported as unknown.
  if (entry.IsObject() && wholeFile) CheckMembers(entry, {kEntryKinds, kAreaKinds, kGameKinds, kFileKinds}, "", lines);
  if (entry.IsObject() && !wholeFile) CheckMembers(entry, {kEntryKinds, kAreaKinds, kGameKinds}, "", lines);
  return lines;
}

std::vector<std::string> CheckZoneKeys(const rapidjson::Value& entry) {
  std::vector<std::string> lines;
  // A value that is not an object gives no lines here; ReadZone is the one that refuses it.
  if (entry.IsObject()) CheckMembers(entry, {kZoneKinds, kAreaKinds, kTerrainKinds, kGameKinds}, "", lines);
  return lines;
}

std::vector<std::string_view> CheckedKeys(const std::string& kind) {
  std::vector<std::string_view> names;
  for (const CheckedKind& checked : kCheckedKinds) {
    // No early exit, because several rows may share the kind. A kind that matches none gives an
    // empty list.
    if (kind != checked.kind) continue;
    for (const KeyKinds& key : checked.keys) names.push_back(key.name);
  }
  return names;
}

bool ParseJsonText(const std::string& text, rapidjson::Document& document, std::string& message) {
  // RapidJSON's memory stream passes over a byte-order mark; these files
  // take none, as the content files take none.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    JsonText::Outcome mark;
    mark.errorCode = rapidjson::kParseErrorValueInvalid;
    // Built by the same function as the other syntax errors, so a refused mark is reported in the
    // same style.
    message = Content::SyntaxError(text, text.size(), mark);
    return false;
  }
  // Comments and trailing commas are accepted on top of strict JSON.
  const JsonText::Outcome outcome =
      JsonText::Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(document, text.c_str(),
                                                                                            text.size());
  if (outcome.ok) return true;
  message = Content::SyntaxError(text, text.size(), outcome);
  return false;
}

const rapidjson::Value* FindMember(const rapidjson::Value& object, const char* name) {
  // Answers null for a value that is not an object, so the getters below can be called on whatever
  // JSON they are given. RapidJSON's own member lookup requires an object.
  if (!object.IsObject()) return nullptr;
  const std::size_t length = std::strlen(name);
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
    if (it->name.IsString() && it->name.GetStringLength() == length &&
        std::memcmp(it->name.GetString(), name, length) == 0) {
      // RapidJSON keeps repeated names, and the first one wins here. The pointer leads into the
      // object and is good as long as the object lives unchanged.
      return &it->value;
    }
  }
  return nullptr;
}

bool GetFloat(const rapidjson::Value& object, const char* name, float& out, std::string* warnings) {
  const rapidjson::Value* v = FindMember(object, name);
  // The pattern of the getters: a missing key or a wrong kind returns false and leaves out alone,
  // so defaults set by the caller survive. The wrong kind is not reported here; CheckMembers does
  // that.
  if (!v || !v->IsNumber()) return false;
  if (!ToFloat(v->GetDouble(), out)) {
    OutOfRange(warnings, name, v->GetDouble());
    return false;
  }
  return true;
}

bool GetInt(const rapidjson::Value& object, const char* name, int& out, std::string* warnings) {
  const rapidjson::Value* v = FindMember(object, name);
  if (!v || !v->IsNumber()) return false;
  // Fractions are rounded and not refused: "cap": 2.6 gives 3.
  if (!ToInt(v->GetDouble(), out)) {
    OutOfRange(warnings, name, v->GetDouble());
    return false;
  }
  return true;
}

bool GetString(const rapidjson::Value& object, const char* name, std::string& out) {
  const rapidjson::Value* v = FindMember(object, name);
  if (!v || !v->IsString()) return false;
  // Assigned with its length, so zero characters inside the string are kept.
  out.assign(v->GetString(), v->GetStringLength());
  return true;
}

bool GetBool(const rapidjson::Value& object, const char* name, bool& out) {
  const rapidjson::Value* v = FindMember(object, name);
  // Numbers do not count as booleans: 1 is refused like any other kind.
  if (!v || !v->IsBool()) return false;
  out = v->GetBool();
  return true;
}

std::vector<std::string> GetStringList(const rapidjson::Value* value, const char* name, std::string* warnings) {
  std::vector<std::string> out;
  // Null is allowed so that the result of FindMember can be passed straight in; a missing key is
  // an empty list.
  if (!value) return out;
  if (value->IsString()) {
    out.emplace_back(value->GetString(), value->GetStringLength());
    return out;
  }
  // A bare number is not taken as a list of one, though numbers inside an array are.
  if (!value->IsArray()) return out;
  std::size_t usable = 0;
  for (const rapidjson::Value& e : value->GetArray()) {
    if (e.IsString()) {
      // Counted beyond the limit as well, so the message can tell how many usable entries there
      // were.
      ++usable;
      if (out.size() < std::size_t(kMaxListStrings)) out.emplace_back(e.GetString(), e.GetStringLength());
    } else if (e.IsInt64()) {
      const std::int64_t n = e.GetInt64();
      // Whole numbers are kept as text when an int holds them: [12, "x"] gives "12" and "x", and
      // ParseSpeciesRef later turns "12" back into type 12.
      if (n < -2147483648LL || n > 2147483647LL) {
        OutOfRange(warnings, name, double(n));
        continue;
      }
      ++usable;
      if (out.size() < std::size_t(kMaxListStrings)) out.push_back(std::to_string(n));
    } else if (e.IsUint64()) {
      // Reached by numbers above the signed 64-bit range, which IsInt64 does not accept.
      OutOfRange(warnings, name, double(e.GetUint64()));
    } else if (warnings) {
      *warnings += std::string(name ? name : "list") + ": " +
                   (e.IsNumber() ? Number(e.GetDouble()) + " is not a whole number" : std::string("an entry is not a name")) +
                   "; left out; ";
    }
  }
  if (usable > std::size_t(kMaxListStrings)) ListTooLong(warnings, name, usable);
  return out;
}

// Takes a number or an array that starts with one: 4 gives 4 to 4, [5, 2] gives 2 to 5, and [3] or
// [3, "x"] gives 3 to 3. Items after the second are not looked at.
bool GetRange(const rapidjson::Value& object, const char* name, float& low, float& high, std::string* warnings) {
  const rapidjson::Value* v = FindMember(object, name);
  if (!v) return false;
  double a = 0, b = 0;
  if (v->IsNumber()) {
    a = b = v->GetDouble();
  } else if (v->IsArray() && !v->Empty() && (*v)[0].IsNumber()) {
    a = (*v)[0].GetDouble();
    b = v->Size() > 1 && (*v)[1].IsNumber() ? (*v)[1].GetDouble() : a;
  } else {
    return false;
  }
  float fa = 0, fb = 0;
  if (!ToFloat(a, fa) || !ToFloat(b, fb)) {
    // Names the end that does not fit: the second if the first converts, otherwise the first.
    OutOfRange(warnings, name, ToFloat(a, fa) ? b : a);
    return false;
  }
  if (fa > fb) std::swap(fa, fb);
  // Written once both ends have passed, so a refused range leaves the caller's values whole.
  low = fa;
  high = fb;
  return true;
}

void ReadAreaList(const rapidjson::Value& object, std::vector<std::int32_t>& areas, std::vector<std::string>& maps,
                  std::string* warnings) {
  // The keys add up: "areas": [1, 2] with "map": "x" gives two areas and one map. Nothing is
  // cleared first, so entries already in the lists stay.
  for (std::string_view key : kAreaKeys.All()) {
    // Used as a C string from here on, so the view must end at a terminating zero, as a view of a
    // whole literal does.
    const char* name = key.data();
    const rapidjson::Value* v = FindMember(object, name);
    if (!v || v->IsBool()) continue;
    if (v->IsArray()) {
      std::size_t usable = 0;
      for (const rapidjson::Value& e : v->GetArray()) {
        if (!e.IsNumber() && !e.IsString()) continue;
        ++usable;
        // The limit holds for one key, not for the four together. Numbers that AddArea refuses
        // count toward it too.
        if (usable <= std::size_t(kMaxListStrings)) AddArea(e, areas, maps, name, warnings);
      }
      if (usable > std::size_t(kMaxListStrings)) ListTooLong(warnings, name, usable);
    } else {
      AddArea(*v, areas, maps, name, warnings);
    }
  }
}

void ReadTerrainFilter(const rapidjson::Value& object, Zone& zone, std::string* warnings) {
  // ReadZone calls this twice, for the zone and for its "terrain". Members that are missing leave
  // the fields alone, so the second call overrides just what "terrain" names.
  GetFloat(object, kTerrainKeys("minY"), zone.minY, warnings);
  GetFloat(object, kTerrainKeys("maxY"), zone.maxY, warnings);
  GetFloat(object, kTerrainKeys("minHeight"), zone.minHeight, warnings);
  GetFloat(object, kTerrainKeys("maxHeight"), zone.maxHeight, warnings);
  GetFloat(object, kTerrainKeys("maxSlope"), zone.maxSlope, warnings);
  // The limit is applied when a value was read, so the default of the field is not touched or
  // reported.
  if (GetFloat(object, kTerrainKeys("nearWater"), zone.nearWater, warnings)) CapWaterDistance(zone.nearWater, kTerrainKeys("nearWater"), warnings);
  if (GetFloat(object, kTerrainKeys("awayFromWater"), zone.awayFromWater, warnings)) {
    CapWaterDistance(zone.awayFromWater, kTerrainKeys("awayFromWater"), warnings);
  }
  if (const rapidjson::Value* water = FindMember(object, kTerrainKeys("water"))) {
    if (water->IsString()) {
      const std::string mode(water->GetString(), water->GetStringLength());
      // The same codes as in ReadWater: 2 for water, 1 for land, 0 for another word.
      zone.water = mode == "water" ? 2 : mode == "land" ? 1 : 0;
    } else if (water->IsBool()) {
      zone.water = water->GetBool() ? 2 : 1;
    }
  }
  bool land = false;
  // Read after "water" and stronger than it: "water": true with "land": true ends as 1. "land":
  // false changes nothing.
  if (GetBool(object, kTerrainKeys("land"), land) && land) zone.water = 1;
}

int ParseSpeciesRef(const std::string& text) {
  if (text.empty()) return -1;
  // A decimal number (white space and a sign before it allowed) that is the
  // whole text names a type, or none when it lies outside 0..255.
  errno = 0;
  char* end = nullptr;
  // Base 10 is fixed, so "010" is 10 and not an octal 8.
  const long long n = std::strtoll(text.c_str(), &end, 10);
  // All three tests are needed: something was read, it reached the end of the C string, and no
  // zero character hides more text behind it. "12" passes, while "12a" goes on to be looked up as
  // a name.
  if (end != text.c_str() && *end == '\0' && std::strlen(text.c_str()) == text.size()) {
    // A number out of range gives -1 at once and is not tried as a name: "300" is none. A number
    // too long for long long sets errno and ends the same way.
    return errno == 0 && n >= 0 && n <= 255 ? static_cast<int>(n) : -1;
  }
  if (const Content::SpeciesDef* species = Content::FindSpecies(text.c_str())) {
    // A content species without a type of its own falls through to the lookup by name below.
    if (species->type >= 0) return species->type;
  }
  return devworld::SpeciesTypeByName(text.c_str());
}

bool ParseGroupKind(const std::string& name, int& kind) {
  // The numbers must agree with GroupKindName, which turns them back. An unknown name leaves kind
  // as it was.
  if (name == "group") {
    kind = 0;
  } else if (name == "herd") {
    kind = 1;
  } else if (name == "pack") {
    kind = 2;
  } else {
    return false;
  }
  return true;
}

bool ParseFormation(const std::string& name, int& formation) {
  // The place in the list is the stored number, so the order must stay the same as in
  // FormationName.
  static const char* const kNames[] = {"loose", "line", "column", "wedge", "circle", "free"};
  for (int i = 0; i < 6; ++i) {
    if (name == kNames[i]) {
      formation = i;
      return true;
    }
  }
  if (name == "none") {
    // "none" is a second word for "free", and FormationName gives it back as "free".
    formation = 5;
    return true;
  }
  return false;
}

const char* GroupKindName(int kind) { return kind == 1 ? "herd" : kind == 2 ? "pack" : "group"; }

const char* FormationName(int formation) {
  static const char* const kNames[] = {"loose", "line", "column", "wedge", "circle", "free"};
  // Numbers outside the list read as the first name instead of indexing past the array.
  return formation >= 0 && formation < 6 ? kNames[formation] : "loose";
}

const char* GroupMoodName(int mood) {
  // The index is the mood's number, so names may not be reordered without changing those numbers.
  static const char* const kNames[] = {"calm", "alert", "flee", "hunt", "feed", "regroup", "home"};
  return mood >= 0 && mood < 7 ? kNames[mood] : "calm";
}

bool ReadZone(const rapidjson::Value& value, Zone& zone, std::string& message) {
  if (!value.IsObject()) {
    message = "a zone must be an object";
    return false;
  }
  // The message serves two ends: warnings are appended while reading goes on, and a false return
  // leaves the reason for refusal in it. It can therefore hold text on success too.
  std::string* warnings = &message;
  GetString(value, kZoneKeys("name"), zone.name);
  const rapidjson::Value* circle = FindMember(value, kZoneKeys("circle"));
  const rapidjson::Value* box = FindMember(value, kZoneKeys("box"));
  const rapidjson::Value* polygon = FindMember(value, kZoneKeys("polygon"));
  if (!polygon) polygon = FindMember(value, kZoneKeys("points"));
  // The shapes are tried in a fixed order and the first that fits is used: circle object, box,
  // polygon or points, flat radius, flat x1, whole map. A "circle" that is not an object is passed
  // over and the later forms get their turn.
  if (circle && circle->IsObject()) {
    zone.kind = kZoneCircle;
    GetFloat(*circle, kCircleKeys("x"), zone.x, warnings);
    GetFloat(*circle, kCircleKeys("z"), zone.z, warnings);
    GetFloat(*circle, kCircleKeys("radius"), zone.radius, warnings);
  } else if (box) {
    zone.kind = kZoneBox;
    // The array form must have exactly four numbers, in the order x1, z1, x2, z2, and one bad
    // number refuses the zone. The object form is looser: a missing corner keeps the field's
    // default.
    if (box->IsArray() && box->Size() == 4) {
      float corners[4] = {};
      for (rapidjson::SizeType i = 0; i < 4; ++i) {
        const rapidjson::Value& e = (*box)[i];
        if (!e.IsNumber() || !ToFloat(e.GetDouble(), corners[i])) {
          message = "box: {x1, z1, x2, z2} or [x1, z1, x2, z2]";
          return false;
        }
      }
      zone.x1 = corners[0], zone.z1 = corners[1], zone.x2 = corners[2], zone.z2 = corners[3];
    } else if (box->IsObject()) {
      GetFloat(*box, kBoxKeys("x1"), zone.x1, warnings);
      GetFloat(*box, kBoxKeys("z1"), zone.z1, warnings);
      GetFloat(*box, kBoxKeys("x2"), zone.x2, warnings);
      GetFloat(*box, kBoxKeys("z2"), zone.z2, warnings);
    } else {
      message = "box: {x1, z1, x2, z2} or [x1, z1, x2, z2]";
      return false;
    }
  } else if (polygon) {
    zone.kind = kZonePolygon;
    std::vector<ZonePoint> points;
    if (polygon->IsArray()) {
      int corner = 0;
      for (const rapidjson::Value& e : polygon->GetArray()) {
        // Counts corners that are left out as well, so the number in a message is the place in the
        // file.
        ++corner;
        ZonePoint p;
        if (e.IsArray() && e.Size() >= 2 && e[0].IsNumber() && e[1].IsNumber()) {
          if (!ToFloat(e[0].GetDouble(), p.x) || !ToFloat(e[1].GetDouble(), p.z)) {
            OutOfRange(warnings, "points", !ToFloat(e[0].GetDouble(), p.x) ? e[0].GetDouble() : e[1].GetDouble());
            // A bad corner is dropped and reading goes on; whether enough are left is settled
            // after the loop.
            continue;
          }
        } else if (e.IsObject() && FindMember(e, kPointKeys("x")) && FindMember(e, kPointKeys("z"))) {
          if (!GetFloat(e, kPointKeys("x"), p.x, warnings) || !GetFloat(e, kPointKeys("z"), p.z, warnings)) {
            *warnings += "points: corner " + std::to_string(corner) + " has no number x and z; left out; ";
            continue;
          }
        } else {
          *warnings += "points: corner " + std::to_string(corner) + " is not [x, z] or {\"x\": x, \"z\": z}; left out; ";
          continue;
        }
        // Tested before adding, so a full list is accepted and one more usable corner refuses the
        // zone. Corners left out do not count toward the limit.
        if (points.size() == std::size_t(kMaxPolygonPoints)) {
          message = "a polygon has at most 256 points";
          return false;
        }
        points.push_back(p);
      }
    }
    // Counts what is left: four corners with two bad ones leave 2 and are refused. A "polygon"
    // that is not an array ends here as well, with none.
    if (points.size() < 3) {
      message = "a polygon needs at least 3 points";
      return false;
    }
    zone.points = std::move(points);
  } else if (FindMember(value, kZoneKeys("radius"))) {
    zone.kind = kZoneCircle;
    GetFloat(value, kZoneKeys("x"), zone.x, warnings);
    GetFloat(value, kZoneKeys("z"), zone.z, warnings);
    GetFloat(value, kZoneKeys("radius"), zone.radius, warnings);
  } else if (FindMember(value, kZoneKeys("x1"))) {
    zone.kind = kZoneBox;
    GetFloat(value, kZoneKeys("x1"), zone.x1, warnings);
    GetFloat(value, kZoneKeys("z1"), zone.z1, warnings);
    GetFloat(value, kZoneKeys("x2"), zone.x2, warnings);
    GetFloat(value, kZoneKeys("z2"), zone.z2, warnings);
  } else {
    // No shape at all is allowed and means the whole map, narrowed by the terrain filter and areas
    // read below.
    zone.kind = kZoneMap;
  }
  ReadTerrainFilter(value, zone, warnings);
  if (const rapidjson::Value* terrain = FindMember(value, kZoneKeys("terrain")); terrain && terrain->IsObject()) {
    // Comes after the zone's own terrain keys, so a value inside "terrain" wins over the same key
    // beside it.
    ReadTerrainFilter(*terrain, zone, warnings);
  }
  ReadAreaList(value, zone.areas, zone.maps, warnings);
  GetBool(value, kZoneKeys("hunter"), zone.hunter);
  if (const rapidjson::Value* creatures = FindMember(value, kZoneKeys("creatures"))) {
    if (creatures->IsBool()) {
      // true watches for any creature without a filter; false turns both flags off.
      zone.creatures = zone.anyCreature = creatures->GetBool();
    } else if (creatures->IsObject() || creatures->IsArray() || creatures->IsString()) {
      zone.creatures = true;
      // A string or an array is short for an object holding just "species".
      const rapidjson::Value* list = creatures->IsObject() ? FindMember(*creatures, kCreatureFilterKeys("species")) : creatures;
      for (const std::string& name : GetStringList(list, "creatures.species", warnings)) {
        const int type = ParseSpeciesRef(name);
        if (type < 0) {
          // An unknown name is reported and left out, and the zone is still accepted.
          message += "unknown species \"" + name + "\"; ";
        } else {
          zone.species.push_back(type);
        }
      }
      if (creatures->IsObject()) {
        GetInt(*creatures, kCreatureFilterKeys("team"), zone.team, warnings);
        GetInt(*creatures, kCreatureFilterKeys("group"), zone.group, warnings);
        bool predator = false;
        // Three states: 1 for predators, 0 for the others, and below 0 when the filter does not
        // ask.
        if (GetBool(*creatures, kCreatureFilterKeys("predator"), predator)) zone.predator = predator ? 1 : 0;
      }
      // True when the filter names nothing. The tests compare with the "not given" values: -1000
      // for the team, below 0 for group and predator. They must follow the defaults of Zone if
      // those change.
      zone.anyCreature = zone.species.empty() && zone.team == -1000 && zone.group < 0 && zone.predator < 0;
    }
  }
  // Negated so that a missing, zero or negative radius is refused alike. It covers the nested and
  // the flat form of the circle.
  if (zone.kind == kZoneCircle && !(zone.radius > 0)) {
    // After the line of a radius given but refused, which names it.
    message += "a circle needs a radius";
    return false;
  }
  return true;
}

bool ReadGroupSpec(const rapidjson::Value& value, GroupSpec& spec, std::string& message) {
  // Not an error: the spec keeps its values. The paths below return true as well, so wrong
  // settings show in the message and not in the result.
  if (!value.IsObject()) return true;
  std::string* warnings = &message;
  std::string text;
  // "type" is tried when "kind" is missing or not a string. An unknown word leaves the kind as it
  // was.
  if (GetString(value, kGroupKeys("kind"), text) || GetString(value, kGroupKeys("type"), text)) {
    if (!ParseGroupKind(text, spec.kind)) message += "kind \"" + text + "\" (herd, pack or group); ";
  }
  if (GetString(value, kGroupKeys("formation"), text) && !ParseFormation(text, spec.formation)) {
    message += "formation \"" + text + "\" (loose, line, column, wedge, circle, free); ";
  }
  GetFloat(value, kGroupKeys("spacing"), spec.spacing, warnings);
  GetFloat(value, kGroupKeys("spread"), spec.spread, warnings);
  GetBool(value, kGroupKeys("sharedAlert"), spec.sharedAlert);
  // Read second, so "alert" wins when both spellings are given.
  GetBool(value, kGroupKeys("alert"), spec.sharedAlert);
  if (const rapidjson::Value* flee = FindMember(value, kGroupKeys("flee"))) {
    if (flee->IsBool()) {
      // The codes are 0 off, 1 own and 2 together. false means own and not off, which has to be
      // asked for by word. Other words leave the setting as it was.
      spec.flee = flee->GetBool() ? 2 : 1;
    } else if (flee->IsString()) {
      const std::string mode(flee->GetString(), flee->GetStringLength());
      if (mode == "off") spec.flee = 0;
      if (mode == "own") spec.flee = 1;
      if (mode == "together") spec.flee = 2;
    }
  }
  bool hunt = false;
  // A value below 0 means "not said", which the prey rule below depends on.
  if (GetBool(value, kGroupKeys("hunt"), hunt)) spec.hunt = hunt ? 1 : 0;
  GetBool(value, kGroupKeys("huntHunter"), spec.huntHunter);
  for (const std::string& name : GetStringList(FindMember(value, kGroupKeys("prey")), "prey", warnings)) {
    const int type = ParseSpeciesRef(name);
    if (type < 0) {
      message += "unknown prey species \"" + name + "\"; ";
    } else {
      spec.prey.push_back(type);
    }
  }
  // Naming prey implies hunting, unless "hunt" was given: "prey" with "hunt": false stays at 0.
  if (!spec.prey.empty() && spec.hunt < 0) spec.hunt = 1;
  GetFloat(value, kGroupKeys("huntRange"), spec.huntRange, warnings);
  GetBool(value, kGroupKeys("surround"), spec.surround);
  GetInt(value, kGroupKeys("attackers"), spec.attackers, warnings);
  GetFloat(value, kGroupKeys("turnTime"), spec.turnTime, warnings);
  GetFloat(value, kGroupKeys("ring"), spec.ring, warnings);
  GetString(value, kGroupKeys("territory"), spec.territory);
  GetFloat(value, kGroupKeys("leash"), spec.leash, warnings);
  std::vector<std::string> avoid = GetStringList(FindMember(value, kGroupKeys("avoid")), "avoid", warnings);
  // An empty or unusable list does not clear what the spec already holds.
  if (!avoid.empty()) spec.avoid = std::move(avoid);
  GetFloat(value, kGroupKeys("regroup"), spec.regroup, warnings);
  GetFloat(value, kGroupKeys("wary"), spec.wary, warnings);
  GetBool(value, kGroupKeys("drive"), spec.drive);
  GetFloat(value, kGroupKeys("feedTime"), spec.feedTime, warnings);
  GetFloat(value, kGroupKeys("huntCooldown"), spec.huntCooldown, warnings);
  return true;
}

bool ReadPopulation(const rapidjson::Value& value, Population& rule, std::string& message) {
  if (!value.IsObject()) {
    message = "a population must be an object";
    return false;
  }
  std::string* warnings = &message;
  GetString(value, kEntryKeys("id"), rule.id);
  const rapidjson::Value* species = FindMember(value, kEntryKeys("species"));
  // The species is kept as text and not looked up here, so an unknown name does not refuse the
  // entry at this point.
  if (species && species->IsString()) {
    rule.species.assign(species->GetString(), species->GetStringLength());
  } else if (species && species->IsNumber()) {
    const double n = species->GetDouble();
    // NaN differs from itself and is refused here as well.
    if (n != std::floor(n)) {
      message = "species: " + Number(n) + " is not a whole number";
      return false;
    }
    // Large enough for the longest whole double, which has 309 digits and perhaps a sign.
    char text[400];
    // Adding 0.0 turns minus zero into zero, so the text is "0" and not "-0". The result has the
    // same form as a number written as a string, such as "12".
    std::snprintf(text, sizeof text, "%.0f", n + 0.0);
    rule.species = text;
  } else {
    message = "a population needs a species";
    return false;
  }
  ReadAreaList(value, rule.areas, rule.maps, warnings);
  std::vector<std::string> times = GetStringList(FindMember(value, kEntryKeys("time")), "time", warnings);
  // "times" is read when "time" gave nothing; the two are not joined.
  if (times.empty()) times = GetStringList(FindMember(value, kEntryKeys("times")), "times", warnings);
  if (!times.empty()) {
    // Cleared first because the named times replace the default. They are bits, 1 dawn, 2 day and
    // 4 night: ["dawn", "night"] gives 1 | 4 = 5.
    rule.time = 0;
    for (const std::string& t : times) {
      if (t == "dawn" || t == "morning") {
        rule.time |= 1;
      } else if (t == "day") {
        rule.time |= 2;
      } else if (t == "night") {
        rule.time |= 4;
      } else {
        message += "time \"" + t + "\" (dawn, day, night); ";
      }
    }
    // If none of the words was known the entry holds at all three times, as a mask of 0 would
    // match none of them.
    if (rule.time == 0) rule.time = 7;
  }
  GetFloat(value, kEntryKeys("chance"), rule.chance, warnings);
  // "count" counts single creatures: 5 means five groups of one. The order of these three reads
  // matters, since "groups" and "size" may then override their half: "count": 3 with "size": 4
  // gives three groups of four.
  if (GetCountRange(value, kEntryKeys("count"), rule.groups, "count", warnings)) rule.size = FloatRange{1, 1};
  GetCountRange(value, kEntryKeys("groups"), rule.groups, "groups", warnings);
  GetCountRange(value, kEntryKeys("size"), rule.size, "size", warnings);
  std::string mode;
  // Any word other than "replace" means false. A boolean "replace" is read afterwards and wins
  // over "mode".
  if (GetString(value, kEntryKeys("mode"), mode)) rule.replace = mode == "replace";
  GetBool(value, kEntryKeys("replace"), rule.replace);
  GetBool(value, kEntryKeys("survive"), rule.survive);
  const rapidjson::Value* where = FindMember(value, kEntryKeys("where"));
  if (where && !where->IsObject()) {
    message += std::string("where: ") + (where->IsString() ? "\"" + std::string(where->GetString()) + "\" is a string"
                                                             : std::string("not an object")) +
               "; it is an object such as {\"zones\": [\"meadow\"]}; left out; ";
    where = nullptr;
  }
  if (where) {
    // Assigned for "zones" and then extended by "zone", so names under both keys end up in one
    // list.
    rule.zones = GetStringList(FindMember(*where, kWhereKeys("zones")), "where.zones", warnings);
    for (std::string& name : GetStringList(FindMember(*where, kWhereKeys("zone")), "where.zone", warnings)) {
      rule.zones.push_back(std::move(name));
    }
    if (const rapidjson::Value* water = FindMember(*where, kWhereKeys("water"))) ReadWater(*water, rule.water);
    if (GetFloat(*where, kWhereKeys("nearWater"), rule.nearWater, warnings)) {
      CapWaterDistance(rule.nearWater, "where.nearWater", warnings);
    }
    if (GetFloat(*where, kWhereKeys("awayFromWater"), rule.awayFromWater, warnings)) {
      CapWaterDistance(rule.awayFromWater, "where.awayFromWater", warnings);
    }
    GetFloat(*where, kWhereKeys("minHeight"), rule.minHeight, warnings);
    GetFloat(*where, kWhereKeys("maxHeight"), rule.maxHeight, warnings);
    GetFloat(*where, kWhereKeys("maxSlope"), rule.maxSlope, warnings);
    GetFloat(*where, kWhereKeys("minHunterDistance"), rule.minHunterDistance, warnings);
    GetFloat(*where, kWhereKeys("maxHunterDistance"), rule.maxHunterDistance, warnings);
  }
  // Has to follow the reading of "groups" and "size", which it may replace and which decide
  // whether the entry is grouped.
  ReadGroupKeys(value, rule, message);
  if (const rapidjson::Value* respawn = FindMember(value, kEntryKeys("respawn"))) {
    if (respawn->IsBool()) {
      rule.respawn = respawn->GetBool();
    } else if (respawn->IsNumber()) {
      rule.respawn = true;
      // Read from the entry by its key, so the range check of GetFloat applies. A number it
      // refuses still turns respawning on, with the delay left as it was.
      if (GetFloat(value, kEntryKeys("respawn"), rule.respawnDelay, warnings)) AtLeastOneSecond(rule.respawnDelay, "respawn", message);
    } else if (respawn->IsObject()) {
      // An object turns respawning on even when it is empty; the values it lacks keep the rule's
      // defaults.
      rule.respawn = true;
      if (GetFloat(*respawn, kRespawnKeys("delay"), rule.respawnDelay, warnings)) {
        AtLeastOneSecond(rule.respawnDelay, "respawn.delay", message);
      }
      GetFloat(*respawn, kRespawnKeys("minHunterDistance"), rule.respawnMinHunterDistance, warnings);
      GetInt(*respawn, kRespawnKeys("max"), rule.respawnMax, warnings);
    }
  }
  GetInt(value, kEntryKeys("cap"), rule.cap, warnings);
  GetInt(value, kEntryKeys("speciesCap"), rule.speciesCap, warnings);
  return true;
}

bool ParsePopulationText(const std::string& text, Population& rule, std::string& message) {
  // The document lives just for this call. That is enough because the rule holds its own copies of
  // the strings, group settings included.
  rapidjson::Document document;
  if (!ParseJsonText(text, document, message)) return false;
  return ReadPopulation(document, rule, message);
}

bool ParseZoneText(const std::string& text, Zone& zone, std::string& message) {
  rapidjson::Document document;
  if (!ParseJsonText(text, document, message)) return false;
  return ReadZone(document, zone, message);
}

bool ParseGroupText(const std::string& text, GroupSpec& spec, std::string& message) {
  rapidjson::Document document;
  // Text that is not JSON fails here, while JSON that is not an object succeeds and leaves the
  // spec unchanged, as ReadGroupSpec has it.
  if (!ParseJsonText(text, document, message)) return false;
  return ReadGroupSpec(document, spec, message);
}

}  // namespace world3
