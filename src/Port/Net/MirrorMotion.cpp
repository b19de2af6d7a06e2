// How a mirror moves: each frame the creature AI asks the hunt sync before
// a creature's own AI; a mirror is instead put where its host creature was
// a fixed delay ago, between two received states or carried on past the
// newest, with its animation.
#include <algorithm>
#include <cmath>

#include "Game/AI/Ai.h"
#include "Game/CharactersManager.h"
#include "Port/Net/HuntSync.h"

namespace Net {

namespace {

CharactersManager* Cm() { return CharactersManager::GetInstance(); }

// The length of animation a of the type, 0 when it is none of its.
float Length(int type, int a) {
  if (type < 0 || type >= kMaxCharacterTypes) return 0;
  const CharacterInfo& info = Cm()->m_characterInfos[type];
  if (a < 0 || a >= info.aniCount || a >= kMaxCharacterAnimations) return 0;
  return info.animations[a].length;
}

}  // namespace

float AdvanceAnimTime(int type, int animation, float time, float elapsed, bool loop) {
  const float length = Length(type, animation);
  if (!(length > 0)) return 0;
  float r = time + std::max(elapsed, 0.0f);
  if (r >= length) r = loop ? std::fmod(r, length) : length - 0.001f;
  return r;
}

void ApplySample(int character, const StateSample& q, bool sound) {
  if (character < 0 || character >= kMaxCharacters) return;
  CharactersManager* cm = Cm();
  Character& c = cm->m_characters[character];
  c.pos = Math::Vector3{q.x, q.y, q.z};
  c.alpha = q.alpha;
  c.beta = q.beta;
  c.gamma = q.gamma;
  c.scale = q.scale;
  c.health = q.health;
  c.lookx = std::cos(q.alpha);
  c.lookz = std::sin(q.alpha);
  c.tgx = q.x;
  c.tgz = q.z;
  c.tgalpha = q.alpha;
  c.targetTime = 0;
  if (c.cType < 0 || c.cType >= kMaxCharacterTypes) return;
  const int n = std::min(cm->m_characterInfos[c.cType].aniCount, kMaxCharacterAnimations);
  if (n <= 0) return;
  const int a = q.phase >= 0 && q.phase < n ? q.phase : 0;
  const float f = std::clamp(q.fTime, 0.0f, std::max(Length(c.cType, a) - 0.001f, 0.0f));
  if (c.phase < 0 || c.phase >= n) {
    c.phase = c.prevPhase = a;
    c.prevPFTime = 0;
    c.ppMorph = 0;
    c.fTime = f;
    return;
  }
  if (a == c.phase) {
    const float old = c.fTime;
    c.fTime = f;
    if (old > f + 0.05f && q.health > 0 && sound) cm->PlayAnimationSound(&c);
  } else {
    c.prevPhase = c.phase;
    c.prevPFTime = c.fTime;
    c.ppMorph = 0;
    c.phase = a;
    c.fTime = f;
    if (sound) cm->PlayAnimationSound(&c);
  }
  if (c.prevPhase < 0 || c.prevPhase >= n || !(Length(c.cType, c.prevPhase) > 0)) c.prevPhase = c.phase;
  AnimateCharacter(&c);
}

// --- The creature AI's hook -------------------------------------------------------------

bool UpdateMirroredCreature(int creature) {
  SyncState& s = Sync();
  if (!s.tablesReady || creature < 0 || creature >= kSyncRows) return true;
  if (s.swap.active) RestoreLocalHunter();
  switch (s.roles[creature]) {
    case CharacterRole::mirror: break;
    case CharacterRole::standIn: return StepStandIn(creature);
    case CharacterRole::own: return TargetNearestHunter(creature);
    default: return false;
  }
  const int h = s.links[creature];
  if (h < 0 || h >= kSyncRows || s.slots[h].sampleCount == 0) return false;
  const SyncSlot& slot = s.slots[h];
  const StateSample* S = slot.samples;
  const int n = slot.sampleCount;
  const double t = (SyncClock() + s.clockOffset) / 1000.0 - s.interpolationDelay;
  const int type = Cm()->m_characters[creature].cType;
  StateSample q;
  if (S[0].time >= t) {
    q = S[0];
  } else if (t >= S[n - 1].time) {
    const StateSample& L = S[n - 1];
    q = L;
    bool still = false;
    if (n > 1) {
      const StateSample& P = S[n - 2];
      const double dt = L.time - P.time;
      const double mx = static_cast<double>(L.x) - P.x, mz = static_cast<double>(L.z) - P.z;
      const double reach = dt * 6000 + 600;
      if (dt > 0.001 && dt <= 0.5 && mx * mx + mz * mz <= reach * reach) {
        const double k = std::min(0.25, t - L.time) / dt;
        q.x = static_cast<float>(L.x + (L.x - P.x) * k);
        q.y = static_cast<float>(L.y + (L.y - P.y) * k);
        q.z = static_cast<float>(L.z + (L.z - P.z) * k);
      }
      still = P.phase == L.phase && std::fabs(P.fTime - L.fTime) < 0.0005f;
    }
    if (!still) {
      q.fTime = AdvanceAnimTime(type, L.phase, L.fTime, static_cast<float>(std::min(t - L.time, 1.0)), L.health > 0);
    }
  } else {
    int i = 0;
    while (i + 2 < n && t >= S[i + 1].time) ++i;
    const StateSample& A = S[i];
    const StateSample& B = S[i + 1];
    const double dt = B.time - A.time;
    const double m = (t - A.time) / dt;
    const double mx = static_cast<double>(B.x) - A.x, mz = static_cast<double>(B.z) - A.z;
    const double reach = dt * 6000 + 600;
    if (mx * mx + mz * mz > reach * reach) {
      q = m < 0.5 ? A : B;
    } else {
      const auto mix = [m](float a, float b) { return static_cast<float>(a + (b - a) * m); };
      q = A;
      q.x = mix(A.x, B.x);
      q.y = mix(A.y, B.y);
      q.z = mix(A.z, B.z);
      q.beta = mix(A.beta, B.beta);
      q.gamma = mix(A.gamma, B.gamma);
      q.scale = mix(A.scale, B.scale);
      constexpr float kTwoPi = 6.2831855f;
      constexpr float kPi = 3.1415927f;
      float d = B.alpha - A.alpha;
      while (d > kPi) d -= kTwoPi;
      while (d < -kPi) d += kTwoPi;
      q.alpha = static_cast<float>(A.alpha + d * m);
      if (A.phase == B.phase) {
        q.phase = B.phase;
        if (dt > 0.6) {
          q.fTime = AdvanceAnimTime(type, B.phase, A.fTime, static_cast<float>(t - A.time), A.health > 0);
        } else {
          const float len = Length(type, A.phase);
          if (B.fTime >= A.fTime - 0.0005f) {
            q.fTime = mix(A.fTime, B.fTime);
          } else {
            q.fTime = static_cast<float>(A.fTime + (B.fTime + len - A.fTime) * m);
            if (q.fTime >= len) q.fTime -= len;
          }
        }
      } else {
        const double b0 = std::clamp(B.time - B.fTime, A.time, B.time);
        if (t >= b0) {
          q.phase = B.phase;
          q.fTime = static_cast<float>(std::max(0.0, B.fTime - (B.time - t)));
        } else {
          q.phase = A.phase;
          q.fTime = AdvanceAnimTime(type, A.phase, A.fTime, static_cast<float>(t - A.time), false);
        }
      }
    }
  }
  ApplySample(creature, q, true);
  return false;
}

}  // namespace Net
