#pragma once
// Knobs of the script data layer's stand-in, for the tests of its callers
// until the data layer is built: the map-load count, the live-write flag,
// and a look at the journal's keys.

#include <string>
#include <vector>

namespace interim {

// What Data::MapLoadCount answers (the game raises it at each map load).
extern int g_mapLoadCount;
// What Data::OverlaysEnabled answers.
extern bool g_overlaysEnabled;
// The journal's keys in entry order.
std::vector<std::string> JournalKeys();

}  // namespace interim
