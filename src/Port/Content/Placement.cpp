// The hunt's creatures placed by the content rules: ambient creatures drawn
// by weight, the map's residents, the bonus species and weighted draws
// among the licensed species, a summary line and the new-player help.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Core/Random.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/ProfileManager.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Internal.h"

namespace Content {

namespace {

constexpr float kMapSize = 1024.0f * 256;

float Draw() { return static_cast<float>(Random_Next()) / 32767.0f; }

bool Usable(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return false;
  const CharacterInfo& info = CharactersManager::GetInstance()->m_characterInfos[type];
  return info.modelIndex >= 0 && info.aniCount >= 1;
}

int DrawnCount(const std::pair<float, float>& range) {
  const float x = std::round(RandomInRange(range));
  if (!(x > 0)) return 0;
  return x >= 2147483647.0f ? 2147483647 : static_cast<int>(x);
}

// No slot is left: every further placement would add nothing.
bool TableFull() { return CharactersManager::GetInstance()->m_charactersCount >= kMaxCharacters; }

// Places through the game and keeps drawing bounded: once the table is
// full, or after as many calls in a row as the table has slots without a
// creature added (no spot on the map, spawns cancelled), no further call
// can add anything.
struct Placer {
  int misses = 0;
  bool Done() const { return TableFull() || misses >= kMaxCharacters; }
  int Place(int type, bool nearPlayer, int count) {
    const int added = Game::GetInstance()->PlaceCharacter(type, nearPlayer, count);
    misses = added > 0 ? 0 : misses + 1;
    return added;
  }
};

// Brings the nearest creature of a beginner's species in front of a new
// player, to a place inside the map that the game's place test accepts.
void HelpNewPlayer() {
  Player* hunter = Game::GetInstance()->player;
  ProfileManager* profile = ProfileManager::GetInstance();
  if (hunter == nullptr || profile->playerProfile.score > 60 || profile->ItemsUnlocked() >= 1 || hunter->observer) {
    return;
  }
  CharactersManager* cm = CharactersManager::GetInstance();
  int best = -1;
  float bestDistance = std::numeric_limits<float>::max();
  for (int i = 0; i < cm->m_charactersCount && i < kMaxCharacters; ++i) {
    const Character& c = cm->m_characters[i];
    if (!c.inUse || c.cType < 0 || c.cType >= kMaxCharacterTypes) continue;
    const int brain = BrainTypeOf(c.cType);
    if (brain < 16 || brain > 18) continue;
    const float dx = c.pos.x - hunter->x, dy = c.pos.y - hunter->y, dz = c.pos.z - hunter->z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  if (best < 0) return;
  const float yaw = hunter->yaw * 0.017453292f;
  Math::Vector3 spot{hunter->x + 2500 * std::sin(yaw), 0, hunter->z - 2500 * std::cos(yaw)};
  const int type = cm->m_characters[best].cType;
  const bool inside = spot.x >= 0 && spot.x <= kMapSize && spot.z <= 0 && spot.z >= -kMapSize;
  if (!inside || !IsGoodPlace(spot, type)) {
    std::fprintf(stderr, "content: no place in front of the hunter for the new player's creature (type %d)\n", type);
    return;
  }
  spot.y = Terrain::GetInstance()->GetHeight(spot.x, spot.z);
  cm->PlaceCharacter(best, &spot, (hunter->yaw - 85) * 3.14159265f / 180.0f);
}

}  // namespace

float RandomInRange(const std::pair<float, float>& range) {
  return range.first + (range.second - range.first) * Draw();
}

int WeightedPick(const std::vector<std::pair<int, float>>& list) {
  float total = 0;
  int last = -1;
  for (const auto& [type, weight] : list) {
    if (weight > 0) {
      total += weight;
      last = type;
    }
  }
  if (list.empty() || !(total > 0)) return -1;
  float x = Draw() * total;
  // Only pairs of a weight above 0 are ever answered: a draw of 0 gives the
  // first of them, a walk past the end (rounding) the last of them.
  for (const auto& [type, weight] : list) {
    if (!(weight > 0)) continue;
    x -= weight;
    if (!(x > 0)) return type;
  }
  return last;
}

bool PlaceCreatures() {
  const Game* game = Game::GetInstance();
  if (game->player == nullptr || game->player->trophyRoom || g_survivalMode) return false;
  const MapDef* map = CurrentMap();
  if (!HuntFollowsRules(map)) return false;
  Placer placer;
  CharactersManager* cm = CharactersManager::GetInstance();
  const int before = cm->m_charactersCount;
  const SpawnRules rules = HuntRulesForMap(map);

  // Ambient creatures.
  std::vector<std::pair<int, float>> ambient;
  for (const AmbientSpecies& entry : rules.ambient) {
    const SpeciesDef* s = FindSpecies(entry.id.c_str());
    if (s != nullptr && Usable(s->type)) ambient.emplace_back(s->type, entry.weight);
  }
  int ambientPlaced = 0;
  if (!ambient.empty()) {
    ambientPlaced = DrawnCount(rules.ambientCount);
    if (Port::GetCurrentGame() == 1 && Terrain::GetInstance()->m_timeOfDay == 2 && (rules.changed & 0x01) == 0) {
      ambientPlaced /= 2;
    }
    for (int i = 0; i < ambientPlaced && !placer.Done(); ++i) {
      const int type = WeightedPick(ambient);
      if (type >= 0) placer.Place(type, false, 1);
    }
  }

  // The map's residents, one group a call.
  int residentsPlaced = 0;
  if (map != nullptr) {
    for (const MapResident& resident : map->species) {
      const SpeciesDef* s = FindSpecies(resident.species.c_str());
      if (s == nullptr || !Usable(s->type)) continue;
      const int n = DrawnCount({resident.min, resident.max});
      for (int i = 0; i < n && !placer.Done(); ++i) {
        placer.Place(s->type, false, std::max(s->groupMin, 1));
        ++residentsPlaced;
      }
    }
  }

  // The hunt's own species: the bonus species first, then weighted draws.
  int huntPlaced = 0;
  std::vector<std::pair<int, float>> licensed;
  for (int i = 0; i < cm->m_licensedSpeciesCount && i < 32; ++i) {
    const SpeciesDef* s = SpeciesByType(cm->m_licensedSpecies[i]);
    if (s != nullptr && Usable(s->type)) licensed.emplace_back(s->type, s->spawnWeight);
  }
  const std::vector<int>& bonus = BonusSpecies();
  if (!licensed.empty() || !bonus.empty()) {
    const int n = DrawnCount(rules.dinoCount);
    int i = 0;
    for (int type : bonus) {
      for (int attempt = 0; attempt < rules.bonus.spawns && i < n; ++attempt, ++i) {
        if (Usable(type) && !placer.Done()) huntPlaced += placer.Place(type, false, 1);
      }
    }
    const int firstDraw = i;
    for (int j = firstDraw; !licensed.empty() && j < n && !placer.Done(); ++j) {
      const int type = WeightedPick(licensed);
      const SpeciesDef* s = SpeciesByType(type);
      if (s == nullptr) continue;
      const bool first = j == firstDraw && rules.nearPlayer;
      if (!first && s->skipChance > 0 && s->skipChance > Draw()) continue;
      int size = 1;
      if (s->groupMax > 1) {
        if (Draw() > s->groupChance) continue;
        size = s->groupMin + Random_Next() % std::max(1, s->groupMax - s->groupMin + 1);
      }
      huntPlaced += placer.Place(type, first, size);
    }
  }

  // The summary of what was really added.
  std::map<int, int> byType;
  for (int k = before; k < cm->m_charactersCount; ++k) ++byType[cm->m_characters[k].cType];
  std::string text;
  for (const auto& [type, count] : byType) {
    if (!text.empty()) text += ", ";
    const SpeciesDef* s = SpeciesByType(type);
    text += (s != nullptr ? s->id : std::to_string(type)) + " " + std::to_string(count);
  }
  std::fprintf(stderr, "content: placed %d creatures: %d ambient, %d residents, %d of the hunt's species (map %s): %s\n",
               cm->m_charactersCount - before, ambientPlaced, residentsPlaced, huntPlaced,
               map != nullptr ? map->id.c_str() : "?", text.c_str());

  HelpNewPlayer();
  return true;
}

}  // namespace Content
