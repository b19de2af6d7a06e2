#pragma once
// The options screen: rows of a label and a value text, two sliders, and
// Back, key bindings and Reset to defaults. A tap on a row changes its
// setting in the settings store at once; the screen keeps no copy.

#include "Game/Menu/RenderableObject.h"

class OptionsMenuEventListener {
 public:
  virtual ~OptionsMenuEventListener() = default;
  virtual void OnOptionsMenuBack() = 0;
};

class OptionsMenu : public RenderableObject {
 public:
  OptionsMenu();

  void SetShown(bool value) override;
  void OnUpdate(float dt) override;
  void Render() override;

  // Every value text from the settings, the grass row with them, and a
  // missing "grass_preset" written from the terrain's detail level.
  void RefreshTexts();
  // A preset outside 0 to 3 leaves the text as it is.
  void SetGraphicsText(int preset);
  // Graphics preset 0 greys the grass row out and shows "off" without
  // changing the grass preset.
  void SetGrassRow(int graphicsPreset, int grassPreset);

  OptionsMenuEventListener* listener = nullptr;
  int backButton = -1;
  int measurementLabel = -1, measurementValue = -1;
  int invertXLabel = -1, invertXValue = -1;
  int invertYLabel = -1, invertYValue = -1;
  int volumeSlider = -1, sensitivitySlider = -1;
  int bloodTrailsLabel = -1, bloodTrailsValue = -1;
  int graphicsLabel = -1, graphicsValue = -1;
  int grassLabel = -1, grassValue = -1;
  int showFpsLabel = -1, showFpsValue = -1;
  int resetButton = -1;
  int controlsButton = -1;

 private:
  // The value texts without writing anything.
  void FillTexts();
  void SetSlidersFromSettings();
};
