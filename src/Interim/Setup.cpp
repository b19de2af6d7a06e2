// Stand-in for the setup screen until it is built: it shows nothing and
// reports that the user closed it.
#include "Port/Setup.h"

namespace Port {

int RunSetup(const SetupRequest&) { return -1; }

}  // namespace Port
