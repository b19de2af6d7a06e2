// The menu library in both games: the overrides of the game's buttons on
// controls of the control manager, the menu events with a cancelled click,
// the script pages with their stack, fades, back key and the hold of a
// hunt, and the reset after a reload.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Core/AppCore.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Port/App/DesktopMenus.h"
#include "Port/Scripts/Layer.h"
#include "Port/Scripts/Menus.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/ScriptWorld.h"

namespace {

// Gives the menu tests the game's real control manager and menu, with controls the tests add
// themselves. A test usually makes a change through Lua, runs Frame() so that the layer applies
// it, then reads the controls or the Scripts state back. All of that state is global, so SetUp
// saves the fields the tests overwrite and TearDown puts them back before the base class shuts
// down.
class MenuLibrary : public scripttest::ScriptConsoleWorld {
 protected:
  void SetUp() override {
    ScriptConsoleWorld::SetUp();
    controls = GUIControlManager::GetInstance();
    menu = Menu::GetInstance();
    // The values go in by position, so this order must match the fields of Buttons: hunt, dawn,
    // dawnIcon, step.
    saved_ = {menu->huntButton, menu->dawnToggle, menu->dawnIcon, menu->stepMask};
    savedQuit_ = Port::g_quitButton;
    savedScreen_ = VirtualScreenSize;
    // A fixed size makes the coordinates in the tests independent of the window; menu.screen() is
    // expected to answer exactly these two numbers.
    VirtualScreenSize = {480, 320};
    // A transition still running would make a page with a fade open at once, and the fade test
    // needs it to wait.
    controls->transitionTimeLeft = 0;
  }
  void TearDown() override {
    // Emptied directly and not through menu.close, so no Lua close handler runs during the
    // tear-down.
    Scripts::pageStack.clear();
    Scripts::pages.clear();
    Scripts::buttonOverrides.clear();
    // The hold and the pause are separate flags and both must go: a pause left set would reach the
    // next test as one made before its page opened.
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
    VirtualScreenSize = savedScreen_;
    ScriptConsoleWorld::TearDown();
  }
  // A shown, enabled control of 60 x 30 with its lower-left corner at (x, y).
  int Control(float x, float y) {
    // AddControl writes the new control's index here; the lines below and the callers use it to
    // find the control again.
    int index = -1;
    const Math::Vector2 position{x, y}, size{60, 30};
    controls->AddControl(index, -1, -1, 0, &position, &size, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    // The single byte e9 is é in Latin-1. The override test expects Lua to receive it as the two
    // UTF-8 bytes c3 a9.
    std::snprintf(At(index).text, sizeof At(index).text, "%s", "Quit \xe9");  // the game's 8-bit text
    return index;
  }
  // There is no range check: the index must come from Control(), since -1 would turn into a huge
  // unsigned value.
  GUIControl& At(int index) { return controls->controls[static_cast<std::size_t>(index)]; }
  // One frame of about 1/60 s on a temporary layer. Overrides set from Lua only reach the buttons
  // here, so a test must call this between the Lua call and its check. The state lives in Scripts,
  // not in the layer, so a new layer each time is enough.
  static void Frame() {
    Scripts::Layer layer(1500, true);
    layer.OnUpdate(0.016f);
  }

  GUIControlManager* controls = nullptr;
  Menu* menu = nullptr;

 private:
  struct Buttons {
    int hunt, dawn, dawnIcon, step;
  };
  Buttons saved_{};
  int savedQuit_ = -1;
  Math::Vector2 savedScreen_{};
};

// Follows one override through its life: Lua records it, the next frame applies it to the control,
// and taking it back restores the old place and drops the entry.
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
  // Lua sees the moved place, not the control's original one, with the size unchanged at 60 x 30.
  // The numbers are floats, hence the ".0".
  EXPECT_EQ(Lua("local b = menu.buttons('main') for _, r in ipairs(b) do if r.name == 'quit' then "
                "return r.x, r.y, r.w, r.h, r.shown, r.text end end"),
            "240.0\t100.0\t60.0\t30.0\ttrue\tQuit \xc3\xa9");
  // Without coordinates the move is taken back: after the frame the button stands at (100, 50)
  // again and no entry is left.
  EXPECT_EQ(Lua("menu.move('main', 'quit')"), "");
  Frame();
  EXPECT_FLOAT_EQ(At(Port::g_quitButton).position.x, 100);
  EXPECT_FLOAT_EQ(At(Port::g_quitButton).position.y, 50);
  EXPECT_TRUE(Scripts::buttonOverrides.empty());

  // Dawn hidden with its companion, shown again with it.
  EXPECT_EQ(Lua("menu.hide('hunt_area', 'dawn')"), "");
  Frame();
  EXPECT_FALSE(At(menu->dawnToggle).visible);
  // Hiding must also disable the button, or an unseen control could still take clicks.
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
  // A hidden button stays in the list with shown = false. quit is the last name of the main menu,
  // so b[#b] finds it in both games.
  EXPECT_EQ(Lua("local b = menu.buttons('main') return b[#b].name, b[#b].shown"), "quit\tfalse");
  EXPECT_EQ(Lua("menu.show('main', 'quit')"), "");
  Frame();
  EXPECT_TRUE(At(Port::g_quitButton).visible);
  EXPECT_TRUE(At(Port::g_quitButton).enabled);
  Scripts::ButtonRect(Port::g_quitButton, x, y, w, h);
  EXPECT_FLOAT_EQ(x, 240);
  // The reset, too, takes effect with the next frame: x goes from 240 back to 100.
  EXPECT_EQ(Lua("menu.reset()"), "");
  Frame();
  EXPECT_FLOAT_EQ(At(Port::g_quitButton).position.x, 100);
  EXPECT_TRUE(Scripts::buttonOverrides.empty());
}

// The hunt's menu cells are asked for by number instead of through a control: here 0 is escape,
// and the reload test uses 2 for options. A failed Lua call returns its error text, which is what
// the error cases compare.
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

  // The error lists the names valid in the running game. Only the first game has survive, which is
  // also the one button of difference between the totals 27 and 26 below.
  EXPECT_EQ(Lua("menu.hide('main', 'play')"),
            GetParam() == 0 ? "menu: no button \"play\" in \"main\" (hunt, survive, trophy, more, mods, quit)"
                            : "menu: no button \"play\" in \"main\" (hunt, trophy, more, mods, quit)");
  // With an unknown menu the error lists the menus instead of the buttons.
  EXPECT_EQ(Lua("menu.hide('shop', 'x')"),
            "menu: no button \"x\" in \"shop\" (menus: main, more, hunt_area, hunt_species, hunt_weapon, game)");
  EXPECT_EQ(Lua("menu.hide('more', 'nothing')"),
            "menu: no button \"nothing\" in \"more\" (options, switch, about, back)");
  EXPECT_EQ(Lua("return menu.buttons('shop')"), "menu.buttons: no menu \"shop\"");
  EXPECT_EQ(Scripts::MenuButtons().size(), GetParam() == 0 ? 27u : 26u);
  EXPECT_TRUE(Scripts::buttonOverrides.empty()) << "a refused call makes no entry";
}

// Three sources decide the answer: the stage, the set-up step within the hunt menu, and an open
// page, which wins over both.
TEST_P(MenuLibrary, CurrentMenuFromTheStageAndTheSetUpStep) {
  Game* game = Game::GetInstance();
  struct Case {
    GameStage stage;
    int step;
    const char* current;
  };
  // stepMask tells the three hunt set-up menus apart: 2 is the area, 4 the species, 8 the weapon.
  // Loading and a running hunt without its menu give an empty string.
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
  // During a hunt the slide value is what makes the game menu current; the statistics state then
  // takes that away although the slide is still 1.
  gui->m_menuSlide = 1;
  EXPECT_EQ(Lua("return menu.current()"), "game");
  gui->m_event = GameGUIState_Statistics;
  EXPECT_EQ(Lua("return menu.current()"), "");
  gui->m_event = 0;
  gui->m_menuSlide = 0;
  // The stage is still the game here, yet the answer is the page's id. The page stays open and
  // TearDown removes it.
  EXPECT_EQ(Lua("menu.page('mine') menu.open('mine', {fade = false}) return menu.current()"), "mine");
  EXPECT_EQ(Lua("local w, h = menu.screen() return w, h"), "480.0\t320.0");
}

// The hook runs before the game's own menu code and looks at the clicked flags; cancelling an
// event clears the flag, so the click is gone before the game reads it.
TEST_P(MenuLibrary, AMenuActionHandlerCancelsTheQuitClick) {
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  Port::g_quitButton = Control(100, 50);
  menu->huntButton = Control(100, 150);
  // The handler notes each event as menu.button and sets cancelled to true for quit alone, so the
  // hunt click must come through untouched.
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
  // quit was clicked first in this test but hunt is reported first: the order is that of the
  // menu's button list.
  EXPECT_EQ(Lua("return table.concat(seen, ' ')"), "main.hunt main.quit");

  // No events while a page is open, nor for a hidden or disabled button.
  At(Port::g_quitButton).clicked = true;
  // The id belongs to no registered page; a stack that is not empty is enough to stop the events.
  Scripts::pageStack.push_back("a page");
  ScriptHooks::BeforeMenuProcess();
  Scripts::pageStack.clear();
  // hunt is still clicked from above but now disabled, and quit is clicked while popup96Shown is
  // set. Neither may raise an event, so the count stays at 2 and quit keeps its click.
  At(menu->huntButton).enabled = false;
  menu->popup96Shown = true;
  ScriptHooks::BeforeMenuProcess();
  menu->popup96Shown = false;
  EXPECT_TRUE(At(Port::g_quitButton).clicked);
  EXPECT_EQ(Lua("return #seen"), "2");
}

// Runs one pair of pages through opening, reordering, closing, fading and removal. The Lua globals
// log, A and B live on between the calls, so each step starts from the stack the one before it
// left.
TEST_P(MenuLibrary, PagesStackOpenCloseAndFade) {
  // note() builds a page handler that logs under the given word, and the two events log with
  // "event" in front, so the log shows which ran first. The second menu.page('A') must return the
  // same table, or handles kept by scripts would go stale.
  EXPECT_EQ(Lua("log = {} "
                "local function note(what) return function(p) log[#log + 1] = what .. ' ' .. p.id end end "
                "events.on('menu_open', function(e) log[#log + 1] = 'event open ' .. e.page end) "
                "events.on('menu_close', function(e) log[#log + 1] = 'event close ' .. e.page end) "
                "A = menu.page('A', {title = 'a', onOpen = note('open'), onClose = note('close')}) "
                "B = menu.page('B') return A == menu.page('A', {background = false}), A.id"),
            "true\tA");
  EXPECT_EQ(Scripts::pages.at("A").title, "a") << "a second call keeps what it does not give";
  EXPECT_EQ(Scripts::pages.at("A").background, "none");
  // menu.current() answers with these strings for the game's own menus and for no menu, so a page
  // with such an id could not be told apart.
  for (const char* id : {"main", "game", ""}) {
    EXPECT_EQ(Lua(std::string("menu.page('") + id + "')"),
              std::string("menu.page: \"") + id + "\" is not a page id (the game's menus have these names)");
  }
  EXPECT_EQ(Lua("menu.open('C')"), "menu: no page \"C\"");
  EXPECT_EQ(Lua("menu.open({})"), "menu: no page \"\"");

  // Only the top page counts as open: B covers A, though A is still on the stack.
  EXPECT_EQ(Lua("A:open{fade = false} B:open{fade = false} return A:isOpen(), B:isOpen()"), "false\ttrue");
  {
    vktest::StderrCapture err;
    Scripts::OpenPage("A", false);
    EXPECT_NE(err.Take().find("gameui: page A open (console)\n"), std::string::npos);
  }
  EXPECT_EQ(Lua("return A:isOpen(), B:isOpen()"), "true\tfalse");
  // Opening a page that is already on the stack moves it to the top and does not add it twice: A,
  // B becomes B, A.
  EXPECT_EQ(Scripts::pageStack, (std::vector<std::string>{"B", "A"}));
  EXPECT_TRUE(Port::HasPendingOverlayItems());
  // The page's own handler runs before the event. B logs only its event because it has no onOpen,
  // and coming back into view when A closes does not count as another opening.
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
    // 0.125 s is just past the fade-out of 0.12 s, so this single update ends it and runs the
    // waiting step, which puts A on the stack.
    controls->Update(kind, 0.125f);
  }
  EXPECT_EQ(Scripts::pageStack, (std::vector<std::string>{"B", "A"}));
  // Inside a running transition it runs at once.
  EXPECT_GT(controls->transitionTimeLeft, 0);
  // Without an id the top page closes. The fade is not switched off here; the step runs at once
  // because the transition above has not finished.
  EXPECT_EQ(Lua("menu.close() return A:isOpen(), B:isOpen()"), "false\ttrue");
  // A page removed before its fade ends does not open.
  controls->transitionTimeLeft = 0;
  // The waiting step must look the page up again when the fade ends, since a script can remove it
  // in between. The old handle then gives an error instead of false.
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

// Only a returned false keeps the page open. A handler that returns nothing or another value, or
// that fails, lets it close, so a broken script cannot trap the player on a page.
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
      // True means the key was used by the page, also when the page stays open; otherwise one
      // press would reach the game as well.
      EXPECT_TRUE(Scripts::PageBack());
      int kind = 0;
      // The back key closes with a fade, so the page leaves the stack only once this update has
      // passed the fade-out.
      controls->Update(kind, 0.125f);
    }
    EXPECT_EQ(Scripts::TopPageName(), c.staysOpen ? "P" : "") << c.onBack;
    // Each row needs an empty stack and no running transition, or the close of the next row would
    // not wait for its own fade.
    Scripts::pageStack.clear();
    controls->transitionTimeLeft = 0;
  }
}

// pageHold records that the pause was set by a page. Closing lifts the pause only while that is
// true and no game menu has taken the pause over.
TEST_P(MenuLibrary, APageHoldsTheHuntOnlyWhileItsOwnPauseCounts) {
  Game* game = Game::GetInstance();
  GameGUI* gui = GameGUI::GetInstance();
  EXPECT_EQ(Lua("menu.page('P')"), "");
  // Without a fade the steps run inside the Lua call, so the flags can be read right after it.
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
    // The mode is set after the page has taken its hold, as when the menu comes up over an open
    // page. Closing must then leave the pause to the menu.
    gui->m_event = mode;
    close();
    EXPECT_TRUE(g_gamePaused) << mode;
    gui->m_event = 0;
    g_gamePaused = false;
  }

  // The hold ends with the hunt: a later hunt's pause is not the page's.
  open();
  game->currentStage = kGameStageMenuMain;
  // The frame sees that the hunt is over and drops the hold, while the page itself stays on the
  // stack for the close below.
  Frame();
  EXPECT_FALSE(Scripts::pageHold);
  game->currentStage = kGameStageGame;
  g_gamePaused = true;  // the player paused the new hunt
  close();
  EXPECT_TRUE(g_gamePaused);
  g_gamePaused = false;

  // A page opened in the menus does not pause the hunt that follows.
  game->currentStage = kGameStageMenuMain;
  // There is no hunt to pause at this stage, so the page takes no hold, and closing it later
  // inside a hunt changes nothing.
  open();
  game->currentStage = kGameStageGame;
  close();
  EXPECT_FALSE(g_gamePaused);
  EXPECT_FALSE(Scripts::pageHold);
}

// A reload throws away the Lua state, but the overrides, the pages and the pause live on the C++
// side and must be cleared separately.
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
  // With the scripts stopped no Lua call can start the clean-up, so the frame has to do it.
  scripttest::StopQuietly();
  Frame();
  EXPECT_FALSE(Port::HasPendingOverlayItems());
  // The tear-down expects running scripts.
  scripttest::StartQuietly();
}

// Runs every MenuLibrary test once for each game; GetParam() tells them apart where the expected
// texts and counts differ.
INSTANTIATE_TEST_SUITE_P(Games, MenuLibrary, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
