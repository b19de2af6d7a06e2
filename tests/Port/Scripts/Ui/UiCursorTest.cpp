// A mod's cursor request in the real overlay (a desktop GL window on the
// test machine's display, no overlay window open, the mod's window drawn in
// the overlay's "draw" event): a click over the mod's
// window stays with Dear ImGui, one beside it reaches the game, and without
// the request the overlay lets every click through.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "Port/Mods/Mods.h"
#include "Port/Overlay/Overlay.h"
#include "Port/Scripts/ModMenuHarness.h"
#include "Port/Scripts/ScriptModFixture.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Support/SdlEvents.h"
#include "Support/TestSupport.h"

namespace {

// The mods' list, the user folder and the stop after each test are the
// script fixture's.
class UiCursor : public vktest::ScriptModFixture {
 protected:
  // The pointer to (x, y) and two frames; then whether a press there was
  // kept from the game.
  static bool PressTaken(vktest::ModMenuHarness& overlay, float x, float y) {
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    Port::FilterOverlayEvent(motion);
    overlay.Frame(2);
    const bool taken = Port::FilterOverlayEvent(vktest::Button(true, SDL_BUTTON_LEFT, x, y));
    Port::FilterOverlayEvent(vktest::Button(false, SDL_BUTTON_LEFT, x, y));
    overlay.Frame();
    return taken;
  }

};

TEST_F(UiCursor, WithARequestAClickOverAScriptWindowDoesNotReachTheGame) {
  vktest::ModMenuHarness overlay;
  std::string why;
  if (!overlay.Open(why)) GTEST_SKIP() << why;
  Port::GetOverlayState().modMenuOpen = false;

  const std::string path = dir / "mods/A";
  vktest::WriteFile(path + "/main.lua",
                    "ask = false\n"
                    "events.on('draw', function()\n"
                    "  ui.cursor(ask)\n"
                    "  ui.window('Tool', function() ui.button('press', 200, 100) end,\n"
                    "            {x = 50, y = 50, w = 300, h = 200, fixed = true})\n"
                    "end)\n");
  Port::ModRecord record;
  record.folder = "A";
  record.path = path;
  Port::LoadedMods().push_back(record);
  scripttest::StartQuietly();
  ASSERT_NE(Scripts::state, nullptr);

  overlay.Frame();
  EXPECT_FALSE(Scripts::CursorRequested());
  EXPECT_FALSE(Port::OverlayCapturesInput());
  EXPECT_FALSE(PressTaken(overlay, 150, 150)) << "without a request the game has the mouse";

  lua_State* L = Scripts::state;
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::FindScriptMod("A")).envRef);
  lua_pushboolean(L, 1);
  lua_setfield(L, -2, "ask");
  lua_pop(L, 1);
  overlay.Frame();
  EXPECT_TRUE(Scripts::CursorRequested());
  EXPECT_TRUE(Port::OverlayCapturesInput()) << "the hunt keeps the mouse out of relative mode";
  EXPECT_TRUE(PressTaken(overlay, 150, 150)) << "over the window";
  EXPECT_FALSE(PressTaken(overlay, 600, 450)) << "beside it";
}

// The events a cursor request hands to Dear ImGui wait in its queue until
// a frame: the overlay runs frames while the request lasts, even when no
// mod draws.
TEST_F(UiCursor, ARequestWithoutDrawingStillEmptiesDearImGuisQueue) {
  vktest::ModMenuHarness overlay;
  std::string why;
  if (!overlay.Open(why)) GTEST_SKIP() << why;
  Port::GetOverlayState().modMenuOpen = false;
  const std::string path = dir / "mods/A";
  vktest::WriteFile(path + "/main.lua", "ui.cursor(true)\n");
  Port::ModRecord record;
  record.folder = "A";
  record.path = path;
  Port::LoadedMods().push_back(record);
  scripttest::StartQuietly();
  ASSERT_TRUE(Scripts::CursorRequested());
  for (int i = 0; i < 50; ++i) {
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.x = static_cast<float>(i);
    motion.motion.y = 100;
    Port::FilterOverlayEvent(motion);
    overlay.Frame();
  }
  EXPECT_LT(ImGui::GetCurrentContext()->InputEventsQueue.Size, 8);
}

}  // namespace
