#include "Game/SaveGameManager.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "Core/FilesManager.h"
#include "Core/Log.h"
#include "Core/ProfileCipher.h"
#include "Core/SettingsManager.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"
#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"

// The game's first-launch flag (a unit value of the Game module), kept in
// the save file's header.
extern bool firstLaunch;

namespace {

constexpr const char* kSaveFileName = "veldrakken.st";
constexpr const char* kOldSaveFileName = "VeldrakkenData.dt";

// A save file as read, before its records are deciphered.
struct SaveFileImage {
  SaveFileHeader header;
  std::uint8_t records[SaveFileLayout::kTagOffset];  // header and the two records
  std::uint32_t tag;
  std::uint8_t items[sizeof(PlayerProfileItemsStatus)];
  std::int32_t timestamp;
};

// The highest trophy type of the old mobile file that today's types can
// hold (they are 100 higher).
constexpr std::int32_t kMaxOldTrophyType = INT32_MAX - 100;

bool IsEarlierFormat(std::uint32_t version) {
  return version == SaveFileLayout::kEarlierFormatFloatBits || version == 0 || version == 1;
}

bool ReadExactly(FILE* file, void* destination, std::size_t count) {
  return std::fread(destination, 1, count, file) == count;
}

// Reads a save file from its start; false when it is short or implausible.
bool ReadSaveFile(FILE* file, int game, SaveFileImage& image) {
  if (!ReadExactly(file, image.records, sizeof image.records)) return false;
  // The header's words are never damage by themselves: the records' checks
  // tell a damaged file, and a setting out of range is simply not taken.
  std::memcpy(&image.header, image.records, sizeof image.header);
  const std::size_t itemsSize = SaveFileLayout::ItemsSize(game);
  if (!ReadExactly(file, &image.tag, sizeof image.tag)) return false;
  std::memset(image.items, 0, sizeof image.items);
  if (!ReadExactly(file, image.items, itemsSize)) return false;
  if (!ReadExactly(file, &image.timestamp, sizeof image.timestamp)) return false;
  if (!IsEarlierFormat(image.header.version)) {
    std::vector<std::uint8_t> reserved(SaveFileLayout::kReservedSize);
    if (!ReadExactly(file, reserved.data(), reserved.size())) return false;
  }
  return true;
}

// Every record of the image passes its check (read on copies, without the
// readers' fallbacks).
bool RecordsAreSound(const SaveFileImage& image) {
  PlayerProfile profile;
  std::memcpy(&profile, image.records + SaveFileLayout::kProfileOffset, sizeof profile);
  if (!DecryptProfileRecord(&profile, kPlayerProfileShape.size, kPlayerProfileShape.units,
                            kPlayerProfileShape.checkOffset)) {
    return false;
  }
  PlayerTrophyProfile trophies;
  std::memcpy(&trophies, image.records + SaveFileLayout::kTrophyOffset, sizeof trophies);
  if (!DecryptProfileRecord(&trophies, kTrophyProfileShape.size, kTrophyProfileShape.units,
                            kTrophyProfileShape.checkOffset)) {
    return false;
  }
  if (image.tag != SaveFileLayout::kItemsTag) return false;
  PlayerProfileItemsStatus items;
  std::memcpy(&items, image.items, sizeof items);
  const ProfileRecordShape shape = ItemsStatusShape();
  return DecryptProfileRecord(&items, shape.size, shape.units, shape.checkOffset);
}

// The cipher's key template comes from the settings (with its default).
void ApplyKeyTemplateSetting() {
  const std::string wanted =
      SettingsManager::GetInstance().GetString(kProfileKeyTemplateSetting, ProfileCipher_DefaultKeyTemplate());
  if (wanted != ProfileCipher_KeyTemplate()) ProfileCipher_SetKeyTemplate(wanted);
}

// Fills in the settings that the settings store does not hold yet.
void ApplyHeaderSettings(const SaveFileHeader& header, bool withGraphicsPreset) {
  SettingsManager& settings = SettingsManager::GetInstance();
  // A value out of its setting's range is not taken: the reader's default is.
  auto missing = [&](const char* name, double value = 0) {
    return !settings.HasSetting(name) && SettingsManager::IsInRange(name, value);
  };
  if (withGraphicsPreset && missing("graphics_preset", header.graphicsPreset)) {
    settings.SetInt("graphics_preset", header.graphicsPreset);
  }
  if (missing("measurement")) settings.SetInt("measurement", header.measurement);
  if (missing("firing_method", header.firingMethod)) settings.SetInt("firing_method", header.firingMethod);
  if (missing("sound_volume", header.soundVolume)) settings.SetFloat("sound_volume", header.soundVolume);
  if (missing("camera_sensitivity", header.cameraSensitivity) && header.cameraSensitivity > 0.0f) {
    settings.SetFloat("camera_sensitivity", header.cameraSensitivity);
  }
  if (missing("camera_acceleration") && header.cameraAcceleration > 0.0f) {
    settings.SetFloat("camera_acceleration", header.cameraAcceleration);
  }
  if (missing("camera_invert_x")) settings.SetBool("camera_invert_x", header.cameraInvertX > 0);
  if (missing("camera_invert_y")) settings.SetBool("camera_invert_y", header.cameraInvertY > 0);
  if (missing("no_blood_trails")) settings.SetBool("no_blood_trails", header.noBloodTrails > 0);
  if (missing("lefty_mode")) settings.SetBool("lefty_mode", header.leftyMode > 0);
}

// A float setting for the header: the default unless finite (and above 0
// when it has to be).
float HeaderFloat(const char* name, float defaultValue, bool positive) {
  const float value = SettingsManager::GetInstance().GetFloat(name, defaultValue);
  if (!std::isfinite(value) || (positive && !(value > 0.0f))) return defaultValue;
  return value;
}

SaveFileHeader HeaderFromSettings() {
  const SettingsManager& settings = SettingsManager::GetInstance();
  SaveFileHeader header{};
  header.version = SaveFileLayout::kCurrentVersion;
  header.soundVolume = HeaderFloat("sound_volume", 0.8f, false);
  // Earlier readers take a sensitivity of 0 or below for a damaged file.
  header.cameraSensitivity = HeaderFloat("camera_sensitivity", 2.0f, true);
  header.cameraAcceleration = HeaderFloat("camera_acceleration", 0.1f, false);
  header.graphicsPreset = settings.GetInt("graphics_preset", 1);
  header.measurement = settings.GetInt("measurement", 0);
  header.cameraInvertX = settings.GetBool("camera_invert_x", false) ? 1 : 0;
  header.cameraInvertY = settings.GetBool("camera_invert_y", false) ? 1 : 0;
  header.firingMethod = settings.GetInt("firing_method", 1);
  header.noBloodTrails = settings.GetBool("no_blood_trails", false) ? 1 : 0;
  header.leftyMode = settings.GetBool("lefty_mode", false) ? 1 : 0;
  header.profileValid = ProfileManager::GetInstance()->profileValid ? 1 : 0;
  header.firstLaunch = firstLaunch ? 1 : 0;
  return header;
}

}  // namespace

namespace SaveFileLayout {
std::size_t ItemsSize(int game) { return GetProfileGameRow(game).itemsRecordSize; }
std::size_t TimestampOffset(int game) { return kItemsOffset + ItemsSize(game); }
std::size_t ReservedOffset(int game) { return TimestampOffset(game) + 4; }
std::size_t CurrentFileSize(int game) { return ReservedOffset(game) + kReservedSize; }
}  // namespace SaveFileLayout

SaveGameManager* SaveGameManager::GetInstance() {
  static SaveGameManager* instance = new SaveGameManager();
  return instance;
}

std::string SaveGameManager::SavePath() { return Port::GetUserDataPath() + "/" + kSaveFileName; }
std::string SaveGameManager::OldSavePath() { return Port::GetUserDataPath() + "/" + kOldSaveFileName; }

void SaveGameManager::SaveGame() {
  LOG_I("begin");
  if (!loaded_) {
    // The profile in memory is a fresh one until the save file was read:
    // writing it would replace the player's save.
    LOG_W("The save file has not been read yet, the game is not saved.");
    LOG_I("end");
    return;
  }
  ProfileManager* profile = ProfileManager::GetInstance();
  const int game = Port::GetCurrentGame();
  profile->profileValid = true;
  profile->CountUnlockedItems();

  const SaveFileHeader header = HeaderFromSettings();
  ApplyKeyTemplateSetting();
  PlayerProfile playerProfile;
  PlayerTrophyProfile trophyProfile;
  PlayerProfileItemsStatus itemsStatus;
  ProfileManager::getPlayerProfileEncrypted(profile->playerProfile, &playerProfile);
  ProfileManager::getPlayerTrophyProfileEncrypted(profile->trophyProfile, &trophyProfile);
  ProfileManager::getPlayerProfileItemsStatusEncrypted(profile->itemsStatus, &itemsStatus);
  const std::int32_t timestamp = profile->UpdateTimestamp();

  std::vector<std::uint8_t> image(SaveFileLayout::CurrentFileSize(game), 0);
  std::memcpy(image.data() + SaveFileLayout::kHeaderOffset, &header, sizeof header);
  std::memcpy(image.data() + SaveFileLayout::kProfileOffset, &playerProfile, sizeof playerProfile);
  std::memcpy(image.data() + SaveFileLayout::kTrophyOffset, &trophyProfile, sizeof trophyProfile);
  const std::uint32_t tag = SaveFileLayout::kItemsTag;
  std::memcpy(image.data() + SaveFileLayout::kTagOffset, &tag, sizeof tag);
  std::memcpy(image.data() + SaveFileLayout::kItemsOffset, &itemsStatus, SaveFileLayout::ItemsSize(game));
  std::memcpy(image.data() + SaveFileLayout::TimestampOffset(game), &timestamp, sizeof timestamp);

  const std::string path = SavePath();
  const std::string temporaryPath = path + ".tmp";
  const std::string backupPath = path + ".bak";
  // A folder where the save or its backup goes has been reported once;
  // nothing is written, so no temporary file is left behind either.
  if (!FilesManager::CanReplace(path.c_str(), backupPath.c_str())) return;
  FILE* file = std::fopen(temporaryPath.c_str(), "wb");
  if (file == nullptr) {
    const std::string reason = std::generic_category().message(errno);
    LOG_E("Cannot save game to temporary file '%s'! (%s)", Port::NativePath(temporaryPath).c_str(), reason.c_str());
    return;
  }
  std::error_code error;
  if (!FilesManager::WriteAndClose(file, image.data(), image.size(), error)) {
    // An incomplete file never replaces the save: the previous one stays.
    LOG_E("Cannot save game to temporary file '%s'! (%s)", Port::NativePath(temporaryPath).c_str(),
          error.message().c_str());
    std::remove(temporaryPath.c_str());
    return;
  }

  if (FilesManager::ReplaceWithBackup(temporaryPath.c_str(), path.c_str(), backupPath.c_str(), &error)) {
    LOG_I("Save Game (Player Profile) stored to file: '%s' (with a backup).", Port::NativePath(path).c_str());
  } else {
    LOG_E("Failed to save save game to file '%s' with a backup! (%s)", Port::NativePath(path).c_str(),
          error.message().c_str());
  }
  Content::Save();
  LOG_I("end");
}

SaveGameManager::LoadGameResult SaveGameManager::LoadGame() {
  LOG_I("begin");
  const std::string path = SavePath();
  const LoadGameResult result = LoadGameInternal(path);
  loaded_ = true;
  if (result == Loaded) ProfileManager::GetInstance()->HoldCounts();
  if (result == Corrupted) {
    LOG_E("Save game file '%s' (or its backup) is corrupted!", Port::NativePath(path).c_str());
    ProfileManager::GetInstance()->ResetProfile();
  } else if (result == NotExists) {
    LOG_I("Save game file '%s' (or its backup) not exists.", Port::NativePath(path).c_str());
  }
  Content::Load();
  LOG_I("end");
  return result;
}

SaveGameManager::LoadGameResult SaveGameManager::LoadGameInternal(const std::string& path) {
  ProfileManager* profile = ProfileManager::GetInstance();
  const int game = Port::GetCurrentGame();
  ApplyKeyTemplateSetting();

  // A main file that opens but is damaged gives way to a sound backup.
  const std::string backupPath = path + ".bak";
  auto isIntact = [game](FILE* candidate, std::string& why) {
    SaveFileImage probe;
    if (!ReadSaveFile(candidate, game, probe)) {
      why = "it is shorter than a save file";
      return false;
    }
    if (!RecordsAreSound(probe)) {
      why = "a record fails its check";
      return false;
    }
    return true;
  };
  bool fromBackup = false;
  std::string damage;
  FILE* file =
      FilesManager::OpenWithFallback(path.c_str(), backupPath.c_str(), "rb", isIntact, &fromBackup, &damage);
  if (file != nullptr && fromBackup && !damage.empty()) {
    LOG_W("Save game file '%s' is damaged (%s), reading its backup .bak file.", Port::NativePath(path).c_str(),
          damage.c_str());
  } else if (file != nullptr && fromBackup) {
    LOG_W("Save game file '%s' is missing, reading its backup .bak file.", Port::NativePath(path).c_str());
  }
  if (file == nullptr) {
    profile->ResetProfile();
    if (game == 1) return LoadSaveGameRimefallAndroidDeprecated();
    return NotExists;
  }

  SaveFileImage image;
  const bool readable = ReadSaveFile(file, game, image);
  std::fclose(file);
  if (!readable) {
    profile->ResetProfile();
    return Corrupted;
  }

  PlayerProfile playerProfile;
  if (ProfileManager::getPlayerProfileDecrypted(&playerProfile, image.records + SaveFileLayout::kProfileOffset,
                                                sizeof playerProfile)) {
    profile->playerProfile = playerProfile;
  }
  ProfileManager::getPlayerTrophyProfileDecrypted(&profile->trophyProfile,
                                                  image.records + SaveFileLayout::kTrophyOffset,
                                                  sizeof(PlayerTrophyProfile));
  if (image.tag == SaveFileLayout::kItemsTag) {
    ProfileManager::getPlayerProfileItemsStatusDecrypted(&profile->itemsStatus, image.items,
                                                         std::uint32_t(SaveFileLayout::ItemsSize(game)));
  } else {
    LOG_E("Items data not found in save game file '%s' (or its backup).", Port::NativePath(path).c_str());
  }
  if (image.timestamp > 0) profile->timestamp = image.timestamp;

  ApplyHeaderSettings(image.header, true);
  profile->profileValid = image.header.profileValid != 0;
  firstLaunch = image.header.firstLaunch != 0;
  return Loaded;
}

SaveGameManager::LoadGameResult SaveGameManager::LoadSaveGameRimefallAndroidDeprecated() {
  LOG_I("begin");
  const std::string path = OldSavePath();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return NotExists;
  LOG_W("Very old file data in file '%s'.", Port::NativePath(path).c_str());
  std::uint8_t bytes[SaveFileLayout::kOldFileSize];
  const bool complete = ReadExactly(file, bytes, sizeof bytes);
  std::fclose(file);
  if (!complete) return Corrupted;

  ProfileManager* profile = ProfileManager::GetInstance();
  OldPlayerProfile old;
  std::memcpy(&old, bytes + SaveFileLayout::kOldProfileOffset, sizeof old);
  if (!profile->decryptOldPlayerProfile(&old)) return Corrupted;

  // Words 1 to 12 of the old header lie where the current header has them.
  SaveFileHeader header;
  std::memcpy(&header, bytes, sizeof header);
  ApplyHeaderSettings(header, false);
  profile->profileValid = header.profileValid != 0;
  firstLaunch = header.firstLaunch != 0;

  PlayerProfile& p = profile->playerProfile;
  p.score = old.score;
  p.arcadeScore = old.arcadeScore;
  p.arcadeWaves = old.arcadeWaves;
  p.arcadeTime = old.arcadeTime;
  p.timePlayed = old.timePlayed;
  p.pathTraveled = old.pathTraveled;
  p.shotsMade = old.shotsMade;
  p.shotsSucceed = old.shotsSucceed;
  p.areasFlags = old.areasFlags;
  p.dinosFlags = old.dinosFlags;
  for (int i = 0; i < kTrophySlotCount; ++i) {
    p.trophies[i] = old.trophies[i];
    std::int32_t& ctype = p.trophies[i].ctype;
    if (ctype < 0) continue;
    // The old types are 100 lower than today's; one that cannot be moved up
    // is no species at all, and its slot is left empty.
    if (ctype <= kMaxOldTrophyType) ctype += 100;
    else ctype = -1;
  }
  p.formatMark = 2;
  p.check = 0xFFFFFFFFu;
  LOG_I("end");
  return Loaded;
}
