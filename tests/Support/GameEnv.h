#pragma once
// A sandbox for the game-choice tests: program folder, user folders,
// current folder and the game environment variables, all in a temporary
// folder and restored afterwards.

#include <string>

#include "Support/TestSupport.h"

namespace vktest {

class GameEnv {
 public:
  GameEnv();
  ~GameEnv();

  std::string base() const { return dir_ / "base"; }       // the program folder
  std::string appData() const { return dir_ / "xdg"; }     // roaming app data
  std::string cwd() const { return dir_ / "cwd"; }
  std::string SavesFolder(int game) const;
  const TempDir& dir() const { return dir_; }
  EnvGuard& env() { return env_; }

  // Writes common.tag, the game's tag file and its key files.
  static void MakeDataFolder(const std::string& path, int game);
  void InstallNextToProgram(int game);
  void InstallInSaves(int game);

 private:
  TempDir dir_;
  EnvGuard env_;
  std::string oldCwd_;
};

}  // namespace vktest
