// The population files and the scripts' texts: the input as a mod's
// zones.json and as its populations.json, then as a zone, group and
// population text, and each zone of it (a zone object, an array of zones,
// or an object's "zones" list) added to the zone map, whose zones must then
// have finite, ordered bounds.
#include <rapidjson/document.h>

#include <cmath>
#include <string>

#include "Port/Mods/Mods.h"
#include "Port/World/Populations.h"
#include "Port/World/Zones.h"
#include "Support/FuzzTarget.h"

// Hands one input to each reader of zone and population JSON in turn, then walks the zone map to
// check what the accepted zones left in it. The map outlives a run, so FuzzOne clears it at both
// ends and no zone of one input is checked with the next. The readers' verdicts are not judged:
// text may be refused, but whatever is accepted must keep the limits and bounds. FuzzSeeds gives
// starting texts for the different shapes.
VK_FUZZ_TARGET(PopulationFile, 0)

namespace {

void AddZoneOf(const rapidjson::Value& value) {
  world3::Zone zone;
  std::string message;
  // A refused entry is skipped and its message dropped, so one bad zone in a list does not keep
  // the later ones out.
  if (world3::ReadZone(value, zone, message)) world3::AddZone(zone);
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  vkfuzz::Reached();
  const std::string text(reinterpret_cast<const char*>(data), size);
  world3::RemoveFileZones();
  Port::ModRecord mod;
  mod.folder = "fuzz";
  // Both files are read after a single begin, so the count checked below is for the two together.
  world3::BeginPopulationLoad();
  world3::ReadPopulationFile("fuzz/zones.json", text, true, mod);
  world3::ReadPopulationFile("fuzz/populations.json", text, false, mod);
  vkfuzz::Check(world3::PopulationLoadRules() <= world3::kMaxPopulationEntries,
                "a load reads at most 4096 population entries");
  world3::Zone zone;
  std::string message;
  if (world3::ParseZoneText(text, zone, message)) world3::AddZone(zone);
  world3::GroupSpec spec;
  message.clear();
  world3::ParseGroupText(text, spec, message);
  world3::Population rule;
  message.clear();
  world3::ParsePopulationText(text, rule, message);
  rapidjson::Document document;
  if (world3::ParseJsonText(text, document, message)) {
    // The root may also be a plain number or string here, so FindMember has to cope with a root
    // that is no object.
    const rapidjson::Value* list = document.IsArray() ? &document : world3::FindMember(document, "zones");
    if (list && list->IsArray()) {
      for (const rapidjson::Value& entry : list->GetArray()) AddZoneOf(entry);
    }
  }
  const std::vector<world3::Zone*> zones = world3::ListZones();
  vkfuzz::Check(zones.size() <= std::size_t(world3::kMaxZones), "the zone map holds at most 1024 zones");
  for (const world3::Zone* z : zones) {
    float minX, minZ, maxX, maxZ;
    z->GetBounds(minX, minZ, maxX, maxZ);
    // Order alone is not enough: bounds of minus and plus infinity would pass minX <= maxX.
    vkfuzz::Check(std::isfinite(minX) && std::isfinite(minZ) && std::isfinite(maxX) && std::isfinite(maxZ),
                  "a zone's bounds are finite");
    vkfuzz::Check(minX <= maxX && minZ <= maxZ, "a zone's bounds are ordered");
    float x, z2;
    // The results are unused; the calls only have to return for every zone that got into the map.
    z->RandomPoints(4, x, z2);
    (void)z->Contains(5000, -5000, 0, false);
  }
  world3::RemoveFileZones();
  vkfuzz::Check(!world3::HasZones(), "RemoveFileZones empties the zone map");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("zones", R"([{"name": "camp", "circle": {"x": 131000, "z": -128000, "radius": 3000}},
    {"name": "lake", "circle": {"x": 100000, "z": -100000, "radius": 2000}, "water": "water"},
    {"name": "ridge", "box": [20000, -40000, 30000, -20000], "creatures": {"species": ["3"], "team": 1}},
    {"name": "field", "polygon": [[1, 2], {"x": 3, "z": 4}, [5, -6]], "terrain": {"nearWater": 2000}},
    {"name": "broken", "box": [1, 2, 3]}])");
  seeds.Add("population", R"({"species": "3", "zones": [{"name": "z", "radius": 10, "x": 5000, "z": -5000}],
    "herd": {"size": [3, 5], "formation": "line"}, "prey": [1, "x"], "flee": "together"})");
  // As floats, 3e38 + 3e38 passes the largest finite value, about 3.4e38, so centre plus radius
  // would become infinite.
  seeds.Add("huge", R"({"circle": {"x": 3e38, "z": -3e38, "radius": 3e38}, "nearWater": 1e300})");
  // Arrays opened and never closed, to test how deep the parser goes.
  seeds.Add("deep", std::string(2000, '['));
  seeds.Add("populations", R"(// sample
    {"games": ["fernmoor", "rimefall"], "zones": [{"name": "meadow", "circle": {"x": 128000, "z": -123000, "radius": 2000}}],
     "populations": [{"species": "deer", "count": [2, 4], "time": ["dawn", "dusk"], "where": {"zones": ["meadow"],
       "water": "land", "nearWater": 1e9}, "respawn": {"delay": 0.1, "max": 2.5}, "cap": 1e300},
      {"id": "x"}, {"species": 2.5}, {"species": 12, "games": "fc"},
      {"species": "elk", "pack": [3, 2000], "group": false, "avoid": ["camp"], "territory": "den"},],
     "species": "ignored"})");
  seeds.Add("object", R"({"species": "deer", "herd": {"size": [3, 5], "formation": "line"}, "mode": "replace"})");
  seeds.Add("bom", "\xEF\xBB\xBF[]");
  seeds.Add("comments", "// c\n{\"name\": \"a\", /* b */ }");
}

}  // namespace
