// The second game's two ambient animals, which think only near the camera:
// the pig, which bolts from the hunter, and the archaeopteryx, which flies
// between random points and ignores him.
#include <algorithm>
#include <cmath>

#include "Game/AI/RimefallBrainKit.h"
#include "Game/AI/RimefallBrains.h"

using namespace rimebrain;

namespace {

// Steers two animals frame by frame: settle on a target, choose a heading, pick the next animation
// when one ends, then ease speed, position and roll. Both pass their measures through the shared
// AiFrame, so the target must be measured before the heading is chosen, and RotateCharacter must
// run before the speed is set, which needs its yawGap. The gate functions skip the whole step
// beyond a camera distance.
constexpr float kPigGate = 20428.8f;
constexpr float kArchaeopteryxGate = 24320;

}  // namespace

void PigBrain(Character* c) {
  AiFrame& f = CurrentAiFrame();
  StartFrame(c, 0);
  CountDownFear(c);
  if (c->state == 2) {
    c->state = 1;
    f.phaseEnded = true;
  }

  // The hunter's observer mode does not hide him from a pig.
  for (int pass = 0; pass < kTargetPasses; ++pass) {
    MeasureTarget(c);
    MeasureHunter(c, 0);
    if (c->state != 0) {
      // Once the fear has run out, distance decides: under 2048 it is drawn again, 5 to 10; past
      // 4096 the pig calms down; in between it stays alerted and keeps heading away.
      if (c->afraid == 0) {
        if (f.hunterDist < 2048) {
          c->afraid = 5 + 5 * R();
        } else if (f.hunterDist > 4096) {
          c->state = 0;
          SetNewTargetPlace(c, 2048, 0);
          continue;
        }
      }
      TargetAwayFromHunter(c);
      break;
    }
    if (f.hunterDist < 812) {
      c->state = 1;
      c->phase = 1;
      c->afraid = 5 + 5 * R();
      continue;
    }
    c->afraid = 0;
    if (f.targetDist < 456) {
      SetNewTargetPlace(c, 2048, 0);
      continue;
    }
    break;
  }

  SelectWay(c, -1, false, 0, 0, true, 8, 8, 80);
  AdvanceAnimation(c);

  auto idle = [](int p) { return p >= 2 && p <= 4; };
  if (f.phaseEnded) {
    // A calm pig leaves an idle with a chance of 32 in 128; otherwise it draws one of the three
    // idles again.
    if (c->state != 0) {
      c->phase = c->afraid != 0 ? 1 : 0;
    } else if (!idle(c->phase) || 128 * R() > 96) {
      c->phase = 128 * R() > 120 ? 2 : 0;
    } else if (R() > 0.33f) {
      c->phase = R() > 0.5f ? 2 : 3;
    } else {
      c->phase = 4;
    }
  }

  ChangePhase(c, f.startPhase <= 1 && c->phase <= 1, -1);
  RotateCharacter(c, !idle(c->phase), 0, 0.8f, 1.4f, 1.5f, 3);

  LookAlongHeading(c);
  const float speed = c->phase == 1 ? 0.6f : c->phase == 0 ? 0.2f : 0.0f;
  f.speed = speed * TurnSlowdown(f.yawGap) * c->scale;
  c->velocity = MoveTowards(c->velocity, f.speed, f.frameMs / 1024);
  MoveCharacter(c, c->velocity * c->lookx * f.frameMs, c->velocity * c->lookz * f.frameMs, true);

  TiltCharacter(c, 64, 32, 0.7f, 0.4f);
  // TiltCharacter has just overwritten targetRoll with the roll of the slope, so the lean into the
  // turn must be added after it.
  c->targetRoll += c->turnRate * (c->phase == 0 ? 0.083333336f : 0.125f);
  c->gamma = MoveTowards(c->gamma, c->targetRoll, f.frameMs / 2048);
}

void ArchaeopteryxBrain(Character* c) {
  AiFrame& f = CurrentAiFrame();
  StartFrame(c, 0);

  MeasureTarget(c);
  for (int pass = 0; pass < kTargetPasses && f.targetDist < 1024; ++pass) {
    SetNewTargetPlace(c, 4096, 0);
    MeasureTarget(c);
  }
  MeasureHunter(c, 0);
  c->tgalpha =
      Wrap(CharactersManager::MeanAngle(CharactersManager::AngleOfVector(f.toTarget.x, f.toTarget.z), c->alpha));
  const float ground = Terrain::GetInstance()->GetHeight(c->pos.x, c->pos.z);

  AdvanceAnimation(c);
  if (f.phaseEnded) {
    // The band from 1800 to 2800 prevents flipping at each animation end: 2000 above the ground, a
    // climbing bird climbs on and a gliding one sinks on.
    if (c->phase != 0 && c->pos.y < ground + 1800) c->phase = 0;
    else if (c->phase == 0 && c->pos.y > ground + 2800) c->phase = 1;
  }

  ChangePhase(c, false, 0.043f);
  RotateCharacter(c, true, 0, 0.6f, 1.2f, 1.0f, 2);

  LookAlongHeading(c);
  const bool flapping = c->phase == 0;
  const float speed = flapping ? 1.5f : c->phase == 1 ? 1.3f : 0.0f;
  const float height = flapping ? ground + 4096 : ground;
  const float rate = flapping ? 0.16666667f : 0.0625f;
  f.speed = speed * TurnSlowdown(f.yawGap) * c->scale;

  c->pos.y = MoveTowards(c->pos.y, height, rate * f.frameMs);
  // The glide aims at the ground itself, so this floor ends the descent: anything below 236 is
  // lifted to 256 above the ground.
  if (c->pos.y < ground + 236) c->pos.y = ground + 256;

  c->velocity = MoveTowards(c->velocity, f.speed, f.frameMs / 2048);
  c->pos.x += c->lookx * c->velocity * f.frameMs;
  c->pos.z += c->lookz * c->velocity * f.frameMs;

  c->targetRoll = std::clamp(0.25f * c->turnRate, -0.5654867f, 0.5654867f);
  c->gamma = MoveTowards(c->gamma, c->targetRoll, f.frameMs / 2048);
}

void PigBrainGate(Character* c) {
  if (c->cameraDistance <= kPigGate) PigBrain(c);
}

void ArchaeopteryxBrainGate(Character* c) {
  if (c->cameraDistance <= kArchaeopteryxGate) ArchaeopteryxBrain(c);
}
