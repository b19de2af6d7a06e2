// A headless hunt for the fuzz targets that run the creature AI: the
// sample package's species loaded on flat ground, the hunter in the middle
// of the map looking north, a row of creatures in front of him.
#pragma once

#include "Game/Player.h"

namespace vkfuzz {

inline constexpr float kHuntMid = 131072;  // the middle of the map
inline constexpr int kHuntGround = 10;     // the flat ground's height level
// The species of the hunt; the dilophosaurus (35) is left for the
// run-time loading.
inline constexpr int kHuntSpecies[] = {7, 12, 16, 17, 19, 20, 21, 24};

// The hunter record the game points at during the hunt.
Player& HuntHunter();
// The sample package served, the balance and the hunt's species loaded,
// the ground flat, without objects; once a process.
void PrepareHeadlessHunt();
// No characters, the hunter whole in the middle of the map, the hunt
// stage, the clock at 60 frames a second, the seed 1, the developer
// tools at rest.
void ResetHeadlessHunt();
// A creature of each hunt species in a row in front of the hunter.
void SpawnHuntRow();

}  // namespace vkfuzz
