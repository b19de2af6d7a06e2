// The hud library in a hunt, both games: the element names and their
// errors, hiding with "all" and a failing argument, the clamped scale and
// the refused numbers, offsets in the overlay's pixels converted for the
// game's drawing, the compass's corner, the game menu's functions and the
// reset at the stop.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cmath>
#include <string>

#include "Core/AppCore.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Port/Hud/HudElements.h"
#include "Port/Scripts/ScriptWorld.h"

namespace {

// Each test sends Lua snippets through Lua(), which gives back the returned values joined by tabs,
// or the error text, and compares that string with the expected one. It then often reads the same
// state from C++ through Port, so both sides are known to agree. Hidden flags, scales and offsets
// live outside the fixture and carry over from one snippet to the next, so the order of checks
// within a test matters. TearDown clears them between tests.
class HudLibrary : public scripttest::ScriptConsoleWorld {
 protected:
  // The hud state and the stage are global, so they are put back here even when a test ends early
  // at a failed ASSERT.
  void TearDown() override {
    Port::HudReset();
    Game::GetInstance()->currentStage = kGameStageGame;
    ScriptConsoleWorld::TearDown();
  }
  // HudFind gives -1 for an unknown name, so pass only names from kNames.
  static bool Shown(const char* name) { return Port::HudShown(Port::HudFind(name)); }
};

// The order is the elements' index order and the text is matched whole inside the error message,
// so a new or moved element must change here too.
const char kNames[] = "menu, health, ammo, credits, compass, trophy, survive, evacuation, keyhints, binoculars";

TEST_P(HudLibrary, NamesHidingAndTheirErrors) {
  EXPECT_EQ(Port::HudFind("Health"), -1) << "case-sensitive";
  // Indexes count from 0 in C++: "keyhints" is the ninth name, so 8.
  EXPECT_EQ(Port::HudFind("keyhints"), 8);
  EXPECT_EQ(Lua("return hud.shown('Health')"),
            std::string("hud: no element \"Health\" (the elements: ") + kNames + ")");
  EXPECT_EQ(Lua("hud.hide()"), "hud.hide: which element? (a name, or \"all\")");
  EXPECT_EQ(Lua("hud.show()"), "hud.show: which element? (a name, or \"all\")");

  // The elements before a bad name stay hidden.
  EXPECT_EQ(Lua("hud.hide('ammo', 'nothing')").rfind("hud: no element \"nothing\"", 0), 0u);
  // "ammo" came before the bad name, so it was hidden before the error was raised, and nothing
  // undoes it.
  EXPECT_FALSE(Shown("ammo"));
  EXPECT_EQ(Lua("hud.hide('menu', 'binoculars', 'compass') return hud.shown('menu'), hud.shown('health')"),
            "false\ttrue");
  EXPECT_FALSE(Shown("binoculars"));
  EXPECT_EQ(Lua("hud.show('all') return hud.shown('ammo'), hud.shown('compass')"), "true\ttrue");
  // Counts the hidden entries from Lua: after hiding "all", the count must equal the ten names in
  // kNames.
  EXPECT_EQ(Lua("hud.hide('all') local n = 0 for _, e in ipairs(hud.elements()) do "
                "if not e.shown then n = n + 1 end end return n"),
            "10");
  EXPECT_EQ(Lua("hud.show('health') return hud.shown('health'), hud.shown('ammo')"), "true\tfalse");

  // Lua rows count from 1, so e[5] is the compass, which HudFind would give as 4.
  EXPECT_EQ(Lua("local e = hud.elements() return #e, e[1].name, e[1].movable, e[5].name, e[5].movable, "
                "e[10].name, e[3].description, e[3].scale"),
            "10\tmenu\tfalse\tcompass\ttrue\tbinoculars\tthe ammo count and \"out of ammo\"\t1.0");
}

TEST_P(HudLibrary, ScalesOffsetsAndUnusableNumbers) {
  struct Case {
    const char* code;
    const char* result;
  };
  // The cases run in order on shared state. Scale 10 is held to 4 and 0 to 0.25, and the later
  // plain reads still find 0.25 because a refused number stores nothing. In the same way the last
  // read finds 5 and 0 after five refused offsets. An explicit nil is an error, not a read. 1e300
  // fits no float and is "not usable", while -3e38 does fit and fails only the range check.
  const Case cases[] = {
      {"return hud.scale('ammo', 10)", "4.0"},
      {"return hud.scale('ammo', 0)", "0.25"},
      {"return hud.scale('ammo')", "0.25"},
      {"return hud.scale('ammo', 0/0)", "hud.scale: nan is not a usable number"},
      {"return hud.scale('ammo', math.huge)", "hud.scale: inf is not a usable number"},
      {"return hud.scale('ammo')", "0.25"},
      {"return hud.scale('ammo', nil)", "bad argument #2 to 'scale' (number expected, got nil)"},
      {"return hud.scale('binoculars', 2)", "hud.scale: \"binoculars\" cannot be resized (only hidden)"},
      {"return hud.scale('menu')", "1.0"},
      {"return hud.offset('menu')", "0.0\t0.0"},
      {"return hud.offset('menu', 1, 2)", "hud.offset: \"menu\" cannot be moved (only hidden)"},
      {"return hud.offset('ammo', 12, 30)", "12.0\t30.0"},
      {"return hud.offset('ammo', 5)", "5.0\t0.0"},
      {"return hud.offset('ammo', 1, 0/0)", "hud.offset: nan is not a usable number"},
      {"return hud.offset('ammo', -math.huge, 1)", "hud.offset: -inf is not a usable number"},
      {"return hud.offset('ammo', 1e300, 1)", "hud.offset: 1e+300 is not a usable number"},
      {"return hud.offset('ammo', 1000001, 1)", "hud.offset: 1000001 is outside -1000000..1000000"},
      {"return hud.offset('ammo', 0, -3e38)", "hud.offset: -3e+38 is outside -1000000..1000000"},
      {"return hud.offset('ammo')", "5.0\t0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Lua(c.code), c.result) << c.code;
}

TEST_P(HudLibrary, OffsetsInOverlayPixelsAndTheCompassCorner) {
  // A 1280 x 720 overlay over a virtual screen of 568.9 x 320.
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
  const Math::Vector2 savedScreen = VirtualScreenSize;
  const bool savedTablet = DeviceIsTablet;
  VirtualScreenSize = {568.9f, 320};
  DeviceIsTablet = true;
  EXPECT_EQ(Lua("return hud.offset('health', 128, 72)"), "128.0\t72.0");
  // HudOffset converts to virtual units: 128 * 568.9 / 1280 = 56.89 across, and 72 * 320 / 720 =
  // 32 down. The sign of y turns because the overlay counts downwards and the game's drawing
  // upwards.
  const Math::Vector2 health = Port::HudOffset(Port::HudFind("health"));
  EXPECT_NEAR(health.x, 56.89f, 1e-3f);
  EXPECT_FLOAT_EQ(health.y, -32);

  // Scale 2: 1.2 times the size, 19.2 further from the corner, plus the
  // converted offset.
  EXPECT_EQ(Lua("hud.scale('compass', 2) hud.offset('compass', 0, 72)"), "");
  // All three are passed in and overwritten. The size becomes 3 * 0.6 * 2 = 3.6, and 72 overlay
  // pixels down take 32 off y, leaving 8.4.
  float x = 100, y = 200, size = 3;
  ASSERT_TRUE(Port::HudPlaceCompass(x, y, size));
  EXPECT_FLOAT_EQ(size, 3.6f);
  EXPECT_FLOAT_EQ(x, 42.4f);
  EXPECT_FLOAT_EQ(y, 40.4f - 32);
  DeviceIsTablet = false;
  // The reset brings back scale 1 and no offset, so the next placement shows the plain values
  // without the tablet flag: 4 * 0.6 = 2.4.
  Port::HudReset();
  x = 100, y = 200, size = 4;
  ASSERT_TRUE(Port::HudPlaceCompass(x, y, size));
  EXPECT_FLOAT_EQ(size, 2.4f);
  EXPECT_FLOAT_EQ(x, 30.4f);
  EXPECT_FLOAT_EQ(y, 28.4f);
  EXPECT_EQ(Lua("hud.hide('compass')"), "");
  // A hidden compass returns false and must leave its arguments alone; the sum 1 + 2 + 3 checks
  // all three at once.
  x = 1, y = 2, size = 3;
  EXPECT_FALSE(Port::HudPlaceCompass(x, y, size));
  EXPECT_EQ(x + y + size, 6) << "unchanged";

  // This fixture's TearDown does not restore these globals, so the test does it itself.
  VirtualScreenSize = savedScreen;
  DeviceIsTablet = savedTablet;
  ImGui::DestroyContext(context);
}

// The largest offsets on an overlay narrower than the virtual screen, and
// on one of next to no pixels: every converted offset and the compass's
// place stay finite.
TEST_P(HudLibrary, LargeOffsetsStayFinite) {
  ImGuiContext* context = ImGui::CreateContext();
  const Math::Vector2 savedScreen = VirtualScreenSize;
  VirtualScreenSize = {480, 320};
  // Half the virtual size each way, so an overlay pixel is two virtual units and 1e6 becomes 2e6;
  // y turns from negative to positive.
  ImGui::GetIO().DisplaySize = ImVec2(240, 160);
  EXPECT_EQ(Lua("return hud.offset('compass', 1e6, -1e6)"), "1000000.0\t-1000000.0");
  Math::Vector2 offset = Port::HudOffset(Port::HudFind("compass"));
  EXPECT_FLOAT_EQ(offset.x, 2e6f);
  EXPECT_FLOAT_EQ(offset.y, 2e6f);

  // The stored offset is converted again at each read. Here x would be 1e6 * 480 / 1e-30 = 4.8e38,
  // beyond a float's range, so the result is held to 1e9.
  ImGui::GetIO().DisplaySize = ImVec2(1e-30f, 1e-30f);
  offset = Port::HudOffset(Port::HudFind("compass"));
  EXPECT_FLOAT_EQ(offset.x, 1e9f);
  EXPECT_FLOAT_EQ(offset.y, 1e9f);
  float x = 0, y = 0, size = 1;
  ASSERT_TRUE(Port::HudPlaceCompass(x, y, size));
  EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << x << ", " << y;

  VirtualScreenSize = savedScreen;
  ImGui::DestroyContext(context);
}

TEST_P(HudLibrary, TheGameMenuAndTheStop) {
  GameGUI* gui = GameGUI::GetInstance();
  const int event = gui->m_event;
  gui->m_event = GameGUIState_Hunt;
  // With the menu not open, closeMenu reports false and must not touch m_event.
  EXPECT_EQ(Lua("return hud.menuOpen(), hud.closeMenu()"), "false\tfalse");
  EXPECT_EQ(gui->m_event, GameGUIState_Hunt) << "nothing changed";
  // Outside a hunt openMenu must refuse as well.
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  EXPECT_EQ(Lua("return hud.menuOpen(), hud.openMenu(), hud.closeMenu()"), "false\tfalse\tfalse");
  Game::GetInstance()->currentStage = kGameStageGame;
  gui->m_event = event;

  // Changes one of each kind of setting, so that the stop has a hidden flag, a scale and an offset
  // to reset.
  EXPECT_EQ(Lua("hud.hide('all') hud.scale('trophy', 3) hud.offset('ammo', 4, 5)"), "");
  scripttest::StopQuietly();
  // The runtime is stopped here, so the defaults are read from C++ rather than through Lua.
  for (int i = 0; i < Port::kHudElementCount; ++i) {
    EXPECT_TRUE(Port::HudShown(i)) << Port::HudName(i);
    EXPECT_EQ(Port::HudScale(i), 1.0f);
  }
  // Starting at 1 shows that HudGetOffset really writes the zeros.
  float x = 1, y = 1;
  Port::HudGetOffset(Port::HudFind("ammo"), x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // A new runtime must see the defaults too.
  scripttest::StartQuietly();
  EXPECT_EQ(Lua("return hud.shown('menu'), hud.scale('trophy')"), "true\t1.0");
}

// Runs every test above once for each entry of vktest::kGames.
INSTANTIATE_TEST_SUITE_P(Games, HudLibrary, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
