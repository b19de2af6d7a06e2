// Stand-in for the parts of the content rules not built yet: the hunt
// menu's cells drawn from the pages, its page arrows, and the icons of
// added items.
#include "Port/Content/Content.h"

namespace Content {

const char* WeaponIcon(int) { return nullptr; }
const char* SpeciesIcon(int) { return nullptr; }

// The hunt set-up draws the game's own grid.
void RefreshHuntMenu() {}
void FillHuntMenu(int) {}
void DrawHuntMenuButton() {}
bool DrawHuntMenuCell(int, float, float, float) { return false; }

}  // namespace Content
