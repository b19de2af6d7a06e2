// The content rules' JSON as definitions come as text (a mod's files, the
// test driver, scripts): the parse, the writer's text parsed again, and the
// value read as species, weapon, map and equipment definitions and as
// rules, after which the registry still holds together.
#include <cmath>
#include <sstream>
#include <string>

#include "Port/Content/Content.h"
#include "SamplePack.h"
#include "Support/ContentFuzz.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(ContentJson, 0)

namespace {

std::string Written(const Content::JsonValue &value) {
  std::ostringstream out;
  Content::WriteJson(out, value, 0);
  return out.str();
}

// The same tree; a number that is not whole may differ after its ninth
// digit, which is where the writer ("%.9g") cuts it.
bool Same(const Content::JsonValue &a, const Content::JsonValue &b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text || a.items.size() != b.items.size() ||
      a.members.size() != b.members.size())
    return false;
  if (a.number != b.number &&
      !(std::fabs(a.number - b.number) <= 1e-8 * std::fmax(std::fabs(a.number), std::fabs(b.number))))
    return false;
  for (std::size_t i = 0; i < a.items.size(); ++i)
    if (!Same(a.items[i], b.items[i])) return false;
  for (std::size_t i = 0; i < a.members.size(); ++i)
    if (a.members[i].first != b.members[i].first || !Same(a.members[i].second, b.members[i].second)) return false;
  return true;
}

void FuzzOne(const std::uint8_t *data, std::size_t size) {
  vkfuzz::StartContent();
  const std::string text(reinterpret_cast<const char *>(data), size);
  std::string error;
  const Content::JsonValue value = Content::ParseJson(text, &error);
  vkfuzz::Reached();
  if (!error.empty()) {
    vkfuzz::Check(error.rfind("JSON syntax error on line ", 0) == 0, "a parse error names its line");
    vkfuzz::Check(value.kind == Content::JsonKind::Null && value.items.empty() && value.members.empty(),
                  "text that is no JSON gives an empty value");
    return;
  }
  // The writer's text is JSON that reads back to the same value.
  const std::string once = Written(value);
  std::string again;
  const Content::JsonValue reread = Content::ParseJson(once, &again);
  vkfuzz::Check(again.empty(), "the writer writes JSON");
  vkfuzz::Check(Same(reread, value), "written JSON reads back as it was");

  Content::ReadDefinitions(Content::kSpecies, value, "fuzz", &error);
  Content::ReadDefinitions(Content::kWeapon, value, "fuzz", &error);
  Content::ReadDefinitions(Content::kMap, value, "fuzz", &error);
  Content::ReadEquipmentList(value, "fuzz", &error);
  Content::ReadRules(value, "fuzz", &error);
  vkfuzz::CheckContentRegistry();
  vkfuzz::UseAcceptedContent();
  Content::DumpListing();
  Content::Reset();
}

void FuzzSeeds(vkfuzz::Seeds &seeds) {
  for (const auto &[path, text] : samplepack::ContentModFiles()) {
    if (path.rfind("content/", 0) != 0) continue;
    std::string name = path.substr(8);
    for (char &c : name) c = c == '/' ? '-' : c;
    seeds.Add(name, text);
  }
  seeds.Add("new species",
            R"({"id": "Swift", "copy": "raptor", "file": "velo2.cat", "scale": [1.2, 0.8],
      "group": [0, 3], "calls": ["a", "../b"], "maps": "area1", "icon": "x", "card": {"diet": {"en": "meat"}}})");
  seeds.Add("weapons",
            R"([{"id": "w", "base": "xbow", "pellets": 1e300, "magazine": -7},
      {"id": "pistol", "price": -5, "ammoPrice": 2147483648}, [{"id": "w2", "copy": "w", "file": "C:x"}]])");
  seeds.Add("comments", "// a\n{\"id\": \"trex\", /* b */ \"health\": 2.5,}\n");
  seeds.Add("texts",
            "{\"id\": \"trex\", \"name\": {\"EN\": \"T\\u00e9\", "
            "\"key\": \"STR_T_REX\", \"fr\": 1}}");
  seeds.Add("deep", std::string(300, '[') + std::string(300, ']'));
  seeds.Add("broken", "{\n\"id\": \"x\"\n\"copy\": \"trex\"}");
  seeds.Add("numbers", R"({"startCredits": 3e9, "score": {"multiplier": 1e39, "combo": 1000, "bonus": {"noRadar": 1e4}},
      "priceScale": {"ammo": 1e39}, "resupplyPrice": -1000, "id": "trex", "health": 1e300, "score": 1e6,
      "price": -5, "scoreBonus": 1e39})");
  seeds.Add("saturating", R"({"score": {"multiplier": 1000, "unlicensed": 1000, "combo": 1000},
      "balance": {"DINO_T_REX_SCORE": 1000000, "DINO_BEAR_SCORE": 1000000, "DEFAULT_CREDITS": 999999999}})");
}

}  // namespace
