// The characters manager: character files through the real file manager,
// the parameter tables of both games, the creature slots, and the frame,
// blend, fade and sound choices of each frame.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Core/LocalizationManager.h"
#include "Core/ModelManager.h"
#include "Core/SoundManager.h"
#include "Game/AI/AiFrame.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "SamplePack.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"
#include "Support/ScriptHandlers.h"
#include "Support/TestSupport.h"

namespace {

using Math::kPi;

// The manager with its game's tables and no creatures, whatever an earlier
// test of the process left (the test chooses its game first).
CharactersManager& Fresh(int game) {
  // EXPECT and not ASSERT, because a gtest ASSERT can leave only a function that returns void, and
  // this one returns the manager.
  EXPECT_TRUE(Port::SetCurrentGame(game)) << "this process runs the other game";
  // The balance values come before InitCharacterInfos, which fills the species and weapon tables
  // from them.
  BalanceManager_Init();
  CharactersManager& m = *CharactersManager::GetInstance();
  m.InitCharacterInfos();
  m.ClearCharacters();
  return m;
}

// ---- character files ----

class CharacterFiles : public ::testing::TestWithParam<int> {};

// Loads each file of the game's sample list into a type slot of its own, file k into type 150 + k,
// then compares what arrived with the model and with the frame counts the sample pack declares.
TEST_P(CharacterFiles, EverySampleCharacterLoadsWholeAndReleases) {
  const int game = GetParam();
  vktest::SampleData data(game);
  ASSERT_TRUE(data.initialised());
  SoundManager::GetInstance()->initialize();
  CharactersManager& m = Fresh(game);
  const std::vector<std::string> files = samplepack::SampleCharacterFiles(game);
  // Failed loads are reported on stderr and not by a return value, so the log is what tells
  // whether a file was missing or refused.
  vktest::StderrCapture capture;
  for (std::size_t k = 0; k < files.size(); ++k) m.CharacterInfo_Load(static_cast<int>(150 + k), files[k].c_str());
  const std::string log = capture.Take();
  EXPECT_EQ(log.find("not found"), std::string::npos) << log;
  EXPECT_EQ(log.find("refused"), std::string::npos) << log;
  for (std::size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(files[k]);
    const CharacterInfo& info = m.m_characterInfos[150 + k];
    const Model* model = ModelManager::GetInstance().GetModel(info.modelIndex);
    // An ASSERT, since the loop below reads through the model pointer.
    ASSERT_TRUE(model && model->loaded);
    for (int a = 0; a < info.aniCount; ++a) {
      // Key frames hold one position per model vertex, so the two counts have to agree for the
      // pose to fit the mesh.
      EXPECT_EQ(info.animations[a].vertexCount, model->vertexCount);
      EXPECT_EQ(info.animations[a].frameCount, samplepack::SampleAnimationFrames(files[k], a));
    }
    // A weapon's report is the sound of its firing animation (1), played
    // as each shot begins; taking it out has a sound of its own.
    if (info.aniCount == 4) {
      // The four-animation files are taken to be weapons. An ASSERT guards the two sound entries
      // read below.
      ASSERT_EQ(info.soundCount, 2);
      EXPECT_EQ(info.animSound[0], 0);
      EXPECT_EQ(info.animSound[1], 1);
      ASSERT_GE(info.sounds[1], 0);
      EXPECT_TRUE(SoundManager::GetInstance()->getSlot(info.sounds[1]).loaded);
      EXPECT_NE(info.sounds[1], info.sounds[0]);
    }
    // The tests' species binds a sound of its own to each animation.
    if (files[k] == samplepack::kOverlaySpecies) {
      ASSERT_EQ(info.aniCount, 3);
      EXPECT_EQ(info.soundCount, 3);
      EXPECT_FLOAT_EQ(info.animations[0].length, 1.0f);
      for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(info.animSound[a], a);
        EXPECT_GE(info.sounds[a], 0);
      }
    }
  }
  // The brains' animations: the hunter's body plays the kill animations of
  // every species, a Coelophysis or a Bigfoot up to animation 10 or 9.
  EXPECT_EQ(m.m_characterInfos[150 + 7].aniCount, 13);
  EXPECT_GT(m.m_characterInfos[150 + files.size() - 1].aniCount, 9);

  // Release empties the type entries in place: the model index goes back to -1, the animation
  // count to 0 and the key frames are freed.
  m.ReleaseCharacters();
  for (std::size_t k = 0; k < files.size(); ++k) {
    const CharacterInfo& info = m.m_characterInfos[150 + k];
    EXPECT_EQ(info.modelIndex, -1);
    EXPECT_EQ(info.aniCount, 0);
    EXPECT_TRUE(info.animations[0].frames.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(BothGames, CharacterFiles, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

TEST(CharacterFiles, TheSampleTyrannosaur) {
  VKTEST_USE_GAME(0);
  vktest::SampleData data(0);
  ASSERT_TRUE(data.initialised());
  SoundManager::GetInstance()->initialize();
  CharactersManager& m = Fresh(0);
  m.CharacterInfo_Load(24, "tirex");
  const CharacterInfo& info = m.m_characterInfos[24];
  const Model* model = ModelManager::GetInstance().GetModel(info.modelIndex);
  ASSERT_TRUE(model && model->loaded);
  EXPECT_STREQ(model->name, "tirex.3dn");
  EXPECT_EQ(model->vertexCount, 16);
  EXPECT_EQ(info.aniCount, 10);
  EXPECT_STREQ(info.animations[0].name, "tirex_a0");
  // Animation a has 5 + a key frames at 10 per second. For a = 0 that is a length of 4 / 10 = 0.4
  // seconds and 5 * 16 * 3 = 240 stored values.
  for (int a : {0, 1, 2}) {
    SCOPED_TRACE(a);
    const CharacterAnimation& ani = info.animations[a];
    EXPECT_EQ(ani.kps, 10);
    EXPECT_EQ(ani.frameCount, 5 + a);
    EXPECT_FLOAT_EQ(ani.length, (4 + a) / 10.0f);
    EXPECT_EQ(ani.frames.size(), static_cast<std::size_t>((5 + a) * 16 * 3));
  }
  EXPECT_EQ(info.animSound[0], 0);
  EXPECT_EQ(info.animSound[1], -1);
  ASSERT_EQ(info.soundCount, 1);
  EXPECT_GE(info.sounds[0], 0);
  // The loaded sound carries the distance that SoundDistances below expects for type 24, index 0.
  EXPECT_EQ(SoundManager::GetInstance()->getSoundValue(info.sounds[0]), 11520.0f);
  // The species values are applied again after the file.
  EXPECT_EQ(info.health0, 1024.0f);

  // info is a reference into the manager's table, so it shows the released state without being
  // fetched again.
  m.CharacterInfo_Release(24);
  EXPECT_EQ(info.modelIndex, -1);
  EXPECT_TRUE(info.animations[0].frames.empty());
  EXPECT_STREQ(info.animations[0].name, "tirex_a0") << "names are kept";
}

TEST(CharacterFiles, DamagedModFilesAreRefusedAndNothingLoopsOnThem) {
  VKTEST_USE_GAME(0);
  // Built from the iterators and not from a C string, so the zero bytes inside an animation file
  // do not cut it short.
  auto text = [](const samplepack::Bytes& b) { return std::string(b.begin(), b.end()); };
  auto zeros = [](int n) { return std::vector<std::int16_t>(static_cast<std::size_t>(n)); };
  // The files are laid over the sample data. broken.cat is itself well formed; the fault lies in
  // each animation it names: a rate of 0, a single key frame of length 0, and 15 vertices against
  // the tirex model's 16.
  vktest::SampleData data(0, {
      {"characters/escape.cat", "x [general] model tirex [animations] count 1 file ../../../../etc/passwd"},
      {"characters/toomany.cat", "x [general] model tirex [animations] count 200"},
      {"characters/index.cat", "x [general] model tirex [animations] animation_id 64 file tirex_a0"},
      {"characters/broken.cat",
       "x [general] model tirex [animations] count 3 animation_id 0 file zero_rate animation_id 1 file one_frame "
       "animation_id 2 file other_model"},
      {"characters/zero_rate.ani", text(samplepack::AnimationBytes(0, 5, 16, zeros(5 * 16 * 3)))},
      {"characters/one_frame.ani", text(samplepack::AnimationBytes(10, 1, 16, zeros(16 * 3)))},
      {"characters/other_model.ani", text(samplepack::AnimationBytes(10, 5, 15, zeros(5 * 15 * 3)))},
  });
  ASSERT_TRUE(data.initialised());
  CharactersManager& m = Fresh(0);
  // A good load first, so that there is something for the refused ones to spoil.
  m.CharacterInfo_Load(24, "tirex");
  const int model = m.m_characterInfos[24].modelIndex;
  ASSERT_GE(model, 0);
  for (const char* name : {"escape", "toomany", "index", "../characters/escape"}) {
    SCOPED_TRACE(name);
    vktest::StderrCapture capture;
    // Loaded into the type already in use. The refusal has to come before anything is stored:
    // "escape" declares 1 animation and "toomany" 200, yet the type still has 10 afterwards.
    m.CharacterInfo_Load(24, name);
    const std::string log = capture.Take();
    EXPECT_NE(log.find(std::string("Character file '") + name + ".cat' refused"), std::string::npos) << log;
    EXPECT_EQ(m.m_characterInfos[24].aniCount, 10) << "the type keeps what it had";
    EXPECT_EQ(m.m_characterInfos[24].modelIndex, model);
  }

  // Key frames with no length, no rate or another model's vertices are not
  // taken; a creature in those animations draws the model's own pose.
  vktest::StderrCapture capture;
  m.CharacterInfo_Load(30, "broken");
  const std::string log = capture.Take();
  for (const char* name : {"zero_rate", "one_frame", "other_model"}) {
    EXPECT_NE(log.find(std::string("Animation file '") + name + ".ani' refused"), std::string::npos) << log;
  }
  const CharacterInfo& info = m.m_characterInfos[30];
  // The count comes from the description, so the three animations exist as entries although their
  // key frames were refused. Code that walks the animations has to cope with a frameCount of 0.
  ASSERT_EQ(info.aniCount, 3);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(info.animations[a].frameCount, 0);
  Math::Vector3 at{0, 0, -500};
  int index = -1;
  m.Character_Add(&index, 30, &at);
  ASSERT_EQ(index, 0);
  Math::Frustum everywhere;
  // A point is inside a plane when normal times point exceeds d, so -1 loosens each plane enough
  // to keep the creature in view.
  for (Math::Plane& p : everywhere.planes) p.d = -1;
  Math::Camera camera;
  for (int phase = 0; phase < 3; ++phase) {
    Character& c = m.m_characters[0];
    // With prevPhase equal to phase there is no earlier animation to blend from, so just the
    // refused one is asked for.
    c.phase = c.prevPhase = phase;
    c.fTime = 0.5f;
    m.Characters_Update(camera, everywhere);
    EXPECT_EQ(c.visible, 1);
    EXPECT_EQ(c.aniState.animation, nullptr);
  }
}

TEST(CharacterFiles, SoundDistances) {
  VKTEST_USE_GAME(0);
  CharactersManager& m = Fresh(0);
  // Some pairs have a distance of their own, such as 3840 for type 24, index 6. Unrelated pairs
  // such as {6, 0}, {7, 1} and {300, 5} share 7680, so even a high type number gets an answer.
  struct Case {
    int type, index;
    float distance;
  } cases[] = {{24, 6, 3840}, {24, 7, 30720}, {24, 0, 11520}, {26, 2, 46080}, {26, 9, 17280}, {7, 0, 20480},
               {7, 5, 2560},  {7, 1, 7680},   {13, 0, 15360}, {123, 4, 30720}, {6, 0, 7680},  {300, 5, 7680}};
  for (const Case& c : cases) EXPECT_EQ(m.SoundDistance(c.type, c.index), c.distance) << c.type << " " << c.index;
  // A type running the T-Rex's brain hears as far as the T-Rex.
  BrainRemapTable()[23] = 25;
  // The distances of rows {24, 6} and {24, 7} above, now reached by type 23 through the remap
  // table.
  EXPECT_EQ(m.SoundDistance(23, 6), 3840.0f);
  EXPECT_EQ(m.SoundDistance(23, 7), 30720.0f);
}

// ---- parameters ----

TEST(CharacterTables, FernmoorAgainstTheSampleBalanceFile) {
  VKTEST_USE_GAME(0);
  vktest::SampleData data(0);
  ASSERT_TRUE(data.initialised());
  Port::SetCurrentGame(0);
  BalanceManager_Init();
  BalanceManager_LoadFile("balance.txt");
  LocalizationManager::GetInstance().SetLanguage("fr");
  CharactersManager& m = *CharactersManager::GetInstance();
  // Copies the names and balance values into the type table, so the balance file and the language
  // have to be in place before it runs.
  m.InitCharacterInfos();
  // Points into the manager's own table, so the InitWeaponInfo call at the end of the test shows
  // through it.
  const CharacterInfo* t = m.m_characterInfos;
  EXPECT_STREQ(t[19].name, "ALLOSAURE");
  EXPECT_STREQ(t[0].name, "PISTOLET");
  EXPECT_STREQ(t[34].name, "APPAREIL PHOTO");
  EXPECT_STREQ(t[6].name, "") << "no row, no name";
  EXPECT_EQ(t[24].health0, 1024.0f);
  EXPECT_EQ(t[24].score, 70.0f);
  EXPECT_EQ(t[24].mass, 6.0f);
  EXPECT_EQ(t[24].carryHeight, 168.0f);
  EXPECT_EQ(t[24].flags, kSpeciesHuntable | kSpeciesDangerous);
  EXPECT_EQ(t[32].callVariants, 2);
  EXPECT_EQ(t[21].carryHeight, -32.0f);
  EXPECT_EQ(t[12].health0, 1024.0f);
  EXPECT_EQ(t[12].score, 0.0f);
  EXPECT_EQ(t[9].flags, kSpeciesFlyer);
  // The hunter has no row: the defaults.
  EXPECT_EQ(t[6].health0, 0.0f);
  EXPECT_EQ(t[6].scale0, 1.0f);
  EXPECT_EQ(t[6].smell, 1.0f);
  EXPECT_EQ(t[6].sight, 1.0f);
  EXPECT_EQ(t[6].callVariants, 3);
  EXPECT_EQ(t[120].health0, 0.0f) << "the other game's species have no row here";
  // Weapons, the balance file's precision first.
  EXPECT_EQ(t[0].precision, 0.85f);
  EXPECT_EQ(t[0].power, 2.0f);
  EXPECT_EQ(t[0].rate, 2.8f);
  EXPECT_EQ(t[0].ammo, 16);
  EXPECT_EQ(t[0].magazine, 16);
  EXPECT_EQ(t[2].pellets, 6);
  EXPECT_EQ(t[2].magazine, 2);
  EXPECT_EQ(t[5].aimFov, 30.0f);
  EXPECT_EQ(t[5].aimTime, 0.0001f);
  EXPECT_EQ(t[41].magazine, 5);
  EXPECT_EQ(t[41].ammo, 10);
  EXPECT_EQ(t[34].power, 4.0f);
  EXPECT_EQ(t[34].precision, 2.0f);
  EXPECT_EQ(t[34].aimFov, 80.0f);
  EXPECT_EQ(t[34].ammo, 0);
  EXPECT_EQ(t[100].aimFov, 70.0f);
  EXPECT_EQ(t[100].pellets, 1);

  // The new value reaches the weapon when InitWeaponInfo reads it again, not before. The fraction
  // is cut and not rounded, 12.9 giving 12, and the pistol's magazine follows its ammunition.
  BalanceManager_SetValue("WEAPON_PISTOL_SHOTS", 12.9);
  m.InitWeaponInfo(0);
  EXPECT_EQ(t[0].ammo, 12);
  EXPECT_EQ(t[0].magazine, 12);
}

TEST(CharacterTables, RimefallAgainstTheSampleBalanceFile) {
  VKTEST_USE_GAME(1);
  vktest::SampleData data(1);
  ASSERT_TRUE(data.initialised());
  Port::SetCurrentGame(1);
  BalanceManager_Init();
  BalanceManager_LoadFile("balance.txt");
  LocalizationManager::GetInstance().SetLanguage("fr");
  CharactersManager& m = *CharactersManager::GetInstance();
  m.InitCharacterInfos();
  const CharacterInfo* t = m.m_characterInfos;
  EXPECT_STREQ(t[118].name, "LOUP");
  EXPECT_EQ(t[123].health0, 16.0f);
  EXPECT_EQ(t[123].score, 18.0f);
  EXPECT_EQ(t[123].carryHeight, 192.0f);
  EXPECT_EQ(t[125].radius, 917.0f);
  EXPECT_EQ(t[125].callVariants, 2);
  EXPECT_EQ(t[130].carryHeight, -22.0f);
  EXPECT_EQ(t[107].health0, 2.0f);
  EXPECT_EQ(t[108].flags, kSpeciesFlyer);
  // The table has the same numbering in both games, but just the current game's species are
  // filled; the others stay at their defaults.
  EXPECT_EQ(t[24].health0, 0.0f) << "the first game's species have no row here";
  EXPECT_EQ(t[24].carryHeight, 0.0f);
  // Weapon 0 has the precision it has in the other game's test: the weapon numbers are shared,
  // unlike the species.
  EXPECT_EQ(t[0].precision, 0.85f);
  EXPECT_EQ(t[4].ammo, 16);
  // The first huntable species follows the current game, so the answer 116 depends on the choice
  // made at the start of the test.
  EXPECT_EQ(HuntableFirst(), 116);
}

TEST(CharacterTables, AMissingBalanceKeyKeepsTheDefault) {
  VKTEST_USE_GAME(0);
  CharactersManager& m = Fresh(0);
  BalanceTable& table = BalanceManager_GetTable();
  int kept = 0;
  for (int i = 0; i < table.count; ++i) {
    // Closes the gap in place: kept never runs ahead of i, so no entry is overwritten before it
    // has been read.
    if (std::strcmp(table.entries[i].name, "DINO_T_REX_HEALTH") != 0) table.entries[kept++] = table.entries[i];
  }
  // Exactly one entry has gone. Without this check a renamed key would leave the table whole and
  // the test would prove nothing.
  ASSERT_EQ(kept, table.count - 1);
  table.count = kept;
  vktest::StderrCapture capture;
  // Fills the one species again from the shortened table. The lookup reports the missing key,
  // health stays 0, and the keys that are still there, such as the score, are taken as usual.
  m.InitFernmoorSpeciesInfo(24);
  EXPECT_NE(capture.Take().find("Value for 'DINO_T_REX_HEALTH' not found"), std::string::npos);
  EXPECT_EQ(m.m_characterInfos[24].health0, 0.0f);
  EXPECT_EQ(m.m_characterInfos[24].score, 70.0f);
  Math::Vector3 at{};
  int index = -1;
  // A creature takes its starting health from its type, so a default of 0 there must arrive as 0
  // here.
  m.Character_Add(&index, 24, &at);
  EXPECT_EQ(m.m_characters[index].health, 0.0f) << "never -1";
}

// ---- slots ----

TEST(CharacterSlots, WeaponToggleAndTheSupplyCourse) {
  VKTEST_USE_GAME(0);
  CharactersManager& m = Fresh(0);
  // The manager is shared by the whole process, so the slots and the weapon in hand are put back
  // by hand before the case with nothing in hand.
  for (WeaponSlot& slot : m.m_weaponSlots) slot = WeaponSlot{};
  m.m_currentWeapon = -1;
  EXPECT_EQ(m.ToggleWeapon(), -1) << "nothing in hand";
  m.InitWeaponSlot(2, 4);
  const WeaponSlot& w = m.m_weaponSlots[2];
  EXPECT_EQ(w.type, 4);
  EXPECT_EQ(w.phase, 1);
  EXPECT_EQ(w.state, 0);
  EXPECT_EQ(w.action, -1);
  EXPECT_FLOAT_EQ(w.sway, 0.2f);
  m.m_currentWeapon = 2;
  ASSERT_EQ(m.GetCurrentWeaponSlot(), &m.m_weaponSlots[2]);
  struct Case {
    int state, action;  // the slot's state, and the action the toggle leaves
  };
  // The toggle returns the state it found and leaves a request in action: 4 from state 0, 5 from
  // states 1 and 3. In state 5 it asks for nothing.
  for (const Case& c : {Case{0, 4}, Case{1, 5}, Case{3, 5}, Case{5, -1}}) {
    SCOPED_TRACE(c.state);
    m.m_weaponSlots[2].state = c.state;
    // Cleared before each toggle, so that the -1 expected in the last case cannot be hidden by the
    // 5 of the case before it.
    m.m_weaponSlots[2].action = -1;
    EXPECT_EQ(m.ToggleWeapon(), c.state);
    EXPECT_EQ(m.m_weaponSlots[2].action, c.action);
  }
  // Index 8 has no slot behind it, and the answer is null and not a pointer past the array;
  // callers have to check for it.
  m.m_currentWeapon = 8;
  EXPECT_EQ(m.GetCurrentWeaponSlot(), nullptr);

  EXPECT_FALSE(m.Supply_IsShipActive());
  EXPECT_FALSE(m.Supply_IsBagAvailable());
  Terrain* t = Terrain::GetInstance();
  // A flat map makes the ship's height predictable. A map step is 64 units, so the ground lies at
  // 3 * 64 = 192 and the ship flies 2048 above it, at 2240.
  std::fill(std::begin(t->m_heightMap), std::end(t->m_heightMap), std::uint8_t{3});
  const Math::Vector3 point{40000, 0, -50000};
  m.Supply_SetCourse(point);
  const ShipRecord& ship = m.m_ship2;
  // The ship starts 16384 units short of the point on both axes, at (23616, -66384). Equal
  // distances in x and z make its heading a quarter of pi.
  EXPECT_EQ(ship.pos.x, 40000 - 16384);
  EXPECT_EQ(ship.pos.z, -50000 - 16384);
  EXPECT_FLOAT_EQ(ship.pos.y, 3 * 64 + 2048);
  EXPECT_FLOAT_EQ(ship.heading, 3.1415927f / 4);
  EXPECT_EQ(ship.target.x, point.x);
  EXPECT_EQ(ship.target.z, point.z);
  EXPECT_EQ(ship.start.x, ship.pos.x);
  EXPECT_EQ(ship.cableTime, 0);
  EXPECT_TRUE(m.Supply_IsShipActive());
  // Here 0 means that there is a bag, so this field must not be read as a plain yes or no.
  m.m_supplyBagAvailable = 0;
  EXPECT_TRUE(m.Supply_IsBagAvailable()) << "a falling bag counts";
  // The terrain is shared with the other tests of the process, so the flat ground is taken away
  // again.
  std::fill(std::begin(t->m_heightMap), std::end(t->m_heightMap), std::uint8_t{0});
}

TEST(CharacterSlots, AddPlaceReuseAndTheSlotLimit) {
  VKTEST_USE_GAME(0);
  CharactersManager& m = Fresh(0);
  m.InitCharacterSounds();
  const int firstSource = m.m_characters[0].soundSource;
  EXPECT_GE(firstSource, 0);
  EXPECT_NE(m.m_characters[1].soundSource, firstSource);

  // With scaleA at 0 each creature of this type gets exactly 1.25 * 1.1636363, about 1.4545, which
  // the checks below compare without a tolerance.
  m.m_characterInfos[200].scale0 = 1.25f;
  m.m_characterInfos[200].scaleA = 0;
  m.m_characterInfos[200].health0 = 9;
  Math::Vector3 at{512, 10, -768};
  int a = -1, b = -1;
  // The scripts hear of each creature once its slot is filled, the slot's
  // generation moved on.
  std::vector<std::string> spawned;
  // Taken before the creatures are added, because the handler reports how far each generation has
  // moved since.
  const int generations[2] = {Scripts::CreatureGeneration(0), Scripts::CreatureGeneration(1)};
  {
    vktest::ScriptHandlers scripts;
    // The handler reads the slot while the event is running, so a health of 9 proves that the
    // creature was filled in first. The slot & 1 keeps the lookup inside the two-element array
    // whatever slot the event names.
    scripts.On("spawn", [&](lua_State* L) {
      const int slot = static_cast<int>(vktest::EventField(L, "creature"));
      spawned.push_back(std::to_string(slot) + " health " + std::to_string(static_cast<int>(m.m_characters[slot].health)) +
                        " generation +" + std::to_string(Scripts::CreatureGeneration(slot) - generations[slot & 1]));
    });
    m.Character_Add(&a, 200, &at);
    m.Character_Add(&b, 200, &at);
  }
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(m.m_charactersCount, 2);
  EXPECT_EQ(spawned, (std::vector<std::string>{"0 health 9 generation +1", "1 health 9 generation +1"}));
  const Character& c = m.m_characters[0];
  EXPECT_TRUE(c.inUse);
  EXPECT_EQ(c.visible, 1);
  EXPECT_EQ(c.phase, -1);
  EXPECT_EQ(c.health, 9.0f);
  EXPECT_EQ(c.scale, 1.25f * 1.1636363f);
  // A new creature's target is its own position and heading, so it has nowhere to go until
  // something gives it a goal.
  EXPECT_EQ(c.tgx, 512.0f);
  EXPECT_EQ(c.tgalpha, c.alpha);
  // The starting heading differs from creature to creature, so it can be checked against its
  // range, 0 to 1.99 pi, but not against one value.
  EXPECT_GE(c.alpha, 0.0f);
  EXPECT_LE(c.alpha, kPi * 1.99f);
  EXPECT_NE(m.m_characters[0].alpha, m.m_characters[1].alpha);

  // A wounded creature placed anew keeps its body and restarts its motion.
  Character& w = m.m_characters[1];
  // Each value differs from what a new creature has, so the checks after PlaceCharacter can tell a
  // kept field from a reset one.
  w.health = 3;
  w.bleeding = 400;
  w.phase = 4;
  w.velocity = 1;
  Math::Vector3 there{100, 0, -100};
  m.PlaceCharacter(1, &there, 0.5f);
  EXPECT_EQ(w.health, 3.0f);
  EXPECT_EQ(w.bleeding, 400);
  // The factor must not be applied a second time: 1.4545 would grow to about 1.69.
  EXPECT_EQ(w.scale, 1.25f * 1.1636363f);
  EXPECT_EQ(w.phase, -1);
  EXPECT_EQ(w.velocity, 0.0f);
  EXPECT_EQ(w.alpha, 0.5f);
  // The look vector is derived from the heading, x from the sine and z from the cosine, so the two
  // have to change together.
  EXPECT_FLOAT_EQ(w.lookx, std::sin(0.5f));
  EXPECT_FLOAT_EQ(w.lookz, std::cos(0.5f));

  // Slot 10 set up outside the live range.
  m.InitCharacter(10, 200, &at);
  EXPECT_TRUE(m.m_characters[10].inUse);
  EXPECT_EQ(m.m_charactersCount, 2);

  // A new hunt: the next creature takes slot 0 again with its sound source.
  // Every set-up is a new creature to whoever remembers the slot.
  const std::uint32_t before = m.m_characters[0].serial;
  // A live creature's serial is not 0, which leaves 0 free to stand for no creature.
  EXPECT_NE(before, 0u);
  EXPECT_NE(m.m_characters[1].serial, before);
  EXPECT_NE(m.m_characters[10].serial, m.m_characters[1].serial);
  m.ClearCharacters();
  m.Character_Add(&a, 200, &there);
  EXPECT_EQ(a, 0);
  EXPECT_NE(m.m_characters[0].serial, before);
  EXPECT_NE(m.m_characters[0].serial, 0u);
  // The sound source belongs to the slot and not to the creature, so it survives both the clearing
  // and the new creature.
  EXPECT_EQ(m.m_characters[0].soundSource, firstSource);
  EXPECT_EQ(m.m_characters[0].pos.x, 100.0f);

  while (m.m_charactersCount < kMaxCharacters) m.Character_Add(&a, 200, &at);
  // A marker: when there is no room the index is not written, so a caller has to start from a
  // value it can recognise as no slot.
  int untouched = 77;
  vktest::StderrCapture capture;
  m.Character_Add(&untouched, 200, &at);
  EXPECT_NE(capture.Take().find("Cannot add character - too many characters (Max: 1024)!"), std::string::npos);
  EXPECT_EQ(untouched, 77);
  EXPECT_EQ(m.m_charactersCount, kMaxCharacters);
}

// ---- frame, blend, fade and sound ----

class CharacterFrame : public ::testing::Test {
 protected:
  // The type and its model are built in memory under numbers of their own, so the frame tests need
  // no character files.
  static constexpr int kType = 200;
  static constexpr int kModel = 100;

  void SetUp() override {
    VKTEST_USE_GAME(0);
    m_ = &Fresh(0);
    Model& model = ModelManager::GetInstance().models[kModel];
    model.loaded = true;
    model.height = 100;
    model.boundRadiusSq = 100;
    model.vertexCount = 2;
    CharacterInfo& info = m_->m_characterInfos[kType];
    info.modelIndex = kModel;
    info.aniCount = 2;
    // Two equal animations of 21 key frames at 10 per second, 2 seconds long. The positions are
    // all zero because the tests look at which frames are chosen, not at the shape.
    for (int a = 0; a < 2; ++a) {
      CharacterAnimation& ani = info.animations[a];
      ani.kps = 10;
      ani.frameCount = 21;
      ani.vertexCount = 2;
      ani.length = 2.0f;
      ani.frames.assign(21 * 2 * 3, 0);
    }
    for (Math::Plane& p : everywhere_.planes) p.d = -1;
    Math::Vector3 at{0, 0, 0};
    int index = -1;
    m_->Character_Add(&index, kType, &at);
    c_ = &m_->m_characters[index];
    // Character_Add leaves the phase at -1, so an animation has to be chosen here before an update
    // can pick frames. Equal phases mean no blend.
    c_->phase = c_->prevPhase = 0;
    c_->scale = 1;
  }
  // The model table and the view distance outlive the test, so both go back to their unset values
  // for whatever runs next.
  void TearDown() override {
    ModelManager::GetInstance().models[kModel] = Model{};
    Data::GetOverrides().viewDistance = -1;
  }
  void At(float distance) {
    // Straight ahead of the camera, so the distance the manager measures is the number passed in.
    c_->pos = {0, 0, -distance};
    m_->Characters_Update(camera_, everywhere_);
  }

  CharactersManager* m_ = nullptr;
  Character* c_ = nullptr;
  Math::Camera camera_;
  Math::Frustum everywhere_;
};

TEST_F(CharacterFrame, DistanceFadeAndCulling) {
  // The fade covers the last 3072 units before the limit, 19456 when none is set: at 17920 it is
  // (19456 - 17920) / 3072 = 0.5. A limit of 8000 starts it at 4928. With 2000 the start stops at
  // 0 and the width is kept, so 1536 gives 1 - 1536 / 3072 = 0.5, and past 2000 the creature is
  // culled all the same.
  struct Case {
    float limit, distance;
    int visible;
    float alpha;  // -1: culled before the fade
  } cases[] = {
      {-1, 1000, 1, 1},      {-1, 16384, 1, 1},    {-1, 17920, 1, 0.5f}, {-1, 19456, 0, 0},
      {-1, 19457, 0, -1},    {8000, 8001, 0, -1},  {8000, 6464, 1, 0.5f}, {8000, 4928, 1, 1},
      {2000, 1536, 1, 0.5f}, {2000, 2001, 0, -1},  {2000, 0, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.limit) + " " + std::to_string(k.distance));
    Data::GetOverrides().viewDistance = k.limit;
    // A value the fade cannot produce. If it is still there after the update, the creature was
    // culled before its alpha was worked out.
    c_->color.a = -7;
    At(k.distance);
    EXPECT_EQ(c_->visible, k.visible);
    EXPECT_FLOAT_EQ(c_->cameraDistance, k.distance);
    if (k.alpha < 0) {
      EXPECT_EQ(c_->color.a, -7.0f);
      EXPECT_EQ(c_->aniState.animation, nullptr);
    } else {
      EXPECT_NEAR(c_->color.a, k.alpha, 1e-5);
    }
  }
}

TEST_F(CharacterFrame, ATallModelWhoseFeetAreInViewIsDrawn) {
  ModelManager::GetInstance().models[kModel].height = 2000;
  Math::Frustum belowHead = everywhere_;
  // With this normal a point passes when -y > -200. The head, near y = 2000, fails and the feet at
  // 0 pass, so testing a single high point would lose the creature.
  belowHead.planes[Math::Frustum::kTop] = {{0, -1, 0}, -200};  // inside below y = 200
  c_->pos = {0, 0, -500};
  m_->Characters_Update(camera_, belowHead);
  EXPECT_EQ(c_->visible, 1);
  belowHead.planes[Math::Frustum::kTop].d = 500;  // nothing above y = -500 is inside
  m_->Characters_Update(camera_, belowHead);
  EXPECT_EQ(c_->visible, 0);
  // The pose chosen by the update before is dropped when the creature goes out of view, so nothing
  // stale is left to draw.
  EXPECT_EQ(c_->aniState.animation, nullptr);
}

TEST_F(CharacterFrame, KeyFramesBlendAndOverflow) {
  // The frame position is time times rate: 1.25 * 10 = 12.5 lies halfway between frames 12 and 13.
  // At 2.0 the last frame, 20, is reached and its partner wraps to 0.
  struct Case {
    float fTime;
    int frame1, frame2;
    float lerp;
  } cases[] = {{1.25f, 12, 13, 0.5f}, {2.0f, 20, 0, 0}, {0, 0, 1, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fTime);
    c_->fTime = k.fTime;
    At(500);
    const RenderModelAniState& s = c_->aniState;
    EXPECT_EQ(s.animation, &m_->m_characterInfos[kType].animations[0]);
    EXPECT_EQ(s.framesA, &m_->m_characterInfos[kType].animations[0].frames);
    EXPECT_EQ(s.frame1, k.frame1);
    EXPECT_EQ(s.frame2, k.frame2);
    EXPECT_NEAR(s.lerp, k.lerp, 1e-4);
    EXPECT_EQ(s.blendAnimation, nullptr);
    EXPECT_EQ(s.weight, 1.0f);
  }
  vktest::StderrCapture capture;
  // Past the 2 second length, so the position 21 has no key frame. This update draws from the last
  // frame, 20, and the time is set to 1.99, just short of the end, for the next one.
  c_->fTime = 2.1f;
  At(500);
  EXPECT_NE(capture.Take().find("Current frame overflow! Character type: '200', anim idx: 0."), std::string::npos);
  EXPECT_FLOAT_EQ(c_->fTime, 1.99f);
  EXPECT_EQ(c_->aniState.frame1, 20);
  EXPECT_EQ(c_->aniState.frame2, 0);

  // Blending from animation 1.
  c_->fTime = 0;
  c_->prevPhase = 1;
  // The earlier animation keeps its own clock: 0.55 * 10 = 5.5 gives frames 5 and 6, half and
  // half, whatever the current animation's time is.
  c_->prevPFTime = 0.55f;
  // The weight of the current animation is ppMorph over a quarter of a second, 0.125 / 0.25 = 0.5,
  // held between 0 and 1 for values outside that time.
  for (auto [morph, weight] : {std::pair{0.0f, 0.0f}, {0.125f, 0.5f}, {0.25f, 1.0f}, {0.3f, 1.0f}, {-1.0f, 0.0f}}) {
    c_->ppMorph = morph;
    At(500);
    EXPECT_FLOAT_EQ(c_->aniState.weight, weight) << morph;
    EXPECT_EQ(c_->aniState.blendAnimation, &m_->m_characterInfos[kType].animations[1]);
    EXPECT_EQ(c_->aniState.blendFrame1, 5);
    EXPECT_EQ(c_->aniState.blendFrame2, 6);
    EXPECT_NEAR(c_->aniState.blendLerp, 0.5f, 1e-4);
  }
  vktest::StderrCapture blendCapture;
  // The blend clock is held in the same way as the main one, with a message of its own that names
  // the blend animation.
  c_->prevPFTime = 3;
  At(500);
  EXPECT_NE(blendCapture.Take().find("Current blend frame overflow! Character type: '200', blend anim idx: 1."),
            std::string::npos);
  EXPECT_FLOAT_EQ(c_->prevPFTime, 1.99f);
}

TEST_F(CharacterFrame, QueuedWithItsPlacementInDegrees) {
  ModelManager& models = ModelManager::GetInstance();
  // Empties the queue first, since an earlier test may have left instances in it and the count is
  // checked from 0.
  models.EndMainPass();
  c_->alpha = kPi / 2;
  c_->beta = 0.1f;
  c_->scale = 1.5f;
  At(500);
  m_->Characters_PushToRender();
  ASSERT_EQ(models.GetInstanceCount(), 1);
  const ModelInstance& in = models.instances[0];
  EXPECT_EQ(in.model, kModel);
  // The heading of 90 degrees comes out as 180, so the yaw is not a bare conversion to degrees;
  // the pitch is.
  EXPECT_FLOAT_EQ(in.placement.yaw, 180);
  EXPECT_FLOAT_EQ(in.placement.pitch, 0.1f * 57.295776f);
  EXPECT_FLOAT_EQ(in.placement.z, -500);
  EXPECT_EQ(in.scale, 1.5f);
  EXPECT_EQ(in.aniState.animation, c_->aniState.animation);

  // Out of sight: not queued.
  At(20000);
  m_->Characters_PushToRender();
  EXPECT_EQ(models.GetInstanceCount(), 1);
  // The queued instance refers to this fixture's model and animation, so it is removed before
  // TearDown clears the model.
  models.EndMainPass();
}

TEST_F(CharacterFrame, AnimationSoundsByDistanceAndNotUnderWater) {
  VKTEST_USE_GAME(0);
  vktest::SampleData data(0);
  ASSERT_TRUE(data.initialised());
  SoundManager& sounds = *SoundManager::GetInstance();
  sounds.initialize();
  m_->InitCharacterSounds();
  CharacterInfo& info = m_->m_characterInfos[kType];
  // The last argument is the distance the cases below probe: silent at 3840.5, heard at exactly
  // 3840.
  info.sounds[0] = sounds.addSound("creature_voice.wav", 2, 768, 3840);
  ASSERT_GE(info.sounds[0], 0);
  info.soundCount = 1;
  info.animSound[0] = 0;
  info.animSound[1] = -1;
  Player hunter;
  hunter.health = 128;
  // The game is lent a pointer to a local, so it has to be cleared at the end of the test, before
  // hunter goes out of scope.
  Game::GetInstance()->player = &hunter;

  // Each case plays from a slot of its own, so a channel still busy from an earlier case cannot be
  // taken for a sound started by this one.
  auto playsAt = [&](int slot, float distance, int phase) {
    Character& c = m_->m_characters[slot];
    // Saved first, because copying slot 0 over the slot would replace its source and make the
    // cases share one.
    const int source = c.soundSource;
    c = m_->m_characters[0];
    c.soundSource = source;
    c.phase = phase;
    c.cameraDistance = distance;
    m_->PlayAnimationSound(&c);
    return sounds.getSource(c.soundSource).channel != nullptr;
  };
  EXPECT_FALSE(playsAt(1, 3840.5f, 0));
  EXPECT_FALSE(playsAt(2, 100, 1)) << "no sound bound to the animation";
  hunter.underwater = 1;
  EXPECT_FALSE(playsAt(3, 100, 0));
  // Water mutes the animation sounds just while the hunter is alive, so with health 0 the same
  // underwater state lets the sound through.
  hunter.health = 0;
  EXPECT_TRUE(playsAt(4, 3840, 0)) << "a dead hunter under water still hears";
  hunter.underwater = 0;
  hunter.health = 128;
  EXPECT_TRUE(playsAt(5, 3840, 0));
  Game::GetInstance()->player = nullptr;
}

}  // namespace
