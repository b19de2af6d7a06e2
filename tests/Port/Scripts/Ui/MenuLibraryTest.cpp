// The menu library in both games: the overrides of the game's buttons on
// controls of the control manager, the menu events with a cancelled click,
// the script pages with their stack, fades, back key and the hold of a
// hunt, and the reset after a reload.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/Sprites.h"
#include "Core/TextureManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/MenuCellButton.h"
#include "Port/App/DesktopMenus.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Scripts/Ui/Layer.h"
#include "Port/Scripts/Ui/Menus.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"

namespace {

class MenuLibrary : public scripttest::ScriptConsoleWorld {
 protected:
  void SetUp() override {
    ScriptConsoleWorld::SetUp();
    controls = GUIControlManager::GetInstance();
    menu = Menu::GetInstance();
    saved_ = {menu->huntButton,    menu->dawnToggle,   menu->dawnIcon,           menu->stepMask,
              menu->speciesNextButton, menu->surviveButton, menu->trophyButton, menu->achievementsButton,
              menu->moreButton};
    savedQuit_ = Port::g_quitButton;
    savedScreen_ = VirtualScreenSize;
    VirtualScreenSize = {480, 320};
    controls->transitionTimeLeft = 0;
  }
  void TearDown() override {
    Scripts::pageStack.clear();
    Scripts::pages.clear();
    Scripts::buttonOverrides.clear();
    Scripts::pageHold = false;
    for (std::int32_t& hidden : Scripts::hiddenGameButtons) hidden = 0;
    g_gamePaused = false;
    GameGUI::GetInstance()->m_event = 0;
    Game::GetInstance()->currentStage = kGameStageGame;
    controls->transitionTimeLeft = 0;
    Port::g_quitButton = savedQuit_;
    menu->huntButton = saved_.hunt;
    menu->dawnToggle = saved_.dawn;
    menu->dawnIcon = saved_.dawnIcon;
    menu->stepMask = saved_.step;
    menu->speciesNextButton = saved_.speciesNext;
    menu->surviveButton = saved_.survive;
    menu->trophyButton = saved_.trophy;
    menu->achievementsButton = saved_.achievements;
    menu->moreButton = saved_.more;
    VirtualScreenSize = savedScreen_;
    ScriptConsoleWorld::TearDown();
  }
  // A shown, enabled control of 60 x 30 with its lower-left corner at (x, y).
  int Control(float x, float y) {
    int index = -1;
    const Math::Vector2 position{x, y}, size{60, 30};
    controls->AddControl(index, -1, -1, 0, &position, &size, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    std::snprintf(At(index).text, sizeof At(index).text, "%s", "Quit \xe9");  // the game's 8-bit text
    return index;
  }
  GUIControl& At(int index) { return controls->controls[static_cast<std::size_t>(index)]; }
  static void Frame() {
    Scripts::Layer layer(1500, true);
    layer.OnUpdate(0.016f);
  }

  GUIControlManager* controls = nullptr;
  Menu* menu = nullptr;

 private:
  struct Buttons {
    int hunt, dawn, dawnIcon, step, speciesNext, survive, trophy, achievements, more;
  };
  Buttons saved_{};
  int savedQuit_ = -1;
  Math::Vector2 savedScreen_{};
};

// A place no float holds, or beyond the interface's extent, is refused:
// every button of the main menu, as the menu builds it, stays where it is,
// shown, at a finite place.
TEST_P(MenuLibrary, AButtonMovedToNoPlaceStaysShownWhereItIs) {
  menu->CreateMainButtons();
  menu->PlaceDesktopMainButtons();
  const std::string where = "local t = {} for _, r in ipairs(menu.buttons('main')) do t[#t + 1] = "
                            "string.format('%s %g %g %s', r.name, r.x, r.y, tostring(r.shown)) end "
                            "return table.concat(t, ', ')";
  const std::string before = Lua(where);
  std::vector<int> shown;
  std::vector<std::string> names;
  for (const Scripts::MenuButtonRow& row : Scripts::MenuButtons()) {
    if (row.menu != 0) continue;
    ASSERT_GE(row.control, 0) << row.id;
    ASSERT_TRUE(At(row.control).visible) << row.id;
    shown.push_back(row.control);
    names.push_back(row.id);
  }
  // The first game's menu has its survival hunt besides.
  ASSERT_EQ(names.size(), Port::GetCurrentGame() == 0 ? 6u : 5u);
  std::vector<Math::Vector2> places;
  for (const int control : shown) places.push_back(At(control).position);

  const char* const moves[][2] = {
      {"0/0, 0/0", "menu.move: nan is not a usable number"},
      {"math.huge, -math.huge", "menu.move: inf is not a usable number"},
      {"-math.huge, 0", "menu.move: -inf is not a usable number"},
      {"1e39, 0", "menu.move: 1e+39 is not a usable number"},
      {"240, 3e38", "menu.move: 3e+38 is outside -1000000..1000000"},
  };
  for (const std::string& name : names) {
    for (const auto& m : moves) {
      const std::string call = "menu.move('main', '" + name + "', " + m[0] + ")";
      SCOPED_TRACE(call);
      EXPECT_EQ(Lua(call), m[1]);
      Frame();
      EXPECT_TRUE(Scripts::buttonOverrides.empty());
      for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(At(shown[i]).visible) << names[i];
        EXPECT_FLOAT_EQ(At(shown[i]).position.x, places[i].x) << names[i];
        EXPECT_FLOAT_EQ(At(shown[i]).position.y, places[i].y) << names[i];
      }
    }
  }
  EXPECT_EQ(Lua(where), before);
}

TEST_P(MenuLibrary, OverridesMoveHideAndRestoreTheGamesButtons) {
  Port::g_quitButton = Control(100, 50);
  menu->dawnToggle = Control(10, 10);
  menu->dawnIcon = Control(20, 20);

  // Quit to (240, 100) and back.
  EXPECT_EQ(Lua("menu.move('main', 'quit', 240, 100)"), "");
  Frame();
  float x = 0, y = 0, w = 0, h = 0;
  Scripts::ButtonRect(Port::g_quitButton, x, y, w, h);
  EXPECT_FLOAT_EQ(x, 240);
  EXPECT_FLOAT_EQ(y, 100);
  EXPECT_EQ(Lua("local b = menu.buttons('main') for _, r in ipairs(b) do if r.name == 'quit' then "
                "return r.x, r.y, r.w, r.h, r.shown, r.text end end"),
            "240.0\t100.0\t60.0\t30.0\ttrue\tQuit \xc3\xa9");
  EXPECT_EQ(Lua("menu.move('main', 'quit')"), "");
  Frame();
  EXPECT_FLOAT_EQ(At(Port::g_quitButton).position.x, 100);
  EXPECT_FLOAT_EQ(At(Port::g_quitButton).position.y, 50);
  EXPECT_TRUE(Scripts::buttonOverrides.empty());

  // Dawn hidden with its companion, shown again with it.
  EXPECT_EQ(Lua("menu.hide('hunt_area', 'dawn')"), "");
  Frame();
  EXPECT_FALSE(At(menu->dawnToggle).visible);
  EXPECT_FALSE(At(menu->dawnToggle).enabled);
  EXPECT_FALSE(At(menu->dawnIcon).visible);
  EXPECT_EQ(Lua("menu.show('hunt_area', 'dawn')"), "");
  Frame();
  EXPECT_TRUE(At(menu->dawnToggle).visible);
  EXPECT_TRUE(At(menu->dawnToggle).enabled);
  EXPECT_TRUE(At(menu->dawnIcon).visible);

  // Hidden and moved, then shown while still moved: it shows, where it was
  // moved to, and the reset puts it back.
  EXPECT_EQ(Lua("menu.hide('main', 'quit') menu.move('main', 'quit', 240, 100)"), "");
  Frame();
  EXPECT_FALSE(At(Port::g_quitButton).visible);
  EXPECT_EQ(Lua("local b = menu.buttons('main') return b[#b].name, b[#b].shown"), "quit\tfalse");
  EXPECT_EQ(Lua("menu.show('main', 'quit')"), "");
  Frame();
  EXPECT_TRUE(At(Port::g_quitButton).visible);
  EXPECT_TRUE(At(Port::g_quitButton).enabled);
  Scripts::ButtonRect(Port::g_quitButton, x, y, w, h);
  EXPECT_FLOAT_EQ(x, 240);
  EXPECT_EQ(Lua("menu.reset()"), "");
  Frame();
  EXPECT_FLOAT_EQ(At(Port::g_quitButton).position.x, 100);
  EXPECT_TRUE(Scripts::buttonOverrides.empty());
}

// A moved button keeps the state the game gives it after the move (the
// hunt set-up's Next is enabled when a choice is made); only a hide's end
// gives the flags back, once.
TEST_P(MenuLibrary, AMovedButtonKeepsTheGamesLaterState) {
  menu->speciesNextButton = Control(100, 50);
  EXPECT_EQ(Lua("menu.move('hunt_species', 'next', 240, 100)"), "");
  At(menu->speciesNextButton).enabled = false;
  Frame();
  At(menu->speciesNextButton).enabled = true;  // a species was chosen
  Frame();
  EXPECT_TRUE(At(menu->speciesNextButton).enabled);
  At(menu->speciesNextButton).visible = false;
  Frame();
  EXPECT_FALSE(At(menu->speciesNextButton).visible);
  float x = 0, y = 0, w = 0, h = 0;
  Scripts::ButtonRect(menu->speciesNextButton, x, y, w, h);
  EXPECT_FLOAT_EQ(x, 240);

  // Hidden while moved, shown again: its flags as the hide began come back
  // once, and the game's later change stays.
  At(menu->speciesNextButton).visible = true;
  EXPECT_EQ(Lua("menu.hide('hunt_species', 'next')"), "");
  Frame();
  EXPECT_FALSE(At(menu->speciesNextButton).visible);
  EXPECT_EQ(Lua("menu.show('hunt_species', 'next')"), "");
  Frame();
  EXPECT_TRUE(At(menu->speciesNextButton).visible);
  EXPECT_TRUE(At(menu->speciesNextButton).enabled);
  At(menu->speciesNextButton).enabled = false;
  Frame();
  EXPECT_FALSE(At(menu->speciesNextButton).enabled);

  // Moved back: its place comes back, the game's flags stay.
  At(menu->speciesNextButton).enabled = true;
  EXPECT_EQ(Lua("menu.move('hunt_species', 'next')"), "");
  Frame();
  EXPECT_FLOAT_EQ(At(menu->speciesNextButton).position.x, 100);
  EXPECT_TRUE(At(menu->speciesNextButton).enabled);
  EXPECT_TRUE(Scripts::buttonOverrides.empty());
}

TEST_P(MenuLibrary, TheGameMenusCellsAndTheErrors) {
  EXPECT_EQ(Lua("menu.move('game', 'escape', 1, 2)"), "menu.move: the hunt's menu cells can only be hidden");
  EXPECT_EQ(Lua("menu.hide('game', 'escape')"), "");
  EXPECT_TRUE(ScriptHooks::GameMenuButtonShown(0)) << "until the next frame";
  Frame();
  EXPECT_FALSE(ScriptHooks::GameMenuButtonShown(0));
  EXPECT_TRUE(ScriptHooks::GameMenuButtonShown(1));
  EXPECT_EQ(Lua("menu.show('game', 'escape')"), "");
  Frame();
  EXPECT_TRUE(ScriptHooks::GameMenuButtonShown(0));
  EXPECT_TRUE(Scripts::buttonOverrides.empty());

  EXPECT_EQ(Lua("menu.hide('main', 'play')"),
            GetParam() == 0 ? "menu: no button \"play\" in \"main\" (hunt, survive, trophy, more, mods, quit)"
                            : "menu: no button \"play\" in \"main\" (hunt, trophy, more, mods, quit)");
  EXPECT_EQ(Lua("menu.hide('shop', 'x')"),
            "menu: no button \"x\" in \"shop\" (menus: main, more, hunt_area, hunt_species, hunt_weapon, game)");
  EXPECT_EQ(Lua("menu.hide('more', 'nothing')"),
            "menu: no button \"nothing\" in \"more\" (options, switch, about, back)");
  EXPECT_EQ(Lua("return menu.buttons('shop')"), "menu.buttons: no menu \"shop\"");
  EXPECT_EQ(Scripts::MenuButtons().size(), GetParam() == 0 ? 27u : 26u);
  EXPECT_TRUE(Scripts::buttonOverrides.empty()) << "a refused call makes no entry";
}

TEST_P(MenuLibrary, CurrentMenuFromTheStageAndTheSetUpStep) {
  Game* game = Game::GetInstance();
  struct Case {
    GameStage stage;
    int step;
    const char* current;
  };
  const Case cases[] = {{kGameStageMenuMain, 2, "main"},      {kGameStageMenuMore, 2, "more"},
                        {kGameStageMenuHunt, 2, "hunt_area"}, {kGameStageMenuHunt, 4, "hunt_species"},
                        {kGameStageMenuHunt, 8, "hunt_weapon"}, {kGameStageLoading, 2, ""},
                        {kGameStageGame, 2, ""}};
  for (const Case& c : cases) {
    game->currentStage = c.stage;
    menu->stepMask = c.step;
    EXPECT_EQ(Lua("return menu.current()"), c.current) << c.stage << " " << c.step;
  }
  GameGUI* gui = GameGUI::GetInstance();
  game->currentStage = kGameStageGame;
  gui->m_menuSlide = 1;
  EXPECT_EQ(Lua("return menu.current()"), "game");
  gui->m_event = GameGUIState_Statistics;
  EXPECT_EQ(Lua("return menu.current()"), "");
  gui->m_event = 0;
  gui->m_menuSlide = 0;
  EXPECT_EQ(Lua("menu.page('mine') menu.open('mine', {fade = false}) return menu.current()"), "mine");
  EXPECT_EQ(Lua("local w, h = menu.screen() return w, h"), "480.0\t320.0");

  // The hunt set-up's choices; a stored time out of range reads "day".
  const int dayTime = menu->dayTime;
  const bool observer = menu->observer;
  for (const int time : {0, 2, 7, -1}) {
    menu->dayTime = time;
    menu->observer = time == 2;
    EXPECT_EQ(Lua("local s = menu.selection() return s.time, s.observer, type(s.species), type(s.weapons), "
                  "type(s.equipment), math.type(s.price), math.type(s.ammoPrice)"),
              std::string(time == 0 ? "dawn" : time == 2 ? "night" : "day") + (time == 2 ? "\ttrue" : "\tfalse") +
                  "\ttable\ttable\ttable\tinteger\tinteger")
        << time;
  }
  menu->dayTime = dayTime;
  menu->observer = observer;
}

TEST_P(MenuLibrary, AMenuActionHandlerCancelsTheQuitClick) {
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  Port::g_quitButton = Control(100, 50);
  menu->huntButton = Control(100, 150);
  EXPECT_EQ(Lua("seen = {} events.on('menu_action', function(e) seen[#seen + 1] = e.menu .. '.' .. e.button "
                "e.cancelled = e.button == 'quit' end)"),
            "");
  At(Port::g_quitButton).clicked = true;
  At(menu->huntButton).clicked = true;
  {
    vktest::StderrCapture err;
    ScriptHooks::BeforeMenuProcess();
    EXPECT_NE(err.Take().find("gameui: main.quit cancelled by a mod\n"), std::string::npos);
  }
  EXPECT_FALSE(At(Port::g_quitButton).clicked) << "the game never sees the cancelled click";
  EXPECT_TRUE(At(menu->huntButton).clicked);
  EXPECT_EQ(Lua("return table.concat(seen, ' ')"), "main.hunt main.quit");

  // No events while a page is open, nor for a hidden or disabled button.
  At(Port::g_quitButton).clicked = true;
  Scripts::pageStack.push_back("a page");
  ScriptHooks::BeforeMenuProcess();
  Scripts::pageStack.clear();
  At(menu->huntButton).enabled = false;
  menu->popup96Shown = true;
  ScriptHooks::BeforeMenuProcess();
  menu->popup96Shown = false;
  EXPECT_TRUE(At(Port::g_quitButton).clicked);
  EXPECT_EQ(Lua("return #seen"), "2");
}

// The game menu's cells send "menu_action" only while the menu is shown
// (slid in) in its mode (0x02 in a hunt, 0x40 in the trophy room), and a
// hidden cell sends none.
TEST_P(MenuLibrary, TheGameMenusCellsActOnlyWhileTheMenuIsShown) {
  GameGUI* gui = GameGUI::GetInstance();
  const int savedEscape = gui->m_menuEscape, savedRestart = gui->m_menuRestart;
  const float savedSlide = gui->m_menuSlide;
  Game::GetInstance()->currentStage = kGameStageGame;
  gui->m_menuEscape = Control(100, 50);
  gui->m_menuRestart = Control(100, 150);
  EXPECT_EQ(Lua("seen = {} events.on('menu_action', function(e) seen[#seen + 1] = e.menu .. '.' .. e.button end)"),
            "");
  struct Case {
    float slide;
    int mode;
    bool restartHidden;
    const char* seen;
  };
  const Case cases[] = {
      {1, GameGUIState_GameMenu, false, "game.escape game.restart"},
      {1, GameGUIState_TrophyRoomMenu, false, "game.escape game.restart"},
      {0, GameGUIState_GameMenu, false, ""},
      {1, 0, false, ""},
      {1, GameGUIState_GameMenu | GameGUIState_Statistics, false, ""},
      {1, GameGUIState_GameMenu, true, "game.escape"},
  };
  for (const Case& c : cases) {
    gui->m_menuSlide = c.slide;
    gui->m_event = c.mode;
    Scripts::hiddenGameButtons[1] = c.restartHidden ? 1 : 0;
    At(gui->m_menuEscape).clicked = true;
    At(gui->m_menuRestart).clicked = true;
    Lua("seen = {}");
    ScriptHooks::BeforeMenuProcess();
    EXPECT_EQ(Lua("return table.concat(seen, ' ')"), c.seen) << c.slide << " " << c.mode << " " << c.restartHidden;
  }
  gui->m_menuEscape = savedEscape;
  gui->m_menuRestart = savedRestart;
  gui->m_menuSlide = savedSlide;
}

// Two clicks on added equipment in one frame, the first one's handler
// reloading the content (which frees the definitions): the second is told
// by the id of the equipment found again.
TEST_P(MenuLibrary, AReloadInAMenuActionHandlerFreesNoEquipmentStillToBeTold) {
  Game::GetInstance()->currentStage = kGameStageMenuHunt;
  menu->stepMask = 8;
  Content::HuntMenuState& state = Content::GetHuntMenuState();
  const std::vector<Content::EquipmentDef*> list = Content::EquipmentList();
  ASSERT_GE(list.size(), 2u);
  const std::string first = list[0]->id, second = list[1]->id;
  const auto savedToggles = state.toggleControls;
  const int savedBuild = state.controlsBuild;
  state.controlsBuild = controls->GetBuildCount();
  state.toggleControls.clear();
  for (int i = 0; i < 4; ++i) state.toggleControls.emplace_back(Control(10.0f + 70.0f * static_cast<float>(i), 10), -1);
  state.equipmentPages = {Content::EquipmentPage{}, Content::EquipmentPage{list[0], list[1], nullptr, nullptr}};
  state.equipmentPage = 1;
  EXPECT_EQ(Lua("seen = {} events.on('menu_action', function(e) seen[#seen + 1] = e.menu .. '.' .. e.button "
                "if #seen == 1 then content.reload() end end)"),
            "");
  At(state.toggleControls[0].first).clicked = true;
  At(state.toggleControls[1].first).clicked = true;
  {
    vktest::StderrCapture quiet;
    ScriptHooks::BeforeMenuProcess();
  }
  // The pages held the freed definitions: the menu builds them again.
  state.equipmentPages.clear();
  state.equipmentPage = 0;
  state.equipmentRevision = -1;
  state.toggleControls = savedToggles;
  state.controlsBuild = savedBuild;
  EXPECT_EQ(Lua("return table.concat(seen, ' ')"), "hunt_weapon." + first + " hunt_weapon." + second);
}

TEST_P(MenuLibrary, AMenuSelectHandlerKeepsASpeciesCellAsItWas) {
  Game::GetInstance()->currentStage = kGameStageMenuHunt;
  menu->stepMask = 4;
  SelectButton first("a", "b", -1, -1), second("a", "b", -1, -1);
  second.selected = true;
  const std::vector<SelectButton*> cells = menu->speciesCells;
  menu->speciesCells = {&first, &second};
  At(first.controlId).enabled = At(second.controlId).enabled = true;
  EXPECT_EQ(Lua("seen = {} events.on('menu_select', function(e) "
                "seen[#seen + 1] = table.concat({e.menu, e.kind, e.index, tostring(e.selected)}, ' ') "
                "e.cancelled = e.index == 2 end)"),
            "");
  At(first.controlId).clicked = true;
  At(second.controlId).clicked = true;
  ScriptHooks::BeforeMenuProcess();
  menu->speciesCells = cells;
  EXPECT_TRUE(At(first.controlId).clicked);
  EXPECT_FALSE(At(second.controlId).clicked) << "cancelled";
  EXPECT_EQ(Lua("return table.concat(seen, ', ')"),
            "hunt_species species 1 true, hunt_species species 2 false");
}

TEST_P(MenuLibrary, PagesStackOpenCloseAndFade) {
  EXPECT_EQ(Lua("log = {} "
                "local function note(what) return function(p) log[#log + 1] = what .. ' ' .. p.id end end "
                "events.on('menu_open', function(e) log[#log + 1] = 'event open ' .. e.page end) "
                "events.on('menu_close', function(e) log[#log + 1] = 'event close ' .. e.page end) "
                "A = menu.page('A', {title = 'a', onOpen = note('open'), onClose = note('close')}) "
                "B = menu.page('B') return A == menu.page('A', {background = false}), A.id"),
            "true\tA");
  EXPECT_EQ(Scripts::pages.at("A").title, "a") << "a second call keeps what it does not give";
  EXPECT_EQ(Scripts::pages.at("A").background, "none");
  for (const char* id : {"main", "game", ""}) {
    EXPECT_EQ(Lua(std::string("menu.page('") + id + "')"),
              std::string("menu.page: \"") + id + "\" is not a page id (the game's menus have these names)");
  }
  EXPECT_EQ(Lua("menu.open('C')"), "menu: no page \"C\"");
  EXPECT_EQ(Lua("menu.open({})"), "menu: no page \"\"");

  EXPECT_EQ(Lua("A:open{fade = false} B:open{fade = false} return A:isOpen(), B:isOpen()"), "false\ttrue");
  {
    vktest::StderrCapture err;
    Scripts::OpenPage("A", false);
    EXPECT_NE(err.Take().find("gameui: page A open (console)\n"), std::string::npos);
  }
  EXPECT_EQ(Lua("return A:isOpen(), B:isOpen()"), "true\tfalse");
  EXPECT_EQ(Scripts::pageStack, (std::vector<std::string>{"B", "A"}));
  EXPECT_TRUE(Port::HasPendingOverlayItems());
  EXPECT_EQ(Lua("menu.close('A', {fade = false}) return B:isOpen(), table.concat(log, ', ')"),
            "true\topen A, event open A, event open B, open A, event open A, close A, event close A");
  EXPECT_EQ(Lua("log = {} menu.close('A', {fade = false}) return #log"), "0") << "not open: no handler";

  // With a fade the step waits for the fade-out's end.
  EXPECT_EQ(Lua("A:open()"), "");
  EXPECT_EQ(Scripts::pageStack, (std::vector<std::string>{"B"}));
  EXPECT_EQ(controls->transitionKind, 97);
  EXPECT_FLOAT_EQ(controls->fadeOutTime, 0.12f);
  int kind = 0;
  {
    vktest::StderrCapture quiet;
    controls->Update(kind, 0.125f);
  }
  EXPECT_EQ(Scripts::pageStack, (std::vector<std::string>{"B", "A"}));
  // Inside a running transition it runs at once.
  EXPECT_GT(controls->transitionTimeLeft, 0);
  EXPECT_EQ(Lua("menu.close() return A:isOpen(), B:isOpen()"), "false\ttrue");
  // A page removed before its fade ends does not open.
  controls->transitionTimeLeft = 0;
  EXPECT_EQ(Lua("A:open() A:remove()"), "");
  controls->Update(kind, 0.125f);
  EXPECT_EQ(Scripts::pageStack, (std::vector<std::string>{"B"}));
  EXPECT_EQ(Lua("return A:isOpen()"), "menu: no page \"A\"");

  // page:remove on the open page: no onClose, the page below shows.
  EXPECT_EQ(Lua("log = {} C = menu.page('C', {onClose = function() log[1] = 'closed' end}) "
                "C:open{fade = false} C:remove() return #log, B:isOpen()"),
            "1\ttrue") << "only the open event";
  EXPECT_FALSE(Port::HasPendingOverlayItems() && Scripts::TopPageName() != "B");
}

// Handlers that remove pages and items while the steps run on them.
TEST_P(MenuLibrary, HandlersRemovingPagesAndItemsDuringTheSteps) {
  EXPECT_EQ(Lua("log = {} "
                "Q = menu.page('Q') item = Q:text('t') "
                "P = menu.page('P', {onOpen = function(p) p:remove() Q:remove() end}) "
                "R = menu.page('R', {onClose = function(p) p:remove() end}) "
                "events.on('menu_open', function(e) log[#log + 1] = e.page end) "
                "Q:open{fade = false} P:open{fade = false} "
                "return item:valid(), #log, log[1], log[2]"),
            "false\t2\tQ\tP");
  EXPECT_TRUE(Scripts::pageStack.empty());
  EXPECT_TRUE(Scripts::pages.find("P") == Scripts::pages.end());
  EXPECT_EQ(Lua("R:open{fade = false} R:close{fade = false} return menu.current()"), "");
  EXPECT_TRUE(Scripts::pages.empty());
  // A menu event whose handler removes the menu's items.
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  Port::g_quitButton = Control(100, 50);
  EXPECT_EQ(Lua("a = menu.text('main', 'a') "
                "events.on('menu_action', function(e) a:remove() menu.reset() e.cancelled = true end)"),
            "");
  At(Port::g_quitButton).clicked = true;
  {
    vktest::StderrCapture quiet;
    ScriptHooks::BeforeMenuProcess();
  }
  EXPECT_FALSE(At(Port::g_quitButton).clicked);
  EXPECT_EQ(Lua("return a:valid()"), "false");
}

// A collector step may come inside menu.page's allocations (the page
// table, the handlers' references), and its finalizers may remove the page
// being written: menu.page writes no freed record.
TEST_P(MenuLibrary, FinalizersRemovingAPageWhileItIsDefined) {
  lua_State* L = Scripts::state;
  lua_gc(L, LUA_GCINC, 4, 400, 1);  // cycle after cycle, a step at nearly every allocation
  EXPECT_EQ(Lua("local remove, armed, ran, made = menu.page('X').remove, true, 0, 0 "
                "local function arm() setmetatable({}, {__gc = function() ran = ran + 1 pcall(remove, 'P') "
                "  if armed then arm() end end}) end "
                "local function f() end "
                "arm() "
                "for round = 1, 300 do "
                "  local ok, p = pcall(menu.page, 'P', {title = 't' .. round, background = false, back = 'b', top = 9, "
                "                                      onOpen = f, onClose = f, draw = f, onBack = f}) "
                "  if ok then made = made + 1 pcall(remove, p) end "
                "end armed = false return ran > 20, made > 0"),
            "true\ttrue");
  lua_gc(L, LUA_GCINC, 200, 100, 13);
  EXPECT_EQ(scripttest::ErrorLinesWith("__gc"), 0);
}

// menu.page reads its options as fields: through an __index too, and one
// that removes the page on the way raises, writing no freed record.
TEST_P(MenuLibrary, PageOptionsAreReadAsFields) {
  EXPECT_EQ(Lua("local p = menu.page('R', setmetatable({}, {__index = {title = 'proxied', top = 80, back = 'Done'}})) "
                "return p.id"),
            "R");
  EXPECT_EQ(Scripts::pages.at("R").title, "proxied");
  EXPECT_FLOAT_EQ(Scripts::pages.at("R").top, 80);
  EXPECT_EQ(Scripts::pages.at("R").backText, "Done");
  EXPECT_EQ(Lua("local p = menu.page('R') return menu.page('R', setmetatable({title = 'gone'}, {__index = "
                "function(t, k) if k == 'top' then p:remove() end end}))"),
            "menu: no page \"R\"");
  EXPECT_EQ(Scripts::pages.count("R"), 0u);
}

TEST_P(MenuLibrary, TheBackKeyAsksOnBack) {
  struct Case {
    const char* onBack;
    bool staysOpen;
  };
  const Case cases[] = {{"function() return false end", true},
                        {"function() end", false},
                        {"function() error('boom') end", false},
                        {"function() return 'no' end", false},
                        {"nil", false}};
  EXPECT_FALSE(Scripts::PageBack()) << "no page: the key is the game's";
  for (const Case& c : cases) {
    EXPECT_EQ(Lua(std::string("menu.page('P', {onBack = ") + c.onBack + "}) menu.open('P', {fade = false})"), "");
    {
      vktest::StderrCapture quiet;
      EXPECT_TRUE(Scripts::PageBack());
      int kind = 0;
      controls->Update(kind, 0.125f);
    }
    EXPECT_EQ(Scripts::TopPageName(), c.staysOpen ? "P" : "") << c.onBack;
    Scripts::pageStack.clear();
    controls->transitionTimeLeft = 0;
  }
}

TEST_P(MenuLibrary, APageHoldsTheHuntOnlyWhileItsOwnPauseCounts) {
  Game* game = Game::GetInstance();
  GameGUI* gui = GameGUI::GetInstance();
  EXPECT_EQ(Lua("menu.page('P')"), "");
  auto open = [] { EXPECT_EQ(Lua("menu.open('P', {fade = false})"), ""); };
  auto close = [] { EXPECT_EQ(Lua("menu.close('P', {fade = false})"), ""); };
  vktest::StderrCapture quiet;

  // A running hunt is paused and let go.
  open();
  EXPECT_TRUE(g_gamePaused);
  EXPECT_TRUE(Scripts::pageHold);
  close();
  EXPECT_FALSE(g_gamePaused);

  // Paused before: the pause stays its owner's.
  g_gamePaused = true;
  open();
  close();
  EXPECT_TRUE(g_gamePaused);
  g_gamePaused = false;

  // The game menu (mode 2) and the trophy room's (0x40) keep the pause.
  for (const int mode : {int{GameGUIState_GameMenu}, int{GameGUIState_TrophyRoomMenu}}) {
    open();
    gui->m_event = mode;
    close();
    EXPECT_TRUE(g_gamePaused) << mode;
    gui->m_event = 0;
    g_gamePaused = false;
  }

  // The hold ends with the hunt: a later hunt's pause is not the page's.
  open();
  game->currentStage = kGameStageMenuMain;
  Frame();
  EXPECT_FALSE(Scripts::pageHold);
  game->currentStage = kGameStageGame;
  g_gamePaused = true;  // the player paused the new hunt
  close();
  EXPECT_TRUE(g_gamePaused);
  g_gamePaused = false;

  // A page opened in the menus does not pause the hunt that follows.
  game->currentStage = kGameStageMenuMain;
  open();
  game->currentStage = kGameStageGame;
  close();
  EXPECT_FALSE(g_gamePaused);
  EXPECT_FALSE(Scripts::pageHold);
}

TEST_P(MenuLibrary, AReloadClearsPagesAndPutsTheButtonsBack) {
  Port::g_quitButton = Control(100, 50);
  EXPECT_EQ(Lua("menu.page('P') menu.open('P', {fade = false}) menu.move('main', 'quit', 240, 100) "
                "menu.hide('game', 'options')"),
            "");
  Frame();
  EXPECT_TRUE(g_gamePaused);
  EXPECT_FALSE(ScriptHooks::GameMenuButtonShown(2));
  scripttest::StopQuietly();
  scripttest::StartQuietly();
  // The new scripts' first call finds everything gone and the button back.
  EXPECT_EQ(Lua("return menu.current()"), "");
  EXPECT_FLOAT_EQ(At(Port::g_quitButton).position.x, 100);
  EXPECT_TRUE(ScriptHooks::GameMenuButtonShown(2));
  EXPECT_FALSE(Port::HasPendingOverlayItems());
  EXPECT_FALSE(g_gamePaused);
  EXPECT_EQ(Lua("menu.open('P')"), "menu: no page \"P\"");
  // A stopped runtime's next frame clears as well.
  EXPECT_EQ(Lua("menu.page('Q') menu.open('Q', {fade = false})"), "");
  scripttest::StopQuietly();
  Frame();
  EXPECT_FALSE(Port::HasPendingOverlayItems());
  scripttest::StartQuietly();
}

INSTANTIATE_TEST_SUITE_P(Games, MenuLibrary, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace

namespace {

// The items with the game's sprites and fonts ready (names only: the
// checks look names up) or not loaded yet.
class MenuItems : public MenuLibrary {
 protected:
  void SetUp() override {
    MenuLibrary::SetUp();
    savedSprites_ = SpritesCount;
    fonts_ = FontManager::GetInstance()->fonts;
  }
  void TearDown() override {
    SpritesCount = savedSprites_;
    FontManager::GetInstance()->fonts = fonts_;
    Scripts::menuItems.clear();
    Scripts::memoryLimit = Scripts::kMemoryLimit;
    MenuLibrary::TearDown();
  }
  void Ready() {
    SpritesCount = 0;
    for (const char* name : {"button_med_01", "button_med_02", "button_med_03", "button_med_04", "button_small_02",
                             "logo"}) {
      std::snprintf(Sprites[SpritesCount].name, sizeof Sprites[SpritesCount].name, "%s", name);
      Sprites[SpritesCount].width = 64;
      Sprites[SpritesCount++].height = 32;
    }
    FontManager::GetInstance()->fonts.clear();
    for (const char* name : {"lith18", "ofs15", "ofs13", "ccra14"}) {
      FontRecord font;
      font.name = name;
      FontManager::GetInstance()->fonts.push_back(font);
    }
  }
  void NotReady() {
    SpritesCount = 0;
    FontManager::GetInstance()->fonts.clear();
  }

 private:
  int savedSprites_ = 0;
  std::vector<FontRecord> fonts_;
};

TEST_P(MenuItems, IdsKindsSpritesAndTheCreatorsErrors) {
  Ready();
  const std::string first = Lua("b = menu.button('main', 'Go') return b.__item");
  const int id = std::stoi(first);
  EXPECT_EQ(Scripts::menuItems.at(id).sprite, "button_med_0" + std::to_string(id % 4 + 1));
  EXPECT_EQ(Lua("b:remove() return b:valid(), menu.button('main', 'Again').__item"), "false\t" + std::to_string(id + 1))
      << "ids are never given twice";
  EXPECT_EQ(Lua("return b:text()"), "menu: this item was removed");
  EXPECT_EQ(Lua("local c = menu.button('game', 'Cell', nil, {sprite = 'nothing'}) return c.__item"),
            std::to_string(id + 2));
  EXPECT_EQ(Scripts::menuItems.at(id + 2).kind, 4);
  EXPECT_EQ(Scripts::menuItems.at(id + 2).font, "ccra14");
  EXPECT_EQ(Lua("return menu.button('hunt_area', 'x') == menu.button('more', 'y')"), "false");
  EXPECT_EQ(Scripts::menuItems.at(id + 3).sprite, "button_small_02");
  EXPECT_EQ(Scripts::menuItems.at(id + 4).sprite, "button_med_02");

  const std::size_t count = Scripts::menuItems.size();
  struct Case {
    const char* call;
    const char* error;
  };
  const Case cases[] = {
      {"menu.button('shop', 'x')",
       "menu: no menu or page \"shop\" (menus: main, more, hunt_area, hunt_species, hunt_weapon, game)"},
      {"menu.button('main', {})", "bad argument #2 to 'button' (string expected, got table)"},
      {"menu.button('main', 'x', 5)", "bad argument #3 to 'button' (function expected, got number)"},
      {"menu.button('main', 'x', nil, {sprite = 'gone'})", "menu.button: no sprite \"gone\""},
      {"menu.button('main', 'x', nil, {font = 'comic'})",
       "menu: no font \"comic\" (the game's: lith18, ofs15, ofs13, ccra14)"},
      {"menu.button('main', 'x', nil, {color = 'nocolour', font = 'comic'})", "\"nocolour\" is not a colour"},
      {"menu.text('main', 'x', {font = 'comic'})",
       "menu.text: no font \"comic\" (the game's: lith18, ofs15, ofs13, ccra14)"},
      {"menu.image('main', 'gone')", "menu.image: no sprite \"gone\""},
      {"menu.image('main', 'logo', {font = 'comic'})", "menu.image: no font \"comic\""},
      {"menu.list('main', {}, nil, {font = 'comic'})", "menu.list: no font \"comic\""},
      {"menu.list('main', 'rows')", "bad argument #2 to 'list' (table expected, got string)"},
  };
  for (const Case& c : cases) {
    const std::string error = Lua(c.call);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
  }
  EXPECT_EQ(Scripts::menuItems.size(), count) << "a failed creator leaves no item";

  // Before the game's sprites and fonts are loaded every name is taken.
  NotReady();
  EXPECT_EQ(Lua("menu.text('main', 'x', {font = 'comic'}) menu.image('main', 'gone') "
                "menu.button('main', 'x', nil, {sprite = 'gone'}) return 'made'"),
            "made");
}

TEST_P(MenuItems, MethodsListsAndColours) {
  Ready();
  EXPECT_EQ(Lua("l = menu.list('main', {'a', 'b', 3, true}, nil, {selected = 2}) return l:selected()"), "2\tb");
  // A row that is none selects nothing; a number no row number can be is
  // refused, and the item with it.
  const char* const outside[][2] = {{"0", ""},
                                    {"-1", ""},
                                    {"99", ""},
                                    {"0/0", "menu: selected: nan is not a usable number"},
                                    {"-1e300", "menu: selected: -1e+300 is outside -2147483648..2147483647"},
                                    {"1e300", "menu: selected: 1e+300 is outside -2147483648..2147483647"},
                                    {"-2147483648", ""}};
  const std::size_t items = Scripts::menuItems.size();
  for (const auto& [selected, result] : outside) {
    EXPECT_EQ(Lua(std::string("return menu.list('main', {'a'}, nil, {selected = ") + selected + "}):selected()"),
              result)
        << selected;
  }
  EXPECT_EQ(Scripts::menuItems.size(), items + 4);
  EXPECT_EQ(Lua("local rows = {} for i = 1, 10 do rows[i] = 'r' .. i end l:setRows(rows) l:select(8) "
                "return l:selected()"),
            "8\tr8");
  const int list = Scripts::menuItems.rbegin()->first - static_cast<int>(std::size(outside));
  EXPECT_EQ(Scripts::menuItems.at(list).firstRow, 6);
  EXPECT_EQ(Lua("l:select(0) return l:selected()"), "");
  EXPECT_EQ(Scripts::menuItems.at(list).firstRow, 6) << "a bad index leaves the scroll";
  EXPECT_EQ(Lua("l:select(8) l:setRows({}) return l:selected()"), "");
  EXPECT_EQ(Scripts::menuItems.at(list).firstRow, 0);

  EXPECT_EQ(Lua("menu.text('main', 'hi', {order = 0/0})"), "menu: order: nan is not a usable number");
  EXPECT_EQ(Lua("menu.button('main', 'b', nil, {order = 1e300})"),
            "menu: order: 1e+300 is outside -2147483648..2147483647");
  EXPECT_EQ(Lua("t = menu.text('main', 'hi', {align = 'right', order = -2147483648}) t:setColor('red') "
                "b = menu.button('main', 'b', nil, {order = 2147483647.5}) b:setColor('red') "
                "return t:text(), b:position()"),
            "hi\t-10000.0\t-10000.0");
  const Scripts::MenuItem& button = Scripts::menuItems.rbegin()->second;
  const Scripts::MenuItem& text = std::prev(Scripts::menuItems.end(), 2)->second;
  EXPECT_EQ(text.align, 2);
  EXPECT_EQ(text.order, -2147483647 - 1);
  EXPECT_EQ(button.order, 2147483647);
  EXPECT_EQ(text.textColor, text.color) << "one colour on a text colours its text too";
  EXPECT_NE(button.textColor, button.color);
  EXPECT_EQ(Lua("b:move(5) local x = b:position() b:setText('new') b:setVisible(false) return b:text()"), "new");
  EXPECT_TRUE(button.placed);
  EXPECT_FLOAT_EQ(button.x, 5);
  EXPECT_FLOAT_EQ(button.y, 0);
  EXPECT_FALSE(button.visible);
  EXPECT_EQ(Lua("b:move() b:setSprite('gone')"), "menu: no sprite \"gone\"");
  EXPECT_FALSE(button.placed);
}

TEST_P(MenuItems, HostileTablesAreRefusedOrBounded) {
  Ready();
  // A __len of 1e9 is not asked; the raw rows count, at most 10,000.
  EXPECT_EQ(Lua("local rows = setmetatable({'a', 'b'}, {__len = function() return 1e9 end}) "
                "local l = menu.list('main', rows) l:select(2) return l:selected()"),
            "2\tb");
  EXPECT_EQ(Scripts::menuItems.rbegin()->second.rows.size(), 2u);
  EXPECT_EQ(Lua("local rows = {} for i = 1, 20000 do rows[i] = i end menu.list('main', rows)"), "");
  EXPECT_EQ(Scripts::menuItems.rbegin()->second.rows.size(), Scripts::kMaxListRows);
  EXPECT_EQ(Scripts::menuItems.rbegin()->second.rows[9], "10");

  // Another mod's item through a forged table.
  EXPECT_EQ(Lua("mine = menu.text('main', 'x') return 'made'"), "made");
  Scripts::menuItems.rbegin()->second.mod = Scripts::consoleMod + 1;
  EXPECT_EQ(Lua("return mine:text()"), "menu: this item belongs to another mod");
  EXPECT_EQ(Lua("return mine.remove({__item = mine.__item})"), "menu: this item belongs to another mod");
  // The items' metatable is out of reach.
  EXPECT_EQ(Lua("return getmetatable(mine)"), "false");
  EXPECT_EQ(Lua("return select(2, pcall(setmetatable, mine, {}))"), "cannot change a protected metatable");
  EXPECT_EQ(Lua("return mine:valid()"), "true");

  // A button's label is held to 256 bytes and a text to 4 KB (cut); a page
  // id is held to 256 bytes (refused: a cut one would name another).
  EXPECT_EQ(Lua("return menu.button('main', string.rep('b', 10000)):text():len(), "
                "menu.text('main', string.rep('t', 10000)):text():len()"),
            "256\t4096");
  EXPECT_EQ(Lua("local t = menu.text('main', 'x') t:setText(string.rep('s', 5000)) return #t:text()"), "4096");
  EXPECT_EQ(Lua("return menu.page(string.rep('p', 257))"), "menu.page: a page id has at most 256 bytes");
  EXPECT_EQ(Lua("return menu.page(string.rep('p', 256)).id:len()"), "256");

  // A picture name of 300 characters is no sprite.
  EXPECT_EQ(Lua("return menu.image('main', string.rep('p', 296) .. '.tga')"),
            "menu.image: no sprite \"" + std::string(296, 'p') + ".tga\"");
  EXPECT_EQ(Lua("return menu.spriteSize('../../x.tga')"), "");
  EXPECT_EQ(Lua("return menu.spriteSize('logo')"), "64.0\t32.0");
  EXPECT_EQ(Lua("return menu.textSize('x', 'comic')"), "menu.textSize: no font \"comic\"");
}

// What the items keep in C++ (their texts, a list's rows) counts against
// the scripts' memory limit: a list of 10,000 rows of one 1 MB text is
// refused before anything is copied, and a removed item gives its bytes back.
TEST_P(MenuItems, RowsAndTextsCountAgainstTheMemoryLimit) {
  Ready();
  const std::uint64_t before = Scripts::memoryUsed;
  Scripts::memoryLimit = Scripts::memoryUsed + (64u << 20);
  EXPECT_NE(Lua("local s = string.rep('x', 1 << 20) local rows = {} for i = 1, 10000 do rows[i] = s end "
                "return menu.list('main', rows)")
                .find("not enough memory"),
            std::string::npos);
  EXPECT_NE(Lua("local s = string.rep('x', 1 << 20) local rows = {} for i = 1, 10000 do rows[i] = s end "
                "l = menu.list('main', {'a'}) return l:setRows(rows)")
                .find("not enough memory"),
            std::string::npos);
  std::size_t kept = 0;
  for (const auto& [id, item] : Scripts::menuItems) {
    for (const std::string& row : item.rows) kept += row.size();
  }
  EXPECT_LT(kept, 1000u) << "no huge rows kept";
  EXPECT_TRUE(Lua("l:select(1) return l:selected()") == "1\ta") << "the old rows stay";

  // Texts too, at creation and on change.
  Scripts::memoryLimit = Scripts::memoryUsed + (8u << 20);
  // (A text is held to 4 KB: more of them.)
  EXPECT_NE(Lua("local s = string.rep('y', 4000) for i = 1, 4000 do menu.text('main', s .. i) end")
                .find("not enough memory"),
            std::string::npos);
  EXPECT_NE(Lua("local s = string.rep('z', 1 << 20) for i = 1, 100 do "
                "menu.button('main', 'b', nil, {sound = s .. i, sprite = 'logo'}) end")
                .find("not enough memory"),
            std::string::npos);
  EXPECT_NE(Lua("local t = menu.text('main', 'small') local s = string.rep('w', 4000) "
                "for i = 1, 4000 do menu.text('main', 'x'):setText(s .. i) end")
                .find("not enough memory"),
            std::string::npos);
  EXPECT_LE(Scripts::memoryUsed, Scripts::memoryLimit);
  Scripts::memoryLimit = Scripts::kMemoryLimit;
  std::vector<int> ids;
  for (const auto& [id, item] : Scripts::menuItems) ids.push_back(id);
  for (const int id : ids) Scripts::RemoveMenuItem(id);
  lua_gc(Scripts::state, LUA_GCCOLLECT);
  lua_gc(Scripts::state, LUA_GCCOLLECT);
  EXPECT_LT(Scripts::memoryUsed, before + (256u << 10)) << "the items' bytes were given back";
}

// A collector step may come inside any allocation of the rows' read (the
// text of a number row that was not made before), and its finalizers may
// remove the list being filled: menu.list and setRows write no freed record.
TEST_P(MenuItems, FinalizersRemovingAListWhileItsRowsAreRead) {
  Ready();
  lua_State* L = Scripts::state;
  lua_gc(L, LUA_GCINC, 4, 400, 1);  // cycle after cycle, a step at nearly every allocation
  // A finalizer that makes the next one, so that every cycle runs one: it
  // removes the lists after base, the ones being made and filled.
  EXPECT_EQ(Lua("local probe, base, armed, ran, refused = menu.text('main', 'x'), 0, true, 0, 0 "
                "local valid, remove = probe.valid, probe.remove "
                "local function arm() setmetatable({}, {__gc = function() ran = ran + 1 "
                "  for id = base + 1, base + 2 do local t = {__item = id} "
                "    if valid(t) then remove(t) end end "
                "  if armed then arm() end end}) end "
                "local function rows(round) local r = {} for i = 1, 200 do r[i] = round * 1000 + i + 0.5 end return r end "
                "arm() "
                "for round = 1, 40 do "
                "  base = menu.text('main', 'base').__item "
                "  local a, b = rows(2 * round), rows(2 * round + 1) "
                "  if not pcall(menu.list, 'main', a) then refused = refused + 1 end "
                "  if not pcall(function() menu.list('main', {}):setRows(b) end) then refused = refused + 1 end "
                "end armed = false return ran > 40, refused < 80"),
            "true\ttrue");
  lua_gc(L, LUA_GCINC, 200, 100, 13);
  EXPECT_EQ(scripttest::ErrorLinesWith("__gc"), 0);
}

// A finalizer inside the making of an item's table may remove the item:
// the registry keeps no table of an item that is gone.
TEST_P(MenuItems, FinalizersRemovingAnItemWhileItsTableIsMade) {
  Ready();
  lua_State* L = Scripts::state;
  lua_gc(L, LUA_GCINC, 4, 400, 1);
  EXPECT_EQ(Lua("local probe, base, armed = menu.text('main', 'x'), 0, true "
                "local valid, remove = probe.valid, probe.remove "
                "local function arm() setmetatable({}, {__gc = function() "
                "  for id = base + 1, base + 3 do local t = {__item = id} "
                "    if valid(t) then remove(t) end end "
                "  if armed then arm() end end}) end "
                "arm() "
                "for round = 1, 300 do base = menu.text('main', 'base').__item "
                "  pcall(menu.text, 'main', 'x') pcall(menu.button, 'main', 'y') end "
                "armed = false return 'done'"),
            "done");
  lua_gc(L, LUA_GCINC, 200, 100, 13);
  // Every item table the registry holds is a live item's.
  luaL_getmetatable(L, "veld.menu.item");
  const int type = lua_gettop(L);
  int stale = 0;
  lua_pushnil(L);
  while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
    if (lua_type(L, -1) == LUA_TTABLE && lua_getmetatable(L, -1)) {
      if (lua_rawequal(L, -1, type)) {
        lua_getfield(L, -2, "__item");
        stale += Scripts::menuItems.count(static_cast<int>(lua_tointeger(L, -1))) == 0 ? 1 : 0;
        lua_pop(L, 1);
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(scripttest::ErrorLinesWith("__gc"), 0);
}

// A finalizer runs under whichever mod's call started the collection: the
// item and page methods go by the mod whose code the finalizer is.
TEST_P(MenuItems, FinalizersActForTheModThatMadeThem) {
  Ready();
  lua_State* L = Scripts::state;
  Scripts::ModState other;
  other.id = "other";
  other.name = "Other";
  Scripts::mods.push_back(std::move(other));
  const int b = static_cast<int>(Scripts::mods.size()) - 1;
  ASSERT_TRUE(Scripts::BuildModEnv(b));
  // The code as a chunk of mod b, under its name; its error or "".
  auto inB = [L, b](const char* code) {
    EXPECT_EQ(luaL_loadstring(L, code), LUA_OK);
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(b).envRef);
    lua_setupvalue(L, -2, 1);
    return Scripts::ProtectedCall(L, 0, 0, b, "a test");
  };
  // The console's item and page, and a finalizer of its own that uses them.
  EXPECT_EQ(Lua("mine = menu.text('main', 'a') P = menu.page('P') "
                "setmetatable({}, {__gc = function() "
                "  okA = pcall(mine.setText, mine, 'by A') and pcall(P.isOpen, P) end}) return 'armed'"),
            "armed");
  const int mine = std::stoi(Lua("return mine.__item"));
  // Mod b collects: the console's finalizer runs under b's call.
  EXPECT_TRUE(inB("collectgarbage('collect')"));
  EXPECT_EQ(Lua("return okA"), "true");
  EXPECT_EQ(Scripts::menuItems.at(mine).text, "by A");
  // A finalizer of mod b's with forged tables, run under the console's call.
  const std::string forge = "local item = {__item = " + std::to_string(mine) +
                            ", remove = menu.text('main', 'b').remove} "
                            "local page = {id = 'P', remove = menu.page('Q').remove} "
                            "setmetatable({}, {__gc = function() "
                            "  local ok, err = pcall(item.remove, item) "
                            "  local okPage, errPage = pcall(page.remove, page) "
                            "  results = tostring(ok) .. ' ' .. err .. ' ' .. tostring(okPage) .. ' ' .. errPage end})";
  EXPECT_TRUE(inB(forge.c_str()));
  Lua("collectgarbage('collect')");
  EXPECT_TRUE(Scripts::menuItems.count(mine));
  EXPECT_TRUE(Scripts::pages.count("P"));
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(b).envRef);
  lua_getfield(L, -1, "results");
  const std::string results = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "none";
  lua_pop(L, 2);
  EXPECT_NE(results.find("false"), std::string::npos) << results;
  EXPECT_EQ(results.find("true"), std::string::npos) << results;
  EXPECT_NE(results.find("menu: this item belongs to another mod"), std::string::npos) << results;
  EXPECT_NE(results.find("menu: this page belongs to another mod"), std::string::npos) << results;
  EXPECT_EQ(scripttest::ErrorLinesWith("__gc"), 0);
}

// Another mod's page: its page table's methods are refused; the menu
// functions take it by its id, and menu.page changes its options but
// leaves it its mod.
TEST_P(MenuItems, AnotherModsPageIsRefused) {
  Ready();
  EXPECT_EQ(Lua("P = menu.page('P', {title = 'mine'}) P:text('t') return 'made'"), "made");
  const int owner = Scripts::consoleMod + 1;
  Scripts::pages.at("P").mod = owner;
  const std::size_t items = Scripts::menuItems.size();
  for (const char* call : {"P:button('x')", "P:text('x')", "P:image('logo')", "P:list({})", "P:open{fade = false}",
                           "P:close{fade = false}", "P:isOpen()", "P:clear()", "P:remove()",
                           "P.remove({id = 'P'})"}) {
    EXPECT_EQ(Lua(std::string("return ") + call), "menu: this page belongs to another mod") << call;
  }
  EXPECT_EQ(Scripts::menuItems.size(), items);
  EXPECT_TRUE(Scripts::pageStack.empty());

  EXPECT_EQ(Lua("return menu.page('P', {title = 'theirs'}) == P"), "true");
  EXPECT_EQ(Scripts::pages.at("P").title, "theirs");
  EXPECT_EQ(Scripts::pages.at("P").mod, owner) << "the first mod keeps the page";
  EXPECT_EQ(Lua("return menu.button('P', 'x'):valid(), menu.text('P', 'y'):valid()"), "true\ttrue");
  EXPECT_EQ(Scripts::menuItems.size(), items + 2);
  EXPECT_EQ(Lua("menu.open('P', {fade = false}) return menu.current()"), "P");
  EXPECT_EQ(Lua("menu.close('P', {fade = false}) return menu.current() == 'P'"), "false");
  EXPECT_TRUE(Scripts::pageStack.empty());
  EXPECT_EQ(Lua("return menu.page('Q').id, menu.page('Q'):isOpen()"), "Q\tfalse") << "a page of its own";
}

TEST_P(MenuItems, PageItemsAndTheReload) {
  Ready();
  EXPECT_EQ(Lua("p = menu.page('P') a = p:button('A') t = p:text('T') other = menu.text('main', 'M') "
                "p:clear() return a:valid(), t:valid(), other:valid()"),
            "false\tfalse\ttrue");
  EXPECT_EQ(Lua("a = p:button('A') p:remove() return a:valid(), menu.button('P', 'x')"),
            "menu: no menu or page \"P\" (menus: main, more, hunt_area, hunt_species, hunt_weapon, game)");
  const int before = Scripts::menuItemCounter;
  scripttest::StopQuietly();
  scripttest::StartQuietly();
  EXPECT_EQ(Lua("return menu.text('main', 'new').__item"), std::to_string(before));
  EXPECT_EQ(Scripts::menuItems.size(), 1u) << "the old state's items are gone";
}

// Pictures of the data as menu items: a GL context and the sample data with
// the test's own TGA files (width x height pixels of one colour) beside it;
// a sprite's size is in half pixels.
class MenuPictures : public MenuItems {
 protected:
  static std::string SolidTga(int width, int height) {
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(width);
    t[14] = static_cast<char>(height);
    t[16] = 32;
    t[17] = 0x28;
    for (int i = 0; i < width * height; ++i) t += std::string("\x40\x80\xc0\xff", 4);
    return t;
  }
  void Load(const std::map<std::string, std::string>& pictures) {
    gl_ = std::make_unique<vktest::GlTestContext>("es");
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<vktest::SampleData>(GetParam(), pictures);
    ASSERT_TRUE(data_->initialised());
    Ready();
    for (int i = 0; i < SpritesCount; ++i) Sprites[i].texture = -1;
    gameSprites_ = SpritesCount;
    Scripts::pictureSprites.clear();
  }
  void TearDown() override {
    for (int i = gameSprites_; i < SpritesCount; ++i) TextureManager::GetInstance()->ReleaseTexture(Sprites[i].texture);
    Scripts::pictureSprites.clear();
    data_.reset();
    gl_.reset();
    MenuItems::TearDown();
  }
  int gameSprites_ = 0;

 private:
  std::unique_ptr<vktest::GlTestContext> gl_;
  std::unique_ptr<vktest::SampleData> data_;
};

// Two names longer than a sprite's name field that agree in their first 40
// characters are two pictures, each drawn with its own texture.
TEST_P(MenuPictures, LongNamesAgreeingInTheirStartAreTwoPictures) {
  const std::string start(40, 'a');
  const std::string a = start + "_wide.tga", b = start + "_small.tga";
  Load({{a, SolidTga(8, 4)}, {b, SolidTga(2, 2)}});
  if (HasFatalFailure()) return;
  EXPECT_EQ(Lua("wide = menu.image('main', '" + a + "') small = menu.image('main', '" + b + "') "
                "local aw, ah = menu.spriteSize('" + a + "') return aw, ah, menu.spriteSize('" + b + "')"),
            "4.0\t2.0\t1.0\t1.0");
  const int ia = Scripts::FindSprite(a.c_str()), ib = Scripts::FindSprite(b.c_str());
  ASSERT_GE(ia, 0);
  ASSERT_GE(ib, 0);
  EXPECT_NE(ia, ib);
  EXPECT_NE(Sprites[ia].texture, Sprites[ib].texture);
  EXPECT_EQ(SpritesCount, gameSprites_ + 2);
  // Asked again, each is the sprite it was.
  EXPECT_EQ(Lua("wide:setSprite('" + b + "') small:setSprite('" + a + "') return menu.spriteSize('" + a + "')"),
            "4.0\t2.0");
  EXPECT_EQ(Scripts::FindSprite(b.c_str()), ib);
  EXPECT_EQ(SpritesCount, gameSprites_ + 2);
}

// At most 128 pictures take sprites: the next distinct one is refused, a
// missing one takes no place, and one already loaded is the same sprite
// again, after the limit too.
TEST_P(MenuPictures, AtMost128PicturesAndALoadedOneIsReused) {
  std::map<std::string, std::string> pictures;
  const auto name = [](int i) { return std::string(36, 'p') + std::to_string(1000 + i) + ".tga"; };
  for (int i = 0; i <= static_cast<int>(Scripts::kMaxPictureSprites); ++i) pictures[name(i)] = SolidTga(2, 2);
  Load(pictures);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Lua("menu.image('main', 'missing.tga')"), "menu.image: no sprite \"missing.tga\"");
  EXPECT_EQ(SpritesCount, gameSprites_);
  for (int i = 0; i < static_cast<int>(Scripts::kMaxPictureSprites); ++i) {
    ASSERT_EQ(Lua("return menu.image('main', '" + name(i) + "'):valid()"), "true") << i;
  }
  EXPECT_EQ(SpritesCount, gameSprites_ + static_cast<int>(Scripts::kMaxPictureSprites));
  const std::string last = name(static_cast<int>(Scripts::kMaxPictureSprites));
  EXPECT_EQ(Lua("return menu.image('main', '" + last + "')"), "menu.image: no sprite \"" + last + "\"");
  EXPECT_EQ(Lua("return menu.spriteSize('" + last + "')"), "");
  const int first = Scripts::FindSprite(name(0).c_str());
  EXPECT_EQ(first, gameSprites_);
  EXPECT_EQ(Lua("return menu.image('main', '" + name(0) + "'):valid(), menu.spriteSize('" + name(127) + "')"),
            "true\t1.0\t1.0");
  EXPECT_EQ(SpritesCount, gameSprites_ + static_cast<int>(Scripts::kMaxPictureSprites));
}

INSTANTIATE_TEST_SUITE_P(Games, MenuPictures, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

INSTANTIATE_TEST_SUITE_P(Games, MenuItems, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
