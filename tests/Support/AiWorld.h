#pragma once
// A small hand-made world for the creature AI's and the developer tools'
// tests: a flat map at a chosen height with no water and no objects, the
// hunter, empty creature slots, the developer tools at rest and a reseeded
// random source. Helpers paint water, ridges, slopes and objects into the
// map and place creatures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>

#include "Core/Random.h"
#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Support/FlatGround.h"
#include "Support/GameChoice.h"
#include "Port/App/GameTable.h"
#include "Port/DevTools/DevWorld.h"

namespace vktest {

class AiWorld : public ::testing::Test {
 protected:
  static constexpr float kCell = 256;
  static constexpr std::uint8_t kGround = 10;  // 640 world units

  void SetUp() override {
    VKTEST_USE_GAME(worldGame);
    Terrain& t = vktest::FlatGround(kGround);
    std::fill(std::begin(t.m_waterFogMap), std::end(t.m_waterFogMap), std::uint8_t{0});
    t.m_waters[0].level = 0;
    std::fill(BrainRemapTable(), BrainRemapTable() + kBrainRemapSize, 0);
    Game* g = Game::GetInstance();
    hunter.health = 128;
    hunter.eyeHeight = 256;
    hunter.observer = hunter.underwater = hunter.trophyRoom = hunter.camouflage = hunter.scent = 0;
    hunter.tranquilizer = 0;
    hunter.body = -1;
    g->player = &hunter;
    g->m_windSpeed = 0;
    g->m_windDirX = g->m_windDirY = g->m_windDirZ = 0;
    g_survivalMode = false;
    g_gameTime = 0;
    cm().m_charactersCount = 0;
    ResetDevTools();
    Random_Seed(1);
    AiFrame& f = CurrentAiFrame();
    f = AiFrame{};
    f.frameMs = 16;
    f.dt = 0.016f;
  }
  void TearDown() override {
    ResetDevTools();
    g_survivalMode = false;
    cm().m_charactersCount = 0;
    Game::GetInstance()->player = nullptr;
    Terrain& t = *Terrain::GetInstance();
    std::fill(std::begin(t.m_heightMap), std::end(t.m_heightMap), std::uint8_t{0});
    std::fill(std::begin(t.m_objectMap), std::end(t.m_objectMap), std::uint8_t{0});
    std::fill(std::begin(t.m_cellFlags), std::end(t.m_cellFlags), std::uint8_t{0});
    t.m_objects.clear();
  }

  static CharactersManager& cm() { return *CharactersManager::GetInstance(); }
  // Every row at its defaults, every toggle off, nothing possessed or
  // watched.
  static void ResetDevTools() {
    devworld::globals = devworld::Globals{};
    std::fill(std::begin(devworld::Rows), std::end(devworld::Rows), devworld::CharacterRow{});
    devworld::SetWatchedCharacter(-1);
    devworld::SetWatchDistance(1500);
    devworld::SetWatchOrbitRate(0);
  }
  static Terrain& terrain() { return *Terrain::GetInstance(); }
  static std::size_t Cell(int column, int row) { return static_cast<std::size_t>(column) * Terrain::kCells + row; }
  // The world point at the centre of a cell.
  static Math::Vector3 Centre(int column, int row) {
    return {(column + 0.5f) * kCell, kGround * 64.0f, -(row + 0.5f) * kCell};
  }

  // Water of depth (level - ground) over columns c0..c1 and rows r0..r1.
  static void Water(int c0, int c1, int r0, int r1, int levelBytes = kGround + 4) {
    Terrain& t = terrain();
    t.m_waters[0].level = levelBytes;
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r) t.m_cellFlags[Cell(c, r)] |= 0x80;
  }
  // Height bytes over a rectangle of cell corners.
  static void Raise(int c0, int c1, int r0, int r1, std::uint8_t height) {
    for (int c = c0; c <= c1; ++c)
      for (int r = r0; r <= r1; ++r) terrain().m_heightMap[Cell(c, r)] = height;
  }
  // A map object of the given bound radius in the cell; answers its index.
  static int Object(int column, int row, float boundRadius) {
    Terrain& t = terrain();
    MapObjectType type;
    type.boundRadius = boundRadius;
    t.m_objects.push_back(type);
    const int index = static_cast<int>(t.m_objects.size()) - 1;
    t.m_objectMap[Cell(column, row)] = static_cast<std::uint8_t>(index);
    return index;
  }

  // A creature of the type in the next slot, alive, at the point, heading
  // alpha: the slot set up as the game sets up every slot (its serial
  // among them), then in its first animation with health 10 and scale 1.
  static Character& Creature(int cType, Math::Vector3 at, float alpha = 0) {
    CharactersManager& m = cm();
    const int index = m.m_charactersCount++;
    m.InitCharacter(index, cType, &at);
    Character& c = m.m_characters[index];
    c.phase = 0;
    c.health = 10;
    c.scale = 1;
    c.pos = at;
    c.alpha = c.tgalpha = alpha;
    c.lookx = std::cos(alpha);
    c.lookz = std::sin(alpha);
    c.tgx = at.x;
    c.tgz = at.z;
    return c;
  }

  void HunterAt(Math::Vector3 at) {
    hunter.x = at.x;
    hunter.y = at.y;
    hunter.z = at.z;
  }

  Player hunter;
  // The game of the process; a fixture of the second game sets it before
  // SetUp.
  int worldGame = 0;
};

}  // namespace vktest
