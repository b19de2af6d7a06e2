// The script layer's drawing: the open page (background, title, its items
// that are not GUI controls, its draw function) or the items of the game
// menu on show, and the "gui" event, in which scripts draw on the game's
// interface. Nothing of a record is kept across a script call.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Menu/GameGUI.h"
#include "Port/Content/Json.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Ui/Layer.h"
#include "Port/Scripts/Ui/MenuLayout.h"

namespace Scripts {

// Renders what scripts add to the interface, starting from Layer::Render, which picks either the
// open page or the game menu on show and then offers the "gui" event. Script coordinates run down
// from the top while the renderer's run up from the bottom, so the helpers turn y over with H() -
// y. GameUiDrawing is true only while a page's draw function or the "gui" handlers run, and
// GameUiLayer is set for each of these calls beforehand. Depth comes from layer numbers: a page
// puts its background at 2900, its items from 3000 and its draw function at 3050.
bool GameUiDrawing = false;
int GameUiLayer = 1500;

namespace {

using Colour = color::rgba<unsigned char>;
constexpr int kText = 1, kImage = 2, kList = 3, kGameCell = 4;
constexpr unsigned kLeftBottom = kSpriteLeft | kSpriteBottom;
constexpr unsigned kTextCentred = 2;

float W() { return VirtualScreenSize.x; }
float H() { return VirtualScreenSize.y; }

Colour Rgba(std::uint32_t colour) {
  // Red sits in the lowest byte and alpha in the highest: 0x80FF0000 gives red 0, green 0, blue
  // 255, alpha 128.
  return {static_cast<unsigned char>(colour), static_cast<unsigned char>(colour >> 8),
          static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 24)};
}

// A rectangle of the controls' white sprite with its lower-left corner at
// the renderer point (x, y).
void FillRect(float x, float y, float w, float h, const Colour& colour, int layer) {
  Sprites_DrawSpriteEx(GUIControlManager::GetInstance()->whiteSprite, x, y, w, h, 0, colour, kLeftBottom, layer);
}

// 8-bit, "#" a space; upper-cased too for titles and game cells.
std::string GameFontText(const std::string& text, bool upper) {
  // The conversion comes first so that the loop sees one byte per character; only a to z are
  // raised, accented letters stay as they are.
  std::string out = Content::Utf8ToLatin1(text);
  for (char& c : out) {
    if (c == '#') c = ' ';
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

void DrawBackground(const Page& page) {
  if (page.background.empty() || page.background == "none") {
    // Alpha 170 of 255 only dims what lies below, unlike the opaque black used when a named sprite
    // can't be had.
    FillRect(0, 0, W(), H(), {0, 0, 0, 170}, 2900);
    return;
  }
  const int sprite = FindSprite(page.background.c_str());
  Math::Vector2 size{0, 0};
  if (sprite >= 0) Sprites_GetSpriteSize(sprite, &size);
  // Written as negated comparisons so that a zero size, a missing sprite and a NaN all end here,
  // before the divisions below.
  if (!(size.x > 0) || !(size.y > 0)) {
    FillRect(0, 0, W(), H(), {0, 0, 0, 255}, 2900);
    return;
  }
  // The larger ratio makes the picture cover the screen without distortion, cutting what sticks
  // out: on a 480 x 320 screen a 240 x 240 sprite gets k = 2 and is drawn 480 x 480, losing 80
  // units above and below.
  const float k = std::fmax(H() / size.y, W() / size.x);
  DrawSpriteRect(sprite, W() / 2, H() / 2, size.x * k, size.y * k, 0, 0xFFFFFFFFu, true, false, false, 2900);
}

void DrawTitle(const Page& page) {
  if (page.title.empty()) return;
  const std::string title = GameFontText(page.title, true);
  // The 1.3 stands twice, in the text height and in the print scale; both must change together or
  // the title leaves its place 18 units below the top edge.
  FontManager::GetInstance()->PrintText(W() / 2, H() - 18 - 1.3f * FontHeight("ofs15"), 1.3f, {255, 0, 0, 255},
                                        title.c_str(), kTextCentred, "ofs15", 3001);
}

// Draws the list's plate, the selection bar and the page counter, but not the row texts. drawnY is
// the list's centre, so the top edge is half the item's height above it.
void DrawList(const MenuItem& item, int layer) {
  const int r = ListRowsShown(item);
  const float hr = ListRowHeight(item);
  const float top = item.drawnY - ItemHeight(item) / 2;
  const float w = ListWidth(item);
  const float left = item.drawnX - w / 2;
  FillRect(left, H() - top - static_cast<float>(r) * hr, w, static_cast<float>(r) * hr, {0, 0, 0, 90}, layer);
  // The selected row's place among the rows in view: selected 7 with firstRow 6 gives 1, the
  // second band. No selection (-1) or a row scrolled out of view falls outside 0 .. r - 1 and
  // draws no bar.
  const int d = item.selected - item.firstRow;
  if (d >= 0 && d < r) {
    FillRect(left, H() - (static_cast<float>(d) * hr + top) - hr, w, hr, {255, 255, 255, 45}, layer + 1);
  }
  const int rows = static_cast<int>(item.rows.size());
  if (rows > r && r > 0) {
    char text[32];
    // The page count rounds up: 14 rows shown 6 at a time with firstRow 6 print "2/3", from 6 / 6
    // + 1 and 19 / 6.
    std::snprintf(text, sizeof text, "%d/%d", item.firstRow / r + 1, (r + rows - 1) / r);
    FontManager::GetInstance()->PrintText(item.drawnX, H() - (static_cast<float>(r) * hr + top + 6) - 0.8f * FontHeight("ofs15"),
                                          0.8f, {255, 255, 255, 255}, text, kTextCentred, "ofs15", layer + 6);
  }
}

// A script cell of the in-hunt menu, sliding down 67 units as the menu
// opens. Without "game_menu_cell" in the game's files it takes the game's
// own cell sprite.
void DrawGameCell(const MenuItem& item) {
  static bool reported = false;
  const float t = GameGUI::GetInstance()->m_menuSlide;
  // A cosine ease: at slide 0 the cell is 67 units above its place, at 0.5 it is 33.5 above, and
  // at 1 it rests at drawnY.
  const float g = item.drawnY - 67 * (1 + std::cos(3.14159265f * t)) / 2;
  const char* sprite = "game_menu_cell";
  if (Sprites_GetSpriteIndex(sprite) < 0) {
    sprite = "game_cell";
    if (!reported) {
      reported = true;
      std::fprintf(stderr, "gameui: the game's files have no sprite \"game_menu_cell\": script cells drawn with \"game_cell\"\n");
    }
  }
  Sprites_DrawSpriteEx(sprite, item.drawnX, H() - g, 1, 1, 0, {255, 255, 255, 128}, 0, 2000);
  const std::string text = GameFontText(item.text, true);
  FontManager::GetInstance()->PrintText(item.drawnX, H() - g - 8, item.textScale, {255, 224, 32, 176}, text.c_str(),
                                        kTextCentred, "ccra14", 2010);
}

// Builds the event table with the screen size and the page or menu name, then dispatches it.
// Render passes a menu index only when no page is open, so a handler sees "page", "menu" or
// neither, not both.
void EmitGui(const std::string& page, int gameMenu) {
  lua_State* L = state;
  if (!L || !lua_checkstack(L, 4)) return;
  const int top = lua_gettop(L);
  NewEvent(L, "gui");
  if (gameMenu >= 0) {
    lua_pushstring(L, kGameMenuNames[gameMenu]);
    lua_setfield(L, -2, "menu");
  }
  if (!page.empty()) {
    lua_pushlstring(L, page.data(), page.size());
    lua_setfield(L, -2, "page");
  }
  lua_pushnumber(L, W());
  lua_setfield(L, -2, "width");
  lua_pushnumber(L, H());
  lua_setfield(L, -2, "height");
  // The old value is put back rather than false, so a call made while drawing is already under way
  // leaves the flag set.
  const bool drawing = GameUiDrawing;
  GameUiDrawing = true;
  GameUiLayer = 1500;
  // A handler that fails in every frame logs its error once, then a count.
  const bool limited = limitRepeats;
  limitRepeats = true;
  Dispatch(L, "gui");
  limitRepeats = limited;
  GameUiDrawing = drawing;
  // Drops the event and whatever the dispatch left, so the Lua stack doesn't grow from frame to
  // frame.
  lua_settop(L, top);
}

}  // namespace

// Takes y as the top of the text in script coordinates and prints from one scaled line lower: with
// a height of 320, y 100 and a 20-unit line at scale 1, the renderer gets 200.
void DrawText(const std::string& text, float x, float y, float scale, const Colour& colour, int align, const char* font,
              int layer) {
  const float line = FontHeight(font);
  const unsigned flags = align == 1 ? kTextCentred : align == 2 ? 1u : 0u;
  FontManager::GetInstance()->PrintText(x, H() - y - line * scale, scale, colour, text.c_str(), flags, font, layer);
}

// Walks the items in id order, without reading their order field. The loop holds references into
// menuItems, so nothing called inside it may remove an item.
void DrawMenuItems(const std::string& menu, int layer) {
  for (const auto& [id, item] : menuItems) {
    if (item.menu != menu || !item.visible) continue;
    switch (item.kind) {
      case kText: {
        const std::string text =
            WrapText(GameFontText(item.text, false), item.font.c_str(), item.textScale, item.width);
        // One layer above the images, so that a text stays readable over a picture of the same
        // menu.
        DrawText(text, item.drawnX, item.drawnY, item.textScale, Rgba(item.textColor), item.align, item.font.c_str(),
                 layer + 1);
        break;
      }
      case kImage: {
        const int sprite = FindSprite(item.sprite.c_str());
        if (sprite < 0) break;
        Math::Vector2 size{0, 0};
        Sprites_GetSpriteSize(sprite, &size);
        DrawSpriteRect(sprite, item.drawnX, item.drawnY, size.x * item.scale, size.y * item.scale, 0, item.color, true,
                       false, false, layer);
        break;
      }
      case kList:
        DrawList(item, layer);
        break;
      case kGameCell:
        DrawGameCell(item);
        break;
      // Buttons (kind 0) come here and are left alone.
      default:
        break;
    }
  }
}

// An open page takes precedence over the game menu. If the top page has no record, nothing is
// drawn for it but the "gui" event still goes out.
void Layer::Render() {
  if (!state) return;
  const std::string page = TopPageName();
  const int gameMenu = page.empty() ? CurrentGameMenu() : -1;
  const auto it = pages.find(page);
  if (!page.empty() && it != pages.end()) {
    DrawBackground(it->second);
    DrawTitle(it->second);
    DrawMenuItems(page, 3000);
    // Copies: the draw function may remove its page.
    const int draw = it->second.draw, mod = it->second.mod, table = it->second.tableRef;
    const bool drawing = GameUiDrawing;
    const int drawLayer = GameUiLayer;
    GameUiDrawing = true;
    GameUiLayer = 3050;
    const bool limited = limitRepeats;
    limitRepeats = true;
    CallItemHandler(draw, mod, "a page's draw function", RefArgument(table));
    limitRepeats = limited;
    GameUiDrawing = drawing;
    GameUiLayer = drawLayer;
  } else if (page.empty() && gameMenu >= 0) {
    // Menu 5 is the in-hunt one, whose items start at 2000, the layer its cells use; the other
    // menus' items start at 1010.
    DrawMenuItems(kGameMenuNames[gameMenu], gameMenu == 5 ? 2000 : 1010);
  }
  // Uses the page name copied at the start, so the event still names that page if its draw
  // function has just closed it. Without handlers no event table is built.
  if (HasHandlers("gui")) EmitGui(page, gameMenu);
}

}  // namespace Scripts
