// The content registry: the build's own species, weapons, maps and
// equipment as built-in definitions, the lookups with their aliases, the
// weapon slots and the revision counter.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Internal.h"

namespace Content {

namespace {

// Turns fixed tables for two games, picked by the current game number, into the definitions the
// rest of the content code looks up. BuildBuiltins fills the one Registry from the rows, and
// BuildBuiltinEquipment does the same for equipment and can also run by itself. Lookups by id
// first fold case, spaces and aliases, then go through a lazily kept index for species and
// weapons, or a plain scan for maps and equipment. The registry owns the definitions and the
// finders and lists hand out bare pointers to them. A counter goes up through BumpRevision, so
// holders of older data can compare.
struct SpeciesRow {
  int type;
  const char* id;
  const char* file;
  const char* nameKey;      // null: the plain name "Dilophosaurus"
  const char* balanceName;  // null: no balance entries
};

// clang-format off
constexpr SpeciesRow kFernmoorSpecies[] = {
    {7, "moschops", "mosh", "STR_MOSCHOPS", nullptr},
    {8, "gallimimus", "gall", "STR_GALLIMIMUS", nullptr},
    {9, "dimorphodon", "dimor2", "STR_DIMORPHODON", nullptr},
    {10, "pteranodon", "ptera", "STR_PTERANODON", nullptr},
    {11, "dimetrodon", "dimet", "STR_DIMETRODON", nullptr},
    {12, "brachiosaurus", "brachi1", "STR_BRACHIOSAURUS", nullptr},
    {16, "parasaurolophus", "par2", "STR_PARASAUROLOPHUS", "PARASAUROLOPHUS"},
    {17, "ankylosaurus", "ankylo1", "STR_ANKYLOSAURUS", "ANKYLOSAURUS"},
    {18, "stegosaurus", "stego", "STR_STEGOSAURUS", "STEGOSAURUS"},
    {19, "allosaurus", "allo", "STR_ALLOSAURUS", "ALLOSAURUS"},
    {20, "chasmosaurus", "chasmosa", "STR_CHASMOSAURUS", "CHASMOSAURUS"},
    {21, "velociraptor", "velo2", "STR_VELOCIRAPTOR", "VELOCIRAPTOR"},
    {22, "spinosaurus", "spino", "STR_SPINOSAURUS", "SPINOSAURUS"},
    {23, "ceratosaurus", "cerato1", "STR_CERATOSAURUS", "CERATOSAURUS"},
    {24, "trex", "tirex", "STR_T_REX", "T_REX"},
    {25, "pachycephalosaurus", "pach", "STR_PACHYCEPHALLOSAURUS", "PACHYCEPHALLOSAURUS"},
    {26, "amargasaurus", "amargasaurus", "STR_AMARGASAURUS", "AMARGASAURUS"},
    {27, "oviraptor", "oviraptor", "STR_OVIRAPTOR", "OVIRAPTOR"},
    {28, "troodon", "troodon", "STR_TROODON", "TROODON"},
    {29, "utahraptor", "utahraptor", "STR_UTAHRAPTOR", "UTAHRAPTOR"},
    {30, "carnotaurus", "carnotaurus", "STR_CARNOTAURUS", "CARNOTAURUS"},
    {31, "gigantoraptor", "gigantoraptor", "STR_GIGANTORAPTOR", "GIGANTORAPTOR"},
    {32, "coelophysis", "coelophysis", "STR_COELOPHYSIS", "COELOPHYSIS"},
    {33, "iguanodon", "iguanodon", "STR_IGUANODON", "IGUANODON"},
    {35, "dilophosaurus", "dilophosaurus", nullptr, nullptr},
};

// Types 116 to 130 are the hunted ones and have no gaps, because BuildBuiltins takes the menu
// index from the type. The wolf, 118, gets index 2 and the icon button_dino_active_3. Pig and
// archaeopteryx lie below 116 and get no menu index.
constexpr SpeciesRow kRimefallSpecies[] = {
    {107, "pig", "pig1", "STR_PIG", nullptr},
    {108, "archaeopteryx", "archeo", "STR_ARCHAEOPTERYX", nullptr},
    {116, "brontoteriy", "bronto", "STR_ANIMAL1", "BRONTOTERIY"},
    {117, "wildboar", "hog", "STR_ANIMAL2", "WILD_BOAR"},
    {118, "wolf", "wolf", "STR_ANIMAL3", "WOLF"},
    {119, "rhinoceros", "rhino", "STR_ANIMAL4", "RHINOCEROS"},
    {120, "diatryma", "diatr", "STR_ANIMAL5", "DIATRYMA"},
    {121, "deer", "deer", "STR_ANIMAL6", "DEER"},
    {122, "smilodon", "smilo", "STR_ANIMAL7", "SMILODON"},
    {123, "mammoth", "mamm", "STR_ANIMAL8", "MAMMOTH"},
    {124, "bear", "bear", "STR_ANIMAL9", "BEAR"},
    {125, "indricothere", "indricothere", "STR_ANIMAL10", "INDRICOTHERE"},
    {126, "hyaenodon", "hyaenodon", "STR_ANIMAL11", "HYAENODON"},
    {127, "bigfoot", "bigfoot", "STR_ANIMAL12", "BIGFOOT"},
    {128, "doedicurus", "doedicurus", "STR_ANIMAL13", "DOEDICURUS"},
    {129, "andrewsarchus", "andrewsarchus", "STR_ANIMAL14", "ANDREWSARCHUS"},
    {130, "titanis", "titanis", "STR_ANIMAL15", "TITANIS"},
};

// Slot and type are separate numbers: the slot is the place in the menu and the type is what
// WeaponByType searches for. They agree for slots 0 to 5 and part after that, as with the revolver
// in slot 7 with type 41.
struct WeaponRow {
  int slot;
  int type;
  const char* id;
  const char* file;
  const char* nameKey;
  const char* infoKey;      // null: none
  const char* balanceName;  // null: none
};

// The camera shares the pistol's file and has neither info text nor balance name. BuildBuiltins
// hides it by its slot number, 6, so moving that row means changing that test too.
constexpr WeaponRow kWeapons[] = {
    {0, 0, "pistol", "pistol", "STR_WEAPON1", "STR_WEAPON1_INFO", "PISTOL"},
    {1, 1, "shotgun", "shotgun", "STR_WEAPON2", "STR_WEAPON2_INFO", "SHOTGUN"},
    {2, 2, "dbshotgun", "dbsgun", "STR_WEAPON3", "STR_WEAPON3_INFO", "DBSHOTGUN"},
    {3, 3, "xbow", "x_bow", "STR_WEAPON4", "STR_WEAPON4_INFO", "XBOW"},
    {4, 4, "rifle", "rifle", "STR_WEAPON5", "STR_WEAPON5_INFO", "RIFLE"},
    {5, 5, "sniper", "sniper", "STR_WEAPON6", "STR_WEAPON6_INFO", "SNIPER_RIFLE"},
    {6, 34, "camera", "pistol", "STR_PHOTO_CAMERA", nullptr, nullptr},
    {7, 41, "revolver", "revolver", "STR_REVOLVER", "STR_REVOLVER_INFO", "REVOLVER"},
};

// The bonusName is the name of a balance value, read when the definition is built and not stored
// in it.
struct EquipmentRow {
  const char* id;
  int menuCode;
  const char* nameKey;
  const char* infoKey;
  const char* icon;
  const char* bonusName;
  bool isDefault;
};

constexpr EquipmentRow kEquipment[] = {
    {"camouflage", -2, "STR_CAMOUFLAGE_FULL", "STR_CAMOUFLAGE_INFO", "icon_camouflage", "SCORE_BONUS_CAMOUFLAGE", true},
    {"cover_scent", -3, "STR_COVER_SCENT_FULL", "STR_COVER_SCENT_INFO", "icon_cover_scent", "SCORE_BONUS_COVER_SCENT", true},
    {"tranquilizer", -4, "STR_TRANQUILIZER_FULL", "STR_TRANQUILIZER_INFO", "icon_tranquilizer", "SCORE_BONUS_TRANQUILIZER", false},
    {"radar", -1, "STR_RADAR_FULL", "STR_RADAR_INFO", "icon_radar", "SCORE_BONUS_NO_RADAR", true},
};

// The target has to be an id as the row tables spell it, since it is compared with definition ids
// without another pass through the aliases.
struct Alias {
  std::string_view alias;
  const char* target;
};

// Aliases are matched after lowering case and turning spaces into underscores, so they must be
// written in that form. "T Rex" becomes "t_rex" and is found here; a hyphen is left alone, which
// is why "t-rex" has an entry of its own.
constexpr Alias kFernmoorSpeciesAliases[] = {
    {"t-rex", "trex"}, {"t_rex", "trex"}, {"tyrannosaurus", "trex"}, {"tirex", "trex"},
    {"pachycephallosaurus", "pachycephalosaurus"}, {"raptor", "velociraptor"},
};

constexpr Alias kRimefallSpeciesAliases[] = {
    {"yeti", "bigfoot"}, {"megaloceros", "deer"}, {"wild_boar", "wildboar"}, {"boar", "wildboar"},
    {"hog", "wildboar"}, {"rhino", "rhinoceros"}, {"woolly_rhinoceros", "rhinoceros"},
    {"indricotherium", "indricothere"}, {"brontotherium", "brontoteriy"}, {"sabertooth", "smilodon"},
    {"mamm", "mammoth"},
};

constexpr Alias kWeaponAliases[] = {
    {"crossbow", "xbow"}, {"x_bow", "xbow"}, {"x-bow", "xbow"}, {"double_barrel", "dbshotgun"}, {"dbsgun", "dbshotgun"},
};

constexpr Alias kEquipmentAliases[] = {
    {"coverscent", "cover_scent"}, {"scent", "cover_scent"}, {"cover", "cover_scent"},
    {"tranquiliser", "tranquilizer"}, {"tranq", "tranquilizer"},
};

// The position in the list becomes the trophy priority: type 16 gets 0 and type 24, the trex, gets
// 17. Each hunted type of the game stands here exactly once, and a new one needs a place too or it
// keeps the default priority.
constexpr int kFernmoorTrophyOrder[] = {16, 17, 18, 25, 26, 19, 27, 32, 20, 33, 21, 28, 22, 29, 23, 30, 31, 24};
constexpr int kRimefallTrophyOrder[] = {116, 117, 118, 119, 120, 121, 125, 128, 122, 123, 130, 126, 129, 124, 127};

// These ids go into the hunt rules as they stand, with weight 1 each, so they must match the
// species rows exactly.
constexpr const char* kFernmoorAmbient[] = {"moschops", "gallimimus", "dimorphodon", "pteranodon", "dimetrodon"};
constexpr const char* kRimefallAmbient[] = {"pig", "archaeopteryx"};
// The first seven hunted species of the game, in type order.
constexpr const char* kFernmoorBonusPool[] = {"parasaurolophus", "ankylosaurus", "stegosaurus", "allosaurus",
                                              "chasmosaurus",    "velociraptor", "spinosaurus"};
constexpr const char* kRimefallBonusPool[] = {"brontoteriy", "wildboar", "wolf", "rhinoceros",
                                              "diatryma",    "deer",     "smilodon"};
// clang-format on

template <typename T>
struct Rows {
  // A pointer pair that owns nothing, so the rows must outlive it. Two null pointers make a valid
  // empty range, which FindMap uses to say that it has no aliases.
  const T* begin_;
  const T* end_;
  const T* begin() const { return begin_; }
  const T* end() const { return end_; }
};
// Arrays of different lengths are different types, and a conditional expression could not choose
// between them. Wrapped this way, both games' tables have one type.
template <typename T, std::size_t N>
Rows<T> RowsOf(const T (&rows)[N]) {
  return {rows, rows + N};
}

// Asked anew at each call, so tables and aliases follow the current game, while definitions
// already built stay as they were.
bool Rimefall() { return Port::GetCurrentGame() == 1; }

Rows<SpeciesRow> SpeciesTable() { return Rimefall() ? RowsOf(kRimefallSpecies) : RowsOf(kFernmoorSpecies); }

const char* Dealias(Rows<Alias> aliases, const std::string& id) {
  for (const Alias& a : aliases) {
    if (id == a.alias) return a.target;
  }
  return nullptr;
}

// The id as NormalizeId gives it, its alias resolved.
std::string LookedUpId(const char* id, Rows<Alias> aliases) {
  // A null id must be stopped before this point, as std::string can't be made from one. FindIn and
  // FindIndexed both check first.
  std::string normal(id);
  for (char& c : normal) {
    // Just the ASCII letters are lowered, so the result doesn't depend on the locale and other
    // bytes pass through unchanged.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == ' ') c = '_';
  }
  if (const char* target = Dealias(aliases, normal)) normal = target;
  return normal;
}

// Walks the list from the front, so the first of two definitions with one id wins. No index has to
// be kept in step here.
template <typename Def>
Def* FindIn(const std::vector<std::unique_ptr<Def>>& list, const char* id, Rows<Alias> aliases) {
  if (id == nullptr) return nullptr;
  const std::string normal = LookedUpId(id, aliases);
  for (const auto& def : list) {
    if (def->id == normal) return def.get();
  }
  return nullptr;
}

// Adds just the definitions that came since the last call: with 25 indexed and 27 in the list,
// positions 25 and 26 are added. A shorter list, or a different pointer or id at the last indexed
// position, starts the index over. A change further forward isn't seen here, so IndexedPosition
// checks its hit again.
template <typename Def>
void Reindex(const std::vector<std::unique_ptr<Def>>& list, IdIndex& index) {
  if (index.count > list.size() ||
      (index.count > 0 && (list[index.count - 1].get() != index.last || list[index.count - 1]->id != index.lastId))) {
    index.positions.clear();
    index.count = 0;
  }
  // Also covers the empty list, whose count is 0 by now, so that back() below isn't called on it.
  if (index.count == list.size()) return;
  // emplace leaves an existing key alone, so of two definitions with one id the earlier position
  // stays.
  for (; index.count < list.size(); ++index.count) index.positions.emplace(list[index.count]->id, index.count);
  index.last = list.back().get();
  index.lastId = list.back()->id;
}

// The position of the first definition of that id (normalised), or
// list.size().
template <typename Def>
std::size_t IndexedPosition(const std::vector<std::unique_ptr<Def>>& list, IdIndex& index, const std::string& id) {
  Reindex(list, index);
  const auto found = index.positions.find(id);
  if (found == index.positions.end()) return list.size();
  if (list[found->second]->id == id) return found->second;
  // An id changed in place since: the list is searched and indexed anew.
  index.count = 0;
  index.positions.clear();
  // This call answers by a plain scan. With the count at 0, the next call fills the index again
  // from the start.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i]->id == id) return i;
  }
  return list.size();
}

template <typename Def>
Def* FindIndexed(const std::vector<std::unique_ptr<Def>>& list, IdIndex& index, const char* id, Rows<Alias> aliases) {
  if (id == nullptr) return nullptr;
  const std::size_t position = IndexedPosition(list, index, LookedUpId(id, aliases));
  return position < list.size() ? list[position].get() : nullptr;
}

// The vector is a snapshot: definitions added later aren't in it, and its pointers last only as
// long as the registry keeps those definitions.
template <typename Def>
std::vector<Def*> ListOf(const std::vector<std::unique_ptr<Def>>& list) {
  std::vector<Def*> out;
  out.reserve(list.size());
  for (const auto& def : list) out.push_back(def.get());
  return out;
}

// The format must take exactly one int. Text beyond 63 characters is cut off by snprintf rather
// than overflowing the buffer.
std::string Numbered(const char* format, int n) {
  char text[64];
  std::snprintf(text, sizeof text, format, n);
  return text;
}

bool g_equipmentCustomised = false;

}  // namespace

// Created at the first call and the same object from then on, so a reference to it may be kept.
Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

int Revision() { return GetRegistry().revision; }

// Hands back the registry, so a caller can bump and go on changing it in one step.
Registry& BumpRevision() {
  Registry& r = GetRegistry();
  ++r.revision;
  return r;
}

// The same folding as in LookedUpId but without aliases: "T Rex" gives "t_rex", not "trex". The
// two loops must change together, or stored ids and looked-up ids would no longer meet.
std::string NormalizeId(const std::string& text) {
  std::string id = text;
  for (char& c : id) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == ' ') c = '_';
  }
  return id;
}

// Only the current game's aliases apply: "yeti" leads to "bigfoot" in one game and stays "yeti" in
// the other.
SpeciesDef* FindSpecies(const char* id) {
  Registry& r = GetRegistry();
  return FindIndexed(r.species, r.speciesIndex, id,
                     Rimefall() ? RowsOf(kRimefallSpeciesAliases) : RowsOf(kFernmoorSpeciesAliases));
}

WeaponDef* FindWeapon(const char* id) {
  Registry& r = GetRegistry();
  return FindIndexed(r.weapons, r.weaponIndex, id, RowsOf(kWeaponAliases));
}

MapDef* FindMap(const char* id) { return FindIn(GetRegistry().maps, id, Rows<Alias>{nullptr, nullptr}); }

EquipmentDef* FindEquipment(const char* id) { return FindIn(GetRegistry().equipment, id, RowsOf(kEquipmentAliases)); }

SpeciesDef* SpeciesByType(int type) {
  for (const auto& s : GetRegistry().species) {
    if (s->type == type) return s.get();
  }
  return nullptr;
}

WeaponDef* WeaponByType(int type) {
  for (const auto& w : GetRegistry().weapons) {
    if (w->type == type) return w.get();
  }
  return nullptr;
}

WeaponDef* WeaponInSlot(int slot) {
  // The cast makes a negative slot a very large number, so the one comparison refuses both ends:
  // -1 becomes 4294967295 with a 32-bit int.
  if (static_cast<unsigned>(slot) >= 8) return nullptr;
  return WeaponByType(GetRegistry().weaponSlots[static_cast<std::size_t>(slot)]);
}

// Gives the stock type of the slot that the weapon sits in. A type with no definition, or one
// whose slot is outside 0 to 7, comes back unchanged, so the table is never read out of range.
int BaseWeaponType(int type) {
  const WeaponDef* weapon = WeaponByType(type);
  if (weapon == nullptr || weapon->slot < 0 || weapon->slot > 7) return type;
  return kSlotWeaponTypes[weapon->slot];
}

std::vector<SpeciesDef*> SpeciesList() { return ListOf(GetRegistry().species); }
std::vector<WeaponDef*> WeaponList() { return ListOf(GetRegistry().weapons); }
std::vector<MapDef*> MapList() { return ListOf(GetRegistry().maps); }
std::vector<EquipmentDef*> EquipmentList() { return ListOf(GetRegistry().equipment); }

// Read from the built-in rows and not from the registry, so added species don't lengthen the list.
std::vector<std::string> AiNames() {
  std::vector<std::string> names;
  for (const SpeciesRow& row : SpeciesTable()) names.emplace_back(row.id);
  return names;
}

int FlyerScore() { return GetRegistry().score.flyer; }

// A reference, so callers set the flag through it; BuildBuiltinEquipment clears it.
bool& EquipmentCustomised() { return g_equipmentCustomised; }

// Appends to the species, weapon and map lists without clearing them, so they have to be empty
// beforehand. Two pairs of lists run in parallel, species with speciesRuntime and weapons with
// weaponBalanceNames, and each definition must push to both.
void BuildBuiltins() {
  CharactersManager::GetInstance();
  ForgetNegativePrices();
  Registry& r = GetRegistry();
  const bool rimefall = Rimefall();
  std::int32_t* brains = BrainRemapTable();
  // Entry t starts out as t + 1, which undoes earlier changes to the table.
  for (int t = 0; t < kBrainRemapSize; ++t) brains[t] = t + 1;

  // The bounds of the hunted types, both included. They must agree with the trophy orders and with
  // speciesButtons below: 16 to 33 makes 18, and 116 to 130 makes 15.
  const int huntFirst = rimefall ? 116 : 16;
  const int huntLast = rimefall ? 130 : 33;
  const Rows<int> trophies = rimefall ? RowsOf(kRimefallTrophyOrder) : RowsOf(kFernmoorTrophyOrder);
  for (const SpeciesRow& row : SpeciesTable()) {
    auto s = std::make_unique<SpeciesDef>();
    SpeciesRuntime runtime;
    s->id = row.id;
    s->builtin = true;
    s->type = row.type;
    s->ai = row.id;
    s->aiType = row.type;
    s->file = row.file;
    s->hunt = row.type >= huntFirst && row.type <= huntLast;
    // For the trex this is 24 - 16 = 8. The icon names count from 1, so it gets
    // button_dino_active_9.
    s->menuIndex = s->hunt ? row.type - huntFirst : -1;
    if (row.nameKey != nullptr) {
      s->name.key = row.nameKey;
      if (s->hunt) {
        s->info.key = std::string(row.nameKey) + "_INFO";
        s->icon = Numbered("button_dino_active_%d", s->menuIndex + 1);
        s->iconLocked = Numbered("button_dino_inactive_%d", s->menuIndex + 1);
      }
    } else {
      s->name.byLanguage[""] = "Dilophosaurus";
    }
    int position = 0;
    for (int t : trophies) {
      if (t == row.type) s->trophyPriority = position;
      ++position;
    }
    if (!rimefall) {
      if (row.type >= 22 && row.type <= 24) s->skipChance = 0.5f;
      if (row.type == 32) {
        s->groupChance = 0.7f;
        s->groupMin = 3;
        s->groupMax = 5;
      }
      // This species has no balance name in its row, so its numbers are written here directly.
      if (row.type == 35) {
        s->health = 10.0f;
        s->mass = 0.9f;
        s->size = 6.0f;
        s->radius = 256.0f;
        s->score = 0.0f;
        s->smell = 0.9f;
        s->hearing = 0.7f;
        s->sight = 0.7f;
        s->carryHeight = 64.0f;
        s->scaleMin = 1.0f;
        s->scaleRange = 0.3f;
        s->flags = kSpeciesDangerous;
        s->callVariants = 3;
        runtime.ownInfo = true;
      }
    }
    runtime.balanceName = row.balanceName != nullptr ? row.balanceName : "";
    r.species.push_back(std::move(s));
    r.speciesRuntime.push_back(std::move(runtime));
  }

  for (const WeaponRow& row : kWeapons) {
    auto w = std::make_unique<WeaponDef>();
    w->id = row.id;
    w->builtin = true;
    w->slot = row.slot;
    w->type = row.type;
    w->base = row.id;
    w->file = row.file;
    w->name.key = row.nameKey;
    if (row.infoKey != nullptr) w->info.key = row.infoKey;
    w->menuIndex = row.slot;
    w->hidden = row.slot == 6;
    w->icon = Numbered("button_weapon_active_%d", row.slot + 1);
    w->iconLocked = Numbered("button_weapon_inactive_%d", row.slot + 1);
    r.weapons.push_back(std::move(w));
    // Pushed for the camera as well, though it has no balance name, so that position i in this
    // list still belongs to weapon i.
    r.weaponBalanceNames.emplace_back(row.balanceName != nullptr ? row.balanceName : "");
  }

  const int mapCount = rimefall ? 5 : 7;
  for (int n = 0; n < mapCount; ++n) {
    auto m = std::make_unique<MapDef>();
    // Map ids and keys count from 1 while the menu index counts from 0: n = 0 gives "area1",
    // STR_AREA1 and STR_AREA1_INFO.
    m->id = Numbered("area%d", n + 1);
    m->terrain = m->id;
    m->builtin = true;
    m->menuIndex = n;
    m->name.key = Numbered("STR_AREA%d", n + 1);
    m->info.key = m->name.key + "_INFO";
    m->icon = Numbered("button_area_active_%d", n + 1);
    m->iconLocked = Numbered("button_area_inactive_%d", n + 1);
    if (!rimefall) m->species.push_back(MapResident{"brachiosaurus", 5, 5});
    r.maps.push_back(std::move(m));
  }

  // The reset comes before the two loops, as it would otherwise wipe the ambient species and the
  // bonus pool they add.
  r.huntRules = SpawnRules{};
  for (const char* id : rimefall ? RowsOf(kRimefallAmbient) : RowsOf(kFernmoorAmbient)) {
    r.huntRules.ambient.push_back(AmbientSpecies{id, 1.0f});
  }
  for (const char* id : rimefall ? RowsOf(kRimefallBonusPool) : RowsOf(kFernmoorBonusPool)) {
    r.huntRules.bonus.pool.emplace_back(id);
  }
  r.score = ScoreRules{};
  r.priceScale = PriceScale{};
  r.maxSpecies = 9;
  r.balance.clear();
  r.rulesSet = 0;

  r.speciesButtons = rimefall ? 15 : 18;
  r.weaponButtons = 8;
  r.mapButtons = rimefall ? 5 : 7;
  // Comes after the balance values are cleared, because the equipment's score bonuses are read
  // through BalanceValueOr.
  BuildBuiltinEquipment();
}

// Clears the list first, so it can be run again. Pointers from FindEquipment or EquipmentList are
// dangling afterwards and must be fetched anew.
void BuildBuiltinEquipment() {
  Registry& r = GetRegistry();
  r.equipment.clear();
  g_equipmentCustomised = false;
  int index = 0;
  for (const EquipmentRow& row : kEquipment) {
    auto e = std::make_unique<EquipmentDef>();
    e->id = row.id;
    e->builtin = true;
    e->builtinIndex = index++;
    e->menuCode = row.menuCode;
    e->name.key = row.nameKey;
    e->info.key = row.infoKey;
    e->icon = row.icon;
    e->scoreBonus = static_cast<float>(BalanceValueOr(row.bonusName, 0));
    const std::string id = row.id;
    e->sight = id == "camouflage" ? 1.5f : 1.0f;
    e->smell = id == "cover_scent" ? 1.5f : 1.0f;
    e->radar = id == "radar";
    e->tranquilizer = id == "tranquilizer";
    e->isDefault = row.isDefault;
    r.equipment.push_back(std::move(e));
  }
}

// Answers from the built-in rows, so the result stays the same if a definition's own file has been
// changed. Null means that the current game has no such type.
const char* BuiltinSpeciesFile(int type) {
  for (const SpeciesRow& row : SpeciesTable()) {
    if (row.type == type) return row.file;
  }
  return nullptr;
}

// Takes the slot and not the type: the revolver is found under 7, not under 41.
const char* BuiltinWeaponFile(int slot) {
  for (const WeaponRow& row : kWeapons) {
    if (row.slot == slot) return row.file;
  }
  return nullptr;
}

}  // namespace Content
