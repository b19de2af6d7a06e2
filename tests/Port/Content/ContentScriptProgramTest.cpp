// The content library in the program: a mod's handler sets the price of
// the first huntable species once the menus are ready, and reloads the
// content a while later. The species step's pictures differ while the
// price is the mod's and show the game's own again after the reload, as
// a run without the mod shows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Support/ModdedProgram.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace {

// Pixels whose colour differs by more than a little in any channel.
int CsDifferingPixels(const vktest::Picture& a, const vktest::Picture& b) {
  if (a.rgba.size() != b.rgba.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(static_cast<int>(a.rgba[i + c]) - static_cast<int>(b.rgba[i + c])) > 24) {
        ++n;
        break;
      }
    }
  }
  return n;
}

class ContentScriptProgram : public ::testing::TestWithParam<int>, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(GetParam())); }

  // To the species step, a picture there, another after the mod's reload.
  std::string Script() const {
    // The first game's species is tapped for its card, which shows the
    // licence's price.
    const bool fc = GetParam() == 0;
    std::string script = fc ? "20 click 0.5 0.75\n" : "";
    script += "40 click 0.36 0.515\n80 click 0.8398 0.9656\n" + std::string(fc ? "100 content tap cell 1 0\n" : "") +
              "130 shot " + Shot("priced") + "\n220 shot " + Shot("reloaded") + "\n230 quit\n";
    return script;
  }
};

TEST_P(ContentScriptProgram, APriceAScriptSetsShowsOnTheHuntSetUpUntilTheReload) {
  const bool fc = GetParam() == 0;
  const std::string species = fc ? "parasaurolophus" : "brontoteriy";
  const std::string mod = mods() + "/Prices";
  vktest::WriteFile(mod + "/mod.json", "{\"name\": \"Prices\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  // The first game shows a species' price while its licence is not held;
  // the second greys a species whose price the credits do not cover.
  auto main = [&](bool priced) {
    return "local id, frames, open, priced = '" + species + "', 0, false, " + (priced ? "true" : "false") +
           "\n"
           "events.on('menu_ready', function(e)\n"
           "  print('ready', e.width > 0 and e.height > 0, open)\n"
           "  open = true\n" +
           (fc ? "  content.unlock('species', id, false)\n" : "") +
           "  if priced then\n"
           "    print('set', content.setPrice('species', id, 98765), content.price('species', id))\n"
           "  end\n"
           "end)\n"
           "events.on('frame', function()\n"
           "  if not open or not priced then return end\n"
           "  frames = frames + 1\n"
           "  if frames == 170 then content.reload() print('reloaded', content.price('species', id)) end\n"
           "end)\n";
  };
  vktest::WriteFile(mod + "/main.lua", main(true));
  const vktest::ProgramResult run = ModdedProgram::Run(GetParam(), Script());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The menus are ready once a start of the scripts.
  EXPECT_EQ(vktest::LinesWith(run.err, "lua: [Prices] ready    "), std::vector<std::string>{"true    false"})
      << run.err;
  EXPECT_EQ(vktest::LinesWith(run.err, "lua: [Prices] set    "), std::vector<std::string>{"true    98765"})
      << run.err;
  const std::vector<std::string> reloaded = vktest::LinesWith(run.err, "lua: [Prices] reloaded    ");
  ASSERT_EQ(reloaded.size(), 1u) << run.err;
  EXPECT_NE(reloaded[0], "98765");
  const vktest::Picture priced = Load("priced"), after = Load("reloaded");

  // The same steps with the game's own price.
  vktest::WriteFile(mod + "/main.lua", main(false));
  const vktest::ProgramResult plain = ModdedProgram::Run(GetParam(), Script());
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_TRUE(vktest::LinesWith(plain.err, "lua: [Prices] set").empty()) << plain.err;
  const vktest::Picture ownPriced = Load("priced"), ownAfter = Load("reloaded");

  // Looked at: the mod's price changes the step's picture; after the
  // reload it is the game's own again.
  EXPECT_GT(CsDifferingPixels(priced, ownPriced), 20) << run.err;
  EXPECT_EQ(CsDifferingPixels(after, ownAfter), 0);
}

INSTANTIATE_TEST_SUITE_P(Games, ContentScriptProgram, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
