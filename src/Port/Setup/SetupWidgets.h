#pragma once
// The setup screen's look and building blocks on Dear ImGui: style and
// palette, fonts, status lines with drawn icons, the wide button, the drop
// zone, the check card and the file dialog's completion handler.

#include <imgui.h>

#include "Port/Setup/SetupState.h"

namespace Port {

namespace SetupPalette {
inline constexpr ImVec4 kAccentRed{0.78f, 0.16f, 0.12f, 1.0f};
inline constexpr ImVec4 kText{0.93f, 0.90f, 0.84f, 1.0f};
inline constexpr ImVec4 kAmber{0.96f, 0.72f, 0.26f, 1.0f};
inline constexpr ImVec4 kSalmon{1.0f, 0.55f, 0.45f, 1.0f};
inline constexpr ImVec4 kGreen{0.40f, 0.80f, 0.42f, 1.0f};
inline constexpr ImVec4 kMutedGrey{0.62f, 0.58f, 0.52f, 1.0f};
}  // namespace SetupPalette

// The screen's fonts; any may be null.
struct SetupFonts {
  ImFont* body = nullptr;
  ImFont* title = nullptr;
  ImFont* heading = nullptr;
};

void ApplySetupStyle(float scale);
// Clears the atlas and loads body, title and heading for the scale and
// pixel density.
SetupFonts LoadSetupFonts(ImGuiIO& io, float scale, float density);
// The first usable system font file of the regular (or bold) list, or null.
ImFont* LoadSystemFont(ImGuiIO& io, float pixelSize, float density, bool bold);

// kind: 0 ok, 1 warning, anything else error.
void DrawStatusLine(int kind, const char* text);
bool WideButton(const char* label);
// Draws the drop area over the rest of the content region; true when clicked.
bool DrawDropZone(bool dragging, ImFont* labelFont, const char* label);
void DrawCheckCard(const SetupInternal::SetupItem& item);

// SDL_ShowOpenFileDialog's completion handler; userData comes from
// SetupInternal::NewDialogUserData and is released here.
void OnFileDialogDone(void* userData, const char* const* fileList, int filter);

}  // namespace Port
