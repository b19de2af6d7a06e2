#pragma once
// The population rules' hooks into the hunt, and their zones as the
// scripts see them.

namespace world3 {

void OnHuntStart();
void OnNewGame();
void OnNewGamePlacement();
void OnFrame();
void OnFrameAfterAI();
// A planned group of creatures; the hook may change type and count. True
// when the group is cancelled.
bool OnSpawnPlanned(int* type, bool nearPlayer, int* count);

// Whether the species counts as a predator; false outside 0 to 255.
bool IsPredatorSpecies(int type);

// An area of the map that groups and populations refer to.
class Zone {
 public:
  // The smallest box around the zone on the ground plane.
  void GetBounds(float& minX, float& minZ, float& maxX, float& maxZ) const;
  void GetCentre(float& x, float& z) const;
};

// The zone of the id, or null when none has it.
Zone* FindZone(int id);
// True when a zone of the id was removed.
bool RemoveZone(int id);

}  // namespace world3
