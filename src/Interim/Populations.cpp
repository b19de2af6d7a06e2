// Stand-in for the population hooks until the population files, groups
// and registry are built: no population takes part, so no planned group is
// changed or cancelled.
#include "Port/World/World3.h"

namespace world3 {

void OnHuntStart() {}
void OnNewGame() {}
void OnNewGamePlacement() {}
void OnFrame() {}
void OnFrameAfterAI() {}
bool OnSpawnPlanned(int*, bool, int*) { return false; }

}  // namespace world3
