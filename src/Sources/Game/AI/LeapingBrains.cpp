// The second game's two large running birds: once alerted they hunt the
// hunter without giving up, leap at him from their window when they face
// him, skid when they turn hard at speed, swim in deep water and kill him on
// contact.
#include <algorithm>
#include <cmath>

#include "Game/AI/RimefallBrainKit.h"
#include "Game/AI/RimefallBrains.h"

using namespace rimebrain;

namespace {

// Runs two birds through one frame routine, RunLeaper, with a LeaperKind holding the numbers in
// which they differ. Target first settles the state and the place to go, and may already set the
// eat or leap phase. The way is then selected, the clock advanced, and the bird's own chooser
// settles the phase, which decides turning, speed and body pose. The steps share their
// measurements through CurrentAiFrame, so the order matters: the choosers need the ended-phase
// flag, and the speed needs the final phase.
struct LeaperKind {
  int startPhase;
  int eatPhase;
  int leapPhase;
  int swimPhase;           // the animation while swimming
  float leapNear, leapFar;  // the leap window, times the scale
  float runSpeed, slowRun, walkSpeed, swimSpeed;  // the swim speed of an animation of its own
  float floatDepth;        // below the water surface, times the scale
  bool keepsDistance;      // leaves off beyond 11152 as its fear runs out
};

// ChooseTitanis spells out the phases 6, 8 and 10 as literals, as ChooseDiatryma does 8, 4 and 1,
// so a phase changed in a table must be changed in its chooser as well.
constexpr LeaperKind kTitanis{2, 6, 10, 8, 300, 900, 1.6f, 0.2f, 0.18f, 0.42f, 195, false};
constexpr LeaperKind kDiatryma{0, 8, 4, 1, 900, 1324, 0.6f, 0.075f, 0.448f, 0.6f, 160, true};

constexpr float kReach = 108;

void Target(Character* c, const LeaperKind& k, bool& weave) {
  AiFrame& f = CurrentAiFrame();
  const Player& hunter = Hunter();
  // A pass repeats only after a new walking place was set, so that the distances are measured
  // again for it; the pass limit bounds the search.
  for (int pass = 0; pass < kTargetPasses; ++pass) {
    MeasureTarget(c);
    MeasureHunter(c, kReach);
    // State 2 is a fresh alert. Marking the phase as ended lets the chooser drop a calm animation
    // in this same frame; a leap under way is left to finish.
    if (c->state == 2) {
      if (c->phase != k.leapPhase) f.phaseEnded = true;
      c->state = 1;
    }
    TestDepth(c, 140);
    if (c->phase == k.eatPhase) {
      weave = c->state != 0 && f.hunterDist > 1648;
      return;
    }
    if (hunter.health <= 0) {
      c->state = 0;
    } else if (c->state != 0) {
      if (k.keepsDistance) {
        // Beyond 11152 the bird runs from the hunter while its fear counts down, and at zero it
        // turns calm and falls through to the walking target below. Survival mode skips this and
        // always hunts.
        if (!g_survivalMode && f.hunterDist > 11152) {
          TargetAwayFromHunter(c);
          c->afraid -= Dt();
          if (c->afraid <= 0) {
            c->afraid = 0;
            c->state = 0;
          }
        } else {
          TargetHunter(c);
        }
      } else if (g_survivalMode || f.hunterDist < 11152) {
        TargetHunter(c);
      }
      // The leap needs the hunter within 0.2 radians of the heading, about 11 degrees. The window
      // grows with the creature: at scale 1.2 the Titanis leaps from between 360 and 1080.
      const float facing = HeadingGap(c->alpha, CharactersManager::AngleOfVector(f.toHunter.x, f.toHunter.z));
      if (!Swimming(c) && f.hunterDist > k.leapNear * c->scale && f.hunterDist < k.leapFar * c->scale &&
          facing < 0.2f)
        c->phase = k.leapPhase;
      // Comes after the leap test so that a kill replaces the leap phase. The two can meet on a
      // small creature: at scale 0.9 the Titanis may leap from 270, while EatHunter acts below
      // 300.
      if (!hunter.observer) EatHunter(c, true, 1, k.eatPhase, 7);
      if (c->state != 0) {
        weave = f.hunterDist > 1648;
        return;
      }
    }
    c->afraid = 0;
    if (f.targetDist < 456) {
      SetNewTargetPlace(c, 8048, 0);
      continue;
    }
    weave = false;
    return;
  }
}

// The Titanis chooses only when an animation ended (or swims at once).
void ChooseTitanis(Character* c, bool& leapEnded) {
  const AiFrame& f = CurrentAiFrame();
  const bool swimming = Swimming(c);
  if (c->phase == 6) return;
  if (f.phaseEnded) {
    // The phase at the start of the frame is tested, so only a leap that has run its length turns
    // into the run, not one Target has just set.
    if (f.startPhase == 10) {
      c->phase = 1;
      leapEnded = true;
    } else if (c->phase != 10) {
      if (c->state != 0) {
        c->phase = swimming ? 8 : 1;
      } else if (R() > 0.859375f) {
        // Every test draws anew, so the odds are chained: 50% for phase 2, 20% for 3, 9% for 7,
        // 6.3% for 9, and in the remaining 14.7% the phase stays as it is.
        if (R() < 0.5f) c->phase = 2;
        else if (R() > 0.6f) c->phase = 3;
        else if (R() > 0.5f && R() < 0.6f) c->phase = 7;
        else if (R() > 0.7f) c->phase = 9;
      } else {
        c->phase = swimming ? 8 : 0;
      }
    }
  } else if (swimming && c->phase != 10) {
    c->phase = 8;
  }
}

// The Diatryma chooses every frame.
void ChooseDiatryma(Character* c, bool& leapEnded) {
  const AiFrame& f = CurrentAiFrame();
  if (c->phase == 8) return;
  if (f.phaseEnded && f.startPhase == 4) {
    c->phase = 1;
    leapEnded = true;
    return;
  }
  if (c->phase == 4) return;
  auto byHeading = [&] {
    const float d = std::fabs(c->tgalpha - c->alpha);
    // The raw difference of two angles can pass a full turn's seam, so a value above 2 pi - 1 is
    // also a small gap: headings 0.1 and 6.2 differ by 6.1 but are only about 0.18 apart. Within 1
    // radian the bird runs, otherwise it walks while turning.
    return d < 1 || d > 5.2831855f ? 1 : 0;
  };
  bool overrides = true;
  if (f.phaseEnded) {
    if (c->state != 0) {
      c->phase = byHeading();
    } else if (R() > 0.859375f) {
      c->phase = R() > 0.5f ? 2 : 3;
      // A newly drawn idle skips the swim and skid phases for this frame; from the next one they
      // can replace it.
      overrides = false;
    } else {
      c->phase = 0;
    }
  } else if (c->phase != 2 && c->phase != 3) {
    c->phase = c->state != 0 ? byHeading() : 0;
  }
  if (overrides) {
    if (Swimming(c)) c->phase = 1;
    // Tested after the water, so a skid with more than 40 left wins over swimming.
    if (c->skidTime > 40) c->phase = 5;
  }
}

void RunLeaper(Character* c, const LeaperKind& k) {
  AiFrame& f = CurrentAiFrame();
  // The bird is told by the address of its table, so callers must pass the constant itself; a copy
  // of kTitanis would run as a Diatryma.
  const bool titanis = &k == &kTitanis;
  StartFrame(c, k.startPhase);

  bool weave = false;
  Target(c, k, weave);

  SelectWay(c, 2048, weave, 1.2135923f, 0.5f, false, 12, 16, 20);
  AdvanceAnimation(c);

  bool leapEnded = false;
  if (titanis) ChooseTitanis(c, leapEnded);
  else ChooseDiatryma(c, leapEnded);

  // Between phases 0 to 3 the clock is carried over in proportion: halfway through a length of 1,
  // a switch to a length of 2 starts at 1.064. The -1 makes the sound play on every switch or
  // restart.
  ChangePhase(c, f.startPhase <= 3 && c->phase <= 3 && !leapEnded, -1);
  const int p = c->phase;
  const bool fixed = titanis ? (p == 2 || p == 3 || p == 6 || p == 10) : (p == 2 || p == 3 || p == 4 || p == 8);
  RotateCharacter(c, !fixed, 0, 0.6f, 1.2f, 2.5f, 1);

  // Speed and skid.
  const float v = c->velocity;
  const float gap = f.yawGap;
  // Full up to 45 degrees, then falling in a line to zero at 90: at 67.5 degrees the factor is 2 -
  // 1.5 = 0.5, which gives the Titanis 0.1.
  const float slowRun = gap > kPi / 2 ? 0.0f : gap > kPi / 4 ? (2 - 4 * gap / kPi) * k.slowRun : k.slowRun;
  // The Diatryma swims in its run animation, at its run speed.
  const bool running = p == 1;
  const float base = p == 0 ? k.walkSpeed : (titanis && p == k.swimPhase) ? k.swimSpeed : 0.0f;
  float speed;
  // Set where slowRun is used, which already contains its own cut for the turn, so that
  // TurnSlowdown isn't applied on top.
  bool unreduced = false;
  if (c->skidTime != 0) {
    LookAlongHeading(c);
    if (running) {
      speed = slowRun;
      unreduced = true;
    } else {
      speed = base;
    }
  } else if (v > 0.6f && p != k.leapPhase) {
    if (gap > 2.0943952f) {
      c->velocity = 0;
      // A turn of more than 120 degrees at speed trades the velocity for skid time: 1.6 becomes
      // 1120 milliseconds. The old direction must be stored before LookAlongHeading overwrites it.
      c->skidTime = static_cast<std::int32_t>(v * 700);
      c->skidX = c->lookx;
      c->skidZ = c->lookz;
    }
    LookAlongHeading(c);
    if (running) {
      if (c->skidTime != 0) {
        speed = slowRun;
        unreduced = true;
      } else {
        speed = k.runSpeed;
      }
    } else {
      speed = base;
    }
  } else {
    LookAlongHeading(c);
    speed = running ? k.runSpeed : base;
  }
  if (!unreduced) speed *= TurnSlowdown(gap);
  f.speed = speed;

  if (p == k.leapPhase) c->velocity = 1.1f;
  else c->velocity = MoveTowards(c->velocity, speed, 0.002f * f.frameMs);
  const float step = c->scale * c->velocity * f.frameMs;
  MoveCharacter(c, step * c->lookx, step * c->lookz, false);
  if (c->skidTime != 0) {
    // The drift fades with the time left: at 600 it moves one unit per millisecond at scale 1, at
    // 300 half of that.
    const float slide = c->scale * static_cast<float>(c->skidTime) * f.frameMs / 600;
    MoveCharacter(c, slide * c->skidX, slide * c->skidZ, false);
    // The cast drops the fraction of a millisecond, and the lower bound keeps the time from going
    // negative, which would drive the drift backwards.
    c->skidTime = std::max(0, c->skidTime - static_cast<std::int32_t>(f.frameMs));
  }

  // Body.
  float rollBase;
  if (Swimming(c)) {
    c->pos.y = WaterLevel(c) - k.floatDepth * c->scale;
    c->beta *= 0.5f;
    rollBase = 0;
  } else {
    TiltCharacter(c, 98, 84, 0.4f, 0.3f);
    rollBase = c->targetRoll;
  }
  c->targetRoll = p == k.leapPhase ? 0.0f : rollBase + c->turnRate * (p == 0 ? 0.11111111f : 0.16666667f);
  c->gamma = MoveTowards(c->gamma, c->targetRoll, 0.00061576354f * f.frameMs);
}

}  // namespace

void TitanisBrain(Character* c) { RunLeaper(c, kTitanis); }
void DiatrymaBrain(Character* c) { RunLeaper(c, kDiatryma); }
