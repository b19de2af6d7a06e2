// The ui library's table, its guards, the containers that run a script
// function between a Dear ImGui begin and its end, and the mods' panels and
// cursor requests. A container runs its function in a protected call of
// its own, so an error ends only that function and the end call always
// follows; nothing between a begin and its end can raise.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "Port/Overlay/Overlay.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Ui/Draw.h"
#include "Port/Scripts/Ui/MenuLayout.h"
#include "Port/Scripts/Ui/Ui.h"

namespace Scripts {

namespace {

// Runs the function at index fn with the nesting depth raised, logging an
// error under the container's text; never raises.
void RunFunction(lua_State* L, int fn, const char* what) {
  lua_pushvalue(L, fn);
  ++uiDepth;
  FrameCall(L, 0, 0, CurrentMod(), what);
  --uiDepth;
}

// The window options in the order they are read.
struct WindowOptions {
  ImGuiCond cond = ImGuiCond_FirstUseEver;
  bool position = false;
  ImVec2 pos{0, 0};
  bool size = false;
  ImVec2 extent{0, 0};
  bool alpha = false;
  float bgAlpha = 1;
  bool closable = false;
  ImGuiWindowFlags flags = ImGuiWindowFlags_None;
};

struct WindowFlagField {
  const char* name;
  ImGuiWindowFlags flags;
};
constexpr WindowFlagField kWindowFlags[] = {
    {"noTitle", ImGuiWindowFlags_NoTitleBar},
    {"noResize", ImGuiWindowFlags_NoResize},
    {"noMove", ImGuiWindowFlags_NoMove},
    {"noScroll", ImGuiWindowFlags_NoScrollbar},
    {"autoResize", ImGuiWindowFlags_AlwaysAutoResize},
    {"noBackground", ImGuiWindowFlags_NoBackground},
    {"noInput", ImGuiWindowFlags_NoInputs},
    {"noCollapse", ImGuiWindowFlags_NoCollapse},
    {"noFocus", ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus},
};

bool FieldTrue(lua_State* L, int table, const char* name) {
  lua_getfield(L, table, name);
  const bool on = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return on;
}

// Both fields numbers (numeric strings count): their values.
bool NumberPair(lua_State* L, int table, const char* a, const char* b, ImVec2& out) {
  lua_getfield(L, table, a);
  lua_getfield(L, table, b);
  const bool both = lua_isnumber(L, -2) && lua_isnumber(L, -1);
  if (both) out = ImVec2(static_cast<float>(lua_tonumber(L, -2)), static_cast<float>(lua_tonumber(L, -1)));
  lua_pop(L, 2);
  return both;
}

// Every field is read (a metamethod may raise) before anything reaches
// Dear ImGui.
WindowOptions ReadWindowOptions(lua_State* L, int table) {
  WindowOptions o;
  if (!lua_istable(L, table)) return o;
  o.cond = FieldTrue(L, table, "fixed") ? ImGuiCond_Always : ImGuiCond_FirstUseEver;
  o.position = NumberPair(L, table, "x", "y", o.pos);
  o.size = NumberPair(L, table, "w", "h", o.extent);
  lua_getfield(L, table, "alpha");
  o.alpha = lua_isnumber(L, -1) != 0;
  if (o.alpha) o.bgAlpha = static_cast<float>(lua_tonumber(L, -1));
  lua_pop(L, 1);
  o.closable = FieldTrue(L, table, "closable");
  for (const WindowFlagField& field : kWindowFlags) {
    if (FieldTrue(L, table, field.name)) o.flags |= field.flags;
  }
  return o;
}

int Window(lua_State* L) {
  CheckImGuiFrame(L);
  std::size_t length = 0;
  const char* title = luaL_checklstring(L, 1, &length);
  // Dear ImGui reads the title up to its first NUL byte: what it sees is
  // searched for the hashes, and one that shows nothing gets the mod's id.
  const void* nul = std::memchr(title, '\0', length);
  if (nul != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(nul) - title);
  const std::string_view seen(title, length);
  if (seen.find("##") == std::string_view::npos) {
    // Each mod's window of a plain title is its own.
    const std::string& id = ModAt(CurrentMod()).id;
    lua_pushlstring(L, title, length);
    lua_pushliteral(L, "##");
    lua_pushlstring(L, id.data(), id.size());
    lua_concat(L, 3);
    lua_replace(L, 1);
    title = lua_tostring(L, 1);
  }
  luaL_checktype(L, 2, LUA_TFUNCTION);
  const WindowOptions o = ReadWindowOptions(L, 3);
  if (o.position) ImGui::SetNextWindowPos(o.pos, o.cond, ImVec2(0, 0));
  if (o.size) ImGui::SetNextWindowSize(o.extent, o.cond);
  if (o.alpha) ImGui::SetNextWindowBgAlpha(o.bgAlpha);
  bool open = true;
  if (ImGui::Begin(title, o.closable ? &open : nullptr, o.flags)) RunFunction(L, 2, "ui.window");
  ImGui::End();
  lua_pushboolean(L, open);
  return 1;
}

int Child(lua_State* L) {
  CheckUi(L);
  const char* id = luaL_checkstring(L, 1);
  const auto width = static_cast<float>(luaL_optnumber(L, 2, 0));
  const auto height = static_cast<float>(luaL_optnumber(L, 3, 0));
  luaL_checktype(L, 4, LUA_TFUNCTION);
  const ImGuiChildFlags flags = lua_toboolean(L, 5) ? ImGuiChildFlags_Borders : ImGuiChildFlags_None;
  if (ImGui::BeginChild(id, ImVec2(width, height), flags, ImGuiWindowFlags_None)) RunFunction(L, 4, "ui.child");
  ImGui::EndChild();
  return 0;
}

int Group(lua_State* L) {
  CheckUi(L);
  luaL_checktype(L, 1, LUA_TFUNCTION);
  ImGui::BeginGroup();
  RunFunction(L, 1, "ui.group");
  ImGui::EndGroup();
  return 0;
}

int Id(lua_State* L) {
  CheckUi(L);
  luaL_checkany(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  const char* text = luaL_tolstring(L, 1, nullptr);
  ImGui::PushID(text);
  RunFunction(L, 2, "ui.id");
  ImGui::PopID();
  return 0;
}

int Tree(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  const ImGuiTreeNodeFlags flags = lua_toboolean(L, 3) ? ImGuiTreeNodeFlags_DefaultOpen : ImGuiTreeNodeFlags_None;
  const bool open = ImGui::TreeNodeEx(label, flags);
  if (open) {
    RunFunction(L, 2, "ui.tree");
    ImGui::TreePop();
  }
  lua_pushboolean(L, open);
  return 1;
}

int Collapsing(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  const ImGuiTreeNodeFlags flags = lua_toboolean(L, 2) ? ImGuiTreeNodeFlags_DefaultOpen : ImGuiTreeNodeFlags_None;
  lua_pushboolean(L, ImGui::CollapsingHeader(label, flags));
  return 1;
}

int Tabs(lua_State* L) {
  CheckUi(L);
  const char* id = luaL_checkstring(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  if (ImGui::BeginTabBar(id, ImGuiTabBarFlags_None)) {
    RunFunction(L, 2, "ui.tabs");
    ImGui::EndTabBar();
  }
  return 0;
}

// A tab bar is in progress in the window being built (the mod menu's own
// inside a panel), not in one that a child or another window left below.
bool InTabBar() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  return g.CurrentTabBar != nullptr && g.CurrentTabBar->Window == g.CurrentWindow;
}

int Tab(lua_State* L) {
  CheckUi(L);
  const char* label = luaL_checkstring(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  if (!InTabBar()) return luaL_error(L, "ui.tab goes inside ui.tabs(id, function() ... end)");
  const bool selected = ImGui::BeginTabItem(label, nullptr, ImGuiTabItemFlags_None);
  if (selected) {
    RunFunction(L, 2, "ui.tab");
    ImGui::EndTabItem();
  }
  lua_pushboolean(L, selected);
  return 1;
}

int Popup(lua_State* L) {
  CheckUi(L);
  const char* id = luaL_checkstring(L, 1);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  const bool open = ImGui::BeginPopup(id, ImGuiWindowFlags_None);
  if (open) {
    RunFunction(L, 2, "ui.popup");
    ImGui::EndPopup();
  }
  lua_pushboolean(L, open);
  return 1;
}

int OpenPopup(lua_State* L) {
  CheckUi(L);
  ImGui::OpenPopup(luaL_checkstring(L, 1), ImGuiPopupFlags_None);
  return 0;
}

int ClosePopup(lua_State* L) {
  CheckUi(L);
  ImGui::CloseCurrentPopup();
  return 0;
}

constexpr ImGuiTableFlags kTableFlags =
    ImGuiTableFlags_Resizable | ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV;
static_assert(kTableFlags == 577);

int Table(lua_State* L) {
  CheckUi(L);
  const char* id = luaL_checkstring(L, 1);
  const lua_Integer columns = luaL_checkinteger(L, 2);
  luaL_checktype(L, 3, LUA_TFUNCTION);
  if (columns < 1 || columns > 64) return luaL_error(L, "ui.table: 1 to 64 columns");
  const int count = static_cast<int>(columns);
  // The headers' texts are made before the table begins: turning a number
  // into text allocates, and nothing may raise inside the table.
  const bool headers = lua_istable(L, 4);
  const int first = lua_gettop(L) + 1;
  if (headers) {
    // The headers, then the function and the call's message handler.
    luaL_checkstack(L, count + 4, nullptr);
    for (int i = 1; i <= count; ++i) {
      const int type = lua_rawgeti(L, 4, i);
      if (type == LUA_TNUMBER) {
        lua_tolstring(L, -1, nullptr);
      } else if (type != LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushliteral(L, "");
      }
    }
  }
  if (!ImGui::BeginTable(id, count, kTableFlags, ImVec2(0, 0), 0)) return 0;
  if (headers) {
    for (int i = 0; i < count; ++i) ImGui::TableSetupColumn(lua_tostring(L, first + i), ImGuiTableColumnFlags_None, 0, 0);
    ImGui::TableHeadersRow();
  }
  RunFunction(L, 3, "ui.table");
  ImGui::EndTable();
  return 0;
}

int NextRow(lua_State* L) {
  CheckUi(L);
  if (ImGui::GetCurrentTable() == nullptr) return luaL_error(L, "ui.nextRow goes inside ui.table");
  ImGui::TableNextRow(ImGuiTableRowFlags_None, 0);
  ImGui::TableNextColumn();
  return 0;
}

int NextColumn(lua_State* L) {
  CheckUi(L);
  if (ImGui::GetCurrentTable() == nullptr) return luaL_error(L, "ui.nextColumn goes inside ui.table");
  lua_pushboolean(L, ImGui::TableNextColumn());
  return 1;
}

int MenuOpen(lua_State* L) {
  lua_pushboolean(L, Port::GetOverlayFlag());
  return 1;
}

// The panel of the mod with the title; -1 for none.
int FindPanel(int mod, const char* title, std::size_t size) {
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const UiPanel& panel = panels[i];
    if (panel.mod == mod && panel.title.size() == size && std::memcmp(panel.title.data(), title, size) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The tab label of a panel: its title, "##" and the mod's id. Dear ImGui
// reads a label up to its first NUL byte, so a title with one shows what
// comes before it (the mod's id when that is nothing, so the tab is not
// an empty one) and is told apart by its own id after "###": the mod's
// index and the whole title in hex.
std::string PanelLabel(const std::string& title, int mod) {
  const std::string& id = ModAt(mod).id;
  const std::size_t nul = title.find('\0');
  if (nul == std::string::npos) return title + "##" + id;
  std::string label = nul > 0 ? title.substr(0, nul) : id;
  label += "###panel ";
  label += std::to_string(mod);
  label += ' ';
  static const char kHex[] = "0123456789abcdef";
  for (const char c : title) {
    const auto byte = static_cast<unsigned char>(c);
    label += kHex[byte >> 4];
    label += kHex[byte & 15];
  }
  return label;
}

void RemovePanelAt(int index) {
  UiPanel& panel = panels[static_cast<std::size_t>(index)];
  if (state) luaL_unref(state, LUA_REGISTRYINDEX, panel.functionRef);
  ReleaseMemory(UiPanelBytes(panel), panel.mod);
  panels.erase(panels.begin() + index);
}

int Panel(lua_State* L) {
  const int mod = UpvalueMod(L);
  std::size_t size = 0;
  const char* title = luaL_checklstring(L, 1, &size);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  const std::size_t bytes = sizeof(UiPanel) + size;
  lua_pushvalue(L, 2);
  // The reference may raise (out of memory) and run finalizers, which may
  // change the panels: the charge comes after it, and the record is looked
  // for after it.
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  const int index = FindPanel(mod, title, size);
  if (index >= 0) {
    UiPanel& panel = panels[static_cast<std::size_t>(index)];
    luaL_unref(L, LUA_REGISTRYINDEX, panel.functionRef);
    panel.functionRef = ref;
    panel.failures = 0;
  } else {
    if (!MemoryFits(mod, bytes)) {
      luaL_unref(L, LUA_REGISTRYINDEX, ref);
      return luaL_error(L, "not enough memory");
    }
    ChargeMemory(L, bytes, mod);
    panels.push_back(UiPanel{mod, std::string(title, size), ref, 0});
  }
  return 0;
}

int RemovePanel(lua_State* L) {
  const int mod = UpvalueMod(L);
  std::size_t size = 0;
  const char* title = luaL_checklstring(L, 1, &size);
  const int index = FindPanel(mod, title, size);
  if (index >= 0) RemovePanelAt(index);
  return 0;
}

int Cursor(lua_State* L) {
  cursorRequests[UpvalueMod(L)] = lua_toboolean(L, 1) != 0;
  return 0;
}

const luaL_Reg kContainers[] = {
    {"window", Window},       {"child", Child},     {"group", Group},         {"id", Id},
    {"tree", Tree},           {"collapsing", Collapsing}, {"tabs", Tabs},     {"tab", Tab},
    {"table", Table},         {"nextRow", NextRow}, {"nextColumn", NextColumn}, {"popup", Popup},
    {"openPopup", OpenPopup}, {"closePopup", ClosePopup}, {nullptr, nullptr},
};

}  // namespace

void CheckUi(lua_State* L) {
  CheckImGuiFrame(L);
  if (uiDepth <= 0) luaL_error(L, "ui widgets go inside ui.window(title, function() ... end) or a ui.panel");
}

void RegisterUi(lua_State* L) {
  lua_createtable(L, 0, 52);
  luaL_setfuncs(L, kContainers, 0);
  luaL_setfuncs(L, kUiWidgets, 0);
  lua_pushcfunction(L, DrawScreen);
  lua_setfield(L, -2, "screen");
  lua_pushcfunction(L, MenuOpen);
  lua_setfield(L, -2, "menuOpen");
  lua_pushcfunction(L, UiToast);
  lua_setfield(L, -2, "toast");
  lua_pushcfunction(L, UiImage);
  lua_setfield(L, -2, "image");
  RegisterLibrary(L, "ui");
  // The draw library beside it, its overlay functions wrapped for the
  // game's interface.
  PushOverlayDrawTable(L);
  AddGameUiDraw(L);
  RegisterLibrary(L, "draw");
}

void RegisterPanels(lua_State* L, int mod) {
  PushModClosure(L, Panel, mod);
  lua_setfield(L, -2, "panel");
  PushModClosure(L, RemovePanel, mod);
  lua_setfield(L, -2, "removePanel");
  PushModClosure(L, Cursor, mod);
  lua_setfield(L, -2, "cursor");
}

void RunPanels() {
  lua_State* L = state;
  if (!L || !InImGuiFrame()) return;
  // The walk goes through the list as it stood; each panel is looked up
  // again before its turn, so one removed meanwhile is left out and a
  // released reference is never called.
  struct Entry {
    int mod;
    std::string title;
  };
  std::vector<Entry> walk;
  walk.reserve(panels.size());
  for (const UiPanel& panel : panels) walk.push_back({panel.mod, panel.title});
  for (const Entry& entry : walk) {
    if (FindPanel(entry.mod, entry.title.data(), entry.title.size()) < 0) continue;
    const std::string label = PanelLabel(entry.title, entry.mod);
    if (!ImGui::BeginTabItem(label.c_str(), nullptr, ImGuiTabItemFlags_None)) continue;
    const int index = FindPanel(entry.mod, entry.title.data(), entry.title.size());
    const int ref = index >= 0 ? panels[static_cast<std::size_t>(index)].functionRef : -2;
    bool ok = true;
    if (index >= 0) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      ++uiDepth;
      ImGui::PushID(ref);
      ok = FrameCall(L, 0, 0, entry.mod, "a ui.panel");
      ImGui::PopID();
      --uiDepth;
    }
    ImGui::EndTabItem();
    // The record as it stands after the call, if it is still this one.
    const int after = FindPanel(entry.mod, entry.title.data(), entry.title.size());
    if (index < 0 || after < 0 || panels[static_cast<std::size_t>(after)].functionRef != ref) continue;
    UiPanel& panel = panels[static_cast<std::size_t>(after)];
    if (ok) {
      panel.failures = 0;
    } else if (++panel.failures >= 20) {
      Log(entry.mod, "its ui.panel \"" + entry.title + "\" failed 20 times in a row and was removed", true);
      RemovePanelAt(after);
    }
  }
}

}  // namespace Scripts
