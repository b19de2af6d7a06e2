// The audio engine without a device: every mix is pulled through
// Audio_ReadMixedOutput, as the recorder does.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AudioFixtures.h"
#include "Port/Audio/Audio.h"
#include "SamplePack.h"
#include "Support/TestSupport.h"

namespace {

// Checks the mixer's arithmetic and the life of its voices sample by sample. The fixture sets the
// environment so that init opens no device, so sound is mixed only when a test calls Read, on the
// test's own thread, and every cursor position can be worked out in advance. A test starts the
// engine, makes sounds with Make, starts them with Play and compares the interleaved stereo that
// Read returns. Whether a voice still exists is asked through its handle: any setter returns
// FMOD_ERR_INVALID_HANDLE once the voice has ended, been stopped or been stolen.
constexpr float kSqrt2 = 1.4142135f;

// A channel pointer is a packed number: the low 16 bits hold the voice index plus one, the bits
// above them the voice's generation. Voice 0 in generation 1 is 0x10001.
std::uintptr_t H(FMOD::Channel* c) { return reinterpret_cast<std::uintptr_t>(c); }

class AudioEngine : public ::testing::Test {
 protected:
  // Must run before Start, because init looks at the recording variable to decide whether to open
  // a device. The debug variable is cleared so that peak reports don't mix with the stderr output
  // the tests compare.
  void SetUp() override {
    env.Set("SDL_AUDIO_DRIVER", "dummy");
    env.Set("VELDRAKKEN_RECORD", "take");
    env.Unset("VELDRAKKEN_AUDIO_DEBUG");
  }
  // Sounds go before the engine. A test that releases a sound or the engine itself must also take
  // it out of sounds or set system to null, or it would be released twice here.
  void TearDown() override {
    for (FMOD::Sound* s : sounds) s->release();
    if (system) system->release();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // A failed ASSERT leaves only this helper, not the calling test.
  void Start(int voices = 32) {
    ASSERT_EQ(FMOD::System_Create(&system, FMOD_VERSION), FMOD_OK);
    ASSERT_EQ(system->init(voices, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
  }
  // Needs a created system but not an initialised one. A null sound is not stored, so TearDown
  // never calls release on it.
  FMOD::Sound* Make(const std::vector<float>& samples, int rate, FMOD_MODE mode) {
    FMOD::Sound* sound = audiotest::MakeFloatSound(system, samples, rate, mode);
    if (sound) sounds.push_back(sound);
    return sound;
  }
  FMOD::Channel* Play(FMOD::Sound* sound) {
    FMOD::Channel* c = nullptr;
    EXPECT_EQ(system->playSound(sound, nullptr, false, &c), FMOD_OK);
    return c;
  }
  // Prefilled with -7, which no clipped mix can produce, so a frame the engine fails to write
  // shows up. Frame k lies at out[2k] for the left side and out[2k + 1] for the right.
  std::vector<float> Read(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2, -7.0f);
    Audio_ReadMixedOutput(out.data(), frames);
    return out;
  }

  vktest::EnvGuard env;
  FMOD::System* system = nullptr;
  std::vector<FMOD::Sound*> sounds;
};

// A mono 2D sound reaches both sides at full gain, so only the volumes scale it: 0.5 * 0.5 = 0.25,
// then 0.125 with the master at 0.5. The two reads cover 128 frames of a 100-sample loop, so the
// second also crosses the wrap.
TEST_F(AudioEngine, ConstantSoundAtKnownVolumeAndMasterVolume) {
  Start();
  FMOD::Channel* c = Play(Make(std::vector<float>(100, 0.5f), 48000, FMOD_2D | FMOD_LOOP_NORMAL));
  ASSERT_EQ(c->setVolume(0.5f), FMOD_OK);
  for (float v : Read(64)) EXPECT_FLOAT_EQ(v, 0.25f);

  FMOD::ChannelGroup* master = nullptr;
  ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
  // The master group's handle has generation 0, which no voice ever gets, so it can't collide with
  // a voice handle.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(master), 0xFFFFu);
  ASSERT_EQ(master->setVolume(0.5f), FMOD_OK);
  for (float v : Read(64)) EXPECT_FLOAT_EQ(v, 0.125f);
}

TEST_F(AudioEngine, NonLoopingSoundEndsAfterItsSamplesAndFreesItsVoice) {
  Start();
  std::vector<float> ten(10, 0.25f);
  FMOD::Channel* c = Play(Make(ten, 48000, FMOD_2D));
  // Exactly as many frames as samples: the voice must be freed by this call and not by the next
  // one.
  std::vector<float> out = Read(10);
  for (float v : out) EXPECT_FLOAT_EQ(v, 0.25f);
  EXPECT_EQ(c->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE) << "freed in the call that reached the end";
  for (float v : Read(4)) EXPECT_EQ(v, 0.0f);

  FMOD::Channel* d = Play(Make(ten, 48000, FMOD_2D));
  out = Read(16);
  // The end falls inside the buffer here. Frames 10 to 15 must be written as zero, with no blend
  // from the last sample into silence.
  for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(out[2 * k], k < 10 ? 0.25f : 0.0f) << k;
  EXPECT_EQ(d->stop(), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(AudioEngine, LoopWrapsAndInterpolatesTheLastSampleTowardsTheFirst) {
  Start();
  // Half a sample per output frame: every second frame lies between two samples.
  FMOD::Channel* c = Play(Make({0.0f, 0.1f, 0.2f, 0.3f}, 24000, FMOD_2D | FMOD_LOOP_NORMAL));
  std::vector<float> out = Read(10);
  // The cursor moves 24000 / 48000 = 0.5 per frame. Frame 7 stands at 3.5, between the last sample
  // 0.3 and the first 0.0, which gives 0.15; frame 8 is back at 0.
  const float expected[] = {0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.15f, 0.0f, 0.05f};
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(out[2 * k], expected[k], 1e-6) << k;
    EXPECT_NEAR(out[2 * k + 1], expected[k], 1e-6) << k;
  }
  EXPECT_EQ(c->setVolume(1.0f), FMOD_OK) << "a looping voice keeps playing";
}

TEST_F(AudioEngine, ResamplesByTheRatioOfTheSoundRateToTheOutputRate) {
  Start();
  std::vector<float> ramp(200);
  // On a straight ramp, linear interpolation gives the cursor times 0.001, so each output value
  // reveals the cursor position.
  for (int i = 0; i < 200; ++i) ramp[i] = i * 0.001f;
  Play(Make(ramp, 22050, FMOD_2D));
  std::vector<float> out = Read(300);
  for (int k = 0; k < 300; ++k) {
    // Computed afresh for each frame, so a cursor in the mixer that drifts would leave the
    // tolerance. Frame 100 stands at 45.9375 and expects 0.0459375.
    double cursor = k * (22050.0 / 48000.0);  // 0.459375 samples per frame
    double expected = cursor < 199 ? cursor * 0.001 : 0.199;
    if (cursor >= 200) expected = 0;
    EXPECT_NEAR(out[2 * k], expected, 1e-6) << k;
  }
}

TEST_F(AudioEngine, StealsTheLeastImportantThenTheLongestPlayingVoice) {
  FMOD::System* none = nullptr;
  ASSERT_EQ(FMOD::System_Create(&none), FMOD_OK);
  // Handed to the fixture before init, so that Make can use the engine and TearDown releases it.
  system = none;
  FMOD::Sound* s = Make(std::vector<float>(1000, 0.1f), 48000, FMOD_2D | FMOD_LOOP_NORMAL);
  // Starts as a non-null value to prove that a failed playSound clears the output.
  FMOD::Channel* c = reinterpret_cast<FMOD::Channel*>(1);
  EXPECT_EQ(system->playSound(s, nullptr, false, &c), FMOD_ERR_CHANNEL_ALLOC) << "no pool before init";
  EXPECT_EQ(c, nullptr);
  ASSERT_EQ(system->init(4, FMOD_INIT_NORMAL, nullptr), FMOD_OK);

  FMOD::Channel* v[4];
  for (auto& ch : v) ch = Play(s);
  ASSERT_EQ(v[1]->setPriority(0), FMOD_OK);
  // Unpausing a voice that already runs changes nothing, so this only asks whether the handle is
  // still valid.
  auto alive = [&](FMOD::Channel* ch) { return ch->setPaused(false) == FMOD_OK; };

  FMOD::Channel* e = Play(s);  // all 128 but v[1]: the oldest of them goes
  EXPECT_FALSE(alive(v[0]));
  EXPECT_EQ(H(e) & 0xFFFF, 1u) << "takes the victim's voice";
  // The new voice e sits in slot 0 but is younger than v[2], so age decides and not the slot
  // order.
  FMOD::Channel* f = Play(s);
  EXPECT_FALSE(alive(v[2]));
  ASSERT_EQ(e->setPriority(200), FMOD_OK);
  FMOD::Channel* g = Play(s);  // the largest number loses, however young
  EXPECT_FALSE(alive(e));
  EXPECT_TRUE(alive(v[1]) && alive(v[3]) && alive(f) && alive(g));
  // Three more sounds replace v[3], f and g in turn. By then v[1] is the oldest voice of the four,
  // and only its priority keeps it.
  Play(s);
  Play(s);
  Play(s);
  EXPECT_TRUE(alive(v[1])) << "priority 0 survives while any voice has a larger number";
}

// One listener and source placement with the gains expected for each ear. A non-zero extra is a
// mode set on the channel before it is positioned.
struct PanCase {
  const char* name;
  FMOD_VECTOR listener, forward, up, position;
  FMOD_MODE extra;
  float left, right;
};

TEST_F(AudioEngine, ThreeDFallOffAndPan) {
  Start();
  // The pan angle of a source directly to one side. At pi/4 sine and cosine are equal and the
  // factor sqrt(2) lifts both ears to 1; here the angle is about 1.453, so the far ear keeps about
  // 0.166 and the near ear gets about 1.404.
  const float side = 1.85f * 3.14159265f / 4.0f;
  // The fall-off is linear between the two distances: 1 - (5 - 1) / (10001 - 1) = 0.9996.
  const float near = 1.0f - 4.0f / 10000.0f;  // distance 5, minimum 1, maximum 10001
  const PanCase cases[] = {
      {"ahead", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 5}, 0, near, near},
      {"right", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {5, 0, 0}, 0, std::cos(side) * kSqrt2 * near,
       std::sin(side) * kSqrt2 * near},
      {"left", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-5, 0, 0}, 0, std::sin(side) * kSqrt2 * near,
       std::cos(side) * kSqrt2 * near},
      {"at the maximum", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 10001}, 0, 0, 0},
      {"beyond", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 20000, 0}, 0, 0, 0},
      {"inside the minimum", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0.5f, 0}, 0, 1, 1},
      {"at the listener", {7, 8, 9}, {0, 0, 1}, {0, 1, 0}, {7, 8, 9}, 0, 1, 1},
      {"listener faces +x: -z is to its right", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -5}, 0,
       std::cos(side) * kSqrt2 * near, std::sin(side) * kSqrt2 * near},
      {"head-relative ignores the listener", {900, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 5}, FMOD_3D_HEADRELATIVE, near,
       near},
  };
  FMOD::Sound* s = Make(std::vector<float>(4000, 0.5f), 48000, FMOD_3D | FMOD_LOOP_NORMAL);
  ASSERT_EQ(s->set3DMinMaxDistance(1.0f, 10001.0f), FMOD_OK);
  for (const PanCase& p : cases) {
    ASSERT_EQ(system->set3DListenerAttributes(0, &p.listener, nullptr, &p.forward, &p.up), FMOD_OK);
    FMOD::Channel* c = Play(s);
    if (p.extra) {
      ASSERT_EQ(c->setMode(p.extra), FMOD_OK);
    }
    ASSERT_EQ(c->set3DAttributes(&p.position, nullptr), FMOD_OK);
    std::vector<float> out = Read(8);
    // Samples 14 and 15 are the left and right of the last of the eight frames. The source is a
    // constant 0.5, so what remains is the gain.
    EXPECT_NEAR(out[14], 0.5f * p.left, 1e-5) << p.name;
    EXPECT_NEAR(out[15], 0.5f * p.right, 1e-5) << p.name;
    // Otherwise the looping voice would be added into the next case's mix.
    c->stop();
  }
}

TEST_F(AudioEngine, SetModeReplacesOnlyTheGroupsItNames) {
  Start();
  // The extra bit 0x100 belongs to none of the groups changed below and must survive each setMode.
  FMOD::Sound* s = Make(std::vector<float>(8, 0.5f), 48000, FMOD_3D | FMOD_LOOP_NORMAL | 0x100);
  FMOD::Channel* c = Play(s);
  ASSERT_EQ(c->setMode(FMOD_LOOP_OFF), FMOD_OK);
  // Names only the head-relative group, so the 3D bit and the loop setting just made both stay.
  ASSERT_EQ(c->setMode(FMOD_3D_HEADRELATIVE), FMOD_OK);
  // A reference to the live voice, so the later check sees the second change without another
  // lookup.
  const FMOD::System::Voice& voice = system->voices[(H(c) & 0xFFFF) - 1];
  // FMOD_OPENMEMORY comes from the fixture's createSound call and is carried from the sound into
  // the voice.
  EXPECT_EQ(voice.mode, FMOD_LOOP_OFF | FMOD_3D | FMOD_3D_HEADRELATIVE | FMOD_OPENMEMORY | 0x100u);
  // Two groups in one call: 2D replaces 3D, and world-relative replaces head-relative.
  ASSERT_EQ(c->setMode(FMOD_2D | FMOD_3D_WORLDRELATIVE), FMOD_OK);
  EXPECT_EQ(voice.mode, FMOD_LOOP_OFF | FMOD_2D | FMOD_3D_WORLDRELATIVE | FMOD_OPENMEMORY | 0x100u);
  // The sound was made as a loop. Ending after its 8 samples shows that the mode is read from the
  // voice while it plays.
  Read(8);
  EXPECT_EQ(c->stop(), FMOD_ERR_INVALID_HANDLE) << "loop off: it ended";
}

TEST_F(AudioEngine, PauseFreezesAndMuteSilencesWhileVoicesPlayOn) {
  Start();
  std::vector<float> ramp(64);
  // Each sample holds its own index over 64, so a value that is heard tells where the cursor
  // stands.
  for (int i = 0; i < 64; ++i) ramp[i] = i / 64.0f;
  FMOD::ChannelGroup* master = nullptr;
  system->getMasterChannelGroup(&master);
  FMOD::Channel* c = Play(Make(ramp, 48000, FMOD_2D));

  std::vector<float> out = Read(4);
  EXPECT_FLOAT_EQ(out[6], 3 / 64.0f);
  ASSERT_EQ(master->setPaused(true), FMOD_OK);
  for (float v : Read(16)) EXPECT_EQ(v, 0.0f);
  ASSERT_EQ(master->setPaused(false), FMOD_OK);
  EXPECT_FLOAT_EQ(Read(1)[0], 4 / 64.0f) << "nothing advanced while paused";

  ASSERT_EQ(c->setPaused(true), FMOD_OK);
  for (float v : Read(8)) EXPECT_EQ(v, 0.0f);
  ASSERT_EQ(c->setPaused(false), FMOD_OK);
  EXPECT_FLOAT_EQ(Read(1)[0], 5 / 64.0f);

  ASSERT_EQ(c->setMute(true), FMOD_OK);
  for (float v : Read(8)) EXPECT_EQ(v, 0.0f);
  ASSERT_EQ(c->setMute(false), FMOD_OK);
  // Sample 5 was heard last. The eight muted frames used up samples 6 to 13, so 14 comes next,
  // whereas a pause would have resumed at 6.
  EXPECT_FLOAT_EQ(Read(1)[0], 14 / 64.0f) << "a muted voice advances";

  ASSERT_EQ(master->setMute(true), FMOD_OK);
  // Samples 15 to 63 are left, fewer than the 100 frames read, so the voice reaches its end
  // unheard.
  for (float v : Read(100)) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(c->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE) << "finished while master muted";
}

TEST_F(AudioEngine, ClipsTheSumAndReportsThePeakEveryTwoSeconds) {
  env.Set("VELDRAKKEN_AUDIO_DEBUG", "");
  Start();
  FMOD::Sound* s = Make(std::vector<float>(480, 0.8f), 48000, FMOD_2D | FMOD_LOOP_NORMAL);
  Play(s);
  FMOD::Channel* low = Play(s);
  // A negative volume inverts the sound: 0.8 + 0.8 * -2 = -0.8. The report below still shows
  // 0.800, so the peak is an absolute value.
  low->setVolume(-2.0f);  // not clamped: 0.8 - 1.6
  vktest::StderrCapture capture;
  // Two seconds at 48000 Hz are 96000 frames. This stops one short, and the single frame read next
  // brings the report.
  std::vector<float> out = Read(95999);
  EXPECT_FLOAT_EQ(out[0], -0.8f);
  EXPECT_EQ(capture.Take(), "") << "the frame count must exceed 95999";
  vktest::StderrCapture first;
  Read(1);
  EXPECT_EQ(first.Take(), "I/Audio: voices 2, peak 0.800, master 1.00\n");

  low->setVolume(1.0f);
  out = Read(8);
  for (float v : out) EXPECT_EQ(v, 1.0f) << "1.6 is written as 1.0";
  FMOD::ChannelGroup* master = nullptr;
  system->getMasterChannelGroup(&master);
  master->setMute(true);
  master->setVolume(0.25f);
  vktest::StderrCapture second;
  // With the 8 frames already read this makes 96000 again, so the count restarted at the last
  // report. The peak of 1.000 comes from those 8 frames: it is taken after clipping and kept
  // although the rest was muted.
  Read(95992);
  EXPECT_EQ(second.Take(), "I/Audio: voices 2, peak 1.000, master 0.25 (muted)\n");
}

TEST_F(AudioEngine, HandlesMasterGroupAndMissingEngine) {
  // Start has not run yet: the read and the handle calls must cope with there being no engine.
  std::vector<float> out = Read(4);
  for (float v : out) EXPECT_EQ(v, 0.0f) << "no engine: silence";
  EXPECT_EQ(Port::Audio::SetVolume(0xFFFF, 1.0f), FMOD_ERR_UNINITIALIZED);
  EXPECT_EQ(Port::Audio::Stop(0x10001), FMOD_ERR_UNINITIALIZED);

  Start();
  FMOD::Channel* c = Play(Make(std::vector<float>(100, 0.5f), 48000, FMOD_2D | FMOD_LOOP_NORMAL));
  EXPECT_EQ(H(c), 1u | (1u << 16));
  EXPECT_EQ(Port::Audio::SetVolume(0, 1.0f), FMOD_ERR_INVALID_HANDLE);
  // Same voice, but generation 2 while the voice is in generation 1.
  EXPECT_EQ(Port::Audio::SetVolume(H(c) + (1u << 16), 1.0f), FMOD_ERR_INVALID_HANDLE) << "wrong generation";
  EXPECT_EQ(Port::Audio::SetVolume(40, 1.0f), FMOD_ERR_INVALID_HANDLE) << "beyond the pool";
  // Names voice 1, which lies inside the pool but plays nothing.
  EXPECT_EQ(Port::Audio::SetVolume(H(c) + 1, 1.0f), FMOD_ERR_INVALID_HANDLE) << "a free voice";
  FMOD_VECTOR p{1, 2, 3};
  // The master group has no position, while mode and priority are accepted for it.
  EXPECT_EQ(Port::Audio::Set3DAttributes(0xFFFF, &p), FMOD_ERR_NEEDS3D);
  EXPECT_EQ(Port::Audio::SetMode(0xFFFF, FMOD_LOOP_OFF), FMOD_OK);
  EXPECT_EQ(Port::Audio::SetPriority(0xFFFF, 3), FMOD_OK);
  // A null position is accepted, here even on a 2D voice.
  EXPECT_EQ(c->set3DAttributes(nullptr, nullptr), FMOD_OK);

  EXPECT_EQ(Port::Audio::Stop(0xFFFF), FMOD_OK);
  EXPECT_EQ(c->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE) << "the master stop frees every voice";

  unsigned version = 0;
  EXPECT_EQ(system->getVersion(&version), FMOD_OK);
  EXPECT_EQ(version, 0x00020221u);
  EXPECT_EQ(FMOD::System_Create(nullptr), FMOD_ERR_INVALID_PARAM);

  system->release();
  // Keeps TearDown from releasing the engine again. The sound is still in the list, so it is
  // released after its engine has gone.
  system = nullptr;
  EXPECT_EQ(Port::Audio::CurrentSystem(), nullptr);
  EXPECT_EQ(c->setVolume(1.0f), FMOD_ERR_UNINITIALIZED);
  out = Read(4);
  for (float v : out) EXPECT_EQ(v, 0.0f) << "after release: silence";
}

TEST_F(AudioEngine, VoiceGenerationsWrapToOneNeverZero) {
  // Adding one would give 0, which is skipped, so a handle's upper bits are never empty.
  EXPECT_EQ(Port::Audio::NextGeneration(0xFFFFFFFFu), 1u);
  EXPECT_EQ(Port::Audio::NextGeneration(0x7FFFFFFFu), 0x80000000u) << "no signed overflow";
  EXPECT_EQ(Port::Audio::NextGeneration(1), 2u);

  Start(2);
  FMOD::Sound* s = Make(std::vector<float>(100, 0.5f), 48000, FMOD_2D | FMOD_LOOP_NORMAL);
  // Set by hand, since counting up to the last generation would take over four billion plays.
  system->voices[0].generation = 0xFFFFFFFFu;
  FMOD::Channel* c = Play(s);
  EXPECT_EQ(H(c), Port::Audio::MakeHandle(0, 0xFFFFFFFFu));
  EXPECT_EQ(c->setVolume(0.5f), FMOD_OK);
  EXPECT_EQ(c->stop(), FMOD_OK);
  // Stopping moves the voice to its next generation at once, which is what makes the old handle
  // invalid on the next line.
  EXPECT_EQ(system->voices[0].generation, 1u);
  EXPECT_EQ(c->setVolume(0.5f), FMOD_ERR_INVALID_HANDLE);
  FMOD::Channel* d = Play(s);
  EXPECT_EQ(H(d), 1u | (1u << 16));
  EXPECT_EQ(d->setVolume(0.5f), FMOD_OK);
}

TEST_F(AudioEngine, CreatesSoundsFromWavFilesAndMemoryAndRefusesTheRest) {
  Start();
  // Non-null at first, to prove that a refused createSound clears the output.
  FMOD::Sound* s = reinterpret_cast<FMOD::Sound*>(8);
  FMOD_CREATESOUNDEXINFO info{};
  info.cbsize = sizeof info;
  // The info gives a size for itself but a length of 0, so the engine can't know how many bytes to
  // read. Without any info the call is refused as well.
  EXPECT_EQ(system->createSound("RIFF", FMOD_OPENMEMORY, &info, &s), FMOD_ERR_INVALID_PARAM);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(system->createSound("RIFF", FMOD_OPENMEMORY, nullptr, &s), FMOD_ERR_INVALID_PARAM);
  EXPECT_EQ(system->createSound("x", FMOD_DEFAULT, nullptr, nullptr), FMOD_ERR_INVALID_PARAM);

  vktest::TempDir dir;
  EXPECT_EQ(system->createSound((dir / "missing.wav").c_str(), FMOD_DEFAULT, nullptr, &s), FMOD_ERR_FILE_NOTFOUND);
  vktest::WriteFile(dir / "text.wav", "this is not a wave file at all");
  vktest::StderrCapture capture;
  EXPECT_EQ(system->createSound((dir / "text.wav").c_str(), FMOD_DEFAULT, nullptr, &s), FMOD_ERR_FORMAT);
  EXPECT_EQ(s, nullptr);
  // A match at position 0 checks only the start of the message; the decoder's own reason after it
  // may vary.
  EXPECT_EQ(capture.Take().rfind("E/Audio: cannot decode sound: ", 0), 0u);

  // 16-bit stereo at 44100 Hz becomes one float channel at the file's rate.
  std::vector<float> stereo;
  // Left 0.5 and right 0.0 in each of 50 frames: the mono result must be their average, 0.25, and
  // hold 50 samples rather than 100.
  for (int i = 0; i < 50; ++i) {
    stereo.push_back(0.5f);
    stereo.push_back(0.0f);
  }
  samplepack::Bytes wav = samplepack::MakeWav({44100, 2, 16, false}, stereo);
  std::string file = dir / "stereo.wav";
  vktest::WriteFile(file, std::string(wav.begin(), wav.end()));
  ASSERT_EQ(system->createSound(file.c_str(), FMOD_3D, nullptr, &s), FMOD_OK);
  ASSERT_NE(s, nullptr);
  sounds.push_back(s);
  EXPECT_EQ(s->samples.size(), 50u);
  EXPECT_EQ(s->sampleRate, 44100);
  EXPECT_EQ(s->mode, FMOD_3D);
  EXPECT_NEAR(s->samples[10], 0.25f, 1e-3);
  EXPECT_EQ(s->minDistance, 1.0f);
  EXPECT_EQ(s->maxDistance, 10000.0f);
  // The maximum must stay above the minimum, or the fall-off would have no range to divide by;
  // equal values raise it to the minimum plus one.
  s->set3DMinMaxDistance(5.0f, 5.0f);
  EXPECT_EQ(s->maxDistance, 6.0f);
  s->set3DMinMaxDistance(2.0f, 50.0f);
  EXPECT_EQ(s->minDistance, 2.0f);
  EXPECT_EQ(s->maxDistance, 50.0f);
}

// A mod's file cut short, or damaged, whose chunks claim far more than the
// file holds: decoded from what is there, never a claimed buffer of gigabytes.
TEST_F(AudioEngine, ChunksClaimingMoreThanTheFileHoldsDecodeWhatIsThere) {
  Start();
  std::vector<float> samples(100, 0.5f);
  const samplepack::Bytes wav = samplepack::MakeWav({22050, 1, 16, false}, samples);
  // Writes a 32-bit value in little-endian order, as WAVE chunk sizes are stored.
  auto Put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // Offset of the chunk's tag. Its size field follows at + 4 and its samples at + 8.
  const std::size_t dataAt = std::string(wav.begin(), wav.end()).find("data");
  ASSERT_NE(dataAt, std::string::npos);
  // A riff or data of 0 leaves that size field as MakeWav wrote it. In the cut file the header
  // therefore still claims 200 bytes, though only 80 bytes of samples remain.
  struct Case {
    const char* what;
    std::uint32_t riff, data;
    std::size_t keep;  // bytes of the file kept
    std::size_t expected;
  };
  const Case cases[] = {
      {"data claims 4 GB", 0xFFFFFFF0u, 0xFFFFFFF0u, wav.size(), 100},
      {"data claims 300 MB", 0x12FF0258u, 0x12FF0258u, wav.size(), 100},
      {"file cut in the middle of its samples", 0, 0, dataAt + 8 + 2 * 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(c.keep));
    if (c.riff) Put32(bytes, 4, c.riff);
    if (c.data) Put32(bytes, dataAt + 4, c.data);
    // Clamped on a copy, so createSound below gets the damaged bytes and has to cope with them by
    // itself.
    std::vector<std::uint8_t> clamped = bytes;
    Port::Audio::ClampWaveChunks(clamped);
    EXPECT_LE(clamped[dataAt + 4] | clamped[dataAt + 5] << 8 | clamped[dataAt + 6] << 16, 2 * 100);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof info;
    info.length = static_cast<unsigned int>(bytes.size());
    FMOD::Sound* s = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY, &info, &s), FMOD_OK);
    sounds.push_back(s);
    EXPECT_EQ(s->samples.size(), c.expected);
  }
  // The decoder's other layout: "WAVE" and its chunks with no RIFF header.
  std::vector<std::uint8_t> bare(wav.begin() + 8, wav.end());
  // Without the 8 bytes of RIFF tag and size, each offset moves down by 8. Byte 2 of this claimed
  // size is already zero, so the check below reads the other three.
  Put32(bare, dataAt - 8 + 4, 0x100004B0u);
  Port::Audio::ClampWaveChunks(bare);
  EXPECT_EQ(bare[dataAt - 8 + 4] | bare[dataAt - 8 + 5] << 8 | bare[dataAt - 8 + 7] << 24, 2 * 100);
  // A file that is no WAVE at all is left as it is.
  std::vector<std::uint8_t> other{'R', 'I', 'F', 'X', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E', 1, 2};
  const std::vector<std::uint8_t> before = other;
  Port::Audio::ClampWaveChunks(other);
  EXPECT_EQ(other, before);
}

TEST_F(AudioEngine, ReleasingASoundFreesItsVoices) {
  Start();
  FMOD::Sound* a = Make(std::vector<float>(100, 0.5f), 48000, FMOD_2D | FMOD_LOOP_NORMAL);
  FMOD::Sound* b = Make(std::vector<float>(100, 0.25f), 48000, FMOD_2D | FMOD_LOOP_NORMAL);
  FMOD::Channel* a1 = Play(a);
  FMOD::Channel* a2 = Play(a);
  FMOD::Channel* b1 = Play(b);
  // The first entry is a. It leaves the list before its release, or TearDown would release it
  // again.
  sounds.erase(sounds.begin());
  EXPECT_EQ(a->release(), FMOD_OK);
  EXPECT_EQ(a1->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(a2->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
  EXPECT_EQ(b1->setVolume(1.0f), FMOD_OK);
  // Only b is left in the mix. With both voices of a still playing the sum would be 1.25, clipped
  // to 1.
  EXPECT_FLOAT_EQ(Read(1)[0], 0.25f);
}

TEST_F(AudioEngine, RecordingInitLogsAndOpensNoDevice) {
  vktest::StderrCapture capture;
  // Asking for 0 voices gives the default pool of 32. The capture is already open, so it catches
  // the line init logs.
  Start(0);
  EXPECT_EQ(capture.Take(), "I/Audio: recording: no audio device, 32 voices\n");
  EXPECT_EQ(system->voices.size(), 32u);
  EXPECT_EQ(system->deviceStream, nullptr);
  // Suspend and resume succeed even though there is no device stream to stop.
  EXPECT_EQ(system->mixerSuspend(), FMOD_OK);
  EXPECT_EQ(system->mixerResume(), FMOD_OK);
}

}  // namespace
