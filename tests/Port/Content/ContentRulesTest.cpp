// The rules object: balance values and shortcut keys, score rules, price
// scales, the species limit, the hunt's make-up, sprite files, prices by
// id; the balance accessors; prices, licences and equipment in use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/BalanceManager.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Game/Player.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/ContentFixture.h"
#include "Support/TestSupport.h"

namespace {

using ContentRules = vktest::ContentGame;
using ContentLicences = vktest::ContentGame;

// The rules given as a script gives them; what was written.
std::string CrRules(const std::string& json, bool* ok = nullptr) {
  // The capture has to start before the rules are read, or their log lines would go to the real
  // error output. The log comes first in the result and the error text after it, so a refusal
  // without any log line gives the bare error.
  vktest::StderrCapture capture;
  std::string error;
  const bool read = Content::ReadRules(Content::ParseJson(json), "script", &error);
  if (ok != nullptr) *ok = read;
  return capture.Take() + error;
}

TEST_P(ContentRules, TheSpeciesLimitIsRoundedAndHeld) {
  // The limit is rounded with halves going away from zero, then held to 1 to 10: 2.5 gives 3, 25
  // gives 10, and -2.5 ends at 1. The cases share one registry. The quoted "5" follows a case that
  // already left 1, so it shows that text is not read as a number.
  const std::pair<const char*, int> cases[] = {{"0", 1}, {"25", 10}, {"3.5", 4}, {"2.5", 3}, {"-2.5", 1}, {"\"5\"", 1}};
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    CrRules(std::string(R"({"maxSpecies": )") + value + "}");
    EXPECT_EQ(Content::HuntRules().maxSpecies, expected);
  }
  // The mask tells which parts of the rules were given. Nothing but maxSpecies was, so no other
  // bit may be set.
  EXPECT_EQ(Content::GetRegistry().rulesSet, 0x04);
  bool ok = true;
  // A top-level value that is no object fails as a whole, with an error text and no log line
  // before it.
  EXPECT_EQ(CrRules("[1]", &ok), "rules: not an object");
  EXPECT_FALSE(ok);
}

TEST_P(ContentRules, BalanceValuesShortcutsAndBonuses) {
  const std::string log = CrRules(
      R"({"balance": {"DEFAULT_CREDITS": 20, "RESUPPLIES_COST": 0.1, "MOD_NEW_VALUE": 3, "X": "no"},
          "startCredits": 1000, "relocatePrice": 0.1,
          "score": {"bonus": {"noRadar": 50}, "flyer": 2.5, "combo": 0.25}})");
  // DEFAULT_CREDITS is given twice, as 20 in the balance object and as 1000 by its shortcut key.
  // The shortcut wins.
  EXPECT_EQ(BalanceManager_GetValue("DEFAULT_CREDITS"), 1000);
  EXPECT_EQ(BalanceManager_GetValue("RESUPPLIES_COST"), 0.1);
  // The shortcut goes through a float while a balance entry stays a double. So 0.1 arrives here as
  // the float nearest to it, and comparing with the plain 0.1 of the line above would fail.
  EXPECT_EQ(BalanceManager_GetValue("RELOCATIONS_COST"), static_cast<double>(0.1f));
  EXPECT_EQ(BalanceManager_GetValue("SCORE_BONUS_NO_RADAR"), 50);
  EXPECT_EQ(Content::GetBalance("MOD_NEW_VALUE"), 3.0);
  // "X" was given as text, so it was not taken and reads like an unknown name. A null name gets
  // the same -1.
  EXPECT_EQ(Content::GetBalance("X"), -1.0);
  EXPECT_EQ(Content::GetBalance(nullptr), -1.0);
  // Flyer points are whole numbers, so 2.5 becomes 3; the combo keeps its fraction.
  EXPECT_EQ(Content::FlyerScore(), 3);
  EXPECT_EQ(Content::HuntRules().combo, 0.25f);
  EXPECT_EQ(Content::GetRegistry().rulesSet, 0x01);
  // Five names received a value: the credits, the resupplies, the relocations, the new name and
  // the radar bonus. "X" is not among them.
  EXPECT_EQ(ContentLines(log), std::vector<std::string>{
                                   "script: rules (5 balance values, score x1.00, prices x1.00/1.00/1.00, ammo x1.00)"});

  // Taken after the rules were read, so that it counts the writes below alone: a refused name
  // leaves the revision as it is, and an accepted one raises it by exactly one.
  const int revision = Content::Revision();
  EXPECT_FALSE(Content::SetBalance("", 1));
  EXPECT_FALSE(Content::SetBalance(nullptr, 1));
  EXPECT_EQ(Content::Revision(), revision);
  EXPECT_TRUE(Content::SetBalance("RELOCATIONS_COST", 75));
  EXPECT_EQ(BalanceManager_GetValue("RELOCATIONS_COST"), 75);
  EXPECT_EQ(Content::Revision(), revision + 1);
  // The writes of the record reach the kill scoring's values.
  Content::HuntRules().multiplier = 2;
  EXPECT_EQ(Content::GetRegistry().score.multiplier, 2.0f);
}

TEST_P(ContentRules, PriceScalesAccumulateAndAResetForgetsThem) {
  // Each mod sets a different scale. The species scale of A must survive the reading of B, which
  // does not mention it.
  ModFile("A/mod.json", R"({"games": ["fernmoor", "rimefall"]})");
  ModFile("A/content/rules.json", R"({"priceScale": {"species": 2}})");
  ModFile("B/mod.json", R"({"games": ["fernmoor", "rimefall"]})");
  ModFile("B/content/rules.json", R"({"priceScale": {"weapons": 0.5, "maps": -1}})");
  const std::string log = Reload();
  // A reference into the live registry, not a copy. After the second reload the same name shows
  // the reset values.
  const Content::PriceScale& scale = Content::GetRegistry().priceScale;
  EXPECT_EQ(scale.species, 2.0f);
  EXPECT_EQ(scale.weapons, 0.5f);
  // A negative scale would pay the player for buying: refused, with a line
  // naming the mod, the file and the key.
  EXPECT_EQ(scale.maps, 1.0f);
  EXPECT_EQ(vktest::CountOf(log, "content: B: rules.json: rules: priceScale.maps -1 is outside 0..1000, not taken\n"), 1)
      << log;
  // The record keeps the unscaled price; the scale is applied when the price is asked for.
  // ScalePrice gives the expected number, so both sides round alike.
  const int rifle = Content::FindWeapon("rifle")->price;
  EXPECT_EQ(Content::Price(Content::kWeapon, "rifle"), Content::ScalePrice(rifle, 0.5f));
  // The mod files must be gone before the reload, or it would read the scales again and hide a
  // reset that did not happen.
  std::filesystem::remove_all(Mods());
  Reload();
  EXPECT_EQ(scale.species, 1.0f);
  EXPECT_EQ(scale.weapons, 1.0f);
}

TEST_P(ContentRules, TheHuntsMakeUp) {
  // The steps of this test build on each other through this one live record; a later check may
  // rest on a value set by an earlier call.
  const Content::SpawnRules& hunt = Content::GetRegistry().huntRules;
  CrRules(R"({"hunt": {"bonus": {"count": 12, "spawns": -3}, "ambientCount": [420, 100], "dinoCount": 5}})");
  // The bonus count of 12 is held to 8 and the spawns of -3 to 0. A range given backwards is put
  // in order, [420, 100] becoming 100 to 420, and a single number stands for both ends. Four
  // settings were given, so four bits are set.
  EXPECT_EQ(hunt.bonus.count, 8);
  EXPECT_EQ(hunt.bonus.spawns, 0);
  EXPECT_EQ(hunt.ambientCount, (std::pair<float, float>{100, 420}));
  EXPECT_EQ(hunt.dinoCount, (std::pair<float, float>{5, 5}));
  EXPECT_EQ(hunt.changed, 0x01 | 0x04 | 0x08 | 0x10);
  // Counts beyond what the creature table holds, or below none, are held.
  const std::string log = CrRules(R"({"hunt": {"ambientCount": [-5, 100000], "dinoCount": 2000}})");
  EXPECT_EQ(hunt.ambientCount, (std::pair<float, float>{0, 1024}));
  EXPECT_EQ(hunt.dinoCount, (std::pair<float, float>{1024, 1024}));
  EXPECT_EQ(vktest::CountOf(log, "content: script: hunt.ambientCount -5 to 100000 held to 0 to 1024 (0 to 1024)\n"), 1)
      << log;

  // The name is normalised to "moschops". The entry whose weight is text is dropped alone and does
  // not spoil the rest, and the new list replaces the game's own.
  CrRules(R"({"hunt": {"ambient": {"Moschops": 2, "gallimimus": "x"}, "nearPlayer": 0}})");
  ASSERT_EQ(hunt.ambient.size(), 1u);
  EXPECT_EQ(hunt.ambient[0].id, "moschops");
  EXPECT_EQ(hunt.ambient[0].weight, 2.0f);
  EXPECT_FALSE(hunt.nearPlayer);
  // An empty list is a valid rule and empties the ambient animals; it does not mean "keep what was
  // there".
  CrRules(R"({"hunt": {"ambient": []}})");
  EXPECT_TRUE(hunt.ambient.empty());
  // Noted just before a pool that is not a list. The pool ends up empty, but no further bit may be
  // set for it.
  const int changed = hunt.changed;
  CrRules(R"({"hunt": {"bonus": {"pool": 3}}})");
  EXPECT_TRUE(hunt.bonus.pool.empty());
  EXPECT_EQ(hunt.changed, changed);
  // The names are normalised and keep their order, but are not checked against the species:
  // "big_one" is none, and the pool takes it all the same.
  CrRules(R"({"hunt": {"bonus": {"pool": ["Big One", "trex"]}}})");
  EXPECT_EQ(hunt.bonus.pool, (std::vector<std::string>{"big_one", "trex"}));
  // A hunt that is no object changes nothing: the count is still the 8 from the first call.
  CrRules(R"({"hunt": 7})");
  EXPECT_EQ(hunt.bonus.count, 8);
}

TEST_P(ContentRules, SpritesAndPricesById) {
  // Sprite names add up over several reads, without duplicates and in the order first seen. The
  // second list adds only "c"; its bad entry is refused alone, and the one after it is still
  // taken.
  CrRules(R"({"sprites": ["a", "b", "a"]})");
  const std::string refused = CrRules(R"({"sprites": ["b", "../x", "c"]})");
  EXPECT_EQ(Content::GetRegistry().sprites, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(vktest::CountOf(refused, "content: script: rules.sprites: '../x' refused"), 1) << refused;

  const bool fc = Fernmoor();
  // Prices are looked up with the game's aliases, so "T-Rex", "Rhino" and "crossbow" reach their
  // records. An unknown id costs one log line and does not stop the others.
  const std::string log = CrRules(fc ? R"({"prices": {"species": {"T-Rex": 1200.5, "nessie": 1},
                                                     "maps": {"area2": 99}, "ammo": {"crossbow": 7}}})"
                                     : R"({"prices": {"species": {"Rhino": 1200.5, "nessie": 1},
                                                     "maps": {"area2": 99}, "ammo": {"crossbow": 7}}})");
  const Content::SpeciesDef* s = Content::FindSpecies(fc ? "trex" : "rhinoceros");
  // 1200.5 is rounded to 1201, and the bit checked next marks the price as changed.
  EXPECT_EQ(s->price, 1201);
  EXPECT_TRUE(s->changed & Content::kSpeciesPrice);
  EXPECT_EQ(Content::FindMap("area2")->price, 99);
  // A price set by id is written to the balance table as well, so code that asks either place gets
  // the same number.
  EXPECT_EQ(BalanceManager_GetValue("AREA2_PRICE"), 99);
  EXPECT_EQ(Content::FindWeapon("xbow")->ammoPrice, 7);
  EXPECT_EQ(vktest::CountOf(log, "content: script: rules.prices: no species 'nessie'\n"), 1) << log;
}

TEST_P(ContentRules, AFullBalanceTableTakesNoNewName) {
  BalanceTable& table = BalanceManager_GetTable();
  // The start is read once and each new name adds one entry, so the counter keeps pace with the
  // table and the loop stops exactly when it is full. The number in the name makes each one new; a
  // repeated name would only overwrite its entry.
  for (int i = table.count; i < kBalanceMaxEntries; ++i) BalanceManager_SetValue(("FILL_" + std::to_string(i)).c_str(), i);
  const std::string log = CrRules(R"({"balance": {"MOD_LATE": 1, "DEFAULT_CREDITS": 7}})");
  EXPECT_EQ(vktest::CountOf(log, "content: balance table full, MOD_LATE not added\n"), 1) << log;
  // A full table refuses new names but still takes a value for a name it has, here given after the
  // refused one in the same object.
  EXPECT_EQ(BalanceManager_GetValue("DEFAULT_CREDITS"), 7);
  EXPECT_EQ(table.count, kBalanceMaxEntries);
}

TEST_P(ContentLicences, PricesRoundHalvesAwayFromZero) {
  // 35 x 1.5 = 52.5 gives 53, where rounding to the even number would give 52. On the negative
  // side -1.5 goes to -2, not to -1.
  EXPECT_EQ(Content::ScalePrice(35, 1.5f), 53);
  EXPECT_EQ(Content::ScalePrice(25, 1.5f), 38);
  EXPECT_EQ(Content::ScalePrice(5, 0.5f), 3);
  EXPECT_EQ(Content::ScalePrice(3, 0.5f), 2);
  EXPECT_EQ(Content::ScalePrice(-3, 0.5f), -2);
  EXPECT_EQ(Content::Price(Content::kSpecies, "nothing"), -1);
  // "area1" is a map's id, but 3 is not a kind that has prices, so the answer is the -1 of an
  // unknown item.
  EXPECT_EQ(Content::Price(3, "area1"), -1);
  const int revision = Content::Revision();
  EXPECT_FALSE(Content::SetPrice(Content::kSpecies, "nothing", 5));
  EXPECT_EQ(Content::Revision(), revision);
  const bool fc = Fernmoor();
  // One accepted call writes both the record and the balance entry, yet raises the revision by
  // only one. The refused call before it left the revision alone.
  EXPECT_TRUE(Content::SetPrice(Content::kSpecies, fc ? "t-rex" : "rhino", 500));
  EXPECT_EQ(Content::FindSpecies(fc ? "trex" : "rhinoceros")->price, 500);
  EXPECT_EQ(BalanceManager_GetValue(fc ? "DINO_T_REX_PRICE" : "DINO_RHINOCEROS_PRICE"), 500);
  EXPECT_EQ(Content::Revision(), revision + 1);
  EXPECT_TRUE(Content::SetAmmoPrice("rifle", 9));
  EXPECT_EQ(Content::AmmoPrice("rifle"), 9);
  EXPECT_EQ(Content::AmmoPrice("nothing"), -1);
}

TEST_P(ContentLicences, TheProfileOrTheLicenceSetsAnswer) {
  const bool fc = Fernmoor();
  ProfileManager* profile = ProfileManager::GetInstance();
  // Both stores of licences are emptied first: the checks below need to see which of the two a
  // call writes to, and an entry left over would blur that.
  profile->ResetProfile();
  Content::GetLicences() = Content::Licences{};
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "swift", "copy": ")") + (fc ? "velociraptor" : "wolf") +
                                            R"(", "price": 40})"));
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "lake", "terrain": "area2", "price": 100})"));
  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "long_rifle", "base": "rifle", "price": 10})"));
  // The game's own buttons end at these numbers, and added items take the ones after them: in
  // Fernmoor the new species gets 18 and the new map 7. The border between the two stores runs
  // here.
  const int lastOwnSpecies = fc ? 17 : 14;
  const int lastOwnArea = fc ? 6 : 4;
  EXPECT_EQ(Content::FindSpecies("swift")->menuIndex, lastOwnSpecies + 1);
  EXPECT_EQ(Content::FindMap("lake")->menuIndex, lastOwnArea + 1);

  // The last of the game's own buttons is the profile's.
  const Content::SpeciesDef* own = nullptr;
  for (Content::SpeciesDef* s : Content::SpeciesList()) {
    if (s->menuIndex == lastOwnSpecies && s->hunt) own = s;
  }
  ASSERT_NE(own, nullptr);
  // Button 17 in Fernmoor, 14 in the other game, is still the profile's, so its entry changes and
  // the licence set stays empty.
  Content::SetUnlocked(Content::kSpecies, own->id.c_str(), true);
  EXPECT_EQ(profile->ItemStatus(kProfileSpecies, lastOwnSpecies), 1);
  EXPECT_TRUE(Content::GetLicences().species.empty());
  // The first added one is the licence set's.
  EXPECT_FALSE(Content::IsUnlocked(Content::kSpecies, "swift"));
  Content::SetUnlocked(Content::kSpecies, "swift", true);
  EXPECT_EQ(Content::GetLicences().species, (std::set<std::string>{"swift"}));
  EXPECT_TRUE(Content::IsUnlocked(Content::kSpecies, "swift"));
  // The profile answers for the added button too, although the licence is kept in the set and not
  // in its own entries.
  EXPECT_TRUE(profile->IsDinoUnlocked(lastOwnSpecies + 1));

  // A free item needs no licence; a price makes it locked again.
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "lake", "price": 0})"));
  EXPECT_TRUE(Content::IsUnlocked(Content::kMap, "lake"));
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "lake", "price": 1})"));
  EXPECT_FALSE(Content::IsUnlocked(Content::kMap, "lake"));
  vktest::StderrCapture capture;
  // A licence can also be granted by button number. The second number belongs to no map and must
  // do nothing, so the captured text holds one line.
  Content::GrantLicence(0, lastOwnArea + 1);
  Content::GrantLicence(0, lastOwnArea + 50);
  EXPECT_EQ(capture.Take(), "content: licence map lake\n");
  EXPECT_TRUE(profile->IsAreaUnlocked(lastOwnArea + 1));

  // The crossbow is the profile's weapon entry 3; the added rifle the set's.
  profile->ItemStatus(kProfileWeapon, 3) = 1;
  Content::SetUnlocked(Content::kWeapon, "xbow", false);
  // The raw word is read to show the place in the saved table: the weapons begin at 25 = 18
  // species buttons + 7 maps in Fernmoor, at 20 = 15 + 5 in the other game.
  EXPECT_EQ(profile->itemsStatus.words[(fc ? 25 : 20) + 3], 0);
  Content::SetUnlocked(Content::kWeapon, "long_rifle", true);
  EXPECT_TRUE(Content::IsUnlocked(Content::kWeapon, "long_rifle"));
  Content::SetUnlocked(Content::kWeapon, "long_rifle", false);
  // Taking a licence away removes the id from the set; no entry marked "locked" stays behind.
  EXPECT_TRUE(Content::GetLicences().weapons.empty());
  // A species without a button changes nothing.
  const int revision = Content::Revision();
  Content::SetUnlocked(Content::kSpecies, fc ? "moschops" : "pig", true);
  EXPECT_EQ(Content::Revision(), revision);

  // A copy takes its template's rank; one without a rank has the first.
  Content::SpeciesDef* swift = Content::FindSpecies("swift");
  EXPECT_EQ(Content::TrophyPriority(swift->type), Content::FindSpecies(fc ? "velociraptor" : "wolf")->trophyPriority);
  swift->trophyPriority = -1;
  // Three answers are kept apart: a rank as it is, 0 for a species whose rank is negative, and -1
  // for a type that no species has.
  EXPECT_EQ(Content::TrophyPriority(swift->type), 0);
  EXPECT_EQ(Content::TrophyPriority(200), -1);
}

TEST_P(ContentLicences, EquipmentInUseAndTheSenses) {
  Menu* menu = Menu::GetInstance();
  Game* game = Game::GetInstance();
  Player hunter;
  Player* before = game->player;
  // The game now points at a local object, so the old pointer has to be put back before this test
  // ends; otherwise the game would keep the address of a dead one.
  game->player = &hunter;
  menu->observer = false;
  menu->camouflage = true;
  menu->coverScent = false;
  hunter.camouflage = 1;

  // Nothing customised: the game's own logic.
  float sight = 1.5f, smell = 1.0f;
  Content::ApplyEquipmentSenses(sight, smell);
  EXPECT_EQ(sight, 1.5f);
  // The camouflage is switched on in the menu, but the built-in equipment has no price, so the sum
  // is 0.
  EXPECT_EQ(Content::EquipmentPriceTotal(), 0);
  EXPECT_EQ(Content::AddedScoreBonus(), 0.0f);

  ASSERT_TRUE(Content::ReadEquipmentList(
      Content::ParseJson(R"([{"id": "camouflage", "sight": 2, "price": 30},
                             {"id": "a", "sight": 1.2, "price": 5, "scoreBonus": 10, "default": true},
                             {"id": "b", "sight": 1.5, "smell": 0.5, "price": -4, "scoreBonus": 5, "default": true},
                             {"id": "c", "price": 100, "hidden": true, "default": true}])"),
      "m", nullptr));
  // Switched on: camouflage (its menu switch), a and b; c is hidden; b's
  // negative price is left out.
  EXPECT_EQ(Content::EquipmentPriceTotal(), 35);
  EXPECT_EQ(Content::EquipmentPrice(), 35);
  // An observer pays for no equipment, whatever is switched on.
  menu->observer = true;
  EXPECT_EQ(Content::EquipmentPriceTotal(), 0);
  menu->observer = false;

  // The added items that are switched on are marked as taken into the hunt, which the senses and
  // the score bonus below go by. The camouflage is built in, is left unmarked and goes by the
  // hunter's own flag.
  for (Content::EquipmentDef* e : Content::EquipmentList()) e->inHunt = !e->builtin && Content::IsEquipped(e);
  sight = 1.5f;
  smell = 1.0f;
  Content::ApplyEquipmentSenses(sight, smell);
  // The camouflage's new 2 takes the place of the incoming 1.5 and is not multiplied with it: 2 x
  // 1.2 x 1.5 = 3.6, where the last 1.5 belongs to b. Smell is changed by b alone.
  EXPECT_FLOAT_EQ(sight, 2.0f * 1.2f * 1.5f);
  EXPECT_FLOAT_EQ(smell, 0.5f);
  // The bonuses are given in percent and returned as a fraction: 10 from a and 5 from b make 0.15.
  // The camouflage's own bonus is not part of this sum.
  EXPECT_FLOAT_EQ(Content::AddedScoreBonus(), 0.15f);
  // Camouflage off on the hunter: its set sight does not act.
  hunter.camouflage = 0;
  // Without the camouflage the incoming sight is a plain 1, and a and b still act: 1.2 x 1.5 =
  // 1.8.
  sight = 1.0f;
  smell = 1.0f;
  Content::ApplyEquipmentSenses(sight, smell);
  EXPECT_FLOAT_EQ(sight, 1.2f * 1.5f);
  game->player = before;
}

// Both suite names stand for the same fixture, but each needs its own line here for its tests to
// run with the games.
INSTANTIATE_TEST_SUITE_P(Games, ContentRules, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
INSTANTIATE_TEST_SUITE_P(Games, ContentLicences, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
