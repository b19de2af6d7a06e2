// The menu library: the game menus' buttons (hide, show, move, list,
// reset), the current menu and the screen, and the script pages (define,
// open, close and the page tables' methods).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Core/AppCore.h"
#include "Game/GUIControls.h"
#include "Game/Menu/Menu.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Content/Json.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Ui/Menus.h"

namespace Scripts {

namespace {

constexpr int kGameMenu = 5;
constexpr const char* kPageType = "veld.menu.page";

// The override of the button named by arguments 1 and 2 (made when
// missing); the button's row in row. Raises before anything is made.
ButtonOverride& OverrideOf(lua_State* L, MenuButtonRow& row) {
  row = FindMenuButton(L);
  return buttonOverrides[std::string(kGameMenuNames[row.menu]) + "." + row.id];
}

int MenuHide(lua_State* L) {
  GameUiTable();
  MenuButtonRow row;
  OverrideOf(L, row).hidden = true;
  return 0;
}

int MenuShow(lua_State* L) {
  GameUiTable();
  MenuButtonRow row;
  OverrideOf(L, row).hidden = false;
  return 0;
}

int MenuMove(lua_State* L) {
  GameUiTable();
  const MenuButtonRow found = FindMenuButton(L);
  if (found.menu == kGameMenu) luaL_error(L, "menu.move: the hunt's menu cells can only be hidden");
  const bool moved = !lua_isnoneornil(L, 3);
  // A place the button can have: NaN or an infinity would leave it nowhere.
  const float x = static_cast<float>(OptNumberIn(L, 3, "menu.move", 0, -kMostMenuPoint, kMostMenuPoint));
  const float y = static_cast<float>(OptNumberIn(L, 4, "menu.move", 0, -kMostMenuPoint, kMostMenuPoint));
  MenuButtonRow row;
  ButtonOverride& entry = OverrideOf(L, row);
  entry.moved = moved;
  entry.x = x;
  entry.y = y;
  return 0;
}

int MenuButtonList(lua_State* L) {
  GameUiTable();
  const char* name = luaL_checkstring(L, 1);
  const int menu = GameMenuIndex(name);
  if (menu < 0) luaL_error(L, "menu.buttons: no menu \"%s\"", name);
  // Plain copies: a memory error of the pushes below must not jump over a
  // vector.
  MenuButtonRow rows[32];
  bool hidden[32] = {};
  int count = 0;
  {
    const std::vector<MenuButtonRow> all = MenuButtons();
    for (const MenuButtonRow& row : all) {
      if (row.menu != menu || count == 32) continue;
      if (row.control < 0 || row.control >= GUIControlManager::GetInstance()->GetControlCount()) continue;
      const auto it = buttonOverrides.find(std::string(name) + "." + row.id);
      hidden[count] = it != buttonOverrides.end() && it->second.hidden;
      rows[count++] = row;
    }
  }
  lua_createtable(L, count, 0);
  for (int i = 0; i < count; ++i) {
    // The control's fields are copied before the first push: a finalizer
    // of a push may add controls, and the list may move.
    float x = 0, y = 0, w = 0, h = 0;
    ButtonRect(rows[i].control, x, y, w, h);
    char text[1024] = "";
    bool visible = false;
    {
      const GUIControl& c = GUIControlManager::GetInstance()->controls[static_cast<std::size_t>(rows[i].control)];
      visible = c.visible;
      if (c.text[0]) std::snprintf(text, sizeof text, "%s", Content::Latin1ToUtf8(c.text).c_str());
    }
    lua_createtable(L, 0, 7);
    lua_pushstring(L, rows[i].id);
    lua_setfield(L, -2, "name");
    lua_pushnumber(L, x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, y);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, w);
    lua_setfield(L, -2, "w");
    lua_pushnumber(L, h);
    lua_setfield(L, -2, "h");
    lua_pushboolean(L, hidden[i] ? 0 : menu == kGameMenu ? 1 : visible ? 1 : 0);
    lua_setfield(L, -2, "shown");
    lua_pushstring(L, text);
    lua_setfield(L, -2, "text");
    lua_rawseti(L, -2, i + 1);
  }
  return 1;
}

int MenuReset(lua_State*) {
  GameUiTable();
  for (auto& [key, entry] : buttonOverrides) {
    entry.hidden = false;
    entry.moved = false;
  }
  return 0;
}

int MenuCurrent(lua_State* L) {
  GameUiTable();
  if (!pageStack.empty()) {
    lua_pushstring(L, pageStack.back().c_str());
    return 1;
  }
  const int menu = CurrentGameMenu();
  if (menu < 0) return 0;
  lua_pushstring(L, kGameMenuNames[menu]);
  return 1;
}

int MenuScreen(lua_State* L) {
  lua_pushnumber(L, VirtualScreenSize.x);
  lua_pushnumber(L, VirtualScreenSize.y);
  return 2;
}

// Appends the id to the array on the stack top.
void Append(lua_State* L, const std::string& id) {
  lua_pushstring(L, id.c_str());
  lua_rawseti(L, -2, static_cast<lua_Integer>(lua_rawlen(L, -2)) + 1);
}

int MenuSelection(lua_State* L) {
  Menu* m = Menu::GetInstance();
  m->UpdateHuntSelectionTotals();
  lua_createtable(L, 0, 10);
  if (const Content::MapDef* map = Content::MapAtButton(g_selectedArea)) {
    lua_pushstring(L, map->id.c_str());
    lua_setfield(L, -2, "map");
  }
  static const char* const kTimes[] = {"dawn", "day", "night"};
  lua_pushstring(L, m->dayTime >= 0 && m->dayTime <= 2 ? kTimes[m->dayTime] : "day");
  lua_setfield(L, -2, "time");
  lua_pushboolean(L, m->observer ? 1 : 0);
  lua_setfield(L, -2, "observer");
  lua_newtable(L);
  for (std::size_t i = 0; i < m->speciesCells.size(); ++i) {
    if (!m->speciesCells[i] || !m->speciesCells[i]->selected) continue;
    if (const Content::SpeciesDef* def = Content::SpeciesAtButton(static_cast<int>(i))) Append(L, def->id);
  }
  lua_setfield(L, -2, "species");
  lua_newtable(L);
  for (std::size_t i = 0; i < m->weaponCells.size(); ++i) {
    if (!m->weaponCells[i] || !m->weaponCells[i]->selected) continue;
    if (const Content::WeaponDef* def = Content::WeaponAtButton(static_cast<int>(i))) Append(L, def->id);
  }
  lua_setfield(L, -2, "weapons");
  lua_newtable(L);
  // The list is asked again for each entry: no vector lives across a push.
  for (std::size_t i = 0;; ++i) {
    const Content::EquipmentDef* def = nullptr;
    {
      const std::vector<Content::EquipmentDef*> list = Content::EquipmentList();
      if (i >= list.size()) break;
      def = list[i];
    }
    if (def && Content::IsEquipped(def)) Append(L, def->id);
  }
  lua_setfield(L, -2, "equipment");
  lua_pushinteger(L, m->selectionPrice);
  lua_setfield(L, -2, "price");
  // The first game counts the equipment into the hunt's cost.
  const int equipment = Port::GetCurrentGame() == 0 && !m->observer ? std::max(0, Content::EquipmentPrice()) : 0;
  lua_pushinteger(L, m->huntCost - equipment);
  lua_setfield(L, -2, "ammoPrice");
  return 1;
}

// ---- pages ----


// The page of the id again after a Lua call (a finalizer may have removed
// it); raises when it is gone.
Page& PageAgain(lua_State* L, const char* id) {
  const auto it = pages.find(id);
  if (it == pages.end()) luaL_error(L, "menu: no page \"%s\"", id);
  return it->second;
}

int MenuPage(lua_State* L) {
  GameUiTable();
  std::size_t size = 0;
  const char* id = luaL_checklstring(L, 1, &size);
  if (size > kMaxIdBytes) luaL_error(L, "menu.page: a page id has at most %d bytes", static_cast<int>(kMaxIdBytes));
  if (id[0] == '\0' || GameMenuIndex(id) >= 0) {
    luaL_error(L, "menu.page: \"%s\" is not a page id (the game's menus have these names)", id);
  }
  const bool options = lua_istable(L, 2);
  if (!options && !lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
  lua_settop(L, 2);
  {
    // The mod that defines the page first keeps it; a later call by
    // another mod changes its options, not its mod.
    auto [it, made] = pages.try_emplace(id);
    if (made) {
      it->second.id = id;
      it->second.mod = CurrentMod();
    }
  }
  // The options are read as fields, their metamethods too; no record is
  // held across a read: each write finds the page again.
  if (options) {
    if (lua_getfield(L, 2, "title") == LUA_TSTRING) PageAgain(L, id).title = lua_tostring(L, -1);
    lua_pop(L, 1);
    const int background = lua_getfield(L, 2, "background");
    if (background == LUA_TBOOLEAN && !lua_toboolean(L, -1)) {
      PageAgain(L, id).background = "none";
    } else if (background == LUA_TSTRING) {
      PageAgain(L, id).background = lua_tostring(L, -1);
    }
    lua_pop(L, 1);
    const int back = lua_getfield(L, 2, "back");
    if (back == LUA_TBOOLEAN) {
      PageAgain(L, id).back = lua_toboolean(L, -1) != 0;
    } else if (back == LUA_TSTRING) {
      Page& page = PageAgain(L, id);
      page.back = true;
      page.backText = lua_tostring(L, -1);
    }
    lua_pop(L, 1);
    lua_getfield(L, 2, "top");
    if (lua_isnumber(L, -1)) {
      const double top = NumberAt(L, -1, "menu.page: top", -kMostMenuPoint, kMostMenuPoint);
      PageAgain(L, id).top = static_cast<float>(top);
    }
    lua_pop(L, 1);
    static const char* const kHandlers[] = {"onOpen", "onClose", "draw", "onBack"};
    int Page::*const refs[] = {&Page::onOpen, &Page::onClose, &Page::draw, &Page::onBack};
    for (int i = 0; i < 4; ++i) {
      const int type = lua_getfield(L, 2, kHandlers[i]);
      if (type == LUA_TNIL) {
        lua_pop(L, 1);
        continue;
      }
      const int old = PageAgain(L, id).*refs[i];
      PageAgain(L, id).*refs[i] = -2;
      if (old != -2) luaL_unref(L, LUA_REGISTRYINDEX, old);
      if (type == LUA_TFUNCTION) {
        const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        const auto it = pages.find(id);
        if (it == pages.end()) {
          luaL_unref(L, LUA_REGISTRYINDEX, ref);
          luaL_error(L, "menu: no page \"%s\"", id);
        }
        it->second.*refs[i] = ref;
      } else {
        lua_pop(L, 1);
      }
    }
  }
  if (PageAgain(L, id).tableRef == -2) {
    lua_createtable(L, 0, 1);
    lua_pushstring(L, id);
    lua_setfield(L, -2, "id");
    luaL_setmetatable(L, kPageType);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    Page* page = nullptr;
    if (const auto it = pages.find(id); it != pages.end()) page = &it->second;
    if (!page || page->tableRef != -2) {
      // Gone meanwhile, or given its table by a call inside this one.
      luaL_unref(L, LUA_REGISTRYINDEX, ref);
      if (!page) luaL_error(L, "menu: no page \"%s\"", id);
    } else {
      page->tableRef = ref;
    }
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, PageAgain(L, id).tableRef);
  return 1;
}

// The fade option of the table at index (default true).
bool FadeOption(lua_State* L, int index) {
  if (!lua_istable(L, index)) return true;
  lua_getfield(L, index, "fade");
  const bool fade = lua_isnil(L, -1) || lua_toboolean(L, -1);
  lua_pop(L, 1);
  return fade;
}

int MenuOpen(lua_State* L) {
  GameUiTable();
  CheckPage(L);
  const bool fade = FadeOption(L, 2);
  OpenPage(CheckPage(L).id, fade);
  return 0;
}

int MenuClose(lua_State* L) {
  GameUiTable();
  if (lua_isnoneornil(L, 1)) {
    if (!pageStack.empty()) ClosePage(pageStack.back(), true);
    return 0;
  }
  CheckPage(L);
  const bool fade = FadeOption(L, 2);
  ClosePage(CheckPage(L).id, fade);
  return 0;
}

// page:open and page:close: menu.open and menu.close on the calling mod's
// own page.
int PageOpen(lua_State* L) {
  CheckOwnPage(L);
  return MenuOpen(L);
}

int PageClose(lua_State* L) {
  CheckOwnPage(L);
  return MenuClose(L);
}

int PageIsOpen(lua_State* L) {
  const Page& page = CheckOwnPage(L);
  lua_pushboolean(L, !pageStack.empty() && pageStack.back() == page.id ? 1 : 0);
  return 1;
}

int PageRemove(lua_State* L) {
  const std::string id = CheckOwnPage(L).id;
  ClearPageItems(id);
  std::erase(pageStack, id);
  if (pageStack.empty()) HoldGame(false);
  const auto it = pages.find(id);
  if (it != pages.end()) {
    ReleasePage(it->second, true);
    pages.erase(it);
  }
  return 0;
}

}  // namespace

Page& CheckPage(lua_State* L) {
  const char* id = nullptr;
  if (lua_type(L, 1) == LUA_TSTRING) {
    id = lua_tostring(L, 1);
  } else {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_getfield(L, 1, "id");  // stays on the stack: it holds the id's text
    id = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER ? lua_tostring(L, -1) : "";
  }
  const auto it = pages.find(id);
  if (it == pages.end()) luaL_error(L, "menu: no page \"%s\"", id);
  return it->second;
}

Page& CheckOwnPage(lua_State* L) {
  Page& page = CheckPage(L);
  // A forged page table cannot reach another mod's page.
  if (page.mod != CallingMod(L)) luaL_error(L, "menu: this page belongs to another mod");
  return page;
}

void RegisterMenu(lua_State* L) {
  static const luaL_Reg kMenu[] = {{"page", MenuPage},       {"open", MenuOpen},       {"close", MenuClose},
                                   {"current", MenuCurrent}, {"hide", MenuHide},       {"show", MenuShow},
                                   {"move", MenuMove},       {"buttons", MenuButtonList}, {"reset", MenuReset},
                                   {"screen", MenuScreen},   {"selection", MenuSelection},
                                   {nullptr, nullptr}};
  lua_createtable(L, 0, 18);
  luaL_setfuncs(L, kMenu, 0);
  const int library = lua_gettop(L);
  static const luaL_Reg kPageMethods[] = {
      {"open", PageOpen}, {"close", PageClose}, {"isOpen", PageIsOpen}, {"remove", PageRemove}, {nullptr, nullptr}};
  luaL_newmetatable(L, kPageType);
  lua_createtable(L, 0, 9);
  luaL_setfuncs(L, kPageMethods, 0);
  RegisterMenuItems(L, library);
  lua_setfield(L, -2, "__index");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
  RegisterLibrary(L, "menu");
}

}  // namespace Scripts
