/*
 * Checks the daily reward, the saving of screenshots and the gallery call of the features manager.
 * The reward hangs on a file that holds the last day as text: the bridge compares it with the
 * local day and stores the new one, and the manager then changes the profile and saves the game.
 * Screenshots pass as raw pixels through the bridge and are read back from a folder for
 * comparison. The closing of the gallery reaches the GUI only when the main thread tasks run.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/BalanceManager.h"
#include "Game/Menu/GameGUI.h"
#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Port/Bridge/BridgeServices.h"
#include "Port/App/GameTable.h"
#include "Port/System/MainThreadTasks.h"
#include "Port/System/Paths.h"
#include "Support/GameChoice.h"
#include "Support/Screenshots.h"
#include "Support/OwnProcess.h"
#include "Support/TestSupport.h"
#include "Utils/FeaturesManager.h"

using com_brenk_fernchase_managers::DifferentFeaturesManager;

namespace {

// Noon of a local calendar day.
std::time_t LocalNoon(int year, int month, int day) {
  // tm counts years from 1900 and months from 0. A tm_isdst of -1 lets mktime work out daylight
  // saving itself, and noon keeps a shift of an hour from changing the date.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class DailyReward : public ::testing::Test {
 protected:
  // The user data path points to a folder of this test alone before the bridge exists, so no test
  // finds a day stored by another.
  void SetUp() override {
    Port::SetUserDataPath(dir_.path());
    DailyRewardBridge::Create();
  }
  void TearDown() override { DailyRewardBridge::Destroy(); }
  std::string File() const { return dir_ / "daily_reward"; }
  vktest::TempDir dir_;
};

}  // namespace

TEST_F(DailyReward, DueOncePerLocalDay) {
  const DailyRewardBridge& bridge = *DailyRewardBridge::Get();
  struct Step {
    const char* stored;  // the file before the check; null: as the step before left it
    std::time_t when;
    bool due;
    const char* after;
  };
  const std::time_t day = LocalNoon(2026, 3, 9);
  // The step table keeps only a pointer to this text, so the string has to outlive the table.
  const std::string deep = std::string(300000, '[');  // as the JSON files' deep cases: only a day is read
  // The steps build on each other: the second finds the file that the first wrote. Any day other
  // than today's is due, even a later one, and the rest of the file after the day does not matter.
  const Step steps[] = {
      {nullptr, day, true, "2026-03-09"},                    // no file yet
      {nullptr, day + 3600, false, "2026-03-09"},            // the same day again
      {"2026-03-09\nmore", day, false, "2026-03-09\nmore"},  // today's key and more after it
      {"2026-03-08", day, true, "2026-03-09"},               // yesterday's
      {"2026-03-10", day, true, "2026-03-09"},               // a date that went backwards
      {"", LocalNoon(2027, 12, 31), true, "2027-12-31"},
      {"garbage that is longer than fifteen", day, true, "2026-03-09"},
      {deep.c_str(), day, true, "2026-03-09"},
  };
  for (const Step& step : steps) {
    if (step.stored) vktest::WriteFile(File(), step.stored);
    // Asking is not free of effects: when the answer is yes, today's key is already stored, so
    // asking again the same day gives no. When it is no, the file stays as it was, extra lines
    // included.
    EXPECT_EQ(bridge.IsDailyRewardAvailableAt(step.when), step.due) << (step.stored ? step.stored : "(left)");
    EXPECT_EQ(vktest::ReadFile(File()), step.after) << (step.stored ? step.stored : "(left)");
  }
}

TEST_F(DailyReward, AKeyThatCannotBeStoredIsReportedAndGrantsNothing) {
  VKTEST_USE_GAME(0);
  BalanceManager_Init();
  SaveGameManager::GetInstance()->LoadGame();
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  // Taken after LoadGame, which may replace the profile's numbers; the checks below compare
  // against these.
  const int resupplies = profile.resupplies, relocations = profile.relocates;
  vktest::MakeDirs(File());  // a folder in the file's place: it cannot be written
  // Two rounds show that a failed store is not remembered as done: the second check tries again
  // and reports again.
  for (int check = 0; check < 2; ++check) {
    vktest::StderrCapture capture;
    FeaturesManager::GetInstance()->CheckDailyReward();
    const std::string log = capture.Take();
    EXPECT_NE(log.find("Failed to store the daily reward day"), std::string::npos) << log;
#ifndef _WIN32
    // The reason in brackets is the system's own text for opening a folder as a file, which
    // differs on Windows.
    EXPECT_NE(log.find("no reward until it can be stored. ("), std::string::npos) << log;
    EXPECT_NE(log.find("Is a directory)"), std::string::npos) << log;
#endif
  }
  EXPECT_EQ(profile.resupplies, resupplies);
  EXPECT_EQ(profile.relocates, relocations);

  // Once it can be stored, the reward comes once that day.
  std::filesystem::remove(File());
  FeaturesManager::GetInstance()->CheckDailyReward();
  // The first call stored today's key, so this one must add nothing; hence + 1 below and not + 2.
  FeaturesManager::GetInstance()->CheckDailyReward();
  EXPECT_EQ(profile.resupplies, resupplies + 1);
  EXPECT_EQ(profile.relocates, relocations + 1);
  EXPECT_TRUE(Port::IsFile(dir_ / "veldrakken.st"));  // and the game was saved
}

TEST_F(DailyReward, TheSecondGameRecordsTheDayAndGrantsNothing) {
  VKTEST_USE_GAME(1);
  BalanceManager_Init();
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  const int resupplies = profile.resupplies;
  FeaturesManager::GetInstance()->CheckDailyReward();
  // Ten characters are a full key such as 2026-03-09: the day is recorded although the profile
  // stays the same.
  EXPECT_EQ(vktest::ReadFile(File()).size(), 10u);
  EXPECT_EQ(profile.resupplies, resupplies);
}

TEST(Screenshots, SavedAsBmpTopRowFirstUnderTheNameUpToItsLastDot) {
  vktest::ScreenshotFolder shots;
  // Two rows of two pixels: red, green over blue, white.
  const unsigned char pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  DifferentFeaturesManager* bridge = DifferentFeaturesManager::Get();
  vktest::StderrCapture capture;
  // 2 * 2 pixels of 4 bytes need 16 bytes. The extension is cut at the last dot and replaced, so
  // a.b.png becomes a.b.bmp, while a name without a dot just gets .bmp added.
  bridge->SaveScreenshot(2, 2, pixels, 16, "1700000000.png");
  bridge->SaveScreenshot(2, 2, pixels, 16, "a.b.png");
  bridge->SaveScreenshot(2, 2, pixels, 16, "nodot");
  // With 15 bytes the last pixel would be read past the end of the data, so no file may appear;
  // short.bmp is missing from the expected names.
  bridge->SaveScreenshot(2, 2, pixels, 15, "short.png");  // fewer bytes than the picture needs
  const std::string log = capture.Take();
  EXPECT_NE(log.find("I/Screenshot: saved " + Port::NativePath(shots.folder() + "/1700000000.bmp")), std::string::npos)
      << log;
  const std::vector<vktest::Picture> taken = shots.Taken();
  std::vector<std::string> names;
  for (const vktest::Picture& picture : taken) names.push_back(std::filesystem::path(picture.path).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"1700000000.bmp", "a.b.bmp", "nodot.bmp"}));
  for (const vktest::Picture& picture : taken) {
    ASSERT_EQ(picture.width, 2);
    ASSERT_EQ(picture.height, 2);
    // Only red, green and blue are compared, not alpha. BMP files usually store the bottom row
    // first, so a row mix-up would show blue where pixel 0 must be red.
    for (int p = 0; p < 4; ++p)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(picture.rgba[p * 4 + c], pixels[p * 4 + c]) << picture.path << " " << p;
  }

  // The manager names the file after the time in seconds.
  const std::time_t before = std::time(nullptr);
  FeaturesManager::GetInstance()->SaveScreenshotToFile(pixels, 2, 2, 16);
  const std::time_t after = std::time(nullptr);
  bool found = false;
  // The clock may tick between the two readings, so each second from before to after is tried as a
  // file name.
  for (std::time_t t = before; t <= after; ++t) found |= Port::IsFile(shots.folder() + "/" + std::to_string(t) + ".bmp");
  EXPECT_TRUE(found);
}

// The features manager connects once, to the first bridge of its process.
TEST(Gallery, LoggedInTestRunsAndClosedInTheNextTaskRun) {
  vktest::InAProcessOfItsOwn([&] {
    vktest::ScreenshotFolder shots;
    vktest::EnvGuard env;
    // Must be set before ShowGallery, which then logs the folder instead of opening it.
    env.Set("VELDRAKKEN_SCRIPT", "test.txt");
    FeaturesManager* features = FeaturesManager::GetInstance();  // connects to the features bridge
    // Cleared first, so that a true at the end can only come from this call's task.
    GameGUI::GetInstance()->m_galleryClosed = false;
    vktest::StderrCapture capture;
    features->ShowGallery();
    const std::string log = capture.Take();
    EXPECT_NE(log.find("I/Gallery: camera roll: " + Port::NativePath(shots.folder()) + " (not opened in test runs)"),
              std::string::npos)
        << log;
    EXPECT_TRUE(Port::IsDirectory(shots.folder()));
    EXPECT_FALSE(GameGUI::GetInstance()->m_galleryClosed);
    Port::RunMainThreadTasks();
    EXPECT_TRUE(GameGUI::GetInstance()->m_galleryClosed);
  });
}
