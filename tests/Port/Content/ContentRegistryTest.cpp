// The content registry of each game: the built-in definitions, the
// lookups with their aliases, the weapon slots and the listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Game/AI/AiFrame.h"
#include "Game/BalanceManager.h"
#include "Port/Content/Content.h"
#include "Support/TestSupport.h"
#include "Port/Content/ContentFixture.h"

namespace {

using ContentRegistry = vktest::ContentGame;

// The two games differ in their counts, so the expected numbers are picked by Fernmoor(): 25
// species and 7 maps there, 17 and 5 in the other, with 8 weapons and 4 pieces of equipment in
// both. The species count is an ASSERT because the checks below rest on a filled list.
TEST_P(ContentRegistry, TheBuiltInDefinitions) {
  const Content::Registry& r = Content::GetRegistry();
  const bool fc = Fernmoor();
  ASSERT_EQ(r.species.size(), fc ? 25u : 17u);
  EXPECT_EQ(r.weapons.size(), 8u);
  EXPECT_EQ(r.maps.size(), fc ? 7u : 5u);
  EXPECT_EQ(r.equipment.size(), 4u);
  // These two lists run beside the species and the weapons, so a definition without its partner
  // would show here as a difference in length.
  EXPECT_EQ(r.speciesRuntime.size(), r.species.size());
  EXPECT_EQ(r.weaponBalanceNames.size(), r.weapons.size());
  EXPECT_EQ(r.speciesButtons, fc ? 18 : 15);
  EXPECT_EQ(r.weaponButtons, 8);
  EXPECT_EQ(r.mapButtons, fc ? 7 : 5);
  // The button numbers are gathered in list order and compared with 0, 1, 2 and so on, which
  // catches a gap, a duplicate and a wrong order at once. In Fernmoor 18 of the 25 species have a
  // button; the other 7 must carry -1.
  std::vector<int> buttons;
  for (const auto& s : r.species) {
    EXPECT_TRUE(s->builtin);
    EXPECT_EQ(s->ai, s->id);
    EXPECT_EQ(s->aiType, s->type);
    // A built-in species runs on its own brain, and the table holds that brain as the type plus
    // one: type 24 has the entry 25.
    EXPECT_EQ(BrainRemapTable()[s->type], s->type + 1);
    if (s->hunt) buttons.push_back(s->menuIndex);
    else EXPECT_EQ(s->menuIndex, -1) << s->id;
  }
  std::vector<int> expected(fc ? 18 : 15);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
  EXPECT_EQ(buttons, expected);

  // The hunt's global lists are the game's own.
  EXPECT_EQ(r.huntRules.ambient.size(), fc ? 5u : 2u);
  EXPECT_EQ(r.huntRules.ambient[0].id, fc ? "moschops" : "pig");
  EXPECT_EQ(r.huntRules.bonus.pool.size(), 7u);
  EXPECT_EQ(r.huntRules.bonus.pool[6], fc ? "spinosaurus" : "smilodon");

  // A huntable species' texts and icons; the one species with a plain name.
  const Content::SpeciesDef* first = Content::SpeciesByType(fc ? 16 : 116);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name.key, fc ? "STR_PARASAUROLOPHUS" : "STR_ANIMAL1");
  EXPECT_EQ(first->info.key, fc ? "STR_PARASAUROLOPHUS_INFO" : "STR_ANIMAL1_INFO");
  EXPECT_EQ(first->icon, "button_dino_active_1");
  EXPECT_EQ(first->iconLocked, "button_dino_inactive_1");
  EXPECT_EQ(first->trophyPriority, 0);
  if (fc) {
    const Content::SpeciesDef* dilo = Content::SpeciesByType(35);
    ASSERT_NE(dilo, nullptr);
    EXPECT_EQ(dilo->id, "dilophosaurus");
    EXPECT_EQ(dilo->name.Get(), "Dilophosaurus");
    EXPECT_EQ(dilo->health, 10.0f);
    EXPECT_EQ(dilo->flags, 2);
    EXPECT_EQ(Content::SpeciesByType(13), nullptr);  // the drop ship
    EXPECT_EQ(Content::FindSpecies("trex")->skipChance, 0.5f);
    EXPECT_EQ(Content::FindSpecies("coelophysis")->groupMax, 5);
    // The size is asserted first because the next line reads entry 0, which an empty list does not
    // have.
    ASSERT_EQ(r.maps[3]->species.size(), 1u);
    EXPECT_EQ(r.maps[3]->species[0].species, "brachiosaurus");
  } else {
    EXPECT_TRUE(r.maps[3]->species.empty());
  }

  // The camera: hidden, no info text, no balance name, the pistol's model.
  const Content::WeaponDef* camera = Content::WeaponInSlot(6);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->id, "camera");
  EXPECT_EQ(camera->type, 34);
  EXPECT_TRUE(camera->hidden);
  EXPECT_EQ(camera->info.key, "");
  EXPECT_EQ(camera->file, "pistol");
  // The camera has no balance name and gives an empty string, not a null. The sniper shows that a
  // balance name need not be the id in capitals.
  EXPECT_EQ(Content::WeaponBalanceName(camera), "");
  EXPECT_EQ(Content::WeaponBalanceName(Content::FindWeapon("sniper")), "SNIPER_RIFLE");
  // The slots run from 0 to 7. The numbers just outside both ends must give null and not reach
  // past the list.
  EXPECT_EQ(Content::WeaponInSlot(-1), nullptr);
  EXPECT_EQ(Content::WeaponInSlot(8), nullptr);

  const Content::EquipmentDef* camouflage = Content::FindEquipment("camouflage");
  ASSERT_NE(camouflage, nullptr);
  // The bonus is compared with the balance table's current value, not a fixed number, so a retuned
  // table does not break the test. The table answers in double and the definition holds a float,
  // hence the cast.
  EXPECT_EQ(camouflage->scoreBonus, static_cast<float>(BalanceManager_GetValue("SCORE_BONUS_CAMOUFLAGE")));
  EXPECT_EQ(camouflage->sight, 1.5f);
  EXPECT_TRUE(Content::FindEquipment("radar")->radar);
  EXPECT_FALSE(Content::FindEquipment("tranquilizer")->isDefault);
}

TEST_P(ContentRegistry, LookupsNormaliseAndTakeTheGamesAliases) {
  struct Case {
    const char* id;
    const char* found;  // "" when nothing
  };
  // The same word can mean something in one game and nothing in the other: "trex" finds nothing
  // outside Fernmoor, and "Yeti" is the bigfoot only there where that species exists. Case,
  // hyphens and inner spaces do not matter, but a leading space is not trimmed, so " trex" fails.
  const std::vector<Case> species =
      Fernmoor() ? std::vector<Case>{{"T-Rex", "trex"},          {"T Rex", "trex"},   {"Tyrannosaurus", "trex"},
                                     {"TIREX", "trex"},          {"Raptor", "velociraptor"}, {" trex", ""},
                                     {"Yeti", ""},               {"PACHYCEPHALLOSAURUS", "pachycephalosaurus"}}
                 : std::vector<Case>{{"trex", ""},     {"Yeti", "bigfoot"},   {"Wild Boar", "wildboar"},
                                     {"hog", "wildboar"}, {"Sabertooth", "smilodon"}, {"mamm", "mammoth"}};
  for (const Case& c : species) {
    const Content::SpeciesDef* s = Content::FindSpecies(c.id);
    // A null result is turned into "", so a miss compares with the empty entry of the table and a
    // wrong hit prints its id.
    EXPECT_EQ(s ? s->id : "", c.found) << c.id;
  }
  // Weapon names are the same for both games. "bow" finds nothing although "xbow" ends with it: a
  // part of an id is no match.
  const Case weapons[] = {{"Crossbow", "xbow"}, {"X-Bow", "xbow"}, {"Double Barrel", "dbshotgun"},
                          {"dbsgun", "dbshotgun"}, {"PISTOL", "pistol"}, {"bow", ""}};
  for (const Case& c : weapons) {
    const Content::WeaponDef* w = Content::FindWeapon(c.id);
    EXPECT_EQ(w ? w->id : "", c.found) << c.id;
  }
  const Case equipment[] = {{"Tranquiliser", "tranquilizer"}, {"scent", "cover_scent"}, {"Cover Scent", "cover_scent"}};
  for (const Case& c : equipment) {
    const Content::EquipmentDef* e = Content::FindEquipment(c.id);
    EXPECT_EQ(e ? e->id : "", c.found) << c.id;
  }
  ASSERT_NE(Content::FindMap("AREA1"), nullptr);
  EXPECT_EQ(Content::FindMap("AREA1")->id, "area1");
  // The space becomes an underscore, giving "area_1", which is neither an id nor an alias.
  // Normalising does not drop separators, as the last check of this test shows.
  EXPECT_EQ(Content::FindMap("area 1"), nullptr);
  EXPECT_EQ(Content::FindSpecies(nullptr), nullptr);
  EXPECT_EQ(Content::NormalizeId("Cover Scent"), "cover_scent");
}

// The lookups answer for the list as it is, however it changed since the
// last one: definitions appended by hand, a list emptied and refilled, a
// shorter one.
TEST_P(ContentRegistry, LookupsFollowTheListAsItChanges) {
  // This is the live registry, so what is pushed here is seen by the next lookup without any call
  // to announce it.
  Content::Registry& r = Content::GetRegistry();
  const char* own = Fernmoor() ? "trex" : "wolf";
  // The lists own their records through unique pointers, so this address stays valid while the
  // list grows, and even while the whole registry is moved away and back. The last checks compare
  // against it.
  Content::SpeciesDef* builtin = Content::FindSpecies(own);
  ASSERT_NE(builtin, nullptr);
  // The returned pointer is a plain view of a record the list owns; it dies with the pop_back that
  // removes it.
  auto add = [&r](const char* id) {
    auto s = std::make_unique<Content::SpeciesDef>();
    s->id = id;
    r.species.push_back(std::move(s));
    return r.species.back().get();
  };
  const Content::SpeciesDef* marsh = add("marsh_beast");
  // This lookup has to come before the list changes again: whatever a lookup remembers now knows
  // marsh_beast, and the steps below check that it is not used once outdated.
  EXPECT_EQ(Content::FindSpecies("Marsh Beast"), marsh);
  auto rifle = std::make_unique<Content::WeaponDef>();
  rifle->id = "long_rifle";
  const Content::WeaponDef* longRifle = rifle.get();
  r.weapons.push_back(std::move(rifle));
  EXPECT_EQ(Content::FindWeapon("Long Rifle"), longRifle);

  // Another list of the same length whose last entry is another, looked
  // for first; then a record made at the freed one's address, as the
  // allocator often gives it (the sanitizers' allocator never does).
  r.species.pop_back();
  Content::SpeciesDef* fen = add("fen_beast");
  EXPECT_EQ(Content::FindSpecies("fen_beast"), fen);
  EXPECT_EQ(Content::FindSpecies("marsh_beast"), nullptr);
  // The record is destroyed and rebuilt in its own memory, so the list keeps its length and its
  // last pointer while the id changes from fen_beast to bog_beast. No lookup may run between these
  // two lines. The list's unique pointer still owns the memory and later frees the new record
  // once.
  fen->~SpeciesDef();
  Content::SpeciesDef* bog = new (fen) Content::SpeciesDef();
  bog->id = "bog_beast";
  EXPECT_EQ(Content::FindSpecies("bog_beast"), bog);
  EXPECT_EQ(Content::FindSpecies("fen_beast"), nullptr);
  // A shorter list.
  r.species.pop_back();
  // The list is back to the game's own species, so an added id must be gone while a built-in one
  // still gives its old address.
  EXPECT_EQ(Content::FindSpecies("fen_beast"), nullptr);
  EXPECT_EQ(Content::FindSpecies(own), builtin);

  // An empty registry, then the old one back.
  Content::Registry kept = std::move(r);
  Content::GetRegistry() = Content::Registry{};
  EXPECT_EQ(Content::FindSpecies(own), nullptr);
  EXPECT_EQ(Content::FindWeapon("pistol"), nullptr);
  Content::GetRegistry() = std::move(kept);
  EXPECT_EQ(Content::FindSpecies(own), builtin);
  EXPECT_EQ(Content::FindWeapon("long_rifle"), longRifle);
}

TEST_P(ContentRegistry, BaseWeaponTypesAndTheNamesABrainMayTake) {
  EXPECT_EQ(Content::BaseWeaponType(34), 34);
  EXPECT_EQ(Content::BaseWeaponType(41), 41);
  EXPECT_EQ(Content::BaseWeaponType(200), 200);  // no weapon has it
  // The copy has to exist before the checks on type 255, since that number belongs to no weapon
  // until one is added.
  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "longbow", "copy": "xbow"})"));
  ASSERT_TRUE(Define(Content::kSpecies, Fernmoor() ? R"({"id": "swift", "copy": "raptor"})"
                                                   : R"({"id": "swift", "copy": "wolf"})"));
  const Content::WeaponDef* longbow = Content::FindWeapon("longbow");
  ASSERT_NE(longbow, nullptr);
  EXPECT_EQ(longbow->type, 255);
  // An added weapon's type leads back to its template's, so 255 gives 3 here. A built-in type, or
  // one that no weapon has, gives itself.
  EXPECT_EQ(Content::BaseWeaponType(255), 3);
  const std::vector<std::string> names = Content::AiNames();
  // The added species was defined above and still must not appear: the count stays that of the
  // built-in species, because a brain can be taken from those alone.
  EXPECT_EQ(names.size(), Fernmoor() ? 25u : 17u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "swift"), 0);
  EXPECT_EQ(names.front(), Fernmoor() ? "moschops" : "pig");
}

TEST_P(ContentRegistry, TheListingOfTheBuiltInDefinitions) {
  const std::string listing = Content::DumpListing();
  const bool fc = Fernmoor();
  EXPECT_EQ(vktest::LinesWith(listing, "species ").size(), fc ? 25u : 17u);
  EXPECT_EQ(vktest::LinesWith(listing, "weapon  ").size(), 8u);
  EXPECT_EQ(vktest::LinesWith(listing, "map     ").size(), fc ? 7u : 5u);
  EXPECT_EQ(vktest::LinesWith(listing, "equip   ").size(), 4u);
  // One line for each definition and no heading: 25 + 8 + 7 + 4 = 44 in Fernmoor, 17 + 8 + 5 + 4 =
  // 34 in the other game. The same count of rows ending in "game" shows that each is marked as
  // built in.
  EXPECT_EQ(vktest::CountOf(listing, "\n"), fc ? 44 : 34);
  EXPECT_EQ(vktest::CountOf(listing, " game\n"), fc ? 44 : 34);

  char row[512];
  std::snprintf(row, sizeof row, "weapon  camera               type  34 slot 6 (camera) button  6 price     0 ammo    0 game\n");
  EXPECT_NE(listing.find(row), std::string::npos) << listing;
  // Prices come from the balance table, so tuning does not break the row. The widths have to be
  // the listing's own, because the search is for the exact text with its padding.
  std::snprintf(row, sizeof row, "weapon  rifle                type   4 slot 4 (rifle) button  4 price %5d ammo %4d game\n",
                static_cast<int>(BalanceManager_GetValue("WEAPON_RIFLE_PRICE")),
                static_cast<int>(BalanceManager_GetValue("WEAPON_RIFLE_AMMO_COST")));
  EXPECT_NE(listing.find(row), std::string::npos) << listing;
  if (fc) {
    std::snprintf(row, sizeof row,
                  "species trex                 type  24 ai trex             file tirex          button   8 price %5d game\n",
                  static_cast<int>(BalanceManager_GetValue("DINO_T_REX_PRICE")));
    EXPECT_NE(listing.find(row), std::string::npos) << listing;
    EXPECT_NE(listing.find("species moschops             type   7 ai moschops         file mosh           button  -1 price     0 game\n"),
              std::string::npos);
  }
  std::snprintf(row, sizeof row, "map     area2                terrain area2      button  1 price %5d game\n",
                static_cast<int>(BalanceManager_GetValue("AREA2_PRICE")));
  EXPECT_NE(listing.find(row), std::string::npos) << listing;
  // The bonus is already in whole percents, so it is printed as it stands and not multiplied by
  // 100.
  std::snprintf(row, sizeof row, "equip   radar                price     0 bonus %4.0f%% sight x1.00 smell x1.00 radar game\n",
                BalanceManager_GetValue("SCORE_BONUS_NO_RADAR"));
  EXPECT_NE(listing.find(row), std::string::npos) << listing;

  // The price scale of the kind applies, rounded; equipment has none.
  Content::GetRegistry().priceScale.species = 2;
  Content::GetRegistry().priceScale.ammo = 0.5f;
  // The definition keeps its price of 35 and the listing shows 35 x 2 = 70. The ammunition goes by
  // its own scale, not the weapons': 5 x 0.5 = 2.5, shown as 3.
  Content::FindSpecies(fc ? "trex" : "wolf")->price = 35;
  Content::FindWeapon("rifle")->ammoPrice = 5;  // 2.5, away from zero
  const std::string scaled = Content::DumpListing();
  EXPECT_NE(scaled.find(fc ? "species trex " : "species wolf "), std::string::npos);
  EXPECT_NE(scaled.find(" price    70 game\n"), std::string::npos) << scaled;
  EXPECT_NE(scaled.find(" ammo    3 game\n"), std::string::npos) << scaled;

  // A long name widens its own row only; an empty registry lists nothing.
  Content::Registry kept = std::move(Content::GetRegistry());
  Content::GetRegistry() = Content::Registry{};
  EXPECT_EQ(Content::DumpListing(), "");
  auto hidden = std::make_unique<Content::EquipmentDef>();
  // Thirty letters overrun the id column of 20, and the row must still keep one space before the
  // next word.
  hidden->id = std::string(30, 'x');
  hidden->radar = true;
  hidden->hidden = true;
  Content::GetRegistry().equipment.push_back(std::move(hidden));
  // The record was made by hand and is not marked as built in, so the row ends in "added", with
  // the hidden mark after it.
  EXPECT_EQ(Content::DumpListing(), "equip   " + std::string(30, 'x') +
                                        " price     0 bonus    0% sight x1.00 smell x1.00 radar added (hidden)\n");
  Content::GetRegistry() = std::move(kept);
}

// Runs each test above once for every game in kGames; Fernmoor() then tells the tests which one is
// loaded.
INSTANTIATE_TEST_SUITE_P(Games, ContentRegistry, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
