// The map reader: new areas copied from the game's areas or made fresh, the
// terrain's checks, times, residents, huntable lists, the prices of the
// game's areas in the balance table; and the equipment reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/BalanceManager.h"
#include "Game/Menu/Menu.h"
#include "Port/Content/Content.h"
#include "Port/Content/ContentFixture.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

using ContentMaps = vktest::ContentGame;
using ContentEquipment = vktest::ContentGame;

// Drives the map and equipment readers with small JSON texts and checks the resulting definitions,
// the log lines and the balance values or menu switches tied to them. Maps go through the
// fixture's Define, whose log lines name the source script, while equipment calls
// ReadEquipmentList directly. A second definition of an id changes the object in place, so the
// tests keep one pointer and read it again after later definitions. CmTimes turns a missing map
// into a list holding -1, so a comparison fails instead of reading through null.
std::vector<int> CmTimes(const Content::MapDef* m) { return m != nullptr ? m->times : std::vector<int>{-1}; }

TEST_P(ContentMaps, ANewMapOnAGameTerrainCopiesThatArea) {
  // Taken first because the new map gets this number as its button and raises the count by one.
  const int buttons = Content::GetRegistry().mapButtons;
  Content::MapDef* area2 = Content::FindMap("area2");
  ASSERT_NE(area2, nullptr);
  std::string log;
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "Big Lake", "terrain": "area2"})", nullptr, &log));
  // The id Big Lake is stored in lower case with an underscore for the space.
  const Content::MapDef* m = Content::FindMap("big_lake");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ContentLines(log), std::vector<std::string>{"script: new map big_lake (terrain area2, button " +
                                                        std::to_string(buttons) + ")"});
  EXPECT_FALSE(m->builtin);
  EXPECT_EQ(m->menuIndex, buttons);
  EXPECT_EQ(Content::GetRegistry().mapButtons, buttons + 1);
  // The copy shares the text keys, not a resolved string, so its name still follows the language.
  EXPECT_EQ(m->name.key, area2->name.key);
  EXPECT_EQ(m->info.key, area2->info.key);
  EXPECT_EQ(m->price, area2->price);
  EXPECT_EQ(m->icon, area2->icon);
  EXPECT_EQ(m->species.size(), area2->species.size());
  // Copying alone marks nothing as changed; the bits stand for what a definition itself sets.
  EXPECT_EQ(m->changed, 0u);
  EXPECT_EQ(m->sources, std::vector<std::string>{"script"});
  // The copy's "copy" names it; a second definition changes it in place.
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "big_lake", "copy": "area1", "price": 300})", nullptr, &log));
  EXPECT_EQ(ContentLines(log), std::vector<std::string>{"script: changed map big_lake (terrain area2, button " +
                                                        std::to_string(buttons) + ")"});
  EXPECT_EQ(m->price, 300);
  // The lowest bit stands for the price. The tests below use 0x02 for the residents, 0x04 for the
  // huntable list and 0x08 for the times.
  EXPECT_EQ(m->changed, 0x01u);
}

TEST_P(ContentMaps, TerrainNamesAndMapFiles) {
  std::string error;
  // Too long (12), bytes a file name must not hold, files the game lacks.
  EXPECT_FALSE(Define(Content::kMap, R"({"id": "x", "terrain": "area2area2ab"})", &error));
  EXPECT_EQ(error, "map x: the terrain name 'area2area2ab' is longer than 11 characters (the game's file names would "
                   "not fit)");
  EXPECT_FALSE(Define(Content::kMap, R"({"id": "x", "terrain": "../area2"})", &error));
  EXPECT_EQ(error, "map x: the terrain name '../area2' may hold only letters, digits, \"_\" and \"-\"");
  // Without a terrain key the id serves as the terrain name, not the area being copied. Both files
  // of that name are missing here, so the definition fails.
  EXPECT_FALSE(Define(Content::kMap, R"({"id": "swamp", "copy": "area1"})", &error));
  EXPECT_EQ(error, "map swamp: the terrain 'swamp' has no map files (swamp.man and swamp.rst are missing)");
  EXPECT_FALSE(Define(Content::kMap, R"({"id": "x"})", &error));
  EXPECT_EQ(error, "map x: no such map to change (new ones need \"terrain\" or \"copy\")");
  EXPECT_FALSE(Define(Content::kMap, R"({"terrain": "area1"})", &error));
  EXPECT_EQ(error, "map without \"id\"");
  // A rejected definition must leave no half-made map behind.
  EXPECT_EQ(Content::FindMap("x"), nullptr);
  EXPECT_EQ(Content::FindMap("swamp"), nullptr);

  // An existing added map keeps its terrain, says why, and the read succeeds.
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "lake", "terrain": "AREA3"})"));
  std::string log;
  error.clear();
  // For a map that already exists a bad terrain is only logged: the rest of the definition, here
  // the price, still applies.
  EXPECT_TRUE(Define(Content::kMap, R"({"id": "lake", "terrain": "area3area3ab", "price": 5})", &error, &log));
  EXPECT_EQ(Content::FindMap("lake")->terrain, "AREA3");
  EXPECT_EQ(Content::FindMap("lake")->price, 5);
  EXPECT_EQ(vktest::CountOf(log, "content: script: map lake: the terrain name 'area3area3ab' is longer than 11"), 1)
      << log;
  // The game's own area keeps its terrain.
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "area3", "terrain": "area1"})"));
  EXPECT_EQ(Content::FindMap("area3")->terrain, "area3");
}

TEST_P(ContentMaps, AFreshMapOnAMod_sOwnTerrain) {
  vktest::SampleData data(GetParam(), {{"areas/swamp.man", "layers"}, {"areas/swamp.rst", "rst"}});
  ASSERT_TRUE(data.initialised());
  // Copying an unknown map is no error once the terrain files exist. The map then starts from
  // defaults: the id as its name, stock icons, no residents and price 0.
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "swamp", "copy": "nowhere"})"));
  const Content::MapDef* m = Content::FindMap("swamp");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->terrain, "swamp");
  EXPECT_EQ(m->name.Get(), "swamp");
  EXPECT_EQ(m->icon, "button_area_active_1");
  EXPECT_EQ(m->iconLocked, "button_area_inactive_1");
  EXPECT_TRUE(m->species.empty());
  EXPECT_EQ(m->price, 0);
  // An icon alone is the locked icon too.
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "bog", "terrain": "swamp", "icon": "bog_icon"})"));
  EXPECT_EQ(Content::FindMap("bog")->iconLocked, "bog_icon");
}

TEST_P(ContentMaps, TimesResidentsAndHuntable) {
  // Names are matched without regard to case and numbers are limited to 0 to 2: Night gives 2, 7
  // is cut to 2, noon gives 1, and true comes out as 1.
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "area1", "times": ["Night", 7, "noon", true]})"));
  const Content::MapDef* m = Content::FindMap("area1");
  EXPECT_EQ(CmTimes(m), (std::vector<int>{2, 2, 1, 1}));
  // A bare number counts as a list of one, and -3 is raised to 0.
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "area1", "times": -3})"));
  EXPECT_EQ(CmTimes(m), std::vector<int>{0});
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "area1", "times": {}})"));
  EXPECT_TRUE(m->times.empty());
  EXPECT_TRUE(m->changed & 0x08);

  struct Case {
    const char* species;
    std::vector<std::string> ids;
    std::vector<std::pair<float, float>> counts;
  };
  // The reader takes an object of counts or an array of names and objects. A reversed range such
  // as 3, 1 is put in order as 1 to 3, a single count serves as both ends, and a missing or
  // unreadable count becomes 1. Entries without a species id are skipped, and a bare 7 leaves no
  // residents.
  const Case cases[] = {
      {R"({"T Rex": [3, 1]})", {"t_rex"}, {{1, 3}}},
      {R"(["raptor", {"id": "trex"}, 5, {"count": 2}])", {"raptor", "trex"}, {{1, 1}, {1, 1}}},
      {R"([{"id": "a", "count": 4}, {"id": "b", "count": [2]}, {"id": "c", "count": "x"}])",
       {"a", "b", "c"},
       {{4, 4}, {2, 2}, {1, 1}}},
      {"7", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.species);
    ASSERT_TRUE(Define(Content::kMap, std::string(R"({"id": "area1", "species": )") + c.species + "}"));
    std::vector<std::string> ids;
    std::vector<std::pair<float, float>> counts;
    for (const Content::MapResident& r : m->species) {
      ids.push_back(r.species);
      counts.emplace_back(r.min, r.max);
    }
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(counts, c.counts);
    // Tests the one bit, because earlier definitions of area1 in this test have set others.
    EXPECT_TRUE(m->changed & 0x02);
  }

  ASSERT_TRUE(Define(Content::kMap, R"({"id": "area2", "huntable": ["T Rex", "raptor"]})"));
  const Content::MapDef* area2 = Content::FindMap("area2");
  EXPECT_EQ(area2->huntable, (std::vector<std::string>{"t_rex", "raptor"}));
  // Nothing else was defined for area2 here, so the whole mask can be compared.
  EXPECT_EQ(area2->changed, 0x04u);
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "area3", "huntable": 4})"));
  EXPECT_TRUE(Content::FindMap("area3")->huntable.empty());
  // A value of the wrong type does not count as a change, unlike the valid list given to area2.
  EXPECT_EQ(Content::FindMap("area3")->changed, 0u);
}

TEST_P(ContentMaps, TheGameAreasPricesGoBothWays) {
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "area2", "price": 777})"));
  EXPECT_EQ(BalanceManager_GetValue("AREA2_PRICE"), 777);
  // An area no definition priced follows the balance table at the next
  // map definition.
  BalanceManager_SetValue("AREA3_PRICE", 123);
  // Overwrites a price that a definition has set. The next map definition must put 777 back into
  // the table instead of taking the 1.
  BalanceManager_SetValue("AREA2_PRICE", 1);
  // Sets only an order, on a third area; it is here to make the reader go over the prices of the
  // others.
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "area1", "order": 2})"));
  EXPECT_EQ(Content::FindMap("area3")->price, 123);
  EXPECT_EQ(Content::FindMap("area2")->price, 777);
  EXPECT_EQ(BalanceManager_GetValue("AREA2_PRICE"), 777);
}

TEST_P(ContentEquipment, NewItemsCopiesAndTheGameItems) {
  std::string log;
  ASSERT_TRUE(Content::ReadEquipmentList(Content::ParseJson(R"({"id": "Night Vision"})"), "script", nullptr));
  Content::EquipmentDef* vision = Content::FindEquipment("night_vision");
  ASSERT_NE(vision, nullptr);
  EXPECT_EQ(vision->icon, "icon_camouflage");
  // Added items get menu codes counting down from -100, so the two defined later in this test have
  // -101 and -102.
  EXPECT_EQ(vision->menuCode, -100);
  EXPECT_FALSE(vision->on);
  EXPECT_TRUE(Content::EquipmentCustomised());

  // A copy of camouflage: its texts, icon, bonus and sight, a switch of its own.
  vktest::StderrCapture capture;
  ASSERT_TRUE(Content::ReadEquipmentList(
      Content::ParseJson(R"({"id": "ghillie", "copy": "camouflage", "default": true, "radar": 1})"), "m", nullptr));
  log = capture.Take();
  const Content::EquipmentDef* ghillie = Content::FindEquipment("ghillie");
  const Content::EquipmentDef* camo = Content::FindEquipment("camouflage");
  ASSERT_NE(ghillie, nullptr);
  EXPECT_EQ(ContentLines(log), std::vector<std::string>{
                                   "m: new equipment ghillie (price 0, bonus -15%, sight x1.50, smell x1.00, radar)"});
  EXPECT_FALSE(ghillie->builtin);
  EXPECT_EQ(ghillie->builtinIndex, -1);
  EXPECT_EQ(ghillie->name.key, camo->name.key);
  EXPECT_EQ(ghillie->icon, camo->icon);
  EXPECT_EQ(ghillie->sight, 1.5f);
  EXPECT_TRUE(ghillie->on);
  EXPECT_EQ(ghillie->menuCode, -101);
  ASSERT_TRUE(Content::ReadEquipmentList(Content::ParseJson(R"({"id": "g2", "copy": "ghillie"})"), "m", nullptr));
  EXPECT_EQ(Content::FindEquipment("g2")->menuCode, -102);
  // The switch is not copied: ghillie is on by default, but g2 does not say so itself and starts
  // off.
  EXPECT_FALSE(Content::FindEquipment("g2")->on);

  std::string error;
  EXPECT_FALSE(Content::ReadEquipmentList(Content::ParseJson(R"({"id": "x", "copy": "nothing"})"), "m", &error));
  EXPECT_EQ(error, "equipment x: unknown \"copy\" 'nothing'");
  EXPECT_FALSE(Content::ReadEquipmentList(Content::ParseJson(R"({"copy": "radar"})"), "m", &error));
  EXPECT_EQ(error, "equipment without \"id\"");
  // For an item that exists the copy key is not looked up, so the unknown name that failed for x
  // does no harm here.
  EXPECT_TRUE(Content::ReadEquipmentList(Content::ParseJson(R"({"id": "ghillie", "copy": "nothing"})"), "m", &error));
}

TEST_P(ContentEquipment, TheGameItemsThroughTheirSwitches) {
  Menu* menu = Menu::GetInstance();
  // Switched on first, so that the hiding below can be seen to switch it off.
  menu->radar = true;
  // The bonus of a game item is the game's balance value; it customises nothing.
  ASSERT_TRUE(Content::ReadEquipmentList(Content::ParseJson(R"({"id": "camouflage", "scoreBonus": 15})"), "m", nullptr));
  EXPECT_EQ(BalanceManager_GetValue("SCORE_BONUS_CAMOUFLAGE"), 15);
  EXPECT_FALSE(Content::EquipmentCustomised());
  // Hidden: off at once and cannot be switched on, only off.
  ASSERT_TRUE(Content::ReadEquipmentList(Content::ParseJson(R"({"id": "radar", "hidden": true, "radar": false})"), "m",
                                         nullptr));
  Content::EquipmentDef* radar = Content::FindEquipment("radar");
  EXPECT_FALSE(menu->radar);
  // The definition says false, but the game's own radar item keeps its radar effect.
  EXPECT_TRUE(radar->radar);
  Content::SetEquipped(radar, true);
  EXPECT_FALSE(menu->radar);
  EXPECT_FALSE(Content::IsEquipped(radar));
  // Sets the menu's switch directly, past SetEquipped: a hidden item must count as not equipped
  // even then.
  menu->radar = true;
  EXPECT_FALSE(Content::IsEquipped(radar));
  Content::SetEquipped(radar, false);
  EXPECT_FALSE(menu->radar);
  // The alias "cover" changes cover_scent; a smell customises.
  ASSERT_TRUE(Content::ReadEquipmentList(Content::ParseJson(R"({"id": "cover", "smell": 2})"), "m", nullptr));
  EXPECT_EQ(Content::FindEquipment("cover_scent")->smell, 2.0f);
  EXPECT_TRUE(Content::EquipmentCustomised());
  // For one of the game's items SetEquipped works on the switch in the menu, so both views agree.
  Content::SetEquipped(Content::FindEquipment("tranquilizer"), true);
  EXPECT_TRUE(menu->tranquilizer);
  EXPECT_FALSE(Content::IsEquipmentActive("radar"));  // in the menu, whatever the switches say
  EXPECT_FALSE(Content::IsEquipmentActive("nothing"));
}

INSTANTIATE_TEST_SUITE_P(Games, ContentMaps, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
INSTANTIATE_TEST_SUITE_P(Games, ContentEquipment, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
