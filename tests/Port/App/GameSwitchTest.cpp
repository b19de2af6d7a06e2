// Switching to the other game: the requests, the handler with its setup in
// add mode, the window state and arguments of the next process, and the
// start of that process.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#ifndef _WIN32
#include <dlfcn.h>
#include <link.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Port/App/GameSwitch.h"
#include "Port/App/GameTable.h"
#include "Port/App/LaunchOptions.h"
#include "Port/System/MainThreadTasks.h"
#include "Port/System/System.h"
#include "SamplePack.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"
#include "Support/GameEnv.h"
#include "Support/OwnProcess.h"
#include "Support/TestPrograms.h"

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Folders named veldrakken-setup-* below a folder.
int SetupFolders(const std::string& folder) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("veldrakken-setup-", 0) == 0) ++n;
  }
  return n;
}

// SDL unloads the system libraries it loaded (X11, the GL driver) when it
// quits; their allocations kept until the end of the process then come from
// a module LeakSanitizer cannot name, and the suppressions miss. Keeping
// every loaded library loaded keeps them named.
void PinLoadedLibraries() {
#ifndef _WIN32
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}

std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 1000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(path) ? vktest::ReadFile(path) : std::string("(not written)");
}

TEST(GameSwitch, RequestsAndTheirArguments) {
  vktest::GameEnv sandbox;
  VKTEST_USE_GAME(0);
  EXPECT_TRUE(Port::CanSwitchGames());
  EXPECT_STREQ(Port::OtherGameShortTitle(), "Rimefall");

  Port::RequestGameSwitch(1);
  EXPECT_FALSE(Port::IsGameSwitchPending()) << "the other game has no data";
  sandbox.InstallInSaves(0);
  Port::RequestGameSwitch(0);
  Port::RequestGameSwitch(7);
  EXPECT_FALSE(Port::IsGameSwitchPending()) << "its own game, or no game";
  EXPECT_EQ(Port::StartSwitchedGame(5), 5) << "nothing pending";

  sandbox.env().Set("VELDRAKKEN_RF_APK", "/games/rf.apk");
  Port::RequestGameSwitch(1);
  EXPECT_TRUE(Port::IsGameSwitchPending());
  EXPECT_EQ(Port::SwitchArguments(1), (Args{"--game", "rimefall"})) << "no launch options stored";
}

TEST(GameSwitch, OptionsStoredBeforeAnyWindow) {
  vktest::GameEnv sandbox;
  VKTEST_USE_GAME(1);
  Port::LaunchOptions options;
  options.desktopLayout = false;
  options.fps = 30;
  options.windowed = true;
  options.width = 800;
  options.height = 600;
  Port::StoreLaunchOptions(options);
  sandbox.InstallNextToProgram(0);
  Port::RequestGameSwitch(0);
  ASSERT_TRUE(Port::IsGameSwitchPending());
  EXPECT_EQ(Port::SwitchArguments(0),
            (Args{"--game", "fernmoor", "--windowed", "--width", "800", "--height", "600", "--phone", "--fps", "30"}));
}

TEST(GameSwitch, WindowStateOfTheGameWindow) {
  vktest::GameEnv sandbox;
  VKTEST_USE_GAME(0);
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("game", 1000, 700, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_SyncWindow(window);
  Port::LaunchOptions options;
  options.window = window;
  options.width = 1280;  // the command line's size does not count with a window
  options.height = 720;
  Port::StoreLaunchOptions(options);

  Port::CaptureWindowState();
  EXPECT_EQ(Port::SwitchArguments(1), (Args{"--game", "rimefall", "--windowed", "--width", "1000", "--height", "700"}));

  SDL_SetWindowFullscreen(window, true);
  SDL_SyncWindow(window);
  if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
    Port::CaptureWindowState();
    EXPECT_EQ(Port::SwitchArguments(1), (Args{"--game", "rimefall"}));
  }
  SDL_DestroyWindow(window);
  PinLoadedLibraries();
  SDL_Quit();
}

// A process with no switch pending and no launch options stored: a switch
// ends the process that asked for it, so neither ever goes back.
TEST(GameSwitch, TheHandlerIsQueuedOnceAndSwitches) {
  vktest::GameEnv sandbox;
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    Port::RegisterGameSwitchCallback();
    {
      vktest::StderrCapture err;
      Port::RunMainThreadTasks();
      EXPECT_EQ(err.Take(), "") << "no data, no launch options: nothing at all";
    }
    EXPECT_FALSE(Port::IsGameSwitchPending());

    sandbox.env().Set("VELDRAKKEN_RF_DATA", sandbox.dir() / "rf");
    Port::RegisterGameSwitchCallback();
    Port::RegisterGameSwitchCallback();
    vktest::StderrCapture err;
    Port::RunMainThreadTasks();
    EXPECT_TRUE(Port::IsGameSwitchPending());
    Port::RegisterGameSwitchCallback();
    Port::RunMainThreadTasks();
    EXPECT_EQ(err.Take(), "veldrakken: switching to Veldrakken: Rimefall\n");
  });
}

TEST(GameSwitch, StartsTheOtherGamesProcess) {
  vktest::GameEnv sandbox;
  VKTEST_USE_GAME(1);
  sandbox.InstallNextToProgram(0);
  const std::string record = sandbox.dir() / "started.txt";
  sandbox.env().Set("VKTEST_PROBE_RECORD", record);
  sandbox.env().Set("VELDRAKKEN_TEST_SWITCH", "30");
  sandbox.env().Set("VELDRAKKEN_SWITCH_SCRIPT", "/scripts/after the switch.txt");
  sandbox.env().Set("VELDRAKKEN_SCRIPT", "/scripts/before.txt");
  Port::System::SetExecutablePathOverride(VK_PROBE);
  Port::LaunchOptions options;
  options.fps = 60;
  Port::StoreLaunchOptions(options);
  Port::RequestGameSwitch(0);

  vktest::StderrCapture err;
  EXPECT_EQ(Port::StartSwitchedGame(0), 0);
  EXPECT_EQ(err.Take(), "veldrakken: starting --game fernmoor\n");
  EXPECT_EQ(WaitForFile(record),
            "--game\nfernmoor\nVELDRAKKEN_SCRIPT=/scripts/after the switch.txt\nVELDRAKKEN_TEST_SWITCH unset\n"
            "VELDRAKKEN_SWITCH_SCRIPT unset\n");

  // Once more without a switch script: the next process has no test script.
  fs::remove(record);
  EXPECT_EQ(Port::StartSwitchedGame(0), 0);
  EXPECT_EQ(WaitForFile(record),
            "--game\nfernmoor\nVELDRAKKEN_SCRIPT unset\nVELDRAKKEN_TEST_SWITCH unset\nVELDRAKKEN_SWITCH_SCRIPT unset\n");

  // A program that cannot be started, and a target that lost its data.
  Port::System::SetExecutablePathOverride(sandbox.dir() / "missing-program");
  vktest::StderrCapture err2;
  EXPECT_EQ(Port::StartSwitchedGame(0), 1);
  fs::remove_all(Port::GetBaseDataFolder(0));
  EXPECT_EQ(Port::StartSwitchedGame(3), 3);
  EXPECT_EQ(err2.Take(),
            "veldrakken: starting --game fernmoor\n"
            "veldrakken: cannot start Veldrakken: Fernmoor Chase HD (error 2)\n"
            "veldrakken: Veldrakken: Fernmoor Chase HD has no data, not switching\n");
  Port::System::SetExecutablePathOverride("");
  EXPECT_FALSE(Port::System::ExecutablePath().empty());
}

// The setup over the running game, in add mode. Each test runs in a
// process of its own (no switch pending, as in a game that has not yet
// switched), where it opens the game's window and stores its launch
// options; the hooks point into the fixture, which the next test's process
// never sees.
class AddGameSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    sandbox.InstallNextToProgram(0);
    sandbox.env().Set(vktest::kTempVariable, temp.path());
    sandbox.env().Set("VELDRAKKEN_SETUP_SHOT", shots / "shot");
    for (const char* v : {"VELDRAKKEN_SETUP_APK", "VELDRAKKEN_SETUP_BACK", "VELDRAKKEN_SETUP_ACCEPT",
                          "VELDRAKKEN_SETUP_PLAY"}) {
      sandbox.env().Unset(v);
    }
  }
  void OpenTheGame() {
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    window = SDL_CreateWindow("game", 640, 480, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    Port::LaunchOptions options;
    options.window = window;
    options.pauseHook = [this] { ++pauses; };
    options.resumeHook = [this] { ++resumes; };
    Port::StoreLaunchOptions(options);
  }
  void CloseTheGame() {
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    PinLoadedLibraries();
    SDL_Quit();
  }

  vktest::GameEnv sandbox;
  vktest::TempDir temp;
  vktest::TempDir shots;
  SDL_Window* window = nullptr;
  int pauses = 0;
  int resumes = 0;
};

TEST_F(AddGameSetup, BackReturnsToTheGame) {
  vktest::InAProcessOfItsOwn([&] {
    ASSERT_NO_FATAL_FAILURE(OpenTheGame());
    sandbox.env().Set("VELDRAKKEN_SETUP_BACK", "1");
    vktest::StderrCapture err;
    Port::RegisterGameSwitchCallback();
    Port::RunMainThreadTasks();
    EXPECT_EQ(err.Take(),
              "veldrakken: Veldrakken: Rimefall is not installed: the setup asks for its APK\n"
              "veldrakken: back to Veldrakken: Fernmoor Chase HD\n");
    EXPECT_FALSE(Port::IsGameSwitchPending());
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(resumes, 1);
    EXPECT_TRUE(fs::exists(shots / "shot_add_0.bmp"));
    EXPECT_EQ(SetupFolders(temp.path()), 0);

    // A new request is taken after a handler that did not switch.
    Port::RegisterGameSwitchCallback();
    Port::RunMainThreadTasks();
    EXPECT_EQ(pauses, 2);
    CloseTheGame();
  });
}

TEST_F(AddGameSetup, InstallsTheOtherGameAndSwitches) {
  vktest::InAProcessOfItsOwn([&] {
    ASSERT_NO_FATAL_FAILURE(OpenTheGame());
    const std::string apk = temp / "rf.apk";
    ASSERT_TRUE(vktest::WriteSampleApk(1, apk));
    sandbox.env().Set("VELDRAKKEN_SETUP_APK", apk);
    sandbox.env().Set("VELDRAKKEN_SETUP_PLAY", "fernmoor");  // not offered: the requested game starts
    vktest::StderrCapture err;
    Port::RegisterGameSwitchCallback();
    Port::RunMainThreadTasks();
    const std::string log = err.Take();
    EXPECT_NE(log.find("veldrakken: switching to Veldrakken: Rimefall\n"), std::string::npos) << log;
    EXPECT_TRUE(Port::IsGameSwitchPending());
    EXPECT_TRUE(Port::HasGameData(1));
    EXPECT_EQ(resumes, 1);
    EXPECT_TRUE(fs::exists(shots / "shot_add_5.bmp"));
    EXPECT_EQ(SetupFolders(temp.path()), 0);
    CloseTheGame();
  });
}

TEST(GameSwitch, QuotedArguments) {
  struct Case {
    std::wstring argument;
    std::wstring appended;
  };
  const Case cases[] = {
      {L"--game", L"--game"},
      {L"", L"\"\""},
      {L"C:\\Program Files\\Veldrakken\\veldrakken.exe", L"\"C:\\Program Files\\Veldrakken\\veldrakken.exe\""},
      {L"C:\\no blanks\\", L"\"C:\\no blanks\\\\\""},
      {L"a\\\\b", L"a\\\\b"},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"x\\\"y", L"\"x\\\\\\\"y\""},
      {L"tab\there", L"\"tab\there\""},
  };
  for (const Case& c : cases) {
    std::wstring line;
    Port::AppendQuotedArgument(line, c.argument);
    EXPECT_EQ(line, c.appended);
    line = L"prog";
    Port::AppendQuotedArgument(line, c.argument);
    EXPECT_EQ(line, L"prog " + c.appended);
  }
}

}  // namespace
