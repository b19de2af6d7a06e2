// A mod's numbers that the game cannot hold, both games: each refused
// with a line that names the mod, the file, the definition and the key,
// the value before it kept; a new profile starts, and the hunt menu's
// texts are built, with what was kept. Rules at the ends of their ranges
// and beyond them, a kill and the hunt's pay: the save read back holds
// credits within their bound.
#include <gtest/gtest.h>

#include <string>

#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Game/Player.h"
#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/ContentFixture.h"
#include "Port/Content/Definitions.h"
#include "Port/Data/Numbers.h"
#include "Support/TestSupport.h"

namespace {

using ContentNumbers = vktest::ContentGame;

// Each bad member is refused on its own: the rest of its file is still read, and the log must hold
// one line for each refusal.
TEST_P(ContentNumbers, OutsideTheirRangesTheyAreRefusedByMemberAndTheGamesValuesStay) {
  const std::string huntable = Fernmoor() ? "trex" : "bear";
  // Read before Reload, so that they are the values in force without the mod.
  const double credits = BalanceManager_GetValue("DEFAULT_CREDITS");
  const double resupply = BalanceManager_GetValue("RESUPPLIES_COST");
  // Whole copies and not pointers, because Reload may replace the definitions they come from.
  const Content::SpeciesDef before = *Content::FindSpecies(huntable.c_str());
  const Content::WeaponDef rifle = *Content::FindWeapon("rifle");
  ModFile("big/mod.json", R"({"games": ["fernmoor", "rimefall"]})");
  // Two kinds of refusal are mixed here. A number like 3e9 or -1000 is usable but outside the
  // key's range, and the line gives that range. 1e39 is past the largest float, about 3.4e38, so
  // it is reported as not usable, with no range.
  ModFile("big/content/rules.json", R"({
    "startCredits": 3e9, "resupplyPrice": -1000, "relocatePrice": 2e9, "runSpeed": 1e39,
    "score": {"multiplier": 1e39, "unlicensed": -1, "combo": 1e5, "flyer": 3e9, "bonus": {"noRadar": 1e39}},
    "priceScale": {"ammo": 1e39, "species": -2, "maps": 1001},
    "balance": {"DEFAULT_CREDITS": -3, "X_SPEED": 1e300, "SCORE_BONUS_CAMOUFLAGE": -101},
    "prices": {"species": {")" + huntable + R"(": -5}, "weapons": {"rifle": 1e10}}
  })");
  // Only the upper end of the scale pair is bad. The check of scaleMin further down shows that the
  // good lower end, 1, isn't taken alone.
  ModFile("big/content/species/odd.json", R"([{"id": ")" + huntable +
                                              R"(", "health": 1e300, "mass": -1e300, "score": 1e39, "price": -5,
                                               "sight": 0, "scale": [1, 1e39]}])");
  ModFile("big/content/weapons/odd.json", R"({"id": "rifle", "power": -1, "rate": 0, "ammoPrice": 3e9, "aimFov": 180})");
  // The flare is a new item, so there is no earlier value to fall back on. The refused bonus and
  // price leave the definition's defaults, both 0, and the item itself is still added.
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
  // Exactly one, so a member that is read twice or reported by two checks fails as well as one
  // that is passed over.
  for (const char* line : lines) EXPECT_EQ(vktest::CountOf(log, line), 1) << line << log;
  // These lines carry the species' id, which differs between the two games, so they are put
  // together here and not listed above.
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
  // The score and price scales are compared with fixed numbers, as these are the defaults of the
  // rules and not values taken from the game.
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
  // Dereferencing relies on the item having been added in spite of its two refused members.
  const Content::EquipmentDef& flare = *Content::FindEquipment("flare");
  EXPECT_EQ(flare.scoreBonus, 0);
  EXPECT_EQ(flare.price, 0);

  // A new profile starts with the credits kept; the hunt menu's texts are
  // built with the bonus kept.
  ProfileManager* profile = ProfileManager::GetInstance();
  // ResetProfile overwrites the shared profile, so it is copied first and put back as soon as the
  // score is checked.
  const PlayerProfile saved = profile->playerProfile;
  profile->ResetProfile();
  EXPECT_EQ(profile->playerProfile.score, static_cast<int>(credits));
  profile->playerProfile = saved;
  Content::EquipmentInfoTexts();
  // The description ends after the bonus: with the price at 0 no price paragraph is added.
  EXPECT_EQ(Menu::GetInstance()->weaponTexts.at(flare.menuCode).description, "+0% score");
}

// Every score rule at the top of its range (a kill's points far past
// 2^31), the start credits at the bound and the values beyond their
// ranges beside them: a new player, two kills of an unlicensed trophy
// through the game's kill, the hunt paid and saved, the save read back.
TEST_P(ContentNumbers, RulesAtTheirEndsAKillAndTheSaveReadBackKeepTheCreditsWithinTheirBound) {
  const std::string huntable = Fernmoor() ? "trex" : "bear";
  ModFile("big/mod.json", R"({"games": ["fernmoor", "rimefall"]})");
  // startCredits is at its bound while balance.DEFAULT_CREDITS is beyond it. The refused 3e9 must
  // not disturb the start credits, which are checked after ResetProfile.
  ModFile("big/content/rules.json", R"({
    "startCredits": 999999999,
    "score": {"multiplier": 1000, "unlicensed": 1000, "combo": 1000, "bonus": {"noRadar": 3e9}},
    "balance": {"DEFAULT_CREDITS": 3e9, "SCORE_BONUS_NO_RADAR": 10000, "SCORE_BONUS_CAMOUFLAGE": 10000,
                "SCORE_BONUS_COVER_SCENT": 1e39, "SCORE_BONUS_TRANQUILIZER": -1e300}
  })");
  // The multiplier alone takes one creature to 1000000 * 1000 = 1000000000 points, already one
  // more than the bound of 999999999. The other factors only take it further, so each kill has to
  // be cut down to the bound.
  ModFile("big/content/species/big.json", R"([{"id": ")" + huntable + R"(", "score": 1000000}])");
  const std::string log = Reload();
  for (const char* line : {"content: big: rules.json: rules: balance.DEFAULT_CREDITS 3000000000 is outside 0..999999999, "
                           "not taken\n",
                           "content: big: rules.json: rules: balance.SCORE_BONUS_COVER_SCENT 1e+39 is not a usable "
                           "number, not taken\n",
                           "content: big: rules.json: rules: balance.SCORE_BONUS_TRANQUILIZER -1e+300 is not a usable "
                           "number, not taken\n"}) {
    EXPECT_EQ(vktest::CountOf(log, line), 1) << line << log;
  }
  // If the large rules had not been taken, the kills below would earn ordinary points and the
  // bound would never be tried, so the test stops here.
  ASSERT_EQ(Content::HuntRules().multiplier, 1000.0f) << log;
  ASSERT_EQ(BalanceManager_GetValue("SCORE_BONUS_NO_RADAR"), 10000) << log;

  vktest::UserDataFolder saves;
  SaveGameManager* manager = SaveGameManager::GetInstance();
  ProfileManager* profile = ProfileManager::GetInstance();
  // The test changes the profile several times, by a reset, the pay and a load. This copy puts it
  // back at the end.
  const PlayerProfile kept = profile->playerProfile;
  vktest::StderrCapture quiet;
  // As at a start: the (missing) save read, a new player.
  manager->LoadGame();
  profile->ResetProfile();
  // From here on the player owns as much as a profile can hold, so whatever the hunt pays would go
  // over the bound.
  ASSERT_EQ(profile->playerProfile.score, Data::kMostCredits);

  // A hunt of one hunter without radar, camouflaged, and two creatures of
  // the species, not licensed.
  CharactersManager* cm = CharactersManager::GetInstance();
  Game* game = Game::GetInstance();
  // The hunter lives on this function's stack. The game holds only a pointer to it, which is
  // cleared before the function returns.
  Player hunter;
  hunter.health = 128;
  hunter.radar = 0;
  hunter.camouflage = 1;
  game->player = &hunter;
  game->ResetHuntResults();
  game->resultsPaid = false;
  cm->InitCharacterInfos();
  const int type = Content::FindSpecies(huntable.c_str())->type;
  // Applied after the table is set up, so that this species' entry carries the mod's score. The
  // next check makes sure of it before any kill counts on it.
  Content::ApplySpeciesInfo(type);
  ASSERT_EQ(cm->m_characterInfos[type].score, 1000000.0f);
  // An empty licence list makes both kills unlicensed, which brings the unlicensed factor into the
  // points.
  cm->m_licensedSpeciesCount = 0;
  cm->m_charactersCount = 2;
  for (int i = 0; i < 2; ++i) {
    Character& c = cm->m_characters[i];
    // Starts from a blank record, so that nothing an earlier test left in the slot takes part in
    // the kill.
    c = Character{};
    c.cType = type;
    c.inUse = true;
    c.scale = 1;
    c.health = 100;
  }
  // The first kill already fills the credits to the bound. The second shows that adding to a full
  // sum neither passes the bound nor wraps round to a negative number.
  for (int i = 0; i < 2; ++i) {
    cm->KillCharacter(i);
    EXPECT_EQ(game->credits, Data::kMostCredits) << i;
    EXPECT_EQ(game->huntTrophies[i].score, Data::kMostCredits) << i;
  }
  // The profile and the hunt's credits are both at the bound. Their plain sum would be 1999999998,
  // which still fits an int, so it takes a cut and not an overflow check to hold it.
  game->FinishHunt(true);
  EXPECT_EQ(profile->playerProfile.score, Data::kMostCredits);

  // What the file holds, read into a profile that held something else.
  profile->playerProfile.score = 5;
  ASSERT_EQ(manager->LoadGame(), SaveGameManager::Loaded);
  EXPECT_EQ(profile->playerProfile.score, Data::kMostCredits);
  int trophies = 0;
  for (const TrophyItem& t : profile->playerProfile.trophies) {
    // A negative ctype marks a slot without a trophy, whose score says nothing.
    if (t.ctype < 0) continue;
    ++trophies;
    EXPECT_TRUE(t.score >= 0 && t.score <= Data::kMostCredits) << t.score;
  }
  // The loop's checks would pass on an empty list, so at least one trophy must have come back from
  // the file.
  EXPECT_GE(trophies, 1);

  // The pointer goes first because the hunter ends with this function. The results, the creature
  // count and the profile follow, so that the next test finds no trace of this hunt.
  game->player = nullptr;
  game->ResetHuntResults();
  cm->m_charactersCount = 0;
  profile->playerProfile = kept;
}

INSTANTIATE_TEST_SUITE_P(Games, ContentNumbers, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
