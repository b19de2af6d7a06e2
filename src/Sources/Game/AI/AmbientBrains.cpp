// The first game's harmless wanderers: Moschops, Gallimimus and Dimetrodon.
// They walk between random targets, idle now and then and run off when the
// hunter comes close; one brain serves all three with the species' own
// animation numbers, speeds and detour lengths. They think only near the
// camera.
#include <cmath>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/Game.h"

namespace {

using Math::kPi;

// A target search that keeps the old target leaves the creature where the
// loop began; this many passes are enough for every real decision.
constexpr int kMaxTargetPasses = 8;

// What sets one wanderer apart from another. The phase fields are animation numbers, the speeds
// are multiplied by the creature's scale, and bit p of inStepMask stands for phase p: 0b011 covers
// phases 0 and 1.
struct AmbientSpecies {
  int walk, run;
  int idle1, idle2;
  int startPhase;
  float runSpeed, walkSpeed;
  int detourRange;
  bool positiveDetourOnly;  // the detour counter runs only while above 0
  int inStepMask;           // phases kept in step when switching between them
};

constexpr AmbientSpecies kMoschops{1, 0, 3, 4, 1, 0.6f, 0.3f, 80, false, 0b011};
constexpr AmbientSpecies kDimetrodon{0, 1, 2, 3, 0, 0.6f, 0.3f, 80, false, 0b011};
constexpr AmbientSpecies kGallimimus{1, 0, 4, 5, 1, 0.9f, 0.36f, 40, true, 0b111};

// The range test keeps the shift defined, since a negative or too large shift count is not allowed
// in C++.
bool InStep(const AmbientSpecies& s, int phase) { return phase >= 0 && phase < 31 && (s.inStepMask >> phase & 1); }

void AmbientBrain(Character* c, const AmbientSpecies& s) {
  AiFrame& f = CurrentAiFrame();
  const Player* hunter = Game::GetInstance()->player;
  if (hunter == nullptr) return;

  if (c->phase < 0) c->phase = s.startPhase;
  f.phaseEnded = false;
  // Phase and time are noted before anything changes them, because the blend in ChangePhase starts
  // from the animation the brain began with.
  f.startPhase = c->phase;
  f.startTime = c->fTime;
  f.startYaw = c->tgalpha;

  if (c->afraid != 0) c->afraid = c->afraid - f.dt > 0 ? c->afraid - f.dt : 0;
  // State 2 lasts for one step: it becomes 1 with the current animation counted as ended.
  if (c->state == 2) {
    c->state = 1;
    f.phaseEnded = true;
  }

  for (int pass = 0; pass < kMaxTargetPasses; ++pass) {
    f.target = {c->tgx, 0, c->tgz};
    f.toTarget = {c->tgx - c->pos.x, 0, c->tgz - c->pos.z};
    f.targetDist = std::hypot(f.toTarget.x, f.toTarget.z);
    f.toHunter = {hunter->x - c->pos.x, 0, hunter->z - c->pos.z};
    f.hunterDist = std::hypot(f.toHunter.x, f.toHunter.z);

    if (c->state != 0) {
      // While fear lasts the distances are not looked at. Once it has run out, a hunter within
      // 2048 renews it for 5 to 10 seconds and one beyond 4096 calms the creature; in between it
      // keeps moving away, but at a walk.
      if (!(c->afraid > 0)) {
        if (f.hunterDist < 2048) {
          c->afraid = 5 + Random_Unit() * 5;
          c->state = 1;
        } else if (f.hunterDist > 4096) {
          c->state = 0;
          SetNewTargetPlace(c, 2048, 0);
          continue;
        }
      }
      c->targetTime = 0;
      // Puts the walk target 2048 units away on the side opposite the hunter; the small addend
      // prevents a division by zero when both stand on one spot. With the hunter 1024 away along
      // +x, k is 2 and the target lies at pos.x - 2048.
      const float k = 2048 / (f.hunterDist + 1.1920929e-7f);
      f.away = {f.toHunter.x * k, 0, f.toHunter.z * k};
      c->tgx = c->pos.x - f.away.x;
      c->tgz = c->pos.z - f.away.z;
      break;
    }

    c->afraid = 0;
    // The next pass enters the alarmed branch, where the fresh fear skips the distance tests and
    // the flight target is set at once.
    if (f.hunterDist < 812) {
      c->state = 1;
      c->phase = s.run;
      c->afraid = 5 + Random_Unit() * 5;
      continue;
    }
    if (f.targetDist < 456) {
      SetNewTargetPlace(c, 2048, 0);
      continue;
    }
    break;
  }

  const bool detour = s.positiveDetourOnly ? c->noFind > 0 : c->noFind != 0;
  if (detour) {
    --c->noFind;
  } else {
    c->tgalpha = CharactersManager::MeanAngle(CharactersManager::AngleOfVector(f.toTarget.x, f.toTarget.z), c->alpha);
  }
  LookForAWay(c, true, true);
  // A detour lasts a number of brain steps, not a time: 8 to about 88 with a range of 80, 8 to
  // about 48 with 40. Until it ends the heading is not aimed at the target again.
  if (c->stuck > 8) {
    c->stuck = 0;
    c->noFind = 8 + static_cast<int>(Random_Unit() * s.detourRange);
  }
  c->tgalpha = WrapAngle(c->tgalpha);

  AdvanceAnimation(c);

  if (f.phaseEnded) {
    const bool idle = c->phase == s.idle1 || c->phase == s.idle2;
    if (c->state != 0) {
      c->phase = c->afraid > 0 ? s.run : s.walk;
    } else if (!idle) {
      // A moving creature goes to idle1 with a chance of 8 in 128. Only idle2 can lead back to the
      // walk, tried in about 41 percent of its endings; idle1 is followed by one of the two idles.
      c->phase = Random_Unit() * 128 > 120 ? s.idle1 : s.walk;
    } else if (Random_Unit() * 128 > 76 && c->phase == s.idle2) {
      c->phase = Random_Unit() * 128 > 120 ? s.idle1 : s.walk;
    } else {
      c->phase = Random_Unit() > 0.67f ? s.idle1 : s.idle2;
    }
  }
  ChangePhase(c, InStep(s, c->phase) && InStep(s, f.startPhase), 0);

  const bool idle = c->phase == s.idle1 || c->phase == s.idle2;
  RotateCharacter(c, !idle, s.walk, 0.8f, 1.4f, 1.5f, 3);
  c->lookx = std::cos(c->alpha);
  c->lookz = std::sin(c->alpha);

  float speed = c->phase == s.run ? s.runSpeed : c->phase == s.walk ? s.walkSpeed : 0;
  // Slows a creature that faces away from its heading: a gap of 3/4 pi halves the speed and a gap
  // of pi stops it.
  if (f.yawGap > kPi / 2) speed *= 2 - 2 * f.yawGap / kPi;
  f.speed = speed * c->scale;
  c->velocity = Toward(c->velocity, f.speed, f.frameMs / 1024);

  MoveCharacter(c, c->velocity * c->lookx * f.frameMs, c->velocity * c->lookz * f.frameMs, true);
  TiltCharacter(c, 64, 32, 0.7f, 0.4f);

  // The lean into the turn is added to the roll TiltCharacter has just set from the ground, so
  // this must follow that call.
  c->targetRoll += c->turnRate * (c->phase == s.walk ? 1.0f / 12 : 0.125f);
  c->gamma = Toward(c->gamma, c->targetRoll, f.frameMs / 2048);
}

}  // namespace

void MoschopsBrain(Character* c) { AmbientBrain(c, kMoschops); }
void GallimimusBrain(Character* c) { AmbientBrain(c, kGallimimus); }
void DimetrodonBrain(Character* c) { AmbientBrain(c, kDimetrodon); }

void MoschopsNearCamera(Character* c) {
  if (c->cameraDistance <= kAmbientGateDistance) MoschopsBrain(c);
}
void GallimimusNearCamera(Character* c) {
  if (c->cameraDistance <= kAmbientGateDistance) GallimimusBrain(c);
}
void DimetrodonNearCamera(Character* c) {
  if (c->cameraDistance <= kAmbientGateDistance) DimetrodonBrain(c);
}
