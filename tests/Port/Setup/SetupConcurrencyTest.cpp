// The setup's worker thread and the file dialog's hand-over: checks and
// installs of the sample packages while the screen's thread polls and
// counts, paths handed in from another thread, and a dialog answer that
// comes after the screen has closed.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Port/Package/PackageFixtures.h"
#include "Port/Package/DataInstall.h"
#include "Port/App/GameTable.h"
#include "Port/Setup/SetupPages.h"
#include "Port/Setup/SetupState.h"
#include "Port/Setup/SetupWidgets.h"
#include "SamplePack.h"
#include "Support/SampleData.h"
#include "Support/GameEnv.h"

namespace {

using namespace Port::SetupInternal;
namespace fs = std::filesystem;

// Polls like the screen does, once a "frame", counting the staging folder
// under the data lock while an install runs.
int PollUntil(State& s, const std::atomic<int>& flag, int* maxCounted = nullptr) {
  int frames = 0;
  while (flag.load() == 0) {
    const int index = s.installingIndex.load();
    if (index >= 0 && maxCounted) {
      std::lock_guard<std::mutex> lock(s.dataLock);
      *maxCounted = std::max(*maxCounted, Port::CountFiles(Port::StagingPath(s.items[index]->destination)));
    }
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  JoinWorker(s);
  return frames;
}

class SetupWorkers : public ::testing::Test {
 protected:
  vktest::GameEnv sandbox;
  vktest::TempDir files;

  std::string Apk(int game) {
    const std::string path = files / (std::string(Port::GetGameInfo(game).id) + ".apk");
    if (!fs::exists(path)) {
      EXPECT_TRUE(vktest::WriteSampleApk(game, path));
    }
    return path;
  }
  std::string Bundle(int game) {
    const std::string path = files / (std::string(Port::GetGameInfo(game).id) + ".xapk");
    pkgtest::WriteZip(path, {{"manifest.json", pkgtest::ToBytes("{}")},
                             {"base.apk", samplepack::ApkBytes(samplepack::Build(game)), false}});
    return path;
  }
};

TEST_F(SetupWorkers, CheckAndInstallBothGamesInOrder) {
  State s;
  s.tempFolder = files / "setup-temp";
  const std::string junk = files / "notes.txt";
  vktest::WriteFile(junk, "not a zip");
  StartChecking(s, {Apk(0), Bundle(1), junk});
  EXPECT_EQ(s.step, Checking);
  PollUntil(s, s.checkDone);
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(s.items[0]->check.status, Port::ApkStatus::Ok) << s.items[0]->check.message;
  EXPECT_EQ(s.items[1]->check.game, 1);
  EXPECT_EQ(s.items[1]->check.path, s.tempFolder + "/1/bundle-game.apk") << "each item has its own folder";
  EXPECT_TRUE(s.items[1]->check.ownsTemporaryFile);
  EXPECT_EQ(s.items[2]->check.status, Port::ApkStatus::Error);

  DecideItems(s);
  EXPECT_EQ(s.items[0]->decision, Install);
  EXPECT_EQ(s.items[1]->decision, Install);
  EXPECT_EQ(s.items[2]->decision, Unusable);
  EXPECT_FALSE(s.items[2]->note.empty());

  StartExtracting(s);
  EXPECT_EQ(s.step, Unpacking);
  int counted = 0;
  PollUntil(s, s.installResult, &counted);
  EXPECT_EQ(s.installResult.load(), 1);
  EXPECT_EQ(s.installingIndex.load(), -1);
  EXPECT_LE(counted, Port::GetGameInfo(0).expectedFileCount);
  for (int game : vktest::kGames) {
    EXPECT_EQ(s.items[game]->result.load(), 1);
    EXPECT_EQ(s.items[game]->destination, Port::GetBaseDataFolder(game));
    EXPECT_TRUE(Port::HasGameData(game));
  }
  EXPECT_EQ(s.items[2]->result.load(), 0);
  EXPECT_FALSE(fs::exists(s.items[1]->check.path)) << "the bundle's copy goes after its install";
  EXPECT_FALSE(s.items[1]->check.ownsTemporaryFile);
}

TEST_F(SetupWorkers, AFailedInstallDoesNotStopTheNextAndNewFilesReplaceTheOld) {
  State s;
  s.tempFolder = files / "setup-temp";
  StartChecking(s, {Bundle(0), Apk(1)});
  PollUntil(s, s.checkDone);
  DecideItems(s);
  const std::string copy = s.items[0]->check.path;
  ASSERT_TRUE(fs::exists(copy));

  // Folders of other things next to the program send both games to the
  // saves folders; there the first game finds other things again and is
  // refused, the second installs.
  for (int game : vktest::kGames) vktest::WriteFile(Port::GetBaseDataFolder(game) + "/letters.txt", "keep");
  vktest::WriteFile(Port::GetSavesDataFolder(0) + "/letters.txt", "keep");
  StartExtracting(s);
  PollUntil(s, s.installResult);
  EXPECT_EQ(s.installResult.load(), 2);
  EXPECT_EQ(s.items[0]->destination, Port::GetSavesDataFolder(0));
  EXPECT_EQ(s.items[0]->result.load(), 2);
  EXPECT_EQ(s.items[1]->destination, Port::GetSavesDataFolder(1));
  EXPECT_EQ(s.items[1]->result.load(), 1);
  EXPECT_EQ(Port::FindDataFolder(1), Port::GetSavesDataFolder(1));
  for (int game : vktest::kGames) EXPECT_EQ(vktest::ReadFile(Port::GetBaseDataFolder(game) + "/letters.txt"), "keep");
  EXPECT_FALSE(fs::exists(copy)) << "deleted whatever the outcome";

  // New files after the failure: the old items go, their copies first.
  StartChecking(s, {Bundle(1)});
  PollUntil(s, s.checkDone);
  ASSERT_EQ(s.items.size(), 1u);
  const std::string second = s.items[0]->check.path;
  EXPECT_EQ(second, s.tempFolder + "/0/bundle-game.apk") << "numbering restarts";
  StartChecking(s, {});
  EXPECT_FALSE(fs::exists(second));
  PollUntil(s, s.checkDone);
  DecideItems(s);
  EXPECT_FALSE(GoesOnByItself(s)) << "an empty list never goes on";
  StartExtracting(s);
  PollUntil(s, s.installResult);
  EXPECT_EQ(s.installResult.load(), 1) << "nothing to install is a success";
}

TEST(SetupDialog, PathsFromAnotherThreadAndALateAnswer) {
  State s;
  std::vector<std::string> taken;
  std::thread dialog([&s] {
    for (int i = 0; i < 50; ++i) {
      const std::string path = "/picked/" + std::to_string(i) + ".apk";
      const char* list[] = {path.c_str(), nullptr};
      Port::OnFileDialogDone(NewDialogUserData(s), list, 0);
    }
  });
  while (taken.size() < 50) {
    std::lock_guard<std::mutex> lock(s.picks->pickLock);
    taken.insert(taken.end(), s.picks->pickedPaths.begin(), s.picks->pickedPaths.end());
    s.picks->pickedPaths.clear();
  }
  dialog.join();
  EXPECT_EQ(taken.front(), "/picked/0.apk");
  EXPECT_EQ(taken.back(), "/picked/49.apk");

  // A cancelled dialog adds nothing; a failed one leaves its reason.
  const char* none[] = {nullptr};
  Port::OnFileDialogDone(NewDialogUserData(s), none, 0);
  EXPECT_TRUE(s.picks->pickedPaths.empty());
  EXPECT_TRUE(s.picks->dialogError.empty());
  SDL_SetError("no portal");
  Port::OnFileDialogDone(NewDialogUserData(s), nullptr, 0);
  EXPECT_EQ(s.picks->dialogError, Port::SetupInternal::FileDialogErrorText("no portal"));

  // The screen closes while its dialog is still open; the answer comes later.
  void* pending = nullptr;
  {
    auto closed = std::make_unique<State>();
    pending = NewDialogUserData(*closed);
  }
  std::thread late([pending] {
    const char* list[] = {"/picked/late.apk", nullptr};
    Port::OnFileDialogDone(pending, list, 0);
  });
  late.join();
}

}  // namespace
