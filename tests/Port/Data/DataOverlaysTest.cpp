// Species overlays on the sample records of both games (the tests' species
// "lizard", loaded into two character types): a field that follows a
// reloaded record, animation speeds that refit the running times of their
// species only, a one-frame animation, animation sounds, animations the
// type does not have, the revert of one species, and the spawn hook with
// the spawn basis.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Application.h"
#include "Core/SoundManager.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Port/App/GameTable.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "SamplePack.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

// Both types are loaded from the same species file, so one can be changed while the other shows
// that nothing leaked.
constexpr int kDoType = 150, kDoOther = 151;

// Species fields as the species table describes them: a float member of
// the type's record.
Data::Field DoFloatField(const char* name, const char* alias, const float CharacterInfo::*member) {
  // The offset is the distance from the start of a real object to the member, because offsetof
  // cannot take a member pointer that is only known at run time.
  static const CharacterInfo probe;
  Data::Field f;
  f.name = name;
  f.alias = alias;
  f.type = Data::kFloat;
  f.access = Data::kReadWrite;
  f.offset = static_cast<std::uint64_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                        reinterpret_cast<const char*>(&probe));
  return f;
}
const Data::Field& DoHealth() {
  // Built on the first call and kept until the program ends, so a reference to it never goes
  // stale.
  static const Data::Field f = DoFloatField("health0", "health", &CharacterInfo::health0);
  return f;
}
const Data::Field& DoScaleMin() {
  static const Data::Field f = DoFloatField("scale0", "scaleMin", &CharacterInfo::scale0);
  return f;
}

// Returns null for a key without an entry. The pointer leads into the journal, so use it before
// the next change.
const Data::JournalEntry* DoEntry(const std::string& key) {
  for (const Data::JournalEntry& e : Data::JournalEntries()) {
    if (e.what == key) return &e;
  }
  return nullptr;
}

class DataOverlays : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // Held by the fixture so that the sample data outlives the reloads a test makes.
    data_ = std::make_unique<vktest::SampleData>(GetParam());
    ASSERT_TRUE(data_->initialised());
    SoundManager::GetInstance()->initialize();
    // The game has to be set before the balance and character tables are set up and the species is
    // loaded.
    Port::SetCurrentGame(GetParam());
    BalanceManager_Init();
    m_ = CharactersManager::GetInstance();
    m_->InitCharacterInfos();
    vktest::StderrCapture quiet;
    m_->CharacterInfo_Load(kDoType, samplepack::kOverlaySpecies);
    m_->CharacterInfo_Load(kDoOther, samplepack::kOverlaySpecies);
    // The tests count on three animations and three sounds, so 0 to 2 are valid and 3 or 7 are
    // beyond the type.
    ASSERT_EQ(Info().aniCount, 3);
    ASSERT_EQ(Info().soundCount, 3);
    // The manager is shared by all tests, so creatures of an earlier one could still be counted.
    m_->m_charactersCount = 0;
    Application::Create();
  }
  void TearDown() override {
    {
      vktest::StderrCapture quiet;
      // Must come before Application::Destroy: without the application object the journal's own
      // undos write nothing, and changed records would be left in the shared manager.
      Data::UndoAll();
    }
    Application::Destroy();
    m_->m_charactersCount = 0;
    Scripts::currentMod = -1;
    SoundManager::GetInstance()->releaseAll();  // the species' sounds, loaded again by the next test
  }

  CharacterInfo& Info(int type = kDoType) { return m_->m_characterInfos[type]; }
  // The map load's new reading of the type's character file.
  void Reload(int type = kDoType) {
    vktest::StderrCapture quiet;
    // Overwrites the record from the file, so values a test wrote into it by hand are lost as
    // well.
    m_->CharacterInfo_Load(type, samplepack::kOverlaySpecies);
  }
  Character& Creature(int slot, int type, int phase, float time, int prevPhase = 0, float prevTime = 0) {
    Character& c = m_->m_characters[slot];
    // Clears the whole slot first, so nothing of an earlier creature remains. The count below is
    // only ever raised, and a test that wants a slot outside it lowers the count itself.
    c = Character{};
    c.cType = type;
    c.inUse = true;
    c.phase = phase;
    c.fTime = time;
    c.prevPhase = prevPhase;
    c.prevPFTime = prevTime;
    if (slot >= m_->m_charactersCount) m_->m_charactersCount = slot + 1;
    return c;
  }

  std::unique_ptr<vktest::SampleData> data_;
  CharactersManager* m_ = nullptr;
};

TEST_P(DataOverlays, AFieldFollowsTheReloadedRecordAndIsUndoneToIt) {
  Info().health0 = 300;
  Scripts::currentMod = 0;
  Data::SetOverlay(kDoType, DoHealth(), 500, "species lizard");
  EXPECT_EQ(Info().health0, 500);
  Scripts::currentMod = 1;
  Data::SetOverlay(kDoType, DoHealth(), 600, "species lizard");
  Data::SetOverlay(kDoType, DoHealth(), 500, "species lizard");
  ASSERT_EQ(Data::JournalEntries().size(), 1u);
  EXPECT_EQ(DoEntry("species lizard health")->original, "300");
  // Mod 1 changed the field twice and is listed once.
  EXPECT_EQ(DoEntry("species lizard health")->mods, (std::vector<int>{0, 1}));

  // A map load reads the record again; the next tick writes the scripts'
  // value and keeps the reloaded one as the value to restore.
  Reload();
  // Stands for the value the reload brought in, so the test does not depend on the health in the
  // sample file.
  Info().health0 = 300;
  Data::ReapplyOverlays();
  EXPECT_EQ(Info().health0, 500);
  // OverlayValue gives the value to be restored, not the 500 now in the record. The last argument
  // is the answer when there is no overlay for the field or the type.
  EXPECT_EQ(Data::OverlayValue(kDoType, DoHealth(), -1), 300);
  EXPECT_EQ(Data::OverlayValue(kDoType, DoScaleMin(), -1), -1) << "a field the overlay does not hold";
  EXPECT_EQ(Data::OverlayValue(kDoOther, DoHealth(), -1), -1) << "a type without an overlay";
  EXPECT_FALSE(Data::HasOverlay(kDoOther));
  Data::UndoAll();
  EXPECT_EQ(Info().health0, 300);
  EXPECT_FALSE(Data::HasOverlay(kDoType));

  // The game's own value since the last application stands.
  Data::SetOverlay(kDoType, DoHealth(), 500, "species lizard");
  Info().health0 = 250;
  // The undo finds 250 where the overlay last wrote 500, so it leaves the value. No reapply came
  // between, which would have taken 250 as the new original and written 500 again.
  Data::UndoAll();
  EXPECT_EQ(Info().health0, 250);
}

TEST_P(DataOverlays, AFasterAnimationRefitsTheRunningTimesOfItsSpeciesOnly) {
  Character& wrapped = Creature(0, kDoType, 0, 0.9f);
  Character& otherSpecies = Creature(1, kDoOther, 0, 0.9f);
  // Plays animation 1 and blends out of animation 0, so only its previous time belongs to the
  // animation that changes.
  Character& blending = Creature(2, kDoType, 1, 0.2f, 0, 0.95f);
  Character& within = Creature(3, kDoType, 0, 0.3f);
  Character& beyondCount = Creature(4, kDoType, 0, 0.9f);
  // Creature raised the count to 5; with 4, slot 4 holds a creature that is no longer counted.
  m_->m_charactersCount = 4;
  ASSERT_FLOAT_EQ(Info().animations[0].length, 1.0f);

  Data::SetAnimFps(kDoType, 0, 20, "species lizard");
  EXPECT_EQ(Info().animations[0].kps, 20);
  EXPECT_FLOAT_EQ(Info().animations[0].length, 0.5f);
  // Twice the speed halves the length from 1.0 to 0.5, and a time past the end wraps: 0.9 becomes
  // 0.4, and 0.95 below becomes 0.45. A time of 0.3 still fits and stays.
  EXPECT_NEAR(wrapped.fTime, 0.4f, 1e-6);
  EXPECT_EQ(otherSpecies.fTime, 0.9f);
  EXPECT_EQ(Info(kDoOther).animations[0].kps, 10);
  EXPECT_EQ(blending.fTime, 0.2f);
  EXPECT_NEAR(blending.prevPFTime, 0.45f, 1e-6);
  EXPECT_EQ(within.fTime, 0.3f);
  EXPECT_EQ(beyondCount.fTime, 0.9f) << "past the creature count";
  EXPECT_EQ(DoEntry("species lizard anim 0 fps")->original, "10");

  // Slower: longer, and no time moves.
  Data::SetAnimFps(kDoType, 0, 5, "species lizard");
  EXPECT_FLOAT_EQ(Info().animations[0].length, 2.0f);
  EXPECT_NEAR(wrapped.fTime, 0.4f, 1e-6);
  EXPECT_EQ(Data::JournalEntries().size(), 1u);

  // A map load reads the file's 10 again; the tick gives 5 back.
  Reload();
  EXPECT_EQ(Info().animations[0].kps, 10);
  Data::ReapplyOverlays();
  EXPECT_EQ(Info().animations[0].kps, 5);
  EXPECT_FLOAT_EQ(Info().animations[0].length, 2.0f);
  ASSERT_NE(Data::FindAnim(Data::FindOverlay(kDoType)->animFps, 0), nullptr);
  // The original is the 10 from the file, not the 20 that was set in between.
  EXPECT_EQ(Data::FindAnim(Data::FindOverlay(kDoType)->animFps, 0)->original, 10);

  // The undo puts the file's speed back; shorter again, so the times are
  // refitted.
  wrapped.fTime = 1.5f;
  Data::UndoAll();
  EXPECT_EQ(Info().animations[0].kps, 10);
  EXPECT_FLOAT_EQ(Info().animations[0].length, 1.0f);
  EXPECT_NEAR(wrapped.fTime, 0.5f, 1e-6);
}

TEST_P(DataOverlays, AOneFrameAnimationHasNoLengthAndItsTimesBecomeZero) {
  // Animation 1 as a record of one key frame holds it (no length); in
  // animation 2 the record still holds the length of before.
  Info().animations[1].frameCount = 1;
  Info().animations[1].length = 0;
  // Only the frame count is changed, so the length is out of date until SetAnimFps works it out
  // anew from the single frame.
  Info().animations[2].frameCount = 1;
  Character& one = Creature(0, kDoType, 1, 0.3f);
  // Blends out of animation 1 while playing animation 0: the previous time has to become 0 and the
  // current one has to stay.
  Character& blending = Creature(1, kDoType, 0, 0.1f, 1, 0.2f);
  Character& two = Creature(2, kDoType, 2, 0.45f);
  Data::SetAnimFps(kDoType, 1, 20, "species lizard");
  Data::SetAnimFps(kDoType, 2, 7, "species lizard");
  EXPECT_EQ(Info().animations[1].kps, 20);
  EXPECT_EQ(Info().animations[1].length, 0);
  EXPECT_EQ(Info().animations[2].length, 0);
  EXPECT_EQ(one.fTime, 0);
  EXPECT_EQ(blending.prevPFTime, 0);
  EXPECT_EQ(blending.fTime, 0.1f);
  EXPECT_EQ(two.fTime, 0) << "never the remainder of a division by 0";
}

TEST_P(DataOverlays, AnimationSoundsAreAppliedAndRestored) {
  ASSERT_EQ(Info().animSound[2], 2);
  Data::SetAnimSound(kDoType, 2, -1, "species lizard");
  // The type has sounds 0 to 2, so 3 is journalled with its original but not written to the
  // record. -1 is accepted because it means no sound.
  Data::SetAnimSound(kDoType, 1, 3, "species lizard");  // not a sound of the type
  EXPECT_EQ(Info().animSound[2], -1) << "no sound";
  EXPECT_EQ(Info().animSound[1], 1) << "left as it is";
  EXPECT_EQ(DoEntry("species lizard anim 2 sound")->original, "2");
  EXPECT_EQ(DoEntry("species lizard anim 1 sound")->original, "1");
  Reload();
  EXPECT_EQ(Info().animSound[2], 2);
  Data::ReapplyOverlays();
  // The reload brought sound 2 back, and the reapply puts the overlay's -1 in its place.
  EXPECT_EQ(Info().animSound[2], -1);
  Data::UndoAll();
  EXPECT_EQ(Info().animSound[2], 2);
  EXPECT_EQ(Info().animSound[1], 1);
}

TEST_P(DataOverlays, AnimationsTheTypeDoesNotHaveAreKeptButNeverApplied) {
  // The record has room for animation 7 although the type uses only three, so a wrong write would
  // land there and show in the comparison.
  const CharacterAnimation before = Info().animations[7];
  Data::SetAnimFps(kDoType, 7, 20, "species lizard");
  Data::SetAnimSound(kDoType, 3, 0, "species lizard");
  Data::SetAnimFps(kDoType, -1, 20, "species lizard");
  // There is no valid animation to read an original from, so the entry shows a question mark.
  EXPECT_EQ(DoEntry("species lizard anim 7 fps")->original, "?");
  EXPECT_EQ(DoEntry("species lizard anim 3 sound")->original, "?");
  EXPECT_EQ(DoEntry("species lizard anim -1 fps")->original, "?");
  ASSERT_NE(Data::FindOverlay(kDoType), nullptr);
  EXPECT_NE(Data::FindAnim(Data::FindOverlay(kDoType)->animFps, 7), nullptr);
  // -1 was added after 7 and still comes first, so the list is sorted by animation and not by time
  // of change.
  EXPECT_EQ(Data::FindOverlay(kDoType)->animFps.front().first, -1) << "in animation order";
  // Walks over the kept entries for -1 and 7 and has to skip both, since they are no animations of
  // the type.
  Data::ReapplyOverlays();
  EXPECT_EQ(Info().animations[7].kps, before.kps);
  EXPECT_EQ(Info().animations[7].length, before.length);
  EXPECT_EQ(Info().animSound[3], -1);
  Data::UndoAll();
  EXPECT_EQ(Info().animations[7].kps, before.kps);
  EXPECT_EQ(Info().animSound[3], -1);
}

TEST_P(DataOverlays, RevertingASpeciesLeavesASpeciesWhoseKeyBeginsTheSame) {
  const float health = Info().health0;
  // "species big" is also the start of "species big cat" and "species bigger". A plain prefix
  // revert, even with a space at the end, would take the cat's entries too.
  Data::SetOverlay(kDoType, DoHealth(), 500, "species big");
  Data::SetAnimFps(kDoType, 0, 20, "species big");
  Data::SetAnimSound(kDoType, 0, -1, "species big");
  Data::SetOverlay(kDoOther, DoHealth(), 600, "species big cat");
  Data::SetAnimFps(kDoOther, 0, 30, "species big cat");
  Data::SetAnimSound(kDoOther, 1, -1, "species big cat");
  float unrelated = 1;
  // A value of its own that no overlay holds, to show that the revert goes neither by type alone
  // nor by the first letters of the key.
  Data::JournalValue<float>("species bigger", &unrelated, 2, false);

  Data::RevertSpecies(kDoType, "species big");
  EXPECT_EQ(Info().health0, health);
  EXPECT_EQ(Info().animations[0].kps, 10);
  EXPECT_EQ(Info().animSound[0], 0);
  EXPECT_FALSE(Data::HasOverlay(kDoType));
  EXPECT_EQ(Info(kDoOther).health0, 600);
  EXPECT_EQ(Info(kDoOther).animations[0].kps, 30);
  EXPECT_EQ(Info(kDoOther).animSound[1], -1);
  for (const char* key : {"species big cat health", "species big cat anim 0 fps", "species big cat anim 1 sound",
                          "species bigger"}) {
    EXPECT_TRUE(Data::IsJournalled(key)) << key;
  }
  EXPECT_FALSE(Data::IsJournalled("species big health"));

  Data::RevertSpecies(kDoOther, "species big cat");
  EXPECT_EQ(Info(kDoOther).health0, health);
  EXPECT_EQ(Info(kDoOther).animations[0].kps, 10);
  EXPECT_EQ(Info(kDoOther).animSound[1], 1);
  EXPECT_FALSE(Data::HasOverlay(kDoOther));
  EXPECT_EQ(unrelated, 2);
  // A species never changed: nothing happens.
  Data::RevertSpecies(kDoType, "species big");
  // Only "species bigger" is left; the second revert of the same species found nothing to do.
  EXPECT_EQ(Data::JournalEntries().size(), 1u);
}

TEST_P(DataOverlays, TheSpawnHookAppliesTheOverlayAndRecordsTheBasis) {
  Math::Vector3 pos{1000, 0, -1000};
  const float scaleRange = Info().scaleA;
  int index = -1;
  // Writes the slot of the new creature to index. The spawn also records the health, the smallest
  // scale and the scale range it was based on, which SpawnBasis reads back.
  m_->Character_Add(&index, kDoType, &pos);
  ASSERT_EQ(index, 0);
  float h = 0, smin = 0, srange = 0;
  ASSERT_TRUE(Data::SpawnBasis(0, &h, &smin, &srange));
  EXPECT_EQ(h, Info().health0) << "before any change, the species' own values";

  Info().health0 = 300;
  Data::SetOverlay(kDoType, DoHealth(), 500, "species lizard");
  Data::SetOverlay(kDoType, DoScaleMin(), 1.5, "species lizard");
  Info().health0 = 300;  // the content rules copied the definition in again
  Info().scale0 = 0.8f;
  m_->Character_Add(&index, kDoType, &pos);
  ASSERT_EQ(index, 1);
  // The hook has to write the overlay into the record before the creature takes its health from
  // it; otherwise this would be 300.
  EXPECT_EQ(m_->m_characters[1].health, 500);
  ASSERT_TRUE(Data::SpawnBasis(1, &h, &smin, &srange));
  EXPECT_EQ(h, 500);
  EXPECT_EQ(smin, 1.5f);
  // No overlay holds this field, so the basis has the record's own value.
  EXPECT_EQ(srange, scaleRange);
  // The hook found 0.8 instead of its own 1.5 and took it as the new value to restore.
  EXPECT_EQ(Data::OverlayValue(kDoType, DoScaleMin(), -1), 0.8f);

  // Outside the table: false, the outputs untouched; writes are ignored.
  h = smin = srange = -7;
  Data::SetSpawnBasis(1024, 1, 2, 3);
  Data::SetSpawnBasis(-1, 1, 2, 3);
  EXPECT_FALSE(Data::SpawnBasis(1024, &h, &smin, &srange));
  EXPECT_FALSE(Data::SpawnBasis(-1, &h, &smin, &srange));
  EXPECT_EQ(h, -7);
  EXPECT_EQ(srange, -7);
  // 1023 is the last slot of the table and 1024 the first one outside it.
  Data::SetSpawnBasis(1023, 1, 2, 3);
  ASSERT_TRUE(Data::SpawnBasis(1023, &h, &smin, &srange));
  EXPECT_EQ(h, 1);
  EXPECT_EQ(srange, 3);
  // A type outside the records is passed over.
  Overrides::ApplySpeciesOverrides(256);
  Overrides::ApplySpeciesOverrides(-1);
}

// Runs each test above once per game in vktest::kGames; SetUp gets the game through GetParam().
INSTANTIATE_TEST_SUITE_P(Games, DataOverlays, ::testing::ValuesIn(vktest::kGames), vktest::GameName{});

}  // namespace
