// The tool overlay with a live Dear ImGui context in both kinds of GL
// context the game window makes (ES 2.0 and desktop GL 2.1), on the test
// machine's X display: event routing, the Controls window's capture, and
// drawn frames read back from the window (saved as BMP files next to the
// test program's working folder).
#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Game/Render.h"
#include "Port/App/GameTable.h"
#include "Port/App/GameWindow.h"
#include "Port/Input/KeyBindings.h"
#include "Port/Mods/Mods.h"
#include "Port/System/LeakCheck.h"
#include "Port/Overlay/Overlay.h"
#include "Port/System/Paths.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/System.h"
#include "Support/OwnProcess.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "Support/SdlEvents.h"
#include "Support/TestSupport.h"

using vktest::StderrCapture;
using vktest::TempDir;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

using vktest::Key;

// Presses land inside the window unless a test says where.
SDL_Event Button(bool down, int button, float x = 10, float y = 10) { return vktest::Button(down, button, x, y); }

SDL_Event Text(const char* text) {
  SDL_Event e{};
  e.type = SDL_EVENT_TEXT_INPUT;
  e.text.text = text;
  return e;
}

struct Rgb {
  int r, g, b;
};

class OverlayTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    Port::SetUserDataPath(dir.path());
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) << SDL_GetError();
    sdlUp = true;
    env.Set("VELDRAKKEN_GL", kind());
    std::string why;
    ASSERT_TRUE(vktest::GlKindAvailable(kind(), &why)) << why;
    window = Port::CreateGameWindow("Veldrakken: Fernmoor Chase", kWidth, kHeight, SDL_WINDOW_OPENGL, &context);
    Port::KeepGlDriverForLeakCheck();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Port::GetGlProfile(), GetParam() ? Port::kGlProfileDesktop : Port::kGlProfileEs);
  }
  void TearDown() override {
    {
      vktest::StderrCapture quiet;
      Scripts::Stop();
    }
    Port::ShutdownOverlay();
    if (context) vktest::ReleaseGameGlObjects();  // while their context is current
    if (context) SDL_GL_DestroyContext(context);
    if (window) SDL_DestroyWindow(window);
    if (sdlUp) SDL_Quit();
    Scripts::reloadRequested = false;
  }
  const char* kind() const { return GetParam() ? "desktop" : "es"; }
  int QueuedImGuiEvents() const { return GImGui->InputEventsQueue.Size; }

  // Draws a frame of the game (by default a black screen) with the overlay
  // over it and reads it back (rows top first).
  void DrawFrame(const std::function<void()>& game = {}) {
    glViewport(0, 0, kWidth, kHeight);
    if (game) {
      game();
    } else {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    Port::DrawOverlay();
    pixels = vktest::ReadPixelsTopDown(kWidth, kHeight);
    SDL_GL_SwapWindow(window);
  }
  void SaveShot(const std::string& name) {
    SDL_Surface* surface =
        SDL_CreateSurfaceFrom(kWidth, kHeight, SDL_PIXELFORMAT_ABGR8888, pixels.data(), kWidth * 4);
    ASSERT_NE(surface, nullptr);
    SDL_SaveBMP(surface, ("overlay-" + name + "-" + kind() + ".bmp").c_str());
    SDL_DestroySurface(surface);
  }
  int CountNear(Rgb c, int tolerance) const {
    int n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      if (std::abs(pixels[i] - c.r) <= tolerance && std::abs(pixels[i + 1] - c.g) <= tolerance &&
          std::abs(pixels[i + 2] - c.b) <= tolerance) {
        ++n;
      }
    }
    return n;
  }
  int CountLit() const {
    int n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) n += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0;
    return n;
  }

  TempDir dir;
  vktest::EnvGuard env;
  bool sdlUp = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::vector<std::uint8_t> pixels;
  Port::OverlayState& overlay = Port::GetOverlayState();
};

TEST_P(OverlayTest, NothingBeforeInitAndScaleAndStyleAfter) {
  EXPECT_FALSE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_F1)));
  EXPECT_FALSE(overlay.modMenuOpen);
  EXPECT_FALSE(Port::OverlayCapturesInput());
  Port::DrawOverlay();  // nothing happens

  Port::InitOverlay(window, context);
  EXPECT_TRUE(overlay.initialised);
  EXPECT_EQ(ImGui::GetStyle().WindowRounding, 6.0f);
  EXPECT_EQ(ImGui::GetStyle().FrameRounding, 3.0f);
  EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].w, 0.94f);
  EXPECT_EQ(overlay.fontSize, 16.0f);
  EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);
  EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NoMouseCursorChange);
  EXPECT_EQ(Port::GetHudScale(), 1.0f);

  float scale = 0, font = 0;
  Port::OverlayScaleForHeight(1800, &scale, &font);
  EXPECT_EQ(scale, 2.0f);
  EXPECT_EQ(font, 32.0f);
  Port::OverlayScaleForHeight(1000, &scale, &font);
  EXPECT_EQ(font, 18.0f);  // 17.78 rounds up
  Port::OverlayScaleForHeight(900, &scale, &font);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(font, 16.0f);
}

TEST_P(OverlayTest, EventRouting) {
  Port::InitOverlay(window, context);
  // Nothing open: a click reaches the game and Dear ImGui never sees it.
  EXPECT_FALSE(Port::FilterOverlayEvent(Button(true, SDL_BUTTON_LEFT)));
  EXPECT_FALSE(Port::FilterOverlayEvent(Button(false, SDL_BUTTON_LEFT)));
  EXPECT_FALSE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_W)));
  EXPECT_EQ(QueuedImGuiEvents(), 0);

  // F9 reloads once; its repeats do nothing.
  Scripts::reloadRequested = false;
  EXPECT_FALSE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_F9, true)));
  EXPECT_FALSE(Scripts::reloadRequested);
  EXPECT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_F9)));
  EXPECT_TRUE(Scripts::reloadRequested);

  // Held F1 toggles once.
  EXPECT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_F1)));
  EXPECT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_F1, true)));
  EXPECT_TRUE(overlay.modMenuOpen);
  EXPECT_TRUE(Port::GetOverlayFlag());
  EXPECT_TRUE(Port::OverlayCapturesInput());
  // With a window open the overlay takes keys, typing and the mouse, but
  // key releases still reach the game.
  EXPECT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_W)));
  EXPECT_TRUE(Port::FilterOverlayEvent(Text("w")));
  EXPECT_TRUE(Port::FilterOverlayEvent(Button(true, SDL_BUTTON_LEFT)));
  EXPECT_FALSE(Port::FilterOverlayEvent(Key(false, SDL_SCANCODE_W)));
  SDL_Event leave{};
  leave.type = SDL_EVENT_WINDOW_MOUSE_LEAVE;
  const int queued = QueuedImGuiEvents();
  EXPECT_FALSE(Port::FilterOverlayEvent(leave));
  EXPECT_EQ(QueuedImGuiEvents(), queued);

  // The grave accent opens the console with its input focused, and closes it.
  EXPECT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_GRAVE)));
  EXPECT_TRUE(overlay.consoleOpen);
  EXPECT_TRUE(overlay.consoleFocusRequest);
  EXPECT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_GRAVE)));
  EXPECT_FALSE(overlay.consoleOpen);
  Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_F1));
  EXPECT_FALSE(Port::OverlayCapturesInput());

  // Escape closes Mods, Controls, console, mod menu, in this order, and then
  // goes to the game.
  overlay.modsOpen = overlay.consoleOpen = overlay.modMenuOpen = true;
  Port::OpenControlsWindow();
  std::vector<bool*> order = {&overlay.modsOpen, &overlay.controlsOpen, &overlay.consoleOpen, &overlay.modMenuOpen};
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_ESCAPE))) << i;
    for (size_t j = 0; j < order.size(); ++j) EXPECT_EQ(*order[j], j > i) << i << " " << j;
  }
  EXPECT_FALSE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_ESCAPE)));

  // A consent question waiting: Escape goes to Dear ImGui, which decides.
  const int before = QueuedImGuiEvents();
  {
    vktest::StderrCapture quiet;
    Scripts::Start();
  }
  ASSERT_NE(Scripts::state, nullptr);
  Scripts::consentQueue.push_back({Scripts::consoleMod, "to meet friends"});
  EXPECT_TRUE(Port::OverlayCapturesInput());
  EXPECT_FALSE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_ESCAPE)));
  EXPECT_GT(QueuedImGuiEvents(), before);
}

TEST_P(OverlayTest, BindingCapture) {
  vktest::InAProcessOfItsOwn([&] {
    Port::InitOverlay(window, context);
    Port::OpenControlsWindow();
    overlay.captureAction = Port::kActionJump;
    overlay.captureSlot = 1;
    // Releases, typing and mouse-button releases are swallowed; Escape cancels
    // without closing the window.
    EXPECT_TRUE(Port::FilterOverlayEvent(Key(false, SDL_SCANCODE_A)));
    EXPECT_TRUE(Port::FilterOverlayEvent(Text("a")));
    EXPECT_TRUE(Port::FilterOverlayEvent(Button(false, SDL_BUTTON_LEFT)));
    EXPECT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_UNKNOWN)));
    EXPECT_EQ(overlay.captureAction, Port::kActionJump);
    EXPECT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_ESCAPE)));
    EXPECT_EQ(overlay.captureAction, -1);
    EXPECT_TRUE(overlay.controlsOpen);
    EXPECT_EQ(Port::GetBinding(Port::kActionJump, 1), 0);

    // A key binds its scancode (even a hot key), a button 1000 + its number.
    overlay.captureAction = Port::kActionJump;
    EXPECT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_F1, true)));  // a repeat is ignored
    EXPECT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_F1)));
    EXPECT_EQ(Port::GetBinding(Port::kActionJump, 1), SDL_SCANCODE_F1);
    EXPECT_FALSE(overlay.modMenuOpen);
    overlay.captureAction = Port::kActionRun;
    overlay.captureSlot = 0;
    EXPECT_TRUE(Port::FilterOverlayEvent(Button(true, SDL_BUTTON_RIGHT)));
    EXPECT_EQ(Port::GetBinding(Port::kActionRun, 0), 1003);
    EXPECT_EQ(overlay.captureAction, -1);
    EXPECT_NE(vktest::ReadFile(dir / "keybindings.json").find("\"Mouse Right\""), std::string::npos);

    // The second Escape closes the window.
    EXPECT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_ESCAPE)));
    EXPECT_FALSE(overlay.controlsOpen);
  });
}

TEST_P(OverlayTest, NoImGuiFramesWhileNothingIsOpen) {
  Port::InitOverlay(window, context);
  const int frames = ImGui::GetFrameCount();
  DrawFrame();
  DrawFrame();
  EXPECT_EQ(ImGui::GetFrameCount(), frames);
  EXPECT_EQ(CountLit(), 0);

  // A mod's "draw" handler wants a frame, every frame, with no window open.
  Port::LoadedMods().clear();
  {
    StderrCapture quiet;
    Scripts::Start();
  }
  ASSERT_NE(Scripts::state, nullptr);
  DrawFrame();
  EXPECT_EQ(ImGui::GetFrameCount(), frames);
  Scripts::RunConsoleLine(
      "drawn = 0 on('draw', function(e) drawn = drawn + 1 draw.fillRect(0, 0, 20, 10, 'red') "
      "size = e.width .. 'x' .. e.height end)");
  DrawFrame();
  DrawFrame();
  EXPECT_EQ(ImGui::GetFrameCount(), frames + 2);
  EXPECT_EQ(CountNear({255, 64, 64}, 0), 200);
  EXPECT_EQ(Scripts::RunConsoleLine("return drawn, size"), "2, \"800.0x600.0\"");
}

TEST_P(OverlayTest, ConsoleScreenshot) {
  vktest::InAProcessOfItsOwn([&] {
    StderrCapture capture;
    Port::InitOverlay(window, context);
    Scripts::ClearConsole();
    Scripts::ConsoleLines().push_back({"mods loaded: 0", false});
    Scripts::ConsoleLines().push_back({"main.lua:3: attempt to call a nil value", true});
    ASSERT_TRUE(Port::FilterOverlayEvent(Key(true, SDL_SCANCODE_GRAVE)));
    for (int i = 0; i < 3; ++i) DrawFrame();
    SaveShot("console");
    const std::string err = capture.Take();
    std::fputs(err.c_str(), stderr);
    EXPECT_EQ(err.find("failed to compile"), std::string::npos) << err;
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(CountLit(), kWidth * kHeight / 20);      // the window is drawn
    EXPECT_GT(CountNear({255, 115, 102}, 12), 5);      // the error line's colour
    EXPECT_FALSE(overlay.consoleFocusRequest);          // the input took the focus
    EXPECT_EQ(overlay.consoleLineCount, 2);
  });
}

TEST_P(OverlayTest, ControlsWindowShowsAConflictPair) {
  vktest::InAProcessOfItsOwn([&] {
    StderrCapture capture;
    Port::InitOverlay(window, context);
    Port::OpenControlsWindow();
    for (int i = 0; i < 3; ++i) DrawFrame();
    const Rgb conflict{255, 179, 77};
    EXPECT_EQ(CountNear(conflict, 10), 0);

    Port::SetBinding(Port::kActionFire, 0, SDL_SCANCODE_SPACE);  // jump's key
    for (int i = 0; i < 2; ++i) DrawFrame();
    SaveShot("controls-conflict");
    EXPECT_GT(CountNear(conflict, 10), 10);
    // A trophy-room action on a hunt key is no conflict.
    Port::SetBinding(Port::kActionFire, 0, 1001);
    Port::SetBinding(Port::kActionCameraRoll, 0, SDL_SCANCODE_M);
    DrawFrame();
    EXPECT_EQ(CountNear(conflict, 10), 0);
    const std::string err = capture.Take();
    EXPECT_EQ(err.find("failed to compile"), std::string::npos) << err;
  });
}

// The game's own frames under the overlay, as the main loop draws them: a
// window opened and closed again leaves nothing behind in the window.
TEST_P(OverlayTest, ClosingAWindowLeavesTheGameFrameAsItWas) {
  vktest::SampleData data(Port::GetCurrentGame());
  ASSERT_TRUE(data.initialised());
  vktest::ReleaseGameGlObjects();  // the pipeline builds its programs in this context
  VirtualScreenSize = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
  VirtualScreenScale = {1, 1};
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  pipeline->Initialize();
  ASSERT_NE(pipeline->programs[kProgramGuiEmpty], nullptr);
  Port::InitOverlay(window, context);
  auto game = [pipeline] { pipeline->Render(); };

  DrawFrame(game);
  DrawFrame(game);
  const std::vector<std::uint8_t> before = pixels;
  struct Case {
    const char* name;
    SDL_Scancode open, close;
    bool* flag;
  };
  for (const Case& c : {Case{"mod menu, Escape", SDL_SCANCODE_F1, SDL_SCANCODE_ESCAPE, &overlay.modMenuOpen},
                        Case{"console, grave accent", SDL_SCANCODE_GRAVE, SDL_SCANCODE_GRAVE, &overlay.consoleOpen}}) {
    ASSERT_TRUE(Port::FilterOverlayEvent(Key(true, c.open))) << c.name;
    for (int i = 0; i < 3; ++i) DrawFrame(game);
    EXPECT_GT(CountLit(), kWidth * kHeight / 20) << c.name << ": the window is drawn";
    ASSERT_TRUE(Port::FilterOverlayEvent(Key(true, c.close))) << c.name;
    ASSERT_FALSE(*c.flag) << c.name;
    for (int i = 0; i < 3; ++i) DrawFrame(game);
    SaveShot(std::string("closed-") + (c.flag == &overlay.consoleOpen ? "console" : "modmenu"));
    EXPECT_EQ(CountNear({255, 255, 255}, 0), 0) << c.name;
    EXPECT_TRUE(pixels == before) << c.name << ": the frame after closing differs from the one before opening";
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

SDL_Event MouseAt(float x, float y) {
  SDL_Event e{};
  e.type = SDL_EVENT_MOUSE_MOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Clicks on the Controls window's cells through the event filter. The cell
// positions are those of the 800 x 600 window with the DejaVu font (see the
// controls screenshot).
TEST_P(OverlayTest, ControlsWindowClicks) {
  vktest::InAProcessOfItsOwn([&] {
    env.Set("VELDRAKKEN_SCRIPT", "1");  // the pointer comes from these events only
    Port::InitOverlay(window, context);
    Port::OpenControlsWindow();
    DrawFrame();
    DrawFrame();
    auto click = [&](float x, float y, int button) {
      EXPECT_TRUE(Port::FilterOverlayEvent(MouseAt(x, y)));
      DrawFrame();
      EXPECT_TRUE(Port::FilterOverlayEvent(Button(true, button, x, y)));
      DrawFrame();
      EXPECT_TRUE(Port::FilterOverlayEvent(Button(false, button, x, y)));
      DrawFrame();
    };
    const float key = 431, second = 638, runRow = 257, fireRow = 309;

    // Right-click clears a slot and saves it at once.
    click(second, runRow, SDL_BUTTON_RIGHT);
    EXPECT_EQ(Port::GetBinding(Port::kActionRun, 1), 0);
    EXPECT_NE(vktest::ReadFile(dir / "keybindings.json").find("\"run\": [\n    \"Left Shift\",\n    \"\"\n  ]"),
              std::string::npos);
    // The fire action keeps its last binding.
    click(key, fireRow, SDL_BUTTON_RIGHT);
    EXPECT_EQ(Port::GetBinding(Port::kActionFire, 0), 1001);

    // A left click starts the capture; the next click binds its button and
    // does not reach the game.
    click(second, fireRow, SDL_BUTTON_LEFT);
    EXPECT_EQ(overlay.captureAction, Port::kActionFire);
    EXPECT_EQ(overlay.captureSlot, 1);
    EXPECT_TRUE(Port::FilterOverlayEvent(Button(true, SDL_BUTTON_MIDDLE, second, fireRow)));
    EXPECT_EQ(Port::GetBinding(Port::kActionFire, 1), 1002);
    EXPECT_EQ(overlay.captureAction, -1);
    EXPECT_TRUE(Port::FilterOverlayEvent(Button(false, SDL_BUTTON_MIDDLE, second, fireRow)));
    // With a second binding the first can be cleared.
    DrawFrame();
    click(key, fireRow, SDL_BUTTON_RIGHT);
    EXPECT_EQ(Port::GetBinding(Port::kActionFire, 0), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Contexts, OverlayTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "DesktopGl" : "Es2");
                         });

TEST(ConsoleHistory, EntriesAndSteps) {
  Port::ConsoleHistory h;
  EXPECT_FALSE(h.Step(true));
  h.Add("a");
  h.Add("a");
  EXPECT_EQ(h.entries.size(), 1u);
  h.Add("b");
  EXPECT_TRUE(h.Step(true));
  EXPECT_EQ(h.Current(), "b");
  h.Step(true);
  EXPECT_EQ(h.Current(), "a");
  h.Step(true);  // stays on the oldest
  EXPECT_EQ(h.Current(), "a");
  h.Step(false);
  EXPECT_EQ(h.Current(), "b");
  h.Step(false);  // past the newest: a new line
  EXPECT_EQ(h.position, -1);
  EXPECT_EQ(h.Current(), "");
  h.Step(false);
  EXPECT_EQ(h.position, -1);
}

TEST(ConsoleInput, TheGraveAccentIsNeverTyped) {
  ImGuiInputTextCallbackData data;
  data.EventFlag = ImGuiInputTextFlags_CallbackCharFilter;
  data.EventChar = '`';
  EXPECT_EQ(Port::ConsoleInputCallback(&data), 0);
  EXPECT_EQ(data.EventChar, 0);
  data.EventChar = 'w';
  Port::ConsoleInputCallback(&data);
  EXPECT_EQ(data.EventChar, 'w');
}

TEST(OverlayQuit, RequestQuitPushesAQuitEvent) {
  ASSERT_TRUE(SDL_Init(SDL_INIT_EVENTS));
  EXPECT_TRUE(Port::RequestQuit());
  SDL_Event e;
  bool quit = false;
  while (SDL_PollEvent(&e)) quit = quit || e.type == SDL_EVENT_QUIT;
  EXPECT_TRUE(quit);
  SDL_Quit();
}

TEST(OverlayFont, TheFontBesideTheProgramComesFirstOnWindows) {
  vktest::TempDir dir;
  const std::string own = dir / "DejaVuSans.ttf";
  vktest::WriteFile(own, "a font file");
  Port::System::SetExecutablePathOverride(dir / "veldrakken.exe");
  const std::string found = Port::FindOverlayFont();
  Port::System::SetExecutablePathOverride("");
#ifdef _WIN32
  EXPECT_EQ(found, own);
#else
  EXPECT_EQ(found, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");  // fonts-dejavu-core
#endif
  // Without it the search goes on to the system's fonts.
  std::filesystem::remove(own);
  Port::System::SetExecutablePathOverride(dir / "veldrakken.exe");
  EXPECT_NE(Port::FindOverlayFont(), own);
  Port::System::SetExecutablePathOverride("");
}

}  // namespace
