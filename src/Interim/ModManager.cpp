// Stand-in for the mod manager until it is built: no mod supplies files,
// and the Mods window and the mod menu's tabs only say so.
#include <imgui.h>

#include "Port/Mods/Mods.h"
#include "Port/Overlay/Overlay.h"

namespace Port {

void BuildModFileOverrides(FileIndex& /*index*/) {}

void RescanMods() {}

void DrawModsTabs() {}

void DrawModsWindow() {
  ImGui::TextUnformatted("No mods.");
  if (ImGui::Button("Close")) SetModsWindowOpen(false);
}

void ResetModsWindowStatus() {}

}  // namespace Port
