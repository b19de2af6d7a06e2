// Once a frame: which calm huntable creatures see or smell the hunter. A
// creature that notices him is alerted with an alarm time; its brain reacts
// on its next step.
#include <algorithm>
#include <cmath>

#include "Game/AI/Ai.h"
#include "Game/Game.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Net/Net.h"
#include "Port/Scripts/ScriptHooks.h"

namespace {

// Gives every eligible creature a sight and a smell measure of the hunter, where smaller means
// easier to notice and anything below 1 can be noticed. Both grow with distance and with the
// creature facing away, and are divided by the senses of its type and a script's scale. The
// smaller one decides, a script may still refuse it, and the result is left in the creature's
// state and fear for its brain to pick up.
constexpr float kEpsilon = 1.1920929e-7f;

bool Perceives(int brain, int game) {
  if (game == 1) return brain >= 116 && brain <= 130;
  return (brain >= 16 && brain <= 33) || brain == 35;
}

}  // namespace

void UpdatePerception() {
  Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  // The developer tools hide the local hunter only, not a remote hunter
  // standing in his place for this pass.
  if (hunter == nullptr || (devworld::IsHunterHidden() && !Net::RemoteHunterInPlace())) return;
  if (!(hunter->health > 0) || hunter->trophyRoom || hunter->underwater || hunter->observer) return;

  float sightFactor = hunter->camouflage ? 1.5f : 1.0f;
  float smellFactor = hunter->scent ? 1.5f : 1.0f;
  Content::ApplyEquipmentSenses(sightFactor, smellFactor);
  const float windX = game->m_windDirX, windY = game->m_windDirY, windZ = game->m_windDirZ;
  const float windSpeed = game->m_windSpeed;
  const int build = Port::GetCurrentGame();

  CharactersManager* cm = CharactersManager::GetInstance();
  for (int i = 0; i < cm->m_charactersCount && i < kMaxCharacters; ++i) {
    Character& c = cm->m_characters[i];
    // A creature with alarm time left or already in state 1 is passed over, so a notice isn't
    // repeated while it lasts.
    if (!(c.health > 0) || c.afraid > 0 || c.state == 1) continue;
    const int brain = BrainTypeOf(c.cType);
    if (!Perceives(brain, build)) continue;
    if (c.cType < 0 || c.cType >= kMaxCharacterTypes) continue;
    const CharacterInfo& info = cm->m_characterInfos[c.cType];

    const Math::Vector3 d{hunter->x - c.pos.x, hunter->y - c.pos.y, hunter->z - c.pos.z};
    const float distance = Math::Length(d);
    // 9760 away gives 1.25, and the cut at 3 falls at 23424; farther creatures are spared the
    // line-of-sight traces.
    const float m = distance / 9760 * 1.25f;
    if (m > 3) continue;
    // The small term keeps the division finite when hunter and creature stand on the same spot.
    const Math::Vector3 n = d * (1.0f / (distance + kEpsilon));

    const float facing = n.x * c.lookx + n.z * c.lookz;
    // Ranges from about 0.67 with the hunter straight ahead to 1.33 straight behind.
    const float v = (3 - facing) * 0.333f;
    const float wind = 0.1f * windSpeed * (n.x * windX + n.y * windY + n.z * windZ);

    float w = m * v * (hunter->eyeHeight > 180 ? 0.7f : 1.2f) * sightFactor;
    if (facing < -0.3f) w *= 2;
    // Stacks with the test above, so a hunter almost directly behind is four times as hard to see.
    if (facing < -0.8f) w *= 2;
    float seen = w / info.sight / ScriptHooks::SenseScale(i, 0);

    int cover = 0;
    if (seen < 1) {
      const Math::Vector3 head{c.pos.x, c.pos.y + 220, c.pos.z};
      const Math::Vector3 chest{hunter->x, hunter->y + hunter->eyeHeight * 0.5f, hunter->z};
      const Math::Vector3 eyes{hunter->x, hunter->y + hunter->eyeHeight, hunter->z};
      bool testEyes = true;
      if (cm->TraceLineOfSight(&head, &chest, &cover)) {
        seen *= 1.3f;
        // Once the first trace has pushed the measure to 1 or more, sight has failed and the
        // second trace is saved.
        testEyes = seen < 1;
      }
      if (testEyes && cm->TraceLineOfSight(&head, &eyes, &cover)) seen = 2;
    }
    // Cover gathered by the traces raises the measure: 3 of it turns 0.6 into 0.9.
    const float sight = (static_cast<float>(cover) / 6 + 1) * seen;

    float smell = (2 + wind) * 0.5f * m * v * smellFactor;
    // Wind is positive when its vector points from the creature to the hunter, carrying his scent
    // away, so smelling him gets harder.
    if (wind > 0) smell *= 2;
    smell = smell / info.smell / ScriptHooks::SenseScale(i, 1);

    const char* sense = nullptr;
    float measure = 0;
    if (sight > smell) {
      if (smell < 1) sense = "smell", measure = smell;
    } else if (sight < 1) {
      sense = "sight", measure = sight;
    }
    if (sense == nullptr || !ScriptHooks::OnNotice(i, sense)) continue;
    // The second letter tells "smell" from "sight"; only brain 24 in game 0 gets state 3, and only
    // by smell.
    c.state = build == 0 && brain == 24 && sense[1] == 'm' ? 3 : 2;
    // The clearer the notice, the longer the alarm: a measure of 0.9 gives 10, one of 0.1 gives
    // 50, and the added 0.1 caps it at 100.
    c.afraid = 10 / (std::min(m, measure) + 0.1f);
    c.noFind = 0;
  }
}
