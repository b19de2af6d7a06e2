// The script layer's frame on a 480 x 320 virtual screen, both games: the
// page layout with its blocker and back button, the main-menu grid and the
// lift of the game's buttons (overridden ones too), the hunt set-up's
// column, the game menu's cell slots, the controls' state, the clicks and
// their handlers removing what they ran for, the lists' paging, and
// "menu_ready".
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Core/DrawRecorder.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Port/App/DesktopMenus.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Scripts/Ui/Layer.h"
#include "Port/Scripts/Ui/MenuLayout.h"
#include "Port/Scripts/Ui/Menus.h"

namespace {

class MenuPlacement : public scripttest::ScriptConsoleWorld {
 protected:
  void SetUp() override {
    ScriptConsoleWorld::SetUp();
    controls = GUIControlManager::GetInstance();
    menu = Menu::GetInstance();
    savedHunt_ = menu->huntButton;
    savedQuit_ = Port::g_quitButton;
    savedScreen_ = VirtualScreenSize;
    savedSprites_ = SpritesCount;
    fonts_ = FontManager::GetInstance()->fonts;
    VirtualScreenSize = {480, 320};
    controls->transitionTimeLeft = 0;
    // Sprites by name and size only, and the game's four fonts.
    SpritesCount = 0;
    const struct {
      const char* name;
      float w, h;
    } sprites[] = {{"button_med_01", 136, 40}, {"button_med_02", 136, 40}, {"button_med_03", 136, 40},
                   {"button_med_04", 136, 40}, {"button_small_01", 120, 36}, {"button_small_02", 120, 36},
                   {"menu_hunt_cell_button", 90, 104}, {"menu_hunt_cell_button_inactive", 90, 104},
                   {"menu_more_background", 512, 384}, {"game_cell", 30, 30}, {"white", 1, 1}};
    for (const auto& s : sprites) {
      std::snprintf(Sprites[SpritesCount].name, sizeof Sprites[SpritesCount].name, "%s", s.name);
      Sprites[SpritesCount].width = s.w;
      Sprites[SpritesCount++].height = s.h;
    }
    scripttest::UseTheGamesFontNames();
    savedWhite_ = controls->whiteSprite;
    controls->whiteSprite = Sprites_GetSpriteIndex("white");
    Game::GetInstance()->currentStage = kGameStageMenuMain;
  }
  void TearDown() override {
    Scripts::pageStack.clear();
    Scripts::pages.clear();
    Scripts::buttonOverrides.clear();
    Scripts::menuItems.clear();
    Scripts::pageHold = false;
    menu->popup96Shown = false;
    GameGUI::GetInstance()->m_event = 0;
    GameGUI::GetInstance()->m_menuSlide = 0;
    Game::GetInstance()->currentStage = kGameStageGame;
    menu->huntButton = savedHunt_;
    Port::g_quitButton = savedQuit_;
    controls->whiteSprite = savedWhite_;
    g_drawRecorder = nullptr;
    g_drawFilter = nullptr;
    SpritesCount = savedSprites_;
    FontManager::GetInstance()->fonts = fonts_;
    VirtualScreenSize = savedScreen_;
    ScriptConsoleWorld::TearDown();
  }

  // A shown, enabled control of 60 x 30 with its lower-left corner at (x, y).
  int Control(float x, float y) {
    int index = -1;
    const Math::Vector2 position{x, y}, size{60, 30};
    controls->AddControl(index, -1, -1, 1, &position, &size, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    return index;
  }
  GUIControl& At(int index) { return controls->controls[static_cast<std::size_t>(index)]; }
  static void Frame() {
    Scripts::Layer layer(1500, true);
    vktest::StderrCapture quiet;
    layer.OnUpdate(0.016f);
  }
  // What the layer draws in one frame (recorded, not drawn).
  std::vector<DrawRecord> Render() {
    std::vector<DrawRecord> drawn;
    g_drawRecorder = &drawn;
    g_drawFilter = [](const DrawRecord&) { return true; };
    Scripts::Layer layer(1500, true);
    layer.Render();
    g_drawRecorder = nullptr;
    g_drawFilter = nullptr;
    return drawn;
  }
  static std::vector<DrawRecord> OnLayer(const std::vector<DrawRecord>& drawn, int layer) {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : drawn)
      if (r.layer == layer) out.push_back(r);
    return out;
  }
  // The item of the script's global holding its table.
  static Scripts::MenuItem& Item(const char* global) {
    return Scripts::menuItems.at(std::stoi(Lua(std::string("return ") + global + ".__item")));
  }

  GUIControlManager* controls = nullptr;
  Menu* menu = nullptr;

 private:
  int savedHunt_ = -1, savedQuit_ = -1, savedSprites_ = 0, savedWhite_ = -1;
  Math::Vector2 savedScreen_{};
  std::vector<FontRecord> fonts_;
};

TEST_P(MenuPlacement, APageLaysOutItsItemsWithBlockerAndBackButton) {
  EXPECT_EQ(Lua("P = menu.page('P') b1 = P:button('one') b2 = P:button('two') b3 = P:button('three') "
                "t = P:text('words', {align = 'left'}) P:open{fade = false}"),
            "");
  for (const char* b : {"b1", "b2", "b3"}) Item(b).sprite = "button_med_01";  // 40 high
  Frame();
  EXPECT_FLOAT_EQ(Item("b1").drawnY, 84);
  EXPECT_FLOAT_EQ(Item("b2").drawnY, 131);
  EXPECT_FLOAT_EQ(Item("b3").drawnY, 178);
  EXPECT_FLOAT_EQ(Item("b1").drawnX, 240);
  EXPECT_FLOAT_EQ(Item("t").drawnX, 96) << "align 0 in the 0.6 W column";
  EXPECT_FLOAT_EQ(Item("t").drawnY, 178 + 20 + 7);
  EXPECT_EQ(Lua("return b2:position()"), "240.0\t131.0");
  // The button's control: centred on its place, on the page's layer.
  const GUIControl& button = At(Item("b1").control);
  EXPECT_TRUE(button.visible);
  EXPECT_EQ(button.drawOrder, 3000);
  EXPECT_FLOAT_EQ(button.position.x, 240);
  EXPECT_FLOAT_EQ(button.position.y, 320 - 84 - 20);
  EXPECT_FLOAT_EQ(button.textOffset.y, 11);

  const int blocker = Scripts::PageBlocker;
  ASSERT_TRUE(Scripts::IsControlIndex(blocker));
  EXPECT_FLOAT_EQ(At(blocker).position.x, -240);
  EXPECT_FLOAT_EQ(At(blocker).position.y, -160);
  EXPECT_FLOAT_EQ(At(blocker).size.x, 960);
  EXPECT_FLOAT_EQ(At(blocker).size.y, 640);
  EXPECT_EQ(At(blocker).drawOrder, 2950);
  EXPECT_TRUE(At(blocker).visible && At(blocker).enabled);
  const int back = Scripts::pages.at("P").backControl;
  ASSERT_TRUE(Scripts::IsControlIndex(back));
  EXPECT_FLOAT_EQ(At(back).position.x, 66);
  EXPECT_FLOAT_EQ(At(back).position.y, 2);
  EXPECT_STREQ(At(back).text, LocalizationManager::GetInstance().get("STR_BACK"));
  EXPECT_TRUE(At(back).visible);

  // Its click asks onBack, then the page closes with a fade: everything
  // hides.
  At(back).clicked = true;
  Frame();
  int kind = 0;
  controls->Update(kind, 0.125f);
  EXPECT_TRUE(Scripts::pageStack.empty());
  controls->transitionTimeLeft = 0;
  Frame();
  EXPECT_FALSE(At(blocker).visible || At(blocker).enabled);
  EXPECT_FALSE(At(back).visible);
  EXPECT_FALSE(At(Item("b1").control).visible);
}

TEST_P(MenuPlacement, MainGridLiftsTheGamesButtonsAlsoOverriddenOnes) {
  Port::g_quitButton = Control(100, 50);
  menu->huntButton = Control(100, 10);
  EXPECT_EQ(Lua("b = {} for i = 1, 5 do b[i] = menu.button('main', 'B' .. i) end"), "");
  Frame();
  // Three columns over two rows; the rows centred, 142 apart.
  const float xs[5] = {98, 240, 382, 169, 311}, ys[5] = {240, 240, 240, 282, 282};
  for (int i = 0; i < 5; ++i) {
    const Scripts::MenuItem& item = Item(("b[" + std::to_string(i + 1) + "]").c_str());
    EXPECT_FLOAT_EQ(item.drawnX, xs[i]) << i;
    EXPECT_FLOAT_EQ(item.drawnY, ys[i]) << i;
  }
  EXPECT_FLOAT_EQ(At(Port::g_quitButton).position.y, 92) << "raised by 42";
  EXPECT_FLOAT_EQ(At(menu->huntButton).position.y, 52);

  // Hunt hidden while raised; then three buttons (2 x 2) keep the lift.
  EXPECT_EQ(Lua("menu.hide('main', 'hunt') b[4]:remove() b[5]:remove()"), "");
  Frame();
  EXPECT_FLOAT_EQ(At(Port::g_quitButton).position.y, 92);
  EXPECT_FLOAT_EQ(Item("b[3]").drawnX, 240) << "alone in its row";
  EXPECT_FLOAT_EQ(Item("b[3]").drawnY, 282);
  // Two: one row, everything back down, the hidden button's saved place too.
  EXPECT_EQ(Lua("b[3]:remove()"), "");
  Frame();
  EXPECT_FLOAT_EQ(At(Port::g_quitButton).position.y, 50);
  EXPECT_EQ(Lua("menu.show('main', 'hunt')"), "");
  Frame();
  EXPECT_TRUE(Scripts::buttonOverrides.empty());
  EXPECT_FLOAT_EQ(At(menu->huntButton).position.y, 10) << "no button left 42 units off";
}

TEST_P(MenuPlacement, HuntColumnsAndTheGameMenusCellSlots) {
  Game::GetInstance()->currentStage = kGameStageMenuHunt;
  menu->stepMask = 4;  // the species
  EXPECT_EQ(Lua("s1 = menu.button('hunt_species', 'a') s2 = menu.button('hunt_species', 'b') "
                "w1 = menu.button('hunt_weapon', 'c')"),
            "");
  Frame();
  // 36 high: the first lower edge 117 below the middle, 8 apart upwards.
  EXPECT_FLOAT_EQ(Item("s1").drawnX, 240 + 182);
  EXPECT_FLOAT_EQ(Item("s1").drawnY, 320 - (160 - 117 + 18));
  EXPECT_FLOAT_EQ(Item("s2").drawnY, 320 - (160 - 117 + 36 + 8 + 18));
  EXPECT_TRUE(At(Item("s1").control).visible);
  EXPECT_EQ(Item("w1").control, -1) << "not on its menu: no control yet";
  menu->stepMask = 8;
  Frame();
  EXPECT_FLOAT_EQ(Item("w1").drawnY, 320 - (160 - 33 + 18));
  EXPECT_FALSE(At(Item("s1").control).visible);

  // Nine cells in the game menu: the ninth shares the eighth slot.
  Game::GetInstance()->currentStage = kGameStageGame;
  GameGUI* gui = GameGUI::GetInstance();
  gui->m_menuSlide = 1;
  gui->m_event = GameGUIState_Hunt;
  EXPECT_EQ(Lua("c = {} for i = 1, 9 do c[i] = menu.button('game', 'C' .. i) end"), "");
  Frame();
  const float slots[9][2] = {{-165, 16}, {-110, 53}, {110, 53}, {165, 16}, {-275, 16},
                             {-220, 53}, {220, 53},  {275, 16}, {275, 16}};
  for (int i = 0; i < 9; ++i) {
    const Scripts::MenuItem& cell = Item(("c[" + std::to_string(i + 1) + "]").c_str());
    EXPECT_EQ(cell.kind, 4);
    EXPECT_FLOAT_EQ(cell.drawnX, 240 + slots[i][0]) << i;
    EXPECT_FLOAT_EQ(cell.drawnY, slots[i][1]) << i;
  }
  const GUIControl& cell = At(Item("c[1]").control);
  EXPECT_FLOAT_EQ(cell.size.x, 54);
  EXPECT_FLOAT_EQ(cell.size.y, 57);
  EXPECT_EQ(cell.alignment, 0x0C);
  EXPECT_FLOAT_EQ(cell.position.y, 320 - 16);
  EXPECT_TRUE(cell.visible);
  EXPECT_FALSE(cell.enabled) << "shown while the menu slides, reacting only when open";
  gui->m_event = GameGUIState_GameMenu;
  Frame();
  EXPECT_TRUE(At(Item("c[1]").control).enabled);
}

TEST_P(MenuPlacement, DisabledTintClicksPopupsAndHandlersRemovingTheirItems) {
  EXPECT_EQ(Lua("log = {} "
                "a = menu.button('main', 'A', function(t) log[#log + 1] = 'a' t:remove() end) "
                "b = menu.button('main', 'B', function(t) log[#log + 1] = 'b' .. tostring(t == b) end) "
                "b:setEnabled(false)"),
            "");
  Frame();
  const GUIControl& disabled = At(Item("b").control);
  EXPECT_TRUE(disabled.visible);
  EXPECT_FALSE(disabled.enabled);
  EXPECT_EQ(disabled.spriteColor.r, 0x80);
  EXPECT_EQ(disabled.spriteColor.a, 0x80);
  EXPECT_EQ(Lua("b:setEnabled(true)"), "");
  Frame();
  EXPECT_EQ(At(Item("b").control).spriteColor.r, 0xFF);

  // A popup of the game's menus drops clicks on a game menu.
  menu->popup96Shown = true;
  At(Item("b").control).clicked = true;
  Frame();
  EXPECT_EQ(Lua("return #log"), "0");
  menu->popup96Shown = false;

  // a removes itself while b waits in the same frame.
  const int freed = Item("a").control;
  At(freed).clicked = true;
  At(Item("b").control).clicked = true;
  Frame();
  EXPECT_EQ(Lua("return table.concat(log, ' '), a:valid()"), "a btrue\tfalse");
  Frame();
  EXPECT_EQ(Lua("return #log"), "2") << "ran once";
  EXPECT_FALSE(At(freed).visible);
  // The freed control is the next one made.
  EXPECT_EQ(Lua("c = menu.button('main', 'C')"), "");
  Frame();
  EXPECT_EQ(Item("c").control, freed);

  // A handler removing its page and every item during the click.
  EXPECT_EQ(Lua("P = menu.page('P') d = P:button('D', function() P:remove() b:remove() c:remove() end) "
                "P:open{fade = false}"),
            "");
  Frame();
  menu->popup96Shown = true;  // counts on a page
  At(Item("d").control).clicked = true;
  Frame();
  EXPECT_TRUE(Scripts::pages.empty());
  EXPECT_TRUE(Scripts::menuItems.empty());
  Frame();
}

TEST_P(MenuPlacement, ListRowsSelectAndPagesWrap) {
  EXPECT_EQ(Lua("log = {} rows = {} for i = 1, 14 do rows[i] = 'row' .. i end "
                "P = menu.page('P') l = P:list(rows, function(i, text, t) log[#log + 1] = i .. text .. "
                "tostring(t == l) end, {rows = 6}) P:open{fade = false}"),
            "");
  Frame();
  Scripts::MenuItem& list = Item("l");
  ASSERT_EQ(list.rowControls.size(), 6u);
  ASSERT_TRUE(Scripts::IsControlIndex(list.arrowControls[0]) && Scripts::IsControlIndex(list.arrowControls[1]));
  EXPECT_STREQ(At(list.rowControls[0]).text, "row1");
  EXPECT_EQ(At(list.arrowControls[1]).drawOrder, 3005);
  EXPECT_STREQ(At(list.arrowControls[1]).text, ">");

  At(list.rowControls[1]).clicked = true;
  Frame();
  EXPECT_EQ(Lua("return l:selected(), log[1]"), "2\t2row2true");
  Frame();
  const GUIControl& selected = At(Item("l").rowControls[1]);
  EXPECT_EQ(selected.textColor.g, 180) << "the selected row in orange";
  EXPECT_EQ(At(Item("l").rowControls[0]).textColor.g, 255);

  // Three pages: ">" wraps after the third, "<" from the first goes last.
  const int expected[] = {6, 12, 0};
  for (int first : expected) {
    At(Item("l").arrowControls[1]).clicked = true;
    Frame();
    EXPECT_EQ(Item("l").firstRow, first);
  }
  At(Item("l").arrowControls[0]).clicked = true;
  Frame();
  EXPECT_EQ(Item("l").firstRow, 12);
  Frame();
  EXPECT_STREQ(At(Item("l").rowControls[1]).text, "row14");
  EXPECT_FALSE(At(Item("l").rowControls[2]).visible) << "past the last row";

  // A handler that removes its list: the rows after it are not handled.
  EXPECT_EQ(Lua("log = {} l2 = P:list({'x', 'y'}, function(i) log[#log + 1] = i l2:remove() end)"), "");
  Frame();
  const std::vector<std::int32_t> rows = Item("l2").rowControls;
  At(rows[0]).clicked = true;
  At(rows[1]).clicked = true;
  Frame();
  EXPECT_EQ(Lua("return #log, log[1], l2:valid()"), "1\t1\tfalse");

  // One that shortens its rows: the rows after the click read the new ones.
  EXPECT_EQ(Lua("l3 = P:list({'x', 'y', 'z'}, function() l3:setRows({'only'}) end)"), "");
  Frame();
  const std::vector<std::int32_t> rows3 = Item("l3").rowControls;
  At(rows3[0]).clicked = true;
  Frame();
  EXPECT_FALSE(At(rows3[1]).visible);
  EXPECT_EQ(Lua("return l3:selected()"), "1\tonly");
}

// A list asking for more shown rows than a list can hold shows at most
// that many, makes controls only for the rows it has, and pages in range.
TEST_P(MenuPlacement, AListsShownRowsAreBounded) {
  EXPECT_EQ(Lua("P = menu.page('P') big = P:list({'a', 'b', 'c'}, nil, {rows = 1e9}) "
                "low = P:list({'a', 'b'}, nil, {rows = -1e9}) P:open{fade = false}"),
            "");
  ASSERT_EQ(Item("big").rowsShown, static_cast<int>(Scripts::kMaxListRows));
  EXPECT_EQ(Item("low").rowsShown, 1);
  Frame();
  EXPECT_EQ(Item("big").rowControls.size(), 3u);
  EXPECT_FLOAT_EQ(Scripts::ItemHeight(Item("big")), 10000 * 20.0f);
  // A record holding more than the bound (as no script can set it) is read
  // within it: the rows it has, no page controls, three rows on one page.
  Item("big").rowsShown = INT_MAX;
  Frame();
  EXPECT_EQ(Item("big").rowControls.size(), 3u);
  EXPECT_FALSE(Scripts::IsControlIndex(Item("big").arrowControls[0]));
  EXPECT_EQ(Lua("big:select(3) return big:selected()"), "3\tc");
  EXPECT_EQ(Item("big").firstRow, 0);

  // Paging by one row: the last of the two pages wraps to the first.
  Frame();
  ASSERT_TRUE(Scripts::IsControlIndex(Item("low").arrowControls[1]));
  for (int first : {1, 0}) {
    At(Item("low").arrowControls[1]).clicked = true;
    Frame();
    EXPECT_EQ(Item("low").firstRow, first);
  }
}

// A NaN, an infinite or a row height or width beyond 10^6 is refused with
// the list; a negative one falls back, the row height to the font's
// (16 + 4), the width to 40; so every row control has a finite place and
// size and the frame is drawn in finite numbers.
TEST_P(MenuPlacement, AListsRowHeightAndWidthStayInRange) {
  struct Case {
    const char* options;
    float width, rowHeight;
  };
  const Case cases[] = {
      {"rowHeight = -5", 240, 20},
      {"rowHeight = 1e6, width = 1e6", 1e6f, 1e6f},
      {"rowHeight = -1e6, width = -1e6", 40, 20},
      {"width = 0", 40, 20},
  };
  ASSERT_EQ(Lua("P = menu.page('P') P:open{fade = false}"), "");
  const char* const refused[][2] = {
      {"rowHeight = 0/0", "menu: rowHeight: nan is not a usable number"},
      {"textScale = 0/0", "menu: textScale: nan is not a usable number"},
      {"width = math.huge", "menu: width: inf is not a usable number"},
      {"rowHeight = -math.huge", "menu: rowHeight: -inf is not a usable number"},
      {"width = 1e7", "menu: width: 10000000 is outside -1000000..1000000"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(Lua(std::string("P:list({'a', 'b'}, nil, {rows = 2, ") + r[0] + "})"), r[1]);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(Lua(std::string("l = P:list({'a', 'b'}, nil, {rows = 2, ") + c.options + "})"), "");
    Frame();
    const Scripts::MenuItem& list = Item("l");
    ASSERT_EQ(list.rowControls.size(), 2u);
    EXPECT_FLOAT_EQ(Scripts::ItemHeight(list), 2 * c.rowHeight);
    for (int control : list.rowControls) {
      const GUIControl& row = At(control);
      EXPECT_FLOAT_EQ(row.size.x, c.width);
      EXPECT_FLOAT_EQ(row.size.y, c.rowHeight - 2);
      EXPECT_TRUE(std::isfinite(row.position.x) && std::isfinite(row.position.y));
    }
    // The list's frame as the page draws it, too.
    for (const DrawRecord& drawn : Render()) {
      EXPECT_TRUE(std::isfinite(drawn.x) && std::isfinite(drawn.y) && std::isfinite(drawn.scaleX) &&
                  std::isfinite(drawn.scaleY))
          << drawn.name;
    }
    EXPECT_EQ(Lua("l:remove()"), "");
  }
}

std::uint64_t g_placementNow = 0;

TEST_P(MenuPlacement, AFailingPageDrawFunctionAndGuiHandlerLogOnceThenACount) {
  g_placementNow = 5000;
  Scripts::SetClock([] { return g_placementNow; });
  EXPECT_EQ(Lua("P = menu.page('P', {draw = function() error('page boom') end}) "
                "events.on('gui', function() error('gui boom') end) P:open{fade = false}"),
            "");
  Frame();
  // A frame a second for 10 s: the first error, then the count of ten.
  for (int i = 0; i <= 10; ++i) {
    Render();
    g_placementNow += 1000;
  }
  EXPECT_EQ(scripttest::ErrorLinesWith("page boom"), 1);
  EXPECT_EQ(scripttest::ErrorLinesWith("gui boom"), 1);
  EXPECT_EQ(scripttest::ErrorLinesWith("error in a page's draw function: the same error again 10 times in the last 10 s"),
            1);
  EXPECT_EQ(scripttest::ErrorLinesWith("error in gui: the same error again 10 times in the last 10 s"), 1);
  Scripts::SetClock(nullptr);
}

TEST_P(MenuPlacement, MenuReadyOncePerLuaState) {
  const char* listen = "n = 0 events.on('menu_ready', function(e) n = n + 1 size = e.width .. 'x' .. e.height end)";
  EXPECT_EQ(Lua(listen), "");
  Frame();
  Frame();
  EXPECT_EQ(Lua("return n, size"), "1\t480.0x320.0");
  scripttest::StopQuietly();
  scripttest::StartQuietly();
  EXPECT_EQ(Lua(listen), "");
  Frame();
  EXPECT_EQ(Lua("return n"), "1") << "again after a reload";
}

TEST_P(MenuPlacement, APageDrawsBackgroundTitleListsAndItsDrawFunction) {
  EXPECT_EQ(Lua("calls = 0 "
                "P = menu.page('P', {title = 'big#game', draw = function(p) calls = calls + 1 same = p == P end}) "
                "rows = {} for i = 1, 10 do rows[i] = 'r' .. i end l = P:list(rows, nil, {rows = 4}) "
                "s = P:list({'a', 'b', 'c', 'd'}, nil, {rows = 4}) "
                "events.on('gui', function(e) gui = (e.page or '-') .. ' ' .. (e.menu or '-') .. ' ' .. e.width end) "
                "P:open{fade = false}"),
            "");
  Frame();
  std::vector<DrawRecord> drawn = Render();
  // The background covers the screen: 512 x 384 at 480 / 512.
  const std::vector<DrawRecord> back = OnLayer(drawn, 2900);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, "menu_more_background");
  EXPECT_FLOAT_EQ(back[0].scaleX, 0.9375f);
  EXPECT_FLOAT_EQ(back[0].x, 240);
  EXPECT_FLOAT_EQ(back[0].y, 160);
  const std::vector<DrawRecord> title = OnLayer(drawn, 3001);
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(title[0].name, "BIG GAME");
  EXPECT_EQ(title[0].colour.r, 255);
  EXPECT_EQ(title[0].colour.g, 0);
  EXPECT_FLOAT_EQ(title[0].y, 320 - 18 - 1.3f * 16);
  EXPECT_FLOAT_EQ(title[0].scaleX, 1.3f);
  // One indicator: the list of four rows showing four has none.
  std::vector<DrawRecord> indicator = OnLayer(drawn, 3006);
  ASSERT_EQ(indicator.size(), 1u);
  EXPECT_EQ(indicator[0].name, "1/3");
  EXPECT_FLOAT_EQ(Scripts::ItemHeight(Item("s")), 4 * 20) << "no room for page controls";
  EXPECT_FLOAT_EQ(Scripts::ItemHeight(Item("l")), 4 * 20 + 26);
  Item("l").firstRow = 4;
  indicator = OnLayer(Render(), 3006);
  ASSERT_EQ(indicator.size(), 1u);
  EXPECT_EQ(indicator[0].name, "2/3");

  EXPECT_EQ(Lua("return calls, same, gui"), "2\ttrue\tP - 480.0");
  EXPECT_FALSE(Scripts::GameUiDrawing);
  EXPECT_EQ(Scripts::GameUiLayer, 1500);

  // Background "none" dims the screen; on the main menu the gui event names
  // the menu.
  EXPECT_EQ(Lua("menu.page('P', {background = 'none'})"), "");
  const std::vector<DrawRecord> dim = OnLayer(Render(), 2900);
  ASSERT_EQ(dim.size(), 1u);
  EXPECT_EQ(dim[0].name, "white");
  EXPECT_EQ(dim[0].colour.a, 170);
  EXPECT_FLOAT_EQ(dim[0].scaleX, 480);
  EXPECT_EQ(Lua("P:close{fade = false}"), "");
  Render();
  EXPECT_EQ(Lua("return gui"), "- main 480.0");
}

TEST_P(MenuPlacement, GameCellsSlideWithTheMenuAndFallBackToTheGamesCell) {
  Game::GetInstance()->currentStage = kGameStageGame;
  GameGUI* gui = GameGUI::GetInstance();
  gui->m_menuSlide = 1;
  gui->m_event = GameGUIState_GameMenu;
  EXPECT_EQ(Lua("c = menu.button('game', 'lure#it')"), "");
  Frame();
  std::string log;
  std::vector<DrawRecord> open, sliding;
  {
    vktest::StderrCapture err;
    open = Render();
    gui->m_menuSlide = 0.5f;
    sliding = Render();
    log = err.Take();
  }
  const std::vector<DrawRecord> cell = OnLayer(open, 2000);
  ASSERT_EQ(cell.size(), 1u);
  EXPECT_EQ(cell[0].name, "game_cell");
  EXPECT_FLOAT_EQ(cell[0].x, 240 - 165);
  EXPECT_FLOAT_EQ(cell[0].y, 320 - 16);
  EXPECT_EQ(cell[0].colour.a, 128);
  const std::vector<DrawRecord> text = OnLayer(open, 2010);
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].name, "LURE IT");
  EXPECT_FLOAT_EQ(text[0].y, 320 - 16 - 8);
  EXPECT_EQ(text[0].font, "ccra14");
  ASSERT_EQ(OnLayer(sliding, 2000).size(), 1u);
  EXPECT_NEAR(OnLayer(sliding, 2000)[0].y, 320 - 16 + 33.5f, 1e-3f) << "halfway of its 67 units' slide";
  std::size_t lines = 0;
  for (std::size_t at = log.find("game_menu_cell"); at != std::string::npos; at = log.find("game_menu_cell", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << log;

  std::snprintf(Sprites[SpritesCount].name, sizeof Sprites[SpritesCount].name, "%s", "game_menu_cell");
  Sprites[SpritesCount].width = 54;
  Sprites[SpritesCount++].height = 57;
  EXPECT_EQ(OnLayer(Render(), 2000)[0].name, "game_menu_cell");
}

INSTANTIATE_TEST_SUITE_P(Games, MenuPlacement, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
