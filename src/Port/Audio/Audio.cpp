// The audio engine: voices, the mixer and the SDL device behind the
// FMOD-shaped interface of Audio.h.
#include "Port/Audio/Audio.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Core/Log.h"
#include "Port/System/System.h"

namespace {

// The engine that channel handles and the recording read resolve through. System_Create sets it
// and System::release clears it, so calls in between reach the engine created last.
FMOD::System* g_system = nullptr;

constexpr const char* kTag = "Audio";
constexpr double kPi = 3.14159265358979323846;

// Texts of the result codes 0..81. The codes the engine itself returns carry
// the texts the sound manager's error lines are known by.
const char* const kErrorTexts[82] = {
    "No errors.",                                                     // 0
    "A call was made on a sound that is not ready.",                  // 1
    "Error trying to allocate a channel.",                            // 2
    "The specified channel has been reused by another sound.",        // 3
    "The DMA buffer could not be allocated.",                         // 4
    "A DSP connection failed.",                                       // 5
    "A DSP command could not be carried out.",                        // 6
    "A DSP format is not supported.",                                 // 7
    "A DSP is already in use.",                                       // 8
    "A DSP connection was not found.",                                // 9
    "A DSP was asked for an input that does not exist.",              // 10
    "A DSP has no output connected.",                                 // 11
    "The DSP could not be found.",                                    // 12
    "A DSP unit has not been released yet.",                          // 13
    "A DSP got a parameter of the wrong type.",                       // 14
    "A DSP is not of the expected type.",                             // 15
    "A sound file could not be read to its end.",                     // 16
    "A file could not be seeked or read.",                            // 17
    "File not found.",                                                // 18
    "Unsupported file or audio format.",                              // 19
    "The file's header does not match its contents.",                 // 20
    "An HTTP request failed.",                                        // 21
    "Access to an HTTP resource was refused.",                        // 22
    "An HTTP resource needs a proxy login.",                          // 23
    "An HTTP server answered with an error.",                         // 24
    "An HTTP request timed out.",                                     // 25
    "The sound format could not be set up.",                          // 26
    "The engine was not initialised properly.",                       // 27
    "An internal error happened.",                                    // 28
    "A value was out of range for its data type.",                    // 29
    "An invalid object handle was used.",                             // 30
    "An invalid parameter was passed to this function.",              // 31
    "An invalid seek position was asked for.",                        // 32
    "A speaker of the wrong layout was named.",                       // 33
    "A synchronisation point is invalid.",                            // 34
    "The thread could not be used for this call.",                    // 35
    "A vector was not normalised or not orthogonal.",                 // 36
    "The buffer the caller gave is too small.",                       // 37
    "Not enough memory or resources.",                                // 38
    "The memory block cannot be used.",                               // 39
    "Tried to call a command on a 2d sound when the command was meant for 3d sound.",  // 40
    "This command is not supported by the hardware.",                 // 41
    "A network connection could not be made.",                        // 42
    "A network operation failed.",                                    // 43
    "The network address could not be found.",                        // 44
    "A network operation would have had to wait.",                    // 45
    "The sound is not ready for this operation.",                     // 46
    "The output device is allocated by another program.",             // 47
    "The output device could not create its buffer.",                 // 48
    "The output device failed on a driver call.",                     // 49
    "The output device does not support the format.",                 // 50
    "Error initializing output device.",                              // 51
    "The output device has no drivers.",                              // 52
    "A plug-in failed.",                                              // 53
    "A plug-in resource is missing.",                                 // 54
    "A plug-in's version does not match.",                            // 55
    "A recording device failed.",                                     // 56
    "A reverb instance is invalid.",                                  // 57
    "Not enough channels for the sub-mix.",                           // 58
    "A sub-sound cannot be used for this.",                           // 59
    "The sub-sound has been loaded already.",                         // 60
    "A sub-sound is shared and cannot be changed.",                   // 61
    "A sub-sound was asked for past the end of the list.",            // 62
    "The tag was not found.",                                         // 63
    "Too many channels were asked for.",                              // 64
    "A text was cut because it was too long.",                        // 65
    "This feature has not been built.",                               // 66
    "This command failed because System::init or System::setDriver was not called.",  // 67
    "The engine has already been initialised.",                       // 68
    "The engine does not support this version.",                      // 69
    "An event call failed.",                                          // 70
    "An event is busy.",                                              // 71
    "An event ran out of its instances.",                             // 72
    "An event could not be found.",                                   // 73
    "The event is loading or unloading.",                             // 74
    "A function was called on a thread it may not be called on.",     // 75
    "A record is loaded already.",                                    // 76
    "A record is not loaded.",                                        // 77
    "A record was signed for another project.",                       // 78
    "The data is not in the expected form.",                          // 79
    "The data is older than this version reads.",                     // 80
    "The data is newer than this version reads.",                     // 81
};

// A null sound marks the slot as free, and the new generation makes older handles to the slot
// stale. The sound itself is not deleted, since several voices may play it. The caller holds the
// lock.
void FreeVoice(FMOD::System::Voice& voice) {
  voice.sound = nullptr;
  voice.generation = Port::Audio::NextGeneration(voice.generation);
}

// The voice a handle names, or null. Caller holds the lock.
FMOD::System::Voice* LookupVoice(FMOD::System* system, std::uintptr_t handle) {
  if (!system) return nullptr;
  // The low 16 bits hold the slot number plus one and the rest the generation: 0x20004 names slot
  // 3 in generation 2. A low part of 0 names no slot, so a null channel pointer ends here.
  std::uintptr_t low = handle & 0xFFFF;
  if (low == 0) return nullptr;
  std::size_t index = static_cast<std::size_t>(low - 1);
  if (index >= system->voices.size()) return nullptr;
  FMOD::System::Voice& voice = system->voices[index];
  if (!voice.sound) return nullptr;
  // The slot may have been freed and given to another sound since the handle was made; the
  // differing generation keeps an old handle from controlling the new sound.
  if (voice.generation != static_cast<std::uint32_t>(handle >> 16)) return nullptr;
  return &voice;
}

// Runs one channel operation: 67 without an engine, the master group's
// branch for 0xFFFF, 30 for a handle of no live voice.
template <typename Master, typename OnVoice>
FMOD_RESULT ChannelOp(std::uintptr_t handle, Master master, OnVoice onVoice) {
  FMOD::System* system = g_system;
  if (!system) return FMOD_ERR_UNINITIALIZED;
  // Held until the operation returns, so the mixer cannot free or reassign the voice between the
  // lookup and the change. The mutex is recursive, so a thread that already holds it may enter
  // again.
  std::lock_guard<std::recursive_mutex> guard(system->lock);
  if (handle == Port::Audio::kMasterGroupHandle) return master(*system);
  FMOD::System::Voice* voice = LookupVoice(system, handle);
  if (!voice) return FMOD_ERR_INVALID_HANDLE;
  return onVoice(*voice);
}

float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

FMOD_VECTOR Cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The left and right gains of a voice for one buffer.
void VoiceGains(const FMOD::System& system, const FMOD::System::Voice& voice, float masterGain, float* left,
                float* right) {
  // Mute only zeroes the gain; the mixer still advances the cursor, so an unmuted sound continues
  // at the place it would have reached.
  float g = voice.muted ? 0.0f : voice.volume;
  float l = g;
  float r = g;
  if (voice.mode & FMOD_3D) {
    float x, y, z;
    // A head-relative position is already given in the listener's axes, so the listener's place
    // and direction do not enter.
    if (voice.mode & FMOD_3D_HEADRELATIVE) {
      x = voice.position.x;
      y = voice.position.y;
      z = voice.position.z;
    } else {
      FMOD_VECTOR d{voice.position.x - system.listenerPosition.x, voice.position.y - system.listenerPosition.y,
                    voice.position.z - system.listenerPosition.z};
      // Up cross forward gives the right-hand axis: up (0,1,0) and forward (0,0,1) give (1,0,0),
      // so a positive x lies to the right. The listener's vectors are used as given, so they need
      // unit length and right angles for the distance to come out true.
      x = Dot(Cross(system.listenerUp, system.listenerForward), d);
      y = Dot(system.listenerUp, d);
      z = Dot(system.listenerForward, d);
    }
    float dist = std::sqrt(x * x + y * y + z * z);
    const float minimum = voice.sound->minDistance;
    const float maximum = voice.sound->maxDistance;
    // Full volume up to the minimum distance, then a straight line down to silence at the maximum.
    // With distances 10 and 110 a source at 60 gets 1 - 50/100 = 0.5. The division is reached only
    // when the distance lies between the two, so the divisor is above 0.
    if (dist > minimum) {
      if (dist >= maximum) {
        g = 0.0f;
      } else {
        g = g * (1.0f - (dist - minimum) / (maximum - minimum));
      }
    }
    if (dist > 0.001f) {
      // Constant-power panning by the sideways share of the direction. The 0.85 keeps some sound
      // in the far ear: fully right gives an angle of 1.85 * pi / 4, so about 0.12 left and 0.99
      // right before the scaling below.
      double a = (x / dist * 0.85 + 1.0) * kPi / 4.0;
      l = static_cast<float>(std::cos(a));
      r = static_cast<float>(std::sin(a));
    } else {
      // Practically at the listener there is no direction to divide by, so both sides get the
      // centre value.
      l = r = 0.70710677f;
    }
    // The factor of root 2 brings a centred source back to gain 1 on both sides (0.7071 * 1.4142),
    // matching a 2D voice. A source far to one side reaches about 1.40 there.
    l = l * g * 1.4142135f;
    r = r * g * 1.4142135f;
  }
  *left = l * masterGain;
  *right = r * masterGain;
}

// The mixer: n stereo frames into destination. Caller holds the lock.
void Mix(FMOD::System& system, float* destination, int n) {
  if (n <= 0) return;
  std::fill(destination, destination + static_cast<std::size_t>(n) * 2, 0.0f);
  // Returns after the buffer was cleared, so the caller gets silence, and before any cursor moves,
  // so the sounds resume where they stood.
  if (system.masterPaused) return;
  const float masterGain = system.masterMuted ? 0.0f : system.masterVolume;

  for (FMOD::System::Voice& voice : system.voices) {
    if (!voice.sound || voice.paused) continue;
    const std::vector<float>& samples = voice.sound->samples;
    // A sound without samples has nothing to interpolate and would make the wrap below divide by
    // zero, so its voice ends at once.
    if (samples.empty()) {
      FreeVoice(voice);
      continue;
    }
    float left, right;
    VoiceGains(system, voice, masterGain, &left, &right);
    const bool loop = (voice.mode & FMOD_LOOP_NORMAL) != 0;
    // Source samples per output frame. This resamples while mixing: a 24000 Hz sound at 48000 Hz
    // output moves 0.5 samples a frame, so each sample spans two frames.
    const double step = static_cast<double>(voice.sound->sampleRate) / Port::Audio::kOutputRate;
    const std::size_t count = samples.size();
    const double end = static_cast<double>(count);
    for (int k = 0; k < n; ++k) {
      if (voice.cursor >= end) {
        if (!loop) {
          // Freeing clears voice.sound, which keeps the check after the loop from freeing the slot
          // a second time.
          FreeVoice(voice);
          break;
        }
        // The remainder keeps the fraction, so the loop stays in step: with 100 samples a cursor
        // of 100.4 becomes 0.4. fmod also copes with a sound so short that one step passes its
        // length more than once.
        voice.cursor = std::fmod(voice.cursor, end);
      }
      std::size_t i = static_cast<std::size_t>(voice.cursor);
      float f = static_cast<float>(voice.cursor - static_cast<double>(i));
      float s0 = samples[i];
      // The last sample blends into the first one when looping, which avoids a click at the seam;
      // a one-shot sound holds its last sample instead of reading past the end.
      float s1 = i + 1 < count ? samples[i + 1] : (loop ? samples[0] : samples[i]);
      // Linear interpolation between neighbours: 0.2 and 0.6 at a fraction of 0.25 give 0.3.
      float v = s0 + (s1 - s0) * f;
      destination[2 * k] += v * left;
      destination[2 * k + 1] += v * right;
      voice.cursor += step;
    }
    // A one-shot sound that ends exactly with the buffer is freed now, so its slot is available to
    // playSound before the next mix.
    if (voice.sound && !loop && voice.cursor >= end) FreeVoice(voice);
  }

  // Clamping waits until all voices are summed, since voices may exceed the range and cancel each
  // other on the way. The peak is taken afterwards and so never reads above 1.
  float peak = 0.0f;
  for (std::size_t i = 0, total = static_cast<std::size_t>(n) * 2; i < total; ++i) {
    float v = std::clamp(destination[i], -1.0f, 1.0f);
    destination[i] = v;
    peak = std::max(peak, std::fabs(v));
  }

  // A negative value means not asked yet; the environment is looked up once and the answer kept,
  // not on each buffer.
  if (system.statsEnabled < 0) system.statsEnabled = Port::System::HasEnvironmentValue("VELDRAKKEN_AUDIO_DEBUG") ? 1 : 0;
  if (system.statsEnabled == 1) {
    system.statsPeak = std::max(system.statsPeak, peak);
    system.statsFrames += n;
    // Reports after 96000 frames or more, about two seconds at 48000 Hz, and then starts a new
    // measurement.
    if (system.statsFrames > 95999) {
      int busy = 0;
      for (const FMOD::System::Voice& voice : system.voices) busy += voice.sound ? 1 : 0;
      __android_log_print(LOG_PRIORITY_INFO, kTag, "voices %d, peak %.3f, master %.2f%s", busy,
                          static_cast<double>(system.statsPeak), static_cast<double>(system.masterVolume),
                          system.masterMuted ? " (muted)" : "");
      system.statsFrames = 0;
      system.statsPeak = 0.0f;
    }
  }
}

void SDLCALL DeviceCallback(void* userData, SDL_AudioStream* stream, int wanted, int total) {
  // Sizes are in bytes, and one stereo frame of two 32-bit floats takes 8. Less than one frame
  // cannot be delivered.
  if (wanted < 8) return;
  auto* system = static_cast<FMOD::System*>(userData);
  std::lock_guard<std::recursive_mutex> guard(system->lock);
  // Rounds down to whole frames: 4100 bytes wanted give 512 frames, so 4096 bytes are put into the
  // stream.
  int frames = wanted / 8;
  std::size_t floats = static_cast<std::size_t>(frames) * 2;
  // The buffer only grows, so once it has met the largest request the audio thread allocates
  // nothing more here.
  if (system->mixBuffer.size() < floats) system->mixBuffer.resize(floats);
  Mix(*system, system->mixBuffer.data(), frames);
  SDL_PutAudioStreamData(stream, system->mixBuffer.data(), frames * 8);
}

// Channel and group pointers carry a handle number instead of an address, so this cast just gets
// the number back.
std::uintptr_t HandleOf(const void* object) { return reinterpret_cast<std::uintptr_t>(object); }

}  // namespace

const char* FMOD_ErrorString(FMOD_RESULT result) {
  // The table covers 0 to 81 without gaps, so the range check is all that guards the index.
  if (result < 0 || result > 81) return "Unknown error.";
  return kErrorTexts[result];
}

namespace Port::Audio {

FMOD::System* CurrentSystem() { return g_system; }

// The added 1 keeps the low half from being 0 for slot 0: slot 0 in generation 1 is 0x10001. The
// slot number must fit in 16 bits, or it would run into the generation.
std::uintptr_t MakeHandle(int voiceIndex, std::uint32_t generation) {
  return (static_cast<std::uintptr_t>(voiceIndex) + 1) | (static_cast<std::uintptr_t>(generation) << 16);
}

std::uint32_t NextGeneration(std::uint32_t generation) {
  std::uint32_t next = generation + 1;  // unsigned: wraps, never overflows
  // Generation 0 is skipped on wrap-around, so 0xFFFFFFFF is followed by 1. The master group's
  // handle has 0 in that place, which keeps it apart from a voice's handle.
  return next == 0 ? 1 : next;
}

FMOD_RESULT Stop(std::uintptr_t handle) {
  return ChannelOp(
      handle,
      [](FMOD::System& s) {
        for (FMOD::System::Voice& voice : s.voices) {
          // Free slots are left alone, so their generation does not move without need.
          if (voice.sound) FreeVoice(voice);
        }
        return FMOD_OK;
      },
      [](FMOD::System::Voice& voice) {
        // The handle is stale from here on, so stopping the same channel twice answers 30 the
        // second time.
        FreeVoice(voice);
        return FMOD_OK;
      });
}

// The master flag is kept apart from the voices' own flags: releasing the master pause leaves a
// voice that was paused by itself silent.
FMOD_RESULT SetPaused(std::uintptr_t handle, bool paused) {
  return ChannelOp(
      handle, [&](FMOD::System& s) { s.masterPaused = paused; return FMOD_OK; },
      [&](FMOD::System::Voice& voice) { voice.paused = paused; return FMOD_OK; });
}

FMOD_RESULT SetMute(std::uintptr_t handle, bool mute) {
  return ChannelOp(
      handle, [&](FMOD::System& s) { s.masterMuted = mute; return FMOD_OK; },
      [&](FMOD::System::Voice& voice) { voice.muted = mute; return FMOD_OK; });
}

// The value is stored as given and takes effect with the next mixed buffer; master and voice
// volume multiply, and the sum is limited only at the end of the mix.
FMOD_RESULT SetVolume(std::uintptr_t handle, float volume) {
  return ChannelOp(
      handle, [&](FMOD::System& s) { s.masterVolume = volume; return FMOD_OK; },
      [&](FMOD::System::Voice& voice) { voice.volume = volume; return FMOD_OK; });
}

FMOD_RESULT SetMode(std::uintptr_t handle, FMOD_MODE mode) {
  return ChannelOp(
      handle, [](FMOD::System&) { return FMOD_OK; },
      [&](FMOD::System::Voice& voice) {
        // Each mask is a set of alternatives. A group that the new mode mentions is replaced and
        // the others keep their bits: a voice in mode 0x9 given 0x2 becomes 0xA, since only the
        // 0x3 group changes. A mode of 0 therefore changes nothing.
        for (FMOD_MODE group : {0xC0000u, 0x3u, 0x18u}) {
          if (mode & group) voice.mode = (voice.mode & ~group) | (mode & group);
        }
        return FMOD_OK;
      });
}

FMOD_RESULT Set3DAttributes(std::uintptr_t handle, const FMOD_VECTOR* position) {
  // The master group has no position and answers with an error. A 2D voice accepts one, but the
  // mixer reads it only while the voice's 3D bit is set.
  return ChannelOp(
      handle, [](FMOD::System&) { return FMOD_ERR_NEEDS3D; },
      [&](FMOD::System::Voice& voice) {
        if (position) voice.position = *position;
        return FMOD_OK;
      });
}

// A larger number means less important: playSound steals from the highest one first. The master
// group accepts the call and ignores it.
FMOD_RESULT SetPriority(std::uintptr_t handle, int priority) {
  return ChannelOp(
      handle, [](FMOD::System&) { return FMOD_OK; },
      [&](FMOD::System::Voice& voice) {
        voice.priority = priority;
        return FMOD_OK;
      });
}

}  // namespace Port::Audio

void Audio_ReadMixedOutput(float* destination, int frames) {
  if (!destination || frames <= 0) return;
  FMOD::System* system = g_system;
  if (!system) {
    // Without an engine the caller still gets a full buffer of silence, so a recording keeps its
    // length.
    std::fill(destination, destination + static_cast<std::size_t>(frames) * 2, 0.0f);
    return;
  }
  std::lock_guard<std::recursive_mutex> guard(system->lock);
  // Runs the same mixer as the device callback and moves the cursors forward. Two readers would
  // each get only part of the sound, which is why init opens no device while recording.
  Mix(*system, destination, frames);
}

namespace Port::Audio {

// The decoder reserves what a chunk's header claims before it reads, so a
// damaged or cut-off file that claims gigabytes would be given them. Every
// chunk is made to claim at most the bytes that follow it; a short file then
// decodes what it holds.
void ClampWaveChunks(std::vector<std::uint8_t>& bytes) {
  // Chunk lengths are little-endian, so they are put together byte by byte, independent of the
  // machine's byte order and alignment.
  auto Get32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
  };
  auto Put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // The decoder also takes a file that begins with "WAVE" and no RIFF header.
  std::size_t at = 0;
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
    // The RIFF length excludes its own 8 header bytes: a file of 1000 bytes may claim 992 at most.
    // The narrowing loses nothing, since the real size is below the 32-bit claim.
    if (Get32(4) > bytes.size() - 8) Put32(4, static_cast<std::uint32_t>(bytes.size() - 8));
    at = 12;
  } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "WAVE", 4) == 0) {
    at = 4;
  } else {
    return;
  }
  // The loop runs only while a whole chunk header fits, which keeps the subtraction below from
  // wrapping. With the header at 36 in a file of 1044 bytes, 1000 bytes are left, so a claim of
  // 4000 becomes 1000.
  while (at + 8 <= bytes.size()) {
    const std::size_t left = bytes.size() - at - 8;
    std::uint32_t length = Get32(at + 4);
    if (length > left) {
      length = static_cast<std::uint32_t>(left);
      Put32(at + 4, length);
    }
    // Chunks are padded to an even size: a length of 5 advances by 8 + 5 + 1. Each pass moves at
    // least 8 bytes, so the walk ends even on lengths of 0.
    at += 8 + static_cast<std::size_t>(length) + (length & 1u);
  }
}

}  // namespace Port::Audio

namespace FMOD {

// In these forwarding methods "this" is a handle number, not an object, so they may only pass it
// on; reading a member through it would access an invalid address.
FMOD_RESULT ChannelControl::stop() { return Port::Audio::Stop(HandleOf(this)); }
FMOD_RESULT ChannelControl::setPaused(bool paused) { return Port::Audio::SetPaused(HandleOf(this), paused); }
FMOD_RESULT ChannelControl::setMute(bool mute) { return Port::Audio::SetMute(HandleOf(this), mute); }
FMOD_RESULT ChannelControl::setVolume(float volume) { return Port::Audio::SetVolume(HandleOf(this), volume); }
FMOD_RESULT ChannelControl::setMode(FMOD_MODE mode) { return Port::Audio::SetMode(HandleOf(this), mode); }
// The second vector is ignored: the mixer's step depends on the sample rate alone, so movement
// does not change the pitch.
FMOD_RESULT ChannelControl::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR*) {
  return Port::Audio::Set3DAttributes(HandleOf(this), position);
}
FMOD_RESULT Channel::setPriority(int priority) { return Port::Audio::SetPriority(HandleOf(this), priority); }

FMOD_RESULT System_Create(System** system, unsigned int) {
  if (!system) return FMOD_ERR_INVALID_PARAM;
  System* created = new System();
  g_system = created;
  *system = created;
  return FMOD_OK;
}

FMOD_RESULT System::getVersion(unsigned int* version) {
  if (version) *version = FMOD_VERSION;
  return FMOD_OK;
}

FMOD_RESULT System::init(int voiceCount, FMOD_INITFLAGS, void*) {
  // A count below 1 gets 32 voices, since playSound fails when the list is empty.
  if (voiceCount < 1) voiceCount = 32;
  {
    std::lock_guard<std::recursive_mutex> guard(lock);
    voices.resize(static_cast<std::size_t>(voiceCount));
  }
  if (!SDL_WasInit(SDL_INIT_AUDIO) && !SDL_InitSubSystem(SDL_INIT_AUDIO)) {
    __android_log_print(LOG_PRIORITY_ERROR, kTag, "SDL audio init failed: %s", SDL_GetError());
    return FMOD_ERR_OUTPUT_INIT;
  }
  const char* record = std::getenv("VELDRAKKEN_RECORD");
  // While recording, time advances by video frames, so the mix is pulled by Audio_ReadMixedOutput
  // and no device callback may consume it as well.
  if (record && *record) {
    __android_log_print(LOG_PRIORITY_INFO, kTag, "recording: no audio device, %d voices", voiceCount);
    return FMOD_OK;
  }
  if (deviceStream) return FMOD_OK;  // a second init keeps the open device
  // This is the layout the mixer writes, 32-bit float stereo; SDL converts it to what the device
  // takes.
  SDL_AudioSpec spec{SDL_AUDIO_F32, 2, Port::Audio::kOutputRate};
  SDL_AudioStream* stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, DeviceCallback, this);
  if (!stream) {
    __android_log_print(LOG_PRIORITY_ERROR, kTag, "cannot open the audio device: %s", SDL_GetError());
    return FMOD_ERR_OUTPUT_INIT;
  }
  deviceStream = stream;
  // SDL opens the device paused, so no callback comes before this call.
  SDL_ResumeAudioStreamDevice(stream);
  const char* driver = SDL_GetCurrentAudioDriver();
  __android_log_print(LOG_PRIORITY_INFO, kTag, "SDL audio: %s, %d voices", driver ? driver : "", voiceCount);
  return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float, float, float) { return FMOD_OK; }

// Nothing is left to do per frame: the mixing happens when the device or the recorder asks for
// samples.
FMOD_RESULT System::update() { return FMOD_OK; }

// There is one listener, whatever index is passed. A null vector keeps its former value, and the
// lock stops the mixer from seeing a half-changed listener.
FMOD_RESULT System::set3DListenerAttributes(int, const FMOD_VECTOR* position, const FMOD_VECTOR*,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up) {
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (position) listenerPosition = *position;
  if (forward) listenerForward = *forward;
  if (up) listenerUp = *up;
  return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** group) {
  // The group is a reserved number in a pointer's clothes, not an object; ChannelOp recognises it
  // and applies the call to the whole mix.
  if (group) *group = reinterpret_cast<ChannelGroup*>(Port::Audio::kMasterGroupHandle);
  return FMOD_OK;
}

FMOD_RESULT System::createSound(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* info, Sound** sound) {
  if (!sound) return FMOD_ERR_INVALID_PARAM;
  *sound = nullptr;
  if (!nameOrData) return FMOD_ERR_INVALID_PARAM;
  std::vector<Uint8> bytes;
  if (mode & FMOD_OPENMEMORY) {
    if (!info || info->length == 0) return FMOD_ERR_INVALID_PARAM;
    const auto* from = reinterpret_cast<const Uint8*>(nameOrData);
    // Copied because the chunk lengths are corrected in place, and the caller's memory must stay
    // unchanged.
    bytes.assign(from, from + info->length);
  } else {
    std::size_t size = 0;
    void* loaded = SDL_LoadFile(nameOrData, &size);
    if (!loaded) return FMOD_ERR_FILE_NOTFOUND;
    const auto* from = static_cast<const Uint8*>(loaded);
    bytes.assign(from, from + size);
    SDL_free(loaded);
  }
  Port::Audio::ClampWaveChunks(bytes);
  // The stream reads straight from bytes without a copy, so the vector must outlive the decoding.
  SDL_IOStream* io = SDL_IOFromConstMem(bytes.data(), bytes.size());
  if (!io) return FMOD_ERR_FILE_NOTFOUND;

  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  // The true argument makes SDL close the stream on success and on failure, so no path below has
  // to.
  if (!SDL_LoadWAV_IO(io, true, &spec, &data, &length)) {
    __android_log_print(LOG_PRIORITY_ERROR, kTag, "cannot decode sound: %s", SDL_GetError());
    return FMOD_ERR_FORMAT;
  }
  // Everything becomes mono float, because the mixer places one signal between left and right. The
  // file's own rate is kept, as the mixer resamples while playing.
  SDL_AudioSpec mono{SDL_AUDIO_F32, 1, spec.freq};
  Uint8* converted = nullptr;
  int convertedLength = 0;
  bool ok = SDL_ConvertAudioSamples(&spec, data, static_cast<int>(length), &mono, &converted, &convertedLength);
  SDL_free(data);
  if (!ok) return FMOD_ERR_FORMAT;

  Sound* created = new Sound();
  // The converted length is in bytes. A file without samples still makes a valid sound, whose
  // voice the mixer frees at its first pass.
  std::size_t count = convertedLength > 0 ? static_cast<std::size_t>(convertedLength) / sizeof(float) : 0;
  created->samples.resize(count);
  if (count) std::memcpy(created->samples.data(), converted, count * sizeof(float));
  SDL_free(converted);
  created->sampleRate = spec.freq;
  created->mode = mode;
  *sound = created;
  return FMOD_OK;
}

FMOD_RESULT System::playSound(Sound* sound, ChannelGroup*, bool paused, Channel** channel) {
  if (channel) *channel = nullptr;
  if (!sound) return FMOD_ERR_INVALID_PARAM;
  std::lock_guard<std::recursive_mutex> guard(lock);
  if (voices.empty()) return FMOD_ERR_CHANNEL_ALLOC;
  std::size_t index = voices.size();
  // The first free slot is taken; index stays at the list's size when there is none.
  for (std::size_t i = 0; i < voices.size(); ++i) {
    if (!voices[i].sound) {
      index = i;
      break;
    }
  }
  if (index == voices.size()) {
    // Steal: the least important voice, among equals the one playing longest.
    index = 0;
    for (std::size_t i = 1; i < voices.size(); ++i) {
      const Voice& v = voices[i];
      const Voice& best = voices[index];
      // With priorities 128, 200, 200 and ages 5, 9, 7 the third voice is taken: 200 is less
      // important than 128, and 7 started before 9. The new sound's own importance is not
      // compared.
      if (v.priority > best.priority || (v.priority == best.priority && v.age < best.age)) index = i;
    }
    // Freeing first changes the generation, so the former owner's handle fails instead of steering
    // the new sound.
    FreeVoice(voices[index]);
  }
  Voice& voice = voices[index];
  // Each setting of the previous sound is overwritten; only the generation stays, because the
  // handle made below depends on it.
  voice.sound = sound;
  voice.cursor = 0.0;
  // Starting paused lets the caller set volume and position before the mixer can run between the
  // calls.
  voice.paused = paused;
  voice.muted = false;
  voice.volume = 1.0f;
  voice.mode = sound->mode;
  voice.position = {0.0f, 0.0f, 0.0f};
  voice.priority = 128;
  voice.age = ++playCounter;
  if (channel) {
    *channel = reinterpret_cast<Channel*>(Port::Audio::MakeHandle(static_cast<int>(index), voice.generation));
  }
  return FMOD_OK;
}

// Stopping the device also stops the callback, so the cursors stay put until mixerResume. Without
// a device, as in a recording, both calls do nothing.
FMOD_RESULT System::mixerSuspend() {
  if (deviceStream) SDL_PauseAudioStreamDevice(deviceStream);
  return FMOD_OK;
}

FMOD_RESULT System::mixerResume() {
  if (deviceStream) SDL_ResumeAudioStreamDevice(deviceStream);
  return FMOD_OK;
}

FMOD_RESULT System::release() {
  if (deviceStream) {
    // This comes first because the callback uses the engine deleted below. The engine's lock is
    // not held here: the callback takes it too, and waiting for it under the lock could hang.
    SDL_DestroyAudioStream(deviceStream);  // ends the callback
    deviceStream = nullptr;
  }
  // A newer engine may have taken the place, and it stays current. Sounds are not deleted here;
  // their owner releases them separately.
  if (g_system == this) g_system = nullptr;
  delete this;
  return FMOD_OK;
}

FMOD_RESULT Sound::set3DMinMaxDistance(float minimum, float maximum) {
  // Callers set distances before the sound plays; the lock only keeps a
  // late change from racing the mixer.
  std::unique_lock<std::recursive_mutex> guard;
  if (System* system = g_system) guard = std::unique_lock<std::recursive_mutex>(system->lock);
  minDistance = minimum;
  // Keeps the maximum above the minimum: 10 and 5 are stored as 10 and 11. The mixer reads both
  // values for each buffer, so voices already playing follow the change.
  maxDistance = maximum > minimum ? maximum : minimum + 1.0f;
  return FMOD_OK;
}

FMOD_RESULT Sound::release() {
  if (System* system = g_system) {
    std::lock_guard<std::recursive_mutex> guard(system->lock);
    for (System::Voice& voice : system->voices) {
      // Voices hold a plain pointer to the sound, so they are freed under the lock before the
      // deletion; otherwise the next mix would read deleted samples.
      if (voice.sound == this) FreeVoice(voice);
    }
  }
  delete this;
  return FMOD_OK;
}

}  // namespace FMOD
