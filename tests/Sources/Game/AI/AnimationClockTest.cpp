// The animation clock that every brain, the phase switch and the blend
// share: the wrap of an animation time at its length for ordinary, huge,
// broken and zero values, and one step of every brain of both games with
// such clocks, which must return with a usable time.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Support/AiWorld.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The time wrapped the plain way, one length after the other.
float Subtracted(float time, float length) {
  while (time >= length) time -= length;
  return time;
}

TEST(AnimationClock, OrdinaryTimesWrapAsByRepeatedSubtraction) {
  const float lengths[] = {1.0f, 0.4f, 1.2f, 2.5f, 0.033f};
  for (float length : lengths) {
    for (float steps : {0.0f, 0.3f, 0.999f, 1.0f, 1.25f, 2.0f, 3.7f, 4.99f}) {
      const float start = length * steps;
      float time = start;
      const bool ended = WrapAnimationTime(time, length);
      EXPECT_EQ(time, Subtracted(start, length)) << start << " of " << length;
      EXPECT_EQ(ended, start >= length) << start << " of " << length;
    }
  }
}

TEST(AnimationClock, HugeBrokenAndZeroValuesEndUsable) {
  struct Case {
    const char* what;
    float time, length;
    float expect;  // the time afterwards
    bool ended;
  };
  const Case cases[] = {
      {"a billion lengths on, where one subtraction changes nothing", 1e9f, 1, 0, true},
      {"far past the end, not a whole number of lengths", 1e9f + 64, 1.5f, std::fmod(1e9f + 64, 1.5f), true},
      {"a length far below the time's precision", 3, 1e-30f, std::fmod(3.0f, 1e-30f), true},
      {"a time of no number", kNaN, 1, 0, true},
      {"an infinite time", kInf, 1, 0, true},
      {"an infinite time before the start", -kInf, 1, 0, true},
      {"an animation of no length", 5, 0, 0, true},
      {"an animation of no length at its start", 0, 0, 0, true},
      {"a time below 0 with no length waits", -0.5f, 0, -0.5f, false},
      {"a negative length", 3, -1, 0, true},
      {"a length of no number", 5, kNaN, 0, true},
      {"a time of no number and no length", kNaN, 0, 0, true},
      {"an infinite length is never reached", 1e9f, kInf, 1e9f, false},
      {"a time below 0 waits", -3, 1, -3, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    float time = k.time;
    EXPECT_EQ(WrapAnimationTime(time, k.length), k.ended);
    EXPECT_EQ(time, k.expect);
  }
}

// Aborts the test program when the guarded work has not returned within a
// very generous bound, so that a clock that never returns fails the test
// instead of hanging the suite. It measures nothing.
class HangGuard {
 public:
  HangGuard() : watcher_([this] { Watch(); }) {}
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    watcher_.join();
  }
  void Note(std::string what) {
    std::lock_guard<std::mutex> lock(mutex_);
    what_ = std::move(what);
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, std::chrono::minutes(5), [this] { return done_; })) return;
    std::fprintf(stderr, "never returned: %s\n", what_.c_str());
    std::fflush(stderr);
    std::abort();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::string what_;
  std::thread watcher_;
};

class BrainClocks : public vktest::AiWorld, public ::testing::WithParamInterface<int> {
 protected:
  // The game is chosen once per test program, before the world's own choice.
  void SetUp() override {
    VKTEST_USE_GAME(GetParam());
    AiWorld::SetUp();
    HunterAt(Centre(100, 100));
  }
  // Every brain type that the AI pass runs in the game, the hunter's body
  // included.
  static std::vector<int> BrainTypes(int game) {
    std::vector<int> types{6};
    if (game == 1) {
      types.insert(types.end(), {40, 107, 108});
      for (int t = 116; t <= 130; ++t) types.push_back(t);
    } else {
      for (int t = 7; t <= 12; ++t) types.push_back(t);
      for (int t = 16; t <= 33; ++t) types.push_back(t);
      types.push_back(35);
    }
    return types;
  }
};

TEST_P(BrainClocks, EveryBrainReturnsWithAUsableClock) {
  struct Case {
    const char* what;
    float time, length;
  };
  const Case cases[] = {
      {"a billion seconds into a 1 s animation", 1e9f, 1},
      {"a time of no number", kNaN, 1},
      {"an infinite time", kInf, 1},
      {"animations of no length", 1e9f, 0},
      {"animations of no length, a time of no number", kNaN, 0},
      {"a length of no number", 1e9f, kNaN},
      {"a negative length", 1e9f, -1},
  };
  HangGuard guard;
  for (int type : BrainTypes(GetParam())) {
    for (const Case& k : cases) {
      const std::string what = "brain type " + std::to_string(type) + ", " + k.what;
      SCOPED_TRACE(what);
      guard.Note(what);
      AiWorld::TearDown();
      SetUp();
      CharacterInfo& info = cm().m_characterInfos[type];
      for (int p = 0; p < kMaxCharacterAnimations; ++p) {
        info.animations[p].length = k.length;
        info.animSound[p] = -1;
      }
      Character& c = Creature(type, {Centre(100, 100).x + 3000, Centre(100, 100).y, Centre(100, 100).z});
      c.phase = 1;
      c.fTime = k.time;
      c.prevPhase = 0;  // a blend from phase 0, with the same clock
      c.prevPFTime = k.time;
      for (int frame = 0; frame < 3; ++frame) RunBrainStep(&c, type);
      EXPECT_TRUE(std::isfinite(c.fTime)) << c.fTime;
      if (c.prevPhase != c.phase) {
        EXPECT_TRUE(std::isfinite(c.prevPFTime)) << "the blend's clock " << c.prevPFTime;
      }
      EXPECT_GE(c.fTime, -0.01f);
      EXPECT_LT(c.fTime, k.length > 0 ? k.length : 0.01f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Games, BrainClocks, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

// The death steps hold their animation at its end; a clock of no number is
// held there as well.
TEST_P(BrainClocks, DeathStepsHoldAClockOfNoNumberAtTheEnd) {
  const int type = GetParam() == 1 ? 118 : 18;
  CharacterInfo& info = cm().m_characterInfos[type];
  for (int p = 0; p < 10; ++p) {
    info.animations[p].length = 1;
    info.animSound[p] = -1;
  }
  Character& walker = Creature(type, Centre(100, 100));
  walker.health = 0;
  walker.phase = walker.prevPhase = 5;
  walker.fTime = kNaN;
  AnimateDeath(&walker, 6, 5);
  EXPECT_FLOAT_EQ(walker.fTime, 0.99f);

  Character& flyer = Creature(type, Centre(100, 100));
  flyer.health = 0;
  flyer.phase = flyer.prevPhase = 3;
  flyer.fTime = kNaN;
  AnimateFlyerFall(&flyer);
  EXPECT_FLOAT_EQ(flyer.fTime, 0.99f);

  Character& body = Creature(type, Centre(100, 100));
  body.phase = body.prevPhase = 1;
  body.fTime = kNaN;
  HunterBodyBrain(&body);
  EXPECT_EQ(body.phase, 2) << "the fall has ended";
  EXPECT_EQ(body.fTime, 0);
}

}  // namespace
