// A main-menu frame with 40 script buttons (the script layer's update and
// drawing, then the controls' drawing) beside the same frame with 40 of the
// game's own controls of the same sprites and no script items. The goal is
// within 1.5 times, in one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/Sprites.h"
#include "Core/UIRenderer.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Scripts/Ui/Layer.h"
#include "Port/Scripts/Ui/Menus.h"
#include "Port/System/Paths.h"
#include "Support/BenchmarkGoal.h"
#include "Support/TestSupport.h"

namespace {

// Builds one main menu holding both sets of buttons, then draws it by turns with one set showing
// and the other put away. Scripted and Plain switch the sets and share Frame, so both sides make
// the same calls and differ only in what is shown. RunPaired times the two, and the ratio of the
// times is reported against the goal.
constexpr int kButtons = 40;

struct MainMenu {
  vktest::TempDir dir;
  Scripts::Layer layer{1500, true};
  std::map<int, Scripts::MenuItem> items;  // the script items while the game's controls show
  int gameControls[kButtons] = {};

  // The sprites and fonts are filled in before the scripts start and the buttons are made, because
  // both sets refer to them by name. If the runtime does not start, the constructor returns early
  // and the benchmark checks Scripts::state itself.
  MainMenu() {
    VirtualScreenSize = {480, 320};
    SpritesCount = 0;
    for (const char* name : {"button_med_01", "button_med_02", "button_med_03", "button_med_04"}) {
      std::snprintf(Sprites[SpritesCount].name, sizeof Sprites[SpritesCount].name, "%s", name);
      Sprites[SpritesCount].width = 136;
      Sprites[SpritesCount++].height = 40;
    }
    FontRecord font;
    font.name = "lith18";
    font.lineHeight = 16;
    font.scale = 1;
    FontManager::GetInstance()->fonts.push_back(font);
    GUIControlManager* controls = GUIControlManager::GetInstance();
    controls->Init();
    Game::GetInstance()->currentStage = kGameStageMenuMain;
    Port::SetBasePathOverride(dir / "program");
    Port::LoadedMods().clear();
    vktest::StderrCapture quiet;
    Scripts::Start();
    if (!Scripts::state) return;
    // The console's buttons, made as a script makes them.
    for (int i = 0; i < kButtons; ++i) {
      Scripts::MenuItem& item = Scripts::NewMenuItem(0, "main");
      item.mod = Scripts::consoleMod;
      item.text = "Button " + std::to_string(i);
      item.font = "lith18";
      // Cycles through the four sprites, as the game controls below do: button 5 gets 5 % 4 + 1 =
      // 2, "button_med_02".
      item.sprite = "button_med_0" + std::to_string(i % 4 + 1);
    }
    for (int i = 0; i < kButtons; ++i) {
      // Three columns, filled row by row: control 39 is in column 0 of row 13, at (20, 296), still
      // inside the 480 x 320 screen.
      const Math::Vector2 position{static_cast<float>(20 + (i % 3) * 142), static_cast<float>(10 + (i / 3) * 22)};
      const Math::Vector2 offset{0, 11};
      const std::string sprite = "button_med_0" + std::to_string(i % 4 + 1);
      const std::string text = "Button " + std::to_string(i);
      controls->AddControl(gameControls[i], -1, 1, GUIControlKind_Button, &position, nullptr, AlignCenterX,
                           sprite.c_str(), nullptr, text.c_str(), "lith18", &offset, 1000);
    }
    // One frame before any timing, so that the first frame's work on the new items stays out of
    // the measurement.
    Frame();
  }

  void Frame() {
    layer.OnUpdate(0.016f);
    layer.Render();
    GUIControlManager::GetInstance()->Render();
    UIRenderer_Init();
  }
  void ShowGameControls(bool shown) {
    GUIControlManager* controls = GUIControlManager::GetInstance();
    for (int control : gameControls) controls->SetVisible(control, shown);
  }
  // Nothing here shows the script controls again after Plain hid them; that is left to the layer's
  // update, which finds the items back in menuItems.
  void Scripted() {
    ShowGameControls(false);
    Frame();
  }
  void Plain() {
    // The script buttons put away: hidden, and no items for the layer.
    GUIControlManager* controls = GUIControlManager::GetInstance();
    // Must come before the swap, which leaves menuItems empty.
    for (const auto& [id, item] : Scripts::menuItems) controls->SetVisible(item.control, false);
    items.swap(Scripts::menuItems);
    ShowGameControls(true);
    Frame();
    // Gives the items back without copying them; otherwise the next Scripted frame would have no
    // buttons.
    items.swap(Scripts::menuItems);
  }
};

void BM_MainMenuFrameWith40ScriptButtons(benchmark::State& state) {
  // Static because the library may call this function several times, and each new MainMenu would
  // add 40 more controls to the shared manager.
  static MainMenu menu;
  if (!Scripts::state) {
    state.SkipWithError("the script runtime did not start");
    return;
  }
  const vktest::PairedTimes t =
      vktest::RunPaired(state, [] { menu.Scripted(); }, [] { menu.Plain(); });
  // A baseline of zero gives 0 instead of a division by zero; 30 against 20 would give 1.5, just
  // within the goal.
  vktest::ReportGoal(state, t, "40 script buttons / 40 game controls", t.baseline > 0 ? t.measured / t.baseline : 0,
                     vktest::Goal::kAtMost, 1.5);
}
// Manual time, because each iteration runs both sides and the library's own clock would add them
// together.
BENCHMARK(BM_MainMenuFrameWith40ScriptButtons)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
