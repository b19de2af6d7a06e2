// The script layer's frame on a 480 x 320 virtual screen, both games: the
// page layout with its blocker and back button, the main-menu grid and the
// lift of the game's buttons (overridden ones too), the hunt set-up's
// column, the game menu's cell slots, the controls' state, the clicks and
// their handlers removing what they ran for, the lists' paging, and
// "menu_ready".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Port/App/DesktopMenus.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Layer.h"
#include "Port/Scripts/MenuLayout.h"
#include "Port/Scripts/Menus.h"
#include "Port/Scripts/ScriptWorld.h"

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
                   {"menu_hunt_cell_button", 90, 104}, {"menu_hunt_cell_button_inactive", 90, 104}};
    for (const auto& s : sprites) {
      std::snprintf(Sprites[SpritesCount].name, sizeof Sprites[SpritesCount].name, "%s", s.name);
      Sprites[SpritesCount].width = s.w;
      Sprites[SpritesCount++].height = s.h;
    }
    FontManager::GetInstance()->fonts.clear();
    for (const char* name : {"lith18", "ofs15", "ofs13", "ccra14"}) {
      FontRecord font;
      font.name = name;
      FontManager::GetInstance()->fonts.push_back(font);
    }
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
  // The item of the script's global holding its table.
  static Scripts::MenuItem& Item(const char* global) {
    return Scripts::menuItems.at(std::stoi(Lua(std::string("return ") + global + ".__item")));
  }

  GUIControlManager* controls = nullptr;
  Menu* menu = nullptr;

 private:
  int savedHunt_ = -1, savedQuit_ = -1, savedSprites_ = 0;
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
  EXPECT_FALSE(At(Item("s1").control).visible == false);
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

INSTANTIATE_TEST_SUITE_P(Games, MenuPlacement, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
