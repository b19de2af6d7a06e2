#pragma once
// The brains of the second game's animals and the step the AI pass runs for
// each of its species, alive or dead.

struct Character;

// The ten animals of one brain shape, each driven by its profile row.
void BigfootBrain(Character* c);
void MammothBrain(Character* c);
void SmilodonBrain(Character* c);
void WildBoarBrain(Character* c);
void HyaenodonBrain(Character* c);
void RhinocerosBrain(Character* c);
void BrontoteriyBrain(Character* c);
void BearBrain(Character* c);
void DeerBrain(Character* c);
void WolfBrain(Character* c);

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

// The two large birds that leap at the hunter.
void TitanisBrain(Character* c);
void DiatrymaBrain(Character* c);

// The three that also swim and kill in deep water.
void DoedicurusBrain(Character* c);
void IndricothereBrain(Character* c);
void AndrewsarchusBrain(Character* c);

// The two ambient animals, and their gates by the camera distance.
void PigBrain(Character* c);
void ArchaeopteryxBrain(Character* c);
void PigBrainGate(Character* c);
void ArchaeopteryxBrainGate(Character* c);

// What the AI pass runs for a creature of a second-game brain type.
struct RimefallBrainStep {
  int brainType;
  void (*alive)(Character*);
  float cameraGate;  // the alive brain runs only this near the camera; 0 always
  bool flyer;        // dies by falling from the sky
  int sleepPhase, deathPhase;  // of the walker's death
  bool deadOrAlive;  // the hunter's body: its brain runs alive or not
};

// The step of a brain type, null when the type has none.
const RimefallBrainStep* RimefallBrainStepOf(int brainType);
// Runs the living brain or the death step of the brain type; false when the
// type has no step (nothing ran).
bool RunRimefallBrainStep(Character* c, int brainType);
