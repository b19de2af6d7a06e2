// The ui library's widgets: each reads its arguments (which may raise)
// before its one Dear ImGui call or fixed sequence, so an error never
// leaves a Dear ImGui stack pushed, and returns what the call reports.
// Numbers reach Dear ImGui only inside the ranges it accepts.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "Port/Scripts/Game/GameLibraries.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Ui/Draw.h"
#include "Port/Scripts/Ui/Ui.h"

namespace Scripts {

namespace {

// Handed to CheckColor by ui.textColored, ui.color and ui.toast as the colour to fall back on.
constexpr std::uint32_t kWhite = PackColor(255, 255, 255, 255);
// Both sizes include the closing NUL, so ui.input holds at most 4095 bytes of text and
// ui.inputMultiline 16383. The smaller buffer sits on the C stack, the larger one in Lua's memory.
constexpr std::size_t kInputBytes = 4096;
constexpr std::size_t kMultilineBytes = 16384;

float ToFloat(lua_Number v) { return static_cast<float>(v); }

// A slider's bound as Dear ImGui takes one: within half the float range
// (NaN 0).
float SliderBound(lua_Number v) {
  // NaN fails both comparisons below and would pass through unclamped, so it is caught first.
  if (std::isnan(v)) return 0;
  // With both bounds inside half the range, maximum minus minimum cannot overflow a float.
  constexpr double kLimit = FLT_MAX / 2.0;
  return static_cast<float>(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v);
}

// An integer slider's bound: within half the int range.
int SliderIntBound(lua_Integer v) {
  // The limit is 1073741823, so the widest span between two bounds is 2147483646 and still fits an
  // int.
  constexpr lua_Integer kLimit = INT_MAX / 2;
  return static_cast<int>(v < -kLimit ? -kLimit : v > kLimit ? kLimit : v);
}

// A 32-bit integer of a script integer, its limits beyond them.
int ClampedInt(lua_Integer v) {
  // The comparison is made in 64 bits, before the cast: 3000000000 becomes 2147483647 instead of
  // wrapping to a negative number.
  return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

// Dear ImGui hands a slider's format to the C formatter with one double:
// only text, "%%" and at most one floating conversion with short flags,
// width and precision are safe.
bool SafeFloatFormat(const char* format) {
  // Walks the format once and counts conversions: "%.2f m" and "100%%" pass, while "%d", "%s",
  // "%*f" and "%.2f %.2f" are refused.
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    // p now stands on the second percent sign, and the loop's own step moves past it.
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0'", *p)) ++p;
    // Two digits at most keep the width to 99, so "%100f" is refused; the precision below has the
    // same limit.
    for (int digits = 0; *p >= '0' && *p <= '9'; ++p) {
      if (++digits > 2) return false;
    }
    // The digits after the point may be missing: "%.f" is accepted, as C reads it as precision 0.
    if (*p == '.') {
      ++p;
      for (int digits = 0; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 2) return false;
      }
    }
    // The end of the text must be tested before strchr, which would find the terminating NUL and
    // report a match. A format ending in a lone "%" is refused here, and so are length modifiers
    // such as "l".
    if (!*p || !std::strchr("fFeEgGaA", *p)) return false;
    if (++conversions > 1) return false;
  }
  // A format without any conversion gets here too, and the slider then shows fixed text.
  return true;
}

// Copies the text into the buffer of size bytes, cut to fit at a character
// boundary of UTF-8 (a cut inside a character would hand Dear ImGui and
// the script a broken one).
void CopyCut(char* buffer, std::size_t bytes, const char* text, std::size_t size) {
  // One byte is kept for the NUL, so bytes must be at least 1; with 0 the subtraction would wrap
  // around.
  std::size_t keep = size < bytes - 1 ? size : bytes - 1;
  if (keep < size) {
    // text[keep] is the first byte left out: while it continues a
    // character, that character is left out whole (at most 3 bytes back).
    std::size_t back = 0;
    while (back < 3 && keep > back && (static_cast<unsigned char>(text[keep - back]) & 0xC0) == 0x80) ++back;
    // With a 4-byte buffer and "ab" followed by a two-byte character, keep starts at 3 and text[3]
    // is a continuation byte. One step back finds the lead byte at text[2], so keep becomes 2 and
    // "ab" remains. If no lead byte turns up within 3 steps, the text is not valid UTF-8 and the
    // cut stays where it was.
    if ((static_cast<unsigned char>(text[keep - back]) & 0xC0) != 0x80) keep -= back;
  }
  std::memcpy(buffer, text, keep);
  buffer[keep] = '\0';
}

// Called after the value has been pushed, so a script receives the value first and the changed
// flag second.
void PushChanged(lua_State* L, bool changed) { lua_pushboolean(L, changed); }

// Joins all its arguments with single spaces, whatever their types; with none it submits an empty
// line.
int Text(lua_State* L) {
  CheckUi(L);
  // Counted before the buffer starts, since the buffer and luaL_tolstring push values of their own
  // on the stack.
  const int n = lua_gettop(L);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) luaL_addchar(&buffer, ' ');
    // Honours __tostring, so script code may run and raise here, before Dear ImGui has been
    // touched.
    luaL_tolstring(L, i, nullptr);
    luaL_addvalue(&buffer);
  }
  luaL_pushresult(&buffer);
  // The joined string stays on the stack during the call, which keeps its pointer valid.
  ImGui::TextUnformatted(lua_tostring(L, -1));
  return 0;
}

int TextColored(lua_State* L) {
  CheckUi(L);
  const std::uint32_t color = CheckColor(L, 1, kWhite);
  const char* text = luaL_checkstring(L, 2);
  ImGui::PushStyleColor(ImGuiCol_Text, color);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor(1);
  return 0;
}

int TextWrapped(lua_State* L) {
  CheckUi(L);
  // The script's text goes in as an argument of "%s", never as the format, so a percent sign in it
  // is shown as it is. The disabled, bullet and tooltip texts below do the same.
  ImGui::TextWrapped("%s", luaL_checkstring(L, 1));
  return 0;
}

int TextDisabled(lua_State* L) {
  CheckUi(L);
  ImGui::TextDisabled("%s", luaL_checkstring(L, 1));
  return 0;
}

int Bullet(lua_State* L) {
  CheckUi(L);
  ImGui::BulletText("%s", luaL_checkstring(L, 1));
  return 0;
}

int Heading(lua_State* L) {
  CheckUi(L);
  ImGui::SeparatorText(luaL_checkstring(L, 1));
  return 0;
}

int Button(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  // A size of 0 fits the button to its label, and a negative one is measured back from the right
  // or bottom edge of the available room.
  const ImVec2 size(ToFloat(luaL_optnumber(L, 2, 0)), ToFloat(luaL_optnumber(L, 3, 0)));
  lua_pushboolean(L, ImGui::Button(label, size));
  return 1;
}

int SmallButton(lua_State* L) {
  CheckUi(L);
  lua_pushboolean(L, ImGui::SmallButton(luaL_checkstring(L, 1)));
  return 1;
}

int Checkbox(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  // The script owns the state: it passes the current value each frame and must store the one
  // returned. A missing argument counts as false.
  bool value = lua_toboolean(L, 2) != 0;
  const bool changed = ImGui::Checkbox(label, &value);
  lua_pushboolean(L, value);
  PushChanged(L, changed);
  return 2;
}

int Radio(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  // Reports only the press; the script has to record which choice is now active.
  lua_pushboolean(L, ImGui::RadioButton(label, lua_toboolean(L, 2) != 0));
  return 1;
}

int Slider(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  // The value itself is not clamped to the bounds. One outside them comes back unchanged until the
  // user edits it.
  float value = ToFloat(luaL_checknumber(L, 2));
  const float minimum = SliderBound(luaL_checknumber(L, 3));
  const float maximum = SliderBound(luaL_checknumber(L, 4));
  const char* format = luaL_optstring(L, 5, "%.2f");
  // Checked before the slider is submitted, because the format comes from the script and reaches a
  // C formatter.
  luaL_argcheck(L, SafeFloatFormat(format), 5, "a format with at most one number such as \"%.2f\" expected");
  const bool changed = ImGui::SliderFloat(label, &value, minimum, maximum, format, ImGuiSliderFlags_None);
  lua_pushnumber(L, value);
  PushChanged(L, changed);
  return 2;
}

int SliderInt(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  // The value may be any number, but the bounds go through luaL_checkinteger, which raises on one
  // such as 1.5.
  int value = NumberToInt(luaL_checknumber(L, 2));
  const int minimum = SliderIntBound(luaL_checkinteger(L, 3));
  const int maximum = SliderIntBound(luaL_checkinteger(L, 4));
  const bool changed = ImGui::SliderInt(label, &value, minimum, maximum, "%d", ImGuiSliderFlags_None);
  lua_pushinteger(L, value);
  PushChanged(L, changed);
  return 2;
}

int Drag(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  float value = ToFloat(luaL_checknumber(L, 2));
  const float speed = ToFloat(luaL_optnumber(L, 3, 1));
  // Both bounds default to 0, and Dear ImGui takes a minimum that is not below the maximum as no
  // limit at all.
  const float minimum = SliderBound(luaL_optnumber(L, 4, 0));
  const float maximum = SliderBound(luaL_optnumber(L, 5, 0));
  const bool changed = ImGui::DragFloat(label, &value, speed, minimum, maximum, "%.3f", ImGuiSliderFlags_None);
  lua_pushnumber(L, value);
  PushChanged(L, changed);
  return 2;
}

int Input(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  std::size_t size = 0;
  const char* text = luaL_optlstring(L, 2, "", &size);
  // A number also counts as a string here and is converted in place. Anything else, such as nil or
  // false, means no hint rather than an error.
  const char* hint = lua_isstring(L, 3) ? lua_tostring(L, 3) : nullptr;
  // Dear ImGui edits this copy, since a Lua string must not be modified.
  char buffer[kInputBytes];
  CopyCut(buffer, sizeof buffer, text, size);
  const bool changed = hint ? ImGui::InputTextWithHint(label, hint, buffer, sizeof buffer, ImGuiInputTextFlags_None)
                            : ImGui::InputText(label, buffer, sizeof buffer, ImGuiInputTextFlags_None);
  // Copies up to the first NUL, so text with an embedded NUL comes back shortened even when
  // nothing was edited.
  lua_pushstring(L, buffer);
  PushChanged(L, changed);
  return 2;
}

int InputMultiline(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  std::size_t size = 0;
  const char* text = luaL_optlstring(L, 2, "", &size);
  const ImVec2 extent(ToFloat(luaL_optnumber(L, 3, 0)), ToFloat(luaL_optnumber(L, 4, 0)));
  // The state's own memory: nothing to free when a later call raises.
  auto* buffer = static_cast<char*>(lua_newuserdatauv(L, kMultilineBytes, 0));
  // Lua leaves new userdata uninitialised, and CopyCut writes only the text and its NUL.
  std::memset(buffer, 0, kMultilineBytes);
  CopyCut(buffer, kMultilineBytes, text, size);
  const bool changed = ImGui::InputTextMultiline(label, buffer, kMultilineBytes, extent, ImGuiInputTextFlags_None);
  // The result is a Lua string of its own; the userdata below it on the stack is left to the
  // collector.
  lua_pushstring(L, buffer);
  PushChanged(L, changed);
  return 2;
}

int InputNumber(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  float value = ToFloat(luaL_checknumber(L, 2));
  const float step = ToFloat(luaL_optnumber(L, 3, 1));
  // The fast step is ten times the normal one, so 0.5 gives 5. A step of 0 or less hides the plus
  // and minus buttons.
  const bool changed = ImGui::InputFloat(label, &value, step, step * 10, "%.3f", ImGuiInputTextFlags_None);
  lua_pushnumber(L, value);
  PushChanged(L, changed);
  return 2;
}

int InputInt(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  int value = NumberToInt(luaL_checknumber(L, 2));
  const int step = ClampedInt(luaL_optinteger(L, 3, 1));
  // The fast step is fixed at 100, whatever step the script chose.
  const bool changed = ImGui::InputInt(label, &value, step, 100, ImGuiInputTextFlags_None);
  lua_pushinteger(L, value);
  PushChanged(L, changed);
  return 2;
}

int Combo(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  // Positions are 1-based, as in Lua. One outside the list is no error: the preview stays empty
  // and the same number is returned unless an item is picked.
  const lua_Integer given = luaL_checkinteger(L, 2);
  luaL_checktype(L, 3, LUA_TTABLE);
  // The items' texts, made before the list opens (a __tostring may raise):
  // a table of strings at index 4.
  const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(L, 3));
  // Drops extra arguments so that the table created next lands exactly at index 4, which the code
  // below relies on.
  lua_settop(L, 3);
  // The count is only a size hint; when it does not fit an int, 0 is passed and the table grows as
  // it is filled.
  lua_createtable(L, count > 0 && count < INT_MAX ? static_cast<int>(count) : 0, 0);
  for (lua_Integer i = 1; i <= count; ++i) {
    lua_rawgeti(L, 3, i);
    // A hole in the list becomes the text "nil", so every slot holds a string and lua_tostring
    // below cannot return null. This conversion runs on each call, even while the list is closed.
    luaL_tolstring(L, -1, nullptr);
    lua_rawseti(L, 4, i);
    // lua_rawseti already took the text; this removes the original item, so the stack does not
    // grow with the list.
    lua_pop(L, 1);
  }
  const char* preview = "";
  if (given >= 1 && given <= count) {
    lua_rawgeti(L, 4, given);
    preview = lua_tostring(L, -1);
  }
  lua_Integer current = given;
  bool changed = false;
  if (ImGui::BeginCombo(label, preview, ImGuiComboFlags_None)) {
    for (lua_Integer j = 0; j < count; ++j) {
      lua_rawgeti(L, 4, j + 1);
      const char* item = lua_tostring(L, -1);
      // The position serves as the id, so two items with the same text remain separate entries.
      ImGui::PushID(static_cast<int>(j));
      const bool clicked = ImGui::Selectable(item, j + 1 == current, ImGuiSelectableFlags_None, ImVec2(0, 0));
      ImGui::PopID();
      lua_pop(L, 1);
      // Picking the item already chosen is not a change. With 2 given and the third item clicked,
      // j is 2 and the results are 3 and true.
      if (clicked && j + 1 != current) {
        current = j + 1;
        changed = true;
      }
    }
    ImGui::EndCombo();
  }
  lua_pushinteger(L, current);
  PushChanged(L, changed);
  return 2;
}

int Selectable(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  // Returns whether it was clicked, not the new selection; the script switches its own flag.
  lua_pushboolean(L, ImGui::Selectable(label, lua_toboolean(L, 2) != 0, ImGuiSelectableFlags_None, ImVec2(0, 0)));
  return 1;
}

int Color(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  const std::uint32_t start = CheckColor(L, 2, kWhite);
  // The packed colour has 8 bits per channel, so the returned fields run in steps of 1/255: 255
  // gives 1 and 128 gives about 0.502.
  const ImVec4 v = ImGui::ColorConvertU32ToFloat4(start);
  float rgba[4] = {v.x, v.y, v.z, v.w};
  const bool changed = ImGui::ColorEdit4(label, rgba, ImGuiColorEditFlags_None);
  lua_createtable(L, 0, 4);
  // The names must stay in the order of rgba, as both are walked with one index.
  const char* const names[] = {"r", "g", "b", "a"};
  for (int i = 0; i < 4; ++i) {
    lua_pushnumber(L, rgba[i]);
    lua_setfield(L, -2, names[i]);
  }
  PushChanged(L, changed);
  return 2;
}

int Progress(lua_State* L) {
  CheckUi(L);
  const float fraction = ToFloat(luaL_checknumber(L, 1));
  // Without a text Dear ImGui writes the percentage itself, so 0.5 shows "50%".
  const char* overlay = luaL_optstring(L, 2, nullptr);
  // A tiny negative width stretches the bar to the right edge; 0 would select the default item
  // width instead.
  const float width = ToFloat(luaL_optnumber(L, 3, -FLT_MIN));
  ImGui::ProgressBar(fraction, ImVec2(width, 0), overlay);
  return 0;
}

int Separator(lua_State* L) {
  CheckUi(L);
  ImGui::Separator();
  return 0;
}

int SameLine(lua_State* L) {
  CheckUi(L);
  const float offset = ToFloat(luaL_optnumber(L, 1, 0));
  // A negative spacing selects the style's own, and an offset of 0 continues right after the
  // previous item.
  const float spacing = ToFloat(luaL_optnumber(L, 2, -1));
  ImGui::SameLine(offset, spacing);
  return 0;
}

int Spacing(lua_State* L) {
  CheckUi(L);
  ImGui::Spacing();
  return 0;
}

int NewLine(lua_State* L) {
  CheckUi(L);
  ImGui::NewLine();
  return 0;
}

int Indent(lua_State* L) {
  CheckUi(L);
  // 0 stands for the style's indent width. The shift lasts until ui.unindent takes back the same
  // amount.
  ImGui::Indent(ToFloat(luaL_optnumber(L, 1, 0)));
  return 0;
}

int Unindent(lua_State* L) {
  CheckUi(L);
  ImGui::Unindent(ToFloat(luaL_optnumber(L, 1, 0)));
  return 0;
}

int Dummy(lua_State* L) {
  CheckUi(L);
  const float width = ToFloat(luaL_checknumber(L, 1));
  const float height = ToFloat(luaL_checknumber(L, 2));
  ImGui::Dummy(ImVec2(width, height));
  return 0;
}

int Tooltip(lua_State* L) {
  CheckUi(L);
  // Belongs to the item submitted just before. The text is checked on every call, so a wrong
  // argument raises even when nothing is hovered.
  ImGui::SetItemTooltip("%s", luaL_checkstring(L, 1));
  return 0;
}

int Hovered(lua_State* L) {
  CheckUi(L);
  lua_pushboolean(L, ImGui::IsItemHovered(ImGuiHoveredFlags_None));
  return 1;
}

int Clicked(lua_State* L) {
  CheckUi(L);
  // True in the frame the left button goes down over the last item, whereas ui.button normally
  // reports on release.
  lua_pushboolean(L, ImGui::IsItemClicked(ImGuiMouseButton_Left));
  return 1;
}

int Width(lua_State* L) {
  CheckUi(L);
  // Applies to the next item only; a script repeats it for each one.
  ImGui::SetNextItemWidth(ToFloat(luaL_checknumber(L, 1)));
  return 0;
}

int Scale(lua_State* L) {
  CheckUi(L);
  // The test below is written as a negation so that NaN fails it too, and finiteness is tested
  // after narrowing: 1e300 is finite as a double but not as a float.
  const lua_Number factor = luaL_checknumber(L, 1);
  // Dear ImGui asserts on a scale that is not above 0.
  if (!(factor > 0) || !std::isfinite(static_cast<float>(factor))) {
    return luaL_error(L, "ui.scale: %s is not a usable scale (a number above 0)", ShownNumber(factor).s);
  }
  // SetWindowFontScale, without its obsolete entry point: the window
  // keeps the factor, and its font size follows at once.
  ImGui::GetCurrentWindow()->FontWindowScale = static_cast<float>(factor);
  ImGui::UpdateCurrentFontSize(0.0f);
  return 0;
}

int Available(lua_State* L) {
  CheckUi(L);
  // Measured from the current cursor position, so the result shrinks as widgets are placed.
  const ImVec2 room = ImGui::GetContentRegionAvail();
  lua_pushnumber(L, room.x);
  lua_pushnumber(L, room.y);
  return 2;
}

}  // namespace

// Ui.h must be included here: its extern declaration gives this const array the external linkage
// RegisterUi needs. luaL_setfuncs stops at the null pair, so new entries go before it.
const luaL_Reg kUiWidgets[] = {
    {"text", Text},
    {"textColored", TextColored},
    {"textWrapped", TextWrapped},
    {"textDisabled", TextDisabled},
    {"bullet", Bullet},
    {"heading", Heading},
    {"button", Button},
    {"smallButton", SmallButton},
    {"checkbox", Checkbox},
    {"radio", Radio},
    {"slider", Slider},
    {"sliderInt", SliderInt},
    {"drag", Drag},
    {"input", Input},
    {"inputMultiline", InputMultiline},
    {"inputNumber", InputNumber},
    {"inputInt", InputInt},
    {"combo", Combo},
    {"selectable", Selectable},
    {"color", Color},
    {"progress", Progress},
    {"separator", Separator},
    {"sameLine", SameLine},
    {"spacing", Spacing},
    {"newLine", NewLine},
    {"indent", Indent},
    {"unindent", Unindent},
    {"dummy", Dummy},
    {"tooltip", Tooltip},
    {"hovered", Hovered},
    {"clicked", Clicked},
    {"width", Width},
    {"scale", Scale},
    {"available", Available},
    {nullptr, nullptr},
};

// Can run outside a frame because it only hands the message to ShowMessage and makes no Dear ImGui
// call itself.
int UiToast(lua_State* L) {
  // No guard: a message from any event. The colour is read first, then
  // the seconds, then the text.
  const std::uint32_t color = CheckColor(L, 3, kWhite);
  const auto seconds = static_cast<float>(luaL_optnumber(L, 2, 4));
  std::size_t size = 0;
  const char* text = CheckCutText(L, 1, kMaxShownTextBytes, "ui.toast", &size);
  // The string is built from the size CheckCutText reported, not by looking for a NUL.
  ShowMessage(std::string(text, size), seconds, color);
  return 0;
}

int UiImage(lua_State* L) {
  CheckUi(L);
  const char* name = luaL_checkstring(L, 1);
  // A copy: the cache may change under later calls.
  const ScriptImage image = LoadScriptImage(name);
  // An image without a texture draws nothing and returns false instead of raising, so the script
  // can show something else.
  if (image.texture == 0) {
    lua_pushboolean(L, 0);
    return 1;
  }
  const lua_Number width = luaL_optnumber(L, 2, image.width);
  // Without a height the image keeps its proportions: a 200 by 100 image at width 50 gets 100 * 50
  // / 200 = 25. An image width of 0 gives height 0 rather than a division by zero.
  const lua_Number height = lua_isnoneornil(L, 3)
                                ? (image.width > 0 ? image.height * width / image.width : 0)
                                : luaL_checknumber(L, 3);
  ImGui::Image(ImTextureRef(static_cast<ImTextureID>(image.texture)), ImVec2(ToFloat(width), ToFloat(height)),
               ImVec2(0, 0), ImVec2(1, 1));
  lua_pushboolean(L, 1);
  return 1;
}

}  // namespace Scripts
