// Mouse and keyboard onto touches and hunt actions, driven by synthetic SDL
// events, with the surface signals recorded and the game objects' stand-ins
// set up as a hunt.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <string>
#include <vector>

#include "Port/Bridge/BridgeSignals.h"
#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/BasePopup.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Player.h"
#include "Port/Scripts/Ui/Menus.h"
#include "Port/App/GameTable.h"
#include "Port/Input/Input.h"
#include "Port/Input/KeyBindings.h"
#include "Port/System/Paths.h"
#include "Support/GameChoice.h"
#include "Support/ScriptHandlers.h"
#include "Support/SdlEvents.h"
#include "Support/TestSupport.h"

using vktest::EnvGuard;
using vktest::StderrCapture;
using vktest::TempDir;

namespace {

using vktest::Key;

// The look and touch tests press at the corner unless they say where.
SDL_Event Button(bool down, int button, float x = 0, float y = 0) { return vktest::Button(down, button, x, y); }

SDL_Event Motion(float x, float y, float dx, float dy) {
  SDL_Event e{};
  e.type = SDL_EVENT_MOUSE_MOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

SDL_Event Typed(SDL_EventType type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Port::SetUserDataPath(dir.path());  // default bindings, no file
    SurfaceSignals::Create();
    SurfaceSignals* s = SurfaceSignals::Get();
    s->touch.connect([this](int x, int y) { touches.push_back(std::to_string(x) + "," + std::to_string(y)); });
    s->touchesBegan.connect([this] { touches.back() = "began " + touches.back(); });
    s->touchesMoved.connect([this] { touches.back() = "moved " + touches.back(); });
    s->touchesEnded.connect([this] { touches.back() = "ended " + touches.back(); });
    env.Unset("VELDRAKKEN_SCRIPT");
    env.Unset("VELDRAKKEN_MOUSE_SPEED");
    env.Unset("VELDRAKKEN_INPUT_DEBUG");
    Port::InitInput(state, nullptr);
    player.health = 128;
  }
  void TearDown() override {
    SurfaceSignals::Destroy();
    Game::GetInstance()->currentStage = kGameStageMenuMain;
    Game::GetInstance()->player = nullptr;
    *GameGUI::GetInstance() = GameGUI();
  }
  // A hunt in progress with the hunter alive and nothing in the way.
  void StartHunt(int guiState = GameGUIState_Hunt) {
    Game::GetInstance()->currentStage = kGameStageGame;
    Game::GetInstance()->player = &player;
    gui->m_event = guiState;
  }
  // Looking mode, as a scripted test run may capture without focus.
  void Capture() {
    env.Set("VELDRAKKEN_SCRIPT", "1");
    Port::UpdateInput(state);
    ASSERT_TRUE(state.captured);
    touches.clear();
  }
  void Send(const SDL_Event& e) { Port::HandleInputEvent(state, e); }

  TempDir dir;
  EnvGuard env;
  Port::InputState state;
  Player player;
  GameGUI* gui = GameGUI::GetInstance();
  std::vector<std::string> touches;
};

TEST_F(InputTest, LeftButtonIsAFingerOutsideLookingMode) {
  Send(Button(true, SDL_BUTTON_LEFT, 10.7f, 20.2f));
  Send(Motion(15.9f, 25, 5, 5));
  Send(Button(true, SDL_BUTTON_RIGHT, 1, 1));  // not a finger
  Send(Button(false, SDL_BUTTON_RIGHT, 1, 1));
  Send(Button(true, SDL_BUTTON_LEFT, 99, 99));  // a finger is already down
  Send(Button(false, SDL_BUTTON_LEFT, 30, 40));
  Send(Motion(50, 50, 1, 1));  // no finger
  EXPECT_EQ(touches, (std::vector<std::string>{"began 10,20", "moved 15,25", "ended 30,40"}));

  // Without a surface holder the touches go nowhere but the state follows.
  SurfaceSignals::Destroy();
  Send(Button(true, SDL_BUTTON_LEFT, 1, 1));
  EXPECT_TRUE(state.touchDown);
  EXPECT_EQ(touches.size(), 3u);
}

TEST_F(InputTest, KeyRepeatGivesOnePressAndNoScriptEvents) {
  StartHunt();
  vktest::ScriptHandlers scripts;
  scripts.On("key", "keys = (keys or 0) + 1");
  Send(Key(true, SDL_SCANCODE_B));
  EXPECT_TRUE(gui->m_binocularsRequest);
  gui->m_binocularsRequest = false;
  Send(Key(true, SDL_SCANCODE_B, true));
  Send(Key(true, SDL_SCANCODE_B, true));
  EXPECT_FALSE(gui->m_binocularsRequest);
  EXPECT_EQ(scripts.Number("keys"), 1);
  EXPECT_EQ(state.keys[SDL_SCANCODE_B], 1);
  Send(Key(false, SDL_SCANCODE_B));
  EXPECT_EQ(scripts.Number("keys"), 2);
  EXPECT_EQ(state.keys[SDL_SCANCODE_B], 0);
}

TEST_F(InputTest, KeyPressesActOnlyInTheHuntButReleasesAlways) {
  Send(Key(true, SDL_SCANCODE_R));
  EXPECT_FALSE(gui->m_weaponRequest);
  EXPECT_EQ(state.keys[SDL_SCANCODE_R], 1);
  gui->m_callHoldUsed = true;
  Send(Key(false, SDL_SCANCODE_C));  // the call's release clears the choice anywhere
  EXPECT_FALSE(gui->m_callHoldUsed);
  EXPECT_FALSE(gui->m_callRequest);

  StartHunt();
  Send(Key(true, SDL_SCANCODE_R));
  EXPECT_TRUE(gui->m_weaponRequest);
  Send(Key(true, SDL_SCANCODE_3));
  EXPECT_EQ(gui->m_slotRequest, 2);
  gui->m_event = GameGUIState_Hunt | GameGUIState_SecondSlotTarget;
  Send(Key(true, SDL_SCANCODE_9));
  EXPECT_EQ(gui->m_callSlotRequest, 8);
  Send(Key(false, SDL_SCANCODE_C));
  EXPECT_TRUE(gui->m_callRequest);
}

TEST_F(InputTest, AConsumedPressStillReleases) {
  StartHunt();
  Port::SetBinding(Port::kActionCall, 1, 1000 + SDL_BUTTON_MIDDLE);
  Capture();
  // The handlers cancel the releases too: a release is never held back.
  vktest::ScriptHandlers scripts;
  scripts.On("key", "e.cancelled = true");
  scripts.On("mouse", "e.cancelled = e.button == 'middle'");
  Send(Key(true, SDL_SCANCODE_C));
  EXPECT_EQ(state.keys[SDL_SCANCODE_C], 0);  // consumed: not even the state byte
  Send(Key(false, SDL_SCANCODE_C));
  EXPECT_TRUE(gui->m_callRequest);

  gui->m_callRequest = false;
  Send(Button(true, SDL_BUTTON_MIDDLE));
  EXPECT_EQ(state.buttons[SDL_BUTTON_MIDDLE], 0);
  Send(Button(false, SDL_BUTTON_MIDDLE));
  EXPECT_TRUE(gui->m_callRequest);
}

TEST_F(InputTest, ZoomHoldRaisesAndLowersTheBinoculars) {
  StartHunt();
  Capture();
  Send(Button(true, SDL_BUTTON_RIGHT));
  EXPECT_TRUE(gui->m_binocularsRequest);
  EXPECT_TRUE(state.zoomHeld);
  gui->m_binocularsRequest = false;
  player.binoculars = 1;  // the interface raised them
  Send(Button(false, SDL_BUTTON_RIGHT));
  EXPECT_TRUE(gui->m_binocularsRequest);
  EXPECT_FALSE(state.zoomHeld);

  // Already up: the press only marks it held, the release lowers them.
  gui->m_binocularsRequest = false;
  Send(Button(true, SDL_BUTTON_RIGHT));
  EXPECT_FALSE(gui->m_binocularsRequest);
  EXPECT_TRUE(state.zoomHeld);
  Send(Button(false, SDL_BUTTON_RIGHT));
  EXPECT_TRUE(gui->m_binocularsRequest);

  // A release without a held zoom does nothing.
  gui->m_binocularsRequest = false;
  Send(Button(false, SDL_BUTTON_RIGHT));
  EXPECT_FALSE(gui->m_binocularsRequest);
}

TEST_F(InputTest, ButtonsActThroughBindingsOnlyInLookingMode) {
  StartHunt();
  Send(Button(true, SDL_BUTTON_LEFT));  // not captured: a finger, not a shot
  EXPECT_FALSE(gui->m_fireRequest);
  EXPECT_TRUE(state.touchDown);
  Capture();  // looking mode lifts the finger
  EXPECT_FALSE(state.touchDown);
  Send(Button(true, SDL_BUTTON_LEFT));
  EXPECT_TRUE(gui->m_fireRequest);
  EXPECT_TRUE(touches.empty());

  // With the photo camera: a picture only in the photo-camera state.
  gui->m_fireRequest = false;
  CharactersManager::GetInstance()->m_currentWeapon = kPhotoCameraSlot;
  Send(Button(true, SDL_BUTTON_LEFT));
  EXPECT_FALSE(gui->m_photoRequest);
  gui->m_event = GameGUIState_PhotoCamera;
  Send(Button(true, SDL_BUTTON_LEFT));
  EXPECT_TRUE(gui->m_photoRequest);
  EXPECT_FALSE(gui->m_fireRequest);
  CharactersManager::GetInstance()->m_currentWeapon = -1;
}

TEST_F(InputTest, FocusLossStopsTheHunter) {
  StartHunt();
  Send(Key(true, SDL_SCANCODE_W));
  Send(Key(true, SDL_SCANCODE_LSHIFT));
  Send(Key(true, SDL_SCANCODE_C));
  Port::UpdateHuntActions(state);
  EXPECT_EQ(gui->m_moveKeys[0], 1);
  EXPECT_TRUE(gui->m_callKeyHeld);
  EXPECT_EQ(Port::GetMoveSpeedFactor(), 1.0f);
  Send(Button(true, SDL_BUTTON_LEFT, 5, 5));
  gui->m_callHoldUsed = true;
  touches.clear();

  Send(Typed(SDL_EVENT_WINDOW_FOCUS_LOST));
  EXPECT_FALSE(state.touchDown);
  EXPECT_EQ(touches.size(), 1u);
  EXPECT_EQ(touches[0].rfind("ended ", 0), 0u);
  EXPECT_FALSE(gui->m_callHoldUsed);
  Port::UpdateInput(state);  // no focus, no test run: no looking mode
  EXPECT_FALSE(state.captured);
  EXPECT_EQ(gui->m_moveKeys[0], 0);
  EXPECT_FALSE(gui->m_callKeyHeld);
  EXPECT_EQ(Port::GetMoveSpeedFactor(), 0.5f);
}

// A finger that looking mode or a focus loss lifts ends where the last
// mouse event put the pointer: a scripted run's clicks never move the
// desktop's pointer, which may be anywhere.
TEST_F(InputTest, ALiftedFingerEndsWhereTheEventsLeftThePointer) {
  Send(Button(true, SDL_BUTTON_LEFT, 40, 30));
  StartHunt();
  env.Set("VELDRAKKEN_SCRIPT", "1");
  Port::UpdateInput(state);
  ASSERT_TRUE(state.captured);
  EXPECT_EQ(touches, (std::vector<std::string>{"began 40,30", "ended 40,30", "began -200000,-200000"}));

  Port::InitInput(state, nullptr);
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  touches.clear();
  Send(Button(true, SDL_BUTTON_LEFT, 40, 30));
  Send(Motion(52, 61, 12, 31));
  Send(Typed(SDL_EVENT_WINDOW_FOCUS_LOST));
  EXPECT_EQ(touches, (std::vector<std::string>{"began 40,30", "moved 52,61", "ended 52,61"}));
}

TEST_F(InputTest, LookFingerLiftsOnceLookingEndsAndItWasDownLongEnough) {
  StartHunt();
  env.Set("VELDRAKKEN_SCRIPT", "1");
  Port::UpdateInput(state);
  EXPECT_TRUE(state.captured);
  EXPECT_TRUE(state.lookTouch);
  EXPECT_TRUE(state.relativeOn);  // follows the wanted mode even when SDL refuses
  EXPECT_EQ(touches, (std::vector<std::string>{"began -200000,-200000"}));
  Send(Motion(0, 0, 3, -2));
  EXPECT_EQ(touches.back(), "moved -199997,-200002");

  // Looking ends right after the finger went down: it stays until it has
  // been down for more than 250 ms.
  touches.clear();
  gui->m_event = GameGUIState_GameMenu;
  Port::UpdateInput(state);
  EXPECT_FALSE(state.captured);
  EXPECT_TRUE(state.lookTouch);
  EXPECT_TRUE(touches.empty());
  state.lookTouchStart = SDL_GetTicks() - 260;
  Port::UpdateInput(state);
  EXPECT_FALSE(state.lookTouch);
  EXPECT_EQ(touches, (std::vector<std::string>{"ended -199997,-200002"}));

  // A finger that has been down for long lifts in the frame looking ends.
  gui->m_event = GameGUIState_Hunt;
  Port::UpdateInput(state);
  ASSERT_TRUE(state.lookTouch);
  state.lookTouchStart = SDL_GetTicks() - 5000;
  touches.clear();
  player.mapOpen = 1;
  Port::UpdateInput(state);
  EXPECT_FALSE(state.lookTouch);
  EXPECT_EQ(touches, (std::vector<std::string>{"ended -200000,-200000"}));
}

TEST_F(InputTest, MouseSpeedScalesTheLookFinger) {
  env.Set("VELDRAKKEN_MOUSE_SPEED", "2");
  Port::InitInput(state, nullptr);
  EXPECT_EQ(state.mouseSpeed, 2.0f);
  StartHunt();
  Capture();
  Send(Motion(0, 0, 10, 5));
  EXPECT_EQ(touches, (std::vector<std::string>{"moved -199980,-199990"}));
}

TEST_F(InputTest, RelativeModeDebugLine) {
  env.Set("VELDRAKKEN_INPUT_DEBUG", "");
  StartHunt();
  StderrCapture capture;
  env.Set("VELDRAKKEN_SCRIPT", "1");
  Port::UpdateInput(state);
  Port::UpdateInput(state);  // the window (none here) disagrees: tried again
  gui->m_event = GameGUIState_GameMenu;
  Port::UpdateInput(state);
  const std::string err = capture.Take();
  EXPECT_EQ(err.rfind("input: relative mouse on -> ", 0), 0u) << err;
  EXPECT_NE(err.find("(now 0)\n"), std::string::npos);
  EXPECT_NE(err.find("input: relative mouse off -> "), std::string::npos);
}

TEST_F(InputTest, TrophyRoomActions) {
  player.trophyRoom = 1;
  StartHunt(GameGUIState_TrophyRoom);
  Capture();
  const SDL_Scancode quiet[] = {SDL_SCANCODE_B, SDL_SCANCODE_R, SDL_SCANCODE_1, SDL_SCANCODE_Q, SDL_SCANCODE_M};
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->controls.clear();
  controls->AddControlWithSpriteIds(gui->m_mapButton, 8, 1, GUIControlKind_Button, nullptr, nullptr, 0, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, 1000);
  for (SDL_Scancode k : quiet) Send(Key(true, k));
  Send(Button(true, SDL_BUTTON_LEFT));
  Send(Button(true, SDL_BUTTON_RIGHT));
  EXPECT_FALSE(gui->m_binocularsRequest || gui->m_weaponRequest || gui->m_mapRequest || gui->m_resupplyRequest ||
               gui->m_fireRequest || state.zoomHeld);
  EXPECT_EQ(gui->m_slotRequest, -1);

  Send(Key(true, SDL_SCANCODE_SPACE));
  Send(Key(true, SDL_SCANCODE_G));
  Send(Key(true, SDL_SCANCODE_L));
  Send(Key(true, SDL_SCANCODE_BACKSPACE));
  Send(Key(true, SDL_SCANCODE_W));
  Send(Key(true, SDL_SCANCODE_C));
  Port::UpdateHuntActions(state);
  EXPECT_TRUE(gui->m_jumpRequest && gui->m_galleryRequest && gui->m_lockRequest && gui->m_deleteRequest);
  EXPECT_EQ(gui->m_moveKeys[0], 1);
  EXPECT_FALSE(gui->m_callKeyHeld);
  Send(Key(false, SDL_SCANCODE_C));
  EXPECT_FALSE(gui->m_callRequest);

  // Outside the trophy room its actions do nothing; the map needs its control.
  player.trophyRoom = 0;
  gui->m_galleryRequest = false;
  Send(Key(true, SDL_SCANCODE_G));
  EXPECT_FALSE(gui->m_galleryRequest);
  Send(Key(true, SDL_SCANCODE_M));
  EXPECT_TRUE(gui->m_mapRequest);
  gui->m_mapRequest = false;
  controls->SetVisible(gui->m_mapButton, false);
  Send(Key(true, SDL_SCANCODE_TAB));
  EXPECT_FALSE(gui->m_mapRequest);
  Send(Key(false, SDL_SCANCODE_TAB));
  // While a relocation runs the map button is shown but disabled.
  controls->SetVisible(gui->m_mapButton, true);
  controls->SetEnabled(gui->m_mapButton, false);
  Send(Key(true, SDL_SCANCODE_TAB));
  EXPECT_FALSE(gui->m_mapRequest);
}

TEST_F(InputTest, WhatKeepsTheMouseOutOfLookingMode) {
  EXPECT_FALSE(Port::MayCaptureMouse());  // no hunt
  StartHunt();
  EXPECT_TRUE(Port::MayCaptureMouse());
  for (int allowed : {1, 4, 32, 2048, 16384, 1 | 8, 32 | 16}) {
    gui->m_event = allowed;
    EXPECT_TRUE(Port::MayCaptureMouse()) << allowed;
  }
  for (int refused : {0, 2, 64, 256, 512, 1048576, 1 | 2}) {
    gui->m_event = refused;
    EXPECT_FALSE(Port::MayCaptureMouse()) << refused;
  }
  gui->m_event = 1;
  player.health = 0;
  EXPECT_FALSE(Port::MayCaptureMouse());
  player.health = 1;
  g_gamePaused = true;
  EXPECT_FALSE(Port::MayCaptureMouse());
  g_gamePaused = false;
  // The relocation's request for a destination holds the mouse while it
  // is on show.
  struct Destination : BasePopup {
    Destination() : BasePopup(1000, 1) {}
    void OnUpdate(float) override {}
  } destination;
  gui->m_destinationPopup = &destination;
  EXPECT_TRUE(Port::MayCaptureMouse());
  destination.shown = true;
  EXPECT_FALSE(Port::MayCaptureMouse());
  destination.shown = false;
  EXPECT_TRUE(Port::MayCaptureMouse());
  gui->m_destinationPopup = nullptr;
  GUIControlManager::GetInstance()->transitionTimeLeft = 0.2f;  // a screen transition runs
  EXPECT_FALSE(Port::MayCaptureMouse());
  GUIControlManager::GetInstance()->transitionTimeLeft = 0;
  Scripts::pageStack.push_back("a page");  // the overlay is not set up: it takes nothing
  EXPECT_TRUE(Port::MayCaptureMouse());
  Scripts::pageStack.clear();
  Game::GetInstance()->player = nullptr;
  EXPECT_FALSE(Port::MayCaptureMouse());
}

class InputPerGame : public InputTest, public ::testing::WithParamInterface<int> {};

TEST_P(InputPerGame, MenuPopupBlocksLookingOnlyInTheFirstGame) {
  VKTEST_USE_GAME(GetParam());
  StartHunt();
  Menu::GetInstance()->popup96Shown = true;
  EXPECT_EQ(Port::MayCaptureMouse(), GetParam() == 1);
}

INSTANTIATE_TEST_SUITE_P(Games, InputPerGame, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

TEST_F(InputTest, PhotoWheelAndInjectedTouches) {
  StartHunt(GameGUIState_PhotoCamera);
  CharactersManager::GetInstance()->m_currentWeapon = kPhotoCameraSlot;
  SDL_Event wheel{};
  wheel.type = SDL_EVENT_MOUSE_WHEEL;
  wheel.wheel.y = 1;
  Send(wheel);
  EXPECT_EQ(gui->m_wheelSteps, 0);  // not in looking mode
  Capture();
  Send(wheel);
  EXPECT_EQ(gui->m_wheelSteps, 1);
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  Send(wheel);
  EXPECT_EQ(gui->m_wheelSteps, -1);
  {
    vktest::ScriptHandlers scripts;
    scripts.On("mouse", "e.cancelled = e.button == 'wheel' and e.wheel == 1 and not e.down");
    gui->m_wheelSteps = 0;
    Send(wheel);
    EXPECT_EQ(gui->m_wheelSteps, 0);
  }
  CharactersManager::GetInstance()->m_currentWeapon = -1;

  touches.clear();
  Port::InjectTouch(nullptr, 0, 3.5f, 4.5f);
  Port::InjectTouch(nullptr, 1, 5, 6);
  Port::InjectTouch(nullptr, 2, 7, 8);
  Port::InjectTouch(nullptr, 9, 1, 1);
  EXPECT_EQ(touches, (std::vector<std::string>{"began 3,4", "moved 5,6", "ended 7,8", "1,1"}));
}

}  // namespace
