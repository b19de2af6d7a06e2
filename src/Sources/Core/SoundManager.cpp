/*
 * Keeps the game's sound state in a slot table, a source table and two track sides, and turns it
 * into FMOD calls. initialize comes first; then the derived class loads sounds into slots, and
 * playSound pairs a loaded slot with a source from createSource. Music and ambient tracks share
 * sides A and B: the play methods choose the side, while update moves the fade, sets both volumes
 * and stops the side that has faded out. releaseAll ends the engine, after which initialize can
 * make a new one.
 */
#include "Core/SoundManager.h"

#include <cmath>
#include <cstdio>

#include "Core/Log.h"

namespace {

constexpr const char* kSource = "src/Sources/Core/SoundManager";
constexpr const char* kInitialize = "void SoundManager::initialize()";

// Takes the base class, so channels and the master group alike become the integer handle passed to
// the Port::Audio calls.
std::uintptr_t Handle(const FMOD::ChannelControl* channel) { return reinterpret_cast<std::uintptr_t>(channel); }

// Logs a failure and lets the caller go on with its next step.
void Check(FMOD_RESULT result) {
  if (result != FMOD_OK) SoundManager::errorCheck(result);
}

// Listener and sounds both pass through here to share one set of axes: (1, 2, 3) becomes (1, 2,
// -3).
FMOD_VECTOR ToEngine(const Math::Vector3& v) { return {v.x, v.y, -v.z}; }

// The fade position one step towards target (0 or 1), stopping there.
float FadeTowards(float position, float target, float step) {
  // The clamp keeps a long frame from overshooting: from 0.2 towards 0 with step 0.5 the result is
  // 0, not -0.3.
  if (position > target) return position - step < target ? target : position - step;
  if (position < target) return position + step > target ? target : position + step;
  return position;
}

}  // namespace

SoundManager* SoundManager::GetInstance() {
  // Built on the first call and never deleted here, so late callers still find the object.
  static SoundManager* instance = new SoundManagerAndroid();
  return instance;
}

SoundManager::SoundManager() : slots_(), sources_() {}

SoundManager::~SoundManager() = default;

void SoundManager::initialize() {
  Log_MessageF(LOG_PRIORITY_INFO, kSource, kInitialize, 26, "begin");
  muted_ = false;
  // The new engine starts at its own master volume, whatever the one before
  // was set to: the first update sets the game's volume on it.
  lastMasterVolume_ = 1.0f;

  FMOD_RESULT result = FMOD::System_Create(&system_, FMOD_VERSION);
  if (result == FMOD_OK) {
    Log_MessageF(LOG_PRIORITY_INFO, kSource, kInitialize, 37, "FMOD::System_Create: OK");
  } else {
    errorCheck(result);
    Log_MessageF(LOG_PRIORITY_ERROR, kSource, kInitialize, 41, "FMOD::System_Create: failed. Result: %i.", result);
  }

  unsigned int version = 0;
  result = system_ ? system_->getVersion(&version) : FMOD_ERR_UNINITIALIZED;
  if (result == FMOD_OK) {
    Log_MessageF(LOG_PRIORITY_INFO, kSource, kInitialize, 50, "FMOD Version: %06x", version);
  } else {
    errorCheck(result);
    Log_MessageF(LOG_PRIORITY_ERROR, kSource, kInitialize, 54, "FMOD_System::GetVersion: Failed. Result: %i", result);
  }
  // version is still 0 when the engine could not be made or asked, so this return also keeps a
  // null system_ from reaching init.
  if (version < FMOD_VERSION) {
    Log_MessageF(LOG_PRIORITY_ERROR, kSource, kInitialize, 59,
                 "Old FMOD runtime! Runtime version: 0x%x, Header version: 0x%x.", version, FMOD_VERSION);
    return;
  }

  result = system_->init(32, FMOD_INIT_NORMAL, nullptr);
  if (result == FMOD_OK) {
    Log_MessageF(LOG_PRIORITY_INFO, kSource, kInitialize, 68, "FMOD_System::Init: OK");
  } else {
    errorCheck(result);
    Log_MessageF(LOG_PRIORITY_ERROR, kSource, kInitialize, 72, "FMOD_System::Init: Failed. Result: %i", result);
  }

  // Doppler scale, game units per metre and rolloff scale: 128 units count as one metre.
  result = system_->set3DSettings(1.0f, 128.0f, 1.0f);
  if (result == FMOD_OK) {
    Log_MessageF(LOG_PRIORITY_INFO, kSource, kInitialize, 80, "FMOD_System::Set3DSettings: OK");
  } else {
    errorCheck(result);
    Log_MessageF(LOG_PRIORITY_ERROR, kSource, kInitialize, 84, "FMOD_System::Set3DSettings: Failed. Result: %i",
                 result);
  }

  // Slots are marked empty without freeing anything, so releaseAll has to run before a second
  // initialize.
  for (SoundSlot& slot : slots_) {
    slot.fileBytes = nullptr;
    slot.loaded = 0;
  }
  for (Source& source : sources_) {
    source.inUse = false;
    source.channel = nullptr;
  }
  // -1 marks a side without a track; ValidSlot rejects it, so update and stopAmbient pass over
  // that side.
  trackA_ = trackB_ = -1;
  volumeA_ = volumeB_ = 1.0f;
  currentSide_ = 0;
  fadePosition_ = 0.0f;

  Log_MessageF(LOG_PRIORITY_INFO, kSource, kInitialize, 112, "end");
}

void SoundManager::errorCheck(FMOD_RESULT result) {
  Log_MessageF(LOG_PRIORITY_ERROR, kSource, "static void SoundManager::errorCheck(FMOD_RESULT)", 603,
               "FMOD error %d : '%s'.", result, FMOD_ErrorString(result));
}

// Hands out the lowest free index, which stays taken until it is released; playSound ignores the
// -1 given when all are in use.
int SoundManager::createSource() {
  for (int i = 0; i < kSourceCount; ++i) {
    if (!sources_[i].inUse) {
      sources_[i].inUse = true;
      return i;
    }
  }
  std::printf("Error: too many sound sources!\n");
  std::fflush(stdout);
  return -1;
}

// Only frees the index: a sound still playing on it is not stopped.
void SoundManager::releaseSource(int source) {
  if (source >= 0 && source < kSourceCount) sources_[source].inUse = false;
}

void SoundManager::playSound(int slot, int source, const Math::Vector3* position, int headRelative, float volume) {
  if (muted_) volume = 0.0f;
  if (!ValidSlot(slot) || source < 0 || source >= kSourceCount) return;
  SoundSlot& s = slots_[slot];
  Source& src = sources_[source];
  if (!s.loaded || !src.inUse || !system_) return;

  // Started paused, so that mode, position and volume are in place before anything is heard.
  Check(system_->playSound(s.sound, nullptr, true, &src.channel));
  const std::uintptr_t channel = Handle(src.channel);
  if (s.flags & kFlag3D) {
    const FMOD_VECTOR origin{0.0f, 0.0f, 0.0f};
    // Head-relative wins over a given position and puts the sound at the listener; with neither,
    // it sits at the world's origin.
    if (headRelative) {
      Check(Port::Audio::SetMode(channel, FMOD_3D_HEADRELATIVE));
      Check(Port::Audio::Set3DAttributes(channel, &origin));
    } else if (position) {
      const FMOD_VECTOR p = ToEngine(*position);
      Check(Port::Audio::Set3DAttributes(channel, &p));
    } else {
      Check(Port::Audio::Set3DAttributes(channel, &origin));
    }
  }
  Check(Port::Audio::SetVolume(channel, volume));
  Check(Port::Audio::SetPaused(channel, false));
}

// Callers must have checked the slot, which is used as an index here. Priority 0 is the engine's
// highest, so tracks are the last to lose their voice when channels run short.
void SoundManager::StartTrack(int slot, FMOD::Channel** channel, float volume) {
  if (!system_) return;
  Check(system_->playSound(slots_[slot].sound, nullptr, true, channel));
  const std::uintptr_t handle = Handle(*channel);
  Check(Port::Audio::SetPriority(handle, 0));
  Check(Port::Audio::SetVolume(handle, volume));
  Check(Port::Audio::SetPaused(handle, false));
}

void SoundManager::playMusic(int slot, float volume) {
  if (muted_) volume = 0.0f;
  if (!ValidSlot(slot) || !slots_[slot].loaded) return;
  // Asking for the track that is already current changes nothing, not even its volume.
  if ((trackA_ == slot && currentSide_ == 0) || (trackB_ == slot && currentSide_ == 1)) return;
  // Music does not cross-fade: both sides stop, and side A starts with the fade at 0, which gives
  // it full weight at once.
  stopAmbient();
  StartTrack(slot, &channelA_, volume);
  trackA_ = slot;
  currentSide_ = 0;
  fadePosition_ = 0.0f;
  volumeA_ = volume;
}

void SoundManager::playAmbient(int slot, float volume) {
  if (muted_) volume = 0.0f;
  if (!ValidSlot(slot) || !slots_[slot].loaded) return;
  // A track still held by either side is not restarted: the fade turns towards it and the volume
  // argument is ignored.
  if (trackA_ == slot) {
    currentSide_ = 0;
    return;
  }
  if (trackB_ == slot) {
    currentSide_ = 1;
    return;
  }
  int side;
  // The new track avoids the side now playing, so that one can fade out: with A current and
  // playing B is taken, with B current and playing A, and with both empty B.
  if (currentSide_ == 0 && trackA_ >= 0) {
    side = 1;
  } else {
    side = trackB_ < 0 ? 1 : 0;
  }
  currentSide_ = side;
  int& track = side == 0 ? trackA_ : trackB_;
  FMOD::Channel*& channel = side == 0 ? channelA_ : channelB_;
  // The chosen side may still be fading out an older track, which is cut off here.
  if (ValidSlot(track)) {
    if (slots_[track].loaded) Port::Audio::Stop(Handle(channel));
    track = -1;
  }
  StartTrack(slot, &channel, volume);
  track = slot;
  (side == 0 ? volumeA_ : volumeB_) = volume;
}

void SoundManager::stopAmbient() {
  if (ValidSlot(trackA_)) {
    // The side is cleared even when its slot was released meanwhile; only the stop is left out
    // then.
    if (slots_[trackA_].loaded) Port::Audio::Stop(Handle(channelA_));
    trackA_ = -1;
  }
  if (ValidSlot(trackB_)) {
    if (slots_[trackB_].loaded) Port::Audio::Stop(Handle(channelB_));
    trackB_ = -1;
  }
}

void SoundManager::update(const Math::Vector3* position, const Math::Vector3* forward, const Math::Vector3* up,
                          float frameTime, float masterVolume) {
  if (muted_) masterVolume = 0.0f;
  if (!(masterVolume == lastMasterVolume_) && system_) {  // a NaN counts as a change
    FMOD::ChannelGroup* master = nullptr;
    Check(system_->getMasterChannelGroup(&master));
    Check(Port::Audio::SetVolume(Handle(master), masterVolume));
    lastMasterVolume_ = masterVolume;
  }

  // A full cross-fade lasts 2 in the units of frameTime: at 0.1 a step is 0.05, so it takes about
  // 20 updates.
  const float step = 0.5f * frameTime;
  fadePosition_ = FadeTowards(fadePosition_, currentSide_ == 1 ? 1.0f : 0.0f, step);
  const float weightA = 1.0f - fadePosition_;
  const float weightB = fadePosition_;

  if (ValidSlot(trackA_)) {
    float gain = volumeA_ * weightA;
    // A gain of 0 stops a side only when the other one is current; a current track with volume 0
    // keeps its place.
    if (gain != 0.0f) {
      Check(Port::Audio::SetVolume(Handle(channelA_), gain));
    } else if (currentSide_ == 1) {
      Check(Port::Audio::Stop(Handle(channelA_)));
      trackA_ = -1;
    }
  }
  if (ValidSlot(trackB_)) {
    float gain = volumeB_ * weightB;
    if (gain != 0.0f) {
      Check(Port::Audio::SetVolume(Handle(channelB_), gain));
    } else if (currentSide_ != 1) {
      Check(Port::Audio::Stop(Handle(channelB_)));
      trackB_ = -1;
    }
  }

  if (!system_) return;
  const FMOD_VECTOR zero{0.0f, 0.0f, 0.0f};
  FMOD_VECTOR listener = position ? ToEngine(*position) : zero;
  // This default view is already in engine axes. forward and up count only as a pair.
  FMOD_VECTOR fwd{0.0f, 0.0f, 1.0f};
  FMOD_VECTOR upward{0.0f, 1.0f, 0.0f};
  if (forward && up) {
    fwd = ToEngine(*forward);
    upward = ToEngine(*up);
  }
  Check(system_->set3DListenerAttributes(0, &listener, &zero, &fwd, &upward));
  Check(system_->update());
}

void SoundManager::setMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  // Sounds left playing on released sources are not reached here; the master volume, which update
  // sets to 0 while muted, covers them.
  for (const Source& source : sources_) {
    if (source.inUse && source.channel) Port::Audio::SetMute(Handle(source.channel), muted);
  }
  if (channelA_) Port::Audio::SetMute(Handle(channelA_), muted);
  if (channelB_) Port::Audio::SetMute(Handle(channelB_), muted);
}

float SoundManager::getSoundValue(int slot) {
  if (!ValidSlot(slot) || !slots_[slot].loaded) return 0.0f;
  return slots_[slot].maxDistance;
}

void SoundManager::releaseAll() {
  stopAmbient();
  for (Source& source : sources_) source.inUse = false;
  // Sounds belong to the engine, so they are released before it.
  for (int slot = 0; slot < kSlotCount; ++slot) releaseSound(slot);
  if (system_) {
    Check(system_->release());
    system_ = nullptr;
  }
}
