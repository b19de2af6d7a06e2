// The creatures placed by the content rules on a flat hand-made map, over
// several seeds and checked as invariants: bonus species first, weighted
// draws with skip chances and groups, the near-hunter draw, residents,
// Rimefall's night, a full table, the new-player help and the weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Core/Random.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Game/Player.h"
#include "Game/ProfileManager.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Content/Content.h"
#include "Port/Content/ContentFixture.h"
#include "Support/TestSupport.h"

namespace {

// The figures start at -1, which no real count can be. If Place can't find its one summary line it
// returns them as they are, and a test that expects 0 still fails.
struct CpSummary {
  int added = -1, ambient = -1, residents = -1, hunt = -1;
};

// Each test sets rules and licences, then calls Place, which runs the placement and compares its
// printed summary with the creature table. The terrain, game and managers are singletons, so
// set-up and tear-down both clear what a hunt leaves there.
class ContentPlacement : public vktest::ContentGame {
 protected:
  void SetUp() override {
    vktest::ContentGame::SetUp();
    if (IsSkipped()) return;
    Terrain& t = *Terrain::GetInstance();
    // One height everywhere, with no cell flags, objects or water, so the ground gives no reason
    // to turn a spot down and the counts depend on the rules alone.
    std::fill(std::begin(t.m_heightMap), std::end(t.m_heightMap), std::uint8_t{10});
    std::fill(std::begin(t.m_cellFlags), std::end(t.m_cellFlags), std::uint8_t{0});
    std::fill(std::begin(t.m_objectMap), std::end(t.m_objectMap), std::uint8_t{255});
    std::fill(std::begin(t.m_waterFogMap), std::end(t.m_waterFogMap), std::uint8_t{0});
    t.m_objects.clear();
    t.m_waters[0].level = 0;
    t.m_timeOfDay = 1;
    std::fill(BrainRemapTable(), BrainRemapTable() + kBrainRemapSize, 0);
    // Well inside the map: the spot 2500 units in front of the hunter, used by the new-player
    // help, stays on it for every yaw the tests use here.
    hunter_.x = 131072;
    hunter_.z = -131072;
    hunter_.y = 640;
    Game::GetInstance()->player = &hunter_;
    g_survivalMode = false;
    g_selectedArea = -1;
    g_huntSpeciesCount = 0;
    cm().m_charactersCount = 0;
    cm().m_licensedSpeciesCount = 0;
    ProfileManager::GetInstance()->playerProfile.score = 1000;  // no new-player help unless a test asks
    Content::ReleaseHunt();
    for (int t : Types()) {
      CharacterInfo& info = cm().m_characterInfos[t];
      info.modelIndex = 100000;  // usable; never drawn or released here
      info.aniCount = 1;
      info.flags = 0;
    }
  }
  void TearDown() override {
    // The made-up model index is taken back before ReleaseHunt, so that it can't be mistaken for a
    // loaded model that needs releasing.
    for (int t : Types()) {
      cm().m_characterInfos[t].modelIndex = -1;
      cm().m_characterInfos[t].aniCount = 0;
    }
    Content::ReleaseHunt();
    cm().m_charactersCount = 0;
    cm().m_licensedSpeciesCount = 0;
    // The player is a member of the fixture, which is destroyed after the test, while the game
    // lives on.
    Game::GetInstance()->player = nullptr;
    std::fill(std::begin(Terrain::GetInstance()->m_heightMap), std::end(Terrain::GetInstance()->m_heightMap),
              std::uint8_t{0});
    vktest::ContentGame::TearDown();
  }
  static CharactersManager& cm() { return *CharactersManager::GetInstance(); }
  int First() const { return Fernmoor() ? 16 : 116; }
  // Three hunt species and the build's ambient species, all usable.
  std::vector<int> Types() const {
    // Three neighbouring hunt types, so that a test can have two bonus species and a separate
    // licensed one, followed by the ambient types of the running game.
    std::vector<int> t{First(), First() + 1, First() + 2};
    for (int a : Fernmoor() ? std::vector<int>{7, 8, 9, 10, 11} : std::vector<int>{107, 108}) t.push_back(a);
    return t;
  }
  std::string Id(int type) const { return Content::SpeciesByType(type)->id; }
  static bool Rules(const std::string& json) {
    std::string error;
    return Content::ReadRules(Content::ParseJson(json, &error), "test", &error);
  }
  static void License(const std::vector<int>& types) {
    // The count goes back to 0 first, so a call replaces the earlier licences and doesn't add to
    // them.
    cm().m_licensedSpeciesCount = 0;
    for (int t : types) cm().m_licensedSpecies[cm().m_licensedSpeciesCount++] = t;
  }
  // Set-up and placement; the summary's figures, checked against the table.
  CpSummary Place() {
    // The summary is written only to the error stream, so the capture has to be open before set-up
    // and placement run.
    vktest::StderrCapture capture;
    Content::SetUpHunt();
    const bool placed = Content::PlaceCreatures();
    const std::string log = capture.Take();
    placementLog = log;
    CpSummary s;
    const std::vector<std::string> lines = vktest::LinesWith(log, "content: placed ");
    EXPECT_TRUE(placed);
    // No line, or more than one, leaves no figures to trust. The failure shows the whole log and
    // the summary goes back with its -1s.
    if (lines.size() != 1) {
      ADD_FAILURE() << log;
      return s;
    }
    // The scan reads at most 63 characters of the map's name, which leaves one for the ending
    // zero, and stops at the closing bracket.
    char map[64] = {};
    EXPECT_EQ(std::sscanf(lines[0].c_str(), "%d creatures: %d ambient, %d residents, %d of the hunt's species (map %63[^)]",
                          &s.added, &s.ambient, &s.residents, &s.hunt, map),
              5)
        << lines[0];
    EXPECT_EQ(s.added, cm().m_charactersCount);
    // The listed counts by type are the table's.
    std::string text;
    // The map walks the types in ascending order, so the summary has to list them in that order
    // too for the text to match.
    for (const auto& [type, count] : ByType()) {
      text += (text.empty() ? "" : ", ") + Id(type) + " " + std::to_string(count);
    }
    EXPECT_NE(lines[0].find("): " + text), std::string::npos) << lines[0];
    return s;
  }
  std::string placementLog;  // the last placement's error stream
  static std::map<int, int> ByType() {
    std::map<int, int> counts;
    for (int i = 0; i < cm().m_charactersCount; ++i) ++counts[cm().m_characters[i].cType];
    return counts;
  }
  float Distance(int index) const {
    // Measured on the ground plane only; the height plays no part.
    const Character& c = cm().m_characters[index];
    return std::hypot(c.pos.x - hunter_.x, c.pos.z - hunter_.z);
  }

  Player hunter_;
};

TEST_P(ContentPlacement, WithoutModSettingsTheGamePlacesItself) {
  License({First()});
  // Called directly, as Place expects the placement to be carried out. Here the false answer means
  // that nothing was placed and the game's own placement has to run.
  EXPECT_FALSE(Content::PlaceCreatures());
  EXPECT_EQ(cm().m_charactersCount, 0);
}

TEST_P(ContentPlacement, BonusSpeciesFirstThenTheNearHunterDraw) {
  const int a = First(), b = First() + 1, l = First() + 2;
  struct Case {
    // The bonus rule asks for 2 species with 2 spawns each, so 4 places. A count of 5 leaves one
    // for the licensed species, while 3 ends in the middle of the second bonus species.
    int dinos;
    bool near;
  } cases[] = {{5, true}, {5, false}, {3, true}};
  for (const Case& c : cases) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE("dinoCount " + std::to_string(c.dinos) + " near " + std::to_string(c.near) + " seed " +
                   std::to_string(seed));
      Random_Seed(seed);
      // The table is a shared one and still holds the creatures of the previous seed, which would
      // otherwise be counted again.
      cm().m_charactersCount = 0;
      ASSERT_TRUE(Rules(R"({"hunt": {"ambientCount": [0, 0], "dinoCount": [)" + std::to_string(c.dinos) + ", " +
                        std::to_string(c.dinos) + R"(], "nearPlayer": )" + (c.near ? "true" : "false") +
                        R"(, "bonus": {"count": 2, "spawns": 2, "pool": [")" + Id(a) + R"(", ")" + Id(b) + R"("]}}})"));
      License({l});
      const CpSummary s = Place();
      const std::vector<int>& bonus = Content::BonusSpecies();
      ASSERT_EQ(bonus.size(), 2u);
      // Two of the first bonus species, then the second's; the weighted
      // draw comes last and only when the count leaves room.
      std::vector<int> order;
      for (int i = 0; i < cm().m_charactersCount; ++i) order.push_back(cm().m_characters[i].cType);
      // Which pool species comes first depends on the seed, so the expected order is built from
      // the list the placement reports and not from a and b.
      std::vector<int> expected{bonus[0], bonus[0], bonus[1]};
      if (c.dinos == 5) expected.insert(expected.end(), {bonus[1], l});
      EXPECT_EQ(order, expected);
      EXPECT_EQ(s.hunt, c.dinos);
      EXPECT_EQ(s.ambient, 0);
      if (c.dinos == 5) {
        // Index 4 is the fifth creature, the only one from the weighted draw. Its distance is
        // limited only with nearPlayer on and for a species without flag 2.
        const float d = Distance(4);
        if (c.near && (cm().m_characterInfos[l].flags & 2) == 0) {
          EXPECT_LE(d, 18433.0f);
        }
      }
    }
  }
}

TEST_P(ContentPlacement, SkipChancesAndGroups) {
  const int l = First();
  struct Case {
    // The text is put into the species' JSON as it stands. Ten draws of groups of 3 to 5 give
    // between 30 and 50 creatures. The third case shows that the near-hunter draw ignores the skip
    // chance, the second that it does respect a group chance of 0.
    const char* species;  // the licensed species' spawn settings
    bool near;
    int minCreatures, maxCreatures;
  } cases[] = {
      {R"("group": [3, 5], "groupChance": 1.0)", false, 30, 50},  // ten draws, every one a group
      {R"("group": [3, 5], "groupChance": 0)", true, 0, 0},       // never a group, never placed
      {R"("skipChance": 1.0)", true, 1, 1},                       // only the near-hunter draw
      {R"("skipChance": 1.0)", false, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Define(Content::kSpecies, R"({"id": ")" + Id(l) + R"(", )" + c.species + "}"));
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(c.species) + " seed " + std::to_string(seed));
      Random_Seed(seed);
      cm().m_charactersCount = 0;
      ASSERT_TRUE(Rules(std::string(R"({"hunt": {"ambientCount": [0, 0], "dinoCount": [10, 10], "nearPlayer": )") +
                        (c.near ? "true" : "false") + R"(, "bonus": {"count": 0}}})"));
      License({l});
      const CpSummary s = Place();
      // Looking up a type that was never placed gives 0, which is what the empty cases need.
      const int placed = ByType()[l];
      EXPECT_GE(placed, c.minCreatures);
      EXPECT_LE(placed, c.maxCreatures);
      EXPECT_EQ(s.hunt, placed);
    }
    // Back to the game's values for the next case.
    ASSERT_TRUE(Define(Content::kSpecies, R"({"id": ")" + Id(l) +
                                              R"(", "group": [1, 1], "groupChance": 1, "skipChance": 0})"));
  }
}

TEST_P(ContentPlacement, ResidentsRoundHalvesAwayAndCountGroups) {
  const int r = First() + 1;
  ASSERT_TRUE(Define(Content::kSpecies, R"({"id": ")" + Id(r) + R"(", "group": [4, 6]})"));
  // Both ends of the count are 2.5, so no draw is involved and the result rests on the rounding
  // alone.
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "herd_lake", "terrain": "area2", "species": [{"id": ")" + Id(r) +
                                        R"(", "count": [2.5, 2.5]}], "hunt": {"ambientCount": [0, 0], "bonus": {"count": 0}}})"));
  Content::GetRegistry().currentMap = "herd_lake";
  const CpSummary s = Place();
  // Residents are counted in groups while the table holds single creatures. 2.5 becomes 3 groups,
  // and each has 4 members, the lower end of 4 to 6, which makes 12.
  EXPECT_EQ(s.residents, 3);
  EXPECT_EQ(ByType()[r], 12);
}

TEST_P(ContentPlacement, NightHalvesRimefallsDefaultAmbientCount) {
  // Only the default range is halved: 370 to 420 becomes 185 to 210. The last case writes out the
  // same range in its rules and keeps it at night, so a given count is taken as it stands.
  struct Case {
    const char* rules;
    int time;
    bool halved;
  } cases[] = {
      {R"({"hunt": {"dinoCount": [0, 0]}})", 2, !Fernmoor()},
      {R"({"hunt": {"dinoCount": [0, 0]}})", 1, false},
      {R"({"hunt": {"dinoCount": [0, 0], "ambientCount": [370, 420]}})", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rules) + " time " + std::to_string(c.time));
    // Clears the rules of the previous case, so that each one starts from the defaults and gives
    // only the settings in its own text.
    Content::Reset();
    ASSERT_TRUE(Rules(c.rules));
    Terrain::GetInstance()->m_timeOfDay = c.time;
    cm().m_charactersCount = 0;
    Random_Seed(3);
    const CpSummary s = Place();
    if (c.halved) {
      EXPECT_GE(s.ambient, 185);
      EXPECT_LE(s.ambient, 210);
    } else {
      EXPECT_GE(s.ambient, 370);
      EXPECT_LE(s.ambient, 420);
    }
    // With no creatures of the hunt's species asked for, the ambient ones must make up the whole
    // table.
    EXPECT_EQ(s.added, s.ambient);
  }
}

TEST_P(ContentPlacement, AFullTableStopsThePlacement) {
  // The ambient creatures come before the hunt's. A wish for 1e9 is cut to the table's 1024
  // places, and the 500 creatures that follow find no room.
  ASSERT_TRUE(Rules(R"({"hunt": {"ambientCount": [1e9, 1e9], "dinoCount": [500, 500], "bonus": {"count": 0}}})"));
  License({First()});
  const CpSummary s = Place();
  EXPECT_EQ(cm().m_charactersCount, kMaxCharacters);
  EXPECT_EQ(s.ambient, 1024);
  EXPECT_EQ(s.hunt, 0);
  // Once the table is full nothing more is tried: the game never refuses
  // a creature for want of a slot.
  EXPECT_EQ(placementLog.find("too many characters"), std::string::npos) << placementLog.substr(0, 2000);
}

TEST_P(ContentPlacement, NewPlayerHelpOnlyForANewPlayerAndOnlyToAGoodPlace) {
  // Rimefall's creatures qualify by the brain they run.
  const int helped = Fernmoor() ? 17 : First() + 1;
  // The help goes to a player with at most 60 credits, no licences and not observing. 61 credits,
  // one licence or the observer flag each rule it out alone. The last case turns the hunter to
  // show that the spot follows the yaw.
  struct Case {
    int credits;
    int licences;
    bool observer;
    float yaw;
    bool moved;
  } cases[] = {{60, 0, false, 0, true},  {61, 0, false, 0, false}, {60, 1, false, 0, false},
               {60, 0, true, 0, false},  {60, 0, false, 90, true}};
  ProfileManager* profile = ProfileManager::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.credits) + " credits, " + std::to_string(c.licences) + " licences");
    profile->playerProfile.score = c.credits;
    profile->ItemsUnlocked() = c.licences;
    hunter_.observer = c.observer ? 1 : 0;
    hunter_.yaw = c.yaw;
    cm().m_charactersCount = 0;
    ASSERT_TRUE(Rules(R"({"hunt": {"ambientCount": [0, 0], "dinoCount": [3, 3], "bonus": {"count": 0}}})"));
    // The entry holds the brain's number plus one, and 0 leaves it unset. With it the Rimefall
    // species runs brain 17 and so qualifies for the help.
    if (!Fernmoor()) BrainRemapTable()[helped] = 17 + 1;  // after the rules, which set the species' brains
    License({helped});
    Place();
    ASSERT_GT(cm().m_charactersCount, 0);
    // Degrees to radians. From the hunter's place, yaw 0 gives x 131072 and z -133572, and yaw 90
    // gives x 133572 and z -131072.
    const float yaw = c.yaw * 0.017453292f;
    const Character& first = cm().m_characters[0];
    const bool atFront = std::fabs(first.pos.x - (hunter_.x + 2500 * std::sin(yaw))) < 1 &&
                         std::fabs(first.pos.z - (hunter_.z - 2500 * std::cos(yaw))) < 1;
    bool anyAtFront = atFront;
    // Any creature may be the one that was moved, so the whole table is searched and not only its
    // first entry.
    for (int i = 1; i < cm().m_charactersCount; ++i) {
      const Character& k = cm().m_characters[i];
      anyAtFront |= std::fabs(k.pos.x - (hunter_.x + 2500 * std::sin(yaw))) < 1 &&
                    std::fabs(k.pos.z - (hunter_.z - 2500 * std::cos(yaw))) < 1;
    }
    EXPECT_EQ(anyAtFront, c.moved);
  }
  // A place off the map: the creature stays where it is, with a line.
  profile->playerProfile.score = 0;
  profile->ItemsUnlocked() = 0;
  hunter_.observer = 0;
  // At yaw 270 the spot lies 2500 units towards smaller x, at 100 - 2500 = -2400, which is off the
  // map. The rules and the licence of the last case still hold.
  hunter_.x = 100;
  hunter_.yaw = 270;
  cm().m_charactersCount = 0;
  vktest::StderrCapture capture;
  Content::PlaceCreatures();
  EXPECT_EQ(vktest::CountOf(capture.Take(), "content: no place in front of the hunter"), 1);
  for (int i = 0; i < cm().m_charactersCount; ++i) EXPECT_GE(cm().m_characters[i].pos.x, 0) << i;
  // The remap table is global, so the entry is unset again for the tests that follow.
  BrainRemapTable()[helped] = 0;
}

TEST_P(ContentPlacement, WeightedPickNeverAnswersAWeightOfZeroOrLess) {
  using List = std::vector<std::pair<int, float>>;
  EXPECT_EQ(Content::WeightedPick({}), -1);
  // With no weight above 0 there is nothing to draw, and the answer is -1, as for an empty list.
  EXPECT_EQ(Content::WeightedPick(List{{1, 0}, {2, -3}}), -1);
  // Only the positive pairs are ever drawn, both of them, by weight.
  std::map<int, int> seen;
  Random_Seed(7);
  for (int draw = 0; draw < 2000; ++draw) {
    // The positive weights are 1 and 2, so of 2000 draws type 2 should get about 667 and type 4
    // about 1333. That gap is wide enough for the plain comparison below.
    ++seen[Content::WeightedPick(List{{1, 0}, {2, 1}, {3, -1}, {4, 2}, {5, 0}})];
  }
  // count looks a key up without adding it, while the index operator would create an entry of 0.
  EXPECT_EQ(seen.count(1) + seen.count(3) + seen.count(5) + seen.count(-1), 0u);
  EXPECT_GT(seen[2], 0);
  EXPECT_GT(seen[4], seen[2]);
  // A draw of 0 (a seed whose first value is 0) takes the first pair of a
  // weight above 0, never a leading pair of weight 0.
  std::uint32_t zero = 0;
  // Looks for the first seed that opens with a 0. The search is bounded, and the check after it
  // fails the test if there is none, since the case could not be tried.
  for (std::uint32_t seed = 1; seed < 4000000 && zero == 0; ++seed) {
    Random_Seed(seed);
    if (Random_Next() == 0) zero = seed;
  }
  ASSERT_NE(zero, 0u);
  // The search has already used up the 0, so the generator is seeded again to make it the value
  // that the pick draws.
  Random_Seed(zero);
  EXPECT_EQ(Content::WeightedPick(List{{1, 0}, {2, 1}, {3, 1}}), 2);
  for (std::uint32_t seed = 1; seed <= 50; ++seed) {
    Random_Seed(seed);
    const float x = Content::RandomInRange({2.0f, 4.0f});
    EXPECT_GE(x, 2.0f);
    EXPECT_LE(x, 4.0f);
  }
}

// Runs every test above once for each entry of kGames; Fernmoor() then chooses the types and the
// expected figures.
INSTANTIATE_TEST_SUITE_P(Games, ContentPlacement, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
