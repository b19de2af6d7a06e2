// The game library in a hunt on the flat world, both games: the stage
// names, the build's identity and the hunt's counters, the time scale's
// limits, the text overrides with their 8-bit form and their life, the
// on-screen messages, the projection and the journal listing.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>
#include <vector>

#include "Core/LocalizationManager.h"
#include "Game/Render.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Port/Scripts/Game/GameLibraries.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Scripts/ScriptWorld.h"

namespace {

// Runs short Lua snippets through the console and compares their answer, the returned values
// joined by tabs or the error text, with the C++ state behind them. A test either sets game fields
// and globals directly and reads them through the script functions, or writes through a script and
// then looks at the C++ side. Much of that state is shared by the whole process, so tests put back
// what they overwrite, and the tear-down resets the stage and the message list. Stopping and
// restarting the scripts within a test shows which changes a stop undoes.
class GameLibrary : public scripttest::ScriptConsoleWorld {
 protected:
  // Tests may leave the stage at the main menu or past the last name. Messages survive a script
  // restart, so without the clear they would carry over into the next test.
  void TearDown() override {
    Game::GetInstance()->currentStage = kGameStageGame;
    Scripts::screenMessages.clear();
    ScriptConsoleWorld::TearDown();
  }
  // A stop followed by a start lets a test tell what a stop undoes, such as the time scale and the
  // texts, from what it leaves, such as the on-screen messages.
  static void Reload() {
    scripttest::StopQuietly();
    scripttest::StartQuietly();
  }
};

TEST_P(GameLibrary, StagesIdentityAndTheHuntsCounters) {
  Game* game = Game::GetInstance();
  // The position in this array is the numeric value of the stage, so the order matters: index 8 is
  // "hunt", the one stage where inHunt answers true.
  const char* const names[] = {"menu_main", "menu_hunt",  "menu_options", "menu_more",     "menu_help",
                               "menu_about", "menu_shop", "loading",      "hunt",          "menu_privacy",
                               "privacy_terms", "privacy_policy"};
  // The loop goes one step past each end: -1 and 12 have no name and must answer "none" instead of
  // reading outside the table.
  for (int stage = -1; stage <= 12; ++stage) {
    game->currentStage = static_cast<GameStage>(stage);
    EXPECT_EQ(Lua("return game.stage()"), stage >= 0 && stage < 12 ? names[stage] : "none") << stage;
    EXPECT_EQ(Lua("return game.inHunt()"), stage == 8 ? "true" : "false") << stage;
  }
  game->currentStage = kGameStageGame;
  // Being in a hunt takes both the hunt stage and a hunter, while the stage name depends on the
  // stage alone. Hence "false" beside "hunt".
  game->player = nullptr;
  EXPECT_EQ(Lua("return game.inHunt(), game.stage()"), "false\thunt") << "no hunter, no hunt";
  game->player = &hunter;

  g_selectedArea = 3;
  g_gamePaused = true;
  // 0.25 is exact in binary, so it prints the same after passing from float to Lua number.
  g_gameTimeStep = 0.25f;
  game->m_shotsMade = 7;
  game->m_shotsHit = 2;
  EXPECT_EQ(Lua("return game.version(), game.apiVersion(), game.platform(), game.id()"),
            std::string("2.0.1-pc\t4\twindows\t") + (GetParam() == 1 ? "rimefall" : "fernmoor"));
  EXPECT_EQ(Lua("return game.area(), game.paused(), game.dt(), game.shots()"), "3\ttrue\t0.25\t7\t2");
  // This fixture's tear-down does not reset these two globals, so the test does.
  g_selectedArea = 0;
  g_gamePaused = false;
  EXPECT_EQ(Lua("local w, h = game.screen() return type(w), type(h)"), "number\tnumber");
  EXPECT_EQ(Lua("return #game.changes()"), "0");
  // Two writes to one value give one journal entry, and its original is the 1 from before the
  // first write, not the 2 that the second write replaced.
  EXPECT_EQ(Lua("player.speed(2) player.speed(3) local c = game.changes() "
                "return #c, c[1].what, c[1].original, table.concat(c[1].mods, ',')"),
            "1\tplayer.speed\t1\tconsole");
}

TEST_P(GameLibrary, TheTimeScaleStaysWithinItsLimits) {
  struct Case {
    const char* given;
    const char* kept;
  };
  // The lower limit is a float, so 0.05 reads back as 0.05000000074505806. 3e38 still fits a float
  // and is clamped to 4.0, whereas 1e300 further down does not fit and is refused.
  const Case cases[] = {{"10", "4.0"},       {"0", "0.05000000074505806"}, {"-1", "0.05000000074505806"},
                        {"0.5", "0.5"},      {"3e38", "4.0"},              {"-3e38", "0.05000000074505806"}};
  for (const Case& c : cases) {
    // Both sides are formatted with 17 digits, enough to tell any two doubles apart, so a limit
    // that is off by a rounding step would show.
    EXPECT_EQ(Lua(std::string("return string.format('%.17g', game.timeScale(") + c.given + "))"),
              Lua(std::string("return string.format('%.17g', ") + c.kept + ")"))
        << c.given;
  }
  // What no float holds is refused, not taken as an end of the range.
  const char* const refused[][2] = {{"0/0", "nan"}, {"1e300", "1e+300"}, {"-1e300", "-1e+300"}, {"math.huge", "inf"}};
  for (const auto& r : refused) {
    EXPECT_EQ(Lua(std::string("game.timeScale(") + r[0] + ")"),
              std::string("game.timeScale: ") + r[1] + " is not a usable number");
  }
  EXPECT_EQ(Lua("game.timeScale(0.5) return game.timeScale()"), "0.5");
  EXPECT_FLOAT_EQ(Scripts::timeScale, 0.5f);
  // An explicit nil is an error and not a read, unlike a call without arguments, and the scale set
  // before stays at 0.5.
  EXPECT_NE(Lua("return game.timeScale(nil)").find("number expected, got nil"), std::string::npos);
  EXPECT_FLOAT_EQ(Scripts::timeScale, 0.5f);
  Reload();
  EXPECT_EQ(Lua("return game.timeScale()"), "1.0");
}

TEST_P(GameLibrary, TextsAreStoredInTheGamesEncodingAndReadBackAsUtf8) {
  struct Case {
    const char* given;  // UTF-8 as the script gives it
    const char* kept;   // the game's bytes
  };
  // The two-byte form C3 A9 decodes to (3 << 6) + 0x29 = 0xE9, which fits one byte. C5 93 gives
  // 0x153, which does not, and becomes "?". The literal "\xC3" "A" is split because A is a hex
  // digit and would otherwise be read as part of the escape.
  const Case cases[] = {
      {"caf\xC3\xA9", "caf\xE9"},          // é is one byte
      {"5 \xE2\x82\xAC", "5 ?"},           // € is above 255
      {"a\xF0\x9F\x98\x80z", "a?z"},       // a four-byte character is one "?"
      {"\x80\x80x", "?x"},                 // a stray continuation and what follows it
      {"\xC3" "A", "?A"},                  // a lead byte without its continuation
      {"\xC5\x93", "?"},                   // U+0153: a pair, but above 255
  };
  for (const Case& c : cases) {
    ASSERT_NE(Scripts::state, nullptr);
    lua_State* L = Scripts::state;
    // The bytes go straight into the console mod's environment table as the variable "given", so
    // malformed UTF-8 reaches setText without having to be written in Lua source. The last pop
    // removes the table and leaves the stack balanced.
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
    lua_pushstring(L, c.given);
    lua_setfield(L, -2, "given");
    lua_pop(L, 1);
    EXPECT_EQ(Lua("game.setText('STR_T', given)"), "");
    // This has to be an ASSERT, since the next line dereferences the result of find.
    ASSERT_EQ(Scripts::textOverrides.count("STR_T"), 1u);
    EXPECT_STREQ(Scripts::textOverrides.find("STR_T")->second, c.kept) << c.given;
  }
  EXPECT_EQ(Lua("game.setText('STR_T', 'caf\\u{E9}') return game.text('STR_T') == 'caf\\u{E9}'"), "true");
  EXPECT_STREQ(LocalizationManager::GetInstance().get("STR_T"), "caf\xE9") << "the game's own lookups see it";
  // A text equal to its key reads as none; the language's own column
  // ignores the overrides.
  EXPECT_EQ(Lua("game.setText('STR_SAME', 'STR_SAME') return game.text('STR_SAME'), game.text('STR_T', 'en')"),
            "nil\tnil");
  // Leaving out the text removes the override, and doing so for a key that never had one is no
  // error.
  EXPECT_EQ(Lua("game.setText('STR_T') game.setText('STR_NEVER') return game.text('STR_T')"), "nil");
  EXPECT_NE(Lua("game.setText({})").find("string expected"), std::string::npos);
  EXPECT_NE(Lua("game.setText('K', {})").find("string expected"), std::string::npos);
}

// LocalizationManager::get hands the override's pointer to the game, which
// may keep it over a later change of the text and over a stop.
TEST_P(GameLibrary, AKeptTextPointerOutlivesItsOverride) {
  ASSERT_EQ(Lua("game.setText('STR_KEPT', 'first text of the key')"), "");
  // The pointer is taken before the text changes, and the later checks read through it again after
  // the second setText and after the restart.
  const char* kept = LocalizationManager::GetInstance().get("STR_KEPT");
  ASSERT_STREQ(kept, "first text of the key");
  ASSERT_EQ(Lua("game.setText('STR_KEPT', 'another text')"), "");
  EXPECT_STREQ(kept, "first text of the key");
  Reload();
  EXPECT_STREQ(kept, "first text of the key");
  EXPECT_STRNE(LocalizationManager::GetInstance().get("STR_KEPT"), "another text") << "the stop removed it";
  // The same text is kept once.
  const std::size_t bytes = Scripts::KeptTextBytes();
  // "another text" is already in the store from the second setText above, so a hundred more keys
  // with that text add no bytes.
  ASSERT_EQ(Lua("for i = 1, 100 do game.setText('STR_K' .. i, 'another text') end"), "");
  EXPECT_EQ(Scripts::KeptTextBytes(), bytes);
  // Asks for a text as long as the whole limit on top of those already held. The refusal is a null
  // pointer, which callers of KeepText have to expect.
  EXPECT_EQ(Scripts::KeepText(std::string(Scripts::kTextStoreLimit, 'x')), nullptr) << "the store is bounded";
}

TEST_P(GameLibrary, MessagesKeepTheLastSixForHalfASecondAtLeast) {
  ImGuiContext* context = ImGui::CreateContext();
  // Seven messages go in and the oldest, m1, drops out. Without further arguments a message lasts
  // 4 seconds and is white.
  EXPECT_EQ(Lua("for i = 1, 7 do game.message('m' .. i) end"), "");
  ASSERT_EQ(Scripts::screenMessages.size(), 6u);
  EXPECT_EQ(Scripts::screenMessages.front().text, "m2");
  EXPECT_EQ(Scripts::screenMessages.back().text, "m7");
  EXPECT_DOUBLE_EQ(Scripts::screenMessages.back().seconds, 4);
  EXPECT_EQ(Scripts::screenMessages.back().color, Scripts::PackColor(255, 255, 255, 255));
  Scripts::screenMessages.clear();
  EXPECT_EQ(Lua("game.message('none', 0/0)"), "game.message: nan is not a usable number");
  // 0.1 and -1 are both raised to 0.5 seconds, and 12 passes unchanged. The count of three that
  // follows also shows that the refused nan call added nothing.
  EXPECT_EQ(Lua("game.message('short', 0.1, 'red') game.message('none', -1) game.message('long', 12, '#00ff00')"), "");
  ASSERT_EQ(Scripts::screenMessages.size(), 3u);
  EXPECT_DOUBLE_EQ(Scripts::screenMessages[0].seconds, 0.5);
  EXPECT_DOUBLE_EQ(Scripts::screenMessages[1].seconds, 0.5);
  EXPECT_DOUBLE_EQ(Scripts::screenMessages[2].seconds, 12);
  EXPECT_EQ(Scripts::screenMessages[2].color, Scripts::PackColor(0, 255, 0, 255));
  // The colour is read first, then the seconds, then the text.
  EXPECT_EQ(Lua("game.message(nil, 'x', 'no such colour')").find("bad argument #2"), std::string::npos);
  EXPECT_NE(Lua("game.message(nil, 'x')").find("bad argument #2"), std::string::npos);
  EXPECT_NE(Lua("game.message(nil)").find("bad argument #1"), std::string::npos);
  Reload();
  EXPECT_EQ(Scripts::screenMessages.size(), 3u) << "a reload leaves the messages";
  // A text is held to 4 KB, cut before a character that would not fit, with
  // one line.
  Scripts::screenMessages.clear();
  Scripts::ClearConsole();
  // The text is 1 + 3000 * 2 = 6001 bytes. The "a" and 2047 two-byte characters make 4095; one
  // more would need 4097, over the 4096 allowed. The second identical game.message adds no further
  // console line, while ui.toast gets its own.
  EXPECT_EQ(Lua("local t = 'a' .. string.rep('\\u{e9}', 3000) game.message(t) game.message(t) ui.toast(t)"), "");
  ASSERT_EQ(Scripts::screenMessages.size(), 3u);
  for (const Scripts::ScreenMessage& message : Scripts::screenMessages) {
    EXPECT_EQ(message.text.size(), 4095u);
    EXPECT_EQ(message.text.substr(4093), "\xC3\xA9");
  }
  std::vector<std::string> cut;
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
    if (line.text.find("was cut") != std::string::npos) cut.push_back(line.text);
  }
  EXPECT_EQ(cut, (std::vector<std::string>{"[console] game.message: a text of 6001 bytes was cut to 4095 (at most 4096)",
                                           "[console] ui.toast: a text of 6001 bytes was cut to 4095 (at most 4096)"}));
  ImGui::DestroyContext(context);
}

TEST_P(GameLibrary, ProjectionReadsZYXAndAnswersNothingBehindOrOutside) {
  // w is the distance north of the hunter, x the offset east.
  Math::Matrix4x4& m = RenderPipeline::GetInstance()->viewProjection;
  // The pipeline is a singleton, so its matrix is saved here and put back on the last line.
  const Math::Matrix4x4 saved = m;
  m = Math::Matrix4x4{};
  // These entries give clip x = x - hunter.x and w = hunter.z - z. For a point 1000 east and 2000
  // north that is 1000 / 2000 = 0.5, so on an 800 pixel wide display (0.5 + 1) / 2 * 800 = 600.
  // Clip y stays 0, which is the middle, 300.
  m.m[0] = 1;
  m.m[12] = -hunter.x;
  m.m[11] = -1;
  m.m[15] = hunter.z;
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::GetIO().DisplaySize = ImVec2(800, 600);
  const std::string x = std::to_string(hunter.x + 1000), z = std::to_string(hunter.z - 2000);
  EXPECT_EQ(Lua("return game.project(" + x + ", 0, " + z + ")"), "600.0\t300.0");
  // Here w is -2000, so the point lies behind the hunter and both results are nil.
  EXPECT_EQ(Lua("local a, b = game.project(" + x + ", 0, " + std::to_string(hunter.z + 2000) +
                ") return a, b"),
            "nil\tnil");
  // All three arguments are bad, and the error names the third: z is read first, then y.
  EXPECT_NE(Lua("return game.project('x', 'y', 'z')").find("bad argument #3"), std::string::npos);
  EXPECT_NE(Lua("return game.project('x', 'y', 1)").find("bad argument #2"), std::string::npos);
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("local a, b = game.project(" + x + ", 0, " + z + ") return a, b"), "nil\tnil");
  ImGui::DestroyContext(context);
  m = saved;
}

INSTANTIATE_TEST_SUITE_P(Games, GameLibrary, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
