// Loading the game's sounds from its data through the file manager, and the
// coupling of the audio device to the application's life cycle.
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/FilesManager.h"
#include "Core/Log.h"
#include "Core/SoundManager.h"
#include "Port/Bridge/BridgeSignals.h"

namespace {

constexpr const char* kSource = "src/Sources/Core/SoundManager_android";
constexpr const char* kAddSound = "virtual SoundId SoundManagerAndroid::addSound(const char*, U32, float, float)";

// Memory block, 2-D, loop off, and three bits the engine keeps unread.
constexpr FMOD_MODE kLoadMode = 0x08200A09;

}  // namespace

SoundManagerAndroid::SoundManagerAndroid() {
  if (AppLifecycleSignals* life = AppLifecycleSignals::Get()) {
    AddConnection(life->resume.connect([this] { OnResume(); }));
    AddConnection(life->background.connect([this] { OnBackground(); }));
  }
}

SoundManagerAndroid::~SoundManagerAndroid() {
  for (boost::signals2::connection& c : connections_) c.disconnect();
}

void SoundManagerAndroid::AddConnection(const boost::signals2::connection& connection) {
  connections_.push_back(connection);
}

void SoundManagerAndroid::OnResume() {
  if (system_) system_->mixerResume();
}

void SoundManagerAndroid::OnBackground() {
  if (system_) system_->mixerSuspend();
}

SoundId SoundManagerAndroid::addSound(const char* name, U32 flags, float minDistance, float maxDistance) {
  if (!name) name = "";
  int index = -1;
  for (int i = 0; i < kSlotCount; ++i) {
    if (!slots_[i].loaded) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    Log_MessageF(LOG_PRIORITY_ERROR, kSource, kAddSound, 68, "Cannot add sound '%s', too many sounds!", name);
    return -1;
  }
  SoundSlot& slot = slots_[index];
  slot.flags = flags;

  // Whatever extension the game asks for, the WAV file of that stem is loaded.
  std::string stem(name);
  if (stem.size() >= 4) stem.resize(stem.size() - 4);
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (!files.OpenFileOfType(file, stem.c_str(), "wav", true)) {
    Log_MessageF(LOG_PRIORITY_ERROR, kSource, kAddSound, 122, "Failed to open sound file '%s' for reading!",
                 stem.c_str());
    return -1;
  }
  // The whole file; bytes a short read leaves out stay 0 and fail the decode.
  std::int64_t size = files.GetFileSize(file);
  if (size < 0) size = 0;
  void* bytes = std::calloc(static_cast<std::size_t>(size) + 1, 1);
  if (bytes && size > 0) files.ReadFile(file, bytes, static_cast<std::size_t>(size));
  files.CloseFile(file);

  FMOD_RESULT result;
  if (!bytes) {
    result = FMOD_ERR_INVALID_PARAM;
  } else if (!system_) {
    result = FMOD_ERR_UNINITIALIZED;
  } else {
    FMOD_CREATESOUNDEXINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbsize = 224;
    info.length = static_cast<unsigned int>(size);
    FMOD_MODE mode = kLoadMode;
    if (flags & kFlagLoop) mode += 1;  // loop on instead of loop off
    if (flags & kFlag3D) mode += 8;    // 3-D instead of 2-D
    result = system_->createSound(static_cast<const char*>(bytes), mode, &info, &slot.sound);
  }
  if (result != FMOD_OK) {
    Log_MessageF(LOG_PRIORITY_ERROR, kSource, kAddSound, 163, "Cannot add sound '%s': %s!", name,
                 FMOD_ErrorString(result));
    std::free(bytes);
    slot.sound = nullptr;
    return -1;
  }
  if (flags & kFlag3D) {
    result = slot.sound->set3DMinMaxDistance(minDistance, maxDistance);
    if (result != FMOD_OK) errorCheck(result);
  }
  slot.loaded = 1;
  slot.fileBytes = bytes;
  slot.maxDistance = maxDistance;
  return index;
}

void SoundManagerAndroid::releaseSound(int slot) {
  if (!ValidSlot(slot) || !slots_[slot].loaded) return;
  SoundSlot& s = slots_[slot];
  FMOD_RESULT result = s.sound->release();
  if (result != FMOD_OK) errorCheck(result);
  s.sound = nullptr;
  s.loaded = 0;
  std::free(s.fileBytes);
  s.fileBytes = nullptr;
}
