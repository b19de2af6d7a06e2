#pragma once
// The second game's brains: the profile rows of the ten animals that share
// one brain shape, and the camera gates of the two ambient animals. The
// brains themselves are declared with the others in Ai.h.

#include "Game/AI/Ai.h"

// How an alerted animal picks its walk target.
enum class ChargeRule {
  kAlwaysAtHim,          // on the hunter at any distance
  kAtHimWithin,          // on him within the charge distance, else away
  kAwayBeyond,           // away beyond the charge distance outside Survive mode, else on him
  kAwayBeyondOrUnchanged,  // Survive mode on him; else away beyond the distance, else the old target
  kChaseUntilFar,        // on him up to 11152, beyond it away with a second countdown of the fear
};

// How a calm animal chains its idles with walking.
enum class IdleChain {
  kWalkFirst,    // leaves walking one time in 32, leaves its exit idle at even odds
  kIdleFirst,    // every walk cycle is followed by an idle and every idle by a walk
  kAlternating,  // leaves an idle at even odds, walking one time in 32
};

struct AnimalBrainProfile {
  int type;
  int startPhase;
  int eatPhase;       // played once it has caught the hunter
  int bodyAnimation;  // the hunter's body's animation after that kill
  float reach;        // of the head point the hunter is measured from
  ChargeRule charge;
  float chargeDistance;
  bool fearRefresh;          // fear held at 8 while the hunter is within 6000
  bool calmsWhenFearEnds;
  bool deadHunterEndsAlert;
  bool proximityAlarm;       // alerts itself when the hunter comes within 1024
  bool weaveOnlyFar;         // the fleeing weave only beyond 3072 from the hunter
  float nearDistance;        // of the way-finding
  int stuckLimit;
  int detourBase, detourSpan;
  int idleCount;
  int idles[3];  // the pick: r < 0.33 the first, else r > 0.5 the second, else the third
  IdleChain chain;
  int firstIdle, exitIdle;   // of the walk-first chain
  bool pickBelowHalf;        // two idles: the first when r < 0.5, else when r > 0.5
  bool pickMayKeep;          // the third choice of the pick keeps the animation
  int syncLimit;
  float turnBase, turnGain;
  float runSpeed, walkSpeed;
  float leanWalk, leanOther, maxRoll;
};

// The row of a species type, null for a type without one.
const AnimalBrainProfile* AnimalBrainProfileOf(int type);
void RunAnimalBrain(Character* c, const AnimalBrainProfile& profile);

// The two ambient animals' brains, run only this near the camera.
void PigBrainGate(Character* c);
void ArchaeopteryxBrainGate(Character* c);
