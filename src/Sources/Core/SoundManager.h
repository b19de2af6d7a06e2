#pragma once
// The game's one door to sound: numbered sound slots loaded from the game
// data, sources for the things that make noise, one music track and a
// cross-fading pair of ambient tracks, the listener, and muting while an
// advertisement plays. Underneath it drives the audio engine (Port/Audio).
// Game positions go to the engine with z negated.

#include <boost/signals2/connection.hpp>
#include <cstdint>
#include <vector>

#include "Core/Math.h"
#include "Port/Audio/Audio.h"

typedef int SoundId;
typedef std::uint32_t U32;

class SoundManager {
 public:
  static constexpr int kSlotCount = 512;
  static constexpr int kSourceCount = 2048;

  // Flags of a slot: bit 0 loops, bit 1 plays in 3-D.
  static constexpr U32 kFlagLoop = 1;
  static constexpr U32 kFlag3D = 2;

  struct SoundSlot {
    FMOD::Sound* sound;
    void* fileBytes;  // the whole file as read; freed with free()
    int loaded;
    float maxDistance;
    U32 flags;
  };

  struct Source {
    bool inUse;
    FMOD::Channel* channel;  // the last sound played on it; not owned
  };

  // Creates the SoundManagerAndroid on first use.
  static SoundManager* GetInstance();

  virtual ~SoundManager();
  virtual SoundId addSound(const char* name, U32 flags, float minDistance, float maxDistance) = 0;
  virtual void releaseSound(int slot) = 0;

  void initialize();
  static void errorCheck(FMOD_RESULT result);

  int createSource();
  void releaseSource(int source);
  void playSound(int slot, int source, const Math::Vector3* position, int headRelative, float volume);
  void playMusic(int slot, float volume);
  void playAmbient(int slot, float volume);
  void stopAmbient();
  void update(const Math::Vector3* position, const Math::Vector3* forward, const Math::Vector3* up, float frameTime,
              float masterVolume);
  void setMuted(bool muted);
  float getSoundValue(int slot);
  void releaseAll();

  // Read-only views for the tools and the tests.
  FMOD::System* getSystem() const { return system_; }
  bool isMuted() const { return muted_; }
  const SoundSlot& getSlot(int slot) const { return slots_[slot]; }
  const Source& getSource(int source) const { return sources_[source]; }
  FMOD::Channel* getAmbientChannel(int side) const { return side == 0 ? channelA_ : channelB_; }
  int getTrack(int side) const { return side == 0 ? trackA_ : trackB_; }
  float getTrackVolume(int side) const { return side == 0 ? volumeA_ : volumeB_; }
  int getCurrentSide() const { return currentSide_; }
  float getFadePosition() const { return fadePosition_; }

 protected:
  SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  static bool ValidSlot(int slot) { return slot >= 0 && slot < kSlotCount; }
  // Starts a slot on an ambient channel: priority 0, the volume, unpaused.
  void StartTrack(int slot, FMOD::Channel** channel, float volume);

  FMOD::System* system_ = nullptr;
  SoundSlot slots_[kSlotCount];
  Source sources_[kSourceCount];
  FMOD::Channel* channelA_ = nullptr;
  FMOD::Channel* channelB_ = nullptr;
  int trackA_ = 0;
  int trackB_ = 0;
  float volumeA_ = 0.0f;
  float volumeB_ = 0.0f;
  int currentSide_ = 0;
  float fadePosition_ = 0.0f;
  bool muted_ = false;
  float lastMasterVolume_ = 1.0f;  // the engine's own start value
};

class SoundManagerAndroid : public SoundManager {
 public:
  SoundManagerAndroid();
  ~SoundManagerAndroid() override;

  SoundId addSound(const char* name, U32 flags, float minDistance, float maxDistance) override;
  void releaseSound(int slot) override;

  // The life-cycle reactions: the application's resume signal resumes the
  // audio device, its background signal suspends it (only while an engine
  // exists). The signal connections call these.
  void OnResume();
  void OnBackground();
  // Keeps a life-cycle connection; the destructor disconnects them.
  void AddConnection(const boost::signals2::connection& connection);

 private:
  std::vector<boost::signals2::connection> connections_;
};
