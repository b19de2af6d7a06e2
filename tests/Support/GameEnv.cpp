/*
 * Redirects the program folder, user folders, current folder and environment into a temporary
 * tree, and undoes it on destruction. The install functions write into whichever folder Port
 * resolves for the game, so they rely on the constructor's redirection.
 */
#include "Support/GameEnv.h"

#include <filesystem>

#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"

namespace vktest {

GameEnv::GameEnv() {
  MakeDirs(base());
  MakeDirs(appData());
  MakeDirs(cwd());
  env_.Set(kAppDataVariable, appData());
#ifndef _WIN32
  env_.Set("HOME", dir_ / "home");
#endif
  // Values inherited from the developer's shell would otherwise reach the code under test.
  for (const char* v : {"VELDRAKKEN_DATA", "VELDRAKKEN_APK", "VELDRAKKEN_RF_DATA", "VELDRAKKEN_RF_APK"}) env_.Unset(v);
  Port::SetBasePathOverride(base());
  oldCwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(cwd());
}

GameEnv::~GameEnv() {
  // This must come before the members are destroyed: Windows cannot remove a folder that is a
  // process's current one.
  std::filesystem::current_path(oldCwd_);
  Port::SetBasePathOverride("");
}

std::string GameEnv::SavesFolder(int game) const {
  return appData() + Port::System::kAppDataSeparator + Port::GetGameInfo(game).savesFolderName;
}

void GameEnv::MakeDataFolder(const std::string& path, int game) {
  const Port::GameInfo& info = Port::GetGameInfo(game);
  WriteFile(path + "/common.tag", "common\n");
  WriteFile(path + "/" + info.tagFileName, "tag\n");
  for (int i = 0; i < info.keyFileCount; ++i) WriteFile(path + "/" + info.keyFiles[i].path, "x");
}

void GameEnv::InstallNextToProgram(int game) { MakeDataFolder(Port::GetBaseDataFolder(game), game); }
void GameEnv::InstallInSaves(int game) { MakeDataFolder(Port::GetSavesDataFolder(game), game); }

}  // namespace vktest
