// Stand-in for the mod manager until it is built: no mod supplies files,
// and the Mods window and the mod menu's tabs only say so. The main
// screen's MODS button opens that window.
#include <imgui.h>

#include "Game/GUIControls.h"
#include "Port/Mods/Mods.h"
#include "Port/Overlay/Overlay.h"

namespace Port {

namespace {
int g_modsButton = -1;
}  // namespace

void BuildModFileOverrides(FileIndex& /*index*/) {}

void RescanMods() {}

void DrawModsTabs() {}

void DrawModsWindow() {
  ImGui::TextUnformatted("No mods.");
  if (ImGui::Button("Close")) SetModsWindowOpen(false);
}

void ResetModsWindowStatus() {}

void AddModsButton(float x, float y, const char* sprite) {
  const Math::Vector2 at{x, y}, offset{0, 11};
  GUIControlManager::GetInstance()->AddControl(g_modsButton, 0, 1, GUIControlKind_Button, &at, nullptr, 4, sprite,
                                               nullptr, "MODS", "lith18", &offset, 1000);
}

int ModsButtonId() { return g_modsButton; }

bool IsModsButtonPressed() { return g_modsButton >= 0 && GUIControlManager::GetInstance()->IsClicked(g_modsButton); }

void OpenModsWindow() {
  RescanMods();
  ResetModsWindowStatus();
  SetModsWindowOpen(true);
}

}  // namespace Port
