#pragma once
// The creature AI's toolkit: steering and movement over the terrain, the
// animation phases and the death steps, and the species brains that the AI
// pass runs. Everything works on one creature record and on the AI frame
// (AiFrame.h) that the pass or the script library filled for it.

#include "Core/Math.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"

// ---- steering and movement ----

// A heading brought into [0, 2 pi]: remainder(a - pi, 2 pi) + pi.
float WrapAngle(float a);
// The value moved toward the target by at most the step.
float Toward(float value, float target, float step);
// The length of the creature's animation of that phase, 0 for none.
float PhaseLength(const Character* c, int phase);

// True when a creature may not stand at the point; the point's y follows
// the ground there when it is free.
bool IsPlaceBlocked(Math::Vector3& probe, bool checkWater, bool checkObjects);
// The lighter test of one step of a move: map limits, water and slope.
bool IsStepBlocked(Math::Vector3& probe, bool checkWater);
// Of twenty 64-unit steps along tgalpha, how many are blocked.
int CountBlockedSteps(Character* c, bool checkWater, bool checkObjects);
// Keeps tgalpha when the way is clear, else tries 15 and 30 degrees to
// either side; when all are blocked tgalpha ends 330 degrees below where
// it was.
void LookForAWay(Character* c, bool checkWater, bool checkObjects);
// Aims tgalpha at the walk target (unless a detour runs), finds a free way
// and starts a detour after more than stuckLimit blocked frames.
void SelectWay(Character* c, float nearDistance, bool weave, float weaveFrequency, float weaveAmplitude,
               bool checkWater, int stuckLimit, int detourMin, int detourRange);
// Moves by (dx, dz) over the ground: the whole step, else three quarters,
// a quarter or nothing; a creature on a blocked spot moves half the step.
void MoveCharacter(Character* c, float dx, float dz, bool checkWater);
// Turns alpha towards tgalpha; kind chooses the turn-rate easing.
void RotateCharacter(Character* c, bool turn, int slowPhase, float base, float gain, float alarmFactor, int kind);
// Eases velocity towards the frame's speed, moves, tilts and leans the body.
void ThinkSpeed(Character* c, int slowPhase, float rollGainSlow, float rollGainOther, float rollLimit);
// Stands the creature on the ground with its pitch and target roll.
void TiltCharacter(Character* c, float pitchReach, float rollReach, float pitchLimit, float rollLimit);
// A new walk target within the radius that suits the species; tries 0 or
// less searches for a long while and then keeps the old target.
void SetNewTargetPlace(Character* c, float radius, int tries);
// A new walk target in water 200 to 400 deep.
void SetNewWaterTargetPlace(Character* c, float radius, int tries);
// A calm creature near its walk target gets a new one: 0, else 1.
int ExploreArea(Character* c, float radius);

// How many candidates an unlimited walk-target search draws before it gives
// up and keeps the creature's target.
constexpr int kUnlimitedTargetTries = 4096;

// ---- animation phases and death ----

// Takes whole lengths off an animation time until it lies below the length;
// true when at least one end was passed. A time many lengths past the end
// (a long frame, a stale clock) is brought down at once with the remainder
// of the division. An animation of no length (0, negative or no number)
// counts as ended once, from 0; a time of no number or an infinite one
// starts again at 0 and counts as an end. A time below 0 waits.
bool WrapAnimationTime(float& time, float length);
// The brains' animation clock: the blend clock, then fTime moves on by the
// frame's dt and wraps at the length of the phase, phaseEnded set when it
// passed the end.
void AdvanceAnimation(Character* c);
// The blend clock of the animation being left.
void AnimateCharacter(Character* c);
// After a brain chose its phase: the sound, the new animation's time and
// the blend from the phase the brain started in.
void ChangePhase(Character* c, bool sync, float soundChance);
// Kills the hunter when he is within reach of the creature's mouth.
void EatHunter(Character* c, bool setEatPhase, int newState, int eatPhase, int bodyAnimation);
// The death animation of a walker, then sleep (tranquilizer) or stillness.
void AnimateDeath(Character* c, int sleepPhase, int deathPhase);
// The tyrannosaur's death, animation 8.
void AnimateTRexDeath(Character* c);
// The first dead frame of a flyer: the fall starts.
void StartFlyerFall(Character* c);
// A dead flyer's fall (phase 2) and landing (phase 3).
void AnimateFlyerFall(Character* c);
// One blood decal on the ground beside the creature.
void DropBlood(Character* c);
// The hunter's body after his death.
void HunterBodyBrain(Character* c);

// ---- prey brains (first game) ----

void StegosaurusBrain(Character* c);
void AmargasaurusBrain(Character* c);
void AnkylosaurusBrain(Character* c);
void ParasaurolophusBrain(Character* c);
void PachycephalosaurusBrain(Character* c);

// ---- the other species' brains that the AI pass runs ----

// First game: ambient, flyers and giants.
void MoschopsBrain(Character* c);
void GallimimusBrain(Character* c);
void DimetrodonBrain(Character* c);
void PterosaurBrain(Character* c);
void BrachiosaurusBrain(Character* c);
// First game: predators and defending herbivores.
void AllosaurusBrain(Character* c);
void VelociraptorBrain(Character* c);
void SpinosaurusBrain(Character* c);
void TroodonBrain(Character* c);
void CeratosaurusBrain(Character* c);
void UtahraptorBrain(Character* c);
void CarnotaurusBrain(Character* c);
void TRexBrain(Character* c);
void GigantoraptorBrain(Character* c);
void OviraptorBrain(Character* c);
void CoelophysisBrain(Character* c);
void ChasmosaurusBrain(Character* c);
void IguanodonBrain(Character* c);
// Second game.
void PigBrain(Character* c);
void ArchaeopteryxBrain(Character* c);
void BrontoteriyBrain(Character* c);
void WildBoarBrain(Character* c);
void WolfBrain(Character* c);
void RhinocerosBrain(Character* c);
void DeerBrain(Character* c);
void SmilodonBrain(Character* c);
void MammothBrain(Character* c);
void BearBrain(Character* c);
void HyaenodonBrain(Character* c);
void BigfootBrain(Character* c);
void DiatrymaBrain(Character* c);
void TitanisBrain(Character* c);
void IndricothereBrain(Character* c);
void DoedicurusBrain(Character* c);
void AndrewsarchusBrain(Character* c);

// ---- the ambient, flyer and giant brains behind their camera gates (first game) ----

// Beyond these distances from the camera the brains are not run.
constexpr float kAmbientGateDistance = 20428.8f;
constexpr float kFlyerGateDistance = 24320;
constexpr float kGiantGateDistance = 23347.201f;

// Each runs its brain only within its distance, and nothing at all happens
// to a creature beyond it; the giant's also starts a new creature (negative
// phase) in its first standing animation.
void MoschopsNearCamera(Character* c);
void GallimimusNearCamera(Character* c);
void DimetrodonNearCamera(Character* c);
void PterosaurNearCamera(Character* c);
void BrachiosaurusNearCamera(Character* c);

// ---- the AI pass ----

// One brain step of a creature by brain type: its brain while it lives (the
// ambient and flyer brains only within their camera distance), its death
// step once it is dead. A brain type of no species does nothing.
void RunBrainStep(Character* c, int brainType);
// One step of a living creature's species brain (the ambient, flyer and
// giant ones behind their camera gates), without the hunter body's and the
// death steps; false for a brain type of no species.
bool RunSpeciesBrain(Character* c, int brainType);
