// The Controls window of the tool overlay: the key bindings with their two
// slots, capture of a new key or mouse button, clearing, conflicts and the
// reset to defaults. The overlay's event filter feeds the capture.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <string>
#include <vector>

#include "Port/Input/KeyBindings.h"
#include "Port/Overlay/Overlay.h"

namespace Port {
namespace {

constexpr ImVec4 kConflictColour(1.0f, 0.7f, 0.3f, 1.0f);

// The action that shoots and takes the picture is the hunt's one way to act
// on what is in front of the hunter; its last binding is not cleared by a
// right-click (a new key can still replace it).
bool MustStayBound(int action) { return action == kActionFire; }

// Clearing this slot would leave the action with no binding at all.
bool IsLastBinding(int action, int slot) { return GetBinding(action, 1 - slot) == 0; }

std::string ConflictList(const std::map<int, std::vector<int>>& byId, int action, int id) {
  std::string list;
  if (id == 0) return list;
  auto it = byId.find(id);
  if (it == byId.end()) return list;
  std::vector<int> seen;
  for (int other : it->second) {
    if (other == action || IsTrophyRoomAction(other) != IsTrophyRoomAction(action)) continue;
    if (std::find(seen.begin(), seen.end(), other) != seen.end()) continue;
    seen.push_back(other);
    if (!list.empty()) list += ", ";
    list += GetActionDescription(other);
  }
  return list;
}

void DrawBindingCell(const std::map<int, std::vector<int>>& byId, int action, int slot) {
  OverlayState& s = GetOverlayState();
  const int id = GetBinding(action, slot);
  std::string label;
  if (s.captureAction == action && s.captureSlot == slot) {
    label = "press a key ...";
  } else {
    label = GetBindingText(id);
    if (label.empty()) label = "-";
  }
  const std::string conflicts = ConflictList(byId, action, id);

  ImGui::PushID(action * 2 + slot);
  if (!conflicts.empty()) ImGui::PushStyleColor(ImGuiCol_Text, kConflictColour);
  if (ImGui::Button((label + "###binding").c_str(), ImVec2(-FLT_MIN, 0))) {
    s.captureAction = action;
    s.captureSlot = slot;
  }
  if (!conflicts.empty()) ImGui::PopStyleColor();
  if (ImGui::IsItemClicked(ImGuiMouseButton_Right) && !(MustStayBound(action) && IsLastBinding(action, slot))) {
    SetBinding(action, slot, 0);
  }
  if (!conflicts.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("Also bound to: %s", conflicts.c_str());
  ImGui::PopID();
}

}  // namespace

void DrawControlsWindow() {
  OverlayState& s = GetOverlayState();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (!s.controlsShown) {
    const float fontSize = ImGui::GetFontSize();
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(std::min(760.0f * fontSize / 16.0f, display.x * 0.9f), display.y * 0.82f),
                             ImGuiCond_Always);
  }
  s.controlsShown = true;
  if (!ImGui::Begin("Controls  (Esc closes)", &s.controlsOpen, ImGuiWindowFlags_NoCollapse)) {
    ImGui::End();
    return;
  }
  ImGui::TextWrapped(
      "Click a binding, then press a key or a mouse button (Esc cancels). Right-click a binding to clear it. "
      "Changes are saved at once.");

  std::map<int, std::vector<int>> byId;
  for (int action = 0; action < kActionCount; ++action) {
    for (int slot = 0; slot < 2; ++slot) {
      if (int id = GetBinding(action, slot)) byId[id].push_back(action);
    }
  }

  const ImGuiStyle& style = ImGui::GetStyle();
  const float tableHeight = ImGui::GetContentRegionAvail().y - (ImGui::GetFrameHeightWithSpacing() + style.ItemSpacing.y);
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersOuterH | ImGuiTableFlags_BordersInnerV |
                                ImGuiTableFlags_ScrollY;
  if (ImGui::BeginTable("bindings", 3, flags, ImVec2(0, tableHeight))) {
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthStretch, 1.4f);
    ImGui::TableSetupColumn("Key", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableSetupColumn("Second key", ImGuiTableColumnFlags_WidthStretch, 1.0f);
    ImGui::TableHeadersRow();
    for (int action = 0; action < kActionCount; ++action) {
      ImGui::TableNextRow();
      ImGui::TableSetColumnIndex(0);
      ImGui::TextUnformatted(GetActionDescription(action));
      for (int slot = 0; slot < 2; ++slot) {
        ImGui::TableSetColumnIndex(1 + slot);
        DrawBindingCell(byId, action, slot);
      }
    }
    ImGui::EndTable();
  }
  if (ImGui::Button("Reset to defaults")) ResetBindings();
  ImGui::SameLine();
  if (ImGui::Button("Close")) s.controlsOpen = false;
  ImGui::End();
}

}  // namespace Port
