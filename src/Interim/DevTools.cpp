// Stand-in for the developer creature tools until they are built: nothing
// is ever possessed.
#include "Port/DevWorld.h"

namespace devworld {

int GetPossessedCharacter() { return -1; }
void RequestPossessedAttack() {}
void SetPossessionInput(bool, bool, bool, bool, bool, bool) {}

}  // namespace devworld
