// The species' fight profiles, names and idle animations of each game
// build; the profiles of species added by content packs, derived from the
// built-in species whose brain they borrow; and the idle lists scripts set.
#include <algorithm>
#include <cfloat>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Core/LocalizationManager.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/DevTools/DevWorld.h"

namespace devworld {
namespace {

// Fills the distance columns where a species has no limit: no finite distance is greater.
constexpr float kMax = FLT_MAX;

// clang-format off
const std::vector<FightProfile> kFernmoorProfiles = {
    // type, model, text key, predator, style, walk, run, idle, roar, kill, jump, walk speed, run speed,
    // reach, defends, defend distance, pursuit range, flags
    {7, "mosh", "STR_MOSCHOPS", 0, 0, 1, 0, 3, 3, -1, -1, 0.3f, 0.6f, 0, 0, kMax, kMax, 0},
    {8, "gall", "STR_GALLIMIMUS", 0, 0, 1, 0, 4, 4, -1, -1, 0.36f, 0.9f, 0, 0, kMax, kMax, 0},
    {9, "dimor2", "STR_DIMORPHODON", 0, 0, 1, 0, -1, -1, -1, -1, 1.3f, 1.5f, 0, 0, kMax, kMax, 1},
    {10, "ptera", "STR_PTERANODON", 0, 0, 1, 0, -1, -1, -1, -1, 1.3f, 1.5f, 0, 0, kMax, kMax, 1},
    {11, "dimet", "STR_DIMETRODON", 0, 0, 0, 1, 2, 2, -1, -1, 0.3f, 0.6f, 0, 0, kMax, kMax, 0},
    {12, "brachi1", "STR_BRACHIOSAURUS", 0, 0, 0, 0, 2, -1, -1, -1, 0.2f, 0.2f, 0, 0, kMax, kMax, 2},
    {16, "par2", "STR_PARASAUROLOPHUS", 0, 0, 0, 1, 2, 2, -1, -1, 0.4f, 1.6f, 0, 0, kMax, kMax, 0},
    {17, "ankylo1", "STR_ANKYLOSAURUS", 0, 2, 1, 0, 2, 2, -1, -1, 0.28f, 0.75f, 0, 0, kMax, kMax, 0},
    {18, "stego", "STR_STEGOSAURUS", 0, 2, 1, 0, 3, 3, -1, -1, 0.36f, 0.96f, 0, 0, kMax, kMax, 0},
    {19, "allo", "STR_ALLOSAURUS", 1, 0, 1, 0, -1, -1, 6, 4, 0.428f, 1.2f, 0, 0, kMax, kMax, 0},
    {20, "chasmosa", "STR_CHASMOSAURUS", 0, 3, 1, 0, 3, 3, -1, -1, 0.3f, 1.2f, 300, 1, 3600, kMax, 0},
    {21, "velo2", "STR_VELOCIRAPTOR", 1, 1, 1, 0, -1, -1, 6, 4, 0.428f, 1.2f, 0, 0, kMax, kMax, 0},
    {22, "spino", "STR_SPINOSAURUS", 1, 0, 1, 0, 3, 3, 7, 5, 0.7f, 1.6f, 0, 0, kMax, kMax, 0},
    {23, "cerato1", "STR_CERATOSAURUS", 1, 0, 0, 1, 2, 4, 7, -1, 0.75f, 2.2f, 0, 0, kMax, kMax, 0},
    {24, "tirex", "STR_T_REX", 1, 4, 1, 0, 4, 2, 9, -1, 0.76f, 2.49f, 0, 0, kMax, kMax, 4},
    {25, "pach", "STR_PACHYCEPHALLOSAURUS", 0, 0, 0, 1, 4, 4, -1, -1, 0.4f, 1.6f, 0, 0, kMax, kMax, 0},
    {26, "amargasaurus", "STR_AMARGASAURUS", 0, 0, 1, 0, 3, 3, -1, -1, 0.18f, 0.8f, 0, 0, kMax, kMax, 0},
    {27, "oviraptor", "STR_OVIRAPTOR", 1, 0, 0, 1, 2, 4, 7, 9, 0.16f, 1.14f, 0, 0, kMax, kMax, 0},
    {28, "troodon", "STR_TROODON", 1, 1, 0, 1, 2, 4, 7, 9, 0.2f, 1.12f, 0, 0, kMax, kMax, 0},
    {29, "utahraptor", "STR_UTAHRAPTOR", 1, 1, 0, 1, 2, 4, 7, 9, 0.25f, 1.1f, 0, 0, kMax, kMax, 0},
    {30, "carnotaurus", "STR_CARNOTAURUS", 1, 0, 0, 1, 2, 4, 7, 9, 0.3f, 1, 0, 0, kMax, kMax, 0},
    {31, "gigantoraptor", "STR_GIGANTORAPTOR", 1, 0, 0, 1, 2, 4, 7, 9, 0.76f, 2.49f, 0, 0, kMax, kMax, 0},
    {32, "coelophysis", "STR_COELOPHYSIS", 1, 1, 0, 1, 2, 4, 7, 9, 0.068f, 0.5f, 0, 0, kMax, kMax, 0},
    {33, "iguanodon", "STR_IGUANODON", 0, 3, 0, 1, 2, 4, 7, 9, 0.08f, 0.7f, 0, 1, 2200, kMax, 0},
    {35, "dilophosaurus", nullptr, 1, 1, 0, 1, 2, 4, 7, 9, 0.75f, 2.2f, 0, 0, kMax, kMax, 0},
};

// Same columns as the table above. Types must be unique, because BuiltinProfile stops at the first
// match. An animation of -1 means the species has none, and the possession code picks bite, swipe
// or ram from the kill and style columns. Species of content packs copy these rows, so a change
// here reaches each one that borrows the brain.
const std::vector<FightProfile> kRimefallProfiles = {
    {107, "pig1", "STR_PIG", 0, 0, 0, 1, 2, 2, -1, -1, 0.2f, 0.6f, 0, 0, kMax, kMax, 0},
    {108, "archeo", "STR_ARCHAEOPTERYX", 0, 0, 1, 0, -1, -1, -1, -1, 1.3f, 1.5f, 0, 0, kMax, kMax, 1},
    {116, "bronto", "STR_ANIMAL1", 0, 3, 0, 1, 2, 2, 7, -1, 0.336f, 1.536f, 300, 1, kMax, kMax, 0},
    {117, "hog", "STR_ANIMAL2", 0, 3, 0, 1, 2, 2, 7, -1, 0.224f, 1.152f, 300, 1, kMax, kMax, 0},
    {118, "wolf", "STR_ANIMAL3", 1, 1, 0, 1, 2, 2, 8, -1, 0.32f, 2.048f, 300, 1, kMax, 11152, 0},
    {119, "rhino", "STR_ANIMAL4", 0, 3, 0, 1, 2, 2, 7, -1, 0.336f, 1.152f, 300, 1, kMax, kMax, 0},
    {120, "diatr", "STR_ANIMAL5", 1, 0, 0, 1, 2, 2, 8, 4, 0.448f, 0.6f, 108, 1, kMax, kMax, 0},
    {121, "deer", "STR_ANIMAL6", 0, 3, 0, 1, 2, 2, 6, -1, 0.32f, 1.536f, 108, 1, kMax, 4608, 0},
    {122, "smilo", "STR_ANIMAL7", 1, 0, 0, 1, 2, 2, 8, -1, 0.64f, 2.048f, 300, 1, kMax, 4608, 0},
    {123, "mamm", "STR_ANIMAL8", 0, 3, 0, 1, 2, 2, 6, -1, 0.64f, 1.28f, 300, 1, kMax, kMax, 0},
    {124, "bear", "STR_ANIMAL9", 1, 4, 0, 1, 2, 2, 7, -1, 0.48f, 1.792f, 300, 1, kMax, kMax, 0},
    {125, "indricothere", "STR_ANIMAL10", 0, 0, 0, 1, 2, 2, 7, 11, 0.3f, 1.3f, 300, 1, kMax, kMax, 0},
    {126, "hyaenodon", "STR_ANIMAL11", 1, 1, 0, 1, 2, 2, 6, -1, 0.2f, 1.6f, 300, 1, kMax, kMax, 0},
    {127, "bigfoot", "STR_ANIMAL12", 1, 0, 0, 1, 3, 3, 7, -1, 0.56f, 1.92f, 300, 1, kMax, kMax, 0},
    {128, "doedicurus", "STR_ANIMAL13", 0, 2, 0, 1, 2, 2, 10, -1, 0.18f, 0.432f, 300, 1, kMax, kMax, 0},
    {129, "andrewsarchus", "STR_ANIMAL14", 1, 0, 0, 1, 2, 2, 6, 10, 0.27f, 1.6f, 300, 1, kMax, kMax, 0},
    {130, "titanis", "STR_ANIMAL15", 1, 0, 0, 1, 2, 2, 6, 10, 0.18f, 1.6f, 108, 1, kMax, kMax, 0},
};

// Fixed lookup names, apart from the translated display names. SpeciesTypeByName compares them
// byte for byte, so a changed spelling or capital makes callers that use the old one get -1.
const std::vector<SpeciesName> kFernmoorNames = {
    {7, "moschops"},      {8, "gallimimus"},     {9, "dimorphodon"},         {10, "pteranodon"},
    {11, "dimetrodon"},   {12, "brachiosaurus"}, {16, "parasaurolophus"},    {17, "ankylosaurus"},
    {18, "stegosaurus"},  {19, "allosaurus"},    {20, "chasmosaurus"},       {21, "velociraptor"},
    {22, "spinosaurus"},  {23, "ceratosaurus"},  {24, "trex"},               {25, "pachycephalosaurus"},
    {26, "amargasaurus"}, {27, "oviraptor"},     {28, "troodon"},            {29, "utahraptor"},
    {30, "carnotaurus"},  {31, "gigantoraptor"}, {32, "coelophysis"},        {33, "iguanodon"},
    {35, "dilophosaurus"},
};

// Covers the same 17 types as the profile table of this game. A type added there without a name
// here would get an empty string from SpeciesNameByType.
const std::vector<SpeciesName> kRimefallNames = {
    {107, "pig"},         {108, "archaeopteryx"}, {116, "brontoteriy"}, {117, "wildboar"},  {118, "wolf"},
    {119, "rhinoceros"},  {120, "diatryma"},      {121, "deer"},        {122, "smilodon"},  {123, "mammoth"},
    {124, "bear"},        {125, "indricothere"},  {126, "hyaenodon"},   {127, "bigfoot"},   {128, "doedicurus"},
    {129, "andrewsarchus"}, {130, "titanis"},
};

// A row of the idle table: the type and its idles, the rest -1.
IdleRow Idles(std::initializer_list<std::int32_t> values) {
  IdleRow row;
  row.fill(-1);
  std::copy(values.begin(), values.end(), row.begin());
  return row;
}

// The first number of each row is the species, the rest are animation indices. Allosaurus,
// velociraptor and the two species 9 and 10 have no row, so LookUpIdles answers 0 for them unless
// a script sets a list; a possessed allosaurus then stands in a held walk pose.
const std::vector<IdleRow> kFernmoorIdles = {
    Idles({7, 3, 4}),      Idles({8, 4, 5}),  Idles({11, 2, 3}),    Idles({12, 1, 2, 3}), Idles({16, 2, 3}),
    Idles({17, 2, 3}),     Idles({18, 3, 4}), Idles({20, 2, 3, 4}), Idles({22, 3, 4}),    Idles({23, 2, 3, 4}),
    Idles({24, 4, 6}),     Idles({25, 4, 5}), Idles({26, 3, 4, 5}), Idles({27, 2, 3}),    Idles({28, 2, 3}),
    Idles({29, 2, 3}),     Idles({30, 2, 3}), Idles({31, 2, 3}),    Idles({32, 2, 3}),    Idles({33, 2, 3}),
    Idles({35, 2, 3}),
};

// The order within a row is kept: LookUpIdles hands it on as written, as with 3, 2, 4 for type
// 127. It also matters for cutting, since an index the loaded model lacks hides the ones after it.
const std::vector<IdleRow> kRimefallIdles = {
    Idles({107, 2, 3, 4}), Idles({116, 2, 3, 4}), Idles({117, 2, 3, 4}),        Idles({118, 2, 3, 4}),
    Idles({119, 2, 3, 4}), Idles({120, 2, 3}),    Idles({121, 2, 3}),           Idles({122, 2, 3, 4}),
    Idles({123, 2, 3}),    Idles({124, 2, 3, 4}), Idles({125, 2, 3, 4, 8, 10}), Idles({126, 2, 3}),
    Idles({127, 3, 2, 4}), Idles({128, 2, 3, 7, 9}), Idles({129, 2, 3, 7, 9}),  Idles({130, 2, 3, 7, 9}),
};
// clang-format on

bool SecondGame() { return Port::GetCurrentGame() == 1; }

// A profile derived for an added species: its own copy, the model name it
// points at and the revision of the definitions it was made from.
struct ContentProfile {
  FightProfile profile{};
  // Owns the text that profile.model points at. A copy of this struct would still point into the
  // original, so entries are filled in place in the map.
  std::string model;
  // Compared with Content::Revision() on each lookup; another number means the definitions have
  // changed and the profile is built again.
  int revision = 0;
  // False for an entry whose last rebuild failed. The entry itself stays in the map, so a pointer
  // handed out earlier still points at existing memory.
  bool made = false;
};
// A std::map does not move its entries when others are added, so profile pointers given out for
// one species survive the building of another. A rebuild overwrites the entry in place.
std::map<int, ContentProfile>& ContentProfiles() {
  static std::map<int, ContentProfile> cache;
  return cache;
}

// Searches the table of the current game only, so a type of the other game gives null.
const FightProfile* BuiltinProfile(int type) {
  for (const FightProfile& p : FightProfiles())
    if (p.type == type) return &p;
  return nullptr;
}

// The hunter's death animation when a creature of the species (by the
// species whose brain it runs) kills him.
int KillStyle(int base) {
  if (!SecondGame()) return base == 24 ? 3 : 0;
  constexpr int kStyles[][2] = {{116, 3}, {117, 4}, {118, 5}, {119, 6},  {120, 7}, {121, 8}, {122, 9}, {123, 10},
                                {124, 11}, {125, 7}, {126, 7}, {127, 12}, {128, 0}, {129, 0}, {130, 7}};
  for (const auto& row : kStyles)
    if (row[0] == base) return row[1];
  return 0;
}

bool IsCharacterType(int type) { return type >= 0 && type < kMaxCharacterTypes; }

}  // namespace

// The choice is made at each call, so callers should ask again instead of keeping a reference
// across a change of game.
const std::vector<FightProfile>& FightProfiles() { return SecondGame() ? kRimefallProfiles : kFernmoorProfiles; }
const std::vector<SpeciesName>& SpeciesNames() { return SecondGame() ? kRimefallNames : kFernmoorNames; }
const std::vector<IdleRow>& IdleTable() { return SecondGame() ? kRimefallIdles : kFernmoorIdles; }

// Builds the profile of an added species from the one whose brain it borrows, and keeps it until
// the content revision changes. Null when the type has no model file or borrows no built-in brain.
const FightProfile* GetContentFightProfile(int type) {
  if (!IsCharacterType(type)) return nullptr;
  std::map<int, ContentProfile>& cache = ContentProfiles();
  const int revision = Content::Revision();
  auto found = cache.find(type);
  // All three must hold: an entry exists, its last build succeeded, and it belongs to the present
  // revision.
  if (found != cache.end() && found->second.made && found->second.revision == revision) return &found->second.profile;

  const char* file = Content::SpeciesFile(type);
  const std::int32_t entry = BrainRemapTable()[type];
  // The table stores the species number plus one, with 0 for no entry. An entry of 25 for type 40
  // gives base 24; an entry of 41 would point type 40 at itself and counts as none.
  const int base = entry != 0 && entry - 1 != type ? entry - 1 : -1;
  const FightProfile* baseProfile = base >= 0 ? BuiltinProfile(base) : nullptr;
  if (!file || !*file || !baseProfile) {
    // Marks an older profile as no longer valid without erasing it, so the next call tries again
    // even at the same revision.
    if (found != cache.end()) found->second.made = false;
    return nullptr;
  }
  ContentProfile& made = cache[type];
  // The text is stored before its c_str() is taken below. Assigning it afterwards could move the
  // buffer and leave the profile's pointer dangling.
  made.model = file;
  made.profile = *baseProfile;
  made.profile.type = type;
  made.profile.model = made.model.c_str();
  // Without this the species would show the translated name of its base; null sends
  // GetSpeciesDisplayName on to the content registry.
  made.profile.textKey = nullptr;
  // Taken from the species' own flags, so a harmless animal can borrow a predator's brain without
  // being listed as one. Animations, speeds and defence stay those of the base.
  made.profile.predator = (CharactersManager::GetInstance()->m_characterInfos[type].flags & kSpeciesDangerous) ? 1 : 0;
  made.revision = revision;
  made.made = true;
  return &made.profile;
}

// Built-in species come first, so a content definition for a type the current game already has
// does not replace its profile.
const FightProfile* FindFightProfile(int type) {
  if (const FightProfile* p = BuiltinProfile(type)) return p;
  return GetContentFightProfile(type);
}

// On false, out is left untouched, so the caller must not read it then.
bool GetFightProfile(int type, FightProfileInfo* out) {
  const FightProfile* p = FindFightProfile(type);
  if (!p || !out) return false;
  out->walk = p->walk;
  out->run = p->run;
  out->idle = p->idle;
  out->roar = p->roar;
  out->kill = p->kill;
  out->jump = p->jump;
  out->walkSpeed = p->walkSpeed;
  out->runSpeed = p->runSpeed;
  out->predator = p->predator != 0;
  // Wider than predator: a chasmosaurus is no predator but defends itself, so it counts as
  // attacking.
  out->attacks = p->predator != 0 || p->defends != 0;
  out->flyer = (p->flags & kProfileFlyer) != 0;
  out->cannotDie = (p->flags & kProfileCannotDie) != 0;
  // Goes through the brain's species, because KillStyle knows built-in types only.
  out->deathAnim = KillStyle(BrainTypeOf(type));
  return true;
}

// Tried in order: the translated name, a fixed one for type 35, which has no text key, then the
// content registry. A type without a profile gives an empty string unless it is a hunter.
std::string GetSpeciesDisplayName(int type) {
  const FightProfile* p = FindFightProfile(type);
  if (!p) return IsHunterType(type) ? "Hunter" : "";
  if (p->textKey) return Content::Latin1ToUtf8(LocalizationManager::GetInstance().get(p->textKey));
  if (type == 35) return "Dilophosaurus";
  return Content::SpeciesName(type);
}

std::string DescribeSpecies(int type) { return GetSpeciesDisplayName(type); }

// Lists the built-in species of the current game; those from content packs are not in it. Loaded
// tells whether the model is in memory now, not whether it could be loaded.
std::vector<SpeciesEntry> ListSpecies() {
  std::vector<SpeciesEntry> list;
  const CharactersManager* cm = CharactersManager::GetInstance();
  for (const FightProfile& p : FightProfiles()) {
    SpeciesEntry e;
    e.type = p.type;
    e.name = GetSpeciesDisplayName(p.type);
    e.predator = p.predator != 0;
    e.loaded = cm->m_characterInfos[p.type].modelIndex >= 0;
    list.push_back(e);
  }
  return list;
}

// Unknown types give an empty string and not null, so the result can be printed or compared
// without a check.
const char* SpeciesNameByType(int type) {
  for (const SpeciesName& n : SpeciesNames())
    if (n.type == type) return n.name;
  return "";
}

// The reverse of SpeciesNameByType: -1 for null or an unknown name. Display names and translations
// are not found here.
int SpeciesTypeByName(const char* name) {
  if (!name) return -1;
  for (const SpeciesName& n : SpeciesNames())
    if (std::strcmp(n.name, name) == 0) return n.type;
  return -1;
}

// Sources in order: a list set for the type, one set for its brain's species, then the built-in
// table. Returns how many leading entries can be played and points idles at the first.
int LookUpIdles(int type, const std::int32_t** idles) {
  static const std::int32_t kNone = -1;
  // Set before any return, so even with a count of 0 the caller's pointer leads to a readable -1.
  if (idles) *idles = &kNone;
  if (!IsCharacterType(type)) return 0;
  const int n = CharactersManager::GetInstance()->m_characterInfos[type].aniCount;
  const int base = BrainTypeOf(type);
  // Counts up to the first negative index or the first one the model lacks. With 2, 3, 4, 8, 10
  // and nine animations the result is 4; a bad entry in the middle hides good ones after it.
  auto leadingValid = [n](const std::int32_t* list, std::size_t size, std::size_t most) {
    int count = 0;
    for (std::size_t i = 0; i < size && i < most; ++i, ++count)
      if (list[i] < 0 || list[i] >= n) break;
    return count;
  };
  const std::map<int, std::vector<std::int32_t>>& lists = globals.idleLists;
  auto own = lists.find(type);
  if (own == lists.end()) own = lists.find(base);
  if (own != lists.end()) {
    // An empty list is a deliberate answer: the species has no idles, and the table is not asked.
    if (own->second.empty()) return 0;
    // Points into the stored vector, so it is good only until SetIdles or ClearIdles changes that
    // list.
    if (idles) *idles = own->second.data();
    return leadingValid(own->second.data(), own->second.size(), own->second.size());
  }
  for (const IdleRow& row : IdleTable()) {
    if (row[0] != base) continue;
    // Skips the species number in the first column, which would otherwise be played as an
    // animation.
    if (idles) *idles = row.data() + 1;
    return leadingValid(row.data() + 1, row.size() - 1, 6);
  }
  return 0;
}

int GetIdleAnimations(int type, const std::int32_t** idles) { return LookUpIdles(type, idles); }

// Checks type and length only. The indices are tested at each lookup against the animations then
// loaded, so an unsuitable one is accepted here and cuts the list later.
bool SetIdles(int type, const std::vector<std::int32_t>& idles) {
  if (!IsCharacterType(type)) return false;
  if (idles.size() > static_cast<std::size_t>(kMaxScriptIdles)) {
    std::fprintf(stderr, "devworld: idles of %d: %d entries, at most %d\n", type, static_cast<int>(idles.size()),
                 kMaxScriptIdles);
    return false;
  }
  globals.idleLists[type] = idles;
  return true;
}

// Brings back the list of the brain's species or the built-in one, whereas setting an empty list
// leaves the species without idles. Clearing a type that has no list does nothing.
void ClearIdles(int type) { globals.idleLists.erase(type); }

}  // namespace devworld
