// The draw table's functions on the game's own interface: while a page's
// draw function or the "gui" event runs (GameUiDrawing), text, textSize,
// fillRect, rect, line and screen draw with the game's fonts and the GUI
// controls' white sprite in virtual units (y down, as the scripts see it)
// at the game's draw layers; otherwise they call the overlay function they
// replaced, kept by a registry reference. draw.sprite serves both places.
//
// Lua is C here: a raised error jumps past destructors, so no function
// below keeps a std::string alive while it can raise.
#include <imgui.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Core/AppCore.h"
#include "Core/Sprites.h"
#include "Core/TextureManager.h"
#include "Game/GUIControls.h"
#include "Port/Content/Json.h"
#include "Port/Scripts/Game/GameLibraries.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Ui/Draw.h"
#include "Port/Scripts/Ui/MenuLayout.h"
#include "Port/Scripts/Ui/Menus.h"

namespace Scripts {

namespace {

using Colour = color::rgba<unsigned char>;
constexpr std::uint32_t kWhite = PackColor(255, 255, 255, 255);
constexpr unsigned kLeftBottom = kSpriteLeft | kSpriteBottom;

// The overlay functions replaced, by the order of kWrapped; LUA_NOREF for
// a name the table did not hold. They die with the Lua state.
enum { kText, kTextSize, kFillRect, kRect, kLine, kScreen, kWrappedCount };
int overlayRefs[kWrappedCount] = {LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF, LUA_NOREF};
// The same functions when they are plain C functions (no upvalues): called
// in the wrapper's place without the registry lookups, as the overlay draws
// every frame.
lua_CFunction overlayDirect[kWrappedCount] = {};

// Outside the game's interface: the overlay function of that name.
int Overlay(lua_State* L, int which) {
  const lua_CFunction direct = overlayDirect[which];
  return direct ? direct(L) : CallOriginal(L, overlayRefs[which]);
}

float Number(lua_State* L, int arg) { return static_cast<float>(luaL_checknumber(L, arg)); }
float H() { return VirtualScreenSize.y; }

Colour Rgba(std::uint32_t colour) {
  return {static_cast<unsigned char>(colour), static_cast<unsigned char>(colour >> 8),
          static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 24)};
}

// The white sprite stretched over w x h with its top-left corner at (x, y).
void Plain(float x, float y, float w, float h, const Colour& colour) {
  Sprites_DrawSpriteEx(GUIControlManager::GetInstance()->whiteSprite, x, H() - y - h, w, h, 0, colour, kLeftBottom,
                       GameUiLayer);
}

// The fonts' 8-bit text: code points above 255 as "?", "#" as a space so
// that a script's text starts no colour code.
std::string FontText(const char* text, std::size_t size) {
  std::string out = Content::Utf8ToLatin1(std::string(text, size));
  for (char& c : out) {
    if (c == '#') c = ' ';
  }
  return out;
}

int GameFillRect(lua_State* L) {
  if (!GameUiDrawing) return Overlay(L, kFillRect);
  const float x = Number(L, 1), y = Number(L, 2), w = Number(L, 3), h = Number(L, 4);
  const Colour colour = Rgba(CheckColor(L, 5, kWhite));
  Plain(x, y, w, h, colour);
  return 0;
}

int GameRect(lua_State* L) {
  if (!GameUiDrawing) return Overlay(L, kRect);
  float x = Number(L, 1), y = Number(L, 2), w = Number(L, 3), h = Number(L, 4);
  const Colour colour = Rgba(CheckColor(L, 5, kWhite));
  const float t = static_cast<float>(luaL_optnumber(L, 6, 1));
  // No strip of a negative size: a border of no thickness (NaN too) is
  // nothing, one wider than half the rectangle fills it. Corners given
  // the other way round make the same outline, as on the overlay.
  if (!(t > 0)) return 0;
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  if (t > w / 2 || t > h / 2) {
    Plain(x, y, w, h, colour);
    return 0;
  }
  Plain(x, y, w, t, colour);
  Plain(x, y + h - t, w, t, colour);
  Plain(x, y + t, t, h - 2 * t, colour);
  Plain(x + w - t, y + t, t, h - 2 * t, colour);
  return 0;
}

int GameLine(lua_State* L) {
  if (!GameUiDrawing) return Overlay(L, kLine);
  const float x1 = Number(L, 1), y1 = Number(L, 2), x2 = Number(L, 3), y2 = Number(L, 4);
  const Colour colour = Rgba(CheckColor(L, 5, kWhite));
  const float thickness = static_cast<float>(luaL_optnumber(L, 6, 1));
  const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y1 - y2) * (y1 - y2));
  const float rotation = -57.29578f * std::atan2(y1 - y2, x2 - x1);
  Sprites_DrawSpriteEx(GUIControlManager::GetInstance()->whiteSprite, (x1 + x2) / 2, H() - (y1 + y2) / 2, length,
                       thickness, rotation, colour, 0, GameUiLayer);
  return 0;
}

int GameText(lua_State* L) {
  if (!GameUiDrawing) return Overlay(L, kText);
  const float x = Number(L, 1), y = Number(L, 2);
  // The options as nil where none are given: the text's string is pushed
  // above them.
  lua_settop(L, 7);
  std::size_t length = 0;
  const char* text = luaL_tolstring(L, 3, &length);
  const Colour colour = Rgba(CheckColor(L, 4, kWhite));
  const char* font = luaL_optstring(L, 7, "ofs15");
  if (!FontExists(font)) luaL_error(L, "draw.text: no font \"%s\" (the game's: lith18, ofs15, ofs13, ccra14)", font);
  float scale = 1;
  if (lua_isnumber(L, 5)) scale = static_cast<float>(lua_tonumber(L, 5)) / FontHeight(font);
  // Only the two words align; any other value, a table among them, is left.
  const char* align = lua_type(L, 6) == LUA_TSTRING ? lua_tostring(L, 6) : "left";
  const int alignment = std::strcmp(align, "center") == 0 ? 1 : std::strcmp(align, "right") == 0 ? 2 : 0;
  {
    const std::string shown = FontText(text, length);
    DrawText(shown, x, y, scale, colour, alignment, font, GameUiLayer + 1);
  }
  return 0;
}

int GameTextSize(lua_State* L) {
  if (!GameUiDrawing && lua_isnoneornil(L, 3)) return Overlay(L, kTextSize);
  const char* font = luaL_optstring(L, 3, "ofs15");
  if (!FontExists(font)) luaL_error(L, "draw.textSize: no font \"%s\"", font);
  float scale = 1;
  if (lua_isnumber(L, 2)) scale = static_cast<float>(lua_tonumber(L, 2)) / FontHeight(font);
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  float width = 0, height = 0;
  {
    const std::string measured = FontText(text, length);
    MeasureText(measured.c_str(), font, scale, width, height);
  }
  lua_pushnumber(L, width);
  lua_pushnumber(L, height);
  return 2;
}

int GameScreen(lua_State* L) {
  if (!GameUiDrawing) return Overlay(L, kScreen);
  lua_pushnumber(L, VirtualScreenSize.x);
  lua_pushnumber(L, VirtualScreenSize.y);
  return 2;
}

// draw.sprite's options (argument 4 when it is a table).
struct SpriteOptions {
  float scale = 1;
  std::uint32_t colour = kWhite;
  bool center = false, flipX = false, flipY = false;
  float angle = 0;
  bool hasW = false, hasH = false;
  float w = 0, h = 0;
  bool hasLayer = false;
  int layer = 0;
};

// The field's number, when it is one.
bool NumberField(lua_State* L, int table, const char* name, float& out) {
  lua_getfield(L, table, name);
  int isNumber = 0;
  const lua_Number v = lua_tonumberx(L, -1, &isNumber);
  lua_pop(L, 1);
  if (isNumber) out = static_cast<float>(v);
  return isNumber != 0;
}

bool TruthField(lua_State* L, int table, const char* name) {
  lua_getfield(L, table, name);
  const bool truth = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return truth;
}

SpriteOptions ReadSpriteOptions(lua_State* L, int arg) {
  SpriteOptions o;
  if (!lua_istable(L, arg)) return o;
  NumberField(L, arg, "scale", o.scale);
  o.colour = OptColorField(L, arg, "color", kWhite);
  o.center = TruthField(L, arg, "center");
  o.flipX = TruthField(L, arg, "flipX");
  o.flipY = TruthField(L, arg, "flipY");
  NumberField(L, arg, "angle", o.angle);
  o.hasW = NumberField(L, arg, "w", o.w);
  o.hasH = NumberField(L, arg, "h", o.h);
  lua_getfield(L, arg, "layer");
  if (!lua_isnil(L, -1)) {
    o.hasLayer = true;
    // Any number, NaN and the infinities too, within the int range.
    o.layer = NumberToInt(lua_tonumberx(L, -1, nullptr));
  }
  lua_pop(L, 1);
  return o;
}

int DrawSprite(lua_State* L) {
  std::size_t size = 0;
  const char* name = luaL_checklstring(L, 1, &size);
  const int sprite = FindSprite(name);
  if (sprite < 0) luaL_error(L, "draw.sprite: no sprite \"%s\"", name);
  const float x = Number(L, 2), y = Number(L, 3);
  const SpriteOptions o = ReadSpriteOptions(L, 4);
  // The size after the options, which may have run script code.
  Math::Vector2 extent{0, 0};
  if (sprite < SpritesCount) Sprites_GetSpriteSize(sprite, &extent);
  if (GameUiDrawing) {
    const float w = o.hasW ? o.w : extent.x * o.scale;
    const float h = o.hasH ? o.h : extent.y * o.scale;
    DrawSpriteRect(sprite, x, y, w, h, o.angle, o.colour, o.center, o.flipX, o.flipY,
                   o.hasLayer ? o.layer : GameUiLayer);
    return 0;
  }
  if (!InImGuiFrame()) luaL_error(L, "draw.sprite works inside the \"draw\" or \"gui\" event (and a page's draw function)");
  if (sprite >= SpritesCount) return 0;
  const SpriteRecord& record = Sprites[sprite];
  const std::vector<TextureRecord>& textures = TextureManager::GetInstance()->textures;
  if (record.texture < 0 || static_cast<std::size_t>(record.texture) >= textures.size()) return 0;
  const GLuint texture = textures[static_cast<std::size_t>(record.texture)].texture;
  if (texture == 0) return 0;
  const float k = VirtualScreenScale.x;
  const float w = o.hasW ? o.w : extent.x * o.scale * k;
  const float h = o.hasH ? o.h : extent.y * o.scale * k;
  const ImVec2 from = o.center ? ImVec2(x - w / 2, y - h / 2) : ImVec2(x, y);
  ImVec2 uv0(record.u, record.v), uv1(record.u + record.du, record.v + record.dv);
  if (o.flipX) std::swap(uv0.x, uv1.x);
  if (o.flipY) std::swap(uv0.y, uv1.y);
  ImGui::GetBackgroundDrawList()->AddImage(ImTextureRef(static_cast<ImTextureID>(texture)), from,
                                           ImVec2(from.x + w, from.y + h), uv0, uv1, o.colour);
  return 0;
}

}  // namespace

int CallOriginal(lua_State* L, int ref) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  // A C function without upvalues runs in this call's place, so that its
  // errors name the script's line and the function as the script called
  // it, exactly as when the script calls it itself.
  const lua_CFunction direct = lua_tocfunction(L, -1);
  if (direct && !lua_getupvalue(L, -1, 1)) {
    lua_pop(L, 1);
    return direct(L);
  }
  if (direct) lua_pop(L, 1);
  const int n = lua_gettop(L) - 1;
  lua_insert(L, 1);
  lua_call(L, n, LUA_MULTRET);
  return lua_gettop(L);
}

void AddGameUiDraw(lua_State* L) {
  static const luaL_Reg kWrapped[kWrappedCount] = {{"text", GameText},         {"textSize", GameTextSize},
                                                   {"fillRect", GameFillRect}, {"rect", GameRect},
                                                   {"line", GameLine},         {"screen", GameScreen}};
  for (int i = 0; i < kWrappedCount; ++i) {
    overlayRefs[i] = LUA_NOREF;
    overlayDirect[i] = nullptr;
    lua_getfield(L, -1, kWrapped[i].name);
    if (!lua_isfunction(L, -1)) {
      lua_pop(L, 1);
      continue;
    }
    const lua_CFunction direct = lua_tocfunction(L, -1);
    if (direct && !lua_getupvalue(L, -1, 1)) overlayDirect[i] = direct;
    if (direct && !overlayDirect[i]) lua_pop(L, 1);
    overlayRefs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, kWrapped[i].func);
    lua_setfield(L, -2, kWrapped[i].name);
  }
  lua_pushcfunction(L, DrawSprite);
  lua_setfield(L, -2, "sprite");
  lua_pushcfunction(L, MenuSpriteSize);
  lua_setfield(L, -2, "spriteSize");
}

}  // namespace Scripts
