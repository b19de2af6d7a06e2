// The draw library over the tool overlay: shapes, texts and the scripts'
// pictures into Dear ImGui's background list of the current frame, the
// "draw" event the overlay raises in each of its frames, and the on-screen
// messages drawn over every overlay window.
//
// Lua is C here: a raised error jumps past destructors, so no function
// below keeps a std::string or vector alive while it can raise.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Port/Scripts/Game/GameLibraries.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Scripts/Ui/Draw.h"

namespace Scripts {

namespace {

constexpr std::uint32_t kWhite = PackColor(255, 255, 255, 255);
constexpr std::uint32_t kBarFill = PackColor(64, 224, 64, 255);
constexpr std::uint32_t kBarBack = PackColor(0, 0, 0, 160);

// The shapes' hot paths read an argument that is what it should be with
// one call into Lua, and leave every other case (and its message) to the
// auxiliary library's readers.
inline float Number(lua_State* L, int arg) {
  int isNumber = 0;
  const lua_Number n = lua_tonumberx(L, arg, &isNumber);
  return static_cast<float>(isNumber ? n : luaL_checknumber(L, arg));
}
inline float OptNumber(lua_State* L, int arg, float fallback) {
  const int type = lua_type(L, arg);
  if (type == LUA_TNUMBER) return static_cast<float>(lua_tonumberx(L, arg, nullptr));
  if (type <= LUA_TNIL) return fallback;
  return static_cast<float>(luaL_checknumber(L, arg));
}
// The frame guard of every shape, its test inline.
inline void CheckFrame(lua_State* L) {
  const ImGuiContext* context = GImGui;
  if (context == nullptr || !context->WithinFrameScope) CheckImGuiFrame(L);
}

ImDrawList* Shapes() { return ImGui::GetBackgroundDrawList(); }

int FillRect(lua_State* L) {
  CheckFrame(L);
  const float x = Number(L, 1), y = Number(L, 2), w = Number(L, 3), h = Number(L, 4);
  const ImU32 color = CheckColor(L, 5, kWhite);
  const float rounding = OptNumber(L, 6, 0);
  Shapes()->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), color, rounding, ImDrawFlags_None);
  return 0;
}

int Rect(lua_State* L) {
  CheckFrame(L);
  const float x = Number(L, 1), y = Number(L, 2), w = Number(L, 3), h = Number(L, 4);
  const ImU32 color = CheckColor(L, 5, kWhite);
  const float thickness = OptNumber(L, 6, 1);
  const float rounding = OptNumber(L, 7, 0);
  Shapes()->AddRect(ImVec2(x, y), ImVec2(x + w, y + h), color, rounding, ImDrawFlags_None, thickness);
  return 0;
}

int Line(lua_State* L) {
  CheckFrame(L);
  const float x1 = Number(L, 1), y1 = Number(L, 2), x2 = Number(L, 3), y2 = Number(L, 4);
  const ImU32 color = CheckColor(L, 5, kWhite);
  const float thickness = OptNumber(L, 6, 1);
  Shapes()->AddLine(ImVec2(x1, y1), ImVec2(x2, y2), color, thickness);
  return 0;
}

int Circle(lua_State* L) {
  CheckFrame(L);
  const float x = Number(L, 1), y = Number(L, 2), radius = Number(L, 3);
  const ImU32 color = CheckColor(L, 4, kWhite);
  const float thickness = OptNumber(L, 5, 1);
  Shapes()->AddCircle(ImVec2(x, y), radius, color, 0, thickness);
  return 0;
}

int FillCircle(lua_State* L) {
  CheckFrame(L);
  const float x = Number(L, 1), y = Number(L, 2), radius = Number(L, 3);
  const ImU32 color = CheckColor(L, 4, kWhite);
  Shapes()->AddCircleFilled(ImVec2(x, y), radius, color, 0);
  return 0;
}

int FillTriangle(lua_State* L) {
  CheckFrame(L);
  const float x1 = Number(L, 1), y1 = Number(L, 2), x2 = Number(L, 3), y2 = Number(L, 4);
  const float x3 = Number(L, 5), y3 = Number(L, 6);
  const ImU32 color = CheckColor(L, 7, kWhite);
  Shapes()->AddTriangleFilled(ImVec2(x1, y1), ImVec2(x2, y2), ImVec2(x3, y3), color);
  return 0;
}

int Bar(lua_State* L) {
  CheckFrame(L);
  const float x = Number(L, 1), y = Number(L, 2), w = Number(L, 3), h = Number(L, 4);
  lua_Number fraction = luaL_checknumber(L, 5);
  const float rounding = h * 0.25f;
  const ImU32 back = CheckColor(L, 7, kBarBack);
  ImDrawList* list = Shapes();
  list->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), back, rounding);
  // NaN is not above 0: the background alone, the fill colour not read.
  if (fraction > 0) {
    fraction = std::min<lua_Number>(fraction, 1);
    const ImU32 fill = CheckColor(L, 6, kBarFill);
    list->AddRectFilled(ImVec2(x, y), ImVec2(x + w * static_cast<float>(fraction), y + h), fill, rounding);
  }
  return 0;
}

// The current font's size, when a context has a font.
bool FontSize(float& size) {
  if (!ImGui::GetCurrentContext() || !ImGui::GetFont()) return false;
  size = ImGui::GetFontSize();
  return true;
}

// A text size as Dear ImGui's font baker takes it: none, NaN or one not
// above 0 is the current size, the rest within 1 and the largest size a
// font is baked at.
float TextSizeArg(lua_State* L, int index, float current) {
  const float size = OptNumber(L, index, current);
  if (std::isnan(size) || size <= 0) return current;
  return std::clamp(size, 1.0f, IMGUI_FONT_SIZE_MAX);
}

int Text(lua_State* L) {
  CheckFrame(L);
  const float x0 = Number(L, 1), y = Number(L, 2);
  // A string or a number is its own text, as luaL_tolstring would write it
  // (their metatables are out of the scripts' reach, so neither has a
  // __tostring). Other values are converted, the options made nil where
  // none are given: the conversion is pushed above them, and no text
  // prints as nil.
  std::size_t length = 0;
  const char* text = lua_tolstring(L, 3, &length);
  if (text == nullptr) {
    if (lua_gettop(L) < 6) lua_settop(L, 6);
    text = luaL_tolstring(L, 3, &length);
  }
  const ImU32 color = CheckColor(L, 4, kWhite);
  const float size = TextSizeArg(L, 5, ImGui::GetFontSize());
  const int alignType = lua_type(L, 6);
  const char* align = alignType <= LUA_TNIL      ? "left"
                      : alignType == LUA_TSTRING ? lua_tolstring(L, 6, nullptr)
                                                 : luaL_checkstring(L, 6);
  ImFont* font = ImGui::GetFont();
  const char* end = text + length;
  const float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text, end).x;
  float x = x0;
  if (std::strcmp(align, "center") == 0) {
    x -= width / 2;
  } else if (std::strcmp(align, "right") == 0) {
    x -= width;
  }
  const float offset = std::max(size / 16, 1.0f);
  const unsigned alpha = color >> IM_COL32_A_SHIFT & 0xFF;
  const ImU32 shadow = (alpha * 3 / 4) << IM_COL32_A_SHIFT;
  ImDrawList* list = Shapes();
  list->AddText(font, size, ImVec2(x + offset, y + offset), shadow, text, end);
  list->AddText(font, size, ImVec2(x, y), color, text, end);
  return 0;
}

int TextSize(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  float fallback = 0;
  const bool font = FontSize(fallback);
  const float size = TextSizeArg(L, 2, fallback);
  ImVec2 measured(0, 0);
  if (font) measured = ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, text, text + length);
  lua_pushnumber(L, measured.x);
  lua_pushnumber(L, measured.y);
  return 2;
}

int Image(lua_State* L) {
  CheckFrame(L);
  const char* name = luaL_checkstring(L, 1);
  const float x = Number(L, 2), y = Number(L, 3);
  const ScriptImage& image = LoadScriptImage(name);
  if (image.texture == 0) {
    lua_pushboolean(L, 0);
    return 1;
  }
  // Copied before the reads below, which may run script code.
  const ScriptImage picture = image;
  const float w = OptNumber(L, 4, static_cast<float>(picture.width));
  const float h = lua_isnoneornil(L, 5) ? static_cast<float>(picture.height) * w / static_cast<float>(picture.width)
                                        : Number(L, 5);
  const ImU32 color = CheckColor(L, 6, kWhite);
  Shapes()->AddImage(ImTextureRef(static_cast<ImTextureID>(picture.texture)), ImVec2(x, y), ImVec2(x + w, y + h),
                     ImVec2(0, 0), ImVec2(1, 1), color);
  lua_pushboolean(L, 1);
  return 1;
}

int ImageSize(lua_State* L) {
  const ScriptImage& image = LoadScriptImage(luaL_checkstring(L, 1));
  if (image.texture == 0) return 0;
  lua_pushinteger(L, image.width);
  lua_pushinteger(L, image.height);
  return 2;
}

}  // namespace

void PushOverlayDrawTable(lua_State* L) {
  static const luaL_Reg kFunctions[] = {{"text", Text},
                                        {"textSize", TextSize},
                                        {"line", Line},
                                        {"rect", Rect},
                                        {"fillRect", FillRect},
                                        {"circle", Circle},
                                        {"fillCircle", FillCircle},
                                        {"fillTriangle", FillTriangle},
                                        {"bar", Bar},
                                        {"screen", DrawScreen},
                                        {"image", Image},
                                        {"imageSize", ImageSize},
                                        {nullptr, nullptr}};
  lua_createtable(L, 0, 12);
  luaL_setfuncs(L, kFunctions, 0);
}

bool HasMessages() { return !screenMessages.empty(); }

void DrawMessages() {
  if (screenMessages.empty() || !InImGuiFrame()) return;
  const double now = ImGui::GetTime();
  for (ScreenMessage& message : screenMessages) {
    if (message.started) continue;
    message.started = true;
    message.startTime = now;
    message.endTime = now + message.seconds;
  }
  screenMessages.erase(std::remove_if(screenMessages.begin(), screenMessages.end(),
                                      [now](const ScreenMessage& m) { return m.endTime < now; }),
                       screenMessages.end());
  const float p = 0.6f * ImGui::GetFontSize();
  const float m = 2 * p;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float wrap = 0.4f * display.x;
  float bottom = display.y - m;
  ImDrawList* list = ImGui::GetForegroundDrawList();
  for (auto it = screenMessages.rbegin(); it != screenMessages.rend(); ++it) {
    const double fade = std::min({(now - it->startTime) / 0.15 + 0.2, (it->endTime - now) / 0.4, 1.0});
    const char* text = it->text.c_str();
    const char* end = text + it->text.size();
    if (it->measuredWrap != wrap || it->measuredFont != ImGui::GetFontSize()) {
      const ImVec2 measured = ImGui::CalcTextSize(text, end, false, wrap);
      it->measuredWrap = wrap;
      it->measuredFont = ImGui::GetFontSize();
      it->width = measured.x;
      it->height = measured.y;
    }
    const ImVec2 size(it->width, it->height);
    const ImVec2 from(display.x - m - size.x - m, bottom - size.y - m);
    const ImVec2 to(display.x - m, bottom);
    const auto boxAlpha = static_cast<unsigned>(std::clamp(static_cast<int>(215 * fade), 0, 255));
    list->AddRectFilled(from, to, IM_COL32(15, 15, 15, boxAlpha), 0.5f * p);
    const unsigned alpha = it->color >> IM_COL32_A_SHIFT & 0xFF;
    const auto shown = static_cast<unsigned>(std::clamp(static_cast<int>(alpha * fade), 0, 255));
    const ImU32 color = (it->color & ~IM_COL32_A_MASK) | shown << IM_COL32_A_SHIFT;
    list->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(from.x + p, from.y + p), color, text, end, wrap);
    bottom = from.y - 0.6f * p;
  }
}

bool DrawFrame() { return state && (HasHandlers("draw") || HasMessages() || ConsentPending()); }

void EmitDraw() {
  lua_State* L = state;
  if (L) FlushRepeatedErrors();
  if (L && HasHandlers("draw") && lua_checkstack(L, 4)) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    NewEvent(L, "draw");
    lua_pushnumber(L, display.x);
    lua_setfield(L, -2, "width");
    lua_pushnumber(L, display.y);
    lua_setfield(L, -2, "height");
    // A handler that fails in every frame logs its error once, then a count.
    const bool limited = limitRepeats;
    limitRepeats = true;
    Dispatch(L, "draw");
    limitRepeats = limited;
    lua_pop(L, 1);
  }
  DrawMessages();
}

}  // namespace Scripts
