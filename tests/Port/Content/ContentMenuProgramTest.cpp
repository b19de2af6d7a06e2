// The hunt set-up of the program with a mod's content: ten added species
// with an image icon on the species step's second page, the page arrows,
// an area that does not allow a species, and added equipment on a second
// equipment page whose toggle raises the hunt's cost.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "Support/ModdedProgram.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace {

// An uncompressed 32-bit TGA, pure blue.
std::string CmIconTga(int width, int height) {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = static_cast<char>(width);
  t[14] = static_cast<char>(height);
  t[16] = 32;
  t[17] = 0x28;
  for (int i = 0; i < width * height; ++i) t += std::string("\xff\x00\x00\xff", 4);
  return t;
}

int CmIconPixels(const vktest::Picture& p) {
  int n = 0;
  for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
    // Blue well above red and green, whatever the screen's colour grading.
    if (p.rgba[i + 2] > p.rgba[i] + 60 && p.rgba[i + 2] > p.rgba[i + 1] + 60) ++n;
  }
  return n;
}

class ContentMenuProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }
};

TEST_P(ContentMenuProgram, AddedSpeciesPagesAndEquipmentOnTheHuntSetUp) {
  const bool fc = GetParam() == 0;
  const std::string mod = mods() + "/Menu Pages";
  vktest::WriteFile(mod + "/mod.json", "{\"name\": \"Menu Pages\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mod + "/myicon.TGA", CmIconTga(16, 16));
  std::string species = "[";
  std::string huntable = "[";
  for (int i = 0; i < 10; ++i) {
    const std::string id = "paged" + std::to_string(i);
    species += std::string(i > 0 ? ", " : "") + "{\"id\": \"" + id + "\", \"ai\": \"" + (fc ? "velociraptor" : "wolf") +
               "\", \"icon\": \"myicon.TGA\", \"order\": " + std::to_string(i) + "}";
    huntable += "\"" + id + "\", ";
  }
  vktest::WriteFile(mod + "/content/species/paged.json", species + "]");
  // The first area allows its first species and the added ones only.
  const std::string first = fc ? "parasaurolophus" : "brontoteriy";
  vktest::WriteFile(mod + "/content/maps/area1.json", "{\"id\": \"area1\", \"huntable\": " + huntable + "\"" + first +
                                                          "\"]}");
  std::string gear = "[";
  for (int i = 0; i < 4; ++i) {
    gear += std::string(i > 0 ? ", " : "") + "{\"id\": \"gear" + std::to_string(i) +
            "\", \"price\": 150, \"icon\": \"icon_radar\"}";
  }
  vktest::WriteFile(mod + "/content/equipment/gear.json", gear + "]");

  std::string script = fc ? "20 click 0.5 0.75\n" : "";
  script +=
      "40 click 0.36 0.515\n80 click 0.8398 0.9656\n"
      "110 content cell 1 1\n120 content tap cell 1 1\n130 content cell 1 1\n"
      "135 content tap cell 1 0\n140 shot " + Shot("first") + "\n"
      "150 content tap arrow 1 1\n160 content menu\n170 shot " + Shot("second") + "\n"
      "180 content tap arrow 1 1\n190 content menu\n"
      "200 click 0.8398 0.9656\n230 content menu\n240 content tap equipment-arrow 1\n"
      "260 content tap toggle 0\n280 content menu\n290 quit\n";
  const vktest::ProgramResult run = ModdedProgram::Run(GetParam(), script);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // The image icon became one sprite, said once.
  EXPECT_EQ(vktest::LinesWith(run.err, "content: icon myicon.TGA -> sprite c_myicon.TGA (").size(), 1u) << run.err;
  EXPECT_EQ(run.err.find("content: error: icon"), std::string::npos) << run.err;
  // The species the area does not allow is greyed and stays unchosen.
  const std::vector<std::string> cells = vktest::LinesWith(run.err, "veldrakken: cell 1 1: ");
  ASSERT_EQ(cells.size(), 2u) << run.err;
  for (const std::string& cell : cells) {
    EXPECT_EQ(cell.substr(0, 20), "look 2, selected 0, ") << cell;
  }
  // Paging: to the second page and round to the first.
  EXPECT_EQ(vktest::LinesWith(run.err, "content: species page "),
            (std::vector<std::string>{"2 of 2", "1 of 2"}))
      << run.err;
  const std::vector<std::string> menu = vktest::LinesWith(run.err, "veldrakken: hunt menu: ");
  ASSERT_EQ(menu.size(), 4u) << run.err;
  EXPECT_NE(menu[0].find("pages 1 2 1, shown 1 2 1"), std::string::npos) << menu[0];
  EXPECT_NE(menu[1].find("shown 1 1 1"), std::string::npos) << menu[1];
  EXPECT_NE(menu[2].find("equipment page 1 of 2"), std::string::npos) << menu[2];
  EXPECT_NE(menu[3].find("equipment page 2 of 2"), std::string::npos) << menu[3];
  EXPECT_EQ(vktest::LinesWith(run.err, "content: equipment "),
            (std::vector<std::string>{"page 2 of 2", "gear0 on"}))
      << run.err;
  // The toggle's price joins the hunt's cost (the second game's items).
  auto cost = [fc](const std::string& line) {
    const std::size_t at = line.find(fc ? "cost " : "items ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + (fc ? 5 : 6));
  };
  EXPECT_EQ(cost(menu[3]), cost(menu[2]) + 150) << menu[2] << " / " << menu[3];

  // Looked at: the ten icons show on the second page, not on the first.
  const vktest::Picture firstShot = Load("first"), secondShot = Load("second");
  EXPECT_EQ(CmIconPixels(firstShot), 0);
  EXPECT_GT(CmIconPixels(secondShot), 10 * 50) << run.err;
}

// A mod's "menu_select" handler switches an added item on when a species
// cell of the hunt set-up is tapped; the menu's next frame counts its
// price in the hunt's cost, as a run whose handler switches nothing does
// not.
TEST_P(ContentMenuProgram, AMenuSelectHandlerSwitchesEquipmentOnTheHuntSetUp) {
  const bool fc = GetParam() == 0;
  const std::string mod = mods() + "/Select Gear";
  vktest::WriteFile(mod + "/mod.json", "{\"name\": \"Select Gear\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  vktest::WriteFile(mod + "/content/equipment/gear.json",
                    "[{\"id\": \"flare\", \"price\": 20, \"icon\": \"icon_radar\"}]");
  auto main = [](bool switches) {
    return std::string("local switches = ") + (switches ? "true" : "false") +
           "\n"
           "events.on('menu_select', function(e)\n"
           "  local switched = switches and content.setEquipment('flare', true)\n"
           "  print('select', e.menu, e.kind, tostring(switched), tostring(content.equipment('flare').on))\n"
           "end)\n";
  };
  std::string script = fc ? "20 click 0.5 0.75\n" : "";
  script +=
      "40 click 0.36 0.515\n80 click 0.8398 0.9656\n110 content menu\n120 content tap cell 1 0\n140 content menu\n"
      "150 click 0.8398 0.9656\n180 content menu\n190 content tap equipment-arrow 1\n210 content menu\n220 shot " +
      Shot("gear") + "\n230 quit\n";
  auto cost = [fc](const std::string& line) {
    const std::size_t at = line.find(fc ? "cost " : "items ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + (fc ? 5 : 6));
  };

  vktest::WriteFile(mod + "/main.lua", main(true));
  const vktest::ProgramResult run = ModdedProgram::Run(GetParam(), script);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(vktest::LinesWith(run.err, "lua: [Select Gear] select    "),
            std::vector<std::string>{"hunt_species    species    true    true"})
      << run.err;
  const std::vector<std::string> menu = vktest::LinesWith(run.err, "veldrakken: hunt menu: ");
  ASSERT_EQ(menu.size(), 4u) << run.err;
  EXPECT_NE(menu[3].find("equipment page 2 of 2"), std::string::npos) << menu[3];
  const vktest::Picture switched = Load("gear");

  vktest::WriteFile(mod + "/main.lua", main(false));
  const vktest::ProgramResult plain = ModdedProgram::Run(GetParam(), script);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(vktest::LinesWith(plain.err, "lua: [Select Gear] select    "),
            std::vector<std::string>{"hunt_species    species    false    false"})
      << plain.err;
  const std::vector<std::string> own = vktest::LinesWith(plain.err, "veldrakken: hunt menu: ");
  ASSERT_EQ(own.size(), 4u) << plain.err;
  const vktest::Picture unswitched = Load("gear");

  // The same set-up before the tap; after it the item's price is counted.
  EXPECT_EQ(cost(menu[0]), cost(own[0])) << menu[0] << " / " << own[0];
  EXPECT_EQ(cost(menu[1]), cost(own[1]) + 20) << menu[1] << " / " << own[1];
  EXPECT_EQ(cost(menu[2]), cost(own[2]) + 20) << menu[2] << " / " << own[2];
  EXPECT_EQ(cost(menu[3]), cost(own[3]) + 20) << menu[3] << " / " << own[3];
  // Looked at: the pictures differ in the bottom bar's total only (the
  // first game's hunt button, the second's items), nowhere above it.
  ASSERT_EQ(switched.rgba.size(), unswitched.rgba.size());
  int bar = 0, above = 0;
  for (std::size_t i = 0; i + 3 < switched.rgba.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(switched.rgba[i + c] - unswitched.rgba[i + c]) > 40) {
        const std::size_t y = i / 4 / static_cast<std::size_t>(switched.width);
        (y * 10 >= static_cast<std::size_t>(switched.height) * 9 ? bar : above) += 1;
        break;
      }
    }
  }
  EXPECT_GT(bar, 60);
  EXPECT_EQ(above, 0);
}

INSTANTIATE_TEST_SUITE_P(Games, ContentMenuProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
