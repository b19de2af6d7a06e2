/*
 * Holds the fixed facts of the two games, numbered 0 and 1, and derives from them the current
 * game, its folders and whether it can start. Both FindDataFolder and LocateGameData test the
 * standard folders with IsValidDataFolder, but LocateGameData also considers packages and named
 * paths, which it may return unchecked; GameMain therefore passes its result to IsUsableLocation.
 * The one piece of changing state in memory is g_currentGame, which SetCurrentGame can set once.
 */
#include "Port/App/GameTable.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Port/System/Paths.h"
#include "Port/System/System.h"

namespace Port {

namespace {

// The CRC-32 values of the real 2.0.1 packages are not known to this
// program; an unknown value counts as a present, unchanged key file.
constexpr KeyFile kFernmoorKeyFiles[] = {
    {"areas/area1.man", 0, false},  {"areas/area1.rst", 0, false},
    {"areas/area2.man", 0, false},  {"areas/area2.rst", 0, false},
    {"areas/area3.man", 0, false},  {"areas/area3.rst", 0, false},
    {"areas/area4.man", 0, false},  {"areas/area4.rst", 0, false},
    {"areas/area5.man", 0, false},  {"areas/area5.rst", 0, false},
    {"areas/area6.man", 0, false},  {"areas/area6.rst", 0, false},
    {"areas/area7.man", 0, false},  {"areas/area7.rst", 0, false},
    {"areas/trophy.man", 0, false}, {"areas/trophy.rst", 0, false},
    {"characters/par2.cat", 0, false},
    {"characters/tirex.cat", 0, false},
    {"characters/velo2.cat", 0, false},
    {"localizations/strings.csv", 0, false},
    {"shaders/sh_model_diffuse.fsh", 0, false},
    {"shaders/sh_world_model.fsh", 0, false},
};

// IsValidDataFolder asks for every path listed, so a single absent file makes the folder count as
// no data.
constexpr KeyFile kRimefallKeyFiles[] = {
    {"areas/area1.man", 0, false},  {"areas/area1.rst", 0, false},
    {"areas/area2.man", 0, false},  {"areas/area2.rst", 0, false},
    {"areas/area3.man", 0, false},  {"areas/area3.rst", 0, false},
    {"areas/area4.man", 0, false},  {"areas/area4.rst", 0, false},
    {"areas/area5.man", 0, false},  {"areas/area5.rst", 0, false},
    {"areas/trophy.man", 0, false}, {"areas/trophy.rst", 0, false},
    {"characters/mamm.cat", 0, false},
    {"characters/smilo.cat", 0, false},
    {"characters/bear.cat", 0, false},
    {"localizations/strings.csv", 0, false},
    {"localizations/strings_rf.csv", 0, false},
    {"shaders/sh_model_diffuse.fsh", 0, false},
    {"shaders/sh_world_model.fsh", 0, false},
};

// The position is the game's number, as ParseGameId returns it, so the order must stay. The key
// file counts follow the arrays by themselves.
const GameInfo kGames[kGameCount] = {
    {"fernmoor", "Veldrakken: Fernmoor Chase HD", "Fernmoor Chase", "com.brenk.fernchasehd",
     "com.brenk.fernchasehd_2.0.1.apk", "data", "veldrakken", "fernchase.tag", "VELDRAKKEN_DATA",
     "VELDRAKKEN_APK", 1400, 1532, kFernmoorKeyFiles, static_cast<int>(std::size(kFernmoorKeyFiles)),
     "Veldrakken: Fernmoor Chase", "veldrakken", "saves"},
    {"rimefall", "Veldrakken: Rimefall", "Rimefall", "com.brenkgames.rimefall",
     "com.brenkgames.rimefall_2.0.1.apk", "data-rimefall", "veldrakken-rimefall", "rimefall.tag",
     "VELDRAKKEN_RF_DATA", "VELDRAKKEN_RF_APK", 1100, 1189, kRimefallKeyFiles,
     static_cast<int>(std::size(kRimefallKeyFiles)), "Veldrakken: Rimefall", "veldrakken-rimefall",
     "saves-rimefall"},
};

// -1 until SetCurrentGame succeeds; GetCurrentGame reads that as game 0.
std::atomic<int> g_currentGame{-1};

// A variable that is set but empty counts as not set.
bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Kept in game 0's saves folder for both games, as it is read to learn which game to choose.
std::string LastGamePath() { return GetSavesFolder(0) + "/last-game.txt"; }

}  // namespace

// Any number but 1 gives game 0, so a -1 from ParseGameId cannot index outside the table.
const GameInfo& GetGameInfo(int game) { return kGames[game == 1 ? 1 : 0]; }

int ParseGameId(const char* id) {
  if (id == nullptr) return -1;
  if (!std::strcmp(id, "fernmoor") || !std::strcmp(id, "fernmoorchase") || !std::strcmp(id, "fc")) return 0;
  if (!std::strcmp(id, "rimefall") || !std::strcmp(id, "rf")) return 1;
  return -1;
}

int OtherGame(int game) { return game == 1 ? 0 : 1; }

bool SetCurrentGame(int game) {
  if (game != 0 && game != 1) return false;
  int expected = -1;
  // The first choice wins. On failure the exchange puts the stored game into expected: after a
  // call with 1, another 1 returns true and a 0 returns false.
  if (g_currentGame.compare_exchange_strong(expected, game)) return true;
  return expected == game;
}

int GetCurrentGame() {
  int game = g_currentGame.load();
  return game == 1 ? 1 : 0;
}

const GameInfo& CurrentGameInfo() { return GetGameInfo(GetCurrentGame()); }

std::string GetSavesFolder(int game) {
  std::string appData = System::RoamingAppDataFolder();
  if (!appData.empty()) return appData + System::kAppDataSeparator + GetGameInfo(game).savesFolderName;
  // Without an application data folder the saves go under the base path. The name is appended
  // directly, so GetBasePath has to end in a separator.
  return GetBasePath() + GetGameInfo(game).fallbackSavesName;
}

std::string GetSavesDataFolder(int game) { return GetSavesFolder(game) + "/data"; }

std::string GetBaseDataFolder(int game) { return GetBasePath() + GetGameInfo(game).dataFolderName; }

bool IsValidDataFolder(const std::string& path, int game) {
  if (path.empty() || !IsDirectory(path)) return false;
  if (!IsFile(path + "/common.tag")) return false;
  const GameInfo& info = GetGameInfo(game);
  // common.tag does not depend on the game; this tag does, and tells one game's folder from the
  // other's.
  if (!IsFile(path + "/" + info.tagFileName)) return false;
  for (int i = 0; i < info.keyFileCount; ++i) {
    // Presence is all that is tested here; the files' contents are not read.
    if (!IsFile(path + "/" + info.keyFiles[i].path)) return false;
  }
  return true;
}

std::string FindDataFolder(int game) {
  // The folder under the base path wins over the one in the saves; an empty string means neither
  // is complete.
  std::string base = GetBaseDataFolder(game);
  if (IsValidDataFolder(base, game)) return base;
  std::string saves = GetSavesDataFolder(game);
  if (IsValidDataFolder(saves, game)) return saves;
  return {};
}

bool HasGameData(int game) { return !FindDataFolder(game).empty(); }

bool IsGameAvailable(int game) {
  const GameInfo& info = GetGameInfo(game);
  // A set variable is enough, whatever its path leads to, so true does not promise that the data
  // opens.
  return EnvSet(info.dataEnvVar) || EnvSet(info.packageEnvVar) || HasGameData(game);
}

int LoadLastGame() {
  std::ifstream in(LastGamePath(), std::ios::binary);
  if (!in) return -1;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return -1;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // SaveLastGame ends the id with a newline, and ParseGameId needs an exact match, hence the
  // trimming. Empty or unknown text gives -1, like a missing file.
  return ParseGameId(text.c_str());
}

void SaveLastGame(int game) {
  if (game != 0 && game != 1) return;
  // Spares a write when the file already names this game.
  if (LoadLastGame() == game) return;
  EnsureDirectory(GetSavesFolder(0));
  std::ofstream out(LastGamePath(), std::ios::binary | std::ios::trunc);
  // A file that cannot be opened is passed over in silence; the game still runs, but the choice is
  // not remembered.
  if (out) out << GetGameInfo(game).id << '\n';
}

DataLocation LocateGameData(const char* locationArgument, int game) {
  const GameInfo& info = GetGameInfo(game);
  DataLocation loc;
  if (locationArgument != nullptr) {
    loc.path = locationArgument;
    // A missing path also gives false here and is then refused by IsUsableLocation as no file.
    // Nothing else is searched once a location is named.
    loc.isFolder = IsDirectory(loc.path);
    loc.source = "command line";
    return loc;
  }
  if (std::string base = GetBaseDataFolder(game); IsValidDataFolder(base, game)) {
    return {base, true, "next to the executable"};
  }
  // Taken without a check: a wrong path ends the search here instead of falling through to the
  // packages below. The data variable goes before the package one.
  if (EnvSet(info.dataEnvVar)) return {std::getenv(info.dataEnvVar), true, std::string("$") + info.dataEnvVar};
  if (EnvSet(info.packageEnvVar)) {
    return {std::getenv(info.packageEnvVar), false, std::string("$") + info.packageEnvVar};
  }
  if (std::string apk = GetBasePath() + info.packageFileName; IsFile(apk)) {
    return {apk, false, "next to the executable"};
  }
  if (IsFile(info.packageFileName)) return {info.packageFileName, false, "current directory"};
  // Comes last, so a package beside the executable or in the current directory is used before a
  // folder extracted into the saves.
  if (std::string saves = GetSavesDataFolder(game); IsValidDataFolder(saves, game)) {
    return {saves, true, "save folder"};
  }
  // The empty path is what IsUsableLocation turns down first, which leads GameMain to the setup.
  return {};
}

bool IsUsableLocation(const DataLocation& location) {
  if (location.path.empty()) return false;
  return location.isFolder ? IsDirectory(location.path) : IsFile(location.path);
}

}  // namespace Port
