#pragma once
// The population rules' hooks into the hunt, and their zones as the
// scripts see them.
#include "Port/World/Groups.h"
#include "Port/World/Populations.h"
#include "Port/World/Zones.h"

namespace world3 {

void OnHuntStart();
void OnNewGame();
void OnNewGamePlacement();
void OnFrame();
void OnFrameAfterAI();
// A planned group of creatures; the hook may change type and count. True
// when the group is cancelled.
bool OnSpawnPlanned(int* type, bool nearPlayer, int* count);

}  // namespace world3
