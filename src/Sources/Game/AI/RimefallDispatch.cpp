// The second game's table of what the AI pass runs for each brain type: the
// living brain (behind its camera gate for the ambient animals) or the
// death step.
#include "Game/AI/RimefallBrains.h"
#include "Game/AI/RimefallBrainKit.h"

namespace {

// clang-format off
const RimefallBrainStep kSteps[] = {
  {6,   HunterBodyBrain,    0,        false, 0, 0, true},
  {40,  HunterBodyBrain,    0,        false, 0, 0, true},
  {107, PigBrain,           20428.8f, false, 6, 5, false},
  {108, ArchaeopteryxBrain, 24320,    true,  0, 0, false},
  {116, BrontoteriyBrain,   0,        false, 6, 5, false},
  {117, WildBoarBrain,      0,        false, 6, 5, false},
  {118, WolfBrain,          0,        false, 6, 5, false},
  {119, RhinocerosBrain,    0,        false, 6, 5, false},
  {120, DiatrymaBrain,      0,        false, 7, 6, false},
  {121, DeerBrain,          0,        false, 5, 4, false},
  {122, SmilodonBrain,      0,        false, 6, 5, false},
  {123, MammothBrain,       0,        false, 5, 4, false},
  {124, BearBrain,          0,        false, 6, 5, false},
  {125, IndricothereBrain,  0,        false, 6, 5, false},
  {126, HyaenodonBrain,     0,        false, 5, 4, false},
  {127, BigfootBrain,       0,        false, 6, 5, false},
  {128, DoedicurusBrain,    0,        false, 5, 4, false},
  {129, AndrewsarchusBrain, 0,        false, 5, 4, false},
  {130, TitanisBrain,       0,        false, 5, 4, false},
};
// clang-format on

// A flyer's first dead frame: it blends into its fall with no vertical
// speed yet (kept in the turn rate from now on).
void StartFlyerFall(Character* c) {
  c->prevPhase = c->phase;
  c->prevPFTime = c->fTime;
  c->ppMorph = 0;
  c->phase = 2;
  c->fTime = 0;
  c->turnRate = 0;
  CharactersManager::GetInstance()->PlayAnimationSound(c);
}

}  // namespace

const RimefallBrainStep* RimefallBrainStepOf(int brainType) {
  for (const RimefallBrainStep& s : kSteps)
    if (s.brainType == brainType) return &s;
  return nullptr;
}

bool RunRimefallBrainStep(Character* c, int brainType) {
  const RimefallBrainStep* s = RimefallBrainStepOf(brainType);
  if (s == nullptr) return false;
  if (s->deadOrAlive || c->health > 0) {
    if (s->cameraGate <= 0 || c->cameraDistance <= s->cameraGate) s->alive(c);
  } else if (!s->flyer) {
    AnimateDeath(c, s->sleepPhase, s->deathPhase);
  } else if (c->phase == 2 || c->phase == 3) {
    AnimateFlyerFall(c);
  } else {
    StartFlyerFall(c);
  }
  return true;
}
