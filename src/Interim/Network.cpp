// Stand-in for multiplayer until it is built: there is never a session.
#include "Port/Net.h"

namespace Net {

void Poll() {}
void Tick() {}
void Shutdown() {}

}  // namespace Net
