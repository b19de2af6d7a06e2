#pragma once
// The developer tools' tests, in either game: the creature AI's flat world
// (Support/AiWorld.h) on the stage of a hunt, the hunter in the middle of
// the map looking north, the species' infos of the game's tables with
// twelve animations of a second each (the roar with a sound of its own) and
// a stand-in model 300 high; a few species of each game by what the tests
// need of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Core/ModelManager.h"
#include "Game/BalanceManager.h"
#include "Game/Game.h"
#include "Port/Content/Content.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Input/Input.h"
#include "Port/TestDriver/TestScript.h"
#include "Support/AiWorld.h"
#include "Support/TestSupport.h"

namespace vktest {

// Species of the game for each part of a test: by style and flags.
struct DevSpecies {
  int prey;        // huntable, no predator
  int predator;    // a heavy predator (style 4)
  int pack;        // style 1
  int tailSwipe;   // style 2
  int hornCharge;  // style 3
  int flyer;
  int cannotDie;   // -1 in the second game, which has none
  int ambient;     // not huntable
};
inline DevSpecies SpeciesOf(int game) {
  return game == 1 ? DevSpecies{121, 124, 118, 128, 119, 108, -1, 107} : DevSpecies{16, 24, 21, 17, 20, 9, 12, 7};
}

class DevToolsWorld : public AiWorld, public ::testing::WithParamInterface<int> {
 protected:
  static constexpr float kMid = 131072;  // the map's middle in x, and minus it in z
  static constexpr int kModel = 120;     // the stand-in model's slot
  static constexpr float kModelHeight = 300;
  static constexpr int kAnimations = 12;

  DevToolsWorld() { worldGame = GetParam(); }

  void SetUp() override {
    AiWorld::SetUp();
    {
      vktest::StderrCapture quiet;  // the tables' complaints without the game's data
      BalanceManager_Init();
      cm().InitCharacterInfos();
    }
    cm().m_ship = ShipRecord{};
    cm().m_shipTasksCount = 0;
    cm().Supply_Reset();  // no supply ship or bag of an earlier test's hunt
    cm().m_callAnswerCharacter = -1;
    Model& model = *ModelManager::GetInstance().GetModel(kModel);
    model.loaded = true;
    model.height = kModelHeight;
    for (const devworld::FightProfile& p : devworld::FightProfiles()) Ready(p.type, p.roar);
    Ready(6, -1);
    Game* game = Game::GetInstance();
    savedStage_ = game->currentStage;
    game->currentStage = kGameStageGame;
    HunterAt({kMid, kGround * 64.0f, -kMid});
    hunter.yaw = 0;
    hunter.pitch = 0;
    g_gameTimeStep = g_frameTime = 1 / 60.0f;
    g_playerDead = false;
  }
  void TearDown() override {
    ModelManager::GetInstance().GetModel(kModel)->loaded = false;
    Game::GetInstance()->currentStage = savedStage_;
    g_gameTimeStep = g_frameTime = 0;
    g_playerDead = false;
    std::vector<std::unique_ptr<Content::SpeciesDef>>& defs = Content::GetRegistry().species;
    for (const Content::SpeciesDef* added : added_)
      defs.erase(std::remove_if(defs.begin(), defs.end(), [added](const auto& d) { return d.get() == added; }),
                 defs.end());
    if (!added_.empty()) Content::BumpRevision();
    AiWorld::TearDown();
  }

  // A species loaded for the hunt: the stand-in model, animations of a
  // second, the roar's sound.
  static void Ready(int type, int roar) {
    CharacterInfo& info = cm().m_characterInfos[type];
    info.modelIndex = kModel;
    info.aniCount = kAnimations;
    info.soundCount = 1;
    info.sounds[0] = -1;
    for (int a = 0; a < kAnimations; ++a) {
      info.animations[a].length = 1;
      info.animSound[a] = a == roar ? 0 : -1;
    }
  }
  // A living creature of the type at the point, with its species' health
  // (at least 10) and the scale of its species' mean.
  Character& Living(int type, Math::Vector3 at, float alpha = 0) {
    Character& c = Creature(type, at, alpha);
    const CharacterInfo& info = cm().m_characterInfos[type];
    c.health = std::max(info.health0, 10.0f);
    c.scale = (info.scale0 + 0.5f * info.scaleA) * 1.1636363f;
    c.phase = 0;
    return c;
  }
  // The point d units north of the hunter (his view at yaw 0).
  Math::Vector3 Ahead(float d) const { return {hunter.x, kGround * 64.0f, hunter.z - d}; }
  static int Index(const Character& c) { return static_cast<int>(&c - cm().m_characters); }
  // A species a content pack added, with its character file and name, in
  // the registry until the test ends; the content revision moves on.
  void AddPackSpecies(int type, const char* file, const char* name) {
    auto def = std::make_unique<Content::SpeciesDef>();
    def->id = file;
    def->type = type;
    def->file = file;
    def->name.byLanguage[""] = name;
    added_.push_back(def.get());
    Content::GetRegistry().species.push_back(std::move(def));
    Content::BumpRevision();
  }

  DevSpecies species = SpeciesOf(GetParam());

 private:
  GameStage savedStage_ = kGameStageMenuMain;
  std::vector<const Content::SpeciesDef*> added_;
};

// What the tools and the driver wrote of a capture: their own lines, not
// the game's complaints about texts and values the world lacks.
inline std::string Said(StderrCapture& capture) {
  const std::string text = capture.Take();
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    if (line.rfind("devworld: ", 0) == 0 || line.rfind("veldrakken: ", 0) == 0) out += line;
    at = end;
  }
  return out;
}

// The test driver against the world: each command runs as the only entry
// of a frame of its own, and answers what it wrote to the error stream.
class DriverWorld : public DevToolsWorld {
 protected:
  std::string Run(const std::string& line) {
    ++frame_;
    script.LoadText(std::to_string(frame_) + " " + line + "\n");
    StderrCapture err;
    bool quit = false;
    script.RunFrame(frame_, quit);
    return Said(err);
  }
  // A frame without entries: only the watch and freeze steps.
  void Step() { Run("nothing"); }
  long frame() const { return static_cast<long>(frame_); }

  Port::InputState input;
  TestScript script{nullptr, input};

 private:
  std::uint32_t frame_ = 0;
};

}  // namespace vktest
