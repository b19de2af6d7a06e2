#pragma once
// The two games: their table rows, the data and saves folders, the data
// location of a run and the remembered game.

#include <cstdint>
#include <string>

namespace Port {

struct KeyFile {
  const char* path;    // relative to the data folder ("assets/" in a package)
  std::uint32_t crc32; // of the file in the game's 2.0.1 package
  bool crcKnown;       // false: the value of the real package is not known
};

struct GameInfo {
  const char* id;
  const char* fullTitle;
  const char* shortTitle;
  const char* packageId;
  const char* packageFileName;
  const char* dataFolderName;
  const char* savesFolderName;
  const char* tagFileName;
  const char* dataEnvVar;
  const char* packageEnvVar;
  std::int32_t minAssetCount;
  std::int32_t expectedFileCount;
  const KeyFile* keyFiles;
  int keyFileCount;
  // Per-game data that is not part of the table rows proper.
  const char* windowTitle;
  const char* prefFolderName;   // SDL preference folder (user data)
  const char* fallbackSavesName; // saves folder next to the program
};

struct DataLocation {
  std::string path;   // empty when nothing was found
  bool isFolder = false;
  std::string source; // where it was found, for the log
};

constexpr int kGameCount = 2;

const GameInfo& GetGameInfo(int game);
int ParseGameId(const char* id);
int OtherGame(int game);

// The build this process runs; set once, before the first singleton exists.
// A second call with another game is refused (false).
bool SetCurrentGame(int game);
int GetCurrentGame();
const GameInfo& CurrentGameInfo();

std::string GetSavesFolder(int game);
std::string GetSavesDataFolder(int game);
std::string GetBaseDataFolder(int game);
bool IsValidDataFolder(const std::string& path, int game);
std::string FindDataFolder(int game);
bool HasGameData(int game);
bool IsGameAvailable(int game);
int LoadLastGame();
void SaveLastGame(int game);
DataLocation LocateGameData(const char* locationArgument, int game);
// The location names an existing folder (folder) or regular file (package).
bool IsUsableLocation(const DataLocation& location);

}  // namespace Port
