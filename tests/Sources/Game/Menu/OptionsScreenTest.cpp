// The options screen: the texts of an empty settings store, the taps that
// change settings and what reaches config_settings.json, and the reset.
#include "Game/Menu/OptionsScreen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Core/LocalizationManager.h"
#include "Core/SettingsManager.h"
#include "Game/Terrain/Terrain.h"
#include "ScreenObjectFixture.h"

namespace {

// Each test drives its own menu the same way: set any stored values, call Show, tap a control,
// then call Frame so that the menu's update acts on the tap. The outcome is checked in up to three
// places: the controls' texts, the settings store and the written file.
class OptionsScreenTest : public vktest::ScreenObjectFixture {
 protected:
  std::string TextOf(int index) const { return controls->controls[index].text; }
  static std::string Localised(const char* key) { return LocalizationManager::GetInstance().get(key); }
  // The settings file as written now.
  std::string SavedFile() {
    // Saving comes first so that the text read back holds the values just changed.
    settings.TrySave(true);
    std::ifstream in(userPath("config_settings.json"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The value a setting has in the written file, as written.
  std::string SavedValue(const char* key) {
    // This is a plain text search, not a JSON parse: the key, then the next "value" after it, then
    // what lies between its colon and a comma, brace or line end. From "value" : 2, it returns 2.
    // The quotes around the key stop it from matching inside a longer name. A key that is not in
    // the file gives an empty string.
    const std::string text = SavedFile();
    const std::string quoted = std::string("\"") + key + "\"";
    std::size_t at = text.find(quoted);
    if (at == std::string::npos) return "";
    at = text.find("\"value\"", at);
    if (at == std::string::npos) return "";
    at = text.find(':', at);
    std::size_t end = text.find_first_of(",}\n", at);
    std::string value = text.substr(at + 1, end - at - 1);
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t\r") + 1);
    return value;
  }
  void SetUp() override {
    vktest::ScreenObjectFixture::SetUp();
    // A skip or fatal failure in the base set-up only returns from that function, so it has to be
    // checked before the menu is built.
    if (IsSkipped() || HasFatalFailure()) return;
    screen = std::make_unique<OptionsMenu>();  // after the registry is emptied
  }
  // Values stored before this call are what the rows and sliders show after it.
  void Show() {
    screen->SetShown(true);
    controls->SetActiveGroup(2, 1);
  }
  void Frame() { screen->OnUpdate(0.016f); }
  // A reference to the one shared store, so a value set through it is the one the menu reads.
  SettingsManager& settings = SettingsManager::GetInstance();
  // Empty until SetUp, since member initialisers run before the base fixture's SetUp.
  std::unique_ptr<OptionsMenu> screen;
};

TEST_F(OptionsScreenTest, EmptySettingsShowTheDefaultsAndTheFirstRefreshWritesTheGrass) {
  EXPECT_EQ(screen->layer, 0);
  EXPECT_FALSE(screen->shown);
  EXPECT_FALSE(settings.HasSetting("grass_preset"));  // construction writes nothing
  Show();
  EXPECT_EQ(TextOf(screen->measurementValue), Localised("STR_METRIC"));
  EXPECT_EQ(TextOf(screen->invertXValue), Localised("STR_OFF"));
  EXPECT_EQ(TextOf(screen->invertYValue), Localised("STR_OFF"));
  // The stored flag is the negative no_blood_trails, so a missing setting reads as trails on.
  EXPECT_EQ(TextOf(screen->bloodTrailsValue), Localised("STR_ON"));
  EXPECT_EQ(TextOf(screen->graphicsValue), Localised("STR_GRAPHICS_AUTO"));
  EXPECT_EQ(TextOf(screen->showFpsValue), Localised("STR_OFF"));
  EXPECT_FLOAT_EQ(controls->GetSliderValue(screen->volumeSlider), 0.8f);
  EXPECT_FLOAT_EQ(controls->GetSliderValue(screen->sensitivitySlider), 2.0f);
  ASSERT_TRUE(settings.HasSetting("grass_preset"));
  // The -1 fallback differs from a real level, so a missing value cannot pass for one.
  EXPECT_EQ(settings.GetInt("grass_preset", -1), Terrain::GetInstance()->GetDetailLevel());
}

TEST_F(OptionsScreenTest, GraphicsTapsCycleThroughThePresetsIntoTheFileAndPresetZeroGreysTheGrass) {
  Show();
  // Set after Show, which has already written the terrain's own level, so the rest of the test
  // starts from a known 2.
  settings.SetInt("grass_preset", 2);
  const char* const shown[] = {"STR_GRAPHICS_BEST_QUALITY", "STR_GRAPHICS_BEST_PERFORMANCE",
                               "STR_GRAPHICS_POWER_SAVING", "STR_GRAPHICS_AUTO"};
  // With nothing stored the preset counts as 1, so four taps give 2, 3, 0 and 1, ending where they
  // began.
  const char* const written[] = {"2", "3", "0", "1"};
  for (int step = 0; step < 4; ++step) {
    SCOPED_TRACE(step);
    // The label and the value text are one row.
    Tap(step % 2 == 0 ? screen->graphicsValue : screen->graphicsLabel);
    Frame();
    EXPECT_EQ(SavedValue("graphics_preset"), written[step]);
    EXPECT_EQ(TextOf(screen->graphicsValue), Localised(shown[step]));
    if (step == 2) {
      // Power saving: the grass row is grey, shows off and ignores taps,
      // while its stored preset stays.
      EXPECT_EQ(TextOf(screen->grassValue), Localised("STR_OFF"));
      EXPECT_EQ(controls->controls[screen->grassValue].spriteColor.r, 128);
      EXPECT_FALSE(controls->controls[screen->grassLabel].enabled);
      Tap(screen->grassValue);
      Frame();
      EXPECT_EQ(settings.GetInt("grass_preset", -1), 2);
    }
  }
  // Back from power saving the stored grass preset shows again.
  EXPECT_EQ(TextOf(screen->grassValue), Localised("STR_MEDIUM"));
  EXPECT_TRUE(controls->controls[screen->grassValue].enabled);
  Tap(screen->grassLabel);
  Frame();
  EXPECT_EQ(SavedValue("grass_preset"), "3");
  EXPECT_EQ(TextOf(screen->grassValue), Localised("STR_HIGH"));
}

TEST_F(OptionsScreenTest, RowTapsToggleTheirSettings) {
  // Any value but 0 is meant to read as imperial; 5 shows that the tap writes 0 rather than
  // counting up or down from it.
  settings.SetInt("measurement", 5);
  Show();
  EXPECT_EQ(TextOf(screen->measurementValue), Localised("STR_IMPERIAL"));
  Tap(screen->measurementLabel);
  Frame();
  EXPECT_EQ(settings.GetInt("measurement", -1), 0);
  EXPECT_EQ(TextOf(screen->measurementValue), Localised("STR_METRIC"));

  struct Row {
    int value;
    const char* key;
    const char* textAfter;
  } rows[] = {{screen->invertXValue, "camera_invert_x", "STR_ON"},
              {screen->invertYLabel, "camera_invert_y", "STR_ON"},
              {screen->bloodTrailsValue, "no_blood_trails", "STR_OFF"},
              {screen->showFpsLabel, "show_fps", "STR_ON"}};
  // The taps above land on a label in two of the rows, so the controls whose texts change are
  // listed separately.
  const int values[] = {screen->invertXValue, screen->invertYValue, screen->bloodTrailsValue, screen->showFpsValue};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i].key);
    Tap(rows[i].value);
    Frame();
    EXPECT_TRUE(settings.GetBool(rows[i].key, false));
    EXPECT_EQ(TextOf(values[i]), Localised(rows[i].textAfter));
  }
}

TEST_F(OptionsScreenTest, ResetToDefaultsStaysResetAfterTheNextFrameAndTheHiding) {
  // All four values differ from the defaults and are stored before Show, so the sliders start at
  // the old positions.
  settings.SetFloat("sound_volume", 0.3f);
  settings.SetFloat("camera_sensitivity", 6.0f);
  settings.SetInt("graphics_preset", 3);
  settings.SetBool("show_fps", true);
  Show();
  EXPECT_FLOAT_EQ(controls->GetSliderValue(screen->volumeSlider), 0.3f);
  Tap(screen->resetButton);
  Frame();
  Frame();  // the next frame must not write the old slider value back
  // Hiding stores the sensitivity slider's position, so a slider still at 6 would undo the reset
  // here.
  screen->SetShown(false);
  EXPECT_FLOAT_EQ(settings.GetFloat("sound_volume", -1), 0.8f);
  EXPECT_FLOAT_EQ(settings.GetFloat("camera_sensitivity", -1), 2.0f);
  EXPECT_EQ(settings.GetInt("graphics_preset", -1), 1);
  EXPECT_TRUE(settings.GetBool("show_fps", false));  // left alone
  // Only the leading digits are compared, because 0.8 has no exact float form and may be written
  // with more digits.
  EXPECT_EQ(SavedValue("sound_volume").substr(0, 3), "0.8");
  EXPECT_EQ(SavedValue("camera_sensitivity").substr(0, 1), "2");
  EXPECT_EQ(TextOf(screen->graphicsValue), Localised("STR_GRAPHICS_AUTO"));
}

TEST_F(OptionsScreenTest, VolumeIsSavedWhileDraggedAndSensitivityOnlyOnHiding) {
  Show();
  controls->SetSliderValue(screen->volumeSlider, 0.5f);
  controls->SetSliderValue(screen->sensitivitySlider, 4.0f);
  // One frame is enough to store the volume, while the sensitivity moved at the same time is still
  // absent from the store.
  Frame();
  EXPECT_FLOAT_EQ(settings.GetFloat("sound_volume", -1), 0.5f);
  EXPECT_FALSE(settings.HasSetting("camera_sensitivity"));
  screen->SetShown(false);
  EXPECT_FLOAT_EQ(settings.GetFloat("camera_sensitivity", -1), 4.0f);
}

}  // namespace
