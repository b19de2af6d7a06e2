#pragma once
// The save file veldrakken.st: a plain header with a copy of some settings
// and two flags, the three enciphered profile records, a time stamp and a
// reserved block. It is written through a ".tmp" file and keeps the previous
// file as its ".bak". The second game can also import its old mobile save
// file, VeldrakkenData.dt, when no save file exists.

#include <cstddef>
#include <cstdint>
#include <string>

struct SaveFileHeader {
  std::uint32_t version;  // 2; an earlier format has no reserved block
  float soundVolume;
  float cameraSensitivity;
  float cameraAcceleration;
  std::int32_t graphicsPreset;
  std::int32_t measurement;
  std::int32_t cameraInvertX;
  std::int32_t cameraInvertY;
  std::int32_t firingMethod;
  std::int32_t noBloodTrails;
  std::int32_t leftyMode;
  std::int32_t profileValid;
  std::int32_t firstLaunch;
};
static_assert(sizeof(SaveFileHeader) == 52);
static_assert(offsetof(SaveFileHeader, cameraSensitivity) == 8);
static_assert(offsetof(SaveFileHeader, graphicsPreset) == 16);
static_assert(offsetof(SaveFileHeader, profileValid) == 44);
static_assert(offsetof(SaveFileHeader, firstLaunch) == 48);

// Where things lie in the save file; the items record and what follows it
// depend on the game.
namespace SaveFileLayout {
inline constexpr std::uint32_t kCurrentVersion = 2;
inline constexpr std::uint32_t kEarlierFormatFloatBits = 0x3E4BC6A8u;  // 0.199f
inline constexpr std::uint32_t kItemsTag = 0xAB5DCF87u;
inline constexpr std::size_t kHeaderOffset = 0;
inline constexpr std::size_t kProfileOffset = 52;
inline constexpr std::size_t kTrophyOffset = 684;
inline constexpr std::size_t kTagOffset = 1360;
inline constexpr std::size_t kItemsOffset = 1364;
inline constexpr std::size_t kReservedSize = 46160;
std::size_t ItemsSize(int game);          // 144 or 124
std::size_t TimestampOffset(int game);    // 1508 or 1488
std::size_t ReservedOffset(int game);     // 1512 or 1492
std::size_t CurrentFileSize(int game);    // 47672 or 47652
// The old mobile file of the second game.
inline constexpr std::size_t kOldFileSize = 680;
inline constexpr std::size_t kOldProfileOffset = 56;
}  // namespace SaveFileLayout

class SaveGameManager {
 public:
  enum LoadGameResult { Loaded = 0, NotExists = 1, Corrupted = 2 };

  static SaveGameManager* GetInstance();

  // Writes nothing until LoadGame has run once in this process.
  void SaveGame();
  LoadGameResult LoadGame();
  LoadGameResult LoadGameInternal(const std::string& path);
  LoadGameResult LoadSaveGameRimefallAndroidDeprecated();

  // The files of the running build's documents folder.
  static std::string SavePath();
  static std::string OldSavePath();

  // Back to the state of a fresh start: the save file not read yet, so
  // nothing is saved until LoadGame. For the tests that share one process.
  void ResetForTest() { loaded_ = false; }

 private:
  SaveGameManager() = default;

  bool loaded_ = false;  // LoadGame has read (or tried to read) the save file
};
