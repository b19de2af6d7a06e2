// The JSON readers of the population files and the scripts' texts: the
// member readers, the terrain filter, species references, zones and group
// settings, and population entries.
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Core/JsonText.h"
#include "Port/Content/Content.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/World/Populations.h"

namespace world3 {
namespace {

// "%g", every NaN "nan" whatever its sign bit.
std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return v != v ? "nan" : text;
}

void OutOfRange(std::string* warnings, const char* name, double v) {
  if (warnings) *warnings += std::string(name ? name : "value") + ": " + Number(v) + " is out of range; ";
}

// The number rounded halves away from zero, when an int holds it.
bool ToInt(double v, int& out) {
  const double r = std::round(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  out = static_cast<int>(r);
  return true;
}

bool ToFloat(double v, float& out) {
  if (!(std::fabs(v) <= double(std::numeric_limits<float>::max()))) return false;
  out = static_cast<float>(v);
  return true;
}

// The number or string v of a list: numbers to areas, strings to maps.
void AddArea(const rapidjson::Value& v, std::vector<std::int32_t>& areas, std::vector<std::string>& maps,
             const char* name, std::string* warnings) {
  if (v.IsNumber()) {
    int area = 0;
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
  if (warnings) {
    *warnings += std::string(name ? name : "list") + ": " + std::to_string(count) + " entries, the first 256 are kept; ";
  }
}

void CapWaterDistance(float& distance, const char* name, std::string* warnings) {
  if (distance > kMaxWaterDistance) {
    if (warnings) *warnings += std::string(name) + ": " + Number(distance) + " is above 16384; 16384 is used; ";
    distance = kMaxWaterDistance;
  }
}

// A count range ("count", "groups", "size"): neither end above kMaxCount.
bool GetCountRange(const rapidjson::Value& object, const char* name, FloatRange& range, const char* shown,
                   std::string* warnings) {
  float low = 0, high = 0;
  if (!GetRange(object, name, low, high, warnings)) return false;
  for (float* end : {&low, &high}) {
    if (*end > float(kMaxCount)) {
      if (warnings) *warnings += std::string(shown) + ": " + Number(*end) + " is above 1024; 1024 is used; ";
      *end = float(kMaxCount);
    }
  }
  range.min = low;
  range.max = high;
  return true;
}

void ReadWater(const rapidjson::Value& value, std::int32_t& water) {
  if (value.IsString()) {
    const std::string mode(value.GetString(), value.GetStringLength());
    water = mode == "water" ? 2 : mode == "land" ? 1 : 0;
  } else if (value.IsBool()) {
    water = value.GetBool() ? 2 : 1;
  }
}

void AtLeastOneSecond(float& delay, const char* name, std::string& message) {
  if (delay < kMinRespawnDelay) {
    message += std::string(name) + ": " + Number(delay) + " is below 1; 1 is used; ";
    delay = kMinRespawnDelay;
  }
}

// Sets the member of the object, replacing one of the same name.
void SetMember(rapidjson::Document& object, const char* name, rapidjson::Value& value) {
  auto& allocator = object.GetAllocator();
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
  rapidjson::Document group;
  group.SetObject();
  auto& allocator = group.GetAllocator();
  bool given = false, off = false;
  for (const char* key : {"herd", "pack"}) {
    const rapidjson::Value* v = FindMember(entry, key);
    if (!v) continue;
    if (v->IsBool() && !v->GetBool()) continue;
    if (v->IsObject()) {
      group.CopyFrom(*v, allocator);
      const std::string prefix(key);
      GetCountRange(*v, "size", rule.size, (prefix + ".size").c_str(), &message);
      GetCountRange(*v, "groups", rule.groups, (prefix + ".groups").c_str(), &message);
    } else if (v->IsNumber() || v->IsArray()) {
      GetCountRange(entry, key, rule.size, key, &message);
    }
    if (!group.HasMember("kind")) {
      group.AddMember("kind", rapidjson::Value(key, allocator), allocator);
    }
    given = true;
  }
  if (const rapidjson::Value* v = FindMember(entry, "group")) {
    if (v->IsObject()) {
      group.CopyFrom(*v, allocator);
      given = true;
    } else if (v->IsString()) {
      group.SetObject();
      group.AddMember("kind", rapidjson::Value(v->GetString(), v->GetStringLength(), allocator), allocator);
      given = true;
    } else if (v->IsBool()) {
      given = v->GetBool();
      off = !v->GetBool();
    }
  }
  if (const rapidjson::Value* v = FindMember(entry, "territory"); v && v->IsString()) {
    rapidjson::Value territory(v->GetString(), v->GetStringLength(), allocator);
    SetMember(group, "territory", territory);
    given = true;
  }
  if (const rapidjson::Value* v = FindMember(entry, "avoid")) {
    rapidjson::Value avoid(*v, allocator);
    SetMember(group, "avoid", avoid);
    rule.grouped = !off;
  } else {
    rule.grouped = off ? false : given ? true : rule.size.max > 1;
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  group.Accept(writer);
  rule.groupText.assign(buffer.GetString(), buffer.GetSize());
  GroupSpec spec;
  ReadGroupSpec(group, spec, message);
}

}  // namespace

bool ParseJsonText(const std::string& text, rapidjson::Document& document, std::string& message) {
  // RapidJSON's memory stream passes over a byte-order mark; these files
  // take none.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    message = std::string("JSON error at 0: ") + rapidjson::GetParseError_En(rapidjson::kParseErrorValueInvalid);
    return false;
  }
  const JsonText::Outcome outcome =
      JsonText::Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(document, text.c_str(),
                                                                                            text.size());
  if (outcome.ok) return true;
  if (outcome.tooDeep) {
    message = "JSON error at " + std::to_string(outcome.errorOffset) + ": nested deeper than 256 levels.";
  } else {
    message = "JSON error at " + std::to_string(outcome.errorOffset) + ": " +
              rapidjson::GetParseError_En(static_cast<rapidjson::ParseErrorCode>(outcome.errorCode));
  }
  return false;
}

const rapidjson::Value* FindMember(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const std::size_t length = std::strlen(name);
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
    if (it->name.IsString() && it->name.GetStringLength() == length &&
        std::memcmp(it->name.GetString(), name, length) == 0) {
      return &it->value;
    }
  }
  return nullptr;
}

bool GetFloat(const rapidjson::Value& object, const char* name, float& out, std::string* warnings) {
  const rapidjson::Value* v = FindMember(object, name);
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
  if (!ToInt(v->GetDouble(), out)) {
    OutOfRange(warnings, name, v->GetDouble());
    return false;
  }
  return true;
}

bool GetString(const rapidjson::Value& object, const char* name, std::string& out) {
  const rapidjson::Value* v = FindMember(object, name);
  if (!v || !v->IsString()) return false;
  out.assign(v->GetString(), v->GetStringLength());
  return true;
}

bool GetBool(const rapidjson::Value& object, const char* name, bool& out) {
  const rapidjson::Value* v = FindMember(object, name);
  if (!v || !v->IsBool()) return false;
  out = v->GetBool();
  return true;
}

std::vector<std::string> GetStringList(const rapidjson::Value* value, const char* name, std::string* warnings) {
  std::vector<std::string> out;
  if (!value) return out;
  if (value->IsString()) {
    out.emplace_back(value->GetString(), value->GetStringLength());
    return out;
  }
  if (!value->IsArray()) return out;
  std::size_t usable = 0;
  for (const rapidjson::Value& e : value->GetArray()) {
    if (e.IsString()) {
      ++usable;
      if (out.size() < std::size_t(kMaxListStrings)) out.emplace_back(e.GetString(), e.GetStringLength());
    } else if (e.IsInt64()) {
      const std::int64_t n = e.GetInt64();
      if (n < -2147483648LL || n > 2147483647LL) {
        OutOfRange(warnings, name, double(n));
        continue;
      }
      ++usable;
      if (out.size() < std::size_t(kMaxListStrings)) out.push_back(std::to_string(n));
    } else if (e.IsUint64()) {
      OutOfRange(warnings, name, double(e.GetUint64()));
    }
  }
  if (usable > std::size_t(kMaxListStrings)) ListTooLong(warnings, name, usable);
  return out;
}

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
    OutOfRange(warnings, name, ToFloat(a, fa) ? b : a);
    return false;
  }
  if (fa > fb) std::swap(fa, fb);
  low = fa;
  high = fb;
  return true;
}

void ReadAreaList(const rapidjson::Value& object, std::vector<std::int32_t>& areas, std::vector<std::string>& maps,
                  std::string* warnings) {
  for (const char* name : {"areas", "area", "maps", "map"}) {
    const rapidjson::Value* v = FindMember(object, name);
    if (!v || v->IsBool()) continue;
    if (v->IsArray()) {
      std::size_t usable = 0;
      for (const rapidjson::Value& e : v->GetArray()) {
        if (!e.IsNumber() && !e.IsString()) continue;
        ++usable;
        if (usable <= std::size_t(kMaxListStrings)) AddArea(e, areas, maps, name, warnings);
      }
      if (usable > std::size_t(kMaxListStrings)) ListTooLong(warnings, name, usable);
    } else {
      AddArea(*v, areas, maps, name, warnings);
    }
  }
}

void ReadTerrainFilter(const rapidjson::Value& object, Zone& zone, std::string* warnings) {
  GetFloat(object, "minY", zone.minY, warnings);
  GetFloat(object, "maxY", zone.maxY, warnings);
  GetFloat(object, "minHeight", zone.minHeight, warnings);
  GetFloat(object, "maxHeight", zone.maxHeight, warnings);
  GetFloat(object, "maxSlope", zone.maxSlope, warnings);
  if (GetFloat(object, "nearWater", zone.nearWater, warnings)) CapWaterDistance(zone.nearWater, "nearWater", warnings);
  if (GetFloat(object, "awayFromWater", zone.awayFromWater, warnings)) {
    CapWaterDistance(zone.awayFromWater, "awayFromWater", warnings);
  }
  if (const rapidjson::Value* water = FindMember(object, "water")) {
    if (water->IsString()) {
      const std::string mode(water->GetString(), water->GetStringLength());
      zone.water = mode == "water" ? 2 : mode == "land" ? 1 : 0;
    } else if (water->IsBool()) {
      zone.water = water->GetBool() ? 2 : 1;
    }
  }
  bool land = false;
  if (GetBool(object, "land", land) && land) zone.water = 1;
}

int ParseSpeciesRef(const std::string& text) {
  if (text.empty()) return -1;
  // A decimal number (white space and a sign before it allowed) that is the
  // whole text names a type, or none when it lies outside 0..255.
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  if (end != text.c_str() && *end == '\0' && std::strlen(text.c_str()) == text.size()) {
    return errno == 0 && n >= 0 && n <= 255 ? static_cast<int>(n) : -1;
  }
  if (const Content::SpeciesDef* species = Content::FindSpecies(text.c_str())) {
    if (species->type >= 0) return species->type;
  }
  return devworld::SpeciesTypeByName(text.c_str());
}

bool ParseGroupKind(const std::string& name, int& kind) {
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
  static const char* const kNames[] = {"loose", "line", "column", "wedge", "circle", "free"};
  for (int i = 0; i < 6; ++i) {
    if (name == kNames[i]) {
      formation = i;
      return true;
    }
  }
  if (name == "none") {
    formation = 5;
    return true;
  }
  return false;
}

const char* GroupKindName(int kind) { return kind == 1 ? "herd" : kind == 2 ? "pack" : "group"; }

const char* FormationName(int formation) {
  static const char* const kNames[] = {"loose", "line", "column", "wedge", "circle", "free"};
  return formation >= 0 && formation < 6 ? kNames[formation] : "loose";
}

const char* GroupMoodName(int mood) {
  static const char* const kNames[] = {"calm", "alert", "flee", "hunt", "feed", "regroup", "home"};
  return mood >= 0 && mood < 7 ? kNames[mood] : "calm";
}

bool ReadZone(const rapidjson::Value& value, Zone& zone, std::string& message) {
  if (!value.IsObject()) {
    message = "a zone must be an object";
    return false;
  }
  std::string* warnings = &message;
  GetString(value, "name", zone.name);
  const rapidjson::Value* circle = FindMember(value, "circle");
  const rapidjson::Value* box = FindMember(value, "box");
  const rapidjson::Value* polygon = FindMember(value, "polygon");
  if (!polygon) polygon = FindMember(value, "points");
  if (circle && circle->IsObject()) {
    zone.kind = kZoneCircle;
    GetFloat(*circle, "x", zone.x, warnings);
    GetFloat(*circle, "z", zone.z, warnings);
    GetFloat(*circle, "radius", zone.radius, warnings);
  } else if (box) {
    zone.kind = kZoneBox;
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
      GetFloat(*box, "x1", zone.x1, warnings);
      GetFloat(*box, "z1", zone.z1, warnings);
      GetFloat(*box, "x2", zone.x2, warnings);
      GetFloat(*box, "z2", zone.z2, warnings);
    } else {
      message = "box: {x1, z1, x2, z2} or [x1, z1, x2, z2]";
      return false;
    }
  } else if (polygon) {
    zone.kind = kZonePolygon;
    std::vector<ZonePoint> points;
    if (polygon->IsArray()) {
      for (const rapidjson::Value& e : polygon->GetArray()) {
        ZonePoint p;
        if (e.IsArray() && e.Size() >= 2 && e[0].IsNumber() && e[1].IsNumber()) {
          if (!ToFloat(e[0].GetDouble(), p.x) || !ToFloat(e[1].GetDouble(), p.z)) {
            OutOfRange(warnings, "points", !ToFloat(e[0].GetDouble(), p.x) ? e[0].GetDouble() : e[1].GetDouble());
            continue;
          }
        } else if (e.IsObject()) {
          GetFloat(e, "x", p.x, warnings);
          GetFloat(e, "z", p.z, warnings);
        } else {
          continue;
        }
        if (points.size() == std::size_t(kMaxPolygonPoints)) {
          message = "a polygon has at most 256 points";
          return false;
        }
        points.push_back(p);
      }
    }
    if (points.size() < 3) {
      message = "a polygon needs at least 3 points";
      return false;
    }
    zone.points = std::move(points);
  } else if (FindMember(value, "radius")) {
    zone.kind = kZoneCircle;
    GetFloat(value, "x", zone.x, warnings);
    GetFloat(value, "z", zone.z, warnings);
    GetFloat(value, "radius", zone.radius, warnings);
  } else if (FindMember(value, "x1")) {
    zone.kind = kZoneBox;
    GetFloat(value, "x1", zone.x1, warnings);
    GetFloat(value, "z1", zone.z1, warnings);
    GetFloat(value, "x2", zone.x2, warnings);
    GetFloat(value, "z2", zone.z2, warnings);
  } else {
    zone.kind = kZoneMap;
  }
  ReadTerrainFilter(value, zone, warnings);
  if (const rapidjson::Value* terrain = FindMember(value, "terrain"); terrain && terrain->IsObject()) {
    ReadTerrainFilter(*terrain, zone, warnings);
  }
  ReadAreaList(value, zone.areas, zone.maps, warnings);
  GetBool(value, "hunter", zone.hunter);
  if (const rapidjson::Value* creatures = FindMember(value, "creatures")) {
    if (creatures->IsBool()) {
      zone.creatures = zone.anyCreature = creatures->GetBool();
    } else if (creatures->IsObject() || creatures->IsArray() || creatures->IsString()) {
      zone.creatures = true;
      const rapidjson::Value* list = creatures->IsObject() ? FindMember(*creatures, "species") : creatures;
      for (const std::string& name : GetStringList(list, "creatures.species", warnings)) {
        const int type = ParseSpeciesRef(name);
        if (type < 0) {
          message += "unknown species \"" + name + "\"; ";
        } else {
          zone.species.push_back(type);
        }
      }
      if (creatures->IsObject()) {
        GetInt(*creatures, "team", zone.team, warnings);
        GetInt(*creatures, "group", zone.group, warnings);
        bool predator = false;
        if (GetBool(*creatures, "predator", predator)) zone.predator = predator ? 1 : 0;
      }
      zone.anyCreature = zone.species.empty() && zone.team == -1000 && zone.group < 0 && zone.predator < 0;
    }
  }
  if (zone.kind == kZoneCircle && !(zone.radius > 0)) {
    // After the line of a radius given but refused, which names it.
    message += "a circle needs a radius";
    return false;
  }
  return true;
}

bool ReadGroupSpec(const rapidjson::Value& value, GroupSpec& spec, std::string& message) {
  if (!value.IsObject()) return true;
  std::string* warnings = &message;
  std::string text;
  if (GetString(value, "kind", text) || GetString(value, "type", text)) {
    if (!ParseGroupKind(text, spec.kind)) message += "kind \"" + text + "\" (herd, pack or group); ";
  }
  if (GetString(value, "formation", text) && !ParseFormation(text, spec.formation)) {
    message += "formation \"" + text + "\" (loose, line, column, wedge, circle, free); ";
  }
  GetFloat(value, "spacing", spec.spacing, warnings);
  GetFloat(value, "spread", spec.spread, warnings);
  GetBool(value, "sharedAlert", spec.sharedAlert);
  GetBool(value, "alert", spec.sharedAlert);
  if (const rapidjson::Value* flee = FindMember(value, "flee")) {
    if (flee->IsBool()) {
      spec.flee = flee->GetBool() ? 2 : 1;
    } else if (flee->IsString()) {
      const std::string mode(flee->GetString(), flee->GetStringLength());
      if (mode == "off") spec.flee = 0;
      if (mode == "own") spec.flee = 1;
      if (mode == "together") spec.flee = 2;
    }
  }
  bool hunt = false;
  if (GetBool(value, "hunt", hunt)) spec.hunt = hunt ? 1 : 0;
  GetBool(value, "huntHunter", spec.huntHunter);
  for (const std::string& name : GetStringList(FindMember(value, "prey"), "prey", warnings)) {
    const int type = ParseSpeciesRef(name);
    if (type < 0) {
      message += "unknown prey species \"" + name + "\"; ";
    } else {
      spec.prey.push_back(type);
    }
  }
  if (!spec.prey.empty() && spec.hunt < 0) spec.hunt = 1;
  GetFloat(value, "huntRange", spec.huntRange, warnings);
  GetBool(value, "surround", spec.surround);
  GetInt(value, "attackers", spec.attackers, warnings);
  GetFloat(value, "turnTime", spec.turnTime, warnings);
  GetFloat(value, "ring", spec.ring, warnings);
  GetString(value, "territory", spec.territory);
  GetFloat(value, "leash", spec.leash, warnings);
  std::vector<std::string> avoid = GetStringList(FindMember(value, "avoid"), "avoid", warnings);
  if (!avoid.empty()) spec.avoid = std::move(avoid);
  GetFloat(value, "regroup", spec.regroup, warnings);
  GetFloat(value, "wary", spec.wary, warnings);
  GetBool(value, "drive", spec.drive);
  GetFloat(value, "feedTime", spec.feedTime, warnings);
  GetFloat(value, "huntCooldown", spec.huntCooldown, warnings);
  return true;
}

bool ReadPopulation(const rapidjson::Value& value, Population& rule, std::string& message) {
  if (!value.IsObject()) {
    message = "a population must be an object";
    return false;
  }
  std::string* warnings = &message;
  GetString(value, "id", rule.id);
  const rapidjson::Value* species = FindMember(value, "species");
  if (species && species->IsString()) {
    rule.species.assign(species->GetString(), species->GetStringLength());
  } else if (species && species->IsNumber()) {
    const double n = species->GetDouble();
    if (n != std::floor(n)) {
      message = "species: " + Number(n) + " is not a whole number";
      return false;
    }
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", n + 0.0);
    rule.species = text;
  } else {
    message = "a population needs a species";
    return false;
  }
  ReadAreaList(value, rule.areas, rule.maps, warnings);
  std::vector<std::string> times = GetStringList(FindMember(value, "time"), "time", warnings);
  if (times.empty()) times = GetStringList(FindMember(value, "times"), "times", warnings);
  if (!times.empty()) {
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
    if (rule.time == 0) rule.time = 7;
  }
  GetFloat(value, "chance", rule.chance, warnings);
  if (GetCountRange(value, "count", rule.groups, "count", warnings)) rule.size = FloatRange{1, 1};
  GetCountRange(value, "groups", rule.groups, "groups", warnings);
  GetCountRange(value, "size", rule.size, "size", warnings);
  std::string mode;
  if (GetString(value, "mode", mode)) rule.replace = mode == "replace";
  GetBool(value, "replace", rule.replace);
  GetBool(value, "survive", rule.survive);
  if (const rapidjson::Value* where = FindMember(value, "where")) {
    rule.zones = GetStringList(FindMember(*where, "zones"), "where.zones", warnings);
    for (std::string& name : GetStringList(FindMember(*where, "zone"), "where.zone", warnings)) {
      rule.zones.push_back(std::move(name));
    }
    if (const rapidjson::Value* water = FindMember(*where, "water")) ReadWater(*water, rule.water);
    if (GetFloat(*where, "nearWater", rule.nearWater, warnings)) {
      CapWaterDistance(rule.nearWater, "where.nearWater", warnings);
    }
    if (GetFloat(*where, "awayFromWater", rule.awayFromWater, warnings)) {
      CapWaterDistance(rule.awayFromWater, "where.awayFromWater", warnings);
    }
    GetFloat(*where, "minHeight", rule.minHeight, warnings);
    GetFloat(*where, "maxHeight", rule.maxHeight, warnings);
    GetFloat(*where, "maxSlope", rule.maxSlope, warnings);
    GetFloat(*where, "minHunterDistance", rule.minHunterDistance, warnings);
    GetFloat(*where, "maxHunterDistance", rule.maxHunterDistance, warnings);
  }
  ReadGroupKeys(value, rule, message);
  if (const rapidjson::Value* respawn = FindMember(value, "respawn")) {
    if (respawn->IsBool()) {
      rule.respawn = respawn->GetBool();
    } else if (respawn->IsNumber()) {
      rule.respawn = true;
      if (GetFloat(value, "respawn", rule.respawnDelay, warnings)) AtLeastOneSecond(rule.respawnDelay, "respawn", message);
    } else if (respawn->IsObject()) {
      rule.respawn = true;
      if (GetFloat(*respawn, "delay", rule.respawnDelay, warnings)) {
        AtLeastOneSecond(rule.respawnDelay, "respawn.delay", message);
      }
      GetFloat(*respawn, "minHunterDistance", rule.respawnMinHunterDistance, warnings);
      GetInt(*respawn, "max", rule.respawnMax, warnings);
    }
  }
  GetInt(value, "cap", rule.cap, warnings);
  GetInt(value, "speciesCap", rule.speciesCap, warnings);
  return true;
}

bool ParsePopulationText(const std::string& text, Population& rule, std::string& message) {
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
  if (!ParseJsonText(text, document, message)) return false;
  return ReadGroupSpec(document, spec, message);
}

}  // namespace world3
