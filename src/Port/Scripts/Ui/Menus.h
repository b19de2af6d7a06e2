#pragma once
// The menu library's state beside the game's menus: the six game menus
// with their buttons, the scripts' overrides of those buttons, the menu
// events, the script pages with their stack and the hold of a hunt under
// them, and the check that ties all of it to the Lua state that made it.
// Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Port/Scripts/EventNames.h"

namespace Scripts {

// ---- the game's menus ----

constexpr int kGameMenuCount = 6;
// main, more, hunt_area, hunt_species, hunt_weapon, game.
extern const char* const kGameMenuNames[kGameMenuCount];
// 0..5 for a game menu's name (exact), else -1.
int GameMenuIndex(const char* name);
// The game menu on show now, -1 for none.
int CurrentGameMenu();
// The in-hunt game menu is on screen (opened, no statistics, question or
// gallery over it, the hunter alive).
bool GameMenuShown();

struct MenuButtonRow {
  int menu = -1;
  const char* id = "";
  int control = -1;    // -1 or beyond the controls: not there now
  int companion = -1;  // the second control of a hunt set-up option
  int cell = -1;       // 0..2 on the game menu
};
// The buttons of the six menus from the live menu objects, in the menus'
// order (27 rows in the first game, 26 without main/survive in the second).
std::vector<MenuButtonRow> MenuButtons();
// The row of "menu.id" in the table, or null.
const MenuButtonRow* FindButtonByKey(const std::vector<MenuButtonRow>& rows, const std::string& key);
// Arguments 1 and 2: the row, or the error naming the menu's buttons.
MenuButtonRow FindMenuButton(lua_State* L);
// A control's centre (script coordinates, y down) and its scaled size.
void ButtonRect(int control, float& x, float& y, float& w, float& h);
// The control has a click waiting that the control manager would report
// (shown, enabled, input free, no transition); the click stays.
bool PeekClick(int control);

struct ButtonOverride {
  bool hidden = false;
  bool moved = false;
  float x = 0, y = 0;  // script coordinates of the centre
  bool saved = false;
  bool savedShown = false, savedEnabled = false;
  float savedX = 0, savedY = 0;
  bool savedCompanion = false;
  bool savedCompanionShown = false;
  float savedCompanionX = 0, savedCompanionY = 0;
  // The entry hides the control now: the shown and enabled flags (and the
  // companion's shown flag) were saved when the hide began and are given
  // back once, when it ends; a button only moved keeps the game's flags.
  bool hiding = false;
};
// By "menu.id".
extern std::map<std::string, ButtonOverride> buttonOverrides;
// Gives the control (and its companion) back its place, and the flags that
// a hide took.
void RestoreButton(const std::string& key, ButtonOverride& entry);
// Once a frame: hides and moves the overridden buttons, restores and drops
// the entries that ask for nothing any more.
void ApplyButtonOverrides();
// Once a frame: the game menu's hidden cells (hiddenGameButtons) from the
// overrides.
void UpdateGameCellFlags();

// "menu_action" and "menu_select" before the menus process their clicks;
// a cancelled click is reset so that the game never sees it.
void BeforeMenuProcess();

// ---- script pages ----

struct Page {
  std::string id;
  int mod = -1;
  std::string title;
  std::string background = "menu_more_background";
  bool back = true;
  std::string backText;
  float top = 64;
  int onOpen = -2, onClose = -2, draw = -2, onBack = -2;
  int tableRef = -2;
  int backControl = -1;
};
extern std::map<std::string, Page> pages;
// The open page last; an id at most once.
extern std::vector<std::string> pageStack;
// The pages hold a hunt paused.
extern bool pageHold;
// The open page's id, "" for none.
std::string TopPageName();
// Argument 1 as a page id or a table with the field id; raises
// "menu: no page" for an id without a record.
Page& CheckPage(lua_State* L);
// CheckPage for the page methods: raises for another mod's page.
Page& CheckOwnPage(lua_State* L);
// The id is a copy: a handler may remove the page whose record held it.
void OpenPage(std::string id, bool fade);
void ClosePage(std::string id, bool fade);
// The step at once inside a running screen transition, else at the switch
// point of a new 0.12 s black fade (kind 97).
void RunWithFade(void (*step)(const std::string&), const std::string& id);
// The page's onBack answers: true closes.
bool PageOnBack(const Page& page);
// The back key: true when a page was open (it took the key).
bool PageBack();
// Pauses a hunt under the first page, lets it go after the last.
void HoldGame(bool hold);
// Frees the page's references (unref with a state) and its back control.
void ReleasePage(Page& page, bool unref);
void EmitPageEvent(EventName event, const std::string& id);

// ---- menu items ----

struct MenuItem {
  std::int32_t id = 0;
  std::int32_t mod = -1;
  std::int32_t kind = 0;  // 0 button, 1 text, 2 image, 3 list, 4 game-menu cell
  std::string menu;
  std::string text;
  std::string sprite;
  std::string pressedSprite;
  std::string font;
  float scale = 1;
  float textScale = 1;
  bool placed = false;
  float x = 0, y = 0;
  float width = 0;
  std::int32_t align = 1;
  std::uint32_t color = 0xFFFFFFFFu;
  std::uint32_t textColor = 0xFFFFFFFFu;
  bool visible = true;
  bool enabled = true;
  std::string sound;
  std::int32_t order = 0;
  std::int32_t handlerRef = -2;
  std::int32_t tableRef = -2;
  std::int32_t control = -1;
  std::vector<std::string> rows;
  std::int32_t selected = -1;
  std::int32_t firstRow = 0;
  std::int32_t rowsShown = 6;
  float rowHeight = 18;
  std::vector<std::int32_t> rowControls;
  std::int32_t arrowControls[2] = {-1, -1};
  float drawnX = -10000, drawnY = -10000;
};
// By id; the counter starts at 1 and is never reset.
extern std::map<int, MenuItem> menuItems;
extern std::int32_t menuItemCounter;
constexpr std::size_t kMaxListRows = 10000;
// A list's rows shown at a time as it is placed, paged and drawn: 1 ..
// kMaxListRows, whatever the script asked for.
inline int ListRowsShown(const MenuItem& item) {
  constexpr int kMost = static_cast<int>(kMaxListRows);
  return item.rowsShown < 1 ? 1 : item.rowsShown > kMost ? kMost : item.rowsShown;
}
// The pictures the scripts loaded as sprites, by their full file name.
constexpr std::size_t kMaxPictureSprites = 128;
extern std::map<std::string, int, std::less<>> pictureSprites;

// The game's sprites and fonts are loaded and the screen has a size; until
// then every sprite and font name is accepted.
bool AssetsReady();
// A sprite by name, or a ".tga" picture loaded as a sprite on first use; -1.
int FindSprite(const char* name);
bool FontExists(const char* name);
float FontHeight(const char* name);
void MeasureText(const char* text, const char* font, float scale, float& width, float& height);
// The game fonts' 8-bit text of a script's text, "#" as a space, at most
// 200 bytes.
std::string GameText(const char* text);
// A button's label (the game's text) as it fits on the button's sprite at
// the text scale: cut, with "...", when it is wider.
std::string FitLabel(const std::string& text, const char* font, float scale, const char* sprite);
// A sprite stretched to w x h at (x, y) in script coordinates (the centre,
// or the top-left corner unless centred); colour red in the lowest byte.
void DrawSpriteRect(int sprite, float x, float y, float w, float h, float rotation, std::uint32_t colour,
                    bool centred, bool mirrorX, bool mirrorY, int layer);
// menu.spriteSize and draw.spriteSize: the sprite's width and height in
// virtual units, nothing for an unknown name.
int MenuSpriteSize(lua_State* L);
// A new item with the defaults, the next id and the current mod (after the
// state check).
MenuItem& NewMenuItem(int kind, const char* menu);
void PushMenuItem(lua_State* L, MenuItem& item);
// Argument 1 as the calling mod's item; raises for a removed item and for
// another mod's.
MenuItem& CheckMenuItem(lua_State* L);
// Frees the item's references (unref with a state) and its controls.
void ReleaseItem(MenuItem& item, bool unref);
void RemoveMenuItem(int id);
// Removes the items whose mod is no longer in the mod list.
void DropItemsOfDepartedMods();
// Removes the page's items in id order.
void ClearPageItems(const std::string& page);
// The largest magnitude of a place or a size on the interface that a script
// gives (its units are the screen's few hundreds): beyond it a number is
// refused, so that no position becomes an infinity in the layout's sums.
constexpr double kMostMenuPoint = 1000000;
// A number field of the options, refused as above; fallback without one.
float OptNumberField(lua_State* L, int index, const char* key, float fallback);
std::string OptStringField(lua_State* L, int index, const char* key, const char* fallback);
// OptBoolField is the AI libraries' (Creatures.h).
// The common options of the table at index for the item of the id (looked
// up again after every read: a script's metamethod may remove it).
void ReadItemOptions(lua_State* L, int index, int id);
// Argument 2's elements 1 .. its raw length (at most kMaxListRows) as texts,
// read with the collector held (no finalizer runs inside); rows must not be
// a script-visible record's, which a finalizer before or after may free.
// Their bytes are charged against the scripts' memory limit before the copy
// (a refusal raises the memory error); returns what was charged.
std::size_t ReadRows(lua_State* L, std::vector<std::string>& rows, int mod);
// The creators, item type and sprite functions into the library at index
// and the page methods at the top.
void RegisterMenuItems(lua_State* L, int library);

// ---- the tie to the Lua state ----

// "menu_ready" went to the scripts of this Lua state.
extern bool menuReadySent;
// Resets the menu state when the runtime's Lua state is not the one it was
// made for (a reload, or a stop).
void GameUiTable();
// Undoes every override and drops every page (and the hunt's hold).
void ResetGameUi();

// The menu library ("menu") with its item and page types.
void RegisterMenu(lua_State* L);

}  // namespace Scripts
