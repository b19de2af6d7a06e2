#pragma once
// The program's own audio engine behind the FMOD-shaped interface the game
// code calls: one system object with a fixed pool of voices, sounds decoded
// from WAV into mono float samples, channel handles that detect stale voices,
// a 3-D listener and a software mixer that feeds SDL's default playback
// device with 48 kHz stereo float frames (or, while a recording is made, the
// recorder through Audio_ReadMixedOutput).
//
// A channel handle is a number, not an address: bits 0..15 hold the voice
// index plus 1, bits 16 and up the voice's generation. The master channel
// group is the number 0xFFFF.

#include <cstdint>
#include <mutex>
#include <vector>

struct SDL_AudioStream;

typedef int FMOD_RESULT;
typedef unsigned int FMOD_MODE;
typedef unsigned int FMOD_INITFLAGS;

enum : FMOD_RESULT {
  FMOD_OK = 0,
  FMOD_ERR_CHANNEL_ALLOC = 2,
  FMOD_ERR_FILE_NOTFOUND = 18,
  FMOD_ERR_FORMAT = 19,
  FMOD_ERR_INVALID_HANDLE = 30,
  FMOD_ERR_INVALID_PARAM = 31,
  FMOD_ERR_NEEDS3D = 40,
  FMOD_ERR_OUTPUT_INIT = 51,
  FMOD_ERR_UNINITIALIZED = 67,
};

constexpr unsigned int FMOD_VERSION = 0x00020221;

constexpr FMOD_MODE FMOD_DEFAULT = 0x00000000;
constexpr FMOD_MODE FMOD_LOOP_OFF = 0x00000001;
constexpr FMOD_MODE FMOD_LOOP_NORMAL = 0x00000002;
constexpr FMOD_MODE FMOD_2D = 0x00000008;
constexpr FMOD_MODE FMOD_3D = 0x00000010;
constexpr FMOD_MODE FMOD_OPENMEMORY = 0x00000800;
constexpr FMOD_MODE FMOD_3D_HEADRELATIVE = 0x00040000;
constexpr FMOD_MODE FMOD_3D_WORLDRELATIVE = 0x00080000;

constexpr FMOD_INITFLAGS FMOD_INIT_NORMAL = 0;

struct FMOD_VECTOR {
  float x, y, z;
};

// Creation info of createSound: the engine reads only the memory length.
struct FMOD_CREATESOUNDEXINFO {
  int cbsize;           // the record's own size in bytes
  unsigned int length;  // bytes of the memory block (FMOD_OPENMEMORY)
  unsigned char unused[216];
};

// The text shown for a result code ("Unknown error." outside 0..81).
const char* FMOD_ErrorString(FMOD_RESULT result);

namespace FMOD {

class System;
class Sound;

// Channel operations. The object pointer is the channel handle itself, so
// these are only ever called through handles the engine gave out.
class ChannelControl {
 public:
  FMOD_RESULT stop();
  FMOD_RESULT setPaused(bool paused);
  FMOD_RESULT setMute(bool mute);
  FMOD_RESULT setVolume(float volume);
  FMOD_RESULT setMode(FMOD_MODE mode);
  FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity);

  ChannelControl() = delete;
  ChannelControl(const ChannelControl&) = delete;
  ChannelControl& operator=(const ChannelControl&) = delete;
};

class Channel : public ChannelControl {
 public:
  FMOD_RESULT setPriority(int priority);
};

class ChannelGroup : public ChannelControl {};

FMOD_RESULT System_Create(System** system, unsigned int headerVersion = FMOD_VERSION);

class Sound {
 public:
  FMOD_RESULT set3DMinMaxDistance(float minimum, float maximum);
  FMOD_RESULT release();

  std::vector<float> samples;  // one channel
  int sampleRate = 0;          // the file's own rate
  FMOD_MODE mode = 0;
  float minDistance = 1.0f;
  float maxDistance = 10000.0f;

 private:
  friend class System;
  Sound() = default;
  ~Sound() = default;
};

class System {
 public:
  FMOD_RESULT getVersion(unsigned int* version);
  FMOD_RESULT init(int voiceCount, FMOD_INITFLAGS flags, void* driverData);
  FMOD_RESULT set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
  FMOD_RESULT update();
  FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                      const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
  FMOD_RESULT getMasterChannelGroup(ChannelGroup** group);
  FMOD_RESULT createSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, Sound** sound);
  FMOD_RESULT playSound(Sound* sound, ChannelGroup* group, bool paused, Channel** channel);
  FMOD_RESULT mixerSuspend();
  FMOD_RESULT mixerResume();
  FMOD_RESULT release();

  struct Voice {
    Sound* sound = nullptr;       // null: the voice is free
    std::uint32_t generation = 1; // never 0; wraps from 0xFFFFFFFF to 1
    double cursor = 0.0;
    bool paused = false;
    bool muted = false;
    float volume = 1.0f;
    FMOD_MODE mode = 0;
    FMOD_VECTOR position{0.0f, 0.0f, 0.0f};
    int priority = 128;
    std::uint64_t age = 0;
  };

  // Engine state; every field is guarded by lock against the audio thread.
  std::recursive_mutex lock;
  SDL_AudioStream* deviceStream = nullptr;
  std::vector<Voice> voices;
  std::uint64_t playCounter = 0;
  FMOD_VECTOR listenerPosition{0.0f, 0.0f, 0.0f};
  FMOD_VECTOR listenerForward{0.0f, 0.0f, 1.0f};
  FMOD_VECTOR listenerUp{0.0f, 1.0f, 0.0f};
  float masterVolume = 1.0f;
  bool masterMuted = false;
  bool masterPaused = false;
  std::vector<float> mixBuffer;

  // Statistics of VELDRAKKEN_AUDIO_DEBUG (checked on the first mix).
  int statsEnabled = -1;
  float statsPeak = 0.0f;
  long long statsFrames = 0;

 private:
  friend FMOD_RESULT System_Create(System**, unsigned int);
  System() = default;
  ~System() = default;
};

}  // namespace FMOD

// Clears 2 x frames floats and mixes the next frames stereo frames into
// them, advancing every voice. Zeros only while no engine exists.
void Audio_ReadMixedOutput(float* destination, int frames);

namespace Port::Audio {

constexpr std::uintptr_t kMasterGroupHandle = 0xFFFF;
constexpr int kOutputRate = 48000;

// The channel operations by handle; the ChannelControl members forward here.
FMOD_RESULT Stop(std::uintptr_t handle);
FMOD_RESULT SetPaused(std::uintptr_t handle, bool paused);
FMOD_RESULT SetMute(std::uintptr_t handle, bool mute);
FMOD_RESULT SetVolume(std::uintptr_t handle, float volume);
FMOD_RESULT SetMode(std::uintptr_t handle, FMOD_MODE mode);
FMOD_RESULT Set3DAttributes(std::uintptr_t handle, const FMOD_VECTOR* position);
FMOD_RESULT SetPriority(std::uintptr_t handle, int priority);

// The engine of this process, null before System_Create and after release.
FMOD::System* CurrentSystem();

// The handle of a voice and the generation that follows a freed one.
std::uintptr_t MakeHandle(int voiceIndex, std::uint32_t generation);
std::uint32_t NextGeneration(std::uint32_t generation);

// Lowers the size of every chunk of a WAVE file (with or without its RIFF
// header) that claims more bytes than follow it, and the RIFF size itself,
// to what is there. Anything else is left as it is.
void ClampWaveChunks(std::vector<std::uint8_t>& bytes);

}  // namespace Port::Audio
