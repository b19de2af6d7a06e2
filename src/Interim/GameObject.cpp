// Stand-in for the hunt pause until the game object is built: no hunt runs,
// so the game menu is never open.
#include "Port/HuntPause.h"

namespace Port {

bool ResumeHunt() { return false; }

}  // namespace Port
