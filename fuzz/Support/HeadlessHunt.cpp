/*
 * Builds the shared world in which the creature AI runs without a window, in three steps taken in
 * order: load once a process, reset before a run, then spawn the row. They all act on process-wide
 * objects (the character manager, the terrain, the game and one static hunter), so what a run
 * leaves there reaches the next run unless the reset clears it. The reset does not touch the
 * terrain or the loaded species, so changes to those last.
 */
#include "Support/HeadlessHunt.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/DevTools/DevWorld.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"

namespace vkfuzz {

Player& HuntHunter() {
  static Player hunter;
  return hunter;
}

void PrepareHeadlessHunt() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  const samplepack::Pack& pack = SamplePack(0);
  std::map<std::string, std::string_view> files;
  // The map holds views into the pack's bytes, not copies.
  for (const auto& [path, bytes] : pack.assets)
    files[path] = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ServeFiles(files);
  DiscardReached();
  BalanceManager_Init();
  CharactersManager* cm = CharactersManager::GetInstance();
  cm->InitCharacterInfos();
  for (int type : kHuntSpecies) cm->CharacterInfo_Load(type, devworld::FindFightProfile(type)->model);
  Terrain& t = *Terrain::GetInstance();
  std::fill(std::begin(t.m_heightMap), std::end(t.m_heightMap), static_cast<std::uint8_t>(kHuntGround));
  std::fill(std::begin(t.m_cellFlags), std::end(t.m_cellFlags), std::uint8_t{0});
  std::fill(std::begin(t.m_objectMap), std::end(t.m_objectMap), std::uint8_t{255});
  t.m_objects.clear();
}

void ResetHeadlessHunt() {
  CharactersManager* cm = CharactersManager::GetInstance();
  cm->m_charactersCount = 0;
  cm->m_ship = ShipRecord{};
  cm->m_shipTasksCount = 0;
  cm->m_callAnswerCharacter = -1;
  Player& h = HuntHunter();
  h.x = kHuntMid;
  // A height level is 64 units, so level 10 puts his feet at 640.
  h.y = kHuntGround * 64.0f;
  h.z = -kHuntMid;
  h.yaw = h.pitch = 0;
  h.health = 128;
  h.eyeHeight = 256;
  h.trophyRoom = h.observer = 0;
  h.body = -1;
  h.verticalSpeed = 0;
  Game* game = Game::GetInstance();
  game->player = &h;
  game->currentStage = kGameStageGame;
  game->m_shotsMade = game->m_shotsHit = 0;
  g_playerDead = false;
  g_gameTimeStep = g_frameTime = 1 / 60.0f;
  Random_Seed(1);
  devworld::ResetTools();
}

void SpawnHuntRow() {
  for (std::size_t i = 0; i < std::size(kHuntSpecies); ++i) {
    const float k = static_cast<float>(i);
    // With k from 0 to 7 the row runs from x 128672, z -129572 to x 132872, z -128172, each
    // creature 200 farther off than the one before.
    devworld::SpawnCreature(kHuntSpecies[i], {kHuntMid + (k - 4) * 600, 0, -kHuntMid + 1500 + 200 * k}, 0);
  }
}

}  // namespace vkfuzz
