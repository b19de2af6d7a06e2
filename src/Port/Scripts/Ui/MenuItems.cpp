// The scripts' menu items: buttons, texts, pictures and lists on the game's
// menus and on script pages, their item tables and methods, and the
// sprite, font and text services of the menu library.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Port/Content/Json.h"
#include "Port/Scripts/Game/GameLibraries.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/ModFiles.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Ui/Menus.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

std::map<int, MenuItem> menuItems;
std::int32_t menuItemCounter = 1;
std::map<std::string, int, std::less<>> pictureSprites;

namespace {

constexpr const char* kItemType = "veld.menu.item";
constexpr const char* kFontList = "(the game's: lith18, ofs15, ofs13, ccra14)";

MenuItem* FindItem(int id) {
  const auto it = menuItems.find(id);
  return it == menuItems.end() ? nullptr : &it->second;
}

// What an item keeps in C++ for the scripts, charged against the scripts'
// memory limit: its texts and its rows.
std::size_t RowBytes(std::size_t size) { return sizeof(std::string) + size; }

std::size_t RowsBytes(const std::vector<std::string>& rows) {
  std::size_t bytes = 0;
  for (const std::string& row : rows) bytes += RowBytes(row.size());
  return bytes;
}

std::size_t ItemBytes(const MenuItem& item) {
  return item.text.size() + item.sprite.size() + item.pressedSprite.size() + item.sound.size() + item.font.size() +
         RowsBytes(item.rows);
}

// A copy that reports a failed allocation instead of throwing it through
// the interpreter's frames.
bool Assign(std::string& out, const char* text, std::size_t size) noexcept {
  try {
    out.assign(text, size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool EndsWithTga(const char* name, std::size_t size) {
  if (size <= 4) return false;
  const char* end = name + size - 4;
  return end[0] == '.' && (end[1] | 0x20) == 't' && (end[2] | 0x20) == 'g' && (end[3] | 0x20) == 'a';
}

}  // namespace

bool AssetsReady() {
  return SpritesCount > 0 && !FontManager::GetInstance()->fonts.empty() && VirtualScreenSize.y > 0;
}

int FindSprite(const char* name) {
  if (!name || !name[0]) return -1;
  const int direct = Sprites_GetSpriteIndex(name);
  if (direct >= 0) return direct;
  const std::size_t size = std::strlen(name);
  if (!EndsWithTga(name, size)) return -1;
  // By the full name: two long names that share their first characters
  // are two pictures, though the sprite table keeps only 31 of them.
  char shortName[32];
  std::snprintf(shortName, sizeof shortName, "t_%s", name);
  const auto known = pictureSprites.find(std::string_view(name, size));
  if (known != pictureSprites.end()) {
    // Kept while the sprite table still holds it where it was loaded.
    const int index = known->second;
    if (index < SpritesCount && std::strcmp(Sprites[index].name, shortName) == 0) return index;
    pictureSprites.erase(known);
  }
  if (size + 2 < sizeof shortName) {
    const int index = Sprites_GetSpriteIndex(shortName);
    if (index >= 0) return index;
  }
  // At most kMaxPictureSprites pictures, so that the game's own sprites
  // always find room; only names that stand for a file inside the data.
  if (pictureSprites.size() >= kMaxPictureSprites || !IsModFileName(name, size)) return -1;
  const int index = Sprites_AddSprite(name, 0, 0, 0, 0);
  if (index < 0) return -1;
  if (Sprites[index].texture < 0) {
    // No such picture: no sprite takes a place of the table for it.
    Sprites_RemoveSprite(index, false);
    return -1;
  }
  std::snprintf(Sprites[index].name, sizeof Sprites[index].name, "%s", shortName);
  pictureSprites.emplace(std::string(name, size), index);
  return index;
}

bool FontExists(const char* name) {
  if (!AssetsReady()) return true;
  return FontManager::GetInstance()->FindFont(name) != nullptr;
}

float FontHeight(const char* name) {
  const FontRecord* font = FontManager::GetInstance()->FindFont(name);
  return font ? font->lineHeight * font->scale : 16.0f;
}

void MeasureText(const char* text, const char* font, float scale, float& width, float& height) {
  Math::Vector2 size{0, 0};
  FontManager::GetInstance()->GetTextSize(text, font, size);
  int breaks = 0;
  for (const char* p = text; *p; ++p) breaks += *p == '\n';
  width = size.x * scale;
  height = std::fmax(static_cast<float>(breaks + 1) * FontHeight(font), size.y) * scale;
}

std::string GameText(const char* text) {
  std::string out = TextToLatin1(text, std::strlen(text));
  for (char& c : out) {
    if (c == '#') c = ' ';
  }
  if (out.size() > 200) out.resize(200);
  return out;
}

std::string FitLabel(const std::string& text, const char* font, float scale, const char* sprite) {
  const int index = FindSprite(sprite);
  if (index < 0 || text.empty()) return text;
  Math::Vector2 size{0, 0};
  Sprites_GetSpriteSize(index, &size);
  // A little room at each end of the button.
  const float room = size.x * 0.9f;
  float width = 0, height = 0;
  MeasureText(text.c_str(), font, scale, width, height);
  if (!(size.x > 0) || width <= room) return text;
  // The longest start that fits with "..." after it (one byte a letter).
  std::size_t fits = 0, wider = text.size();
  while (fits + 1 < wider) {
    const std::size_t mid = (fits + wider) / 2;
    MeasureText((text.substr(0, mid) + "...").c_str(), font, scale, width, height);
    if (width <= room) {
      fits = mid;
    } else {
      wider = mid;
    }
  }
  return text.substr(0, fits) + "...";
}

void DrawSpriteRect(int sprite, float x, float y, float w, float h, float rotation, std::uint32_t colour,
                    bool centred, bool mirrorX, bool mirrorY, int layer) {
  if (sprite < 0 || sprite >= SpritesCount) return;
  const SpriteRecord& record = Sprites[sprite];
  if (!(record.width > 0) || !(record.height > 0)) return;
  if (!centred) {
    x += w / 2;
    y += h / 2;
  }
  const color::rgba<unsigned char> c{static_cast<unsigned char>(colour), static_cast<unsigned char>(colour >> 8),
                                     static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 24)};
  Sprites_DrawSpriteEx(sprite, x, VirtualScreenSize.y - y, w / record.width, h / record.height, rotation, c,
                       (mirrorX ? kSpriteMirrorX : 0u) | (mirrorY ? kSpriteMirrorY : 0u), layer);
}

MenuItem& NewMenuItem(int kind, const char* menu) {
  GameUiTable();
  const int id = menuItemCounter++;
  MenuItem& item = menuItems[id];
  item.id = id;
  item.mod = CurrentMod();
  item.kind = kind;
  item.menu = menu;
  item.order = id;
  return item;
}

void PushMenuItem(lua_State* L, MenuItem& item) {
  if (item.tableRef != -2) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, item.tableRef);
    return;
  }
  const int id = item.id;
  lua_createtable(L, 0, 1);
  lua_pushinteger(L, id);
  lua_setfield(L, -2, "__item");
  luaL_setmetatable(L, kItemType);
  lua_pushvalue(L, -1);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  MenuItem* again = FindItem(id);
  if (again && again->tableRef == -2) {
    again->tableRef = ref;
    return;
  }
  // A finalizer of these allocations removed the item, or a call inside
  // them gave it its table: the new reference is kept by nothing.
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  if (again) {
    lua_pop(L, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, again->tableRef);
  }
}

MenuItem& CheckMenuItem(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_getfield(L, 1, "__item");
  const int id = NumberToInt(lua_tonumber(L, -1));
  lua_pop(L, 1);
  MenuItem* item = FindItem(id);
  if (!item) luaL_error(L, "menu: this item was removed");
  // A forged table cannot reach another mod's item.
  if (item->mod != CallingMod(L)) luaL_error(L, "menu: this item belongs to another mod");
  return *item;
}

void ReleaseItem(MenuItem& item, bool unref) {
  // The bytes go back to the state that was charged for them; a reset
  // after the state closed has nothing to give back.
  if (unref && state) ReleaseMemory(ItemBytes(item), item.mod);
  for (int MenuItem::*ref : {&MenuItem::handlerRef, &MenuItem::tableRef}) {
    if (unref && state && item.*ref != -2) luaL_unref(state, LUA_REGISTRYINDEX, item.*ref);
    item.*ref = -2;
  }
  const int count = GUIControlManager::GetInstance()->GetControlCount();
  auto release = [count](int& control) {
    if (control >= 0 && control < count) ReleaseControl(control);
    control = -1;
  };
  release(item.control);
  for (int& control : item.rowControls) release(control);
  item.rowControls.clear();
  for (int& control : item.arrowControls) release(control);
}

void RemoveMenuItem(int id) {
  const auto it = menuItems.find(id);
  if (it == menuItems.end()) return;
  ReleaseItem(it->second, true);
  menuItems.erase(it);
}

void DropItemsOfDepartedMods() {
  for (auto it = menuItems.begin(); it != menuItems.end();) {
    if (it->second.mod >= 0 && it->second.mod < static_cast<int>(mods.size())) {
      ++it;
      continue;
    }
    ReleaseItem(it->second, true);
    it = menuItems.erase(it);
  }
}

float OptNumberField(lua_State* L, int index, const char* key, float fallback) {
  if (!lua_istable(L, index)) return fallback;
  lua_getfield(L, index, key);
  int isNumber = 0;
  const lua_Number value = lua_tonumberx(L, -1, &isNumber);
  if (isNumber) CheckNumberOf(L, value, key, Data::NumberKind::kFloat, -kMostMenuPoint, kMostMenuPoint);
  lua_pop(L, 1);
  return isNumber ? static_cast<float>(value) : fallback;
}

std::string OptStringField(lua_State* L, int index, const char* key, const char* fallback) {
  if (!lua_istable(L, index)) return fallback;
  lua_getfield(L, index, key);
  // The text is taken before anything with a destructor exists.
  const char* value = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : fallback;
  std::string out = value;
  lua_pop(L, 1);
  return out;
}

namespace {

// The item again after a script's metamethod ran; raises when it is gone.
MenuItem& Again(lua_State* L, int id) {
  MenuItem* item = FindItem(id);
  if (!item) luaL_error(L, "menu: this item was removed");
  return *item;
}

// A text of the item of that id, its bytes charged before the copy (the
// old text's given back); raises the memory error when they do not fit.
void SetItemString(lua_State* L, int id, std::string MenuItem::*field, const char* text) {
  const std::size_t size = std::strlen(text);
  MenuItem& item = Again(L, id);
  const std::size_t old = (item.*field).size();
  const int mod = item.mod;
  if (size > old) ChargeMemory(L, size - old, mod);
  if (!Assign(item.*field, text, size)) {
    if (size > old) ReleaseMemory(size - old, mod);
    luaL_error(L, "not enough memory");
  }
  if (size < old) ReleaseMemory(old - size, mod);
}

// A number field of the options: true with the value when it holds one; a
// number a float cannot hold, or one beyond the interface's extent, raises
// "menu: <key>: ...", as does a whole-number field's outside 32 bits.
bool NumberField(lua_State* L, int index, const char* key, lua_Number& value, bool whole = false) {
  lua_getfield(L, index, key);
  int isNumber = 0;
  value = lua_tonumberx(L, -1, &isNumber);
  if (isNumber) {
    char label[48];
    std::snprintf(label, sizeof label, "menu: %s", key);
    if (whole) {
      CheckNumberOf(L, std::trunc(value), label, Data::NumberKind::kInt32, Data::kNoBound, Data::kNoBound);
    } else {
      CheckNumberOf(L, value, label, Data::NumberKind::kFloat, -kMostMenuPoint, kMostMenuPoint);
    }
  }
  lua_pop(L, 1);
  return isNumber != 0;
}

}  // namespace

void ReadItemOptions(lua_State* L, int index, int id) {
  if (!lua_istable(L, index)) return;
  // A place the item can have: NaN or an infinity would leave it nowhere.
  lua_getfield(L, index, "x");
  const bool hasX = !lua_isnil(L, -1);
  const lua_Number x = hasX ? NumberAt(L, -1, "menu: x", -kMostMenuPoint, kMostMenuPoint) : 0;
  lua_pop(L, 1);
  lua_getfield(L, index, "y");
  const bool hasY = !lua_isnil(L, -1);
  const lua_Number y = hasY ? NumberAt(L, -1, "menu: y", -kMostMenuPoint, kMostMenuPoint) : 0;
  lua_pop(L, 1);
  if (hasX && hasY) {
    MenuItem& item = Again(L, id);
    item.placed = true;
    item.x = static_cast<float>(x);
    item.y = static_cast<float>(y);
  }
  lua_Number value = 0;
  if (NumberField(L, index, "scale", value)) Again(L, id).scale = static_cast<float>(value);
  if (NumberField(L, index, "textScale", value)) Again(L, id).textScale = static_cast<float>(value);
  lua_getfield(L, index, "color");
  const std::uint32_t color = CheckColor(L, lua_gettop(L), Again(L, id).color);
  lua_pop(L, 1);
  Again(L, id).color = color;
  lua_getfield(L, index, "textColor");
  const std::uint32_t textColor = CheckColor(L, lua_gettop(L), Again(L, id).textColor);
  lua_pop(L, 1);
  Again(L, id).textColor = textColor;
  if (NumberField(L, index, "order", value, true)) Again(L, id).order = NumberToInt(value);
  lua_getfield(L, index, "sound");
  if (lua_type(L, -1) == LUA_TSTRING) SetItemString(L, id, &MenuItem::sound, lua_tostring(L, -1));
  lua_pop(L, 1);
  lua_getfield(L, index, "visible");
  if (!lua_isnil(L, -1)) Again(L, id).visible = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  lua_getfield(L, index, "enabled");
  if (!lua_isnil(L, -1)) Again(L, id).enabled = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  lua_getfield(L, index, "font");
  if (lua_type(L, -1) == LUA_TSTRING) {
    const char* font = lua_tostring(L, -1);
    if (font[0] && !FontExists(font)) luaL_error(L, "menu: no font \"%s\" %s", font, kFontList);
    SetItemString(L, id, &MenuItem::font, font);
  }
  lua_pop(L, 1);
}

namespace {

struct RowsRead {
  std::vector<std::string>* rows;
  std::size_t* bytes;  // what the rows were charged
  int mod;             // to whom
};

// The text of the row value at the top: a string as it is, a number as
// tostring makes it (its copy turned into text in place, left on the
// stack), the rest as their names; `pushed` says whether a copy was pushed.
const char* RowText(lua_State* L, int type, char (&text)[64], std::size_t& size, bool& pushed) {
  pushed = false;
  if (type == LUA_TSTRING) return lua_tolstring(L, -1, &size);
  if (type == LUA_TNUMBER) {
    lua_pushvalue(L, -1);
    pushed = true;
    return lua_tolstring(L, -1, &size);
  }
  if (type == LUA_TNIL || type == LUA_TBOOLEAN) {
    const char* name = type == LUA_TNIL ? "nil" : lua_toboolean(L, -1) ? "true" : "false";
    size = std::strlen(name);
    return name;
  }
  std::snprintf(text, sizeof text, "%s: %p", lua_typename(L, type), lua_topointer(L, -1));
  size = std::strlen(text);
  return text;
}

bool AppendRow(std::vector<std::string>& rows, const char* text, std::size_t size) noexcept {
  try {
    rows.emplace_back(text, size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool ReserveRows(std::vector<std::string>& rows, std::size_t count) noexcept {
  try {
    rows.reserve(count);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The rows of the table at 1, with the collector held: nothing here runs a
// script (a number's text is made as tostring makes it, without asking a
// metatable), so no finalizer can change the rows while they are read.
// Their bytes are added up and charged against the scripts' memory limit
// before anything is copied.
void ReadRowsHeld(lua_State* L, const void* data) {
  const RowsRead& read = *static_cast<const RowsRead*>(data);
  std::vector<std::string>& rows = *read.rows;
  rows.clear();
  *read.bytes = 0;
  // The raw length: no __len runs, and a list holds at most kMaxListRows.
  const lua_Unsigned length = lua_rawlen(L, 1);
  const lua_Unsigned count = length < kMaxListRows ? length : kMaxListRows;
  char text[64];
  std::size_t total = 0;
  for (lua_Unsigned i = 1; i <= count; ++i) {
    const int type = lua_rawgeti(L, 1, static_cast<lua_Integer>(i));
    std::size_t size = 0;
    bool pushed = false;
    RowText(L, type, text, size, pushed);
    total += RowBytes(size);
    lua_pop(L, pushed ? 2 : 1);
  }
  ChargeMemory(L, total, read.mod);
  bool copied = ReserveRows(rows, static_cast<std::size_t>(count));
  for (lua_Unsigned i = 1; copied && i <= count; ++i) {
    const int type = lua_rawgeti(L, 1, static_cast<lua_Integer>(i));
    std::size_t size = 0;
    bool pushed = false;
    const char* row = RowText(L, type, text, size, pushed);
    copied = AppendRow(rows, row, size);
    lua_pop(L, pushed ? 2 : 1);
  }
  if (!copied) {
    ReleaseMemory(total, read.mod);
    rows.clear();
    rows.shrink_to_fit();
    luaL_error(L, "not enough memory");
  }
  *read.bytes = total;
}

// The rows being read, before they go to their list: a static, so that an
// error while reading leaves nothing that needed its destructor; no other
// read runs while the collector is held.
std::vector<std::string>& RowsScratch() {
  static std::vector<std::string> rows;
  return rows;
}

// The rows of argument 2 into the list of that id, found again after the
// read; raises when it is gone.
void StoreRows(lua_State* L, int id) {
  std::vector<std::string>& rows = RowsScratch();
  const MenuItem* owner = FindItem(id);
  const int mod = owner ? owner->mod : CurrentMod();
  const std::size_t bytes = ReadRows(L, rows, mod);
  MenuItem* item = FindItem(id);
  if (!item) {
    ReleaseMemory(bytes, mod);
    rows.clear();
    luaL_error(L, "menu: this item was removed");
  }
  // The old rows' bytes go back.
  ReleaseMemory(RowsBytes(item->rows), item->mod);
  item->rows.swap(rows);
  rows.clear();
  rows.shrink_to_fit();
}

}  // namespace

std::size_t ReadRows(lua_State* L, std::vector<std::string>& rows, int mod) {
  luaL_checktype(L, 2, LUA_TTABLE);
  std::size_t bytes = 0;
  const RowsRead read{&rows, &bytes, mod};
  lua_pushvalue(L, 2);
  RunHeld(L, ReadRowsHeld, &read, 1, 0);
  return bytes;
}

namespace {

// Argument 1, the menu: a game menu's name or a script page's.
const char* CheckMenuName(lua_State* L) {
  const char* menu = luaL_checkstring(L, 1);
  if (GameMenuIndex(menu) >= 0) return menu;
  const auto page = pages.find(menu);
  if (page == pages.end()) {
    luaL_error(L, "menu: no menu or page \"%s\" (menus: main, more, hunt_area, hunt_species, hunt_weapon, game)",
               menu);
  }
  return menu;
}

// Reads the options at index 3 into the item of upvalue-less argument 1
// (its id), protected: argument 2 is the options table.
int ReadButtonOptions(lua_State* L) {
  const int id = static_cast<int>(lua_tointeger(L, 1));
  ReadItemOptions(L, 2, id);
  if (lua_istable(L, 2)) {
    lua_getfield(L, 2, "sprite");
    if (lua_type(L, -1) == LUA_TSTRING) SetItemString(L, id, &MenuItem::sprite, lua_tostring(L, -1));
    lua_pop(L, 1);
    lua_getfield(L, 2, "pressedSprite");
    if (lua_type(L, -1) == LUA_TSTRING) SetItemString(L, id, &MenuItem::pressedSprite, lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  MenuItem& item = Again(L, id);
  if (item.kind == 0 && AssetsReady() && FindSprite(item.sprite.c_str()) < 0) {
    lua_pushfstring(L, "menu.button: no sprite \"%s\"", item.sprite.c_str());
    return lua_error(L);
  }
  return 0;
}

// Runs the options' read protected; a failure removes the new item and
// raises the same error.
void ReadProtected(lua_State* L, lua_CFunction read, int id, int options) {
  lua_pushcfunction(L, read);
  lua_pushinteger(L, id);
  if (lua_istable(L, options)) {
    lua_pushvalue(L, options);
  } else {
    lua_pushnil(L);
  }
  if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
    RemoveMenuItem(id);
    lua_error(L);
  }
}

int ReadCommonOptions(lua_State* L) {
  ReadItemOptions(L, 2, static_cast<int>(lua_tointeger(L, 1)));
  return 0;
}

// The rows of argument 2 into the new list of argument 1's id, protected.
int ReadListRows(lua_State* L) {
  StoreRows(L, static_cast<int>(lua_tointeger(L, 1)));
  return 0;
}

int ReadListOptions(lua_State* L) {
  const int id = static_cast<int>(lua_tointeger(L, 1));
  ReadItemOptions(L, 2, id);
  if (!lua_istable(L, 2)) return 0;
  lua_Number value = 0;
  if (NumberField(L, 2, "width", value)) Again(L, id).width = static_cast<float>(value);
  if (NumberField(L, 2, "rows", value, true)) {
    MenuItem& item = Again(L, id);
    item.rowsShown = NumberToInt(value);
    item.rowsShown = ListRowsShown(item);
  }
  if (NumberField(L, 2, "rowHeight", value)) Again(L, id).rowHeight = static_cast<float>(value);
  if (NumberField(L, 2, "selected", value, true)) {
    MenuItem& item = Again(L, id);
    // 1-based; the clamped row number is taken down by one only above 0.
    const int row = NumberToInt(value);
    const int selected = row > 0 ? row - 1 : -1;
    item.selected = selected < static_cast<int>(item.rows.size()) ? selected : -1;
  }
  return 0;
}

int ReadTextOptions(lua_State* L) {
  const int id = static_cast<int>(lua_tointeger(L, 1));
  ReadItemOptions(L, 2, id);
  if (!lua_istable(L, 2)) return 0;
  lua_Number value = 0;
  if (NumberField(L, 2, "width", value)) Again(L, id).width = static_cast<float>(value);
  lua_getfield(L, 2, "align");
  const char* align = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
  Again(L, id).align = std::strcmp(align, "left") == 0 ? 0 : std::strcmp(align, "right") == 0 ? 2 : 1;
  lua_pop(L, 1);
  return 0;
}

void CheckHandler(lua_State* L, int index) {
  if (!lua_isnoneornil(L, index)) luaL_checktype(L, index, LUA_TFUNCTION);
}

int Finish(lua_State* L, int id, int handler) {
  MenuItem& item = Again(L, id);
  if (handler && lua_isfunction(L, handler)) {
    lua_pushvalue(L, handler);
    item.handlerRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  PushMenuItem(L, Again(L, id));
  return 1;
}

struct FirstText {
  std::string MenuItem::*field;
  const char* text;
};

// A new item with its first texts (distinct fields), their bytes charged
// against the scripts' memory limit before it exists; raises the memory
// error when they do not fit. Returns its id.
int NewItemWithTexts(lua_State* L, int kind, const char* menu, std::initializer_list<FirstText> texts) {
  std::size_t total = 0;
  for (const FirstText& first : texts) total += std::strlen(first.text);
  ChargeMemory(L, total, CurrentMod());
  MenuItem& item = NewMenuItem(kind, menu);
  const int id = item.id;
  for (const FirstText& first : texts) {
    if (Assign(item.*first.field, first.text, std::strlen(first.text))) continue;
    const std::size_t kept = ItemBytes(item);
    RemoveMenuItem(id);
    ReleaseMemory(total - kept, CurrentMod());
    luaL_error(L, "not enough memory");
  }
  return id;
}

int MenuButton(lua_State* L) {
  const char* menu = CheckMenuName(L);
  const char* text = CheckCutText(L, 2, kMaxLabelBytes, "menu.button");
  CheckHandler(L, 3);
  const int gameMenu = GameMenuIndex(menu);
  const char* sprite = gameMenu == 0                    ? "button_med_01"
                       : gameMenu >= 2 && gameMenu <= 4 ? "button_small_02"
                       : gameMenu != 5                  ? "button_med_02"
                                                        : "";
  const int id = NewItemWithTexts(L, gameMenu == 5 ? 4 : 0, menu,
                                  {{&MenuItem::text, text},
                                   {&MenuItem::font, gameMenu == 5 ? "ccra14" : "lith18"},
                                   {&MenuItem::sprite, sprite}});
  // The main menu's four button pictures go by the id: the last digit.
  if (gameMenu == 0) Again(L, id).sprite.back() = static_cast<char>('1' + id % 4);
  ReadProtected(L, ReadButtonOptions, id, 4);
  return Finish(L, id, 3);
}

int MenuText(lua_State* L) {
  const char* menu = CheckMenuName(L);
  const char* text = CheckCutText(L, 2, kMaxShownTextBytes, "menu.text");
  const char* font = "ofs15";
  lua_settop(L, 3);
  if (lua_istable(L, 3)) {
    lua_getfield(L, 3, "font");  // stays: it keeps the font's text alive
    if (lua_type(L, -1) == LUA_TSTRING) font = lua_tostring(L, -1);
  }
  if (!FontExists(font)) luaL_error(L, "menu.text: no font \"%s\" %s", font, kFontList);
  const int id = NewItemWithTexts(L, 1, menu, {{&MenuItem::text, text}, {&MenuItem::font, font}});
  ReadProtected(L, ReadTextOptions, id, 3);
  return Finish(L, id, 0);
}

int MenuImage(lua_State* L) {
  const char* menu = CheckMenuName(L);
  const char* sprite = luaL_checkstring(L, 2);
  if (AssetsReady() && FindSprite(sprite) < 0) luaL_error(L, "menu.image: no sprite \"%s\"", sprite);
  const char* font = "";
  lua_settop(L, 3);
  if (lua_istable(L, 3)) {
    lua_getfield(L, 3, "font");
    if (lua_type(L, -1) == LUA_TSTRING) font = lua_tostring(L, -1);
  }
  if (font[0] && !FontExists(font)) luaL_error(L, "menu.image: no font \"%s\"", font);
  const int id = NewItemWithTexts(L, 2, menu, {{&MenuItem::sprite, sprite}, {&MenuItem::font, font}});
  ReadProtected(L, ReadCommonOptions, id, 3);
  return Finish(L, id, 0);
}

int MenuList(lua_State* L) {
  const char* menu = CheckMenuName(L);
  luaL_checktype(L, 2, LUA_TTABLE);
  CheckHandler(L, 3);
  const char* font = "ofs15";
  lua_settop(L, 4);
  if (lua_istable(L, 4)) {
    lua_getfield(L, 4, "font");
    if (lua_type(L, -1) == LUA_TSTRING) font = lua_tostring(L, -1);
  }
  if (!FontExists(font)) luaL_error(L, "menu.list: no font \"%s\"", font);
  const int id = NewItemWithTexts(L, 3, menu, {{&MenuItem::font, font}});
  MenuItem& item = Again(L, id);
  item.width = 240;
  item.rowHeight = 0;
  ReadProtected(L, ReadListRows, id, 2);
  ReadProtected(L, ReadListOptions, id, 4);
  return Finish(L, id, 3);
}

// ---- the item methods ----

int ItemRemove(lua_State* L) {
  RemoveMenuItem(CheckMenuItem(L).id);
  return 0;
}

int ItemText(lua_State* L) {
  lua_pushstring(L, CheckMenuItem(L).text.c_str());
  return 1;
}

int ItemSetText(lua_State* L) {
  const int id = CheckMenuItem(L).id;
  const bool label = CheckMenuItem(L).kind == 0;
  const char* text = CheckCutText(L, 2, label ? kMaxLabelBytes : kMaxShownTextBytes, "setText");
  CheckMenuItem(L);
  SetItemString(L, id, &MenuItem::text, text);
  MenuItem& item = Again(L, id);
  if (item.kind == 0 && item.control >= 0 && item.control < GUIControlManager::GetInstance()->GetControlCount()) {
    const std::string shown = FitLabel(GameText(text), item.font.c_str(), item.textScale, item.sprite.c_str());
    GUIControlManager::GetInstance()->SetText(item.control, shown.c_str());
  }
  return 0;
}

int ItemSetVisible(lua_State* L) {
  CheckMenuItem(L).visible = lua_toboolean(L, 2) != 0;
  return 0;
}

int ItemSetEnabled(lua_State* L) {
  CheckMenuItem(L).enabled = lua_toboolean(L, 2) != 0;
  return 0;
}

int ItemMove(lua_State* L) {
  CheckMenuItem(L);
  const bool placed = !lua_isnoneornil(L, 2);
  const float x = static_cast<float>(OptNumberIn(L, 2, "it:move", 0, -kMostMenuPoint, kMostMenuPoint));
  const float y = static_cast<float>(OptNumberIn(L, 3, "it:move", 0, -kMostMenuPoint, kMostMenuPoint));
  MenuItem& item = CheckMenuItem(L);
  item.placed = placed;
  item.x = x;
  item.y = y;
  return 0;
}

int ItemPosition(lua_State* L) {
  const MenuItem& item = CheckMenuItem(L);
  lua_pushnumber(L, item.drawnX);
  lua_pushnumber(L, item.drawnY);
  return 2;
}

int ItemSetSprite(lua_State* L) {
  CheckMenuItem(L);
  const char* name = luaL_checkstring(L, 2);
  if (AssetsReady() && FindSprite(name) < 0) luaL_error(L, "menu: no sprite \"%s\"", name);
  const int id = CheckMenuItem(L).id;
  SetItemString(L, id, &MenuItem::sprite, name);
  MenuItem& item = Again(L, id);
  if (item.kind == 0 && item.control >= 0 && item.control < GUIControlManager::GetInstance()->GetControlCount()) {
    GUIControlManager::GetInstance()->SetSprites(item.control, name,
                                                 item.pressedSprite.empty() ? nullptr : item.pressedSprite.c_str());
  }
  return 0;
}

int ItemSetColor(lua_State* L) {
  const std::uint32_t old = CheckMenuItem(L).color;
  const std::uint32_t color = CheckColor(L, 2, old);
  const bool hasText = !lua_isnoneornil(L, 3);
  const std::uint32_t textColor = hasText ? CheckColor(L, 3, 0) : color;
  MenuItem& item = CheckMenuItem(L);
  item.color = color;
  if (hasText || item.kind == 1) item.textColor = textColor;
  return 0;
}

int ItemSetRows(lua_State* L) {
  const int id = CheckMenuItem(L).id;
  StoreRows(L, id);
  MenuItem& item = Again(L, id);
  const int count = static_cast<int>(item.rows.size());
  if (item.selected >= count) item.selected = -1;
  if (item.firstRow >= count) item.firstRow = 0;
  return 0;
}

int ItemSelect(lua_State* L) {
  CheckMenuItem(L);
  const int index = IntegerIn(L, 2, "it:select", Data::kNoBound, Data::kNoBound);
  MenuItem& item = CheckMenuItem(L);
  if (index >= 1 && index <= static_cast<int>(item.rows.size())) {
    item.selected = index - 1;
    const int shown = ListRowsShown(item);
    item.firstRow = shown * ((index - 1) / shown);
  } else {
    item.selected = -1;
  }
  return 0;
}

int ItemSelected(lua_State* L) {
  const MenuItem& item = CheckMenuItem(L);
  if (item.selected < 0 || item.selected >= static_cast<int>(item.rows.size())) return 0;
  lua_pushinteger(L, item.selected + 1);
  lua_pushstring(L, item.rows[static_cast<std::size_t>(item.selected)].c_str());
  return 2;
}

int ItemValid(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_getfield(L, 1, "__item");
  const int id = NumberToInt(lua_tonumber(L, -1));
  lua_pushboolean(L, FindItem(id) != nullptr);
  return 1;
}

// ---- page creators and the sprite and text services ----

// page:button and its kin: the page's id in place of argument 1.
int OnPage(lua_State* L, lua_CFunction creator) {
  const int top = lua_gettop(L);
  lua_pushstring(L, CheckOwnPage(L).id.c_str());
  lua_replace(L, 1);
  lua_settop(L, top);
  return creator(L);
}
int PageButton(lua_State* L) { return OnPage(L, MenuButton); }
int PageText(lua_State* L) { return OnPage(L, MenuText); }
int PageImage(lua_State* L) { return OnPage(L, MenuImage); }
int PageList(lua_State* L) { return OnPage(L, MenuList); }

int PageClear(lua_State* L) {
  ClearPageItems(CheckOwnPage(L).id);
  return 0;
}

int MenuLoadSprites(lua_State* L) {
  std::size_t size = 0;
  const char* file = luaL_checklstring(L, 1, &size);
  const int before = SpritesCount;
  if (IsModFileName(file, size)) Sprites_AddSpritesFromFile(file);
  lua_pushinteger(L, SpritesCount - before);
  return 1;
}

int MenuTextSize(lua_State* L) {
  const char* font = luaL_optstring(L, 2, "ofs15");
  if (!FontExists(font)) luaL_error(L, "menu.textSize: no font \"%s\"", font);
  const float scale = lua_type(L, 3) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, 3)) / FontHeight(font) : 1;
  std::size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  float width = 0, height = 0;
  {
    std::string game = TextToLatin1(text, size);
    for (char& c : game) {
      if (c == '#') c = ' ';
    }
    MeasureText(game.c_str(), font, scale, width, height);
  }
  lua_pushnumber(L, width);
  lua_pushnumber(L, height);
  return 2;
}

}  // namespace

int MenuSpriteSize(lua_State* L) {
  const int sprite = FindSprite(luaL_checkstring(L, 1));
  if (sprite < 0) return 0;
  lua_pushnumber(L, Sprites[sprite].width);
  lua_pushnumber(L, Sprites[sprite].height);
  return 2;
}

void ClearPageItems(const std::string& page) {
  std::vector<int> ids;
  for (const auto& [id, item] : menuItems) {
    if (item.menu == page) ids.push_back(id);
  }
  for (const int id : ids) RemoveMenuItem(id);
}

void RegisterMenuItems(lua_State* L, int library) {
  static const luaL_Reg kItemMethods[] = {
      {"remove", ItemRemove},       {"setText", ItemSetText},     {"text", ItemText},
      {"setVisible", ItemSetVisible}, {"setEnabled", ItemSetEnabled}, {"move", ItemMove},
      {"position", ItemPosition},   {"setSprite", ItemSetSprite}, {"setColor", ItemSetColor},
      {"setRows", ItemSetRows},     {"select", ItemSelect},       {"selected", ItemSelected},
      {"valid", ItemValid},         {nullptr, nullptr}};
  luaL_newmetatable(L, kItemType);
  lua_createtable(L, 0, 13);
  luaL_setfuncs(L, kItemMethods, 0);
  lua_setfield(L, -2, "__index");
  // Every mod's items share it: no script may reach it.
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
  static const luaL_Reg kPageCreators[] = {{"button", PageButton}, {"text", PageText}, {"image", PageImage},
                                          {"list", PageList},     {"clear", PageClear}, {nullptr, nullptr}};
  luaL_setfuncs(L, kPageCreators, 0);  // into the page methods at the top
  static const luaL_Reg kCreators[] = {{"button", MenuButton},         {"text", MenuText},
                                       {"image", MenuImage},           {"list", MenuList},
                                       {"loadSprites", MenuLoadSprites}, {"spriteSize", MenuSpriteSize},
                                       {"textSize", MenuTextSize},     {nullptr, nullptr}};
  lua_pushvalue(L, library);
  luaL_setfuncs(L, kCreators, 0);
  lua_pop(L, 1);
}

}  // namespace Scripts
