// The game object driven frame by frame with a fixed clock, on the sample
// package: start-up, timing, stages, hunt loading, placement, results,
// survival waves, death and the pause.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/AppCore.h"
#include "Core/ModelManager.h"
#include "Core/Random.h"
#include "Core/SettingsManager.h"
#include "Core/SoundManager.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/GUIControls.h"
#include "Game/Menu/GameGUI.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Game/Render.h"
#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Game/Terrain/Terrain.h"
#include "Game/AI/AiFrame.h"
#include "Port/Bridge/BridgeServices.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Input/Input.h"
#include "Port/Input/KeyBindings.h"
#include "Port/Data/Data.h"
#include "Port/App/GameTable.h"
#include "Port/App/HuntPause.h"
#include "Port/System/Paths.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "Support/RecordedAnalytics.h"
#include "Support/OwnProcess.h"
#include "Support/TestSupport.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/RevivePopup.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Utils/AnalyticsManager.h"

namespace {

// One sixtieth of a second as a float. The harness adds it to a double clock, and the same value
// is what the game books for a frame whose clock did not move, so the timing tests compare against
// it directly.
constexpr float kGameStep = 0.016666668f;

// The game's first frame and its menus are made once a process and have no
// way back to their first state: a test that counts on them as a first start
// makes them runs its body in a process of its own.
class GameHarness : public ::testing::Test {
 protected:
  // The game's start on the sample package, stopped at the main menu after
  // the first frame; the clock stands at 100 s.
  void Open(int game) {
    // The GL context comes first and the sample data second, and both are held by the fixture for
    // the rest of the test. A failed ASSERT here returns from Open alone, not from the test that
    // called it, so callers have to check something like Game's player before they go on.
    gl_ = std::make_unique<vktest::GlTestContext>("es");
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<vktest::SampleData>(game);
    ASSERT_TRUE(data_->initialised());
    // Both paths lead into the fixture's temporary directory and are set before the save is
    // loaded, so a test starts without the files of an earlier one.
    Port::SetUserDataPath(dir_.path());
    AppCore::GetInstance()->SetDataPath(dir_.path());
    BalanceManager_Init();
    SaveGameManager::GetInstance()->LoadGame();
    // The reset comes after LoadGame, so the tests start from the same profile whatever the load
    // left behind. The valid mark is then set by hand.
    ProfileManager::GetInstance()->ResetProfile();
    ProfileManager::GetInstance()->profileValid = true;
    clock_ = 100;
    // A step of 0 leaves the reading at 100 s for the first Process. The game's previous reading
    // is still 0 at that point, so this frame looks like a very long stall to it; the timing test
    // below relies on that.
    Frame(0);
  }

  // The game and its core are singletons that outlive the fixture. Terrain data is claimed only
  // when a hunt runs or is being loaded, and the claim comes first, while gl_ and data_ still
  // exist: the members are destroyed after TearDown.
  void TearDown() override {
    Game* g = Game::GetInstance();
    if (g->currentStage == kGameStageGame || g->loading) Terrain::GetInstance()->ClaimAllRenderData();
    AppCore::GetInstance()->SetFixedClock(-1);
  }

  // One Process at the clock moved on by dt seconds.
  void Frame(double dt) {
    // The game is given an absolute reading, not a step, and works out the step as the difference
    // to its last reading. Changing the clock past this method would make the next frame's dt
    // wrong.
    clock_ += dt;
    AppCore::GetInstance()->SetFixedClock(clock_);
    Game::GetInstance()->Process();
  }

  // A hunt on the map, started as the hunt set-up starts one and run until
  // the hunt stage; answers the frames it took.
  int Hunt(const char* map) {
    // Call this from a stage other than the hunt stage: with a hunt already running the loop ends
    // before its first frame and the answer is 0. From the menu the answer is 12, one frame that
    // switches to the loading stage and eleven loading steps. The bound of 40 frames turns a load
    // that never ends into a wrong count instead of a hang.
    Game* g = Game::GetInstance();
    g->StartLoading(map, 1);
    g->SetNextStage(kGameStageLoading);
    int frames = 0;
    while (g->currentStage != kGameStageGame && frames < 40) {
      Frame(kGameStep);
      ++frames;
    }
    return frames;
  }

  // The body in a process of its own (the hunt's frame count is a first
  // start's), in a hunt on the first map with the one species licensed,
  // its fade-in over.
  void InAFreshHunt(int game, int species, const std::function<void()>& body) {
    // The work sits in a nested lambda because a failed ASSERT returns from the function it stands
    // in. It then leaves only the inner lambda, started stays false, and the body is not run on a
    // hunt that is half set up.
    vktest::InAProcessOfItsOwn([&] {
      bool started = false;
      [&] {
        Open(game);
        // Open's own assertions end only Open, so a missing player is the sign here that the start
        // was broken off.
        ASSERT_NE(Game::GetInstance()->player, nullptr) << "the game did not start";
        License({species});
        ASSERT_EQ(Hunt("area1"), 12);
        // At most 120 frames, two seconds, are given to the fade. It has to be over before a test
        // taps a control, since touches are held while a transition runs.
        for (int i = 0; i < 120 && GUIControlManager::GetInstance()->transitionTimeLeft > 0; ++i) Frame(kGameStep);
        started = true;
      }();
      // The body runs outside the inner lambda, so its own assertions return from the body and do
      // not touch the start-up's flag.
      if (started) body();
    });
  }

  // Writes the licensed list directly, in the order given and with duplicates kept, which the
  // loading test uses to show that the hunt's own list drops them. Call it before Hunt, since
  // loading builds the hunt's species from this list.
  void License(std::initializer_list<int> types) {
    CharactersManager* cm = CharactersManager::GetInstance();
    cm->m_licensedSpeciesCount = 0;
    for (int t : types) cm->m_licensedSpecies[cm->m_licensedSpeciesCount++] = t;
  }

  // Copies just the first g_huntSpeciesCount entries, so whatever the array holds behind the count
  // does not take part in a comparison.
  std::vector<int> HuntSpecies() const { return {g_huntSpecies, g_huntSpecies + g_huntSpeciesCount}; }

  // The character file each type was loaded from, in the types' order:
  // the sample's models are named as their character files.
  std::vector<std::string> FilesOf(std::initializer_list<int> types) const {
    // A type without a model is left out instead of being given an empty name, so a missing file
    // shows up as a list that is too short. The index into the character infos is not checked:
    // pass types that exist.
    std::vector<std::string> names;
    for (int type : types) {
      const Model* model = ModelManager::GetInstance().GetModel(CharactersManager::GetInstance()->m_characterInfos[type].modelIndex);
      if (model == nullptr) continue;
      std::string name = model->name;
      // Cuts the extension only when something stands before it: "pistol.3dn" has 10 characters
      // and becomes "pistol", while a name without the ending stays as it is.
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".3dn") == 0) name.resize(name.size() - 4);
      names.push_back(name);
    }
    return names;
  }

  // Members are destroyed in reverse order, so the sample data goes before the GL context and the
  // temporary directory goes last. Keep this order when adding a member that owns GL objects or
  // files.
  vktest::TempDir dir_;
  std::unique_ptr<vktest::GlTestContext> gl_;
  std::unique_ptr<vktest::SampleData> data_;
  // The reading last handed to the game, in seconds. Open sets it to 100 and Frame moves it on.
  double clock_ = 0;
};

// Checks the name lookup at both ends of its range and the rule that asking for the current stage
// withdraws a switch asked for before. No frame is run here, so the requested switch to the
// options menu is never carried out.
TEST(GameStages, NamesAndTheNextStage) {
  struct Row {
    GameStage stage;
    const char* name;
  };
  // Stages 10 and 11 share one name. The values -1 and 12 lie just outside the range and -7
  // further off; each must give "Unknown" and not a read past the names.
  for (const Row& row : {Row{0, "MenuMain"}, Row{7, "Loading"}, Row{8, "Game"}, Row{9, "MenuPrivacy"},
                         Row{10, "MenuPrivacyDocTou"}, Row{11, "MenuPrivacyDocTou"}, Row{-1, "Unknown"},
                         Row{12, "Unknown"}, Row{-7, "Unknown"}})
    EXPECT_STREQ(GameStageName(row.stage), row.name) << row.stage;

  Game* g = Game::GetInstance();
  g->SetNextStage(kGameStageMenuOptions);
  EXPECT_EQ(g->nextStage, kGameStageMenuOptions);
  g->SetNextStage(g->currentStage);  // cancels the pending switch
  EXPECT_EQ(g->nextStage, g->currentStage);
}

// The frame time is the mean of the last 16 steps, the newest at index 15 of g_frameTimes. After
// the first frame the window holds fifteen sixtieths, which add up to 0.25 s, and one step cut to
// 0.25 s, so the mean is 0.5 / 16 = 0.03125 s.
TEST_F(GameHarness, FirstFrameStartsTheGameAndTheClockAveragesSixteenFrames) {
  VKTEST_USE_GAME(0);
  Open(0);
  Game* g = Game::GetInstance();
  EXPECT_FALSE(g->initPending);
  EXPECT_EQ(g->currentStage, kGameStageMenuMain);
  EXPECT_EQ(g->nextStage, kGameStageMenuMain);
  EXPECT_TRUE(AppCore::GetInstance()->IsGameInitialized());
  ASSERT_NE(g->player, nullptr);
  EXPECT_NE(SoundManager::GetInstance()->getSystem(), nullptr);
  // The fixed character types of every hunt and the files they came from.
  EXPECT_EQ(FilesOf({6, 13, 14, 15, 7, 8, 9, 10, 11, 12}),
            (std::vector<std::string>{"hunter1", "ship2a", "sship1", "bag1", "mosh", "gall", "dimor2", "ptera",
                                      "dimet", "brachi1"}));
  // The previous reading was 0: the first frame counts as 0.25 s.
  EXPECT_FLOAT_EQ(g_frameTime, (15 * kGameStep + 0.25f) / 16);

  // A stall of 2 s is a quarter second, then the average falls back.
  Frame(2.0);
  EXPECT_FLOAT_EQ(g_frameTimes[15], 0.25f);
  // Sixteen frames push every older step out of the window, the quarter second included, so the
  // mean has to come back to 0.02 s and not just near it.
  for (int i = 0; i < 16; ++i) Frame(0.02);
  EXPECT_NEAR(g_frameTime, 0.02f, 1e-6f);
  // A clock that stands still counts as a sixtieth.
  Frame(0);
  // A step of 0 is replaced by a sixtieth before it enters the window, which keeps the mean above
  // zero even if two readings are the same.
  EXPECT_FLOAT_EQ(g_frameTimes[15], kGameStep);

  // Paused: the game time stands, the frame time goes on.
  const float before = g_gameTime;
  g_gamePaused = true;
  // Again sixteen frames, so that the window holds nothing but 0.05 s when the pause ends. The
  // game time is compared exactly, because a paused frame must add nothing at all to it.
  for (int i = 0; i < 16; ++i) Frame(0.05);
  EXPECT_EQ(g_gameTime, before);
  EXPECT_EQ(g_gameTimeStep, 0.0f);
  EXPECT_NEAR(g_frameTime, 0.05f, 1e-6f);
  g_gamePaused = false;
  Frame(0.05);
  // With the window full of equal steps the mean and the latest step are the same 0.05 s, so the
  // first frame after the pause moves the game time on by that much and does not catch up on the
  // 0.8 s spent paused.
  EXPECT_NEAR(g_gameTime, before + 0.05f, 1e-6f);
}

// Walks through the loading step by step and then checks what it loaded. The licence list has 17
// twice, and the weapons are given by weapon index, 0 and 7, whose character types are 0 and 41.
TEST_F(GameHarness, LoadingTakesElevenStepsAndListsBonusSpeciesFirst) {
  VKTEST_USE_GAME(0);
  Open(0);
  Game* g = Game::GetInstance();
  License({17, 25, 17, 18});
  CharactersManager::GetInstance()->m_playerWeaponsCount = 2;
  CharactersManager::GetInstance()->m_playerWeapons[0] = 0;
  CharactersManager::GetInstance()->m_playerWeapons[1] = 7;
  // The seed is fixed before loading starts, so the random draws made from here on are the same in
  // each run.
  Random_Seed(5);
  // The counter runs for the whole process, so only its change is checked.
  const int mapLoads = Data::MapLoadCount();
  g->StartLoading("area1", 1);
  EXPECT_EQ(Data::MapLoadCount(), mapLoads + 1) << "every map load counts once";
  EXPECT_TRUE(g->loading);
  EXPECT_EQ(g->loadingStep, -1);
  g->SetNextStage(kGameStageLoading);
  // The frame that switches to "Loading", then one step a frame: steps -1
  // to 8, and the eleventh starts the hunt in the same frame's switch.
  Frame(kGameStep);
  EXPECT_EQ(g->currentStage, kGameStageLoading);
  // These ten frames take the step counter from -1 to 9 without leaving the loading stage. With
  // the frame before them and the one after, that makes the 12 frames which Hunt is expected to
  // report.
  for (int i = 0; i < 10; ++i) {
    Frame(kGameStep);
    ASSERT_EQ(g->currentStage, kGameStageLoading) << i;
  }
  EXPECT_EQ(g->loadingStep, 9);
  Frame(kGameStep);
  EXPECT_EQ(g->currentStage, kGameStageGame);
  EXPECT_FALSE(g->loading);
  EXPECT_EQ(g->loadingStep, 10);
  // A frame of the running hunt must leave the step at 10. A counter that moved on would mean the
  // loading code still runs beside the hunt.
  Frame(kGameStep);
  EXPECT_EQ(g->loadingStep, 10) << "the hunt starts once";

  // Builds the expected order: the two bonus species, then the licensed ones as listed, each at
  // its first place only. With bonus species 18 and 20, for example, the input 18, 20, 17, 25, 18
  // gives 18, 20, 17, 25.
  std::vector<int> expected;
  for (int t : {g_bonusSpecies[0], g_bonusSpecies[1], 17, 25, 18})
    if (std::find(expected.begin(), expected.end(), t) == expected.end()) expected.push_back(t);
  EXPECT_EQ(HuntSpecies(), expected);
  // The bonus species are drawn at random, so the test reads what was drawn and checks just the
  // range, 16 to 22.
  for (int b : g_bonusSpecies) {
    EXPECT_GE(b, 16);
    EXPECT_LE(b, 22);
  }
  EXPECT_EQ(FilesOf({0, 41}), (std::vector<std::string>{"pistol", "revolver"}));
  EXPECT_EQ(FilesOf({17, 25}), (std::vector<std::string>{"ankylo1", "pach"}));
  EXPECT_TRUE(g->areaOneDiscoveryPending);
  EXPECT_EQ(g->player->health, 128);
  EXPECT_GT(CharactersManager::GetInstance()->m_charactersCount, 370);
}

// A survival hunt takes its species from a fixed list behind the two bonus species. The licensed
// 16 is not on that list, so it can appear in the result only if it was drawn as a bonus.
TEST_F(GameHarness, SurvivalLoadsItsPredatorsAndPlacesOnlyAmbientCreatures) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    License({16});
    // Set before Hunt, since the mode decides which species are loaded and which creatures are
    // placed. The order 20, 19, 21, 22, 23 in the expected list below is part of what is checked.
    g_survivalMode = true;
    Random_Seed(9);
    ASSERT_EQ(Hunt("area5"), 12);
    std::vector<int> expected;
    for (int t : {g_bonusSpecies[0], g_bonusSpecies[1], 20, 19, 21, 22, 23})
      if (std::find(expected.begin(), expected.end(), t) == expected.end()) expected.push_back(t);
    EXPECT_EQ(HuntSpecies(), expected);
    // The hunter at the arena's spawn; 32 reserved slots after the ambient
    // creatures, none of type 12 or of a hunted species.
    EXPECT_NEAR(g->player->x, 65388.617f, 0.01f);
    EXPECT_NEAR(g->player->z, -89330.13f, 0.01f);
    CharactersManager* cm = CharactersManager::GetInstance();
    // A reserved slot is a record below the character count that is not in use. Such slots are
    // counted, while each record in use has to be an ambient creature of type 7 to 11.
    int reserved = 0;
    for (int i = 0; i < cm->m_charactersCount; ++i) {
      const Character& c = cm->m_characters[i];
      if (!c.inUse) {
        ++reserved;
        continue;
      }
      EXPECT_GE(c.cType, 7);
      EXPECT_LE(c.cType, 11);
    }
    EXPECT_EQ(reserved, Game::kSurvivalSlots);
    g_survivalMode = false;
  });
}

// Runs the placement code of both games many times on one loaded map, without frames between, and
// checks each creature of each seed. Only the placement functions are called, so a run costs no
// loading.
TEST_F(GameHarness, PlacementOverAThousandSeedsKeepsDangerInTheDistance) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    ASSERT_EQ(Hunt("area1"), 12);
    CharactersManager* cm = CharactersManager::GetInstance();
    // The flags are set by hand so that the outcome does not hang on the sample's data. Bit 2 is
    // the one tested below: a species that has it must not be placed within 16384 units, or 64
    // cells of 256, of the hunter.
    for (int t : {22, 24, 30}) cm->m_characterInfos[t].flags = 1 | 2;
    cm->m_characterInfos[10].flags = 4;  // a flyer
    struct Case {
      int game;
      std::vector<int> licensed;
      int bonus[2];
      int ambientFirst, ambientLast, seeds;
    };
    // One row for each game: licensed species, bonus species, the range of ambient types and the
    // number of seeds. In the first row 22 is both licensed and a bonus, so the placement also
    // meets a species named twice.
    const Case cases[] = {{0, {22, 24, 30, 32, 17}, {22, 18}, 7, 12, 1000}, {1, {118, 124, 116}, {120, 122}, 107, 108, 200}};
    for (const Case& k : cases) {
      for (int t : {118, 124}) cm->m_characterInfos[t].flags = 1 | 2;
      cm->m_licensedSpeciesCount = 0;
      for (int t : k.licensed) cm->m_licensedSpecies[cm->m_licensedSpeciesCount++] = t;
      int nearCount = 0;
      for (int seed = 1; seed <= k.seeds; ++seed) {
        Random_Seed(static_cast<std::uint32_t>(seed));
        // The bonus species are fixed here and not drawn, so that the check for hunted types below
        // knows them.
        g_bonusSpecies[0] = k.bonus[0];
        g_bonusSpecies[1] = k.bonus[1];
        // The hunter is reset and the table emptied before each seed. Otherwise the creatures of
        // the seeds before would be checked again against a hunter who has moved, and the table
        // would fill up.
        g->player->Reset();
        cm->m_charactersCount = 0;
        if (k.game == 0) g->PlaceCharactersFernmoor();
        else g->PlaceCharactersRimefall();
        const Player& hunter = *g->player;
        ASSERT_GT(cm->m_charactersCount, 0) << seed;
        for (int i = 0; i < cm->m_charactersCount; ++i) {
          const Character& c = cm->m_characters[i];
          // The map is a square of 262144 units, 1024 cells of 256, with x running up from 0 and z
          // running down from 0. A positive z is therefore off the map.
          ASSERT_TRUE(c.pos.x >= 0 && c.pos.x <= 262144 && c.pos.z <= 0 && c.pos.z >= -262144)
              << "seed " << seed << " creature " << i << " at " << c.pos.x << "," << c.pos.z;
          const bool ambient = c.cType >= k.ambientFirst && c.cType <= k.ambientLast;
          const bool hunted = std::find(k.licensed.begin(), k.licensed.end(), c.cType) != k.licensed.end() ||
                              c.cType == k.bonus[0] || c.cType == k.bonus[1];
          ASSERT_TRUE(ambient || hunted) << "seed " << seed << " type " << c.cType;
          // The distance of the spot, which lies at height 0.
          const float dx = c.pos.x - hunter.x, dy = hunter.y, dz = c.pos.z - hunter.z;
          const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
          // The distance is checked for any species with the flag, hunted or not. ASSERT ends the
          // run at the first bad creature, and the seed in the message is enough to repeat it.
          if (cm->m_characterInfos[c.cType].flags & 2) ASSERT_GE(d, 16384) << "seed " << seed << " type " << c.cType;
          // Near means closer than 72 × 256 + 400 = 18832 units. The count runs over all seeds of
          // the row and only has to be above zero, because a single seed may well place none that
          // close.
          if (hunted && d < 72 * 256 + 400) ++nearCount;
        }
      }
      EXPECT_GT(nearCount, 0) << "a harmless hunted creature is placed near the hunter now and then";
    }
  });
}

// Starting a hunt moves a creature to a spot 2500 units before the hunter, but only for a profile
// with a score of at most 60 and nothing unlocked. The three cases stand on both sides of the
// score limit and on the unlock condition.
TEST_F(GameHarness, NewPlayersGetACreatureInFrontOfThem) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    License({17});
    ASSERT_EQ(Hunt("area1"), 12);
    CharactersManager* cm = CharactersManager::GetInstance();
    struct Case {
      int score, unlocked;
      bool moved;
    };
    for (const Case& k : {Case{60, 0, true}, Case{61, 0, false}, Case{0, 1, false}}) {
      ProfileManager::GetInstance()->playerProfile.score = k.score;
      ProfileManager::GetInstance()->ItemsUnlocked() = k.unlocked;
      // The same seed for the three cases, so they differ in the profile alone and not in the
      // draws of the placement.
      Random_Seed(3);
      g->NewGame();
      const Player& h = *g->player;
      // Yaw is in degrees and 0 looks towards negative z. At yaw 0 the spot is (x, z - 2500) and
      // at yaw 90 it is (x + 2500, z).
      const float yaw = h.yaw * 3.1415927f / 180;
      const float fx = h.x + 2500 * std::sin(yaw), fz = h.z - 2500 * std::cos(yaw);
      bool inFront = false;
      for (int i = 0; i < cm->m_charactersCount; ++i) {
        const Character& c = cm->m_characters[i];
        // One unit of play covers the rounding of the sine and cosine. The type is checked too, so
        // an ambient creature that happens to stand on the spot does not count.
        if (c.cType >= 16 && c.cType <= 18 && std::abs(c.pos.x - fx) < 1 && std::abs(c.pos.z - fz) < 1) inFront = true;
      }
      EXPECT_EQ(inFront, k.moved) << k.score << " " << k.unlocked;
    }
  });
}

// Each trophy is shown at the stand with its own slot number, so a slot whose number has no stand
// must be skipped and not read past the end of the list.
TEST_F(GameHarness, TrophyRoomShowsOnlyTrophiesWithAStand) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    PlayerProfile& p = ProfileManager::GetInstance()->playerProfile;
    // A type of -1 marks an empty slot. The four filled slots get the types 16, 17, 18 and 16 from
    // 16 + i % 5, and a scale of 1.5 that can be recognised on the placed creatures.
    for (int i = 0; i < kTrophySlotCount; ++i) p.trophies[i] = {-1, 0, 0, 0, 0, 0};
    for (int i : {0, 1, 7, 20}) p.trophies[i] = {16 + i % 5, 1, 0, 10, 1.5f, 80};
    // Set before Hunt, so the room is started as a trophy room and not as a normal hunt.
    g->player->trophyRoom = 1;
    ASSERT_EQ(Hunt("trophy"), 12);
    // A room with fewer stands than trophy slots.
    auto& stands = Terrain::GetInstance()->m_birthplaces;
    ASSERT_GE(stands.size(), 2u);
    stands.resize(2);
    // The room was already loaded with its full list of stands. NewGame places the trophies anew,
    // now against the shortened list.
    g->NewGame();
    CharactersManager* cm = CharactersManager::GetInstance();
    std::vector<int> slots;
    for (int i = 0; i < cm->m_charactersCount; ++i) {
      const Character& c = cm->m_characters[i];
      // The spare field of a placed trophy holds its slot number, which is also the index of its
      // stand. That ties the record to its position below.
      slots.push_back(c.spare);
      EXPECT_EQ(c.pos.x, stands[static_cast<std::size_t>(c.spare)].x);
      EXPECT_FLOAT_EQ(c.scale, 1.5f);
    }
    // With two stands left, slots 0 and 1 are expected, while 7 and 20 fall out. The order must
    // match as well, since the lists are compared as they are.
    std::vector<int> expected;
    for (int i : {0, 1, 7, 20})
      if (i < static_cast<int>(stands.size())) expected.push_back(i);
    EXPECT_EQ(slots, expected);
    EXPECT_NEAR(g->player->x, 39168, 0.01f);
    g->player->trophyRoom = 0;
  });
}

// With no room left in the table, placing a creature, reserving survival slots, spawning a wave
// and laying down the hunter's body all have to do without a record. The count at the end shows
// that nothing was added past the limit.
TEST_F(GameHarness, AFullCharacterTableIsSurvived) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    ASSERT_EQ(Hunt("area1"), 12);
    CharactersManager* cm = CharactersManager::GetInstance();
    // Only the count is raised to the maximum; the records behind it are not filled. That is
    // enough, since new records are added at the count.
    cm->m_charactersCount = CharactersManager::kMaxCharacters;
    g->PlaceCharacter(7, false, 3);
    g_survivalMode = true;
    g->PrepareSurvivalSlots();
    // -1 stands for a slot that could not be reserved, and the wave spawned next has to skip it
    // and end up with no creatures.
    for (int slot : g->survivalSlots) EXPECT_EQ(slot, -1);
    g->SpawnSurvivalWave(0);
    EXPECT_EQ(g->m_waveCharactersCount, 0);
    // The death itself must go through even without a record for the body: health falls to 0 and
    // body stays -1, so code that follows the body has to allow for that value.
    KillPlayer(-1, 1);
    EXPECT_EQ(g->player->health, 0);
    EXPECT_EQ(g->player->body, -1);
    g_survivalMode = false;
    EXPECT_EQ(cm->m_charactersCount, CharactersManager::kMaxCharacters);
  });
}

// Follows the credits from the hunt into the profile, through the save and back, and then checks
// when a hunt is paid: once for each NewGame, not for a dead hunter, and up to a fixed limit.
TEST_F(GameHarness, FinishedHuntIsPaidOnceAndSaved) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    License({17});
    ASSERT_EQ(Hunt("area1"), 12);
    PlayerProfile& p = ProfileManager::GetInstance()->playerProfile;
    p.score = 40;
    // Emptied first, so that the one trophy found after loading can only be the one from this
    // hunt.
    for (TrophyItem& t : p.trophies) t = {-1, 0, 0, 0, 0, 0};
    // The hunt: credits, shots and hits, and one trophy.
    g->credits = 35;
    g->m_shotsMade = 4;
    g->m_shotsHit = 3;
    g->timeAlive = 60;
    g->distanceWalked = 250;
    g->huntTrophies[0] = {17, 4, 0, 35, 1.25f, 70};
    g->trophyCount = 1;
    g->FinishHunt(true);
    // The program closes on the results screen: the results are not paid again.
    AppCore::GetInstance()->SaveGameData();

    // The profile is wiped in memory before loading, so the values below come from the file. The
    // 75 is the 40 from before the hunt and its 35 credits; 110 would mean that SaveGameData had
    // paid a second time.
    ProfileManager::GetInstance()->ResetProfile();
    ASSERT_EQ(SaveGameManager::GetInstance()->LoadGame(), SaveGameManager::Loaded);
    EXPECT_EQ(p.score, 75);
    EXPECT_EQ(p.shotsMade, 4);
    EXPECT_EQ(p.shotsSucceed, 3);
    EXPECT_FLOAT_EQ(p.timePlayed, 60);
    // Bit 0 of the area flags is set by finishing a hunt on area1.
    EXPECT_EQ(p.areasFlags & 1u, 1u);
    int trophies = 0;
    for (const TrophyItem& t : p.trophies) {
      if (t.ctype < 0) continue;
      ++trophies;
      EXPECT_EQ(t.ctype, 17);
      EXPECT_EQ(t.score, 35);
      EXPECT_FLOAT_EQ(t.scale, 1.25f);
    }
    EXPECT_EQ(trophies, 1);

    // A new hunt is paid again; a dead hunter's hunt pays nothing.
    g->NewGame();
    // NewGame makes the results payable again: 75 and 5 give 80. The next hunt has credits as
    // well, but the hunter's health is 0 when it ends, so the 80 stays.
    g->credits = 5;
    g->FinishHunt(true);
    EXPECT_EQ(p.score, 80);
    g->NewGame();
    g->credits = 5;
    g->player->health = 0;
    g->FinishHunt(true);
    EXPECT_EQ(p.score, 80);
    // The pay holds the credits to their bound.
    g->NewGame();
    p.score = 999999990;
    g->credits = 999999999;
    g->FinishHunt(true);
    // The plain sum would be 1999999989, which still fits a 32-bit int, so the limit of 999999999
    // can be applied after adding.
    EXPECT_EQ(p.score, 999999999);
  });
}

// The score is the accuracy in whole per cent times the waves, plus the kill score. The first case
// has 2 hits in 3 shots, which is cut to 66, so it scores 66 × 11 + 100 = 826. With no shots the
// accuracy counts as 0 and the division is left out.
TEST_F(GameHarness, SurvivalScoreUsesTheAccuracyPercentage) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    PlayerProfile& p = ProfileManager::GetInstance()->playerProfile;
    g_survivalMode = true;
    // The game services' bridge logs every unlock it is given.
    com_brenk_fernchase_managers::GameServicesManager::Create();
    // A guard object: its destructor takes the bridge down on any way out of the body, an early
    // return by a failed assertion included.
    struct Bridge {
      ~Bridge() { com_brenk_fernchase_managers::GameServicesManager::Destroy(); }
    } bridge;
    struct Case {
      int shots, hits, waves, kills;
      bool inPlay;
      int score;
      std::vector<int> achievements;
    };
    // The third row has as many waves as the second but inPlay is false: its score of 2110 is
    // still kept as the best, while no achievement is unlocked.
    const Case cases[] = {
        {3, 2, 11, 100, true, 66 * 11 + 100, {14}},     {0, 0, 21, 50, true, 50, {14, 17}},
        {4, 4, 21, 10, false, 100 * 21 + 10, {}},       {10, 1, 1, 0, true, 10, {}},
    };
    for (const Case& k : cases) {
      // A best score of 0 lets each case set a new best, since all four score above 0. The paid
      // mark has to be cleared too, or FinishHunt would take the hunt for one already settled.
      p.arcadeScore = 0;
      g->resultsPaid = false;
      g->m_shotsMade = k.shots;
      g->m_shotsHit = k.hits;
      g->survivalWaveCounter = k.waves;
      g->survivalKillScore = k.kills;
      g->m_arcadeTime = 42;
      std::vector<int> unlocked;
      {
        // The capture covers FinishHunt alone, so the log holds the unlocks of this case and no
        // others.
        vktest::StderrCapture capture;
        g->FinishHunt(k.inPlay);
        const std::string log = capture.Take();
        const std::string line = "I/GameServices: achievement ";
        // Steps from one logged unlock to the next, starting each search a character after the
        // last hit, and reads the number that follows the prefix. The ids are collected in the
        // order in which they were logged.
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
          unlocked.push_back(std::atoi(log.c_str() + at + line.size()));
      }
      EXPECT_EQ(g->survivalScore, k.score) << k.shots << "/" << k.hits;
      EXPECT_EQ(p.arcadeScore, k.score);
      EXPECT_EQ(p.arcadeWaves, k.waves);
      EXPECT_EQ(unlocked, k.achievements);
    }
    // Only a higher score replaces the best.
    p.arcadeScore = 10;
    // The hunt still has the values of the last case and scores 10 again, the same as the best set
    // above. An equal score must not replace it: the waves stay 99 and do not turn into 1.
    p.arcadeWaves = 99;
    g->resultsPaid = false;
    g->FinishHunt(true);
    EXPECT_EQ(p.arcadeWaves, 99);
    g_survivalMode = false;
  });
}

// Drives the survival clock by calling UpdateSurvival directly, so nothing moves or fights between
// the steps and only the rule for the next wave is at work.
TEST_F(GameHarness, SurvivalWavesFollowTheirTimeline) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    g_survivalMode = true;
    ASSERT_EQ(Hunt("area5"), 12);
    CharactersManager* cm = CharactersManager::GetInstance();
    // An eighth of a second has an exact binary form, so the sums below carry no rounding. No
    // frame runs after this line, so the value is not overwritten by the game's own timing.
    g_gameTimeStep = 0.125f;
    auto Step = [&](int frames) {
      for (int i = 0; i < frames; ++i) g->UpdateSurvival();
    };
    // Only the health is taken away; the records stay in use as bodies. This is enough for the
    // wave to count as dead.
    auto KillWave = [&] {
      for (int j = 0; j < g->m_waveCharactersCount; ++j) cm->m_characters[g->waveCharacters[j]].health = 0;
    };
    // The hunt's first frame took a little of the half second.
    Step(3);
    EXPECT_EQ(g->survivalWaveCounter, 0) << "the first wave comes after 0.5 s";
    // The hunt's first frame brought about 0.031 s. Three steps make that 0.406 s, still short of
    // the half second, and the fourth makes it 0.531 s.
    Step(1);
    ASSERT_EQ(g->survivalWaveCounter, 1);
    ASSERT_EQ(g->m_waveCharactersCount, 2);
    for (int j = 0; j < 2; ++j) {
      const Character& c = cm->m_characters[g->waveCharacters[j]];
      EXPECT_EQ(c.cType, 20);
      EXPECT_EQ(c.state, 1);
      EXPECT_EQ(c.afraid, 10000);
      // The creatures are scattered around the arena's entry point by up to 2000 units in x and
      // 3000 in z; the extra half unit allows for float rounding at coordinates of this size.
      EXPECT_NEAR(c.pos.x, 45230.77f, 2000.5f);
      EXPECT_NEAR(c.pos.z, -84069.125f, 3000.5f);
    }
    // More than six seconds pass with the wave alive. The wait for the next wave therefore has to
    // start at the death of the last creature and not at the spawn.
    Step(50);
    EXPECT_EQ(g->survivalWaveCounter, 1) << "no new wave while one lives";
    KillWave();
    // Fifteen steps are 1.875 s, just short of the two seconds, and the sixteenth reaches them
    // exactly. With the 3, 1 and 50 steps before, this makes the 70 steps that the arena time is
    // checked against below.
    Step(15);
    EXPECT_EQ(g->survivalWaveCounter, 1);
    Step(1);
    EXPECT_EQ(g->survivalWaveCounter, 2) << "2 s after the last died";
    EXPECT_EQ(g->m_waveCharactersCount, 3);
    // The hunt's first frame still averages the start-up frame's quarter second.
    EXPECT_NEAR(g->m_arcadeTime, (15 * kGameStep + 0.25f) / 16 + 70 * 0.125f, 1e-4f);

    // Wave sizes; wave 19 and later take the last row.
    struct Size {
      int wave, count;
    };
    for (const Size& s : {Size{8, 4}, Size{12, 2}, Size{18, 6}, Size{19, 8}, Size{25, 8}}) {
      // Each reserved slot is freed before the next size is tried, because a slot with a living
      // creature is not taken and the wave would come out too small.
      for (int slot : g->survivalSlots) cm->m_characters[slot].inUse = false;
      g->SpawnSurvivalWave(s.wave);
      EXPECT_EQ(g->m_waveCharactersCount, s.count) << s.wave;
    }
    g_survivalMode = false;
  });
}

// A wave may reuse the slot of a dead creature but not that of a living one. If too few slots are
// left, the wave gets smaller instead.
TEST_F(GameHarness, SurvivalNeverTakesTheSlotOfALivingCreature) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    g_survivalMode = true;
    ASSERT_EQ(Hunt("area5"), 12);
    CharactersManager* cm = CharactersManager::GetInstance();
    // Every reserved slot holds a living creature but one, which holds a body.
    for (int slot : g->survivalSlots) {
      Math::Vector3 at{1000, 0, -1000};
      cm->InitCharacter(slot, 19, &at);
    }
    // The sixth reserved slot is made the only one that can be taken. Wave 0 wants two creatures,
    // so it must come out with one, and that one has to be in this slot.
    const int body = g->survivalSlots[5];
    cm->m_characters[body].health = 0;
    g->SpawnSurvivalWave(0);
    EXPECT_EQ(g->m_waveCharactersCount, 1);
    EXPECT_EQ(g->waveCharacters[0], body);
    for (int slot : g->survivalSlots) {
      if (slot == body) continue;
      // The creatures were all set down at x 1000, far from the arena, so a record that was reused
      // shows by its type or by its place.
      EXPECT_EQ(cm->m_characters[slot].cType, 19);
      EXPECT_EQ(cm->m_characters[slot].pos.x, 1000) << "a living creature was moved into the arena";
    }
    g_survivalMode = false;
  });
}

// Three records are set up beside the hunter: a killer of type 24, a living bystander and a
// corpse. Their fates tell the rules of the revive apart: the killer and the bodies go, while the
// bystander stays and is calmed.
TEST_F(GameHarness, DeathPlacesTheBodyAndTheKillerIsRemovedOnRevive) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    License({17});
    ASSERT_EQ(Hunt("area1"), 12);
    CharactersManager* cm = CharactersManager::GetInstance();
    Player& h = *g->player;
    Math::Vector3 at{h.x + 500, 0, h.z};
    int killer = -1, bystander = -1, corpse = -1;
    cm->Character_Add(&killer, 24, &at);
    cm->Character_Add(&bystander, 17, &at);
    cm->Character_Add(&corpse, 17, &at);
    // A fixed look direction along x, so the pose of the killer does not depend on how
    // Character_Add turned it.
    cm->m_characters[killer].lookx = 1;
    cm->m_characters[killer].lookz = 0;
    cm->m_characters[corpse].health = 0;
    // State 1 is put in by hand so that the revive has something to set back; the check for 0 at
    // its end would otherwise prove nothing.
    cm->m_characters[bystander].state = 1;
    g_killerCharacter = bystander;  // left from before: the kill names its killer
    KillPlayer(killer, 0);
    EXPECT_EQ(g_killerCharacter, killer);
    EXPECT_TRUE(g_playerDead);
    EXPECT_EQ(h.health, 0);
    EXPECT_EQ(h.killer, 24);
    EXPECT_EQ(h.body, killer) << "the death camera follows a type 24 killer";
    EXPECT_EQ(GameGUI::GetInstance()->m_event, GameGUIState_Death);
    // The hunter's body is added as the last record, so it is found at the count less one. The
    // count is kept to show that a second kill in the same life adds no other body.
    const int count = cm->m_charactersCount;
    const Character& bodyRecord = cm->m_characters[count - 1];
    EXPECT_EQ(bodyRecord.cType, 6);
    EXPECT_EQ(bodyRecord.health, 0);
    EXPECT_EQ(bodyRecord.pos.x, at.x) << "type 24 keeps the body at its mouth";
    KillPlayer(killer, 0);
    EXPECT_EQ(cm->m_charactersCount, count) << "one death per life";

    g->RevivePlayer();
    EXPECT_FALSE(g_playerDead);
    EXPECT_EQ(h.health, 128);
    EXPECT_FALSE(cm->m_characters[killer].inUse);
    EXPECT_FALSE(cm->m_characters[corpse].inUse);
    EXPECT_FALSE(cm->m_characters[count - 1].inUse);
    EXPECT_TRUE(cm->m_characters[bystander].inUse);
    // The bystander keeps its record but goes back to state 0, so it does not carry on an attack
    // on the revived hunter.
    EXPECT_EQ(cm->m_characters[bystander].state, 0);

    // Drowning: no killer, the body where the hunter stood.
    KillPlayer(-1, 1);
    EXPECT_EQ(h.killer, -1);
    const Character& drowned = cm->m_characters[cm->m_charactersCount - 1];
    // Without a killer there is no mouth to put the body at, so it takes the hunter's own x and z
    // without an offset.
    EXPECT_EQ(drowned.pos.x, h.x);
    EXPECT_EQ(drowned.pos.z, h.z);
    EXPECT_EQ(drowned.phase, 1) << "a drowned hunter falls";
  });
}

// The whole way of a kill: weapon choice, aim, shots, damage, credits, trophy, payment and save,
// with real frames in between and none of the results set by hand.
TEST_F(GameHarness, AShotCreatureScoresCreditsAndATrophyForTheSave) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    CharactersManager* cm = CharactersManager::GetInstance();
    License({17});
    cm->m_playerWeaponsCount = 0;
    cm->AddPlayerWeapon(4);
    // Exactly one weapon is selected before the hunt is loaded, and the check after the load
    // confirms that the hunt starts with it in hand.
    for (WeaponSlot& slot : cm->m_weaponSlots) slot.selected = 0;
    cm->m_weaponSlots[4].selected = 1;
    ASSERT_EQ(Hunt("area1"), 12);
    ASSERT_EQ(cm->m_currentWeapon, 4);
    Player& h = *g->player;
    h.tranquilizer = 0;
    // Counts the trophies with a creature type of 16 or more. Empty slots hold -1 and drop out.
    auto trophiesSaved = [] {
      int n = 0;
      for (const TrophyItem& t : ProfileManager::GetInstance()->playerProfile.trophies) n += t.ctype >= 16;
      return n;
    };
    const int savedBefore = trophiesSaved();
    const int balanceBefore = ProfileManager::GetInstance()->playerProfile.score;

    // A creature 800 units ahead, the hunter aiming at its middle.
    Math::Vector3 at{h.x + 300, 0, h.z - 740};
    // Put on the ground at its own place; with y left at 0 the creature could stand in or above
    // the terrain, and the aim, which uses its y, would miss it.
    at.y = Terrain::GetInstance()->GetHeight(at.x, at.z);
    int target = -1;
    cm->Character_Add(&target, 17, &at);
    ASSERT_GE(target, 0);
    const Model* model = ModelManager::GetInstance().GetModel(cm->m_characterInfos[17].modelIndex);
    ASSERT_TRUE(model != nullptr && model->loaded);
    auto aim = [&] {
      const Character& c = cm->m_characters[target];
      const float dx = c.pos.x - h.x, dz = c.pos.z - h.z;
      const float dy = c.pos.y + model->height / 2 - (h.y + h.eyeHeight);
      // Yaw is taken from dx and -dz since yaw 0 looks along negative z; for the starting offset
      // of 300 and -740 that is about 22 degrees. Pitch goes from the hunter's eye to half the
      // model's height. The factor 57.29578 turns radians into degrees.
      h.yaw = std::atan2(dx, -dz) * 57.29578f;
      h.pitch = std::atan2(dy, std::hypot(dx, dz)) * 57.29578f;
    };
    cm->TakeOutWeapon();
    int frames = 0;
    // The aim is renewed before each shot because the creature moves between frames. FireWeapon is
    // called on each frame and may have no effect while the weapon is not ready, so the limit is
    // in frames, 1200 or 20 s, and not in shots.
    for (; frames < 1200 && cm->m_characters[target].health > 0; ++frames) {
      aim();
      cm->FireWeapon();
      Frame(kGameStep);
    }
    ASSERT_EQ(cm->m_characters[target].health, 0) << "after " << frames << " frames, " << g->m_shotsMade << " shots";
    EXPECT_GT(g->m_shotsHit, 0);
    EXPECT_GT(g->credits, 0);
    EXPECT_EQ(g->trophyCount, 1);
    EXPECT_EQ(g->huntTrophies[0].ctype, 17);
    // The ship may still have the creature on its task list or may already carry it when the loop
    // ends. Either way it has to be counted exactly once.
    EXPECT_EQ(cm->m_shipTasksCount + (cm->m_ship.carrying == target ? 1 : 0), 1) << "the drop ship comes for it";

    // Read before FinishHunt, so the check of the balance does not depend on what the payment does
    // to the hunt's own count.
    const int credits = g->credits;
    g->FinishHunt(true);
    EXPECT_EQ(ProfileManager::GetInstance()->playerProfile.score, balanceBefore + credits);
    SaveGameManager::GetInstance()->LoadGame();
    EXPECT_EQ(trophiesSaved(), savedBefore + 1);
  });
}

using vktest::Recorded;
using vktest::RecordedAnalytics;

// Compares the complete list of events after each action, so an extra event fails the test just as
// a missing one does. Take hands over the events and empties the recorder, which keeps one step's
// events out of the next.
TEST_F(GameHarness, DeathsAndStatisticsReachTheAnalytics) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    RecordedAnalytics& analytics = Recorded();
    Game* g = Game::GetInstance();
    License({17});
    ASSERT_EQ(Hunt("area1"), 12);
    CharactersManager* cm = CharactersManager::GetInstance();
    Player& h = *g->player;
    const std::string name17 = cm->m_characterInfos[17].name;
    ASSERT_FALSE(name17.empty());

    // A species that runs the brain of type 24 is killed with as type 24 is:
    // the body at its mouth and the death camera on the killer.
    BrainRemapTable()[17] = 24 + 1;
    Math::Vector3 at{h.x + 500, 0, h.z};
    int killer = -1;
    cm->Character_Add(&killer, 17, &at);
    cm->m_characters[killer].lookx = 1;
    cm->m_characters[killer].lookz = 0;
    g_killerCharacter = killer;
    // Throws away what the start and the hunt's loading sent.
    analytics.Take();
    KillPlayer(killer, 0);
    EXPECT_EQ(h.killer, 17);
    EXPECT_EQ(h.body, killer);
    EXPECT_EQ(cm->m_characters[cm->m_charactersCount - 1].pos.x, at.x);
    EXPECT_EQ(analytics.Take(), std::vector<std::string>{"Gameplay|Player death|" + name17});
    // The table holds the type plus one, with 0 for a species that keeps its own brain; that is
    // why type 24 was written as 25 above.
    BrainRemapTable()[17] = 0;

    g->RevivePlayer();
    KillPlayer(-1, 1);  // drowned: the area's label
    EXPECT_EQ(analytics.Take(), std::vector<std::string>{"Gameplay|Player death|AREA 1 death"});

    // Survival: the wave, and the killer's species when there is one.
    g->RevivePlayer();
    g_survivalMode = true;
    g->survivalWaveCounter = 3;
    // A new killer is needed, because the revive removed the record of the last one.
    cm->Character_Add(&killer, 17, &at);
    g_killerCharacter = killer;
    KillPlayer(killer, 0);
    EXPECT_EQ(analytics.Take(), (std::vector<std::string>{"Survive|Death Wave|3", "Survive|Death Dinosaur|" + name17,
                                                          "Gameplay|Player death|" + name17}));
    g->RevivePlayer();
    KillPlayer(-1, 2);
    EXPECT_EQ(analytics.Take(), std::vector<std::string>{"Survive|Death Wave|3"}) << "no killer, no species";

    g->ReportStatistics();
    EXPECT_EQ(analytics.Take(), std::vector<std::string>{"Survive|Traffic|Done"});
    g_survivalMode = false;

    // The score's bucket, and the shot values only when a shot was made.
    struct Case {
      int score, shots, hits, credits;
      std::vector<std::string> expected;
    };
    // The score goes out rounded down to a thousand: 2999 is reported as 2000 and 3000 as 3000. In
    // the second row 1 hit in 3 shots is 33 per cent, and 20 credits × 100 / 3 shots gives 666;
    // both are cut, not rounded. Rows without a shot leave out these two lines.
    const Case cases[] = {
        {0, 0, 0, 0, {"Gameplay|Traffic|Done", "Progression|Score|0", "Player Stats|Credits|Game Session|0",
                      "Player Stats|Credits|Total|0"}},
        {19, 3, 1, 20, {"Gameplay|Traffic|Done", "Progression|Score|0", "Player Stats|Accuracy|All Weapons|33",
                        "Player Stats|Points per 100 Shots|All Weapons|666", "Player Stats|Credits|Game Session|20",
                        "Player Stats|Credits|Total|19"}},
        {2999, 0, 0, 5, {"Gameplay|Traffic|Done", "Progression|Score|2000", "Player Stats|Credits|Game Session|5",
                         "Player Stats|Credits|Total|2999"}},
        {3000, 0, 0, 5, {"Gameplay|Traffic|Done", "Progression|Score|3000", "Player Stats|Credits|Game Session|5",
                         "Player Stats|Credits|Total|3000"}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.score);
      // The total credits in the events come from the profile's score, while the session's come
      // from the hunt. The two are set to different numbers so that a mix-up would show.
      ProfileManager::GetInstance()->playerProfile.score = c.score;
      g->m_statistics.m_shotsMade = c.shots;
      g->m_statistics.m_shotsHit = c.hits;
      g->credits = c.credits;
      g->ReportStatistics();
      EXPECT_EQ(analytics.Take(), c.expected);
    }
  });
}

// The second game sends one event for a death with a killer and nothing otherwise. It has neither
// the area's label nor the wave events of the first.
TEST_F(GameHarness, SecondGameDeathsSendOnlyTheKillersSpecies) {
  VKTEST_USE_GAME(1);
  Open(1);
  RecordedAnalytics& analytics = Recorded();
  Game* g = Game::GetInstance();
  ASSERT_EQ(Hunt("area1"), 12);
  CharactersManager* cm = CharactersManager::GetInstance();
  Player& h = *g->player;
  analytics.Take();
  KillPlayer(-1, 1);
  EXPECT_TRUE(analytics.Take().empty()) << "no killer, no event";
  g->RevivePlayer();
  Math::Vector3 at{h.x + 500, 0, h.z};
  int killer = -1;
  cm->Character_Add(&killer, 120, &at);
  KillPlayer(killer, 0);
  EXPECT_EQ(analytics.Take(),
            std::vector<std::string>{std::string("Gameplay|Player death|") + cm->m_characterInfos[120].name});
  g->RevivePlayer();
  g_survivalMode = true;
  // Uses the index of the creature that the revive has just taken out. Its record still holds the
  // type, which is all that the event's name is read from.
  KillPlayer(killer, 0);
  EXPECT_EQ(analytics.Take(),
            std::vector<std::string>{std::string("Gameplay|Player death|") + cm->m_characterInfos[120].name})
      << "no wave events in the second game";
  g_survivalMode = false;
}

// The hunter's death in a running hunt of either game, frame by frame.
class HunterDeath : public GameHarness, public ::testing::WithParamInterface<int> {
 protected:
  // The parameter is the game, 0 or 1, and also picks the species the hunt is licensed for: 17 in
  // the first game, 120 in the second. AddCreature uses the same pair, so the creature's model is
  // loaded.
  void InAHunt(const std::function<void()>& body) { InAFreshHunt(GetParam(), GetParam() == 0 ? 17 : 120, body); }
  // The statistics pause the game through a global, so the pause is lifted before the shared
  // clean-up.
  void TearDown() override {
    g_gamePaused = false;
    GameHarness::TearDown();
  }

  // A creature of the hunt's species 500 units east of the hunter.
  int AddCreature() {
    CharactersManager* cm = CharactersManager::GetInstance();
    const Player& h = *Game::GetInstance()->player;
    Math::Vector3 at{h.x + 500, 0, h.z};
    at.y = Terrain::GetInstance()->GetHeight(at.x, at.z);
    int index = -1;
    cm->Character_Add(&index, GetParam() == 0 ? 17 : 120, &at);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. A
    // caller may therefore get -1 after a failure.
    EXPECT_GE(index, 0);
    return index;
  }

  // Runs frames until the in-hunt interface is in the state, for at most
  // the seconds given; answers whether it got there.
  bool FramesUntil(int state, float seconds) {
    // The state is checked before each frame, so no frame runs if the interface is already there.
    // The limit counts 60 frames to the second, which matches the step of kGameStep.
    for (int f = 0; f < seconds * 60 && GameGUI::GetInstance()->m_event != state; ++f) Frame(kGameStep);
    return GameGUI::GetInstance()->m_event == state;
  }
};

// The deepest water of the map, the hunter's feet on its bed.
void StandInTheDeepestWater(Player& h) {
  // Samples the centre of each second cell in both directions, a quarter of the map's cells. Cell
  // 2, for example, is sampled at x = 2.5 × 256 = 640. Starting from a depth of 0 leaves dry
  // ground out, and the hunter is moved along with each deeper spot found.
  const Terrain* t = Terrain::GetInstance();
  float best = 0;
  for (int i = 0; i < Terrain::kCells; i += 2)
    for (int j = 0; j < Terrain::kCells; j += 2) {
      const float x = (i + 0.5f) * 256, z = -(j + 0.5f) * 256;
      const float depth = t->GetWaterLevel(x, z, 0) - h.GetGroundHeight(x, z);
      if (depth > best) {
        best = depth;
        h.x = x;
        h.z = z;
      }
    }
  ASSERT_GT(best, 300) << "the map has deep water";
  // The height is set last, from the final x and z. On the bed, under more than 300 units of
  // water, he has no air.
  h.y = h.GetGroundHeight(h.x, h.z);
}

// The body starts in the animation of the death and goes on through the
// hunter body's steps: a drowned hunter falls, then lies still; a creature's
// kill and poisonous fog loop their animation.
TEST_P(HunterDeath, TheBodyShowsTheAnimationOfTheDeath) {
  InAHunt([&] {
    Game* g = Game::GetInstance();
    CharactersManager* cm = CharactersManager::GetInstance();
    Player& h = *g->player;
    const CharacterAnimation* hunterAnimations = cm->m_characterInfos[6].animations;
    struct Case {
      const char* name;
      bool drown, byCreature;
      int cause, first, later;
      bool still;
    };
    // The phase is the index of the body's animation. Drowning starts with 1 and changes to 2,
    // where the body stays still; the other two keep the phase they began with.
    const Case cases[] = {
        {"drowned", true, false, 1, 1, 2, true},
        {"poisonous fog", false, false, 0, 0, 0, false},
        {"a creature's kill", false, true, 3, 3, 3, false},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      if (h.health <= 0) {
        g->RevivePlayer();
        for (int f = 0; f < 10; ++f) Frame(kGameStep);  // his eyes back on him
      }
      // The creature is added before the count is taken, so the only record that the death may add
      // is the body, at index count.
      const int killer = k.byCreature ? AddCreature() : -1;
      const int count = cm->m_charactersCount;
      if (k.drown) {
        // Under water with his last breath.
        StandInTheDeepestWater(h);
        // One point of health is left so that the water kills him within a second. This death
        // comes from the game's own drowning code and not from a direct KillPlayer, which covers
        // the choice of cause as well.
        h.health = 1;
        for (int f = 0; f < 60 && h.health > 0; ++f) Frame(kGameStep);
        ASSERT_LE(h.health, 0);
        EXPECT_EQ(h.killer, -1);
      } else {
        KillPlayer(killer, k.cause);
        Frame(kGameStep);
      }
      ASSERT_EQ(cm->m_charactersCount, count + 1);
      const int body = count;
      const Character& b = cm->m_characters[body];
      ASSERT_EQ(b.cType, 6);
      EXPECT_EQ(b.phase, k.first);
      EXPECT_EQ(b.prevPhase, b.phase) << "the body does not blend";
      EXPECT_GT(b.fTime, 0) << "its animation runs";
      ASSERT_GT(hunterAnimations[k.first].length, 0);

      // Past the first animation's end, and a while more: the death camera
      // draws the body in the animation of its phase.
      const float length = hunterAnimations[k.first].length;
      int drawn = 0;
      // Runs for the length of the first animation and 1.5 s more, so that a change to the second
      // phase, or the wrap of a loop, falls inside the observed time.
      for (int f = 0; f < (length + 1.5f) * 60; ++f) {
        Frame(kGameStep);
        ASSERT_TRUE(b.phase == k.first || b.phase == k.later) << b.phase;
        // The animation is only looked at on frames where the body counts as visible; otherwise
        // the drawing state may be left from before. The count of drawn frames is checked after
        // the loop, so that the check cannot pass by never being made.
        if (!b.visible) continue;
        ++drawn;
        ASSERT_EQ(b.aniState.animation, &hunterAnimations[b.phase]) << "frame " << f;
      }
      EXPECT_GT(drawn, 30);
      EXPECT_EQ(b.phase, k.later);
      // One more frame tells the two endings apart: a looping animation has moved on, while a
      // still body is held 0.001 s before the end. The time must stay below the length in both
      // cases.
      const float fTime = b.fTime;
      Frame(kGameStep);
      EXPECT_EQ(b.phase, k.later);
      if (k.still)
        EXPECT_FLOAT_EQ(b.fTime, hunterAnimations[k.later].length - 0.001f) << "it lies on the last frame";
      else
        EXPECT_NE(b.fTime, fTime) << "the animation loops on";
      EXPECT_LT(b.fTime, hunterAnimations[k.later].length);
    }
  });
}

// A death without a killer names none: the revive removes the bodies, not
// the living creature in slot 0 or the one that killed him in an earlier
// life.
TEST_P(HunterDeath, AReviveAfterADeathWithoutAKillerKeepsEveryLivingCreature) {
  InAHunt([&] {
    Game* g = Game::GetInstance();
    CharactersManager* cm = CharactersManager::GetInstance();
    const int creature = AddCreature();
    struct Case {
      const char* name;
      int stale;  // the killer index left from before
      int cause;
    };
    const Case cases[] = {{"slot 0, drowned", 0, 1}, {"slot 0, fog", 0, 0}, {"an earlier killer, drowned", creature, 1}};
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name);
      // The list is taken just before the death, so it has neither the body nor the corpses of
      // earlier rounds, which the revive is allowed to remove.
      std::vector<int> living;
      for (int i = 0; i < cm->m_charactersCount; ++i)
        if (cm->m_characters[i].inUse && cm->m_characters[i].health > 0) living.push_back(i);
      // Makes sure that the stale index really names a living creature. If it did not, its
      // survival would not be checked at all.
      ASSERT_NE(std::find(living.begin(), living.end(), k.stale), living.end());
      g_killerCharacter = k.stale;
      KillPlayer(-1, k.cause);
      const int body = cm->m_charactersCount - 1;
      // A death without a killer has to overwrite the old index with -1, as the revive removes the
      // creature which that index names.
      EXPECT_EQ(g_killerCharacter, -1);
      g->RevivePlayer();
      EXPECT_FALSE(cm->m_characters[body].inUse) << "the body goes";
      for (int i : living) EXPECT_TRUE(cm->m_characters[i].inUse) << "creature " << i << " was removed";
    }
  });
}

// A death while an evacuation or a relocation counts down ends the
// countdown: the death camera runs its course, the hunter stays where he
// fell, and the hunt ends through the revive offer.
TEST_P(HunterDeath, ADeathEndsAnEvacuationOrARelocationUnderWay) {
  InAHunt([&] {
    Game* g = Game::GetInstance();
    GameGUI* gui = GameGUI::GetInstance();
    Player& h = *g->player;
    for (int exitState : {1, 2}) {
      SCOPED_TRACE(exitState);
      if (h.health <= 0) g->RevivePlayer();
      // The target lies 20000 units away on both axes, so a relocation that still went through
      // would show at once in the hunter's position.
      g->m_relocatePos[0] = h.x + 20000;
      g->m_relocatePos[2] = h.z - 20000;
      h.exitState = exitState;
      // One second is left on the countdown, while 120 frames, two seconds, are run after the
      // death. A countdown that had survived would have ended within them.
      h.exitTimer = 1;
      gui->m_event = GameGUIState_Hunt;
      const float x = h.x, z = h.z;
      KillPlayer(-1, 0);
      EXPECT_EQ(h.exitState, 0);
      EXPECT_EQ(h.exitTimer, 0);
      for (int f = 0; f < 120; ++f) Frame(kGameStep);
      EXPECT_EQ(gui->m_event, GameGUIState_Death) << "two seconds on, the death camera still runs";
      EXPECT_EQ(h.x, x);
      EXPECT_EQ(h.z, z);
      EXPECT_TRUE(FramesUntil(GameGUIState_Statistics, 6));
      EXPECT_EQ(h.x, x);
      // The statistics have paused the game; the next round needs running frames for its death
      // camera.
      g_gamePaused = false;
    }
  });
}

// A death in a normal hunt raises the death-pending flag and holds it while
// the death camera runs. Then the revive offer comes; no popup is on screen
// for it on the desktop, so it ends the same frame: the flag down, the
// statistics shown over the paused hunt, which is reported as a death,
// never as a successful end.
TEST_P(HunterDeath, ADeathOffersTheReviveAndIsReportedAsADeath) {
  InAHunt([&] {
    GameGUI* gui = GameGUI::GetInstance();
    Player& h = *Game::GetInstance()->player;
    RevivePopup* revive = Menu::GetInstance()->revivePopup;
    ASSERT_NE(revive, nullptr);
    std::vector<std::string> events;
    // The recorder writes into a local vector by reference, so it has to be taken off again before
    // that vector goes out of scope.
    AnalyticsEventTracker::SetRecorder([&](const std::string& line) { events.push_back(line); });
    KillPlayer(AddCreature(), 0);
    EXPECT_TRUE(g_playerDead);
    int frames = 0;
    // The exit state stays 0 as long as the death camera runs and changes when the hunt is to end,
    // which is what stops the loop. Ten seconds are the upper limit; the check after it asks for
    // at least 240 frames, four seconds.
    for (; frames < 10 * 60; ++frames) {
      Frame(kGameStep);
      if (h.exitState != 0) break;
      ASSERT_TRUE(g_playerDead) << "the offer waits for the death camera, frame " << frames;
      ASSERT_EQ(gui->m_event, GameGUIState_Death) << frames;
      ASSERT_FALSE(g_gamePaused) << frames;
    }
    EXPECT_GE(frames, 4 * 60) << "the death camera circles the body first";
    ASSERT_NE(h.exitState, 0) << "the death camera never ended";
    // The offer, and its end as nothing shows it, come with the camera's end
    // or on the frame after it.
    if (gui->m_event == GameGUIState_Death) Frame(kGameStep);
    EXPECT_FALSE(revive->shown);
    EXPECT_FALSE(g_playerDead);
    EXPECT_EQ(gui->m_event, GameGUIState_Statistics);
    EXPECT_TRUE(g_gamePaused);
    // Half a second more shows that the statistics stay up and nothing later puts the hunt or the
    // death camera back.
    for (int f = 0; f < 30; ++f) Frame(kGameStep);
    EXPECT_EQ(gui->m_event, GameGUIState_Statistics);
    AnalyticsEventTracker::SetRecorder(nullptr);
    int fail = 0;
    for (const std::string& e : events) {
      EXPECT_EQ(e.find("huntResults:success"), std::string::npos) << e;
      fail += e.find("huntResults:fail") != std::string::npos;
    }
    // The first game reports the death itself; the second reports no result.
    EXPECT_EQ(fail > 0, GetParam() == 0);
  });
}

INSTANTIATE_TEST_SUITE_P(BothGames, HunterDeath, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

// Opening the menu pauses the game and resuming gives back the interface state that fits the kind
// of hunt. The kind is worked out from the trophy room and survival flags at that moment, not
// remembered: each case opens the menu from the same state.
TEST_F(GameHarness, GameMenuPausesAndResumesTheHuntKind) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    GameGUI* gui = GameGUI::GetInstance();
    EXPECT_FALSE(Port::OpenGameMenu()) << "no hunt";
    EXPECT_FALSE(Port::ResumeHunt());
    ASSERT_EQ(Hunt("area1"), 12);
    struct Case {
      bool trophyRoom, survival;
      int menu, resumed;
    };
    for (const Case& k : {Case{false, false, 2, 1}, Case{true, false, 64, 32}, Case{false, true, 2, 2048}}) {
      g->player->trophyRoom = k.trophyRoom;
      g_survivalMode = k.survival;
      gui->m_event = GameGUIState_Hunt;
      EXPECT_TRUE(Port::OpenGameMenu());
      EXPECT_TRUE(g_gamePaused);
      EXPECT_EQ(gui->m_event, k.menu);
      const float before = g_gameTime;
      Frame(0.1);
      EXPECT_EQ(g_gameTime, before);
      EXPECT_TRUE(Port::ResumeHunt());
      EXPECT_FALSE(g_gamePaused);
      EXPECT_EQ(gui->m_event, k.resumed);
      // A second resume has to be refused, since no menu is open any more.
      EXPECT_FALSE(Port::ResumeHunt());
    }
    g->player->trophyRoom = 0;
    g_survivalMode = false;
    // A dead hunter does not pause.
    gui->m_event = GameGUIState_Hunt;
    g->player->health = 0;
    EXPECT_FALSE(Port::OpenGameMenu());
    EXPECT_FALSE(g_gamePaused);
  });
}

// The key press only leaves a request with the interface; the shot itself is made by the next
// frame. The request is used up there, so holding on without a new press fires nothing more.
TEST_F(GameHarness, FireKeyFiresTheWeaponInHandOnTheNextFrame) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    ASSERT_EQ(Hunt("area1"), 12);
    CharactersManager* cm = CharactersManager::GetInstance();
    Game* g = Game::GetInstance();
    GameGUI* gui = GameGUI::GetInstance();
    EXPECT_EQ(gui->m_event, GameGUIState_Hunt);
    // The weapon is put into the hand directly and made ready: rounds in reserve, rounds loaded
    // and no cooldown. Nothing but the request then decides whether a shot is made.
    cm->m_currentWeapon = 1;
    WeaponSlot& slot = cm->m_weaponSlots[1];
    slot.state = 1;
    slot.ammo = 10;
    slot.loaded = 5;
    slot.cooldown = 0;
    Port::InputState input;
    Port::InitInput(input, nullptr);
    const int shots = g->m_statistics.m_weaponShots[1];
    Port::ActionPressed(input, Port::kActionFire);
    EXPECT_TRUE(gui->m_fireRequest);
    Frame(kGameStep);
    EXPECT_EQ(g->m_statistics.m_weaponShots[1], shots + 1);
    EXPECT_EQ(slot.ammo, 9) << "the shot spends a round";
    EXPECT_FALSE(gui->m_fireRequest) << "one shot a press";
    Frame(kGameStep);
    EXPECT_EQ(g->m_statistics.m_weaponShots[1], shots + 1);
    slot = WeaponSlot{};
    cm->m_currentWeapon = -1;
  });
}

// Leaving the hunt ends a possession: its line, then no creature of the
// finished hunt possessed and the fire key no attack of one.
TEST_F(GameHarness, ExitEndsAPossession) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    ASSERT_EQ(Hunt("area1"), 12);
    CharactersManager* cm = CharactersManager::GetInstance();
    int creature = -1;
    // Takes the first living creature that has a fight profile and is no flyer. The sample map has
    // to hold at least one, or the test stops here.
    for (int i = 0; i < cm->m_charactersCount && creature < 0; ++i) {
      const devworld::FightProfile* p = devworld::FindFightProfile(cm->m_characters[i].cType);
      if (devworld::IsLivingCreature(i) && p && !(p->flags & devworld::kProfileFlyer)) creature = i;
    }
    ASSERT_GE(creature, 0);
    // The name is fetched before Exit, while the creature's record is sure to belong to the
    // running hunt.
    const std::string name = devworld::GetSpeciesDisplayName(cm->m_characters[creature].cType);
    vktest::StderrCapture err;
    ASSERT_TRUE(devworld::Possess(creature));
    Game::GetInstance()->Exit();
    const std::string said = err.Take();
    EXPECT_NE(said.find("devworld: unpossessed " + name + " #" + std::to_string(creature) + "\n"), std::string::npos)
        << said;
    EXPECT_EQ(devworld::GetPossessedCharacter(), -1);
    Port::InputState input;
    Port::InitInput(input, nullptr);
    Port::ActionPressed(input, Port::kActionFire);
    EXPECT_EQ(devworld::globals.attackRequest, 0) << "the menu's fire asks no creature to attack";
  });
}

// Checks how the quality moves with the frame rate and then that the model pass really picks its
// program by it. An adapting preset changes the quality by a tenth of the frame time on each frame
// and holds it between 0 and 1.
TEST_F(GameHarness, GraphicsPresetDrivesTheQualityOfEveryPass) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    ASSERT_EQ(Hunt("area1"), 12);
    SettingsManager& settings = SettingsManager::GetInstance();
    struct Case {
      int preset;
      float start, dt;
      float expected;
    };
    // 60 frames at the given frame time; 1 adapts only below 20 or above 40
    // frames per second, 3 below 30 or above 50; 0 and 2 are fixed.
    const Case cases[] = {
        {2, 0.3f, 1 / 30.0f, 1}, {0, 0.7f, 1 / 30.0f, 0}, {1, 0.5f, 1 / 30.0f, 0.5f},
        {1, 0.9f, 1 / 10.0f, 0.9f - 60 * 0.1f * 0.1f}, {1, 0.1f, 1 / 10.0f, 0},
        {3, 0.5f, 1 / 25.0f, 0.5f - 60 * 0.1f / 25},
        {3, 0.99f, 1 / 60.0f, 1},
    };
    for (const Case& k : cases) {
      settings.SetInt("graphics_preset", k.preset);
      // Sixteen frames fill the averaging window with the new step before the starting quality is
      // set. Without them the first measured frames would still be judged by the rate of the case
      // before.
      for (int i = 0; i < 16; ++i) Frame(k.dt);
      g_graphicsQuality = k.start;
      for (int i = 0; i < 60; ++i) Frame(k.dt);
      // In the fourth row 60 frames of 0.1 s take away 60 × 0.1 × 0.1 = 0.6, which leaves 0.3. The
      // fifth starts at 0.1 and stops at 0, and the last would rise by 0.1 to 1.09 but is held at
      // 1.
      EXPECT_NEAR(g_graphicsQuality, k.expected, 1e-3f) << k.preset << " at " << 1 / k.dt << " fps";
    }

    // The model pass follows the adapted quality: its full program at full
    // quality, the simple one once slow frames lowered it.
    RenderPipeline* pipeline = RenderPipeline::GetInstance();
    pipeline->Initialize();
    // Draws the world's models and asks GL which program is left bound. This checks the program in
    // use and not a flag that says which one was meant.
    auto ModelProgram = [&] {
      ModelManager::GetInstance().RenderWorldModels(false, false);
      GLint current = 0;
      glGetIntegerv(GL_CURRENT_PROGRAM, &current);
      return static_cast<GLuint>(current);
    };
    ASSERT_NE(pipeline->programs[kProgramWorldModel], nullptr);
    ASSERT_NE(pipeline->programs[kProgramWorldModelSimple], nullptr);
    settings.SetInt("graphics_preset", 2);
    Frame(kGameStep);
    EXPECT_EQ(ModelProgram(), pipeline->programs[kProgramWorldModel]->GetProgram());
    settings.SetInt("graphics_preset", 1);
    // Forty frames of 0.1 s could lower the quality by 0.4 at most. The fast frames still in the
    // mean make the fall a little smaller, which is why the check asks for less than 0.7 and not
    // for 0.6.
    for (int i = 0; i < 40; ++i) Frame(0.1);
    EXPECT_LT(g_graphicsQuality, 0.7f);
    EXPECT_EQ(ModelProgram(), pipeline->programs[kProgramWorldModelSimple]->GetProgram());
  });
}

}  // namespace

TEST(HuntItemKeys, BuiltInKeysAndNoneOutsideTheTables) {
  struct Case {
    int kind, index;
    const char* key;
  } cases[] = {{0, 0, "area0"},  {0, 6, "area6"},       {1, 0, "parasaurolophus"}, {1, 8, "trex"},
               {1, 17, "iguanodon"}, {1, 18, "none"},   {1, -1, "none"},           {2, 3, "xbow"},
               {2, 6, "camera"}, {2, 7, "revolver"},     {2, 8, "none"},            {3, 0, "none"}};
  for (const Case& c : cases) {
    // The buffer starts with other text, so a call that writes nothing fails the comparison. Each
    // index just past a table's end, and the unknown kind 3, must write "none" over it.
    char key[Menu::kItemKeySize] = "garbage";
    Menu::GetItemKey(c.kind, c.index, key);
    EXPECT_STREQ(key, c.key) << c.kind << " " << c.index;
  }
}

// The hunt's report names weapons and species by their item keys: the
// hunt's own weapons but the photo camera, the licensed and bonus species
// only, and each trophy's credits.
class HuntResults : public GameHarness {
 protected:
  void ExpectKeys(int game) {
    VKTEST_USE_GAME(game);
    vktest::InAProcessOfItsOwn([&] { ExpectKeysOfAFreshStart(game); });
  }
  // A void function of its own, so that its ASSERT lines can return from the whole check. Both
  // games go through it with the same expected list.
  void ExpectKeysOfAFreshStart(int game) {
    Open(game);
    // The species tables start at type 16 in the first game and 116 in the second. The hunted
    // counts are indexed from there: index 1 is the licensed base + 1 and index 4 the bonus base +
    // 4.
    const int base = game == 0 ? 16 : 116;
    License({base + 1});
    ASSERT_EQ(Hunt("area1"), 12);
    Game* g = Game::GetInstance();
    // Both bonus species are the same one, and the expected list names it once. They are
    // overwritten after loading, so the random draw has no say.
    g_bonusSpecies[0] = g_bonusSpecies[1] = base + 4;
    CharactersManager* cm = CharactersManager::GetInstance();
    cm->m_playerWeaponsCount = 3;
    cm->m_playerWeapons[0] = 0;
    cm->m_playerWeapons[1] = 6;  // the photo camera is never reported
    cm->m_playerWeapons[2] = 7;
    // Clearing the whole record gives the zeros expected for the map, binoculars, call, relocation
    // and resupply lines.
    g->m_statistics = {};
    g->m_statistics.m_shotsMade = 4;
    g->m_statistics.m_shotsHit = 2;
    g->m_statistics.m_weaponShots[0] = 4;
    g->m_statistics.m_weaponHits[0] = 2;
    g->m_statistics.m_weaponShots[3] = 9;  // not the hunt's weapon
    g->m_statistics.m_dinosHunted = 3;
    g->m_statistics.m_dinosHuntedByType[1] = 2;
    g->m_statistics.m_dinosHuntedByType[4] = 1;
    g->m_statistics.m_dinosHuntedByType[2] = 7;  // neither licensed nor a bonus species
    // The trophy accounts for 35 of the 40 credits. The remaining 5 are reported as a second gain
    // under "misc", so the two gains add up to the hunt's credits.
    g->credits = 40;
    g->timeAlive = 0;
    g->distanceWalked = 0;
    g->huntTrophies[0] = {base + 1, 4, 0, 35, 1.25f, 70};
    g->trophyCount = 1;
    std::vector<std::string> events;
    AnalyticsEventTracker::SetRecorder([&](const std::string& line) { events.push_back(line); });
    g->ReportHuntResults(true, false);
    AnalyticsEventTracker::SetRecorder(nullptr);
    // The order of the events is checked too. The pistol's 2 hits in 4 shots give 0.5, and the
    // revolver, which was not fired, is still listed with an accuracy of 0 and without a division
    // by zero.
    const std::vector<std::string> expected = {
        "design|huntResults:success:creditsEarned|40",
        "design|huntResults:success:timePlayed|0",
        "design|huntResults:success:pathTraveled|0",
        "design|huntResults:success:shotsMade|4",
        "design|huntResults:success:accuracy|0.5",
        "design|huntResults:success:shotsMade:pistol|4",
        "design|huntResults:success:accuracy:pistol|0.5",
        "design|huntResults:success:shotsMade:revolver|0",
        "design|huntResults:success:accuracy:revolver|0",
        "design|huntResults:success:dinosHunted|3",
        "design|huntResults:success:dinosHunted:ankylosaurus|2",
        "design|huntResults:success:dinosHunted:chasmosaurus|1",
        "design|huntResults:success:mapUsed|0",
        "design|huntResults:success:binocularsUsed|0",
        "design|huntResults:success:callUsed|0",
        "design|huntResults:success:relocationUsed|0",
        "design|huntResults:success:resupplyUsed|0",
        "gain|credits|35|trophy|ankylosaurus",
        "gain|credits|5|trophy|misc",
    };
    EXPECT_EQ(events, expected);
  }
};

TEST_F(HuntResults, NameTheHuntsWeaponsAndSpeciesByTheirKeys) { ExpectKeys(0); }
TEST_F(HuntResults, NameTheSecondGamesSpeciesByTheSameKeys) { ExpectKeys(1); }

namespace {

// A finger down and up in the middle of an in-hunt control, for the next frame.
void TapInHunt(int index) {
  // Works on the controls of the interface state that is active now, so run a frame after changing
  // the state and before tapping. The tap is only taken in here; its effect comes with the next
  // frame.
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetActiveGroup(8, GameGUI::GetInstance()->m_event);
  float left = 0, right = 0, top = 0, bottom = 0;
  ASSERT_TRUE(controls->GetRect(index, left, right, top, bottom)) << index;
  // Touches come in window pixels.
  const Math::Vector2 at{(left + right) / 2 * VirtualScreenScale.x, (top + bottom) / 2 * VirtualScreenScale.y};
  EXPECT_LE(controls->transitionTimeLeft, 0) << "a fade holds the touches";
  controls->OnTouchesBegan({at});
  controls->OnTouchesEnded({at});
}

}  // namespace

// Follows the leave entry of the game menu to the end: countdown, refusal of other actions,
// payment, save and the way on to the hunt set-up.
TEST_F(GameHarness, LeavingEvacuatesThenTheStatisticsSaveTheHuntsCredits) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    GameGUI* gui = GameGUI::GetInstance();
    CharactersManager* cm = CharactersManager::GetInstance();
    GUIControlManager* controls = GUIControlManager::GetInstance();
    License({17});
    ASSERT_EQ(Hunt("area1"), 12);
    for (int i = 0; i < 120 && GUIControlManager::GetInstance()->transitionTimeLeft > 0; ++i) Frame(kGameStep);
    PlayerProfile& p = ProfileManager::GetInstance()->playerProfile;
    p.score = 40;
    g->credits = 35;

    // The game menu's leave entry starts the evacuation's countdown.
    gui->OnPause();
    ASSERT_EQ(gui->m_event, GameGUIState_GameMenu);
    TapInHunt(gui->m_menuEscape);
    Frame(kGameStep);
    EXPECT_EQ(g->player->exitState, 1);
    EXPECT_GT(g->player->exitTimer, 3.6f);
    EXPECT_EQ(gui->m_event, GameGUIState_Hunt);
    EXPECT_FALSE(g_gamePaused);

    // Nothing else starts during the countdown.
    g->relocateTargetSet = true;
    gui->Relocate();
    EXPECT_EQ(g->player->exitState, 1);
    gui->m_resupplies = 2;
    gui->Resupply(false);
    EXPECT_EQ(cm->m_supplyInProgress, 0);
    EXPECT_EQ(gui->m_resupplies, 2);

    // The countdown ends on a paused frame: the results are saved all the same.
    int frames = 0;
    // The countdown of more than 3.6 s needs over 200 frames. The limit of 400 ends the loop if
    // the pause, switched on for the last tenth of a second, were to stop the countdown for good.
    while (gui->m_event != GameGUIState_Statistics && frames < 400) {
      if (g->player->exitTimer < 0.1f) g_gamePaused = true;
      Frame(kGameStep);
      ++frames;
    }
    ASSERT_EQ(gui->m_event, GameGUIState_Statistics);
    EXPECT_GT(frames, 200);
    EXPECT_TRUE(g_gamePaused);
    EXPECT_EQ(p.score, 75);
    Frame(kGameStep);
    EXPECT_EQ(p.score, 75) << "paid once";
    EXPECT_TRUE(controls->IsVisible(gui->m_statsContinue));
    // The profile is cleared and read back without any call to save, so the 75 must have been
    // written when the statistics came up.
    ProfileManager::GetInstance()->ResetProfile();
    ASSERT_EQ(SaveGameManager::GetInstance()->LoadGame(), SaveGameManager::Loaded);
    EXPECT_EQ(p.score, 75) << "the save holds the hunt's credits";

    // Continue leaves for the hunt set-up.
    TapInHunt(gui->m_statsContinue);
    Frame(kGameStep);
    EXPECT_EQ(controls->transitionKind, 3);
    // The fade to the next screen is broken off by hand, so the test does not end in the middle of
    // a transition.
    controls->transitionTimeLeft = 0;
    g_gamePaused = false;
  });
}

TEST_F(GameHarness, ResupplyIsOfferedBelowTheThresholdAndDropsOneAtATime) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    GameGUI* gui = GameGUI::GetInstance();
    CharactersManager* cm = CharactersManager::GetInstance();
    GUIControlManager* controls = GUIControlManager::GetInstance();
    License({17});
    ASSERT_EQ(Hunt("area1"), 12);
    for (int i = 0; i < 120 && GUIControlManager::GetInstance()->transitionTimeLeft > 0; ++i) Frame(kGameStep);
    cm->m_currentWeapon = 1;
    WeaponSlot& slot = cm->m_weaponSlots[1];
    slot.state = 1;
    slot.action = -1;
    // The weapon's full load is replaced by 12 to make the threshold easy to work out, and the old
    // value is put back at the end because the table is shared by the whole process.
    const int perHunt = cm->m_characterInfos[slot.type].ammo;
    cm->m_characterInfos[slot.type].ammo = 12;
    // 12 × 0.67 = 8.04: offered at 8 left, not at 9.
    for (const auto& [ammo, offered] : {std::pair{9, false}, std::pair{8, true}}) {
      slot.ammo = ammo;
      slot.loaded = 1;
      Frame(kGameStep);
      EXPECT_EQ(controls->controls.at(gui->m_resupplyButton).enabled, offered) << ammo;
    }
    // At count 0 a resupply drops nothing; one granted first drops at once.
    gui->m_resupplies = 0;
    gui->Resupply(false);
    EXPECT_EQ(cm->m_supplyInProgress, 0);
    EXPECT_EQ(gui->m_resupplies, 0);
    gui->Resupply(true);
    EXPECT_EQ(cm->m_supplyInProgress, 1);
    EXPECT_EQ(cm->m_ship2.state, 0);
    // The granted resupply is added and used up in the same call, so the count is 0 before and
    // after. The profile's own stock must not be touched by it.
    EXPECT_EQ(gui->m_resupplies, 0);
    EXPECT_EQ(ProfileManager::GetInstance()->playerProfile.resupplies, 0);
    EXPECT_EQ(g->m_statistics.m_resuppliesDone, 1);
    // While the ship flies there is no offer.
    slot.ammo = 0;
    Frame(kGameStep);
    EXPECT_FALSE(controls->controls.at(gui->m_resupplyButton).enabled);
    cm->m_characterInfos[slot.type].ammo = perHunt;
    slot = WeaponSlot{};
    cm->m_currentWeapon = -1;
  });
}

// Playing again from the statistics takes the hunt's cost from the profile, 20 - 15 = 5, and goes
// straight back to a running, unpaused hunt within one frame, without a new load.
TEST_F(GameHarness, PlayAgainChargesTheHuntAndStartsItAgain) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Open(0);
    Game* g = Game::GetInstance();
    GameGUI* gui = GameGUI::GetInstance();
    License({17});
    ASSERT_EQ(Hunt("area1"), 12);
    for (int i = 0; i < 120 && GUIControlManager::GetInstance()->transitionTimeLeft > 0; ++i) Frame(kGameStep);
    PlayerProfile& p = ProfileManager::GetInstance()->playerProfile;
    Menu::GetInstance()->huntCost = 15;
    p.score = 20;
    // The statistics are brought up by hand, with the pause that belongs to them. No hunt was
    // finished, so the balance changes by the cost alone.
    gui->m_event = GameGUIState_Statistics;
    g_gamePaused = true;
    Frame(kGameStep);  // the statistics buttons
    TapInHunt(gui->m_statsPlayAgain);
    Frame(kGameStep);
    EXPECT_EQ(p.score, 5);
    EXPECT_EQ(gui->m_event, GameGUIState_Hunt);
    EXPECT_FALSE(g_gamePaused);
    Menu::GetInstance()->huntCost = 0;
  });
}

// A possession still held when the hunt is played again: the new hunt's
// possession puts the hunter back where he stands in the new hunt, not
// where he stood in the old one.
class HuntAgain : public GameHarness, public ::testing::WithParamInterface<int> {
 protected:
  void InAHunt(const std::function<void()>& body) { InAFreshHunt(GetParam(), GetParam() == 0 ? 17 : 120, body); }
  void TearDown() override {
    // The possession, the pause and the hunt's cost are global state, so they are put back here,
    // where it happens even if the body stopped early.
    devworld::Unpossess();
    g_gamePaused = false;
    Menu::GetInstance()->huntCost = 0;
    GameHarness::TearDown();
  }
  // The first living creature that can be possessed, -1 none.
  static int Possessable() {
    // The same choice as in the exit test: alive, with a fight profile and not a flyer.
    CharactersManager* cm = CharactersManager::GetInstance();
    for (int i = 0; i < cm->m_charactersCount; ++i) {
      const devworld::FightProfile* p = devworld::FindFightProfile(cm->m_characters[i].cType);
      if (devworld::IsLivingCreature(i) && p && !(p->flags & devworld::kProfileFlyer)) return i;
    }
    return -1;
  }
};

TEST_P(HuntAgain, APossessionAcrossPlayAgainEndsWhereTheHunterStandsNow) {
  InAHunt([&] {
    Game* g = Game::GetInstance();
    GameGUI* gui = GameGUI::GetInstance();
    Player& h = *g->player;
    // Holds back the lines that the possession writes to the error stream; their text is not
    // checked here.
    vktest::StderrCapture quiet;
    const int first = Possessable();
    ASSERT_GE(first, 0);
    const float oldX = h.x, oldZ = h.z;
    ASSERT_TRUE(devworld::Possess(first));
    for (int i = 0; i < 10; ++i) Frame(kGameStep);

    Menu::GetInstance()->huntCost = 0;
    gui->m_event = GameGUIState_Statistics;
    g_gamePaused = true;
    Frame(kGameStep);  // the statistics buttons
    TapInHunt(gui->m_statsPlayAgain);
    Frame(kGameStep);
    ASSERT_EQ(gui->m_event, GameGUIState_Hunt) << "played again";
    EXPECT_EQ(devworld::GetPossessedCharacter(), -1);
    const float x = h.x, y = h.y, z = h.z, yaw = h.yaw;
    // The old and the new place have to differ, or the checks at the end could not tell which of
    // the two the hunter was put back to.
    ASSERT_GT(std::hypot(x - oldX, z - oldZ), 1) << "the new hunt starts at another place";

    const int second = Possessable();
    ASSERT_GE(second, 0);
    ASSERT_TRUE(devworld::Possess(second));
    for (int i = 0; i < 10; ++i) Frame(kGameStep);
    devworld::Unpossess();
    // Compared exactly and not within a tolerance: the end of the possession must restore the
    // stored position and not work out a new one.
    EXPECT_EQ(h.x, x);
    EXPECT_EQ(h.z, z);
    EXPECT_EQ(h.y, y);
    EXPECT_EQ(h.yaw, yaw);
  });
}

INSTANTIATE_TEST_SUITE_P(BothGames, HuntAgain, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

// The second game gives one resupply with each hunt. Once it is used, neither the button nor a
// request made past the button may start a drop.
TEST_F(GameHarness, SecondGameOffersOneResupplyAHunt) {
  VKTEST_USE_GAME(1);
  vktest::InAProcessOfItsOwn([&] {
    Open(1);
    GameGUI* gui = GameGUI::GetInstance();
    CharactersManager* cm = CharactersManager::GetInstance();
    GUIControlManager* controls = GUIControlManager::GetInstance();
    ASSERT_EQ(Hunt("area1"), 12);
    EXPECT_EQ(gui->m_resupplies, 1);
    cm->m_currentWeapon = 1;
    WeaponSlot& slot = cm->m_weaponSlots[1];
    slot.state = 1;
    slot.action = -1;
    // No rounds left, so the ammunition threshold is met throughout and the offer hangs on the
    // count alone.
    slot.ammo = 0;
    Frame(kGameStep);
    EXPECT_TRUE(controls->controls.at(gui->m_resupplyButton).enabled);
    // The one of this hunt used, the next is not offered.
    gui->m_resupplies = 0;
    Frame(kGameStep);
    EXPECT_FALSE(controls->controls.at(gui->m_resupplyButton).enabled);
    // Raises the request directly, as the button is disabled by now. The frame that handles it has
    // to check the count again.
    gui->m_resupplyRequest = true;
    Frame(kGameStep);
    EXPECT_EQ(cm->m_supplyInProgress, 0);
    slot = WeaponSlot{};
    cm->m_currentWeapon = -1;
  });
}
