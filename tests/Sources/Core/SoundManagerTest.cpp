// The sound manager over the sample package, with the engine in its
// recording mode (no device) so that every mix can be read back exactly.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Core/FilesManager.h"
#include "Core/SoundManager.h"
#include "Port/Bridge/BridgeSignals.h"
#include "Port/Audio/Audio.h"
#include "Port/App/GameTable.h"
#include "Port/Package/LooseFilesManager.h"
#include "SamplePack.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

// The engine hands out channels as opaque pointers that carry numbers, not addresses. They may be
// taken apart as integers, as Live does, but must not be dereferenced here.
std::uintptr_t H(const FMOD::Channel* c) { return reinterpret_cast<std::uintptr_t>(c); }

// The engine's voice behind a handle while it lives, else null.
const FMOD::System::Voice* Live(FMOD::System* system, const FMOD::Channel* c) {
  // The low 16 bits hold the voice's index plus one, and the bits above hold its generation. A
  // handle of 0x00030002 therefore means voices[1] in generation 3, and a low part of 0 means no
  // voice at all.
  std::uintptr_t h = H(c);
  if (!system || (h & 0xFFFF) == 0 || (h & 0xFFFF) > system->voices.size()) return nullptr;
  const FMOD::System::Voice& v = system->voices[(h & 0xFFFF) - 1];
  // Comparing the generation keeps an old handle from matching a later sound that plays in the
  // same voice. Tests can thus keep a handle from before a stop and still see that its sound is
  // gone.
  return v.sound && v.generation == static_cast<std::uint32_t>(h >> 16) ? &v : nullptr;
}

// The default rate of 48000 makes one mixed frame step one sample forward, which is why reading
// 100 frames later leaves a cursor at exactly 100.
std::string Wav(const std::vector<float>& samples, int rate = 48000) {
  samplepack::Bytes b = samplepack::MakeWav({rate, 1, 32, true}, samples);
  return std::string(b.begin(), b.end());
}

// Each test calls Open and then initialize itself. The two are apart so that a test can capture
// the start-up log, change the environment, or use the manager before it has an engine.
class SoundManagerFixture : public ::testing::Test {
 protected:
  // The order matters: the game is chosen before its sample folder is written, the extra files are
  // in place before the files manager is initialised on the folder, and the sound manager is made
  // last.
  void Open(int game) {
    ASSERT_TRUE(Port::SetCurrentGame(game));
    env.Set("SDL_AUDIO_DRIVER", "dummy");
    // This selects recording. Tests that need a device stream unset it again after Open and before
    // initialize.
    env.Set("VELDRAKKEN_RECORD", "take");
    env.Unset("VELDRAKKEN_AUDIO_DEBUG");
    ASSERT_TRUE(vktest::WriteSampleFolder(game, dir.path()));
    // 4800 samples at 48000 last a tenth of a second. The level is constant, so a mixed value
    // depends on the gains alone and not on how far the voice has played.
    vktest::WriteFile(dir / "test/tone.wav", Wav(std::vector<float>(4800, 0.5f)));
    vktest::WriteFile(dir / "test/quiet.wav", Wav(std::vector<float>(4800, 0.25f)));
    // This file can be opened but not decoded, which separates the decoder's error from the one
    // for a missing file.
    vktest::WriteFile(dir / "test/broken.wav", "RIFF but nothing more");
    vktest::WriteFile(dir / "test/ab.wav", Wav({0.1f, 0.2f}));
    FilesManager::SetInstance(std::make_unique<Port::LooseFilesManager>());
    ASSERT_TRUE(FilesManager::GetInstance().Init(dir.path().c_str()));
    sm = std::make_unique<SoundManagerAndroid>();
  }
  // The life-cycle holder the sound manager connects to when it is made.
  void OpenWithLifecycle(int game) {
    // The signals must exist before Open makes the sound manager, because it connects in its
    // constructor and would otherwise find nothing to connect to.
    const std::string none;
    FernChaseAndroid::ApplicationDidFinishLaunchingData data{none, none, none, none, true, false};
    AppLifecycleSignals::Create(data);
    Open(game);
  }
  void TearDown() override {
    // The pointer is null when Open stopped early or when the test has already destroyed the
    // manager itself.
    if (sm) sm->releaseAll();
    sm.reset();
    // The signals go after the manager, since the manager has to leave them while it is being
    // destroyed.
    AppLifecycleSignals::Destroy();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  FMOD::System* sys() { return sm->getSystem(); }
  // Each frame is a left and a right float, so out[0] is the first left value and out[1] the first
  // right one. Reading also moves the playing voices forward.
  std::vector<float> Read(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    Audio_ReadMixedOutput(out.data(), frames);
    return out;
  }

  vktest::TempDir dir;
  vktest::EnvGuard env;
  std::unique_ptr<SoundManagerAndroid> sm;
};

class SoundManagerGames : public SoundManagerFixture, public ::testing::WithParamInterface<int> {};

TEST_P(SoundManagerGames, LoadsTheWavFileOfTheNameWhateverItsExtension) {
  Open(GetParam());
  vktest::StderrCapture init;
  sm->initialize();
  std::string log = init.Take();
  EXPECT_NE(log.find("I/SoundManager: SoundManager:26: void SoundManager::initialize() : begin\n"), std::string::npos);
  EXPECT_NE(log.find("SoundManager:50: void SoundManager::initialize() : FMOD Version: 020221\n"), std::string::npos);
  EXPECT_NE(log.find("I/Audio: recording: no audio device, 32 voices\n"), std::string::npos);
  EXPECT_NE(log.find("SoundManager:112: void SoundManager::initialize() : end\n"), std::string::npos);

  // The arguments after the name are the flags, the minimum distance and the maximum distance. The
  // package holds a WAV file for this name, so the .ogg ending must be replaced before the file is
  // opened.
  SoundId walk = sm->addSound("hwalk1.ogg", 0, 1.0f, 100.0f);
  SoundId music = sm->addSound("menumusic_cmpr.wav", SoundManager::kFlagLoop, 1.0f, 50.0f);
  SoundId rain = sm->addSound("rain.wav", SoundManager::kFlag3D, 2.0f, 3000.0f);
  SoundId again = sm->addSound("rain.wav", SoundManager::kFlag3D | SoundManager::kFlagLoop, 5.0f, 5.0f);
  SoundId shortName = sm->addSound("ab", 0, 1.0f, 1.0f);
  EXPECT_EQ(walk, 0);
  EXPECT_EQ(music, 1);
  EXPECT_EQ(rain, 2);
  EXPECT_EQ(again, 3) << "the same file twice fills two slots";
  EXPECT_EQ(shortName, 4) << "a name under four characters is used whole";

  const FMOD::Sound* w = sm->getSlot(walk).sound;
  EXPECT_EQ(w->sampleRate, 22050);
  EXPECT_EQ(w->samples.size(), 2205u);
  // The four modes checked here differ only in their low bits. Looping turns 1 into 2 and 3-D
  // turns 8 into 0x10, so the plain sound ends in 09, the looping one in 0A, the 3-D one in 11 and
  // the one with both flags in 12.
  EXPECT_EQ(w->mode, 0x08200A09u);
  EXPECT_EQ(sm->getSlot(music).sound->mode, 0x08200A0Au) << "loop on";
  EXPECT_EQ(sm->getSlot(music).sound->sampleRate, 44100);
  EXPECT_EQ(sm->getSlot(music).sound->samples.size(), 44100u) << "stereo becomes one channel";
  const FMOD::Sound* r = sm->getSlot(rain).sound;
  EXPECT_EQ(r->mode, 0x08200A11u) << "3-D";
  EXPECT_EQ(r->minDistance, 2.0f);
  EXPECT_EQ(r->maxDistance, 3000.0f);
  // A maximum equal to the minimum is raised above it: 5 and 5 give 6. This keeps the distance
  // range from being empty.
  EXPECT_EQ(sm->getSlot(again).sound->maxDistance, 6.0f);
  EXPECT_EQ(sm->getSlot(again).sound->mode, 0x08200A12u);
  EXPECT_EQ(sm->getSoundValue(walk), 100.0f) << "a 2-D slot keeps its maximum too";
  EXPECT_EQ(sm->getSoundValue(rain), 3000.0f);
  // Slot 9 is within the table but was never filled, while -1 and 512 lie just outside its 512
  // slots. All three answer 0 instead of failing.
  EXPECT_EQ(sm->getSoundValue(9), 0.0f);
  EXPECT_EQ(sm->getSoundValue(-1), 0.0f);
  EXPECT_EQ(sm->getSoundValue(512), 0.0f);
  EXPECT_NE(sm->getSlot(walk).fileBytes, nullptr);

  vktest::StderrCapture errors;
  // The missing file is reported by its name without the extension, whereas the decoding failure
  // below names it exactly as it was passed in.
  EXPECT_EQ(sm->addSound("nothing.ogg", 0, 1.0f, 1.0f), -1);
  EXPECT_EQ(sm->addSound("broken.wav", 0, 1.0f, 1.0f), -1);
  log = errors.Take();
  EXPECT_NE(log.find("E/SoundManager_android: SoundManager_android:122: virtual SoundId "
                     "SoundManagerAndroid::addSound(const char*, U32, float, float) : "
                     "Failed to open sound file 'nothing' for reading!\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("E/Audio: cannot decode sound: "), std::string::npos);
  EXPECT_NE(log.find("SoundManager_android:163: virtual SoundId SoundManagerAndroid::addSound(const char*, U32, "
                     "float, float) : Cannot add sound 'broken.wav': Unsupported file or audio format.!\n"),
            std::string::npos)
      << log;
  // Slots 0 to 4 are taken by the sounds above. A failed load that kept its slot would push this
  // one to 6 or 7.
  EXPECT_EQ(sm->addSound("thunder.wav", 0, 1.0f, 1.0f), 5) << "failed loads leave their slot free";
}

INSTANTIATE_TEST_SUITE_P(BothGames, SoundManagerGames, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

TEST_F(SoundManagerFixture, SlotAndSourceLimits) {
  VKTEST_USE_GAME(0);
  Open(0);
  sm->initialize();
  // The two-sample file keeps 512 loads cheap. Comparing with i also shows that slots are handed
  // out in rising order from 0.
  for (int i = 0; i < 512; ++i) ASSERT_EQ(sm->addSound("ab.wav", 0, 1.0f, 1.0f), i);
  vktest::StderrCapture capture;
  EXPECT_EQ(sm->addSound("hwalk2.wav", 0, 1.0f, 1.0f), -1);
  EXPECT_NE(capture.Take().find("SoundManager_android:68: virtual SoundId SoundManagerAndroid::addSound(const char*, "
                                "U32, float, float) : Cannot add sound 'hwalk2.wav', too many sounds!\n"),
            std::string::npos);
  sm->releaseSound(7);
  EXPECT_EQ(sm->getSlot(7).fileBytes, nullptr);
  sm->releaseSound(7);  // twice: nothing
  sm->releaseSound(-3);
  sm->releaseSound(600);
  // The gap at 7 is found again although the table was full up to its end, so a new sound does not
  // simply go behind the last one.
  EXPECT_EQ(sm->addSound("hwalk2.wav", 0, 1.0f, 1.0f), 7);

  for (int i = 0; i < 2048; ++i) ASSERT_EQ(sm->createSource(), i);
  // This message is printed to standard output rather than to the error log, so the log capture
  // used elsewhere would miss it.
  testing::internal::CaptureStdout();
  EXPECT_EQ(sm->createSource(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: too many sound sources!\n");
  sm->releaseSource(100);
  // 5000 is past the 2048 sources and must be ignored. Only source 100 is free afterwards, and the
  // next call returns it.
  sm->releaseSource(5000);
  EXPECT_EQ(sm->createSource(), 100);
}

TEST_F(SoundManagerFixture, PlaysAtGamePositionsWithZNegated) {
  VKTEST_USE_GAME(0);
  Open(0);
  sm->initialize();
  // Distances from 1 to 10001 span 10000 units, so attenuation is easy to work out: at 5 units the
  // gain is 1 - 4/10000 = 0.9996.
  SoundId tone3d = sm->addSound("tone.wav", SoundManager::kFlag3D | SoundManager::kFlagLoop, 1.0f, 10001.0f);
  SoundId tone2d = sm->addSound("quiet.wav", SoundManager::kFlagLoop, 1.0f, 10001.0f);
  int src = sm->createSource();

  // The hunter faces +x (game coordinates); his right hand points to +z.
  const Math::Vector3 at{0, 0, 0}, forward{1, 0, 0}, up{0, 1, 0};
  sm->update(&at, &forward, &up, 0.0f, 1.0f);
  EXPECT_EQ(sys()->listenerForward.x, 1.0f);
  const Math::Vector3 onTheRight{0, 0, 5};
  sm->playSound(tone3d, src, &onTheRight, 0, 0.5f);
  const FMOD::System::Voice* v = Live(sys(), sm->getSource(src).channel);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->position.z, -5.0f);
  std::vector<float> out = Read(4);
  // The square root of 2 makes a centred sound, at an angle of pi/4, keep its full gain on both
  // sides. Here the angle is about 1.453, just short of pi/2, where the left would be silent. With
  // g at about 0.7068, the left comes to about 0.0415 and the right to about 0.3510.
  const float side = 1.85f * 3.14159265f / 4.0f, g = 0.5f * (1.0f - 4.0f / 10000.0f) * 1.4142135f;
  EXPECT_NEAR(out[0], 0.5f * g * std::cos(side), 1e-5) << "left";
  EXPECT_NEAR(out[1], 0.5f * g * std::sin(side), 1e-5) << "right";
  sm->releaseAll();

  // Head-relative: at the listener, whatever position is given.
  sm->initialize();
  // The release emptied the slots and sources, so the sounds have to be loaded again and the old
  // ids must not be relied on.
  tone3d = sm->addSound("tone.wav", SoundManager::kFlag3D | SoundManager::kFlagLoop, 1.0f, 10001.0f);
  tone2d = sm->addSound("quiet.wav", SoundManager::kFlagLoop, 1.0f, 10001.0f);
  src = sm->createSource();
  int src2 = sm->createSource();
  const Math::Vector3 far{1000, 0, 0}, elsewhere{-4000, 0, 9000};
  sm->update(&far, &forward, &up, 0.0f, 1.0f);
  // The 1 before the volume asks for head-relative playing. The given position is thousands of
  // units from the listener, yet both sides get the full sample value of 0.5, so neither distance
  // nor direction has been applied.
  sm->playSound(tone3d, src, &elsewhere, 1, 1.0f);
  out = Read(2);
  EXPECT_NEAR(out[0], 0.5f, 1e-5);
  EXPECT_NEAR(out[1], 0.5f, 1e-5);
  sm->playSound(tone3d, src, nullptr, 0, 1.0f);  // a second sound at the world origin, 1000 away
  v = Live(sys(), sm->getSource(src).channel);
  ASSERT_NE(v, nullptr);
  // The same source has just played head-relative. The flag must not carry over to a sound started
  // without it.
  EXPECT_EQ(v->mode & FMOD_3D_HEADRELATIVE, 0u);
  sm->playSound(tone2d, src2, &elsewhere, 0, 0.5f);
  v = Live(sys(), sm->getSource(src2).channel);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->position.x, 0.0f) << "a 2-D slot gets no position";
  EXPECT_EQ(v->volume, 0.5f);

  // Nothing for bad slots, bad sources, free sources and failed loads.
  FMOD::Channel* before = sm->getSource(src2).channel;
  // In turn these are a negative slot, a source one past the last, a source that was never
  // created, and a slot that was never filled. The source in use must keep its channel through all
  // of them.
  sm->playSound(-1, src2, nullptr, 0, 1.0f);
  sm->playSound(tone2d, 2048, nullptr, 0, 1.0f);
  sm->playSound(tone2d, 7, nullptr, 0, 1.0f);
  sm->playSound(200, src2, nullptr, 0, 1.0f);
  EXPECT_EQ(sm->getSource(src2).channel, before);
  EXPECT_EQ(sm->getSource(7).channel, nullptr);
}

TEST_F(SoundManagerFixture, MusicAndAmbientCrossFade) {
  VKTEST_USE_GAME(0);
  Open(0);
  sm->initialize();
  SoundId m = sm->addSound("tone.wav", SoundManager::kFlagLoop, 1, 1);
  SoundId x = sm->addSound("quiet.wav", SoundManager::kFlagLoop, 1, 1);
  SoundId other = sm->addSound("hwalk3.wav", SoundManager::kFlagLoop, 1, 1);
  // The channel is looked up anew at each use, because fades and restarts replace or stop it and a
  // kept voice pointer would then describe the wrong sound.
  auto A = [&] { return Live(sys(), sm->getAmbientChannel(0)); };
  auto B = [&] { return Live(sys(), sm->getAmbientChannel(1)); };

  sm->playMusic(m, 0.8f);
  ASSERT_NE(A(), nullptr);
  EXPECT_EQ(A()->volume, 0.8f);
  EXPECT_EQ(A()->priority, 0);
  EXPECT_FALSE(A()->paused);
  // Moving the cursor away from 0 makes a restart visible in the next check. The 0.3 of that
  // repeated call is not taken over either, as the fade gains below still start from 0.8.
  Read(100);
  FMOD::Channel* first = sm->getAmbientChannel(0);
  sm->playMusic(m, 0.3f);
  EXPECT_EQ(sm->getAmbientChannel(0), first) << "already the target: no restart";
  EXPECT_EQ(A()->cursor, 100.0);

  sm->playAmbient(x, 0.6f);
  ASSERT_NE(B(), nullptr);
  EXPECT_EQ(B()->volume, 0.6f) << "starts at the given volume";
  EXPECT_EQ(sm->getCurrentSide(), 1);
  EXPECT_EQ(sm->getFadePosition(), 0.0f);

  struct Step {
    float dt, fade, gainA, gainB;
  };
  // A full fade takes two seconds, so half a second moves the position by 0.25. A gets 0.8 * (1 -
  // fade) and B gets 0.6 * fade: at 0.25 that is 0.6 and 0.15.
  for (const Step& s : {Step{0.5f, 0.25f, 0.6f, 0.15f}, Step{0.5f, 0.5f, 0.4f, 0.3f}, Step{0.5f, 0.75f, 0.2f, 0.45f}}) {
    sm->update(nullptr, nullptr, nullptr, s.dt, 1.0f);
    EXPECT_FLOAT_EQ(sm->getFadePosition(), s.fade);
    ASSERT_NE(A(), nullptr);
    EXPECT_FLOAT_EQ(A()->volume, s.gainA) << s.fade;
    EXPECT_FLOAT_EQ(B()->volume, s.gainB) << s.fade;
  }
  std::vector<float> out = Read(1);
  // Both loops are constant and centred, so the gains simply add up: 0.1 from A and 0.1125 from B
  // make 0.2125.
  EXPECT_NEAR(out[0], 0.5f * 0.2f + 0.25f * 0.45f, 1e-6);

  // Asking for the old A slot only turns the fade back; B ends at 0.
  sm->playAmbient(m, 0.8f);
  EXPECT_EQ(sm->getCurrentSide(), 0);
  EXPECT_EQ(sm->getAmbientChannel(0), first);
  sm->update(nullptr, nullptr, nullptr, 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(sm->getFadePosition(), 0.5f);
  EXPECT_FLOAT_EQ(B()->volume, 0.3f);
  FMOD::Channel* b = sm->getAmbientChannel(1);
  // Ten seconds would carry the fade far below 0. It must stop at exactly 0, because reaching the
  // end is what stops the side that has faded out.
  sm->update(nullptr, nullptr, nullptr, 10.0f, 1.0f);
  EXPECT_EQ(sm->getFadePosition(), 0.0f);
  EXPECT_FLOAT_EQ(A()->volume, 0.8f);
  EXPECT_EQ(Live(sys(), b), nullptr) << "B stopped at fade 0";
  EXPECT_EQ(sm->getTrack(1), -1);
  EXPECT_EQ(sm->getTrack(0), m);

  // A full change of side takes two seconds; then A stops.
  sm->playAmbient(x, 0.6f);
  sm->update(nullptr, nullptr, nullptr, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(sm->getFadePosition(), 0.5f);
  sm->update(nullptr, nullptr, nullptr, 1.0f, 1.0f);
  EXPECT_EQ(sm->getFadePosition(), 1.0f);
  EXPECT_EQ(Live(sys(), first), nullptr);
  EXPECT_EQ(sm->getTrack(0), -1);
  EXPECT_FLOAT_EQ(B()->volume, 0.6f);

  // The next ambient goes to the free side A and fades back.
  sm->playAmbient(other, 0.4f);
  EXPECT_EQ(sm->getCurrentSide(), 0);
  EXPECT_EQ(sm->getTrack(0), other);
  EXPECT_EQ(A()->volume, 0.4f);

  // Music stops both ambient channels and starts at once, unfaded.
  FMOD::Channel* oldA = sm->getAmbientChannel(0);
  FMOD::Channel* oldB = sm->getAmbientChannel(1);
  sm->playMusic(x, 0.5f);
  EXPECT_EQ(Live(sys(), oldA), nullptr);
  EXPECT_EQ(Live(sys(), oldB), nullptr);
  EXPECT_EQ(sm->getTrack(0), x);
  EXPECT_EQ(sm->getTrack(1), -1);
  EXPECT_EQ(sm->getFadePosition(), 0.0f);
  EXPECT_EQ(A()->volume, 0.5f);

  sm->stopAmbient();
  EXPECT_EQ(A(), nullptr);
  EXPECT_EQ(sm->getTrack(0), -1);
  sm->playMusic(-1, 1.0f);
  sm->playAmbient(77, 1.0f);
  EXPECT_EQ(sm->getTrack(0), -1);
  EXPECT_EQ(sm->getTrack(1), -1);
}

TEST_F(SoundManagerFixture, MuteSilencesEverythingAndMasterIsSetOnlyOnChange) {
  VKTEST_USE_GAME(0);
  Open(0);
  sm->initialize();
  SoundId tone = sm->addSound("tone.wav", SoundManager::kFlagLoop, 1, 1);
  SoundId quiet = sm->addSound("quiet.wav", SoundManager::kFlagLoop, 1, 1);
  int src = sm->createSource();
  FMOD::ChannelGroup* master = nullptr;
  sys()->getMasterChannelGroup(&master);

  sm->update(nullptr, nullptr, nullptr, 0.016f, 0.8f);
  EXPECT_EQ(sys()->masterVolume, 0.8f);
  // The volume is changed behind the manager's back. If the next update called the engine with the
  // same 0.8, this 0.3 would be overwritten.
  master->setVolume(0.3f);
  sm->update(nullptr, nullptr, nullptr, 0.016f, 0.8f);
  EXPECT_EQ(sys()->masterVolume, 0.3f) << "unchanged master: the engine is not called";

  // Only ambient channel B has been used so far.
  sm->playAmbient(quiet, 1.0f);
  ASSERT_EQ(sm->getAmbientChannel(0), nullptr);
  sm->playSound(tone, src, nullptr, 0, 1.0f);
  sm->setMuted(true);
  EXPECT_TRUE(Live(sys(), sm->getAmbientChannel(1))->muted);
  EXPECT_TRUE(Live(sys(), sm->getSource(src).channel)->muted);
  sm->playSound(tone, src, nullptr, 0, 1.0f);
  const FMOD::System::Voice* silent = Live(sys(), sm->getSource(src).channel);
  EXPECT_EQ(silent->volume, 0.0f) << "started while muted";
  sm->update(nullptr, nullptr, nullptr, 0.016f, 0.8f);
  // While muted, the master passed to update is replaced by 0. The 0.8 comes back with the first
  // update after unmuting.
  EXPECT_EQ(sys()->masterVolume, 0.0f);
  for (float v : Read(8)) EXPECT_EQ(v, 0.0f);

  sm->setMuted(false);
  sm->update(nullptr, nullptr, nullptr, 0.016f, 0.8f);
  EXPECT_EQ(sys()->masterVolume, 0.8f);
  EXPECT_EQ(silent->volume, 0.0f) << "stays silent after unmuting";
  EXPECT_FALSE(Live(sys(), sm->getAmbientChannel(1))->muted);

  // A NaN master counts as a change on every frame.
  sm->update(nullptr, nullptr, nullptr, 0.016f, NAN);
  EXPECT_TRUE(std::isnan(sys()->masterVolume));
  master->setVolume(0.3f);
  sm->update(nullptr, nullptr, nullptr, 0.016f, NAN);
  EXPECT_TRUE(std::isnan(sys()->masterVolume));

  // A new engine after a release starts at its own master volume: the first
  // update sets the game's on it, the same as the old engine had.
  sm->update(nullptr, nullptr, nullptr, 0.016f, 0.8f);
  sm->releaseAll();
  sm->initialize();
  EXPECT_EQ(sys()->masterVolume, 1.0f);
  sm->update(nullptr, nullptr, nullptr, 0.016f, 0.8f);
  EXPECT_EQ(sys()->masterVolume, 0.8f);
}

TEST_F(SoundManagerFixture, ErrorLinesAndRelease) {
  VKTEST_USE_GAME(0);
  Open(0);
  vktest::StderrCapture capture;
  // The check is static and works before any engine exists. 19 has a text of its own, while 500
  // and -2 lie outside the known codes on either side and share one text.
  SoundManager::errorCheck(19);
  SoundManager::errorCheck(500);
  SoundManager::errorCheck(-2);
  EXPECT_EQ(capture.Take(),
            "E/SoundManager: SoundManager:603: static void SoundManager::errorCheck(FMOD_RESULT) : FMOD error 19 : "
            "'Unsupported file or audio format.'.\n"
            "E/SoundManager: SoundManager:603: static void SoundManager::errorCheck(FMOD_RESULT) : FMOD error 500 : "
            "'Unknown error.'.\n"
            "E/SoundManager: SoundManager:603: static void SoundManager::errorCheck(FMOD_RESULT) : FMOD error -2 : "
            "'Unknown error.'.\n");

  // Before initialize: no engine; the life-cycle reactions do nothing.
  sm->OnBackground();
  sm->OnResume();
  sm->update(nullptr, nullptr, nullptr, 0.016f, 0.5f);

  sm->initialize();
  SoundId tone = sm->addSound("tone.wav", SoundManager::kFlagLoop, 1, 1);
  int src = sm->createSource();
  sm->playSound(tone, src, nullptr, 0, 1.0f);
  sm->playMusic(tone, 1.0f);
  // The handle is taken before the release to show that a call on it afterwards returns an error
  // code and does not touch the engine that is gone.
  FMOD::Channel* c = sm->getSource(src).channel;
  sm->releaseAll();
  EXPECT_EQ(sm->getSystem(), nullptr);
  EXPECT_EQ(Port::Audio::CurrentSystem(), nullptr);
  EXPECT_EQ(sm->getSlot(tone).loaded, 0);
  EXPECT_EQ(sm->getTrack(0), -1);
  EXPECT_FALSE(sm->getSource(src).inUse);
  EXPECT_EQ(c->setVolume(1.0f), FMOD_ERR_UNINITIALIZED);
  sm->OnBackground();
  sm->playSound(tone, src, nullptr, 0, 1.0f);
  EXPECT_EQ(SoundManager::GetInstance(), SoundManager::GetInstance());
}

TEST_F(SoundManagerFixture, BackgroundAndResumePauseTheDevice) {
  VKTEST_USE_GAME(1);
  Open(1);
  // Open has switched recording on. It is switched off before initialize so that the engine opens
  // a device stream, which SDL's dummy driver provides without hardware.
  env.Unset("VELDRAKKEN_RECORD");
  sm->initialize();
  SDL_AudioStream* stream = sys()->deviceStream;
  ASSERT_NE(stream, nullptr);
  SDL_AudioDeviceID device = SDL_GetAudioStreamDevice(stream);
  EXPECT_FALSE(SDL_AudioDevicePaused(device));
  sm->OnBackground();
  EXPECT_TRUE(SDL_AudioDevicePaused(device));
  sm->OnResume();
  EXPECT_FALSE(SDL_AudioDevicePaused(device));
}

TEST_F(SoundManagerFixture, LifecycleSignalsPauseAndResumeTheDevice) {
  VKTEST_USE_GAME(0);
  OpenWithLifecycle(0);
  env.Unset("VELDRAKKEN_RECORD");
  sm->initialize();
  SDL_AudioStream* stream = sys()->deviceStream;
  ASSERT_NE(stream, nullptr);
  SDL_AudioDeviceID device = SDL_GetAudioStreamDevice(stream);
  AppLifecycleSignals* life = AppLifecycleSignals::Get();
  // The signals are sent in pairs, and the device is checked only after both of a pair. The
  // manager's own reactions are not called directly here, so the connection itself is tested.
  life->pause();
  life->background();
  EXPECT_TRUE(SDL_AudioDevicePaused(device));
  life->resume();
  life->foreground();
  EXPECT_FALSE(SDL_AudioDevicePaused(device));
  // A sound manager that is gone has left the signals.
  sm->releaseAll();
  sm.reset();
  // If the manager were still connected, this would call into a destroyed object.
  life->background();
}

}  // namespace
