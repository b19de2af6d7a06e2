// Stand-in for the mod manager until it is built: no mod supplies files.
#include "Port/Mods.h"

namespace Port {

void BuildModFileOverrides(FileIndex& /*index*/) {}

}  // namespace Port
