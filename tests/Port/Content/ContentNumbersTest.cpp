// A mod's numbers that the game cannot hold, both games: each refused
// with a line that names the mod, the file, the definition and the key,
// the value before it kept; a new profile starts, and the hunt menu's
// texts are built, with what was kept.
#include <gtest/gtest.h>

#include <string>

#include "Game/BalanceManager.h"
#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/ContentFixture.h"
#include "Support/TestSupport.h"

namespace {

using ContentNumbers = vktest::ContentGame;

TEST_P(ContentNumbers, OutsideTheirRangesTheyAreRefusedByMemberAndTheGamesValuesStay) {
  const std::string huntable = Fernmoor() ? "trex" : "bear";
  const double credits = BalanceManager_GetValue("DEFAULT_CREDITS");
  const double resupply = BalanceManager_GetValue("RESUPPLIES_COST");
  const Content::SpeciesDef before = *Content::FindSpecies(huntable.c_str());
  const Content::WeaponDef rifle = *Content::FindWeapon("rifle");
  ModFile("big/mod.json", R"({"games": ["fernmoor", "rimefall"]})");
  ModFile("big/content/rules.json", R"({
    "startCredits": 3e9, "resupplyPrice": -1000, "relocatePrice": 2e9, "runSpeed": 1e39,
    "score": {"multiplier": 1e39, "unlicensed": -1, "combo": 1e5, "flyer": 3e9, "bonus": {"noRadar": 1e39}},
    "priceScale": {"ammo": 1e39, "species": -2, "maps": 1001},
    "balance": {"DEFAULT_CREDITS": -3, "X_SPEED": 1e300, "SCORE_BONUS_CAMOUFLAGE": -101},
    "prices": {"species": {")" + huntable + R"(": -5}, "weapons": {"rifle": 1e10}}
  })");
  ModFile("big/content/species/odd.json", R"([{"id": ")" + huntable +
                                              R"(", "health": 1e300, "mass": -1e300, "score": 1e39, "price": -5,
                                               "sight": 0, "scale": [1, 1e39]}])");
  ModFile("big/content/weapons/odd.json", R"({"id": "rifle", "power": -1, "rate": 0, "ammoPrice": 3e9, "aimFov": 180})");
  ModFile("big/content/equipment/flare.json",
          R"({"id": "flare", "name": "Flare", "info": "+%d% score", "scoreBonus": 1e39, "price": -1})");
  const std::string log = Reload();
  const char* const lines[] = {
      "content: big: rules.json: rules: startCredits 3000000000 is outside 0..999999999, not taken\n",
      "content: big: rules.json: rules: resupplyPrice -1000 is outside 0..999999999, not taken\n",
      "content: big: rules.json: rules: relocatePrice 2000000000 is outside 0..999999999, not taken\n",
      "content: big: rules.json: rules: runSpeed 1e+39 is not a usable number, not taken\n",
      "content: big: rules.json: rules: score.multiplier 1e+39 is not a usable number, not taken\n",
      "content: big: rules.json: rules: score.unlicensed -1 is outside 0..1000, not taken\n",
      "content: big: rules.json: rules: score.combo 100000 is outside 0..1000, not taken\n",
      "content: big: rules.json: rules: score.flyer 3000000000 is outside 0..999999999, not taken\n",
      "content: big: rules.json: rules: score.bonus.noRadar 1e+39 is not a usable number, not taken\n",
      "content: big: rules.json: rules: priceScale.ammo 1e+39 is not a usable number, not taken\n",
      "content: big: rules.json: rules: priceScale.species -2 is outside 0..1000, not taken\n",
      "content: big: rules.json: rules: priceScale.maps 1001 is outside 0..1000, not taken\n",
      "content: big: rules.json: rules: balance.DEFAULT_CREDITS -3 is outside 0..999999999, not taken\n",
      "content: big: rules.json: rules: balance.X_SPEED 1e+300 is not a usable number, not taken\n",
      "content: big: rules.json: rules: balance.SCORE_BONUS_CAMOUFLAGE -101 is outside -100..10000, not taken\n",
      "content: big: rules.json: rules: prices.weapons.rifle 10000000000 is outside 0..999999999, not taken\n",
      "content: big: weapons/odd.json: weapon rifle: power -1 is outside 0.., not taken\n",
      "content: big: weapons/odd.json: weapon rifle: rate 0 is outside 0.001.., not taken\n",
      "content: big: weapons/odd.json: weapon rifle: ammoPrice 3000000000 is outside 0..999999999, not taken\n",
      "content: big: weapons/odd.json: weapon rifle: aimFov 180 is outside 1..170, not taken\n",
      "content: big: equipment/flare.json: equipment flare: price -1 is outside 0..999999999, not taken\n",
      "content: big: equipment/flare.json: equipment flare: scoreBonus 1e+39 is not a usable number, not taken\n",
  };
  for (const char* line : lines) EXPECT_EQ(vktest::CountOf(log, line), 1) << line << log;
  const std::string species = "content: big: species/odd.json: species " + huntable + ": ";
  for (const std::string& line : {species + "health 1e+300 is not a usable number, not taken\n",
                                  species + "mass -1e+300 is not a usable number, not taken\n",
                                  species + "score 1e+39 is not a usable number, not taken\n",
                                  species + "price -5 is outside 0..999999999, not taken\n",
                                  species + "sight 0 is outside 0.01.., not taken\n",
                                  species + "scale 1e+39 is not a usable number, not taken\n",
                                  "content: big: rules.json: rules: prices.species." + huntable +
                                      " -5 is outside 0..999999999, not taken\n"}) {
    EXPECT_EQ(vktest::CountOf(log, line), 1) << line << log;
  }

  // What the game had stays.
  EXPECT_EQ(BalanceManager_GetValue("DEFAULT_CREDITS"), credits);
  EXPECT_EQ(BalanceManager_GetValue("RESUPPLIES_COST"), resupply);
  const Content::Registry& r = Content::GetRegistry();
  EXPECT_EQ(r.score.multiplier, 1.0f);
  EXPECT_EQ(r.score.unlicensed, 0.5f);
  EXPECT_EQ(r.priceScale.ammo, 1.0f);
  EXPECT_EQ(r.priceScale.species, 1.0f);
  const Content::SpeciesDef& after = *Content::FindSpecies(huntable.c_str());
  EXPECT_EQ(after.health, before.health);
  EXPECT_EQ(after.mass, before.mass);
  EXPECT_EQ(after.score, before.score);
  EXPECT_EQ(after.price, before.price);
  EXPECT_EQ(after.scaleMin, before.scaleMin);
  EXPECT_EQ(Content::FindWeapon("rifle")->power, rifle.power);
  EXPECT_EQ(Content::FindWeapon("rifle")->ammoPrice, rifle.ammoPrice);
  const Content::EquipmentDef& flare = *Content::FindEquipment("flare");
  EXPECT_EQ(flare.scoreBonus, 0);
  EXPECT_EQ(flare.price, 0);

  // A new profile starts with the credits kept; the hunt menu's texts are
  // built with the bonus kept.
  ProfileManager* profile = ProfileManager::GetInstance();
  const PlayerProfile saved = profile->playerProfile;
  profile->ResetProfile();
  EXPECT_EQ(profile->playerProfile.score, static_cast<int>(credits));
  profile->playerProfile = saved;
  Content::EquipmentInfoTexts();
  EXPECT_EQ(Menu::GetInstance()->weaponTexts.at(flare.menuCode).description, "+0% score");
}

INSTANTIATE_TEST_SUITE_P(Games, ContentNumbers, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
