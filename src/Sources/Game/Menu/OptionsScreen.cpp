/*
 * Builds the options controls once and afterwards works by polling: each update asks the controls
 * for taps and slider values, writes changes to the settings store and renews the texts from it.
 * The control indices link the constructor, the text methods and the update. Volume is stored as
 * its slider moves, but sensitivity when the screen is hidden, so the sliders must be loaded from
 * the settings whenever the screen is shown or the settings are reset.
 */
#include "Game/Menu/OptionsScreen.h"

#include <algorithm>

#include <epoxy/gl.h>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/SettingsManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Overlay/Overlay.h"
#include "Port/System/PortStrings.h"

namespace {

constexpr int kGroup = 2;
constexpr int kMask = 1;
constexpr int kControlLayer = 1000;
constexpr float kDefaultVolume = 0.8f;
constexpr float kDefaultSensitivity = 2.0f;

const char* OnOff(bool on) { return Localize_Text(on ? "STR_ON" : "STR_OFF"); }

const char* const kGraphicsTexts[4] = {"STR_GRAPHICS_POWER_SAVING", "STR_GRAPHICS_AUTO", "STR_GRAPHICS_BEST_QUALITY",
                                       "STR_GRAPHICS_BEST_PERFORMANCE"};
const char* const kGrassTexts[4] = {"STR_OFF", "STR_LOW", "STR_MEDIUM", "STR_HIGH"};

// A preset tap: below 3 steps up by one, 3 or more wraps to 0.
int NextPreset(int preset) { return preset < 3 ? preset + 1 : 0; }

int DetailLevel() { return Terrain::GetInstance()->GetDetailLevel(); }

SettingsManager& Settings() { return SettingsManager::GetInstance(); }

}  // namespace

OptionsMenu::OptionsMenu() {
  layer = 0;
  shown = false;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY, h = VirtualScreenSize.y;
  // Row k gets the height h - 30 - 23k. Rows 1 and 2 belong to the sliders, at h - 53 and h - 76;
  // Render prints their labels at these same heights written out as numbers, so a change here must
  // be made there too.
  auto rowY = [h](int k) { return h - 30 - 23.0f * k; };
  auto addText = [&](int& index, float x, float y, int flags, const char* text) {
    const Math::Vector2 at{x, y};
    controls->AddControl(index, kGroup, kMask, GUIControlKind_Button, &at, nullptr, flags, nullptr, nullptr, text,
                         "ofs15", nullptr, kControlLayer);
  };
  auto addRow = [&](int& label, int& value, int k, const char* labelText) {
    addText(label, cx - 188, rowY(k), 1, Localize_Text(labelText));
    addText(value, cx + 101, rowY(k), 4, "");
  };
  auto addSlider = [&](int& index, int k, float min, float max) {
    const Math::Vector2 at{cx + 18, rowY(k)};
    controls->AddControl(index, kGroup, kMask, GUIControlKind_Slider, &at, nullptr, 1, "slider_body",
                         "slider_controller", nullptr, nullptr, nullptr, kControlLayer);
    // The range is set before the constructor gives the slider its value; the defaults 0.8 and 2.0
    // lie within 0 to 1 and 0.1 to 8.
    controls->SetSliderRange(index, min, max);
  };

  {
    const Math::Vector2 at{cx - 174, cy - 158}, offset{0, 9};
    controls->AddControl(backButton, kGroup, kMask, GUIControlKind_Button, &at, nullptr, 4, "button_small_01",
                         nullptr, Localize_Text("STR_BACK"), "lith18", &offset, kControlLayer);
  }
  addRow(measurementLabel, measurementValue, 0, "STR_MEASUREMENT");
  addRow(invertXLabel, invertXValue, 3, "STR_INVERT_HORIZONTAL");
  addRow(invertYLabel, invertYValue, 4, "STR_INVERT_VERTICAL");
  addSlider(volumeSlider, 1, 0, 1);
  addSlider(sensitivitySlider, 2, 0.1f, 8);
  addRow(bloodTrailsLabel, bloodTrailsValue, 5, "STR_BLOOD_TRAILS");
  addRow(graphicsLabel, graphicsValue, 6, "STR_GRAPHICS");
  addRow(grassLabel, grassValue, 7, "STR_GRASS");
  addRow(showFpsLabel, showFpsValue, 8, "STR_SHOW_FPS");
  addText(resetButton, cx + 225, cy - 144, 2, Localize_Text("STR_RESET_TO_DEFAULTS"));
  // A missing or empty port text falls back to a fixed English caption, so the button is not left
  // blank.
  const char* controlsText = Port::GetPortString("STR_PORT_CONTROLS");
  addText(controlsButton, cx, cy - 144, 4, controlsText != nullptr && *controlsText != 0 ? controlsText : "[CONTROLS]");

  // FillTexts, unlike RefreshTexts, leaves a missing grass preset unstored; this screen first
  // writes it when it is shown or when a tap or a reset refreshes the texts.
  FillTexts();
  SetSlidersFromSettings();
}

// The default volume is the one OnUpdate compares with. If the two differed, a store without a
// volume would look like a moved slider and get one written.
void OptionsMenu::SetSlidersFromSettings() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetSliderValue(volumeSlider, Settings().GetFloat("sound_volume", kDefaultVolume));
  controls->SetSliderValue(sensitivitySlider, Settings().GetFloat("camera_sensitivity", kDefaultSensitivity));
}

void OptionsMenu::FillTexts() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const SettingsManager& settings = Settings();
  controls->SetText(measurementValue, Localize_Text(settings.GetInt("measurement", 0) != 0 ? "STR_IMPERIAL" : "STR_METRIC"));
  controls->SetText(invertXValue, OnOff(settings.GetBool("camera_invert_x", false)));
  controls->SetText(invertYValue, OnOff(settings.GetBool("camera_invert_y", false)));
  // The key is a negative one: a stored false, or no entry, reads as blood trails on.
  controls->SetText(bloodTrailsValue, OnOff(!settings.GetBool("no_blood_trails", false)));
  controls->SetText(showFpsValue, OnOff(settings.GetBool("show_fps", false)));
  const int graphics = settings.GetInt("graphics_preset", 1);
  SetGraphicsText(graphics);
  SetGrassRow(graphics, settings.GetInt("grass_preset", DetailLevel()));
}

void OptionsMenu::RefreshTexts() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const SettingsManager& settings = Settings();
  controls->SetText(measurementValue, Localize_Text(settings.GetInt("measurement", 0) != 0 ? "STR_IMPERIAL" : "STR_METRIC"));
  controls->SetText(invertXValue, OnOff(settings.GetBool("camera_invert_x", false)));
  controls->SetText(invertYValue, OnOff(settings.GetBool("camera_invert_y", false)));
  controls->SetText(bloodTrailsValue, OnOff(!settings.GetBool("no_blood_trails", false)));
  const int graphics = settings.GetInt("graphics_preset", 1);
  SetGraphicsText(graphics);
  // settings is a const reference here, so the write goes through Settings(), which is the same
  // object; the read below then finds the stored level.
  if (!settings.HasSetting("grass_preset")) Settings().SetInt("grass_preset", DetailLevel());
  SetGrassRow(graphics, settings.GetInt("grass_preset", DetailLevel()));
}

void OptionsMenu::SetGraphicsText(int preset) {
  if (preset < 0 || preset > 3) return;
  GUIControlManager::GetInstance()->SetText(graphicsValue, Localize_Text(kGraphicsTexts[preset]));
}

void OptionsMenu::SetGrassRow(int graphicsPreset, int grassPreset) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const bool available = graphicsPreset != 0;
  const color::rgba<unsigned char> colour =
      available ? color::rgba<unsigned char>{255, 255, 255, 255} : color::rgba<unsigned char>{128, 128, 128, 255};
  for (int index : {grassLabel, grassValue}) {
    controls->SetEnabled(index, available);
    controls->SetColor(index, colour);
  }
  // Nothing is stored here: with grass at 2, going from graphics 3 to 0 shows "off", and the next
  // tap, to 1, shows "medium" again.
  if (!available) {
    controls->SetText(grassValue, Localize_Text("STR_OFF"));
  } else if (grassPreset >= 0 && grassPreset <= 3) {
    controls->SetText(grassValue, Localize_Text(kGrassTexts[grassPreset]));
  }
}

void OptionsMenu::SetShown(bool value) {
  shown = value;
  if (value) {
    RefreshTexts();
    SetSlidersFromSettings();
  } else {
    // This runs on every call with false, even if the screen was already hidden, so the slider
    // must hold a proper sensitivity from construction on.
    Settings().SetFloat("camera_sensitivity", GUIControlManager::GetInstance()->GetSliderValue(sensitivitySlider));
  }
}

void OptionsMenu::OnUpdate(float /*dt*/) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  SettingsManager& settings = Settings();
  controls->SetActiveGroup(kGroup, kMask);
  controls->UpdateSlider(volumeSlider);
  controls->UpdateSlider(sensitivitySlider);

  const float volume = controls->GetSliderValue(volumeSlider);
  // The comparison keeps an unmoved slider from writing to the store every frame.
  if (volume != settings.GetFloat("sound_volume", kDefaultVolume)) settings.SetFloat("sound_volume", volume);

  auto tapped = [controls](int a, int b) {
    // Both controls are asked, so that a tap of either one is consumed.
    const bool first = controls->IsClicked(a);
    const bool second = controls->IsClicked(b);
    return first || second;
  };

  // The update goes on after the listener returns and still uses the members, so the listener must
  // not delete the screen.
  if (controls->IsClicked(backButton) && listener != nullptr) listener->OnOptionsMenuBack();

  if (controls->IsClicked(resetButton)) {
    Menu::GetInstance()->ResetSettings(true);
    RefreshTexts();
    // The sliders take the defaults too, or the next frame and the next
    // hiding would write their old values back.
    SetSlidersFromSettings();
    Game::GetInstance()->SaveGame();
  }

  const int graphics = settings.GetInt("graphics_preset", 1);
  if (tapped(graphicsLabel, graphicsValue)) {
    const int next = NextPreset(graphics);
    settings.SetInt("graphics_preset", next);
    SetGraphicsText(next);
    // The refresh also greys or frees the grass row, which depends on the new graphics preset.
    RefreshTexts();
  }

  // tapped stands first so that a tap on the greyed row is consumed too, not left for later. The
  // graphics preset is read again because the block above may have just changed it.
  if (tapped(grassLabel, grassValue) && settings.GetInt("graphics_preset", 1) != 0) {
    const int grass = NextPreset(settings.GetInt("grass_preset", DetailLevel()));
    settings.SetInt("grass_preset", grass);
    SetGrassRow(settings.GetInt("graphics_preset", 1), grass);
    RefreshTexts();
  }

  if (tapped(measurementLabel, measurementValue)) {
    const bool imperial = settings.GetInt("measurement", 0) != 0;
    // Any stored value but 0 counts as imperial and turns to 0; 0 turns to 1.
    settings.SetInt("measurement", imperial ? 0 : 1);
    controls->SetText(measurementValue, Localize_Text(imperial ? "STR_METRIC" : "STR_IMPERIAL"));
    RefreshTexts();
  }

  struct Toggle {
    int label, value;
    const char* key;
    bool inverted;  // the text shows the opposite of the stored flag
    bool refresh;
  };
  const Toggle toggles[] = {{invertXLabel, invertXValue, "camera_invert_x", false, true},
                            {invertYLabel, invertYValue, "camera_invert_y", false, true},
                            {bloodTrailsLabel, bloodTrailsValue, "no_blood_trails", true, true},
                            {showFpsLabel, showFpsValue, "show_fps", false, false}};
  for (const Toggle& t : toggles) {
    if (!tapped(t.label, t.value)) continue;
    // Blood trails as an example: a stored false shows "on"; a tap stores true in
    // "no_blood_trails", and the inverted flag makes the text "off".
    const bool next = !settings.GetBool(t.key, false);
    settings.SetBool(t.key, next);
    controls->SetText(t.value, OnOff(t.inverted ? !next : next));
    if (t.refresh) RefreshTexts();
  }

  if (controls->IsClicked(controlsButton)) Port::OpenControlsWindow();
}

void OptionsMenu::Render() {
  glClear(GL_COLOR_BUFFER_BIT);
  const float cx = VirtualScreenCenterX, h = VirtualScreenSize.y;
  const color::rgba<unsigned char> white{255, 255, 255, 255};
  FontManager* fonts = FontManager::GetInstance();
  // The sliders have no label control of their own, so their captions are drawn on each call, at
  // the x of the row labels.
  fonts->PrintText(cx - 188, h - 53, 1, white, Localize_Text("STR_SOUND_VOLUME"), 0, "ofs15", 1010);
  fonts->PrintText(cx - 188, h - 76, 1, white, Localize_Text("STR_SENSITIVITY"), 0, "ofs15", 1010);
  GUIControlManager::GetInstance()->DrawBackground("menu_options_background");
}
