// Stand-in for the content rules until they are built: no mod content, so
// loading the rules adds nothing to the balance table.
#include "Port/Content/Content.h"

namespace Content {

void EnsureLoaded() {}

}  // namespace Content
