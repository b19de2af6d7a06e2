// The hunt set-up of the program with a mod's content: ten added species
// with an image icon on the species step's second page, the page arrows,
// an area that does not allow a species, and six added items on a second
// and third equipment page, each toggle with its item's icon, whose toggle
// raises the hunt's cost.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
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

// A species cell as the driver prints it: "I: look L, selected S, placed
// P, at X Y", its place in interface units from the bottom left.
struct CmCell {
  int index = -1;
  bool placed = false;
  double x = 0, y = 0;
};
std::vector<CmCell> CmCells(const std::vector<std::string>& lines) {
  std::vector<CmCell> cells;
  for (const std::string& line : lines) {
    CmCell c;
    int placed = 0;
    if (std::sscanf(line.c_str(), "%d: look %*d, selected %*d, placed %d, at %lf %lf", &c.index, &placed, &c.x,
                    &c.y) == 4) {
      c.placed = placed != 0;
      cells.push_back(c);
    }
  }
  return cells;
}

// The pure blue icon at a cell's middle: the cells stand 65 units apart
// across, 57 down, each icon a square a little larger than its cell, so
// that 32 units in from its lower left corner no neighbour's square
// reaches (the interface is 512 x 320 units).
bool CmBlueAtCell(const vktest::Picture& p, const CmCell& c) {
  const int x = static_cast<int>((c.x + 32) * p.width / 512), y = static_cast<int>((320 - (c.y + 32)) * p.height / 320);
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
  const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
  return p.rgba[i + 2] > p.rgba[i] + 60 && p.rgba[i + 2] > p.rgba[i + 1] + 60;
}

class ContentMenuProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }

  struct Mean {
    int r, g, b;
    int Distance(const Mean& o) const { return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b); }
  };
  // The mean colour of the rectangle (fractions of the picture, y down).
  static Mean MeanOf(const vktest::Picture& p, double x0, double y0, double x1, double y1) {
    long long sum[3] = {0, 0, 0}, n = 0;
    for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y) {
      for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
        for (int c = 0; c < 3; ++c) sum[c] += p.rgba[i + c];
        ++n;
      }
    }
    if (n == 0) return {-1000, -1000, -1000};
    return {static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n)};
  }
  // The equipment toggles stand in two rows of two right of the middle,
  // below the page arrows, 84 units apart across and 42 down (in the
  // pictures 52 and 26 pixels of 320 x 200); the icon sits in the
  // button's right part. The middle of toggle `slot`'s icon, and a patch
  // of its button left of it.
  static Mean ToggleIcon(const vktest::Picture& p, int slot) {
    const double x = 0.735 + 0.1625 * (slot % 2), y = 0.67 + 0.13 * (slot / 2);
    return MeanOf(p, x, y, x + 0.016, y + 0.025);
  }
  static Mean ToggleButton(const vktest::Picture& p, int slot) {
    const double x = 0.64 + 0.1625 * (slot % 2), y = 0.665 + 0.13 * (slot / 2);
    return MeanOf(p, x, y, x + 0.04, y + 0.04);
  }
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
  // Six added items, each with an icon of its own: four on the second
  // equipment page, two on the third.
  const char* const gearIcons[6] = {"icon_camouflage", "icon_cover_scent", "icon_dawn",
                                    "icon_day",        "icon_night",       "icon_observer"};
  std::string gear = "[";
  for (int i = 0; i < 6; ++i) {
    gear += std::string(i > 0 ? ", " : "") + "{\"id\": \"gear" + std::to_string(i) +
            "\", \"price\": 150, \"icon\": \"" + gearIcons[i] + "\"}";
  }
  vktest::WriteFile(mod + "/content/equipment/gear.json", gear + "]");

  // Every species cell's state and place, printed in the frame given.
  auto cellsAt = [](int frame) {
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += std::to_string(frame) + " content cell 1 " + std::to_string(i) + "\n";
    return lines;
  };
  std::string script = fc ? "20 click 0.5 0.75\n" : "";
  script +=
      "40 click 0.36 0.515\n80 click 0.8398 0.9656\n"
      "110 content cell 1 1\n120 content tap cell 1 1\n130 content cell 1 1\n"
      "135 content tap cell 1 0\n140 shot " + Shot("first") + "\n" + cellsAt(141) +
      "150 content tap arrow 1 1\n160 content menu\n170 shot " + Shot("second") + "\n" + cellsAt(171) +
      "180 content tap arrow 1 1\n190 content menu\n"
      "200 click 0.8398 0.9656\n230 content menu\n235 shot " + Shot("gear1") + "\n240 content tap equipment-arrow 1\n"
      "260 content tap toggle 0\n280 content menu\n285 shot " + Shot("gear2") + "\n290 content tap equipment-arrow 1\n"
      "300 content menu\n310 shot " + Shot("gear3") + "\n320 quit\n";
  const vktest::ProgramResult run = ModdedProgram::Run(GetParam(), script);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  // The image icon became one sprite, said once.
  EXPECT_EQ(vktest::LinesWith(run.err, "content: icon myicon.TGA -> sprite c_myicon.TGA (").size(), 1u) << run.err;
  EXPECT_EQ(run.err.find("content: error: icon"), std::string::npos) << run.err;
  // The species the area does not allow is greyed and stays unchosen.
  const std::vector<std::string> cells = vktest::LinesWith(run.err, "veldrakken: cell 1 1: ");
  ASSERT_EQ(cells.size(), 4u) << run.err;
  for (const std::string& cell : cells) {
    EXPECT_EQ(cell.substr(0, 20), "look 2, selected 0, ") << cell;
  }
  // Paging: to the second page and round to the first.
  EXPECT_EQ(vktest::LinesWith(run.err, "content: species page "),
            (std::vector<std::string>{"2 of 2", "1 of 2"}))
      << run.err;
  const std::vector<std::string> menu = vktest::LinesWith(run.err, "veldrakken: hunt menu: ");
  ASSERT_EQ(menu.size(), 5u) << run.err;
  EXPECT_NE(menu[0].find("pages 1 2 1, shown 1 2 1"), std::string::npos) << menu[0];
  EXPECT_NE(menu[1].find("shown 1 1 1"), std::string::npos) << menu[1];
  EXPECT_NE(menu[2].find("equipment page 1 of 3"), std::string::npos) << menu[2];
  EXPECT_NE(menu[3].find("equipment page 2 of 3"), std::string::npos) << menu[3];
  EXPECT_NE(menu[4].find("equipment page 3 of 3"), std::string::npos) << menu[4];
  EXPECT_EQ(vktest::LinesWith(run.err, "content: equipment "),
            (std::vector<std::string>{"page 2 of 3", "gear0 on", "page 3 of 3"}))
      << run.err;
  // The toggle's price joins the hunt's cost (the second game's items).
  auto cost = [fc](const std::string& line) {
    const std::size_t at = line.find(fc ? "cost " : "items ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + (fc ? 5 : 6));
  };
  EXPECT_EQ(cost(menu[3]), cost(menu[2]) + 150) << menu[2] << " / " << menu[3];
  EXPECT_EQ(cost(menu[4]), cost(menu[3])) << menu[4];

  // Looked at: the ten icons show on the second page, not on the first,
  // each in the cell the grid places it in. The cells printed after each
  // picture: the first page's, then the second's.
  const vktest::Picture firstShot = Load("first"), secondShot = Load("second");
  EXPECT_EQ(CmIconPixels(firstShot), 0);
  const std::vector<CmCell> all = CmCells(vktest::LinesWith(run.err, "veldrakken: cell 1 "));
  ASSERT_EQ(all.size() % 2, 0u);
  ASSERT_GT(all.size(), 4u);
  const std::size_t count = (all.size() - 2) / 2;
  std::vector<CmCell> firstPage, secondPage;
  for (std::size_t i = 0; i < count; ++i) {
    if (all[2 + i].placed) firstPage.push_back(all[2 + i]);
    if (all[2 + count + i].placed) secondPage.push_back(all[2 + count + i]);
  }
  ASSERT_EQ(secondPage.size(), 10u) << run.err;
  ASSERT_FALSE(firstPage.empty());
  for (const CmCell& c : secondPage) {
    EXPECT_GT(c.index, firstPage.back().index) << "an added species after the game's own";
    EXPECT_TRUE(CmBlueAtCell(secondShot, c)) << "no icon in cell " << c.index << " at " << c.x << " " << c.y;
  }
  for (const CmCell& c : firstPage) {
    bool taken = false;
    for (const CmCell& added : secondPage) taken = taken || (added.x == c.x && added.y == c.y);
    EXPECT_EQ(CmBlueAtCell(secondShot, c), taken) << "the place of cell " << c.index << " at " << c.x << " " << c.y;
  }

  // Looked at: every toggle shows its item's icon. The first page's
  // toggles are the game's four (camouflage, cover scent, tranquilizer,
  // radar); the second shows the first four added items, whose first two
  // icons are the game's first two; the third the last two, and no
  // toggle in its second row.
  const vktest::Picture gear1 = Load("gear1"), gear2 = Load("gear2"), gear3 = Load("gear3");
  std::vector<Mean> icons;
  for (int slot = 0; slot < 4; ++slot) {
    const Mean own = ToggleIcon(gear1, slot), added = ToggleIcon(gear2, slot);
    EXPECT_GT(own.Distance(ToggleButton(gear1, slot)), 40) << "the game's icon on toggle " << slot;
    EXPECT_GT(added.Distance(ToggleButton(gear2, slot)), 40) << "an added icon on toggle " << slot;
    if (slot < 2) {
      EXPECT_LT(added.Distance(own), 12) << "the game's own icon on toggle " << slot;
    } else {
      EXPECT_GT(added.Distance(own), 30) << gearIcons[slot] << " on toggle " << slot;
    }
    icons.push_back(added);
  }
  for (int slot = 0; slot < 2; ++slot) {
    EXPECT_GT(ToggleIcon(gear3, slot).Distance(ToggleButton(gear3, slot)), 40) << "the third page's toggle " << slot;
    icons.push_back(ToggleIcon(gear3, slot));
    // The third page's second row shows what lies under the toggles.
    EXPECT_GT(ToggleButton(gear3, slot + 2).Distance(ToggleButton(gear2, slot + 2)), 60) << "no toggle " << slot + 2;
    EXPECT_GT(ToggleIcon(gear3, slot + 2).Distance(icons[static_cast<std::size_t>(slot + 2)]), 30)
        << "no icon on toggle " << slot + 2;
  }
  for (std::size_t i = 0; i < icons.size(); ++i) {
    for (std::size_t j = i + 1; j < icons.size(); ++j) {
      EXPECT_GT(icons[i].Distance(icons[j]), 30) << gearIcons[i] << " and " << gearIcons[j];
    }
  }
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
