// The mod menu's script tabs in the program, as a player meets them: the
// sample mods beside a copy of the program with one more mod that asks for
// the network at its start, the question's window answered with Allow, the
// sampler's slider moved in the Settings tab, and the next start, which
// asks nothing. Run in the first game: the tabs do not depend on the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "Port/App/GameTable.h"
#include "SamplePack.h"
#include "Support/ModdedProgram.h"
#include "Support/SampleData.h"
#include "Support/Screenshots.h"
#include "Support/TestPrograms.h"
#include "Support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Where the clicks go in a 640 x 400 window: the question's Allow, the mod
// menu's Settings tab and a point on the sampler's Pace slider, right of
// its middle.
constexpr const char* kMmAllow = "0.109 0.555";
constexpr const char* kMmSettingsTab = "0.33 0.2";
constexpr const char* kMmPaceSlider = "0.30 0.395";

// A mod written by the test alone, so that the other program tests meet no
// question: it asks at its start and prints the answers.
constexpr const char* kMmAskerJson = R"({"name": "Net Asker", "version": "1.0", "games": ["fernmoor", "rimefall"]})";
constexpr const char* kMmAskerMain =
    "print('asked: ' .. tostring(net.request('hi')))\n"
    "events.on('net_consent', function(e) print('net_consent ' .. e.mod .. ' ' .. tostring(e.allowed)) end)\n"
    "events.on('setting', function(e) print('setting ' .. e.mod .. ' ' .. e.key) end)\n";

// Pixels of the title bar of the overlay's active window (41, 74, 122),
// a colour the game's menus do not use.
int MmTitlePixels(const vktest::Picture& picture) {
  int count = 0;
  for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4) {
    const int r = picture.rgba[i], g = picture.rgba[i + 1], b = picture.rgba[i + 2];
    if (std::abs(r - 41) <= 4 && std::abs(g - 74) <= 4 && std::abs(b - 122) <= 4) ++count;
  }
  return count;
}

class ModMenuProgram : public ::testing::Test, protected vktest::ModdedProgram {
 protected:
  void SetUp() override { ASSERT_TRUE(Prepare(0)); }

  // One start of the first game on the script's lines, its greeting closed
  // first, in a window where the overlay's windows fit.
  vktest::ProgramResult Run(const std::string& lines) {
    return ModdedProgram::Run(0, "20 click 0.5 0.75\n" + lines, 640, 400);
  }
  void KeepPictures(std::initializer_list<const char*> names) {
    const char* keep = std::getenv("VKTEST_MODS_PICTURES");
    if (!keep) return;
    for (const char* name : names) {
      std::error_code ignored;
      fs::copy_file(vktest::Utf8(Shot(name)), vktest::Utf8(std::string(keep) + "/menu-" + name + ".bmp"),
                    fs::copy_options::overwrite_existing, ignored);
    }
  }
};

TEST_F(ModMenuProgram, AllowIsRememberedAndTheSamplersSliderWritesItsSettings) {
  std::string error;
  ASSERT_TRUE(samplepack::WriteModsFolder(mods(), &error)) << error;
  vktest::WriteFile(mods() + "/Net Asker/mod.json", kMmAskerJson);
  vktest::WriteFile(mods() + "/Net Asker/main.lua", kMmAskerMain);

  vktest::ProgramResult first =
      Run(std::string("40 shot ") + Shot("question") + "\n50 click " + kMmAllow + "\n60 click 0.5 0.75\n70 shot " +
          Shot("allowed") + "\n80 key F1\n100 click " + kMmSettingsTab + "\n120 shot " + Shot("settings") +
          "\n130 click " + kMmPaceSlider + "\n150 shot " + Shot("moved") + "\n151 quit\n");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.err.find("lua: [Net Asker] asked: false\n"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("lua: [Net Asker] net_consent Net Asker true\n"), std::string::npos) << first.err;
  EXPECT_EQ(vktest::ReadFile(moddata() + "/netconsent.json"),
            "{\n  \"name\": \"Hunter\",\n  \"mods\": {\n    \"Net Asker\": true\n  }\n}\n");
  // The slider's change, written at once and again at the stop.
  EXPECT_NE(first.err.find("lua: [Net Asker] setting Script Sampler pace\n"), std::string::npos) << first.err;
  const std::string settings = vktest::ReadFile(moddata() + "/Script Sampler.settings.json");
  EXPECT_NE(settings.find("\"pace\": 0."), std::string::npos) << settings;
  EXPECT_EQ(settings.find("\"pace\": 0.5\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\"loud\": false"), std::string::npos) << settings;

  // The question's window over the menu, gone after the answer; the menu's
  // tab, and the slider moved.
  const vktest::Picture question = Load("question"), allowed = Load("allowed");
  const vktest::Picture tab = Load("settings"), moved = Load("moved");
  EXPECT_GT(MmTitlePixels(question), 5000);
  EXPECT_EQ(MmTitlePixels(allowed), 0);
  EXPECT_GT(MmTitlePixels(tab), 2000);
  EXPECT_TRUE(moved.rgba != tab.rgba);

  // The next start asks nothing: the answer is read from the file.
  vktest::ProgramResult second = Run("40 shot " + Shot("again") + "\n41 quit\n");
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_NE(second.err.find("lua: [Net Asker] asked: true\n"), std::string::npos) << second.err;
  EXPECT_EQ(MmTitlePixels(Load("again")), 0);
  KeepPictures({"question", "allowed", "settings", "moved", "again"});
}

}  // namespace
