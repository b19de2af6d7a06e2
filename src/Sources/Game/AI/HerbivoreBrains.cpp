// The first game's two herbivores that fight back. The Iguanodon runs from a
// distant hunter while it is unhurt and otherwise makes for him, charges
// from close range and kills him on contact. The Chasmosaurus runs from a
// distant hunter and makes for a near one; it kills on contact even when
// calm, and it never goes into water.
#include <cmath>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"

namespace {

using Math::kPi;
// The bit of Character::flags that marks a swimming creature; in this file only IguanodonBrain
// sets it.
constexpr std::int32_t kSwimming = 0x10000;

// Every repeat of a target step follows a new walk target; a search that
// keeps the old target would repeat for ever, so the passes are counted.
constexpr int kMaxTargetPasses = 8;

// |a - b| folded into 0..pi.
float Gap(float a, float b) {
  // Valid for two headings within 0..2 pi: for 0.1 and 6.2 the difference of 6.1 folds to about
  // 0.18.
  const float d = std::fabs(a - b);
  return d > kPi ? 2 * kPi - d : d;
}

bool Swims(const Character* c) { return (c->flags & kSwimming) != 0; }

// The way to the hunter is measured from a point headReach times scale ahead of the body, along
// the look direction of the previous step. With a reach of 300 and scale 1, a hunter 500 straight
// ahead counts as 200 away.
void ComputeVectors(Character* c, const Player& hunter, float headReach) {
  AiFrame& f = CurrentAiFrame();
  f.target = {c->tgx, 0, c->tgz};
  f.toTarget = {c->tgx - c->pos.x, 0, c->tgz - c->pos.z};
  f.targetDist = std::hypot(f.toTarget.x, f.toTarget.z);
  const float reach = headReach * c->scale;
  f.toHunter = {hunter.x - c->pos.x - reach * c->lookx, 0, hunter.z - c->pos.z - reach * c->lookz};
  f.hunterDist = std::hypot(f.toHunter.x, f.toHunter.z);
}

// Needs the hunter vector ComputeVectors left in the frame. The target lies 2048 units off on the
// far side from the hunter: at a distance of 4096, k is 0.5. Clearing targetTime stops the AI pass
// from replacing the target as stale.
void RunAwayFromHunter(Character* c) {
  const AiFrame& f = CurrentAiFrame();
  c->targetTime = 0;
  const float k = 2048 / (f.hunterDist + 1.1920929e-7f);
  c->tgx = c->pos.x - f.toHunter.x * k;
  c->tgz = c->pos.z - f.toHunter.z * k;
}

void MakeForHunter(Character* c, const Player& hunter) {
  c->tgx = hunter.x;
  c->tgz = hunter.z;
  c->targetTime = 0;
}

// The Iguanodon's pick among walk and idles; false when no pick took.
bool PickIguanodonIdle(Character* c) {
  // Each comparison draws a new number, so the chances compound: about 60 percent walk, 9.5 phase
  // 2, 12 phase 3, 5.5 phase 4 and 4 phase 10. In the remaining 9 percent the phase is left as it
  // was.
  if (Random_Unit() > 0.4f) c->phase = 0;
  else if (Random_Unit() > 0.28f && Random_Unit() < 0.33f) c->phase = 2;
  else if (Random_Unit() > 0.6f) c->phase = 3;
  else if (Random_Unit() > 0.5f && Random_Unit() < 0.6f) c->phase = 4;
  else if (Random_Unit() > 0.7f) c->phase = 10;
  else return false;
  return true;
}

// Picks the phase after AdvanceAnimation has set phaseEnded and the brain has set the swimming
// bit, as it reads both. The kill, phase 7, is left alone.
void ChooseIguanodonPhase(Character* c) {
  AiFrame& f = CurrentAiFrame();
  const int p = c->phase;
  if (p == 7) return;
  bool keepGoing = false;  // exit B: a run that ends on dry land
  if (f.phaseEnded) {
    // A finished charge turns into a run while the animal is alarmed; a calm one mostly goes back
    // to walking or idling.
    if (f.startPhase == 9) {
      if (c->state != 0) {
        c->phase = 1;
        keepGoing = true;
      } else if (Random_Unit() * 128 > 110) {
        c->phase = Random_Unit() < 0.5f ? 2 : 3;
      } else {
        c->phase = 0;
        keepGoing = !PickIguanodonIdle(c);
      }
    } else if (p == 9) {
    } else if (p == 0 || p == 2 || p == 3 || p == 4 || p == 10) {
      keepGoing = !PickIguanodonIdle(c);
    } else {
      keepGoing = true;
    }
  } else {
    keepGoing = p != 9;
  }
  // Swimming overrides the choice above, even a charge. When a swimmer reaches dry land it leaves
  // the water running and calm.
  if (Swims(c)) {
    c->phase = 8;
  } else if (keepGoing && c->phase == 8) {
    c->phase = 1;
    f.phaseEnded = true;
    c->state = 0;
  }
}

}  // namespace

// The phases are 0 walk, 1 run, 7 kill, 8 swim and 9 charge, with 2, 3, 4 and 10 as idles. The
// loop settles state and target, then come heading, animation, turn and movement, each using what
// the one before left in the frame.
void IguanodonBrain(Character* c) {
  AiFrame& f = CurrentAiFrame();
  const Player* hunterRecord = Game::GetInstance()->player;
  if (hunterRecord == nullptr) return;
  const Player& hunter = *hunterRecord;
  const Terrain& terrain = *Terrain::GetInstance();

  if (c->phase < 0) c->phase = 2;
  f.phaseEnded = false;
  f.startPhase = c->phase;
  f.startTime = c->fTime;
  if (c->afraid != 0) c->afraid = c->afraid - f.dt > 0 ? c->afraid - f.dt : 0;
  if (c->state == 2) {
    if (c->phase != 9) f.phaseEnded = true;
    c->state = 1;
    c->phase = 1;
  }

  for (int pass = 0; pass < kMaxTargetPasses; ++pass) {
    ComputeVectors(c, hunter, 0);
    const float depth = terrain.GetWaterLevel(c->pos.x, c->pos.z, 0) - terrain.GetHeight(c->pos.x, c->pos.z);
    // At scale 1 the animal swims in water deeper than 120. On land the whole flags word is
    // cleared, not just this bit.
    c->flags = depth > 120 * c->scale ? c->flags | kSwimming : 0;

    // Once the kill animation runs, neither target nor state is chosen again.
    if (c->phase == 7) break;
    const bool hunterAlive = hunter.health > 0;
    if (!hunterAlive) c->state = 0;

    if (c->state != 0) {
      // A hunter within 6000 keeps the fear at 8 seconds; it can run out only beyond that, and
      // then the animal calms down and looks for a new place.
      if (f.hunterDist < 6000) {
        c->afraid = 8;
      } else if (c->afraid == 0) {
        c->state = 0;
        SetNewTargetPlace(c, 8048, 0);
        continue;
      }
      // Bleed raises bloodTimer while the animal bleeds, so a value of 1 or more sends a wounded
      // one at the hunter even from afar.
      if (f.hunterDist > 2560 && c->bloodTimer < 1) {
        RunAwayFromHunter(c);
        // Fear has already been lowered once in this step, so an unhurt animal running away loses
        // it twice as fast: beyond 6000 the 8 seconds last about four.
        c->afraid -= f.dt;
      } else if (!hunter.observer) {
        MakeForHunter(c, hunter);
      }
      const float facing = Gap(c->alpha, CharactersManager::AngleOfVector(f.toHunter.x, f.toHunter.z));
      // A charge needs dry land, a hunter between 50 and 1000 units away at scale 1, and a heading
      // within 0.2 radians of him, about 11 degrees. The aim has to be that close because phase 9
      // does not turn.
      if (!Swims(c) && c->phase != 8 && !hunter.observer && f.hunterDist > 50 * c->scale &&
          f.hunterDist < 1000 * c->scale && facing < 0.2f)
        c->phase = 9;
      // The height test lets the hunter stand from 136 below to 376 above the animal's position.
      if (!hunter.observer && f.hunterDist < 350 && std::fabs(hunter.y - c->pos.y - 120) < 256) {
        // A swimmer kills too, but keeps its swimming animation and its speed.
        if (!Swims(c)) {
          c->state = 1;
          c->phase = 7;
          c->velocity *= 0.125f;
        }
        KillPlayer(f.current, 0);
      }
      if (c->state != 0) break;
    }

    if (hunter.observer) break;
    c->afraid = 0;
    // A freshly alerted Iguanodon beside a dead hunter would start its
    // charge, find him dead, calm down and start it again: only a living
    // hunter is charged.
    if (hunterAlive && f.hunterDist < 624 && !Swims(c) && f.phaseEnded && c->phase != 9) {
      c->state = 1;
      c->phase = 1;
      c->afraid = 6 + 8 * Random_Unit();
      continue;
    }
    if (f.targetDist < 456) {
      SetNewTargetPlace(c, 8048, 0);
      continue;
    }
    break;
  }

  // A near hunter cancels the detour, so that the heading follows the target again at once.
  if (f.hunterDist < 2048) c->noFind = 0;
  if (c->noFind > 0) {
    --c->noFind;
  } else {
    c->tgalpha = CharactersManager::MeanAngle(CharactersManager::AngleOfVector(f.toTarget.x, f.toTarget.z), c->alpha);
    // While fear lasts the heading swings up to 0.333 radians, about 19 degrees, to either side,
    // which makes the path weave. The sum can leave 0..2 pi and must be wrapped.
    if (c->afraid > 0) c->tgalpha = WrapAngle(c->tgalpha + 0.333f * std::sin(g_gameTime));
  }
  LookForAWay(c, false, true);
  if (c->stuck > 12) {
    c->stuck = 0;
    c->noFind = 32 + static_cast<int>(60 * Random_Unit());
  }
  c->tgalpha = WrapAngle(c->tgalpha);

  AdvanceAnimation(c);
  ChooseIguanodonPhase(c);
  ChangePhase(c, c->phase <= 3 && f.startPhase <= 3, 0);

  f.yawDiff = std::fabs(c->tgalpha - c->alpha);
  f.yawGap = f.yawDiff > kPi ? 2 * kPi - f.yawDiff : f.yawDiff;
  const int p = c->phase;
  // The idles, the kill and the charge keep their heading; a charge therefore runs straight on
  // even when the hunter steps aside.
  if (!(p == 2 || p == 3 || p == 4 || p == 7 || p == 9 || p == 10)) {
    // The turn towards a greater heading is far weaker than the other way.
    float demand = 0;
    // For a gap of 1 the demand is 0.7 one way and -1.8 the other, before the changes for fear,
    // the short way round, and walking or swimming.
    if (f.yawGap > 0.02f) demand = c->tgalpha > c->alpha ? 0.6f + 0.1f * f.yawGap : -(0.6f + 1.2f * f.yawGap);
    if (c->afraid != 0) demand *= 2.5f;
    if (f.yawDiff > kPi) demand = -demand;
    if (Swims(c) || p == 0) demand *= 0.71428573f;
    f.turnDemand = demand;
    c->turnRate = Toward(c->turnRate, demand, (c->afraid != 0 ? 0.00625f : 0.0055555557f) * f.frameMs);
    f.turnStep = c->turnRate * f.frameMs / 1024;
    c->alpha = std::fabs(f.turnStep) > f.yawGap ? c->tgalpha : c->alpha + f.turnStep;
    c->alpha = WrapAngle(c->alpha);
  }
  c->lookx = std::cos(c->alpha);
  c->lookz = std::sin(c->alpha);

  float speed = p == 1 ? 0.7f : p == 0 ? 0.08f : p == 8 ? 0.3f : 0;
  if (f.yawGap > kPi / 2) speed *= 2 - 2 * f.yawGap / kPi;
  f.speed = speed;
  c->velocity = Toward(c->velocity, speed, 0.002f * f.frameMs);
  // The charge sets its speed directly, past the easing above. Afterwards the easing takes over
  // from 1.1 and needs about 200 ms to come down to the run's 0.7.
  if (p == 9) c->velocity = 1.1f;
  // Velocity is kept without the scale here and multiplied only in the step, whereas
  // ChasmosaurusBrain has the scale in the velocity itself.
  const float step = c->velocity * f.frameMs * c->scale;
  MoveCharacter(c, c->lookx * step, c->lookz * step, false);

  float rollBase = 0;
  if (Swims(c)) {
    // Must follow MoveCharacter, which moves over the ground: the swimmer's height is set from the
    // water level instead, 200 below it at scale 1, and its pitch halves with each step.
    c->pos.y = terrain.GetWaterLevel(c->pos.x, c->pos.z, 0) - 200 * c->scale;
    c->beta *= 0.5f;
  } else {
    TiltCharacter(c, 160, 160, 0.5f, 0.3f);
    rollBase = c->targetRoll;
  }
  if (p == 9) c->targetRoll = 0;
  else c->targetRoll = rollBase + c->turnRate * (p == 0 ? 0.11111111f : 0.16666667f);
  c->gamma = Toward(c->gamma, c->targetRoll, 0.00061576354f * f.frameMs);
}

// The phases are 0 run, 1 walk and 2 to 4 idle. The order of work is that of IguanodonBrain,
// without charge, swimming or a kill animation.
void ChasmosaurusBrain(Character* c) {
  AiFrame& f = CurrentAiFrame();
  const Player* hunterRecord = Game::GetInstance()->player;
  if (hunterRecord == nullptr) return;
  const Player& hunter = *hunterRecord;

  if (c->phase < 0) c->phase = 2;
  f.phaseEnded = false;
  f.startPhase = c->phase;
  f.startTime = c->fTime;
  if (c->afraid != 0) c->afraid = c->afraid - f.dt > 0 ? c->afraid - f.dt : 0;
  if (c->state == 2) {
    c->state = 1;
    f.phaseEnded = true;
  }

  for (int pass = 0; pass < kMaxTargetPasses; ++pass) {
    // The head point lies 300 units ahead at scale 1, so the distances below, the kill reach
    // included, count from there and not from the body.
    ComputeVectors(c, hunter, 300);
    if (c->state != 0) {
      if (f.hunterDist < 6000) {
        c->afraid = 8;
      } else if (c->afraid == 0) {
        c->state = 0;
        SetNewTargetPlace(c, 8048, 0);
        continue;
      }
      // In survival mode the animal comes from any distance and even for an observer. Otherwise it
      // flees beyond 4096 and approaches within that, and an observer nearby leaves its target
      // unchanged.
      if (g_survivalMode) MakeForHunter(c, hunter);
      else if (f.hunterDist > 4096) RunAwayFromHunter(c);
      else if (!hunter.observer) MakeForHunter(c, hunter);
    }
    // This test stands outside the alarmed branch, which is why a calm animal kills as well. After
    // the kill the state is 0, so the same pass goes on to the calm part and may pick a new place.
    if (hunter.health > 0 && !hunter.observer && f.hunterDist < 300 && std::fabs(hunter.y - c->pos.y - 160) < 256) {
      c->state = 0;
      KillPlayer(f.current, 0);
    }
    if (c->state != 0) break;
    c->afraid = 0;
    if (f.targetDist < 456) {
      SetNewTargetPlace(c, 8048, 0);
      continue;
    }
    break;
  }

  if (c->noFind > 0) {
    --c->noFind;
  } else {
    c->tgalpha = CharactersManager::MeanAngle(CharactersManager::AngleOfVector(f.toTarget.x, f.toTarget.z), c->alpha);
    if (c->afraid > 0) c->tgalpha = WrapAngle(c->tgalpha + 0.333f * std::sin(g_gameTime));
  }
  LookForAWay(c, true, true);
  if (c->stuck > 8) {
    c->stuck = 0;
    c->noFind = 48 + static_cast<int>(80 * Random_Unit());
  }
  c->tgalpha = WrapAngle(c->tgalpha);

  AdvanceAnimation(c);

  if (f.phaseEnded) {
    // An animal that was moving starts an idle with a chance of 4 in 128 and otherwise walks on.
    const auto fromWalk = [c] { c->phase = 128 * Random_Unit() > 124 ? 2 : 1; };
    const bool idle = c->phase == 2 || c->phase == 3 || c->phase == 4;
    if (c->state != 0) {
      c->phase = c->afraid != 0 ? 0 : 1;
    } else if (!idle) {
      // Only phase 4 can lead back to the walk, tried in half of its endings. Phases 2 and 3 are
      // followed by another idle: a third of the time phase 2, else 3 or 4 with equal chance.
      fromWalk();
    } else if (Random_Unit() > 0.5f && c->phase == 4) {
      fromWalk();
    } else if (Random_Unit() < 0.33f) {
      c->phase = 2;
    } else {
      c->phase = Random_Unit() > 0.5f ? 3 : 4;
    }
  }
  // Only the run and the walk are kept in step with each other; a change to or from an idle is
  // not.
  ChangePhase(c, c->phase <= 1 && f.startPhase <= 1, 0);

  f.yawDiff = std::fabs(c->tgalpha - c->alpha);
  f.yawGap = f.yawDiff > kPi ? 2 * kPi - f.yawDiff : f.yawDiff;
  const int p = c->phase;
  if (!(p == 2 || p == 3 || p == 4)) {
    float demand = 0;
    if (f.yawGap > 0.02f) demand = c->tgalpha > c->alpha ? 0.2f + f.yawGap : -(0.2f + f.yawGap);
    if (c->afraid != 0) demand *= 1.5f;
    if (f.yawDiff > kPi) demand = -demand;
    if (p == 1 || Swims(c)) demand *= 0.71428573f;
    f.turnDemand = demand;
    c->turnRate = Toward(c->turnRate, demand, 0.0025f * f.frameMs);
    // The factor is 1 / 612 per millisecond, so the same turn rate moves this animal's heading
    // faster than the Iguanodon's 1 / 1024.
    f.turnStep = c->turnRate * f.frameMs * 0.0016339869f;
    c->alpha = std::fabs(f.turnStep) > f.yawGap ? c->tgalpha : c->alpha + f.turnStep;
    c->alpha = WrapAngle(c->alpha);
  }
  c->lookx = std::cos(c->alpha);
  c->lookz = std::sin(c->alpha);

  float speed = p == 0 ? 1.2f : p == 1 ? 0.3f : 0;
  if (f.yawGap > kPi / 2) speed *= 2 - 2 * f.yawGap / kPi;
  f.speed = speed * c->scale;
  // Slowing down is four times as quick as speeding up: a 16 ms frame adds at most about 0.016 to
  // the velocity but can take off 0.0625.
  c->velocity = Toward(c->velocity, f.speed, f.frameMs / (f.speed > c->velocity ? 1024 : 256));
  MoveCharacter(c, c->velocity * c->lookx * f.frameMs, c->velocity * c->lookz * f.frameMs, true);

  TiltCharacter(c, 128, 64, 0.6f, 0.3f);
  // TiltCharacter has just set the roll from the slope; the lean into the turn comes on top, so
  // the order matters.
  c->targetRoll += c->turnRate * (p == 1 ? 0.083333336f : 0.125f);
  c->gamma = Toward(c->gamma, c->targetRoll, f.frameMs / 2048);
}
