// The rules object of a mod's rules.json (or a script's or the test
// driver's): balance values and their shortcut keys, score rules, price
// scales, the species limit, the hunt's make-up, sprite files and single
// prices; the script-facing balance accessors and the global rule values.
#include <cmath>
#include <cstdio>
#include <string>

#include "Port/Content/Internal.h"
#include "Port/Data/Numbers.h"

namespace Content {

namespace {

// A Number as a float's value, the way the shortcut keys and bonuses store
// it, within the range of the balance value it becomes; one outside is
// refused with its line.
bool FloatMember(const JsonValue& object, const char* name, const char* balanceName, const NumberPlace& place,
                 double& out) {
  double min = 0, max = 0;
  BalanceBounds(balanceName, &min, &max);
  float value = 0;
  // A missing key, a value that isn't a Number and a refused one all end here, with out untouched,
  // so the caller keeps what it had.
  if (!TakeFloat(object.Find(name), place, min, max, value)) return false;
  out = static_cast<double>(value);
  return true;
}

// The keys of the rules object and of its parts, and of the hunt's make-up
// (a map's "hunt" and the rules' own).
constexpr KeySet kRulesKeys{"balance",       "startCredits", "resupplyPrice", "relocatePrice", "runSpeed",
                            "score",         "priceScale",   "maxSpecies",    "hunt",          "sprites",
                            "prices"};
// The readers take their keys through these sets and AddRulesKeyTables lists the same sets, so a
// new key belongs in its set first.
constexpr KeySet kScoreKeys{"multiplier", "unlicensed", "combo", "flyer", "bonus"};
constexpr KeySet kScoreBonusKeys{"tranquilizer", "noRadar", "coverScent", "camouflage"};
constexpr KeySet kPriceScaleKeys{"species", "weapons", "maps", "ammo"};
constexpr KeySet kPricesKeys{"species", "weapons", "ammo", "maps"};
constexpr KeySet kHuntKeys{"ambientCount", "ambient", "dinoCount", "bonus", "nearPlayer"};
constexpr KeySet kHuntBonusKeys{"count", "spawns", "pool"};

// Pairs a key of the rules object with the balance value that it sets.
struct BalanceKey {
  const char* key;
  const char* balanceName;
};

// Read after the "balance" object, so a shortcut wins over the same value there: DEFAULT_CREDITS
// at 50 with startCredits at 100 ends up as 100.
constexpr BalanceKey kShortcuts[] = {
    {kRulesKeys("startCredits"), "DEFAULT_CREDITS"},
    {kRulesKeys("resupplyPrice"), "RESUPPLIES_COST"},
    {kRulesKeys("relocatePrice"), "RELOCATIONS_COST"},
    {kRulesKeys("runSpeed"), "PLAYER_FORWARD_SPEED_SCALE"},
};

// Read last of all, after "balance" and the shortcuts, so a bonus given under "score" replaces one
// given by its balance name.
constexpr BalanceKey kBonuses[] = {
    {kScoreBonusKeys("tranquilizer"), "SCORE_BONUS_TRANQUILIZER"},
    {kScoreBonusKeys("noRadar"), "SCORE_BONUS_NO_RADAR"},
    {kScoreBonusKeys("coverScent"), "SCORE_BONUS_COVER_SCENT"},
    {kScoreBonusKeys("camouflage"), "SCORE_BONUS_CAMOUFLAGE"},
};

// A count of creatures a hunt places: at most the creature table's rows.
constexpr float kMaxCount = 1024;

void ClampCount(std::pair<float, float>& range, const char* what, const char* source) {
  const std::pair<float, float> before = range;
  // Written as a negated comparison so that a NaN, which compares false with everything, becomes 0
  // along with the negatives. A range of -3 to 2000 is held to 0 to 1024.
  auto clamp = [](float x) { return !(x > 0) ? 0.0f : x > kMaxCount ? kMaxCount : x; };
  range.first = clamp(range.first);
  range.second = clamp(range.second);
  if (range != before) {
    Report("content: %s: hunt.%s %.9g to %.9g held to %.9g to %.9g (0 to 1024)\n", source, what,
           static_cast<double>(before.first), static_cast<double>(before.second), static_cast<double>(range.first),
           static_cast<double>(range.second));
  }
}

// A negative scale would pay the player for buying, and one beyond its
// bound price every hunt out of reach: refused, with a line.
void ReadScale(const JsonValue& object, const char* name, float& field, const char* source, Registry& r) {
  // The whole path is put together so that a refusal names "priceScale.maps" and not just "maps".
  const std::string key = std::string("priceScale.") + name;
  if (!TakeFloat(object.Find(name), NumberPlace{source, "rules", nullptr, key.c_str()}, 0, kMostPriceScale, field)) {
    return;
  }
  // One bit stands for all four scales. ReadRules uses 0x01 for the score values and 0x04 for the
  // species limit in the same field.
  r.rulesSet |= 0x02;
}

}  // namespace

// The hunt tables have no "rules." prefix because a map's "hunt" object uses the same keys. The
// tables are appended, so entries already in the vector stay.
void AddRulesKeyTables(std::vector<ReaderKeyTable>& tables) {
  tables.push_back({"rules", kRulesKeys.All()});
  tables.push_back({"rules.score", kScoreKeys.All()});
  tables.push_back({"rules.score.bonus", kScoreBonusKeys.All()});
  tables.push_back({"rules.priceScale", kPriceScaleKeys.All()});
  tables.push_back({"rules.prices", kPricesKeys.All()});
  tables.push_back({"hunt", kHuntKeys.All()});
  tables.push_back({"hunt.bonus", kHuntBonusKeys.All()});
}

std::vector<ReaderKeyTable> ReaderKeys() {
  std::vector<ReaderKeyTable> tables;
  AddSpeciesKeyTables(tables);
  AddWeaponKeyTables(tables);
  AddMapKeyTables(tables);
  AddEquipmentKeyTables(tables);
  AddRulesKeyTables(tables);
  return tables;
}

// Changes only what the object gives, and notes each part in its own bit of record.changed, from
// 0x01 to 0x40. Parts that are absent keep the values the record came with, so it can be laid over
// defaults or earlier rules.
void ReadHuntRules(const JsonValue& hunt, SpawnRules& record, const char* source) {
  const char* label = source != nullptr ? source : "";
  if (hunt.IsObject()) {
    if (ReadRange(hunt.Find(kHuntKeys("ambientCount")), record.ambientCount)) {
      record.changed |= 0x01;
      ClampCount(record.ambientCount, "ambientCount", label);
    }
    if (const JsonValue* ambient = hunt.Find(kHuntKeys("ambient"))) {
      if (ambient->IsObject()) {
        // The list given replaces the old one instead of adding to it. An empty object therefore
        // leaves no ambient species, and the bit below still marks it as set.
        record.ambient.clear();
        for (const JsonMember& m : ambient->members) {
          const std::string key = "hunt.ambient." + m.first;
          float weight = 0;
          // Weights are given no lower or upper bound here. One that TakeFloat doesn't accept
          // drops just its own species.
          if (TakeFloat(&m.second, NumberPlace{label, "rules", nullptr, key.c_str()}, Data::kNoBound, Data::kNoBound,
                        weight)) {
            record.ambient.push_back(AmbientSpecies{NormalizeId(m.first), weight});
          }
        }
        record.changed |= 0x02;
      } else if (ambient->IsArray()) {
        record.ambient.clear();
        // The short form is a list of names, each with weight 1: ["Pig"] becomes pig at 1. Items
        // that aren't strings are passed over without a line.
        for (const JsonValue& item : ambient->items) {
          if (item.kind == JsonKind::String) record.ambient.push_back(AmbientSpecies{NormalizeId(item.text), 1.0f});
        }
        record.changed |= 0x02;
      }
    }
    if (ReadRange(hunt.Find(kHuntKeys("dinoCount")), record.dinoCount)) {
      record.changed |= 0x04;
      ClampCount(record.dinoCount, "dinoCount", label);
    }
    if (const JsonValue* bonus = hunt.Find(kHuntKeys("bonus")); bonus != nullptr && bonus->IsObject()) {
      if (bonus->GetInt(kHuntBonusKeys("count"), record.bonus.count)) record.changed |= 0x08;
      if (bonus->GetInt(kHuntBonusKeys("spawns"), record.bonus.spawns)) record.changed |= 0x10;
      if (bonus->GetStringList(kHuntBonusKeys("pool"), record.bonus.pool)) {
        // Normalised as definition ids are, but with aliases left as written, since NormalizeId
        // doesn't resolve them.
        for (std::string& id : record.bonus.pool) id = NormalizeId(id);
        record.changed |= 0x20;
      }
    }
    if (hunt.GetBool(kHuntKeys("nearPlayer"), record.nearPlayer)) record.changed |= 0x40;
  }
  // Runs even if hunt wasn't an object, so the record always leaves here with 0 to 8 bonus species
  // counts and 0 to 16 spawns. These are held without a line: a count of 12 becomes 8.
  record.bonus.count = record.bonus.count < 0 ? 0 : record.bonus.count > 8 ? 8 : record.bonus.count;
  record.bonus.spawns = record.bonus.spawns < 0 ? 0 : record.bonus.spawns > 16 ? 16 : record.bonus.spawns;
}

// Writes straight into the registry, part by part, then syncs and raises the revision once at the
// end. Only a value that isn't an object makes it return false; a refused or unknown entry costs
// just itself, and what was read before it stays.
bool ReadRules(const JsonValue& rules, const char* source, std::string* error) {
  if (!rules.IsObject()) {
    if (error != nullptr) *error = "rules: not an object";
    return false;
  }
  const char* label = source != nullptr ? source : "";
  Registry& r = GetRegistry();
  // The prices below change definitions as their refresh left them.
  RefreshAllWaiting();

  // Every number within what the game can use: one outside is refused with
  // a line naming the mod, the file and the key, and the value before it
  // stays.
  const auto place = [label](const char* key) { return NumberPlace{label, "rules", nullptr, key}; };
  if (const JsonValue* balance = rules.Find(kRulesKeys("balance")); balance != nullptr && balance->IsObject()) {
    for (const JsonMember& m : balance->members) {
      // Entries of another kind are skipped without a line; only a Number outside its range is
      // reported.
      if (m.second.kind != JsonKind::Number) continue;
      // A name for which BalanceBounds has no case is held to no range of its own.
      const std::string key = "balance." + m.first;
      if (TakeBalanceMember(m.first.c_str(), m.second.number, place(key.c_str()))) r.balance[m.first] = m.second.number;
    }
  }
  for (const BalanceKey& shortcut : kShortcuts) {
    double value = 0;
    if (FloatMember(rules, shortcut.key, shortcut.balanceName, place(shortcut.key), value)) {
      r.balance[shortcut.balanceName] = value;
    }
  }

  if (const JsonValue* score = rules.Find(kRulesKeys("score")); score != nullptr && score->IsObject()) {
    // A kill's points are the species' score times these: each within a
    // bound, the sum saturated where the credits are paid.
    if (TakeFloat(score->Find(kScoreKeys("multiplier")), place("score.multiplier"), 0, kMostScoreFactor, r.score.multiplier)) {
      r.rulesSet |= 0x01;
    }
    if (TakeFloat(score->Find(kScoreKeys("unlicensed")), place("score.unlicensed"), 0, kMostScoreFactor, r.score.unlicensed)) {
      r.rulesSet |= 0x01;
    }
    if (TakeFloat(score->Find(kScoreKeys("combo")), place("score.combo"), 0, kMostScoreFactor, r.score.combo)) {
      r.rulesSet |= 0x01;
    }
    // A whole number, unlike the three factors above: TakeInt rounds first, so 2.5 is taken as 3.
    if (TakeInt(score->Find(kScoreKeys("flyer")), place("score.flyer"), 0, Data::kMostCredits, r.score.flyer)) {
      r.rulesSet |= 0x01;
    }
    if (const JsonValue* bonus = score->Find(kScoreKeys("bonus")); bonus != nullptr && bonus->IsObject()) {
      for (const BalanceKey& key : kBonuses) {
        const std::string where = std::string("score.bonus.") + key.key;
        double value = 0;
        if (FloatMember(*bonus, key.key, key.balanceName, place(where.c_str()), value)) {
          r.balance[key.balanceName] = value;
        }
      }
    }
  }

  if (const JsonValue* scale = rules.Find(kRulesKeys("priceScale")); scale != nullptr && scale->IsObject()) {
    ReadScale(*scale, kPriceScaleKeys("species"), r.priceScale.species, label, r);
    ReadScale(*scale, kPriceScaleKeys("weapons"), r.priceScale.weapons, label, r);
    ReadScale(*scale, kPriceScaleKeys("maps"), r.priceScale.maps, label, r);
    ReadScale(*scale, kPriceScaleKeys("ammo"), r.priceScale.ammo, label, r);
  }

  int maxSpecies = 0;
  if (rules.GetInt(kRulesKeys("maxSpecies"), maxSpecies)) {
    // Held to 1 to 10 rather than refused, and without a line: 0 becomes 1 and 25 becomes 10. The
    // built-in limit is 9.
    r.maxSpecies = maxSpecies < 1 ? 1 : maxSpecies > 10 ? 10 : maxSpecies;
    r.rulesSet |= 0x04;
  }

  // Passed on whatever its kind, as ReadHuntRules tests for an object itself.
  if (const JsonValue* hunt = rules.Find(kRulesKeys("hunt"))) ReadHuntRules(*hunt, r.huntRules, label);

  std::vector<std::string> sprites;
  if (rules.GetStringList(kRulesKeys("sprites"), sprites)) {
    for (const std::string& name : sprites) {
      // Sprite description files are opened by the file manager by name.
      if (!IsPlainFileName(name)) {
        Report(
            "content: %s: rules.sprites: '%s' refused: a file name holds no \"/\", \"\\\", \":\", \"..\" or "
            "control characters\n",
            label, PrintableName(name).c_str());
        continue;
      }
      // Rules from several sources add to one list, so a name already in it isn't added twice. The
      // comparison is exact, including case.
      bool known = false;
      for (const std::string& s : r.sprites) known = known || s == name;
      if (!known) r.sprites.push_back(name);
    }
  }

  if (const JsonValue* prices = rules.Find(kRulesKeys("prices")); prices != nullptr && prices->IsObject()) {
    // Shared by the four price lists: it walks the members under kind and calls apply only for a
    // price that passed. A missing list, or one that isn't an object, is skipped.
    auto each = [&](const char* kind, auto&& apply) {
      const JsonValue* list = prices->Find(kind);
      if (list == nullptr || !list->IsObject()) return;
      for (const JsonMember& m : list->members) {
        // A negative price would pay the player for buying.
        const std::string key = std::string("prices.") + kind + "." + m.first;
        // Prices are whole numbers, rounded before the range is tested: 99.5 is taken as 100.
        int price = 0;
        if (TakeInt(&m.second, place(key.c_str()), 0, Data::kMostCredits, price)) apply(m.first, price);
      }
    };
    // FindSpecies resolves aliases, so a price for "T-Rex" lands on trex. The changed bit marks
    // the price as set, and an id without a definition gets a line while the rest of the list goes
    // on.
    each(kPricesKeys("species"), [&](const std::string& id, int price) {
      if (SpeciesDef* s = FindSpecies(id.c_str())) {
        s->price = price;
        s->changed |= kSpeciesPrice;
      } else {
        Report("content: %s: rules.prices: no species '%s'\n", label, id.c_str());
      }
    });
    each(kPricesKeys("weapons"), [&](const std::string& id, int price) {
      if (WeaponDef* w = FindWeapon(id.c_str())) {
        w->price = price;
        w->changed |= kWeaponPrice;
      } else {
        Report("content: %s: rules.prices: no weapon '%s'\n", label, id.c_str());
      }
    });
    // Found in the same way as a weapon's price, but stored in its own field with its own bit, so
    // either can be given without the other.
    each(kPricesKeys("ammo"), [&](const std::string& id, int price) {
      if (WeaponDef* w = FindWeapon(id.c_str())) {
        w->ammoPrice = price;
        w->changed |= kWeaponAmmoPrice;
      } else {
        Report("content: %s: rules.prices: no weapon '%s'\n", label, id.c_str());
      }
    });
    // Map ids have no aliases, though case and spaces are still folded, so "Area1" finds area1.
    each(kPricesKeys("maps"), [&](const std::string& id, int price) {
      if (MapDef* m = FindMap(id.c_str())) {
        m->price = price;
        m->changed |= 0x01;
      } else {
        Report("content: %s: rules.prices: no map '%s'\n", label, id.c_str());
      }
    });
  }

  // Before loading is done there is only the registry to change. The revision goes up after the
  // sync, so code that notices the new number finds the sync already made.
  if (r.loaded) SyncWithGame();
  BumpRevision();
  // The count is of all balance values held now, including those from earlier rules, not just the
  // ones read in this call.
  Report("content: %s: rules (%zu balance values, score x%.2f, prices x%.2f/%.2f/%.2f, ammo x%.2f)\n", label,
         r.balance.size(), static_cast<double>(r.score.multiplier), static_cast<double>(r.priceScale.species),
         static_cast<double>(r.priceScale.weapons), static_cast<double>(r.priceScale.maps),
         static_cast<double>(r.priceScale.ammo));
  return true;
}

// Refuses a null or empty name and a value out of range. The registry and the revision are then
// unchanged, and the reason is dropped without a line, so the return value is the caller's only
// sign.
bool SetBalance(const char* name, double value) {
  if (name == nullptr || name[0] == 0) return false;
  char why[192];
  if (!TakeBalance(name, value, why, sizeof why)) return false;
  Registry& r = GetRegistry();
  r.balance[name] = value;
  if (r.loaded) SyncWithGame();
  BumpRevision();
  return true;
}

// -1 stands for a null name and for a value that isn't there, so a balance value that really is -1
// looks the same to the caller.
double GetBalance(const char* name) {
  if (name == nullptr) return -1.0;
  return BalanceValueOr(name, -1.0);
}

HuntRulesRecord& HuntRules() {
  Registry& r = GetRegistry();
  // Built once, at the first call, and the same object is returned from then on. The initialisers
  // go by position, so their order must follow the members of HuntRulesRecord.
  static HuntRulesRecord rules{r.huntRules,       r.score.multiplier, r.score.unlicensed, r.score.combo,
                               r.score.flyer,     r.priceScale,       r.maxSpecies};
  return rules;
}

}  // namespace Content
