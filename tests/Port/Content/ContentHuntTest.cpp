// The hunt's set-up from the content: a map's times of day, the bonus pool,
// declining without mod settings, models with their base's fallback, call
// sounds, a weapon that fails in hand and what the hunt's end gives back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Core/ModelManager.h"
#include "Core/Random.h"
#include "Core/SoundManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Content/Content.h"
#include "Port/Content/ContentFixture.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

// Each test runs with the hunt's shared state emptied first. The singletons and g_ globals outlive
// a test, so the expectations about lists, slots and sounds hold only because SetUp and TearDown
// clear what a neighbour may have left.
class ContentHunt : public vktest::ContentGame {
 protected:
  void SetUp() override {
    vktest::ContentGame::SetUp();
    // A skip in the base's SetUp only returns from that function, so this one has to look for
    // itself before it touches the game.
    if (IsSkipped()) return;
    // The game keeps a bare pointer to a member of the fixture; TearDown clears it before the
    // fixture and its player are destroyed.
    Game::GetInstance()->player = &hunter_;
    g_survivalMode = false;
    g_huntSpeciesCount = 0;
    CharactersManager* cm = CharactersManager::GetInstance();
    cm->m_licensedSpeciesCount = 0;
    cm->m_playerWeaponsCount = 0;
    Content::ResetWeaponSlots();
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a skipped or failed set-up, so these calls also have to
    // work when no hunt was started.
    Content::ReleaseHunt();
    Content::EndHunt();
    Game::GetInstance()->player = nullptr;
    CharactersManager::GetInstance()->m_licensedSpeciesCount = 0;
    vktest::ContentGame::TearDown();
  }
  // The first huntable type, from which the call table and the bonus cases count. The base species
  // is therefore at index 21 - 16 = 5 in Fernmoor and 118 - 116 = 2 in the other game.
  int First() const { return Fernmoor() ? 16 : 116; }
  // The game's velociraptor or wolf: the base of the tests' species.
  int BaseType() const { return Fernmoor() ? 21 : 118; }
  // The id names the species in rules and log lines, while BaseFile names its files. In Fernmoor
  // the two differ, so a message that mixed them up would fail there.
  const char* BaseId() const { return Fernmoor() ? "velociraptor" : "wolf"; }
  const char* BaseFile() const { return Fernmoor() ? "velo2" : "wolf"; }
  // What BaseAnimationCount must find in the sample data's base file, and so the least an added
  // species' own file needs in order to be used.
  int BaseAnimations() const { return Fernmoor() ? 8 : 10; }
  // Parses the text and reads it as rules under the source name "test". The error text is dropped:
  // a caller learns only whether the rules were accepted.
  static bool Rules(const std::string& json) {
    std::string error;
    return Content::ReadRules(Content::ParseJson(json, &error), "test", &error);
  }
  // Replaces the licences instead of adding to them: License({a, b}) leaves a count of 2 whatever
  // was there before.
  static void License(std::vector<int> types) {
    CharactersManager* cm = CharactersManager::GetInstance();
    cm->m_licensedSpeciesCount = 0;
    for (int t : types) cm->m_licensedSpecies[cm->m_licensedSpeciesCount++] = t;
  }
  // Copies the used part of the fixed array. Two pointers cannot be read as ints, so the braces
  // pick the vector's iterator-range constructor and not its list of elements.
  static std::vector<int> Licensed() {
    const CharactersManager* cm = CharactersManager::GetInstance();
    return {cm->m_licensedSpecies, cm->m_licensedSpecies + cm->m_licensedSpeciesCount};
  }
  static std::vector<int> HuntList() { return {g_huntSpecies, g_huntSpecies + g_huntSpeciesCount}; }
  // A reference into the live table, not a copy: read again after ReleaseHunt, it shows the record
  // as it is then.
  static const CharacterInfo& Info(int type) { return CharactersManager::GetInstance()->m_characterInfos[type]; }
  // A ".cat" of the base's first animations over the base's model.
  std::string ShortCat(int animations) const {
    // Model and animation files are the base's own, so only the count can make the file unfit.
    // ShortCat(3) in Fernmoor gives count = 3 with velo2_a0 to velo2_a2.
    std::string t = "character\n[general]\nmodel=" + std::string(BaseFile()) + "\n[animations]\ncount = " +
                    std::to_string(animations) + "\n";
    for (int i = 0; i < animations; ++i) {
      t += "animation_id = " + std::to_string(i) + "\nfile = " + BaseFile() + "_a" + std::to_string(i) + "\n";
    }
    return t + "[sounds]\ncount = 0\n";
  }
  // The tests compare this count before a load and after the release, so sounds that were already
  // loaded do not disturb them.
  static int LiveSounds() {
    int n = 0;
    for (int i = 0; i < SoundManager::kSlotCount; ++i) n += SoundManager::GetInstance()->getSlot(i).loaded ? 1 : 0;
    return n;
  }

  Player hunter_;
};

// A map with one listed time forces it: night_lake started at 1 still runs at 2. A map without
// "times" takes the chosen time as it is. The id "Night Lake" is found and logged as night_lake.
TEST_P(ContentHunt, AMapsTimesOfDayAndItsTitle) {
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "Night Lake", "terrain": "area2", "times": [2], "name": "Nacht"})"));
  ASSERT_TRUE(Define(Content::kMap, R"({"id": "any_time", "terrain": "area2"})"));
  struct Case {
    const char* map;
    int chosen;
    int time;
  } cases[] = {{"night_lake", 1, 2}, {"night_lake", 2, 2}, {"any_time", 0, 0}, {"any_time", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.map) + " at " + std::to_string(c.chosen));
    Content::ResetWeaponSlots();
    // Filled beforehand, so that "Nacht" can only come from the call.
    char title[32] = "x";
    vktest::StderrCapture capture;
    ASSERT_TRUE(Content::StartHuntOnMap(Content::FindMap(c.map)->menuIndex, c.chosen, title));
    const std::string log = capture.Take();
    EXPECT_EQ(vktest::CountOf(log, "content: hunt on map " + std::string(c.map) + " (terrain area2, time " +
                                       std::to_string(c.time) + ")\n"),
              1)
        << log;
    EXPECT_EQ(Terrain::GetInstance()->m_timeOfDay, c.time);
    // Compares pointers: the current map has to be the registry's own definition.
    EXPECT_EQ(Content::CurrentMap(), Content::FindMap(c.map));
    if (std::string(c.map) == "night_lake") {
      EXPECT_STREQ(title, "Nacht");
    }
    // Ends this case's hunt before the next one starts.
    Content::EndHunt();
  }
  // No map on the button, a negative one: the menu starts its own area.
  EXPECT_FALSE(Content::StartHuntOnMap(999, 1, nullptr));
  // The title may be null here, as the call is refused.
  EXPECT_FALSE(Content::StartHuntOnMap(-1, 1, nullptr));
  // The hunt's end forgets the map.
  Content::ReleaseHunt();
  EXPECT_TRUE(Content::GetRegistry().currentMap.empty());
}

TEST_P(ContentHunt, BonusPoolAndDecliningWithoutModSettings) {
  // Nothing set by mods: declined before anything changes.
  g_bonusSpecies[0] = g_bonusSpecies[1] = 7;
  // One licence and a bonus list of sevens: had the declined set-up written anything, the 7 or the
  // species count of 0 below would have changed.
  License({First() + 1});
  EXPECT_FALSE(Content::HuntFollowsRules(Content::CurrentMap()));
  EXPECT_FALSE(Content::SetUpHunt());
  EXPECT_EQ(g_bonusSpecies[0], 7);
  EXPECT_EQ(g_huntSpeciesCount, 0);

  // The table serves both games, so types are written as offsets. In value0 and value1, -1 means
  // the base species and 0 the first huntable type, which is what g_bonusSpecies holds when the
  // pool names no known species.
  struct Case {
    const char* pool;
    std::vector<int> bonus;  // offsets from the first huntable type, -1: the base species
    int value0, value1;
  } cases[] = {
      {R"(["BASE"])", {-1, -1, -1}, -1, -1},
      {R"(["nobody", "nothing"])", {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pool);
    std::string pool = c.pool;
    // Puts in the running game's species: ["BASE"] becomes ["wolf"] or ["velociraptor"]. The
    // second pool has no such word and stays as it is.
    if (auto at = pool.find("BASE"); at != std::string::npos) pool.replace(at, 4, BaseId());
    ASSERT_TRUE(Rules(R"({"hunt": {"bonus": {"count": 3, "pool": )" + pool + "}}}"));
    // Each pass starts with an empty list, so the one read below comes from this set-up alone.
    g_huntSpeciesCount = 0;
    License({First() + 1});
    vktest::StderrCapture capture;
    ASSERT_TRUE(Content::SetUpHunt());
    const std::string log = capture.Take();
    std::vector<int> expected;
    // For the first pool in Fernmoor this gives 21, 21, 21: three draws from a pool of one species
    // repeat it.
    for (int b : c.bonus) expected.push_back(b < 0 ? BaseType() : First() + b);
    EXPECT_EQ(Content::BonusSpecies(), expected);
    const int v0 = c.value0 < 0 ? BaseType() : First() + c.value0;
    const int v1 = c.value1 < 0 ? BaseType() : First() + c.value1;
    EXPECT_EQ(g_bonusSpecies[0], v0);
    EXPECT_EQ(g_bonusSpecies[1], v1);
    // The game's list keeps one entry of a bonus species, then the licences.
    std::vector<int> list;
    // Three bonus animals of one species make one entry. In Fernmoor the list is 21, 17 for the
    // first pool and just 17 for the second.
    if (!expected.empty()) list.push_back(BaseType());
    list.push_back(First() + 1);
    EXPECT_EQ(HuntList(), list);
    // Rimefall's hunt without a chosen map is on the selected area's.
    const Content::MapDef* map = Content::CurrentMap();
    // Fernmoor has no current map here, hence the "?" in the expected log line.
    EXPECT_EQ(map != nullptr, !Fernmoor());
    EXPECT_EQ(vktest::CountOf(log, "content: hunt set up by the content rules (map " +
                                       (map != nullptr ? map->id : std::string("?")) + ", " +
                                       std::to_string(expected.size()) + " bonus species, 1 licences)\n"),
              1)
        << log;
  }
  // A survival hunt is never taken over.
  g_survivalMode = true;
  // The rules of the last pass still stand, so only the survival flag can be the reason for this
  // refusal.
  EXPECT_FALSE(Content::SetUpHunt());
  g_survivalMode = false;
}

TEST_P(ContentHunt, ShortModelFallsBackToItsBaseAndBuiltinFailureIsLeftOut) {
  vktest::SampleData data(GetParam(), {{"characters/" + std::string(BaseFile()) + ".cat", ""}});
  ASSERT_TRUE(data.initialised());
  // Define comes after Reload in these tests, because a reload drops the species that Define
  // added.
  SoundManager::GetInstance()->initialize();
  log_ = Reload();
  // The base's own file is gone: the added species' fallback fails too, and
  // the game's species gets one line without a fallback.
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "Shorty", "ai": ")") + BaseId() +
                                            R"(", "file": "nothere"})"));
  const int type = Content::FindSpecies("shorty")->type;
  // Both are licensed, so the empty list at the end shows that each failure took its own licence
  // away.
  License({type, BaseType()});
  vktest::StderrCapture capture;
  // True means that the content code dealt with the type, not that a model was loaded: both
  // species end up left out and both calls still return true.
  EXPECT_TRUE(Content::LoadSpecies(type));
  EXPECT_TRUE(Content::LoadSpecies(BaseType()));
  const std::vector<std::string> lines = ContentLines(capture.Take());
  const std::string base = BaseFile();
  // Comparing the whole list fixes the order and the number of lines: three for the added species
  // (own file, base's file, left out) and two for the game's own, which has nothing to fall back
  // on.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "error: species shorty: nothere.cat cannot be used (the file or its model was not found): "
                       "loading its base's " + base + ".cat instead",
                       "error: species shorty: its base's " + base + ".cat cannot be used either (the file or its "
                           "model was not found)",
                       "error: species shorty is left out of the hunt",
                       "error: species " + std::string(BaseId()) + ": " + base +
                           ".cat cannot be used (the file or its model was not found)",
                       "error: species " + std::string(BaseId()) + " is left out of the hunt",
                   }));
  EXPECT_TRUE(Licensed().empty());
  // -1 marks a type without a loaded model.
  EXPECT_EQ(Info(type).modelIndex, -1);
  EXPECT_FALSE(Content::SpeciesHasInfo(type));
}

// The file itself can be read, but 3 animations are too few for a base that plays 8 or 10, so the
// base's file is loaded in its place. The species keeps its licence and its own calls.
TEST_P(ContentHunt, FewerAnimationsThanTheBaseLoadTheBase) {
  vktest::SampleData data(GetParam(), {{"characters/short.cat", ShortCat(3)}});
  ASSERT_TRUE(data.initialised());
  SoundManager::GetInstance()->initialize();
  log_ = Reload();
  // Call names may come with or without an extension, in either case: call2_b.WAV stands among
  // bare names and all three sounds must still load.
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "Shorty", "ai": ")") + BaseId() +
                                            R"(", "file": "short", "calls": ["call1_a", "call2_b.WAV", "call3_c", "call4_a", "call5_a"]})"));
  const int type = Content::FindSpecies("shorty")->type;
  EXPECT_EQ(Content::BaseAnimationCount(BaseFile()), BaseAnimations());
  // Taken after the sound manager's start and the reload, so the difference is what LoadSpecies
  // adds.
  const int before = LiveSounds();
  License({type});
  vktest::StderrCapture capture;
  EXPECT_TRUE(Content::LoadSpecies(type));
  const std::vector<std::string> lines = ContentLines(capture.Take());
  const std::string base = BaseFile();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "error: species shorty: short.cat cannot be used (it has 3 animations, its base plays " +
                           std::to_string(BaseAnimations()) + "): loading its base's " + base + ".cat instead",
                       "loaded species shorty (type " + std::to_string(type) + ", " + base + ".cat: " +
                           std::to_string(BaseAnimations()) + " animations, " + std::to_string(Info(type).soundCount) +
                           " sounds)",
                   }));
  EXPECT_TRUE(Content::SpeciesHasInfo(type));
  EXPECT_EQ(Licensed(), std::vector<int>{type});
  // Five calls: three sounds, three variants, the variant taken modulo 3.
  EXPECT_EQ(Info(type).callVariants, 3);
  // The pointer is used again after ReleaseHunt, so the release has to reset this entry where it
  // is and not remove it.
  const Content::SpeciesRuntime* entry = Content::SpeciesRuntimeOf(Content::FindSpecies("shorty"));
  ASSERT_NE(entry, nullptr);
  for (int v = 0; v < 3; ++v) EXPECT_GE(entry->callSounds[v], 0) << v;
  // The first argument is the index from the first huntable type, not the type. Variant 4 of 3 is
  // 4 % 3 = 1.
  EXPECT_EQ(Content::CallVariants(type - First(), 4), entry->callSounds[1]);
  // A second load of the hunt loads nothing again.
  const int loaded = LiveSounds();
  // At least three, as the base's file may bring sounds of its own besides the three calls.
  EXPECT_GE(loaded, before + 3);
  EXPECT_TRUE(Content::LoadSpecies(type));
  EXPECT_EQ(LiveSounds(), loaded);

  // The hunt's end gives back the sounds and the added type's record.
  Content::ReleaseHunt();
  EXPECT_EQ(LiveSounds(), before);
  EXPECT_EQ(Info(type).modelIndex, -1);
  for (int v = 0; v < 3; ++v) EXPECT_EQ(entry->callSounds[v], -1);
}

// Here the definition vanishes between load and release. The release must therefore go by what was
// loaded and not by the species the registry knows at that moment, or the sounds would stay in
// their slots.
TEST_P(ContentHunt, TheHuntsEndGivesBackWhatItLoadedAfterTheRegistryChanged) {
  vktest::SampleData data(GetParam());
  ASSERT_TRUE(data.initialised());
  SoundManager::GetInstance()->initialize();
  log_ = Reload();
  const int before = LiveSounds();
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "gone", "ai": ")") + BaseId() +
                                            R"(", "calls": ["call1_a", "call1_b"]})"));
  // Only the number is kept, because the definition it came from is dropped by the reload below.
  const int type = Content::FindSpecies("gone")->type;
  EXPECT_TRUE(Content::LoadSpecies(type));
  ASSERT_GE(Info(type).modelIndex, 0);
  EXPECT_GT(LiveSounds(), before);
  // The script's species is gone with a reload; its sounds and record are not.
  log_ = Reload();
  // Without this the test would prove nothing: the release would still find the species.
  ASSERT_EQ(Content::FindSpecies("gone"), nullptr);
  Content::ReleaseHunt();
  EXPECT_EQ(LiveSounds(), before);
  EXPECT_EQ(Info(type).modelIndex, -1);
}

TEST_P(ContentHunt, LeavingTheHuntGivesBackEverySoundAndRecord) {
  vktest::SampleData data(GetParam());
  ASSERT_TRUE(data.initialised());
  SoundManager::GetInstance()->initialize();
  log_ = Reload();
  const int before = LiveSounds();
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "caller", "ai": ")") + BaseId() +
                                            R"(", "calls": ["call2_a", "call2_b", "call2_c"]})"));
  const int type = Content::FindSpecies("caller")->type;
  Content::BeginHunt();
  EXPECT_TRUE(Content::LoadSpecies(type));
  ASSERT_GE(Info(type).modelIndex, 0);
  // ReleaseHunt is not called here before the checks, so they pass only if leaving the game does
  // the release itself.
  Game::GetInstance()->Exit();
  EXPECT_EQ(LiveSounds(), before);
  EXPECT_EQ(Info(type).modelIndex, -1);
  // Looks at the entries of all species, not only the caller's, so no call sound id may be left
  // anywhere.
  for (const Content::SpeciesRuntime& entry : Content::GetRegistry().speciesRuntime) {
    for (int id : entry.callSounds) EXPECT_EQ(id, -1);
  }
}

TEST_P(ContentHunt, BaseCountReadsTheCharacterFileNotTheWordCount) {
  // "discount7" comes before the count: a search for the word "count"
  // would read 7.
  vktest::SampleData data(GetParam(), {{"characters/basex.cat", "character\n[general]\nmodel=x\n[animations]\n"
                                                                "animation_id = 0\nfile = discount7\ncount = 12\n"},
                                       {"characters/nocount.cat", "character\n[general]\nmodel=x\n"}});
  // In basex.cat the real count follows the animation's lines, so the reader may not rely on the
  // order of the keys either.
  ASSERT_TRUE(data.initialised());
  Content::BumpRevision();
  EXPECT_EQ(Content::BaseAnimationCount("basex"), 12);
  // Zero is the answer for a file without a count, for a file that is not there and for a null
  // name.
  EXPECT_EQ(Content::BaseAnimationCount("nocount"), 0);
  EXPECT_EQ(Content::BaseAnimationCount("missing"), 0);
  EXPECT_EQ(Content::BaseAnimationCount(nullptr), 0);
}

TEST_P(ContentHunt, AWeaponThatFailsInHandMovesTheHand) {
  vktest::SampleData data(GetParam(), {{"characters/rifle.cat", ""}});
  ASSERT_TRUE(data.initialised());
  log_ = Reload();
  // The weapon's own file does not exist and its base's file is replaced above, so neither can be
  // loaded.
  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "Blaster", "base": "rifle", "file": "nothing"})"));
  const Content::WeaponDef* blaster = Content::FindWeapon("blaster");
  vktest::StderrCapture capture;
  // Puts the weapon into slot 4, which everything below refers to; hence an ASSERT.
  ASSERT_EQ(Content::LogWeaponSlot(blaster->menuIndex), 4);
  CharactersManager* cm = CharactersManager::GetInstance();
  EXPECT_EQ(cm->m_weaponSlots[4].type, blaster->type);
  cm->m_playerWeaponsCount = 0;
  cm->AddPlayerWeapon(4);
  cm->AddPlayerWeapon(6);
  // The hand holds slots 4 and 6 with 4 in use. When 4 fails, it must leave the list, lose its
  // selection and pass the hand to 6.
  cm->m_currentWeapon = 4;
  cm->m_weaponSlots[4].selected = 1;
  // True although the weapon is left out: as with species, the result says who handled the slot.
  // Slots 8 and -1 are refused.
  EXPECT_TRUE(Content::LoadWeapon(4));
  EXPECT_FALSE(Content::LoadWeapon(8));
  EXPECT_FALSE(Content::LoadWeapon(-1));
  const std::vector<std::string> lines = ContentLines(capture.Take());
  // front() and back() are undefined on an empty vector, so this has to stop the test.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "weapon blaster in slot 4 (type " + std::to_string(blaster->type) + ")");
  EXPECT_EQ(lines.back(), "error: weapon blaster is left out of the hunt (slot 4)");
  EXPECT_EQ(cm->m_playerWeaponsCount, 1);
  EXPECT_EQ(cm->m_playerWeapons[0], 6);
  EXPECT_EQ(cm->m_currentWeapon, 6);
  EXPECT_EQ(cm->m_weaponSlots[4].selected, 0);
  // A slot of a game weapon without a change is the game's to load.
  Content::ResetWeaponSlots();
  // After the reset a slot holds the game weapon of its own number again.
  EXPECT_EQ(cm->m_weaponSlots[4].type, 4);
}

// Both species name the base's file and get the same model index. The release meets that index
// twice and has to clear both records while the model itself goes once.
TEST_P(ContentHunt, TwoTypesSharingAModelFreeItOnce) {
  vktest::SampleData data(GetParam());
  ASSERT_TRUE(data.initialised());
  SoundManager::GetInstance()->initialize();
  log_ = Reload();
  const std::string ai = BaseId();
  ASSERT_TRUE(Define(Content::kSpecies, R"({"id": "one", "ai": ")" + ai + R"(", "file": ")" + BaseFile() + "\"}"));
  ASSERT_TRUE(Define(Content::kSpecies, R"({"id": "two", "ai": ")" + ai + R"(", "file": ")" + BaseFile() + "\"}"));
  const int one = Content::FindSpecies("one")->type, two = Content::FindSpecies("two")->type;
  EXPECT_TRUE(Content::LoadSpecies(one));
  EXPECT_TRUE(Content::LoadSpecies(two));
  // Kept aside, since the release sets both records to -1 and the model could not be looked up
  // afterwards.
  const int model = Info(one).modelIndex;
  ASSERT_GE(model, 0);
  EXPECT_EQ(Info(two).modelIndex, model);
  Content::ReleaseHunt();
  EXPECT_EQ(Info(one).modelIndex, -1);
  EXPECT_EQ(Info(two).modelIndex, -1);
  const Model* m = ModelManager::GetInstance().GetModel(model);
  // The manager may drop the entry or keep it unloaded; both count as freed.
  EXPECT_TRUE(m == nullptr || !m->loaded);
}

TEST_P(ContentHunt, CallsOfAnAddedSpeciesWithoutCallsAreItsBrainsAndNeverOutsideTheTable) {
  ASSERT_TRUE(Define(Content::kSpecies, R"({"id": "quiet", "ai": ")" + std::string(BaseId()) + R"("})"));
  const int type = Content::FindSpecies("quiet")->type;
  CharactersManager* cm = CharactersManager::GetInstance();
  const int baseIndex = BaseType() - First();
  // A value no sound load put there, in the base's row and its third variant. Variants 5 (5 % 3 =
  // 2) and 2 must both reach it.
  cm->m_callSounds[baseIndex][2] = 77;
  vktest::StderrCapture capture;
  EXPECT_EQ(Content::CallVariants(type - First(), 5), 77);
  EXPECT_EQ(Content::CallVariants(type - First(), 2), 77);
  // Outside the table: none.
  EXPECT_EQ(Content::CallVariants(30, 0), -1);
  EXPECT_EQ(Content::CallVariants(-1, 0), -1);
  const std::string log = capture.Take();
  // Two calls but one line: the borrowing is logged once. The number is the row plus one, so
  // call6_* in Fernmoor and call3_* in the other game.
  EXPECT_EQ(vktest::CountOf(log, "content: call of quiet: the calls of " + std::string(BaseId()) + " (call" +
                                     std::to_string(baseIndex + 1) + "_*)\n"),
            1)
      << log;
  // The table belongs to the singleton and outlives this test, so the made-up 77 must not stay in
  // it.
  cm->m_callSounds[baseIndex][2] = -1;
}

// Runs every test above once for each game in kGames; GetParam() is that game, which the tests
// hand on to SampleData.
INSTANTIATE_TEST_SUITE_P(Games, ContentHunt, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
