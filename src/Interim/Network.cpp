// Stand-in for the test driver's net event log until it is built: it has
// nothing to write.
#include "Port/TestDriver/TestScript.h"

void TestScript::LogNetEvents(std::uint32_t) {}
