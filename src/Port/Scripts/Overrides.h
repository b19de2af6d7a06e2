#pragma once
// The scripts' overrides of creature values.

namespace Overrides {

// Applies the scripts' per-species overrides to the type's record and
// notes the base values of the creature about to be added.
void ApplySpeciesOverrides(int type);
// The value held to the scripts' view-distance limit, when one is set.
float ClampViewDistance(float value);
// The distance fade's start held to the limit less the fade, when set.
float ClampDrawDistance(float value);

}  // namespace Overrides
