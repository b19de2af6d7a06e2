// The map's sounds through a recording sound output.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Core/AppCore.h"
#include "Game/Game.h"
#include "Core/Random.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

namespace {

struct Call {
  char kind;  // 'a' ambient, 'm' music, 's' sound
  int sound;
  float volume;
  Math::Vector3 position;
};

class Recorder : public MapSoundOutput {
 public:
  void PlayAmbient(int sound, float volume) override { calls.push_back({'a', sound, volume, {}}); }
  void PlayMusic(int sound, float volume) override { calls.push_back({'m', sound, volume, {}}); }
  // A sound without a position is recorded at the origin, so a check of positions cannot tell the
  // two apart.
  void PlaySound(int sound, int, const Math::Vector3* position, int, float volume) override {
    calls.push_back({'s', sound, volume, position ? *position : Math::Vector3{}});
  }
  int Count(char kind) const {
    int n = 0;
    for (const Call& c : calls) n += c.kind == kind;
    return n;
  }
  std::vector<Call> calls;
};

// Fills block (1, 5), index 1 * 512 + 5 = 517, with ambient 2. The terrain keeps the pointer to
// the recorder after this returns, so a test has to set the output back to null before its
// recorder goes out of scope.
Terrain& SoundMap(Recorder& recorder) {
  Terrain& t = *Terrain::GetInstance();
  t.SetSoundOutput(&recorder);
  t.m_farRotationAmbientMap[517] = 0x23;  // ambient 2 (the low bits are the far tile rotation)
  MapAmbient& a = t.m_ambients[2];
  a.soundId = 7;
  a.volume = 0.5f;
  a.randomTimer = 0;
  a.randomSoundsCount = 2;
  // The first number is an index into m_sounds, so the two entries play sounds 11 and 12. The
  // third is the frequency; the interval comes from the first entry's 10, and the 99 of the second
  // has no say in it.
  a.randomSounds[0] = {1, 0.3f, 10, true};
  a.randomSounds[1] = {2, 0.4f, 99, false};
  t.m_sounds[1].soundId = 11;
  t.m_sounds[2].soundId = 12;
  t.m_underwaterSound = 40;
  t.m_timeOfDay = 1;
  return t;
}

class MapSoundsTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(MapSoundsTest, AmbientOfTheBlockAndRandomSoundsAtTheFirstFrequency) {
  VKTEST_USE_GAME(GetParam());
  Recorder rec;
  Terrain& t = SoundMap(rec);
  Player hunter;
  // 1000 / 256 = 3.9 and 3000 / 256 = 11.7; halving cells 3 and 11 gives the block that SoundMap
  // filled.
  hunter.x = 1000;  // cell (3, 11), block (1, 5)
  hunter.y = 100;
  hunter.z = -3000;
  g_frameTime = 0.5f;
  // 120 frames of 0.5 s cover the times 0 to 59.5 s, so the sound due at 60 s is not played any
  // more. The timer starts at 0, which makes the first one due at once.
  for (int frame = 0; frame < 120; ++frame) t.UpdateAmbientSounds(&hunter, 3);
  EXPECT_EQ(rec.Count('a'), 120);
  EXPECT_EQ(rec.calls[0].sound, 7);
  EXPECT_FLOAT_EQ(rec.calls[0].volume, 0.5f);
  EXPECT_EQ(rec.Count('s'), 4) << "at 0, 15, 30 and 45 s: the first entry's frequency x 1.5";
  for (const Call& c : rec.calls) {
    if (c.kind != 's') continue;
    EXPECT_TRUE(c.sound == 11 || c.sound == 12);
    EXPECT_LE(std::fabs(c.position.x - hunter.x), 4096);
    EXPECT_LE(std::fabs(c.position.y - hunter.y), 256);
    EXPECT_LE(std::fabs(c.position.z - hunter.z), 4096);
  }

  // Under water: the underwater track only, and the timer stands still.
  rec.calls.clear();
  hunter.underwater = 1;
  const float timer = t.m_ambients[2].randomTimer;
  t.UpdateAmbientSounds(&hunter, 3);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].kind, 'm');
  EXPECT_EQ(rec.calls[0].sound, 40);
  EXPECT_FLOAT_EQ(rec.calls[0].volume, 0.64f);
  EXPECT_FLOAT_EQ(t.m_ambients[2].randomTimer, timer);
  hunter.underwater = 0;
  rec.calls.clear();
  t.UpdateAmbientSounds(&hunter, 3);
  EXPECT_EQ(rec.calls[0].kind, 'a') << "the ambient again on leaving the water";

  // An ambient without random sounds keeps its timer.
  t.m_ambients[2].randomSoundsCount = 0;
  // A timer of -5 is already past due, so it would be reset here if the empty list were not
  // checked first.
  t.m_ambients[2].randomTimer = -5;
  t.UpdateAmbientSounds(&hunter, 3);
  EXPECT_FLOAT_EQ(t.m_ambients[2].randomTimer, -5);
  t.SetSoundOutput(nullptr);
}

TEST_P(MapSoundsTest, DaytimeOnlySoundsAtNight) {
  const int game = GetParam();
  VKTEST_USE_GAME(game);
  // The fixed seed makes the draws repeat from run to run. Without it the result would hang on
  // chance: Rimefall might never draw sound 11 in 40 frames.
  Random_Seed(11);
  Recorder rec;
  Terrain& t = SoundMap(rec);
  t.m_timeOfDay = 2;
  Player hunter;
  hunter.x = 1000;
  hunter.z = -3000;
  // 100 s is more than the 15 s interval, so one random sound plays in each of the 40 frames.
  g_frameTime = 100;  // every frame is past the interval
  for (int frame = 0; frame < 40; ++frame) t.UpdateAmbientSounds(&hunter, 0);
  int daytime = 0;
  // Sound 11 belongs to the entry marked daytime-only, and a time of day of 2 counts as night
  // here.
  for (const Call& c : rec.calls) daytime += c.kind == 's' && c.sound == 11;
  EXPECT_EQ(rec.Count('s'), 40);
  if (game == 0) {
    EXPECT_EQ(daytime, 0) << "Fernmoor draws again while the entry is daytime-only";
  } else {
    EXPECT_GT(daytime, 0) << "Rimefall draws once";
  }
  // Every entry daytime-only: the 16th draw is taken.
  t.m_ambients[2].randomSounds[1].daytimeOnly = true;
  rec.calls.clear();
  t.UpdateAmbientSounds(&hunter, 0);
  EXPECT_EQ(rec.Count('s'), 1);
  t.SetSoundOutput(nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothGames, MapSoundsTest, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
