// The audio engine on a real device stream (SDL's dummy driver): the
// callback mixes on SDL's audio thread under the engine lock while the main
// thread keeps changing voices.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "AudioFixtures.h"
#include "Port/Audio/Audio.h"
#include "Support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

FMOD::Sound* MakeSound(FMOD::System* system, std::size_t count, FMOD_MODE mode) {
  return audiotest::MakeFloatSound(system, std::vector<float>(count, 0.1f), 48000, mode);
}

double Cursor(FMOD::System* system, FMOD::Channel* c) {
  std::lock_guard<std::recursive_mutex> guard(system->lock);
  return system->voices[(reinterpret_cast<std::uintptr_t>(c) & 0xFFFF) - 1].cursor;
}

// Waits up to five seconds for the condition.
template <typename F>
bool WaitFor(F condition) {
  auto end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

TEST(AudioConcurrency, DeviceCallbackMixesUnderTheEngineLock) {
  vktest::EnvGuard env;
  env.Set("SDL_AUDIO_DRIVER", "dummy");
  env.Unset("VELDRAKKEN_RECORD");
  env.Unset("VELDRAKKEN_AUDIO_DEBUG");

  FMOD::System* system = nullptr;
  ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
  vktest::StderrCapture capture;
  ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  EXPECT_EQ(capture.Take(), "I/Audio: SDL audio: dummy, 8 voices\n");
  ASSERT_NE(system->deviceStream, nullptr);

  FMOD::Sound* loop = MakeSound(system, 4800, FMOD_2D | FMOD_LOOP_NORMAL);
  FMOD::Sound* shortOne = MakeSound(system, 480, FMOD_3D);
  FMOD::Channel* music = nullptr;
  ASSERT_EQ(system->playSound(loop, nullptr, false, &music), FMOD_OK);
  ASSERT_EQ(music->setPriority(0), FMOD_OK);

  // The callback advances the voices by itself.
  ASSERT_TRUE(WaitFor([&] { return Cursor(system, music) > 0.0; })) << "the device callback never ran";

  // While this thread holds the lock the callback cannot mix.
  {
    std::lock_guard<std::recursive_mutex> guard(system->lock);
    double before = system->voices[0].cursor;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(system->voices[0].cursor, before);
  }

  // Main-thread traffic against the running mixer: short sounds start,
  // move, steal and end; the listener turns; the master changes.
  FMOD::ChannelGroup* master = nullptr;
  system->getMasterChannelGroup(&master);
  auto end = Clock::now() + std::chrono::milliseconds(400);
  int i = 0;
  std::vector<FMOD::Channel*> started;
  while (Clock::now() < end) {
    FMOD::Channel* c = nullptr;
    ASSERT_EQ(system->playSound(shortOne, nullptr, true, &c), FMOD_OK);
    FMOD_VECTOR p{static_cast<float>(i % 7), 0.0f, static_cast<float>(i % 5)};
    c->set3DAttributes(&p, nullptr);
    c->setVolume(0.5f);
    c->setPaused(false);
    started.push_back(c);
    if (i % 3 == 0) started[static_cast<std::size_t>(i) / 2]->stop();
    FMOD_VECTOR fwd{0.0f, 0.0f, (i % 2) ? 1.0f : -1.0f}, up{0.0f, 1.0f, 0.0f};
    system->set3DListenerAttributes(0, &p, nullptr, &fwd, &up);
    master->setVolume(0.5f + 0.1f * static_cast<float>(i % 5));
    master->setMute(i % 11 == 0);
    ++i;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  master->setMute(false);
  EXPECT_EQ(music->setVolume(1.0f), FMOD_OK) << "priority 0 is never stolen";
  EXPECT_TRUE(WaitFor([&] { return started.back()->setVolume(1.0f) == FMOD_ERR_INVALID_HANDLE; }))
      << "a short sound ends through the callback";

  // Suspended, the device no longer pulls; resumed, it does again.
  ASSERT_EQ(system->mixerSuspend(), FMOD_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  double held = Cursor(system, music);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(Cursor(system, music), held);
  ASSERT_EQ(system->mixerResume(), FMOD_OK);
  EXPECT_TRUE(WaitFor([&] { return Cursor(system, music) != held; }));

  // Releasing a sound while it plays, then the engine while voices run.
  ASSERT_EQ(loop->release(), FMOD_OK);
  EXPECT_EQ(music->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
  FMOD::Channel* last = nullptr;
  system->playSound(shortOne, nullptr, false, &last);
  ASSERT_EQ(system->release(), FMOD_OK);
  EXPECT_EQ(Port::Audio::CurrentSystem(), nullptr);
  shortOne->release();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
