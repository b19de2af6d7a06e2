// The ui library in a headless Dear ImGui frame (1280 x 720, Dear ImGui's
// recoverable errors thrown): the guards, windows of two mods, containers
// that end whatever their functions do, the widgets' results, the panels'
// walk and failures, and the mods' cursor requests.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Port/App/GameTable.h"
#include "Port/Mods/Mods.h"
#include "Port/Render/ShaderParams.h"
#include "Port/Scripts/Ui/Draw.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptModFixture.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "SamplePack.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

// Milliseconds as the scripts' log counts them: the failing panel test adds 1000 a frame and
// expects ten frames to read as "10 s". The value is never set back, so a test that installs
// UiClock must rely on differences and not on the absolute time.
std::uint64_t g_uiNow = 0;
std::uint64_t UiClock() { return g_uiNow; }

// Turns an error that Dear ImGui would recover from into a C++ exception carrying its message, so
// an unbalanced or misused call ends the test or shows up as an error instead of being quietly
// repaired.
void UiThrow(ImGuiContext*, void*, const char* message) { throw std::runtime_error(message); }

// Dear ImGui as the overlay has it, without a window or a renderer.
class UiHeadless {
 public:
  // CreateContext makes the new context the current one when there is none, and the GetIO call
  // below depends on that. The display size and frame time are what a platform backend would
  // otherwise set before a frame; here they stay fixed, so layout and input timing are the same in
  // each run.
  UiHeadless() : context_(ImGui::CreateContext()) {
    ImGuiIO& io = ImGui::GetIO();
    // No settings file is read or written, so a window's place and size come from the test's own
    // script and not from an earlier run.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60.0f;
    // Claims a renderer that handles texture requests, so Dear ImGui fills its font atlas on
    // demand and NewFrame does not insist on an atlas built beforehand. Nothing carries the
    // requests out, which is enough because the tests read layout and state, not pixels.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    // With the assert, the debug log and the tooltip all off, the error callback set below is the
    // one report left. Dear ImGui expects at least one of these ways of reporting to remain, so
    // the callback must not be dropped without turning another one on.
    io.ConfigErrorRecoveryEnableAssert = false;
    io.ConfigErrorRecoveryEnableDebugLog = false;
    io.ConfigErrorRecoveryEnableTooltip = false;
    // Some scripts here use one id twice in a frame on purpose, such as the two ui.color('c')
    // calls or the two "###same" panels.
    io.ConfigDebugHighlightIdConflicts = false;
    context_->ErrorCallback = UiThrow;
  }
  // The class owns the context through a raw pointer, so a copy would destroy it a second time;
  // that is why copying is deleted.
  ~UiHeadless() { ImGui::DestroyContext(context_); }
  UiHeadless(const UiHeadless&) = delete;
  UiHeadless& operator=(const UiHeadless&) = delete;

 private:
  ImGuiContext* context_;
};

// Nothing that a script opened is left open.
bool UiStackAtBase() {
  // The base is one window and not none: NewFrame opens a fallback window, whose own id is the
  // single entry of its id stack. The check therefore belongs between NewFrame and Render, because
  // ending the frame closes that window too.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.CurrentWindowStack.Size == 1 && g.ColorStack.Size == 0 && g.StyleVarStack.Size == 0 &&
         g.GroupStack.Size == 0 && g.BeginPopupStack.Size == 0 && g.CurrentTable == nullptr &&
         g.CurrentTabBar == nullptr && g.CurrentWindow->IDStack.Size == 1 && g.CurrentWindow->DC.TreeDepth == 0;
}

// The mods' list, the user folder and the stop after each test are the
// script fixture's; a frame a test left open ends first.
class UiLibrary : public vktest::ScriptModFixture {
 protected:
  // A failed ASSERT can leave a test between NewFrame and Render, so an open frame is ended before
  // the scripts stop. The context is still there at this point, since the member that owns it is
  // destroyed after TearDown. The clock is taken out last, so that no later test runs on UiClock.
  void TearDown() override {
    if (ImGui::GetCurrentContext() && ImGui::GetCurrentContext()->WithinFrameScope) ImGui::EndFrame();
    vktest::ScriptModFixture::TearDown();
    Scripts::SetClock(nullptr);
  }

  // Writes the mod's script and adds its record to the list the runtime starts from, so it has to
  // be called before StartQuietly. The folder name doubles as the id that Mod() looks up, and the
  // order of the calls is the order of the mods, as the panel tabs show.
  void Install(const std::string& folder, const std::string& main) {
    const std::string path = dir / ("mods/" + folder);
    vktest::WriteFile(path + "/main.lua", main);
    Port::ModRecord record;
    record.folder = folder;
    record.path = path;
    Port::LoadedMods().push_back(record);
  }
  static int Mod(const std::string& id) { return Scripts::FindScriptMod(id); }

  // The code's results as texts joined by tabs, or the error's first line,
  // run as the mod (the console when empty).
  static std::string Lua(const std::string& code, const std::string& mod = "") {
    return scripttest::RunInMod(code, mod.empty() ? Scripts::consoleMod : Mod(mod));
  }

  static void NewFrame() { ImGui::NewFrame(); }
  // The stacks are checked first because Render ends the frame and would hide what a script left
  // open. Each test that closes its frame here thus also checks that the containers were balanced,
  // even after script errors.
  static void EndFrame() {
    EXPECT_TRUE(UiStackAtBase());
    ImGui::Render();
  }
  // The "draw" event as the overlay sends it.
  static void Draw() {
    // NewEvent leaves the event on the Lua stack for Dispatch, and the pop at the end removes it,
    // so the stack is level again after each frame. What the mods print is kept off the test's
    // stderr but can still be read from the console lines.
    lua_State* L = Scripts::state;
    vktest::StderrCapture quiet;
    Scripts::NewEvent(L, "draw");
    Scripts::Dispatch(L, "draw");
    lua_pop(L, 1);
  }
  // A frame of the "draw" event and the panels in a tab bar of their own.
  static void Frame(bool panels = false) {
    // The event runs first, with no window open but the fallback one, so a mod has to open its
    // own. RunPanels needs the open tab bar because each panel is a tab in it. End is due whatever
    // Begin answered, while EndTabBar is due only when BeginTabBar answered true.
    NewFrame();
    Draw();
    if (panels) {
      ImGui::Begin("menu");
      if (ImGui::BeginTabBar("modmenu")) {
        vktest::StderrCapture quiet;
        Scripts::RunPanels();
        ImGui::EndTabBar();
      }
      ImGui::End();
    }
    EndFrame();
  }
  static std::vector<std::string> ErrorLines() {
    // Each text is cut at its first line break, so the expected lists hold just the message and
    // its position.
    std::vector<std::string> lines;
    for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
      if (line.error) lines.push_back(line.text.substr(0, line.text.find('\n')));
    }
    return lines;
  }

  // GoogleTest builds a new fixture object for each test, so each one starts with a fresh context:
  // no windows, no queued input and no selected tab from the test before.
  UiHeadless imgui_;
};

// The first group of calls runs with no frame open, where window, text and table are refused but
// menuOpen, screen and toast still work. The second group runs inside a frame but outside any
// container, where ui.window is accepted and the widgets are refused with the other message.
TEST_F(UiLibrary, TheGuardsAndTheFunctionsThatPassNone) {
  scripttest::StartQuietly();
  const std::string frameGuard =
      "drawing and ui functions work only inside the \"draw\" event or a ui.panel / ui.window function";
  const std::string containerGuard = "ui widgets go inside ui.window(title, function() ... end) or a ui.panel";
  // 52 shared functions and the three of the mod.
  EXPECT_EQ(Lua("local n = 0 for k, v in pairs(ui) do n = n + (type(v) == 'function' and 1 or 0) end return n"), "55");
  EXPECT_EQ(Lua("return ui.window('t', function() end)"), frameGuard);
  EXPECT_EQ(Lua("return ui.text('x')"), frameGuard);
  EXPECT_EQ(Lua("return ui.table()"), frameGuard) << "the guards come before the arguments";
  EXPECT_EQ(Lua("return ui.menuOpen()"), "false");
  EXPECT_EQ(Lua("return ui.screen()"), "1280.0\t720.0");
  EXPECT_EQ(Lua("ui.toast('hello', 1) return 'ok'"), "ok");
  // draw.screen answers the virtual screen on the game's interface only;
  // elsewhere it is ui.screen.
  EXPECT_EQ(Lua("return draw.screen()"), "1280.0\t720.0");

  NewFrame();
  EXPECT_EQ(Lua("return ui.text('x')"), containerGuard);
  EXPECT_EQ(Lua("return ui.separator()"), containerGuard);
  EXPECT_EQ(Lua("return ui.window('t', 'not a function')"),
            "bad argument #2 to 'window' (function expected, got string)");
  // Lua evaluates the returned values from left to right, so the window has already run its
  // function and set `inside` when `inside > 0` is compared. The first "true" is the window's own
  // answer, the second shows that the function ran within it.
  EXPECT_EQ(Lua("local inside return ui.window('t', function() inside = ui.available() end), inside > 0"),
            "true\ttrue");
  EndFrame();
}

// The container's function fails: it is logged under the container's
// text, the container is closed, and the handler goes on.
TEST_F(UiLibrary, AContainerWhoseFunctionFailsIsStillEnded) {
  Install("A",
          "events.on('draw', function()\n"
          "  ui.window('W', function()\n"
          "    ui.tree('t', function() ui.id(3, function() error('in the tree') end) end, true)\n"
          "    ui.table('one', 1, function() ui.nextRow() ui.text('a') end, {'h'})\n"
          "    ui.table('wide', 64, function() ui.nextRow() ui.nextColumn() ui.group(function() error('g') end) end,\n"
          "             {1, 'two'})\n"
          "    ui.tabs('bar', function() ui.tab('first', function() ui.textColored('red', {}) end) end)\n"
          "    ui.child('c', 0, 50, function() ui.nextRow() end, true)\n"
          "    error('at the end')\n"
          "  end)\n"
          "  ui.window('zero', function() ui.table('cells', 0, function() end) end)\n"
          "  ui.window('many', function() ui.group(function() ui.table('cells', 65, function() end) end) end)\n"
          "  ui.window('loose', function() ui.tab('loose', function() end) end)\n"
          "  print('the handler went on')\n"
          "end)\n");
  scripttest::StartQuietly();
  Frame();
  const std::vector<std::string> expected = {
      "[A] error in ui.id: A/main.lua:3: in the tree",
      "[A] error in ui.group: A/main.lua:5: g",
      "[A] error in ui.tab: A/main.lua:7: bad argument #2 to 'textColored' (string expected, got table)",
      "[A] error in ui.child: A/main.lua:8: ui.nextRow goes inside ui.table",
      "[A] error in ui.window: A/main.lua:9: at the end",
      "[A] error in ui.window: A/main.lua:11: ui.table: 1 to 64 columns",
      "[A] error in ui.group: A/main.lua:12: ui.table: 1 to 64 columns",
      "[A] error in ui.window: A/main.lua:13: ui.tab goes inside ui.tabs(id, function() ... end)",
  };
  EXPECT_EQ(ErrorLines(), expected);
  int went = 0;
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) went += line.text == "[A] the handler went on";
  EXPECT_EQ(went, 1);
  // The nesting count must be back at zero after the failures; a count left above it would let
  // widgets pass the container guard outside any container.
  EXPECT_EQ(Scripts::uiDepth, 0);

  // The same errors in the next frames are not logged again.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(ErrorLines(), expected);
}

TEST_F(UiLibrary, APlainTitleIsTheModsOwnWindowAndOneWithHashesIsShared) {
  // Both mods run the same text, so the window names alone decide what they share. 'Tools' becomes
  // "Tools##A" and "Tools##B", while 'Shared##x' is used as written and both mods add to one
  // window. The alpha given as a string is there to show that it raises no error.
  const char* main =
      "events.on('draw', function()\n"
      "  ui.window('Tools', function() ui.text(mod.id) end, {x = 10, y = 20, w = 300, h = 200, fixed = true})\n"
      "  ui.window('Shared##x', function() ui.text(mod.id) end, {x = 500, alpha = '0.5', noTitle = true})\n"
      "end)\n";
  Install("A", main);
  Install("B", main);
  scripttest::StartQuietly();
  Frame();
  const ImGuiWindow* a = ImGui::FindWindowByName("Tools##A");
  const ImGuiWindow* b = ImGui::FindWindowByName("Tools##B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Pos.x, 10);
  EXPECT_EQ(a->Pos.y, 20);
  EXPECT_EQ(a->Size.x, 300);
  EXPECT_EQ(ImGui::FindWindowByName("Tools"), nullptr);
  const ImGuiWindow* shared = ImGui::FindWindowByName("Shared##x");
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->Flags & ImGuiWindowFlags_NoTitleBar);
  EXPECT_NE(shared->Pos.x, 500) << "an x without a y places nothing";
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
}

// The doubled backslash leaves the escape to Lua; a real NUL byte in the C++ literal would end the
// script text early. 'Cut\0##y' shows the rule best: its hashes come after the NUL byte, so the
// title counts as a plain one and the window is found as "Cut##A".
TEST_F(UiLibrary, ATitleThatShowsNothingIsStillTheModsOwnWindow) {
  // Dear ImGui reads a title up to its first NUL byte and refuses an empty
  // one; hashes after a NUL byte are nothing it sees.
  Install("A",
          "events.on('draw', function()\n"
          "  ui.window('', function() ui.text('empty') end)\n"
          "  ui.window('\\0hidden', function() ui.text('nul') end)\n"
          "  ui.window('\\0##x', function() ui.text('nul hashes') end)\n"
          "  ui.window('Cut\\0##y', function() ui.text('cut') end)\n"
          "end)\n");
  scripttest::StartQuietly();
  Frame();
  EXPECT_NE(ImGui::FindWindowByName("##A"), nullptr);
  EXPECT_NE(ImGui::FindWindowByName("Cut##A"), nullptr);
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
}

// The table `keep` lives until the state closes, so its finalizer runs in the middle of Stop and
// registers things again. Stop must therefore clear the panels, cursor requests, images and shader
// values after the finalizers have run; cleared earlier, they would be filled again and outlast
// the state they belong to.
TEST_F(UiLibrary, WhatAFinalizerMakesWhileTheStateClosesGoesWithIt) {
  vktest::WriteFile(dir / "mods/A/late.png", "not a picture");
  Install("A",
          "keep = setmetatable({}, {__gc = function()\n"
          "  ui.panel('Late', function() end)\n"
          "  ui.cursor(true)\n"
          "  draw.imageSize('late.png')\n"
          "  shader.screen.blur = 4\n"
          "  events.on('draw', function() end)\n"
          "end})\n");
  scripttest::StartQuietly();
  ASSERT_NE(Scripts::state, nullptr);
  {
    vktest::StderrCapture quiet;
    Scripts::Stop();
  }
  EXPECT_TRUE(Scripts::panels.empty());
  EXPECT_TRUE(Scripts::cursorRequests.empty());
  EXPECT_TRUE(Scripts::images.empty());
  EXPECT_EQ(Shaders_GetFxParams()->blur, 0);
}

TEST_F(UiLibrary, APanelRefusedForWantOfMemoryKeepsNoCharge) {
  // Panels of new titles at a limit that holds the record's charge and no
  // more: once the registry must grow for the function's reference, the
  // panel is refused, and what it was charged is given back.
  Install("A", "titles = {} for i = 1, 4096 do titles[i] = 'panel ' .. i end\n");
  // The titles were made while the script loaded, so the loop below can pass them without
  // allocating new strings. The slots from `env` on hold the environment, ui, ui.panel and titles,
  // and are addressed by index until lua_settop drops them at the end.
  scripttest::StartQuietly();
  lua_State* L = Scripts::state;
  ASSERT_EQ(Lua("return #titles", "A"), "4096");
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Mod("A")).envRef);
  const int env = lua_gettop(L);
  lua_getfield(L, env, "ui");
  lua_getfield(L, -1, "panel");
  const int panel = lua_gettop(L);
  lua_getfield(L, env, "titles");
  const int titles = lua_gettop(L);
  // What the runtime charged besides Lua's own allocations.
  const auto charged = [L] {
    // Lua reports its memory as whole kilobytes and a remainder: 300 and 12 mean 300 * 1024 + 12 =
    // 307212 bytes. Taking this from memoryUsed leaves the runtime's own charges, so growth of
    // Lua's tables during the loop does not disturb the comparison.
    const auto lua = static_cast<std::uint64_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
    return Scripts::memoryUsed - lua;
  };
  const std::uint64_t chargedBefore = charged();
  int refused = 0;
  for (int i = 1; i <= 4096 && refused < 8; ++i) {
    lua_pushvalue(L, panel);
    lua_rawgeti(L, titles, i);
    lua_pushvalue(L, panel);  // any function
    const std::uint64_t before = Scripts::memoryUsed;
    // The limit is set anew for each panel, to exactly one record and its title above the present
    // use. For i = 12 the title "panel 12" counts 6 + 2 = 8 bytes. A registration that needs no
    // further memory succeeds, and one that has to grow a table fails.
    Scripts::memoryLimit = before + sizeof(Scripts::UiPanel) + std::string("panel ").size() + std::to_string(i).size();
    // The function is called straight through lua_pcall, so the test counts the call in and out
    // itself. The normal limit is put back right after it, before anything else uses the state.
    ++Scripts::callDepth;
    const int status = lua_pcall(L, 2, 0, 0);
    --Scripts::callDepth;
    Scripts::memoryLimit = Scripts::kMemoryLimit;
    if (status == LUA_OK) continue;
    // lua_pcall has removed the function and its arguments either way, but a failure leaves an
    // error message behind. Popping it keeps the stack from growing with each refusal.
    lua_pop(L, 1);
    ++refused;
  }
  // Without at least one refusal the sum below would prove nothing about giving a charge back.
  EXPECT_GT(refused, 0);
  // The mod registered no panel of its own, so the records in the list are exactly those that the
  // loop got accepted. Their sizes and titles must add up to the whole rise in charges; a refused
  // panel that kept its charge would make the rise larger.
  std::uint64_t kept = 0;
  for (const Scripts::UiPanel& record : Scripts::panels) kept += sizeof(Scripts::UiPanel) + record.title.size();
  EXPECT_EQ(charged() - chargedBefore, kept);
  lua_settop(L, env - 1);
}

TEST_F(UiLibrary, AClosedWindowAnswersFalseOnceAndShowsAgainWhenAsked) {
  Install("A",
          "answers = {}\n"
          "events.on('draw', function()\n"
          "  answers[#answers + 1] = tostring(ui.window('Closable', function() end,\n"
          "                                             {x = 100, y = 100, w = 300, h = 200, closable = true}))\n"
          "end)\n");
  scripttest::StartQuietly();
  Frame();
  const ImGuiWindow* window = ImGui::FindWindowByName("Closable##A");
  ASSERT_NE(window, nullptr);
  // The close button sits at the right end of the title bar, a font size
  // square inside the frame padding.
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImRect bar = window->TitleBarRect();
  const float side = ImGui::GetFontSize();
  // For a title bar that ends at x = 400 and starts at y = 100, a 13 pixel font and a padding of
  // (4, 3), the middle is at (400 - 4 - 6.5, 100 + 3 + 6.5) = (389.5, 109.5).
  const ImVec2 close(bar.Max.x - style.FramePadding.x - side / 2, bar.Min.y + style.FramePadding.y + side / 2);
  ImGuiIO& io = ImGui::GetIO();
  io.AddMousePosEvent(close.x, close.y);
  Frame();
  io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
  Frame();
  io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
  Frame();
  Frame();
  // One answer for each of the five frames: first shown, pointer over the button, button down,
  // button up, and one more. A close button acts on the release, so the fourth answer is false.
  // The script asks for the window again in the fifth frame, and it is back.
  EXPECT_EQ(Lua("return table.concat(answers, ' ')", "A"), "true true true false true");
}

// Where the last item lies, for the clicks of a test.
ImRect g_uiLastItem;
// Given to the mod as `note` and called right after ui.combo, while the combo is still Dear
// ImGui's last item. The rectangle goes to C++ through the global, and 0 tells Lua that nothing is
// returned.
int UiNoteItem(lua_State*) {
  g_uiLastItem = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  return 0;
}

TEST_F(UiLibrary, PickingAComboItemAnswersItsIndexAndChangedOnce) {
  Install("A",
          "index, answers = 2, {}\n"
          "events.on('draw', function()\n"
          "  ui.window('Picks', function()\n"
          "    local changed\n"
          "    index, changed = ui.combo('kind', index, {'first', 'second', 'third'})\n"
          "    note()\n"
          "    answers[#answers + 1] = index .. tostring(changed)\n"
          "  end, {x = 100, y = 100, w = 400, h = 300})\n"
          "end)\n");
  scripttest::StartQuietly();
  lua_State* L = Scripts::state;
  // `note` is put into the mod's environment after the main script has run. That is early enough,
  // because the handler that calls it runs for the first time in the first Frame below.
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Mod("A")).envRef);
  lua_pushcfunction(L, UiNoteItem);
  lua_setfield(L, -2, "note");
  lua_pop(L, 1);
  ImGuiIO& io = ImGui::GetIO();
  // The pointer, the press and the release each get a frame of their own, so the item is hovered
  // before it is pressed and released over the same place. Each of these frames also adds one
  // entry to the mod's answers.
  auto click = [&io](ImVec2 at) {
    io.AddMousePosEvent(at.x, at.y);
    Frame();
    io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
    Frame();
    io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
    Frame();
  };
  Frame();
  click(g_uiLastItem.GetCenter());
  Frame();  // the list is placed in its second frame
  // The open list is the popup on top; its first item is its first line.
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  ASSERT_EQ(g.OpenPopupStack.Size, 1);
  const ImGuiWindow* list = g.OpenPopupStack[0].Window;
  ASSERT_NE(list, nullptr);
  // The middle of the popup's width, and down by the window padding plus half a line, which is
  // inside the first item.
  click(ImVec2(list->Pos.x + list->Size.x / 2, list->Pos.y + ImGui::GetStyle().WindowPadding.y + ImGui::GetFontSize() / 2));
  Frame();
  const std::string answers = Lua("return table.concat(answers, ' ')", "A");
  // The mod stores what the combo answers and passes it in again. The new index has to arrive
  // together with true, once, and then stay with false; "2true" would mean that the change was
  // reported with the old index.
  EXPECT_NE(answers.find("2false 1true 1false"), std::string::npos) << answers;
  EXPECT_EQ(answers.find("2true"), std::string::npos) << answers;
  EXPECT_EQ(Lua("return index", "A"), "1");
}

// ui.text's joined text, measured as Dear ImGui drew it.
int UiLastItemWidth(lua_State* L) {
  lua_pushnumber(L, ImGui::GetItemRectSize().x);
  return 1;
}
int UiLastItemHeight(lua_State* L) {
  lua_pushnumber(L, ImGui::GetItemRectSize().y);
  return 1;
}
int UiTextWidth(lua_State* L) {
  lua_pushnumber(L, ImGui::CalcTextSize(luaL_checkstring(L, 1)).x);
  return 1;
}

TEST_F(UiLibrary, WidgetsAnswerTheirValues) {
  scripttest::StartQuietly();
  lua_State* L = Scripts::state;
  // The helpers go into the console's environment because Lua() runs its code there when it is
  // given no mod.
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
  lua_pushcfunction(L, UiLastItemWidth);
  lua_setfield(L, -2, "lastWidth");
  lua_pushcfunction(L, UiLastItemHeight);
  lua_setfield(L, -2, "lastHeight");
  lua_pushcfunction(L, UiTextWidth);
  lua_setfield(L, -2, "textWidth");
  lua_pop(L, 1);
  // A picture of 128 x 32 among the game's files, uploaded on first use.
  vktest::GlTestContext gl("es");
  // The images of the last rows are uploaded as textures, which needs a current GL context. The
  // other rows use none, as the frames are never drawn to a screen.
  ASSERT_TRUE(gl.ok()) << gl.error();
  samplepack::PngSpec wide;
  wide.width = 128;
  wide.height = 32;
  wide.samples.assign(static_cast<std::size_t>(128 * 32 * 4), 200);
  const samplepack::Bytes png = samplepack::PngFile(wide);
  vktest::SampleData files(Port::GetCurrentGame(), std::map<std::string, std::string>{{"t/wide.png", std::string(png.begin(), png.end())}});
  ASSERT_TRUE(files.initialised());

  // Each row runs in a frame of its own, inside a window the loop puts around it. A row that
  // expects a failure holds the error's text as its answer, since the failing function leaves `r`
  // at nil.
  struct Case {
    const char* code;  // inside a window's function; `r` is returned
    const char* answer;
  };
  // Some rows show limits. 2500 letters of two bytes are 5000 bytes, and the input keeps 4094,
  // since 4095 would split a letter; 5000 single bytes are cut to 4095. Whole numbers beyond 32
  // bits end at 2147483647 or -2147483648, and 2.9 becomes 2. The slider works in single
  // precision, so 0.1 does not come back equal. A combo index outside the list is returned
  // unchanged. After indent(30) and unindent(4) the width is 26 less. The 128 x 32 picture drawn
  // 64 wide is 16 high.
  const Case cases[] = {
      // "%" reaches the screen as it is, and the arguments are joined.
      {"ui.text('100%d', 1, nil, true) r = lastWidth() == textWidth('100%d 1 nil true')", "true"},
      {"ui.textWrapped('%s%n') local w = lastWidth() ui.bullet('%s') ui.tooltip('%n') "
       "r = tostring(w == textWidth('%s%n')) .. ' ' .. tostring(lastWidth() > textWidth('%s'))",
       "true true"},
      {"ui.text() r = lastWidth()", "0.0"},
      {"local a, b = ui.combo('c', 0, {'x', 'y', 'z'}) r = a .. ' ' .. tostring(b)", "0 false"},
      {"local a, b = ui.combo('c', 7, {}) r = a .. ' ' .. tostring(b)", "7 false"},
      {"r = ui.combo('c', 1.5, {})", "bad argument #2 to 'combo' (number has no integer representation)"},
      {"local s = ui.input('i', string.rep('\\u{E9}', 2500)) r = #s .. ' ' .. tostring(utf8.len(s))", "4094 2047"},
      {"local s = ui.input('i', string.rep('a', 5000), 12) r = #s", "4095"},
      {"local s, c = ui.inputMultiline('m', 'two\\nlines') r = s .. '|' .. tostring(c)", "two\nlines|false"},
      {"local c = ui.color('c', {r = 0.2, g = 0.4, b = 0.6, a = 1}) local d = ui.color('c', c) "
       "r = string.format('%.4f %.4f %.4f %.4f %s', d.r, d.g, d.b, d.a, tostring(d.r == c.r and d.b == c.b))",
       "0.2000 0.4000 0.6000 1.0000 true"},
      {"local c = ui.color('white') r = c.r + c.g + c.b + c.a", "4.0"},
      {"local v, c = ui.sliderInt('s', 2.9, 0, 10) r = math.type(v) .. ' ' .. v .. ' ' .. tostring(c)",
       "integer 2 false"},
      {"r = ui.sliderInt('s', 1, 1.5, 10)", "bad argument #3 to 'sliderInt' (number has no integer representation)"},
      {"r = ui.sliderInt('s', 1e300, math.mininteger, math.maxinteger)", "2147483647"},
      {"r = ui.inputInt('n', -1e300, math.maxinteger)", "-2147483648"},
      {"r = ui.slider('f', 0.1, 0, 1) == 0.1", "false"},
      {"r = ui.slider('f', 0.5, -math.huge, 0/0)", "0.5"},
      {"r = ui.slider('f', 0.5, 0, 1, '%s')",
       "bad argument #5 to 'slider' (a format with at most one number such as \"%.2f\" expected)"},
      {"r = ui.slider('f', 0.5, 0, 1, '%.1f %%')", "0.5"},
      {"r = ui.drag('d', 3)", "3.0"},
      {"local v = ui.inputNumber('n', 0.25) r = v", "0.25"},
      {"local v, c = ui.checkbox('k', 1) r = tostring(v) .. ' ' .. tostring(c)", "true false"},
      {"r = tostring(ui.button('b')) .. tostring(ui.smallButton('s')) .. tostring(ui.radio('r', true)) .. "
       "tostring(ui.selectable('x', false)) .. tostring(ui.hovered()) .. tostring(ui.clicked())",
       "falsefalsefalsefalsefalsefalse"},
      {"ui.progress(0.5) local w = lastWidth() ui.progress(2, 'done', 100) "
       "r = tostring(w == select(1, ui.available())) .. ' ' .. lastWidth()", "true 100.0"},
      {"local a = ui.available() ui.indent() local b = ui.available() ui.unindent() ui.indent(30) ui.unindent(4) "
       "r = (a - b) .. ' ' .. (a - ui.available())", "21.0 26.0"},
      {"ui.separator() ui.sameLine() ui.spacing() ui.newLine() ui.dummy(10, 12) "
       "r = lastWidth() .. ' ' .. lastHeight()", "10.0 12.0"},
      {"ui.width(50) ui.heading('h') local w = lastWidth() ui.textDisabled('d') "
       "r = tostring(w == select(1, ui.available())) .. ' ' .. tostring(lastWidth() == textWidth('d'))",
       "true true"},
      {"r = ui.dummy(10)", "bad argument #2 to 'dummy' (number expected, got no value)"},
      {"local w = textWidth('wide') ui.scale(2) local w2 = textWidth('wide') ui.scale(1) "
       "r = tostring(w2 > 1.8 * w and w2 < 2.2 * w)", "true"},
      {"r = ui.scale(0)", "ui.scale: 0 is not a usable scale (a number above 0)"},
      {"ui.collapsing('open', true) r = tostring(ui.collapsing('h', true)) .. tostring(ui.collapsing('i'))",
       "truefalse"},
      {"r = ui.popup('p', function() end)", "false"},
      {"r = tostring(ui.image('wide.png', 64)) .. ' ' .. lastWidth() .. ' ' .. lastHeight()", "true 64.0 16.0"},
      {"ui.image('wide.png', 10, 20) r = lastWidth() .. ' ' .. lastHeight()", "10.0 20.0"},
      {"ui.text('a') local y = select(2, ui.available()) r = tostring(ui.image('missing.png')) .. ' ' .. "
       "tostring(select(2, ui.available()) == y)", "false true"},
      {"ui.openPopup('q') r = ui.popup('q', function() ui.text('in') ui.closePopup() end)", "true"},
  };
  for (const Case& c : cases) {
    NewFrame();
    // `r` is declared outside the window's function so that its value outlives the call. When the
    // function raises an error the window catches it, the chunk still ends normally, and the
    // answer is the text "nil".
    const std::string code =
        std::string("local r ui.window('widgets', function() ") + c.code + " end) return r";
    const std::string answer = Lua(code);
    EndFrame();
    // An error inside the window is logged; its first line is the answer.
    std::string shown = answer;
    // The newest error line is then reduced to the bare message: first the container's prefix
    // goes, then a position such as "test:1: ", cut after its first space. The rows' expected
    // texts thus do not depend on where the code stands.
    if (answer == "nil") {
      const std::vector<std::string> errors = ErrorLines();
      shown = errors.empty() ? "nil" : errors.back();
      const std::string prefix = "[console] error in ui.window: ";
      if (shown.rfind(prefix, 0) == 0) shown = shown.substr(prefix.size());
      if (shown.rfind("test:", 0) == 0) shown = shown.substr(shown.find(' ') + 1);
    }
    EXPECT_EQ(shown, c.answer) << c.code;
  }
  // The picture the rows drew is a texture of its size.
  const Scripts::ScriptImage& image = Scripts::images["console|wide.png"];
  EXPECT_EQ(image.width, 128);
  EXPECT_EQ(image.height, 32);
  EXPECT_NE(image.texture, 0u);
  EXPECT_TRUE(glIsTexture(image.texture));
  // The texture has to go while the GL context is current. That context is a local of this test
  // and is gone by the time TearDown stops the scripts.
  Scripts::ReleaseImages();
}

TEST_F(UiLibrary, APanelRemovedDuringTheWalkIsNeverCalled) {
  // Both tabs have one id ("###same"), so both are shown; the first
  // removes the second and registers a third, which takes the second's
  // released reference.
  Install("A",
          "calls = {}\n"
          "local function count(name) calls[name] = (calls[name] or 0) + 1 end\n"
          "ui.panel('one###same', function()\n"
          "  count('one')\n"
          "  ui.removePanel('two###same')\n"
          "  ui.panel('three', function() count('three') end)\n"
          "end)\n"
          "ui.panel('two###same', function() count('two') end)\n"
          "function shown() return (calls.one or 0) .. ' ' .. (calls.two or 0) .. ' ' .. (calls.three or 0) end\n");
  scripttest::StartQuietly();
  ASSERT_EQ(Scripts::panels.size(), 2u);
  // The first panel runs in all three frames and registers 'three' each time. A known title
  // replaces its entry, so the list still has two records afterwards, and the count of 'two' stays
  // at 0 from the first frame on.
  for (int i = 0; i < 3; ++i) Frame(true);
  EXPECT_EQ(Lua("return shown()", "A"), "3 0 0");
  ASSERT_EQ(Scripts::panels.size(), 2u);
  EXPECT_EQ(Scripts::panels[1].title, "three");
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{});

  // Registering again replaces the function in its place; removing a
  // title never registered, or another mod's, changes nothing.
  EXPECT_EQ(Lua("ui.panel('one###same', function() calls.again = (calls.again or 0) + 1 end) ui.removePanel('nothing') return 1", "A"),
            "1");
  // Run from the console, which did not register 'three', so the panel stays and the list keeps
  // its two records.
  EXPECT_EQ(Lua("ui.removePanel('three') return 1"), "1");
  ASSERT_EQ(Scripts::panels.size(), 2u);
  EXPECT_EQ(Scripts::panels[0].title, "one###same");
  Frame(true);
  EXPECT_EQ(Lua("return calls.again", "A"), "1");
}

// The mod menu's tab bar as the overlay draws it: "Installed", the panels,
// "Settings"; its tabs' labels after the frame.
std::vector<std::string> UiModMenuFrame(const char* focus = nullptr) {
  ImGui::NewFrame();
  std::vector<std::string> tabs;
  ImGui::Begin("Mod menu");
  if (ImGui::BeginTabBar("modmenu")) {
    ImGuiTabBar* bar = ImGui::GetCurrentContext()->CurrentTabBar;
    // The focus is set before the tabs are submitted, so it holds for this same frame. It works
    // for a tab the bar already has, which is why the tests draw frames without a focus first.
    if (focus) ImGui::TabBarQueueFocus(bar, focus);
    {
      vktest::StderrCapture quiet;
      Port::DrawModsTabs();
    }
    // Read while the bar is still open. The list holds the selected tab and the others alike. New
    // tabs are put into their submitted order when the bar next begins, so the tests compare the
    // labels of a later frame and not those of the frame that added a tab.
    for (ImGuiTabItem& tab : bar->Tabs) tabs.push_back(ImGui::TabBarGetTabName(bar, &tab));
    ImGui::EndTabBar();
  }
  ImGui::End();
  EXPECT_TRUE(UiStackAtBase());
  ImGui::Render();
  return tabs;
}

TEST_F(UiLibrary, PanelsAreTabsOfTheModMenuBetweenInstalledAndSettings) {
  // The setting is needed for the "Settings" tab: with no mod that has one, as in the test with
  // NUL bytes, the bar ends after the panels.
  Install("A",
          "mod.setting('speed', 1)\n"
          "ui.panel('Tools', function()\n"
          "  ui.text('in the panel') print('tools ran')\n"
          "  ui.tab('Extra', function() end)\n"
          "end)\n");
  Install("B", "ui.panel('Tools', function() print('B ran') end)\n");
  scripttest::StartQuietly();
  UiModMenuFrame();
  const std::vector<std::string> tabs = UiModMenuFrame();
  EXPECT_EQ(tabs, (std::vector<std::string>{"Installed", "Tools##A", "Tools##B", "Settings"}));
  // Selected, the panel runs once a frame; its ui.tab adds a tab to the
  // menu's own bar.
  UiModMenuFrame("Tools##A");
  UiModMenuFrame();
  const std::vector<std::string> after = UiModMenuFrame();
  EXPECT_EQ(after, (std::vector<std::string>{"Installed", "Tools##A", "Extra", "Tools##B", "Settings"}));
  int ran = 0, other = 0;
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
    ran += line.text == "[A] tools ran";
    other += line.text == "[B] B ran";
  }
  // The panel of A runs in the three frames from the one that focuses it. Before that "Installed"
  // was selected, and the tab of B never is, so its function is not called at all.
  EXPECT_EQ(ran, 3);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{});

  // A reload is a stop and a start: the main scripts register them again.
  scripttest::StopQuietly();
  EXPECT_TRUE(Scripts::panels.empty());
  scripttest::StartQuietly();
  EXPECT_EQ(Scripts::panels.size(), 2u);
}

// Dear ImGui reads a tab label up to its first NUL byte: a title with one
// shows what comes before it, or the mod's id when that is nothing, and
// each such panel stays a tab of its own.
TEST_F(UiLibrary, APanelTitleWithANulByteIsAVisibleTabOfItsOwn) {
  Install("A",
          "ui.panel('\\0one', function() print('one ran') end)\n"
          "ui.panel('\\0two', function() print('two ran') end)\n"
          "ui.panel('Cut\\0off', function() print('cut ran') end)\n");
  scripttest::StartQuietly();
  UiModMenuFrame();
  const std::vector<std::string> tabs = UiModMenuFrame();
  // "Installed" and the three panels.
  ASSERT_EQ(tabs.size(), 4u) << ::testing::PrintToString(tabs);  // no mod has settings
  std::vector<std::string> shown;
  for (std::size_t i = 1; i < tabs.size(); ++i) shown.push_back(tabs[i].substr(0, tabs[i].find("##")));
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "A", "Cut"}));
  for (const auto& [tab, line] : {std::pair<std::size_t, const char*>{1, "[A] one ran"}, {2, "[A] two ran"},
                                  {3, "[A] cut ran"}}) {
    // The first frame moves the selection and the console is cleared after it, so the lines that
    // remain come from one full frame with this tab selected. Exactly one line shows that no other
    // panel ran and that the two titles shown as "A" lead to different functions.
    UiModMenuFrame(tabs[tab].c_str());
    Scripts::ClearConsole();
    UiModMenuFrame();
    std::vector<std::string> ran;
    for (const Scripts::ConsoleLine& l : Scripts::ConsoleLines()) ran.push_back(l.text);
    EXPECT_EQ(ran, std::vector<std::string>{line}) << tabs[tab];
  }
}

TEST_F(UiLibrary, AFailingPanelIsLoggedOnceCountedAndRemovedAfterTwentyFrames) {
  Install("A", "ui.panel('bad', function() error('broken') end)\n");
  scripttest::StartQuietly();
  Scripts::SetClock(UiClock);
  // Frame 1 logs the error. Frames 2 to 11 repeat it ten times within ten seconds, which gives the
  // second line. Frames 12 to 20 add nine more, and the twentieth failure removes the panel, so 1
  // + 10 + 9 = 20 errors are counted and the last five frames call nothing.
  for (int frame = 0; frame < 25; ++frame) {
    g_uiNow += 1000;
    Frame(true);
  }
  EXPECT_TRUE(Scripts::panels.empty());
  EXPECT_EQ(Scripts::ModAt(Mod("A")).errors, 20);
  const std::vector<std::string> expected = {
      "[A] error in a ui.panel: A/main.lua:1: broken",
      "[A] error in a ui.panel: the same error again 10 times in the last 10 s",
      "[A] its ui.panel \"bad\" failed 20 times in a row and was removed",
  };
  EXPECT_EQ(ErrorLines(), expected);
  // The nine repeats not yet reported come out at the stop. They are given as 9 s, from 11 s to
  // the last failure at 20 s, although the clock stands at 25 s by then. The console lines outlive
  // the stop, so they can still be read.
  scripttest::StopQuietly();
  const std::vector<std::string> lines = ErrorLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], "[A] error in a ui.panel: the same error again 9 times in the last 9 s") << "the stop shows the rest";
}

TEST_F(UiLibrary, TheCursorIsRequestedWhileAnyModAsks) {
  // Empty scripts are enough, since the requests are made later through Lua() in each mod's name.
  Install("A", "");
  Install("B", "");
  scripttest::StartQuietly();
  EXPECT_FALSE(Scripts::CursorRequested());
  Lua("ui.cursor(true)", "A");
  Lua("ui.cursor(1)", "B");
  EXPECT_TRUE(Scripts::CursorRequested());
  Lua("ui.cursor(false)", "B");
  EXPECT_TRUE(Scripts::CursorRequested()) << "A still asks";
  // A call without an argument withdraws the request just as false does, while the 1 that B passed
  // above counted as true. Each mod changes its own request alone, so the cursor is free when the
  // last one is withdrawn.
  Lua("ui.cursor()", "A");
  EXPECT_FALSE(Scripts::CursorRequested());
  Lua("ui.cursor(true)", "B");
  // B still asks at this moment, so the stop itself has to drop the request.
  scripttest::StopQuietly();
  EXPECT_FALSE(Scripts::CursorRequested());
  EXPECT_TRUE(Scripts::cursorRequests.empty());
}

}  // namespace
