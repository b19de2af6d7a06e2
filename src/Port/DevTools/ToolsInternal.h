#pragma once
// What the developer tools' files share beyond their interface.

namespace devworld {

// The body is the drop ship's: it carries it or has it queued.
bool IsDropShipBody(int index);
// A hunt runs outside the trophy room; else false with the line
// "devworld: OPERATION: not in a hunt".
bool InHunt(const char* operation);
// The slot count shrinks past freed slots at its end, their rows back to
// the defaults; the synced row count follows.
void TrimRemovedSlots();
// A number scripts may set: false with the line "devworld: WHAT: VALUE is
// not a usable number" for one that is not finite.
bool IsUsableNumber(const char* what, float value);
// Under attack this frame by creatures of at least 0.6 of its body weight.
bool IsOverwhelmed(int index);
// One frame of the player's steering of the possessed creature.
void StepPossessed(int index);

}  // namespace devworld
