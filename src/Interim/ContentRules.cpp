// Stand-in for the parts of the content rules not built yet: the hunt
// menu's cells drawn from the pages and its page arrows.
#include "Port/Content/Content.h"

namespace Content {

// The hunt set-up draws the game's own grid.
void DrawHuntMenuButton() {}
bool DrawHuntMenuCell(int, float, float, float) { return false; }

}  // namespace Content
