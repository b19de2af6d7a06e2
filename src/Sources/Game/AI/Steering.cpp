// The steering toolkit of the creature brains: headings, path probes over
// the map's cells, turning, speed, movement on the ground and the choice of
// new walk targets.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Core/Log.h"
#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"

namespace {

using Math::kPi;
// Turns a creature's walk target into a heading and a step over the terrain. SelectWay aims at the
// target and probes the way ahead, RotateCharacter turns the body towards that heading, and
// ThinkSpeed moves it and fits it to the slope. They share the AiFrame, so distances must be
// measured before SelectWay, and the look vector refreshed between turning and moving. The place
// tests at the bottom of this chain read cell flags, heights and objects, and Survive mode
// switches most of them off.
constexpr float kTwoPi = 6.2831855f;
constexpr float kCell = 256;
constexpr int kCells = Terrain::kCells;
constexpr std::uint8_t kWaterBit = 0x80;
constexpr float kDegree = 0.0174532924f;

// The cell of a point, false outside columns and rows 4 to 1020.
bool CellAt(float x, float z, int& column, int& row) {
  // The map extends along negative z, hence the sign: the point (2560, -5120) lies in column 10,
  // row 20.
  const float fx = x / kCell, fz = -z / kCell;
  // Written as a negated range so that NaN fails too; converting such a value to int would be
  // undefined.
  if (!(fx > -1 && fx < 2048) || !(fz > -1 && fz < 2048)) return false;
  column = static_cast<int>(fx);
  row = static_cast<int>(fz);
  // The margin lets callers read two cells to each side without a test of their own, since they
  // then stay within 2 to 1022.
  return column >= 4 && column <= 1020 && row >= 4 && row <= 1020;
}

std::uint8_t Flags(const Terrain& t, int column, int row) {
  // Cells are stored column by column, so the column is the factor of kCells.
  return t.m_cellFlags[static_cast<std::size_t>(column) * kCells + row];
}

// The flags of a cell and of its six neighbours of the water test, joined.
std::uint8_t NearFlags(const Terrain& t, int c, int r) {
  return Flags(t, c, r) | Flags(t, c - 1, r) | Flags(t, c + 1, r) | Flags(t, c, r - 1) | Flags(t, c, r + 1) |
         Flags(t, c - 1, r - 1) | Flags(t, c + 1, r + 1);
}

// The ground at the four points (x +- reach, z +- reach) lies within
// `limit` of h.
bool SlopeWithin(const Terrain& t, float x, float z, float h, float reach, float limit) {
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sz = -1; sz <= 1; sz += 2)
      if (std::fabs(t.GetHeight(x + sx * reach, z + sz * reach) - h) > limit) return false;
  return true;
}

// A map object of radius at least minRadius within its radius + 64 of the
// point, among the 5 x 5 cells around it.
bool NearObject(const Terrain& t, float x, float z, int c, int r, float minRadius) {
  const std::size_t types = t.m_objects.size();
  if (types == 0) return false;
  for (int cc = c - 2; cc <= c + 2; ++cc) {
    const std::uint8_t* column = t.m_objectMap + static_cast<std::size_t>(cc) * kCells;
    for (int rr = r - 2; rr <= r + 2; ++rr) {
      const unsigned object = column[rr];
      // 255 marks a cell without an object, and a number beyond the object list is skipped the
      // same way.
      if (object == 255 || object >= types) continue;
      const float radius = t.m_objects[object].boundRadius;
      if (radius < minRadius) continue;
      // Objects stand at the centre of their cell; because z is negative, the row's centre is
      // added rather than subtracted.
      const float dx = x - (cc + 0.5f) * kCell, dz = z + (rr + 0.5f) * kCell;
      if (radius + 64 > std::sqrt(dx * dx + dz * dz)) return true;
    }
  }
  return false;
}

bool Swims(const Character* c) { return (c->flags & 0x10000) != 0; }

}  // namespace

// The remainder lies within -pi to pi, so the result lies within 0 to 2 pi however many turns went
// in: -0.5 becomes about 5.783.
float WrapAngle(float a) { return std::remainder(a - kPi, kTwoPi) + kPi; }

float CharactersManager::AngleOfVector(float x, float z) {
  const float ax = std::fabs(x), az = std::fabs(z);
  float theta = 0.785398185f, s = 0.70710677f, co = 0.70710677f, step = 0.392699093f;
  for (int i = 0; i < 10; ++i) {
    // The sign tells on which side of the vector theta lies. Starting at 45 degrees and halving
    // the step ten times leaves an error of at most about 0.0008 radians; a zero vector ends near
    // angle 0.
    const float d = s * ax - co * az;
    if (d < 0)
      theta += step;
    else
      theta -= step;
    step *= 0.5f;
    s = std::sin(theta);
    co = std::cos(theta);
  }
  // The search ran in the first quadrant on absolute values, so the signs now mirror the angle
  // into the right one.
  if (x >= 0) return z >= 0 ? theta : kTwoPi - theta;
  return z >= 0 ? kPi - theta : kPi + theta;
}

float CharactersManager::MeanAngle(float a, float b) {
  if (std::fabs(a - b) < kPi) return (a + b) * 0.5f;
  float m = a + kTwoPi - b;
  if (m < 0)
    m += kTwoPi;
  else if (m > kTwoPi)
    m -= kTwoPi;
  return m;
}

bool IsPlaceBlocked(Math::Vector3& probe, bool checkWater, bool checkObjects) {
  // In Survive mode nothing blocks, and probe.y is left as it came in.
  if (g_survivalMode) return false;
  const Terrain& t = *Terrain::GetInstance();
  int c = 0, r = 0;
  if (!CellAt(probe.x, probe.z, c, r)) return true;
  if (checkWater && (NearFlags(t, c, r) & kWaterBit)) return true;
  const float h = t.GetHeight(probe.x, probe.z);
  // Reached over water when checkWater is off: the ground may differ from the previous probe by at
  // most 64.
  if ((Flags(t, c, r) & kWaterBit) && std::fabs(h - probe.y) > 64) return true;
  // Hands the height back to the caller, so that a row of probes compares each place with the one
  // before.
  probe.y = h;
  if (!SlopeWithin(t, probe.x, probe.z, h, 64, 100)) return true;
  return checkObjects && NearObject(t, probe.x, probe.z, c, r, 10);
}

// Map objects are not tested here, so they bend the chosen way in LookForAWay but do not stop a
// step.
bool IsStepBlocked(Math::Vector3& probe, bool checkWater) {
  if (g_survivalMode) return false;
  if (!(probe.x >= 1024 && probe.x < 261376 && probe.z > -261376 && probe.z <= -1024)) return true;
  const Terrain& t = *Terrain::GetInstance();
  int c = 0, r = 0;
  if (!CellAt(probe.x, probe.z, c, r)) return true;
  if (checkWater && (NearFlags(t, c, r) & kWaterBit)) return true;
  probe.y = t.GetHeight(probe.x, probe.z);
  return !SlopeWithin(t, probe.x, probe.z, probe.y, 64, 100);
}

int CountBlockedSteps(Character* c, bool checkWater, bool checkObjects) {
  Math::Vector3 probe = c->pos;
  const float dx = std::cos(c->tgalpha) * 64, dz = std::sin(c->tgalpha) * 64;
  int blocked = 0;
  // Looks 20 * 64 = 1280 units ahead, starting one step away from the creature, whose own place is
  // not tested.
  for (int i = 0; i < 20; ++i) {
    probe.x += dx;
    probe.z += dz;
    if (IsPlaceBlocked(probe, checkWater, checkObjects)) ++blocked;
  }
  return blocked;
}

void LookForAWay(Character* c, bool checkWater, bool checkObjects) {
  const float t0 = c->tgalpha;
  if (CountBlockedSteps(c, checkWater, checkObjects) == 0) {
    c->stuck = 0;
    return;
  }
  // Counts even when one of the turns below finds a clear way; a clear direct way is what resets
  // it.
  ++c->stuck;
  for (const float degrees : {15.0f, -15.0f, 30.0f, -30.0f}) {
    c->tgalpha = t0 + degrees * kDegree;
    if (CountBlockedSteps(c, checkWater, checkObjects) == 0) return;
  }
  // The same direction as 30 degrees to the plus side, though it can be negative: 1.0 becomes
  // -4.76, which SelectWay wraps to about 1.52.
  c->tgalpha = t0 - 330 * kDegree;
}

void SelectWay(Character* c, float nearDistance, bool weave, float weaveFrequency, float weaveAmplitude,
               bool checkWater, int stuckLimit, int detourMin, int detourRange) {
  AiFrame& f = CurrentAiFrame();
  // A hunter nearer than nearDistance cancels a detour; a negative nearDistance turns this off.
  if (f.hunterDist < nearDistance) c->noFind = 0;
  if (c->noFind != 0) {
    // During a detour the heading of the last frame is kept instead of aiming at the target,
    // though LookForAWay may still bend it.
    --c->noFind;
  } else {
    c->tgalpha = CharactersManager::MeanAngle(CharactersManager::AngleOfVector(f.toTarget.x, f.toTarget.z), c->alpha);
    if (weave) c->tgalpha = WrapAngle(c->tgalpha + weaveAmplitude * std::sin(g_gameTime * weaveFrequency));
  }
  LookForAWay(c, checkWater, true);
  // With a limit of 8, the ninth blocked frame in a row starts a detour; a minimum of 48 and a
  // range of 80 give 48 frames and up to about 80 more.
  if (c->stuck > stuckLimit) {
    c->stuck = 0;
    c->noFind = detourMin + static_cast<int>(Random_Unit() * static_cast<float>(detourRange));
  }
  c->tgalpha = WrapAngle(c->tgalpha);
}

void MoveCharacter(Character* c, float dx, float dz, bool checkWater) {
  Math::Vector3 probe = c->pos;
  // A creature already on blocked ground moves at half step without a test of the new place,
  // otherwise it could never leave.
  if (IsStepBlocked(probe, checkWater)) {
    c->pos.x += dx / 2;
    c->pos.z += dz / 2;
    return;
  }
  probe = {c->pos.x + dx, c->pos.y, c->pos.z + dz};
  if (!IsStepBlocked(probe, checkWater)) {
    c->pos = probe;
    return;
  }
  probe = {c->pos.x + dx / 2, c->pos.y, c->pos.z + dz / 2};
  if (!IsStepBlocked(probe, checkWater)) c->pos = probe;
  // Starts from the position the half step may just have reached, so a blocked step of 16 can
  // still yield 8 + 4 = 12.
  probe = {c->pos.x + dx / 4, c->pos.y, c->pos.z + dz / 4};
  if (!IsStepBlocked(probe, checkWater)) c->pos = probe;
}

void RotateCharacter(Character* c, bool turn, int slowPhase, float base, float gain, float alarmFactor, int kind) {
  AiFrame& f = CurrentAiFrame();
  const float d = std::fabs(c->tgalpha - c->alpha);
  const float g = d > kPi ? kTwoPi - d : d;
  // Both gaps are stored before the early return, because callers slow down by yawGap even when
  // the creature does not turn.
  f.yawDiff = d;
  f.yawGap = g;
  if (!turn) return;
  float demand = 0;
  if (g > 0.02f) demand = c->tgalpha > c->alpha ? g * gain + base : -g * gain - base;
  if (c->afraid != 0) demand *= alarmFactor;
  // Beyond pi the short way crosses zero, so the direction flips: from 0.2 to 6.0 the gap is 0.483
  // and the angle decreases.
  if (d > kPi) demand = -demand;
  if (Swims(c) || c->phase == slowPhase) demand *= 0.71428573f;
  f.turnDemand = demand;

  const float ms = f.frameMs;
  float rateStep = ms * 0.0025f;
  float change = 0;
  // The kind sets how fast the turn rate builds up: a rate of 1 takes 400 ms by default, 180 ms
  // for kind 1 or 160 ms when afraid, 460 ms for kind 2 and 260 ms for kind 3.
  switch (kind) {
    case 1: rateStep = c->afraid != 0 ? ms * 0.00625f : ms * 0.0055555557f; break;
    case 2: rateStep = ms * 0.002173913f; break;
    case 3: rateStep = ms * 0.0038461538f; break;
    default: break;
  }
  c->turnRate = Toward(c->turnRate, demand, rateStep);
  if (kind >= 1 && kind <= 3)
    change = ms * c->turnRate / 1024;
  else
    change = ms * c->turnRate * 0.001633987f;
  f.turnStep = change;
  // A step larger than the remaining gap lands on the target heading, which prevents swinging past
  // it.
  if (std::fabs(change) > g)
    c->alpha = c->tgalpha;
  else
    c->alpha += change;
  c->alpha = WrapAngle(c->alpha);
}

void ThinkSpeed(Character* c, int slowPhase, float rollGainSlow, float rollGainOther, float rollLimit) {
  AiFrame& f = CurrentAiFrame();
  // Expects an unscaled speed in the frame and overwrites it with the scaled one.
  f.speed *= c->scale;
  if (c->velocity < f.speed)
    c->velocity = Toward(c->velocity, f.speed, f.frameMs / 1024);
  else
    c->velocity = Toward(c->velocity, f.speed, f.frameMs / 256);
  MoveCharacter(c, c->velocity * c->lookx * f.frameMs, c->velocity * c->lookz * f.frameMs, true);
  TiltCharacter(c, 128, 64, 0.6f, rollLimit);
  c->targetRoll += (c->phase == slowPhase ? rollGainSlow : rollGainOther) * c->turnRate;
  c->gamma = Toward(c->gamma, c->targetRoll, f.frameMs / 2048);
}

void TiltCharacter(Character* c, float pitchReach, float rollReach, float pitchLimit, float rollLimit) {
  const Terrain& t = *Terrain::GetInstance();
  const float ms = CurrentAiFrame().frameMs;
  const float x = c->pos.x, z = c->pos.z;
  // Puts the creature on the ground at its present place, so this must follow the horizontal move.
  c->pos.y = t.GetHeight(x, z);
  const float hf = t.GetHeight(x + pitchReach * c->lookx, z + pitchReach * c->lookz);
  const float hb = t.GetHeight(x - pitchReach * c->lookx, z - pitchReach * c->lookz);
  // Rising ground gives a negative pitch: with a reach of 128 and the front 100 higher than the
  // back, the target is -100 / 409.6, about -0.24.
  c->beta = Toward(c->beta, (hb - hf) / (pitchReach * 3.2f), ms * 0.00125f);
  c->beta = std::fmax(-pitchLimit, std::fmin(pitchLimit, c->beta));
  const float hr = t.GetHeight(x + rollReach * c->lookz, z - rollReach * c->lookx);
  const float hl = t.GetHeight(x - rollReach * c->lookz, z + rollReach * c->lookx);
  const float roll = (hr - hl) / (rollReach * 3.2f);
  // Sets just the target; the callers add the lean of the turn and ease gamma towards the sum.
  c->targetRoll = std::fmax(-rollLimit, std::fmin(rollLimit, roll));
}

bool IsGoodPlace(const Math::Vector3& p, int cType) {
  const Terrain& t = *Terrain::GetInstance();
  const int brain = BrainTypeOf(cType);
  int c = 0, r = 0;
  if (!CellAt(p.x, p.z, c, r)) return false;
  const std::uint8_t near = NearFlags(t, c, r) & 0xA0;
  // Brain type 12 needs water in or beside the cell, and Survive mode does not relax this for it
  // as it does for the others.
  if (brain == 12) {
    if (near != 0x80) return false;
  } else if (near != 0 && !g_survivalMode) {
    return false;
  }
  const float h = t.GetHeight(p.x, p.z);
  if (!SlopeWithin(t, p.x, p.z, h, 164, 200)) return false;
  if (brain == 12) {
    const float depth = t.GetWaterLevel(p.x, p.z, h) - h;
    if (depth < 160 || depth > 420) return false;
  }
  return !NearObject(t, p.x, p.z, c, r, 8);
}

void SetNewTargetPlace(Character* c, float radius, int tries) {
  const int limit = tries > 0 ? tries : kUnlimitedTargetTries;
  for (int i = 0; i < limit; ++i) {
    const float x = std::fmax(0.0f, std::fmin(262144.0f, c->pos.x));
    const float z = std::fmax(-262144.0f, std::fmin(0.0f, c->pos.z));
    Math::Vector3 candidate{x + (Random_Unit() - 0.5f) * 2 * radius, 0, 0};
    candidate.z = z + (Random_Unit() - 0.5f) * 2 * radius;
    // Skips candidates too close to the creature, measured as the sum of both axes, before the
    // radius grows.
    if (std::fabs(candidate.x - c->pos.x) + std::fabs(candidate.z - c->pos.z) < radius / 2) continue;
    // Each candidate tested widens the search for the next: a radius of 2048 becomes 3072, then
    // 4096.
    if (radius < 524288) radius += 1024;
    if (IsGoodPlace(candidate, c->cType)) {
      c->tgx = candidate.x;
      c->tgz = candidate.z;
      c->targetTime = 0;
      return;
    }
  }
  LOG_W("AI: Failed to find new target place for character of type %d at pos [%2.3f:%2.3f] within radius %2.3f in "
        "%d iterations.",
        c->cType, static_cast<double>(c->pos.x), static_cast<double>(c->pos.y), static_cast<double>(radius), limit);
  // After a failed search the old target stays in place, so callers must be able to go on with it.
  c->targetTime = 0;
}

void SetNewWaterTargetPlace(Character* c, float radius, int tries) {
  const Terrain& t = *Terrain::GetInstance();
  for (int i = 0; tries <= 0 || i < tries; ++i) {
    float x = c->pos.x + (Random_Unit() - 0.5f) * 2 * radius;
    float z = c->pos.z + (Random_Unit() - 0.5f) * 2 * radius;
    x = std::fmax(1024.0f, std::fmin(261120.0f, x));
    z = std::fmax(-261120.0f, std::fmin(-1024.0f, z));
    // The minimum distance holds for the first 16 candidates; later ones may lie right beside the
    // creature.
    if (i <= 15 && std::fabs(x - c->pos.x) + std::fabs(z - c->pos.z) < radius / 2) continue;
    // The 129th candidate is taken at any depth, which ends an unlimited search. With 1 to 128
    // tries the function can return with the target unchanged.
    bool take = i == 128;
    if (!take) {
      const float ground = t.GetHeight(x, z);
      const float depth = t.GetWaterLevel(x, z, ground) - ground;
      take = depth >= 200 && depth <= 400;
    }
    if (take) {
      c->tgx = x;
      c->tgz = z;
      c->targetTime = 0;
      return;
    }
  }
}

// Returns 0 when it has set a new target, so the caller knows that the measured distance is out of
// date, and 1 when the frame can go on.
int ExploreArea(Character* c, float radius) {
  if (c->state != 0) return 1;
  c->afraid = 0;
  if (CurrentAiFrame().targetDist < 456) {
    SetNewTargetPlace(c, radius, 0);
    return 0;
  }
  return 1;
}

// Stops exactly at the target instead of overshooting; the step must not be negative.
float Toward(float value, float target, float step) {
  if (value < target) return value + step < target ? value + step : target;
  return value - step > target ? value - step : target;
}

float PhaseLength(const Character* c, int phase) {
  if (c->cType < 0 || c->cType >= kMaxCharacterTypes || phase < 0 || phase >= kMaxCharacterAnimations) return 0;
  return CharactersManager::GetInstance()->m_characterInfos[c->cType].animations[phase].length;
}
