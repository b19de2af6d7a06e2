/*
 * Checks how a game index leads to a table row, to saves and data folders, and finally to the
 * place the game's data is loaded from. The table checks need no files, while the fixture tests
 * build folders, files and environment variables in a sandbox and ask the lookup functions what
 * they find. State builds up inside a test: a folder installed or a variable set early stays in
 * force for the later expectations, so the order of the steps is part of what is tested.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"
#include "Support/GameEnv.h"

using namespace Port;
using vktest::GameEnv;
using vktest::ReadFile;
using vktest::WriteFile;

TEST(GameTable, RowsAndIds) {
  EXPECT_STREQ(GetGameInfo(0).fullTitle, "Veldrakken: Fernmoor Chase HD");
  EXPECT_STREQ(GetGameInfo(1).fullTitle, "Veldrakken: Rimefall");
  EXPECT_EQ(GetGameInfo(0).keyFileCount, 22);
  EXPECT_EQ(GetGameInfo(1).keyFileCount, 19);
  EXPECT_STREQ(GetGameInfo(1).keyFiles[16].path, "localizations/strings_rf.csv");
  // Addresses are compared, so an index outside the table must give row 0 itself and not an equal
  // copy.
  EXPECT_EQ(&GetGameInfo(5), &GetGameInfo(0));
  EXPECT_EQ(&GetGameInfo(-1), &GetGameInfo(0));
  EXPECT_EQ(OtherGame(-1), 1);
  EXPECT_EQ(OtherGame(0), 1);
  EXPECT_EQ(OtherGame(1), 0);

  // Matching is exact: short aliases count, but other letter case, a mere prefix or a trailing
  // blank gives -1. Code that reads an id from a file therefore has to trim it first.
  struct { const char* id; int game; } ids[] = {
      {"fernmoor", 0}, {"fernmoorchase", 0}, {"fc", 0}, {"rimefall", 1}, {"rf", 1},
      {"FERNMOOR", -1}, {"Rimefall", -1}, {"fern", -1}, {"rimefall ", -1}, {"", -1}};
  for (auto& c : ids) EXPECT_EQ(ParseGameId(c.id), c.game) << c.id;
  EXPECT_EQ(ParseGameId(nullptr), -1);
}

class GameTableEnv : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for every test, so installed data does not carry over
  // from one test to the next.
  GameEnv sandbox;
};

TEST_F(GameTableEnv, ValidDataFolderNeedsTagsAndKeyFiles) {
  for (int game : vktest::kGames) {
    std::string folder = sandbox.dir() / ("d" + std::to_string(game));
    EXPECT_FALSE(IsValidDataFolder(folder, game));
    GameEnv::MakeDataFolder(folder, game);
    EXPECT_TRUE(IsValidDataFolder(folder, game));
    EXPECT_FALSE(IsValidDataFolder(folder, OtherGame(game))) << "one game's data is not the other's";
    EXPECT_FALSE(IsValidDataFolder("", game));

    std::filesystem::remove(folder + "/common.tag");
    EXPECT_FALSE(IsValidDataFolder(folder, game));
    // Puts the tag back, so that the next refusal comes from the missing key file and not from the
    // tag.
    WriteFile(folder + "/common.tag", "");
    // The last entry is removed (index 21 of 22 for game 0, 18 of 19 for game 1), which catches a
    // scan that stops before the end of the list.
    std::filesystem::remove(folder + "/" + GetGameInfo(game).keyFiles[GetGameInfo(game).keyFileCount - 1].path);
    EXPECT_FALSE(IsValidDataFolder(folder, game));
    // A folder in place of a key file does not count.
    std::filesystem::create_directories(folder + "/" + GetGameInfo(game).keyFiles[GetGameInfo(game).keyFileCount - 1].path);
    EXPECT_FALSE(IsValidDataFolder(folder, game));
  }
  // Indexes outside 0 and 1 use the first game's files.
  std::string folder = sandbox.dir() / "d9";
  GameEnv::MakeDataFolder(folder, 0);
  EXPECT_TRUE(IsValidDataFolder(folder, 7));
}

TEST_F(GameTableEnv, FoldersOfEachGame) {
  const std::string appData = sandbox.appData() + Port::System::kAppDataSeparator;
  EXPECT_EQ(GetSavesFolder(0), appData + "veldrakken");
  EXPECT_EQ(GetSavesFolder(1), appData + "veldrakken-rimefall");
  EXPECT_EQ(GetSavesFolder(3), appData + "veldrakken");
  EXPECT_EQ(GetSavesDataFolder(1), appData + "veldrakken-rimefall/data");
  EXPECT_EQ(GetBaseDataFolder(0), sandbox.base() + "/data");
  EXPECT_EQ(GetBaseDataFolder(1), sandbox.base() + "/data-rimefall");

#ifdef _WIN32
  // Without %APPDATA% the saves are in the shell's roaming folder.
  sandbox.env().Unset("APPDATA");
  // Only the ending is compared, because the front part depends on the user's profile.
  EXPECT_TRUE(GetSavesFolder(0).ends_with("\\AppData\\Roaming\\veldrakken")) << GetSavesFolder(0);
  EXPECT_TRUE(GetSavesFolder(1).ends_with("\\AppData\\Roaming\\veldrakken-rimefall")) << GetSavesFolder(1);
#else
  // Without an application-data folder the saves go next to the program.
  sandbox.env().Unset("XDG_DATA_HOME");
  // HOME has to go too: by the XDG convention an unset XDG_DATA_HOME falls back to a folder under
  // HOME.
  sandbox.env().Unset("HOME");
  EXPECT_EQ(GetSavesFolder(0), sandbox.base() + "/saves");
  EXPECT_EQ(GetSavesFolder(1), sandbox.base() + "/saves-rimefall");
#endif
}

// A user folder often holds letters outside ASCII (on Windows the paths
// reach the system in their wide form).
TEST_F(GameTableEnv, FoldersWithNonAsciiLetters) {
  // The two escapes are the UTF-8 bytes of one letter. A hex escape runs on over following hex
  // digits, so the text after it must not begin with one; "g" ends it here.
  const std::string hunter = sandbox.dir() / "J\xc3\xa4ger";
  sandbox.env().Set(vktest::kAppDataVariable, hunter + "/AppData");
  // Both locations must be redirected before the installs below, whose results are expected under
  // them. The trailing slash must not be doubled in the data folder's path.
  SetBasePathOverride(hunter + "/Programme/");
  EXPECT_EQ(GetSavesFolder(1), hunter + "/AppData" + Port::System::kAppDataSeparator + "veldrakken-rimefall");

  sandbox.InstallInSaves(1);
  sandbox.InstallNextToProgram(0);
  EXPECT_EQ(FindDataFolder(1), GetSavesDataFolder(1));
  EXPECT_EQ(FindDataFolder(0), hunter + "/Programme/data");
  SaveLastGame(1);
  EXPECT_EQ(LoadLastGame(), 1);
  // The choice is stored in game 0's saves folder even when game 1 is the one saved.
  EXPECT_EQ(ReadFile(GetSavesFolder(0) + "/last-game.txt"), "rimefall\n");
}

TEST_F(GameTableEnv, FindDataAndAvailability) {
  for (int game : vktest::kGames) {
    EXPECT_FALSE(HasGameData(game));
    EXPECT_FALSE(IsGameAvailable(game));
  }
  sandbox.InstallInSaves(1);
  EXPECT_EQ(FindDataFolder(1), GetSavesDataFolder(1));
  sandbox.InstallNextToProgram(1);
  // Both copies now exist, and the one next to the program wins over the one in the saves folder.
  EXPECT_EQ(FindDataFolder(1), GetBaseDataFolder(1));
  EXPECT_TRUE(HasGameData(1));
  EXPECT_FALSE(HasGameData(0));

  // The environment makes a game available without checking the path,
  // but it is not installed data.
  sandbox.env().Set("VELDRAKKEN_DATA", "");
  // An empty variable counts as not set.
  EXPECT_FALSE(IsGameAvailable(0));
  sandbox.env().Set("VELDRAKKEN_DATA", "/no/such/folder");
  EXPECT_TRUE(IsGameAvailable(0));
  EXPECT_FALSE(HasGameData(0));
  sandbox.env().Unset("VELDRAKKEN_DATA");
  // The data variable was unset first, so only the package variable can make the game available
  // here.
  sandbox.env().Set("VELDRAKKEN_APK", "x.apk");
  EXPECT_TRUE(IsGameAvailable(0));
  EXPECT_TRUE(IsGameAvailable(9));
}

TEST_F(GameTableEnv, LastGameFile) {
  std::string file = sandbox.SavesFolder(0) + "/last-game.txt";
  EXPECT_EQ(LoadLastGame(), -1);
  // The whole trailing run of line ends and blanks is dropped, leaving "rimefall", which is game
  // 1.
  WriteFile(file, "rimefall\r\n  \n");
  EXPECT_EQ(LoadLastGame(), 1);
  WriteFile(file, "Rimefall\n");
  EXPECT_EQ(LoadLastGame(), -1);
  WriteFile(file, " rf\n");
  EXPECT_EQ(LoadLastGame(), -1) << "only trailing blanks are removed";

  std::filesystem::remove(file);
  // Unlike the table lookup, saving does not turn a bad index into game 0: 2 and -1 write nothing.
  SaveLastGame(2);
  SaveLastGame(-1);
  EXPECT_FALSE(std::filesystem::exists(file));
  SaveLastGame(1);
  EXPECT_EQ(ReadFile(file), "rimefall\n");
  // The same game again leaves the file alone.
  WriteFile(file, "rf\n");
  // "rf" already reads as game 1, so a rewrite would show up as the long id "rimefall".
  SaveLastGame(1);
  EXPECT_EQ(ReadFile(file), "rf\n");
  SaveLastGame(0);
  EXPECT_EQ(ReadFile(file), "fernmoor\n");
}

TEST_F(GameTableEnv, LocateGameDataOrder) {
  for (int game : vktest::kGames) {
    const GameInfo& info = GetGameInfo(game);
    // On the second pass the first game's folders and packages are still there, so this also shows
    // that one game's data is not offered for the other.
    EXPECT_EQ(LocateGameData(nullptr, game).path, "");
    EXPECT_EQ(LocateGameData(nullptr, game).source, "");

    // 7: the saves folder.
    sandbox.InstallInSaves(game);
    // The sources are added from the weakest (7) to the strongest (1) and none is removed in
    // between, so every new answer proves that the added source outranks those before it.
    DataLocation loc = LocateGameData(nullptr, game);
    EXPECT_EQ(loc.path, GetSavesDataFolder(game));
    EXPECT_TRUE(loc.isFolder);
    EXPECT_EQ(loc.source, "save folder");

    // 6: the package in the current folder.
    WriteFile(sandbox.cwd() + "/" + info.packageFileName, "zip");
    loc = LocateGameData(nullptr, game);
    // The path stays relative, just the bare file name.
    EXPECT_EQ(loc.path, info.packageFileName);
    EXPECT_FALSE(loc.isFolder);
    EXPECT_EQ(loc.source, "current directory");

    // 5: the package next to the program.
    WriteFile(sandbox.base() + "/" + info.packageFileName, "zip");
    loc = LocateGameData(nullptr, game);
    EXPECT_EQ(loc.path, sandbox.base() + "/" + info.packageFileName);
    EXPECT_EQ(loc.source, "next to the executable");

    // 4 and 3: the environment variables.
    sandbox.env().Set(info.packageEnvVar, "/p.apk");
    loc = LocateGameData(nullptr, game);
    EXPECT_EQ(loc.path, "/p.apk");
    EXPECT_FALSE(loc.isFolder);
    EXPECT_EQ(loc.source, std::string("$") + info.packageEnvVar);
    sandbox.env().Set(info.dataEnvVar, "/d");
    loc = LocateGameData(nullptr, game);
    EXPECT_EQ(loc.path, "/d");
    EXPECT_TRUE(loc.isFolder);
    EXPECT_EQ(loc.source, std::string("$") + info.dataEnvVar);
    // The variable's folder wins without being checked. Whether it holds usable data is a separate
    // question, answered here with no.
    EXPECT_FALSE(IsUsableLocation(loc));

    // 2: the data folder next to the program wins over the variables.
    sandbox.InstallNextToProgram(game);
    loc = LocateGameData(nullptr, game);
    EXPECT_EQ(loc.path, GetBaseDataFolder(game));
    EXPECT_EQ(loc.source, "next to the executable");
    EXPECT_TRUE(IsUsableLocation(loc));

    // 1: the command line, taken as it is.
    loc = LocateGameData("some/where", game);
    EXPECT_EQ(loc.path, "some/where");
    // The flag follows what is on disk: "some/where" is not an existing folder, while the
    // program's folder below is.
    EXPECT_FALSE(loc.isFolder);
    EXPECT_EQ(loc.source, "command line");
    loc = LocateGameData(sandbox.base().c_str(), game);
    EXPECT_TRUE(loc.isFolder);

    sandbox.env().Unset(info.packageEnvVar);
    sandbox.env().Unset(info.dataEnvVar);
  }
}
