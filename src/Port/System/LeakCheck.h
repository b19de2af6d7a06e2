#pragma once
// Support for the leak checker of the sanitizer builds.

namespace Port {

// Mesa's GL driver keeps a few allocations until the process ends, and SDL
// unloads the driver at SDL_Quit; the leak checker then cannot name their
// module and its "dri" suppression misses them. In builds with the address
// sanitizer this keeps the loaded driver in memory until exit; otherwise it
// does nothing. Call it once a GL context exists.
void KeepGlDriverForLeakCheck();

}  // namespace Port
