/*
 * Runs the cloud manager against a bridge in the same process and checks its busy flags, its log
 * lines and what it accepts as cloud data. A load or save raises a flag in the menu and is
 * answered only when Port::RunMainThreadTasks runs, so the checks before and after that call see
 * different states. A snapshot that arrives is held as pending text until ApplyNewData parses it
 * or a new save drops it. The parsing step is also tested alone, without a bridge.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Port/Bridge/BridgeServices.h"
#include "Port/System/MainThreadTasks.h"
#include "Support/OwnProcess.h"
#include "Support/TestSupport.h"
#include "Utils/CloudManager.h"

using com_brenk_fernchase_managers::GamesCloudManager;

namespace {

// The cloud bridge in place before the manager connects to it. The manager
// connects once, to the first bridge of its process, and has no way back:
// each test's body runs in a process of its own.
class Cloud : public ::testing::Test {
 protected:
  // The bridge has to exist before CloudManager::GetInstance is first called, because the manager
  // connects to it then. The counter hangs on the bridge's signal, so uploads counts the saves
  // that got through and not the calls of SaveProgress.
  void SetUp() override {
    GamesCloudManager::Create();
    GamesCloudManager::Get()->SignalSaveSnapshot.connect([this] { ++uploads; });
    cloud = static_cast<CloudManagerAndroid*>(CloudManager::GetInstance());
  }
  void TearDown() override { GamesCloudManager::Destroy(); }
  CloudManagerAndroid* cloud = nullptr;
  int uploads = 0;
};

}  // namespace

// No snapshot is the normal case of a first start: it is no failure.
TEST_F(Cloud, ALoadWithoutASnapshotEndsInTheNextTaskRunAndSaysNoFailure) {
  vktest::InAProcessOfItsOwn([&] {
    int newData = 0;
    cloud->SetNewDataCallback([&newData] { ++newData; });
    cloud->LoadProgress();
    EXPECT_TRUE(cloud->IsBusy());
    EXPECT_TRUE(Menu::GetInstance()->cloudLoadActive);
    cloud->LoadProgress();  // dropped while the first is out

    vktest::StderrCapture capture;
    Port::RunMainThreadTasks();
    const std::string log = capture.Take();
    // Two loads were asked for, so a single line also shows that the second was dropped and not
    // queued.
    EXPECT_EQ(vktest::CountOf(log, "I/CloudManager_android"), 1) << log;
    EXPECT_EQ(vktest::CountOf(log, "No progress saved in the cloud yet (no snapshot): nothing to load."), 1) << log;
    // Leaving out the first letter catches both "Fail" and "fail".
    EXPECT_EQ(log.find("ail"), std::string::npos) << log;
    EXPECT_FALSE(cloud->IsBusy());
    EXPECT_FALSE(Menu::GetInstance()->cloudLoadActive);
    EXPECT_EQ(newData, 0);
    bool completed = false;
    // With nothing pending the callback is not run at all, not even with false. A caller must not
    // wait for it.
    cloud->ApplyNewData([&completed](bool) { completed = true; });  // nothing pending
    EXPECT_FALSE(completed);
  });
}

TEST_F(Cloud, OneSaveAtATimeAndASaveDropsAPendingSnapshot) {
  vktest::InAProcessOfItsOwn([&] {
    cloud->SaveProgress();
    // Dropped because the first save is still out; the task run below therefore counts one upload,
    // not two.
    cloud->SaveProgress();
    EXPECT_TRUE(Menu::GetInstance()->cloudSaveActive);
    Port::RunMainThreadTasks();
    EXPECT_EQ(uploads, 1);
    EXPECT_FALSE(Menu::GetInstance()->cloudSaveActive);

    GamesCloudManager::Get()->SignalLoadSnapshot(R"({"progress": {"score": 1}})");
    EXPECT_EQ(cloud->PendingData(), R"({"progress": {"score": 1}})");
    // The pending text goes at once, before the task run. If it stayed, a later ApplyNewData could
    // put cloud progress from before this save over the profile.
    cloud->SaveProgress();
    EXPECT_TRUE(cloud->PendingData().empty());
    Port::RunMainThreadTasks();
    EXPECT_EQ(uploads, 2);
  });
}

TEST_F(Cloud, AnswerLinesByStatus) {
  vktest::InAProcessOfItsOwn([&] {
    // The same status reads differently by direction: 1 is an internal error for a load but an
    // offline user for a save. A status without a line of its own is printed with its number.
    struct Case {
      bool load;
      int status;
      const char* line;
    };
    const Case cases[] = {
        {true, 1, "Failed to read data from cloud. Internal error."},
        {true, 2, "Failed to load data from cloud, client reconnect required."},
        {true, 4002, "Failed to load data from cloud. Reason: contents not available."},
        {true, 7, "Failed to read data from cloud. Unexpected status: 7."},
        {false, 1, "Failed to write data to cloud, while user is offline"},
        {false, 2, "Failed to write data to cloud, client reconnect required."},
        {false, 4000, "Failed to write data to cloud. Unexpected status: 4000."},
    };
    for (const Case& c : cases) {
      // A new capture for each row keeps the line of one status from satisfying the check of the
      // next.
      vktest::StderrCapture capture;
      if (c.load)
        GamesCloudManager::Get()->SignalLoadSnapshotFailed(c.status);
      else
        GamesCloudManager::Get()->SignalSaveSnapshotFailed(c.status);
      const std::string log = capture.Take();
      EXPECT_NE(log.find(std::string("I/") ), std::string::npos) << log;
      EXPECT_NE(log.find(c.line), std::string::npos) << c.status << ": " << log;
    }
  });
}

// An object counts as filled once it has a member, even if that member is itself empty. Arrays and
// plain numbers parse as JSON but are refused by type. A null warning means the log is not
// checked.
TEST(CloudData, OnlyAnObjectWithMembersIsTaken) {
  struct Case {
    const char* text;
    bool taken;
    const char* warning;
  };
  const Case cases[] = {
      {"", false, "Empty Cloud Data, ignored."},
      {"{}", false, "Empty Cloud Data JSON object, ignored."},
      {"[1, 2]", false, "Cloud Data is not a JSON object, ignored."},
      {"42", false, "Cloud Data is not a JSON object, ignored."},
      {R"({"progress": {}})", true, nullptr},
  };
  for (const Case& c : cases) {
    JsonBox::Value value;
    vktest::StderrCapture capture;
    EXPECT_EQ(CloudManager::cloudDataStringToJSON(c.text, value), c.taken) << c.text;
    const std::string log = capture.Take();
    if (c.warning) EXPECT_NE(log.find(std::string("W/") ), std::string::npos) << log;
    if (c.warning) EXPECT_NE(log.find(c.warning), std::string::npos) << c.text << ": " << log;
  }
}

// Cloud progress as deep as the other JSON files' deep-nesting cases: the
// reader stops with its line, and nothing of it reaches the profile, even a
// profile that any complete cloud progress would replace.
TEST_F(Cloud, DeeplyNestedCloudProgressIsNeverTaken) {
  vktest::InAProcessOfItsOwn([&] {
    std::string objects;
    for (int i = 0; i < 200000; ++i) objects += "{\"progress\":";
    // Four shapes: arrays never closed, arrays closed properly, arrays inside a progress member,
    // and objects never closed. A reader recursing without a limit could exhaust its stack on
    // them.
    const std::string cases[] = {
        std::string(300000, '['),
        std::string(175000, '[') + std::string(175000, ']'),
        "{\"progress\": " + std::string(300000, '[') + std::string(300000, ']') + "}",
        objects,
    };
    ProfileManager* profile = ProfileManager::GetInstance();
    profile->profileValid = false;
    profile->playerProfile.score = 321;
    int n = 0;
    for (const std::string& text : cases) {
      SCOPED_TRACE(n++);
      GamesCloudManager::Get()->SignalLoadSnapshot(text);
      std::ostringstream out;
      // The reader's line goes to std::cout, which StderrCapture does not see. The old buffer must
      // be put back before out ends with this round, or std::cout would keep writing to a
      // destroyed one.
      std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
      bool completed = false;
      {
        vktest::StderrCapture capture;
        cloud->ApplyNewData([&completed](bool) { completed = true; });
      }
      std::cout.rdbuf(saved);
      EXPECT_NE(out.str().find("JSON nesting deeper than 256 levels, not reading further."), std::string::npos)
          << out.str();
      EXPECT_FALSE(completed);
      // Refused text is dropped as well, so a second ApplyNewData does not try it again.
      EXPECT_TRUE(cloud->PendingData().empty());
      EXPECT_EQ(profile->playerProfile.score, 321);
      EXPECT_FALSE(profile->profileValid);
    }
  });
}
