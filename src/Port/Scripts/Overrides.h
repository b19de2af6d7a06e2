#pragma once
// The scripts' overrides of the world that the game object reads.

namespace Overrides {

// min(limit, value) when a script set a view-distance limit, else value.
float ClampViewDistance(float value);
// A boolean world override by name, e.g. "world.wind.locked".
bool Flag(const char* name);
// The scripts' forced time of day for every map but "trophy", else timeOfDay.
int ForcedTimeOfDay(const char* mapName, int timeOfDay);

}  // namespace Overrides
