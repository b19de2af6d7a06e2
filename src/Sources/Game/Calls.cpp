// The animal call that lures the calm creatures of one species towards the
// hunter and lets the nearest willing one answer, and the noises that
// alert the creatures within hearing.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Random.h"
#include "Core/SoundManager.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Utils/AnalyticsManager.h"

namespace {

// Game 1 has 15 callable species and any other has 18, which is also the number of rows
// LoadCallSounds walks, so a larger count would leave species without sounds.
int SpeciesCount() { return Port::GetCurrentGame() == 1 ? 15 : 18; }

// The variant follows the game clock and changes about every three seconds: at time 7 the product
// is 2.31, so variant 2, and at time 10 it is 3.3, so 3 % 3 gives variant 0. The floor of 1 keeps
// a count of zero from dividing by zero.
int Variant(const CharacterInfo& info) {
  const int count = std::max(1, info.callVariants);
  return static_cast<int>(0.33f * g_gameTime) % count;
}

}  // namespace

// Reads callVariants from the species records, so these have to be filled before this runs.
void CharactersManager::LoadCallSounds() {
  SoundManager* sounds = SoundManager::GetInstance();
  for (int i = 0; i < 18; ++i) {
    // Every row is set to -1, also those past this game's species, because ReleaseCallSounds walks
    // the whole array and takes -1 as an empty slot.
    for (SoundId& s : m_callSounds[i]) s = -1;
    if (i >= SpeciesCount()) continue;
    const CharacterInfo& info = m_characterInfos[HuntableFirst() + i];
    static const char* const kVariants[3] = {"call%d_a%s", "call%d_b%s", "call%d_c%s"};
    // The first variant is loaded whatever the record says; the others need a higher callVariants,
    // so a value of 2 loads a and b but not c.
    for (int v = 0; v < 3 && (v == 0 || info.callVariants > v); ++v) {
      char name[32];
      // File numbers start at 1 while rows start at 0: row 0 with v = 1 asks for "call1_b.wav".
      std::snprintf(name, sizeof name, kVariants[v], i + 1, ".wav");
      m_callSounds[i][v] = sounds->addSound(name, 2, 1536, 23040);
    }
  }
  m_callSource = sounds->createSource();
}

void CharactersManager::ReleaseCallSounds() {
  SoundManager* sounds = SoundManager::GetInstance();
  for (auto& species : m_callSounds)
    for (SoundId& s : species) {
      if (s >= 0) sounds->releaseSound(s);
      s = -1;
    }
  sounds->releaseSource(m_callSource);
  m_callSource = -1;
}

void CharactersManager::ResetCall() {
  m_callAnswerCharacter = -1;
  m_callAnswerTimer = 0;
  m_callTimer = 0;
  m_callAnswerSpecies = 0;
  // m_currentCall counts from HuntableFirst, not from character type 0; -1 stands for no licensed
  // species.
  m_currentCall = m_licensedSpeciesCount > 0 ? m_licensedSpecies[0] - HuntableFirst() : -1;
}

void CharactersManager::SetCurrentCall(int species) { m_currentCall = species; }

void CharactersManager::UseDecoy() {
  if (AnalyticsManager* analytics = AnalyticsManager::GetInstance())
    analytics->LogEvent("service_google_analytics", "Gameplay", "Assets", "Decoy use");
  const Player* hunter = Game::GetInstance()->player;
  // m_callTimer is the pause between two calls; while it runs, a further call is refused without a
  // sound.
  if (m_licensedSpeciesCount <= 0 || hunter == nullptr || hunter->underwater || hunter->observer ||
      hunter->trophyRoom || m_callTimer > 0)
    return;
  const int called = m_currentCall + HuntableFirst();
  // The script hook is asked last, so it hears only of calls that passed the other checks, and its
  // refusal leaves the timer unstarted.
  if (called < 0 || called >= kMaxCharacterTypes || !ScriptHooks::OnCall(called)) return;
  m_callTimer = 3;
  m_callButtonFade = 3;
  const CharacterInfo& calledInfo = m_characterInfos[called];
  const Math::Vector3 at{hunter->x, hunter->y, hunter->z};
  SoundManager::GetInstance()->playSound(Content::CallVariants(m_currentCall, Variant(calledInfo)), m_callSource,
                                         &at, 1, 1.0f);
  if (m_charactersCount <= 0) return;
  int best = -1;
  // Starts beyond the 34048 hearing limit below, so the first willing creature in range is taken
  // and later ones must be nearer.
  float bestDistance = 131072;
  const bool dangerous = (calledInfo.flags & kSpeciesDangerous) != 0;
  for (int k = 0; k < m_charactersCount && k < kMaxCharacters; ++k) {
    Character& c = m_characters[k];
    const int flags = c.cType >= 0 && c.cType < kMaxCharacterTypes ? m_characterInfos[c.cType].flags : 0;
    // The call of a dangerous species frightens creatures that are neither huntable nor flyers, at
    // whatever distance they stand. Fear is set before the next test, which then passes over them.
    if (dangerous && (flags & (kSpeciesHuntable | kSpeciesFlyer)) == 0) {
      c.state = 2;
      c.afraid = 10 + 5 * Random_Unit();
    }
    // Only a calm creature of the called species reacts: state 0 and no fear left.
    if (c.cType != called || c.afraid > 0 || c.state != 0) continue;
    const float d = Math::Length(c.pos - at);
    if (d >= 34048) continue;
    const float q = Random_Unit();
    // Each calm creature in range gets a new target within 1800 units of the hunter on both axes,
    // even if the draw below keeps it from answering.
    c.tgx = hunter->x + (Random_Unit() - 0.5f) * 3600;
    c.tgz = hunter->z + (Random_Unit() - 0.5f) * 3600;
    if (q > 0.25f && d < bestDistance) {
      best = k;
      bestDistance = d;
    }
  }
  // Only the slot and species are noted here; UpdateCall plays the answer once the delay has run
  // out.
  if (best != -1) {
    m_callAnswerCharacter = best;
    m_callAnswerSpecies = m_currentCall;
    m_callAnswerTimer = 2 + 2 * Random_Unit();
  }
}

void CharactersManager::UpdateCall() {
  const float dt = g_gameTimeStep;
  if (m_callAnswerTimer > 0) {
    m_callAnswerTimer -= dt;
    // Reached only on the step in which the timer crosses zero, so one call gets at most one
    // answer.
    if (m_callAnswerTimer <= 0) {
      m_callAnswerTimer = 0;
      const int k = m_callAnswerCharacter;
      const int type = m_callAnswerSpecies + HuntableFirst();
      // The creature may have died during the delay, in which case the answer is dropped.
      if (k >= 0 && k < kMaxCharacters && m_characters[k].health > 0 && type >= 0 && type < kMaxCharacterTypes) {
        SoundManager::GetInstance()->playSound(
            Content::CallVariants(m_callAnswerSpecies, Variant(m_characterInfos[type])), m_callSource,
            &m_characters[k].pos, 0, 1.0f);
      }
    }
  }
  if (m_callTimer > 0) m_callTimer = std::max(0.0f, m_callTimer - dt);
}

void CharactersManager::HearNoise(Math::Vector3* point, float radius) {
  if (point == nullptr || devworld::IsHunterHidden()) return;
  // A script may change the radius; zero or less silences the noise for all creatures.
  radius = ScriptHooks::OnNoise(point->x, point->y, point->z, radius);
  if (radius <= 0) return;
  for (int i = 0; i < m_charactersCount && i < kMaxCharacters; ++i) {
    Character& c = m_characters[i];
    if (!(c.health > 0)) continue;
    const float d = Math::Length(c.pos - *point);
    // The distance test comes first, so scripts are asked about noticing only for creatures within
    // their own scaled hearing range.
    if (d > ScriptHooks::SenseScale(i, 2) * radius || !ScriptHooks::OnNotice(i, "hearing")) continue;
    // Creatures with brain type 24 are only stirred out of state 0; they gain no fear and keep any
    // other state.
    if (c.cType >= 0 && c.cType < kMaxCharacterTypes && BrainTypeOf(c.cType) == 24) {
      if (c.state == 0) c.state = 2;
      continue;
    }
    c.state = 2;
    c.noFind = 0;
    // Fear grows with closeness: for a radius of 2560 it is 20 at the source and 10 at the edge. A
    // sense scale above 1 lets in creatures beyond the radius, and these get less than 10.
    c.afraid = (radius - d) / 256 + 10;
  }
}
