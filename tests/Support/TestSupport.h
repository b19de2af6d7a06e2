#pragma once
// Helpers for the tests: temporary folders, environment changes that undo
// themselves, files, captured output and running the program itself.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vktest {

// A fresh folder below the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

// The program's user data folder (Port::SetUserDataPath) is a fresh
// temporary folder for the object's lifetime: what the scripts keep there
// (the mods' files, settings and the consent file) stays out of the
// machine's own.
class UserDataFolder {
 public:
  UserDataFolder();
  ~UserDataFolder();
  UserDataFolder(const UserDataFolder&) = delete;
  UserDataFolder& operator=(const UserDataFolder&) = delete;
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string old_;
};

// Sets or unsets environment variables for the guard's lifetime.
class EnvGuard {
 public:
  EnvGuard() = default;
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);

 private:
  void Remember(const std::string& name);
  std::map<std::string, std::optional<std::string>> saved_;
};

// A mkstemp template for a file below the system's temporary folder.
std::string TempFileTemplate(const std::string& stem);

// A path given in UTF-8 (on Windows a std::string path is read in the
// C run time's code page).
std::filesystem::path Utf8(const std::string& path);

void WriteFile(const std::string& path, const std::string& contents);  // makes the folders
std::string ReadFile(const std::string& path);
void MakeDirs(const std::string& path);

// How often `what` occurs in `text` (overlapping occurrences count).
int CountOf(const std::string& text, const std::string& what);
// The lines of `text` that begin with `prefix`, without it.
std::vector<std::string> LinesWith(const std::string& text, const std::string& prefix);

// Everything written to the error stream (fd 2) while it lives.
class StderrCapture {
 public:
  StderrCapture();
  ~StderrCapture();
  std::string Take();  // stops capturing and returns the text

 private:
  int saved_ = -1;
  std::string file_;
  bool done_ = false;
  std::string text_;
};

struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with an argument list and environment changes (a value
// of std::nullopt removes the variable); no shell is involved.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::optional<std::string>>& env = {});

// A program started in the background, its output going to files.
struct RunningProgram {
  int pid = -1;  // -1 when it could not be started or was waited for
#ifdef _WIN32
  void* process = nullptr;  // its process handle
#endif
  std::string outFile, errFile;
  std::shared_ptr<TempDir> dir;  // holds the output files
};
RunningProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::map<std::string, std::optional<std::string>>& env = {});
// What the program wrote to its error stream up to now.
std::string ErrorOutputSoFar(const RunningProgram& running);
// Waits for its end; with a timeout above 0 a program still running after
// that many seconds is killed (exit code 128 + SIGKILL).
ProgramResult WaitForProgram(RunningProgram& running, int timeoutSeconds = 0);

// The variable that names the roaming application-data folder, in which
// the program keeps its saves folder (Windows ignores XDG_DATA_HOME).
#ifdef _WIN32
inline constexpr const char* kAppDataVariable = "APPDATA";
#else
inline constexpr const char* kAppDataVariable = "XDG_DATA_HOME";
#endif

// The variable that the system's temporary folder comes from first.
#ifdef _WIN32
inline constexpr const char* kTempVariable = "TMP";
#else
inline constexpr const char* kTempVariable = "TMPDIR";
#endif

// Both games, for per-game test cases.
inline constexpr int kGames[] = {0, 1};

// A game's name in test names: "Fernmoor", "Rimefall".
inline std::string GameCaseName(int game) {
  return game == 0 ? "Fernmoor" : game == 1 ? "Rimefall" : "Game" + std::to_string(game);
}
// INSTANTIATE_TEST_SUITE_P's name generator for cases of kGames.
struct GameName {
  template <class Info>
  std::string operator()(const Info& info) const {
    return GameCaseName(info.param);
  }
};

}  // namespace vktest
