/*
 * SDL events leave here in two forms: touches raised on the surface signals, and requests or held
 * keys set on GameGUI. HandleInputEvent records the state of keys and buttons and runs the actions
 * bound to them; UpdateInput, once a frame, passes on the held keys and decides whether the mouse
 * is captured. While captured, a look finger is kept down and relative motion drags it; otherwise
 * the left button is an ordinary finger. Scripts see keys, buttons and the wheel first and can
 * swallow a press, but not a release, so nothing stays held.
 */
#include "Port/Input/Input.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Player.h"
#include "Port/App/GameTable.h"
#include "Port/App/Recording.h"
#include "Port/Bridge/BridgeSignals.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Input/KeyBindings.h"
#include "Port/Overlay/Overlay.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/System/Environment.h"

namespace Port {
namespace {

enum TouchPhase { kTouchBegan = 0, kTouchMoved = 1, kTouchEnded = 2 };

bool g_runHeld = false;
float g_densityOverride = 0.0f;  // above 0: stands in for the window's

// Factor from window coordinates to pixels: at density 2 a pointer at 100 touches at 200. Without
// a window, or when SDL answers 0 for a failure, it is 1, so touches do not collapse to the
// origin.
float PixelDensity(SDL_Window* window) {
  if (g_densityOverride > 0.0f) return g_densityOverride;
  float density = window ? SDL_GetWindowPixelDensity(window) : 0.0f;
  return density > 0.0f ? density : 1.0f;
}

// Truncates toward zero; a look finger driven very far keeps to the int range.
int TouchCoordinate(float value) {
  // Only NaN differs from itself; converting it to int would be undefined.
  if (!(value == value)) return 0;
  // The largest float below 2^31. The greatest int has no exact float, so this is the last value
  // that converts without overflow.
  if (value >= 2147483520.0f) return 2147483520;
  if (value <= -2147483520.0f) return -2147483520;
  return static_cast<int>(value);
}

// One touch point and its phase; dropped while no surface holder exists.
void RaiseTouch(int phase, float x, float y) {
  SurfaceSignals* surface = SurfaceSignals::Get();
  if (!surface) return;
  // The point goes first, because the phase signals carry no coordinates of their own.
  surface->touch(TouchCoordinate(x), TouchCoordinate(y));
  switch (phase) {
    case kTouchBegan: surface->touchesBegan(); break;
    case kTouchMoved: surface->touchesMoved(); break;
    case kTouchEnded: surface->touchesEnded(); break;
    default: break;
  }
}

// For touches that end without a mouse event of their own, on focus loss or capture: uses the last
// pointer position.
void RaiseTouchAtPointer(const InputState& state, int phase) {
  const float density = PixelDensity(state.window);
  RaiseTouch(phase, state.pointer[0] * density, state.pointer[1] * density);
}

// The hunter while a hunt runs, else null.
Player* HuntPlayer() {
  Game* game = Game::GetInstance();
  if (game->currentStage != kGameStageGame) return nullptr;
  return game->player;
}

bool InTrophyRoom(const Player* player) { return player && player->trophyRoom; }

// The map key acts like a tap on the map button: only while it is shown and
// enabled (a relocation disables it).
bool MapButtonUsable(int index) {
  const GUIControlManager* controls = GUIControlManager::GetInstance();
  // Keeps an index without a control from reading outside the array.
  if (index < 0 || index >= controls->GetControlCount()) return false;
  const GUIControl& c = controls->controls[index];
  return c.visible && c.enabled;
}

bool Possessing() { return devworld::GetPossessedCharacter() >= 0; }

const char* ButtonName(int button) {
  switch (button) {
    case 0: return "";
    case 1: return "left";
    case 2: return "middle";
    case 3: return "right";
    case 4: return "x1";
    case 5: return "x2";
    default: return "other";
  }
}

// Runs every action bound to the id, so one key may trigger several. Scancodes and mouse buttons
// share the id range, the buttons starting at kBindingMouseBase.
void PressBound(InputState& state, int id) {
  for (int action = 0; action < kActionCount; ++action) {
    if (IsBoundTo(action, id)) ActionPressed(state, action);
  }
}

void ReleaseBound(InputState& state, int id) {
  for (int action = 0; action < kActionCount; ++action) {
    if (IsBoundTo(action, id)) ActionReleased(state, action);
  }
}

void HandleWheel(InputState& state, const SDL_MouseWheelEvent& wheel) {
  // A purely sideways scroll has no vertical part and is ignored.
  if (wheel.y == 0) return;
  // Scripts get the amount as SDL reports it, before the flipped direction is undone below.
  if (ScriptHooks::OnMouse("wheel", false, wheel.mouse_x, wheel.mouse_y, wheel.y)) return;
  if (!state.captured) return;
  GameGUI* gui = GameGUI::GetInstance();
  if (CharactersManager::GetInstance()->m_currentWeapon != kPhotoCameraSlot) return;
  if (gui->m_event != GameGUIState_PhotoCamera) return;
  float amount = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
  // Only the direction counts: an amount of 3 gives one step. The value is set, not added, so a
  // later event replaces one not yet used.
  gui->m_wheelSteps = amount > 0 ? 1 : -1;
}

void HandleButton(InputState& state, const SDL_MouseButtonEvent& event, bool down) {
  const int button = event.button;
  // Stored before scripts are asked, so the pointer position is right even if they swallow the
  // press.
  state.pointer[0] = event.x;
  state.pointer[1] = event.y;
  if (ScriptHooks::OnMouse(ButtonName(button), down, event.x, event.y, 0.0f) && down) return;
  const float density = PixelDensity(state.window);
  const int id = kBindingMouseBase + button;
  if (down) {
    // The array ends at button 5; higher ones work only through their bindings.
    if (button <= 5) state.buttons[button] = 1;
    // Without capture the mouse operates the interface: the left button becomes a finger and no
    // bound action runs.
    if (!state.captured) {
      if (button == SDL_BUTTON_LEFT && !state.touchDown) {
        state.touchDown = true;
        RaiseTouch(kTouchBegan, event.x * density, event.y * density);
      }
      return;
    }
    PressBound(state, id);
    return;
  }
  if (button <= 5) state.buttons[button] = 0;
  // Capturing the mouse may already have ended this touch; the flag prevents a second end.
  if (button == SDL_BUTTON_LEFT && state.touchDown) {
    state.touchDown = false;
    RaiseTouch(kTouchEnded, event.x * density, event.y * density);
  }
  // Runs whether or not the mouse is captured, so an action begun while captured still gets its
  // release.
  ReleaseBound(state, id);
}

void HandleMotion(InputState& state, const SDL_MouseMotionEvent& motion) {
  const float density = PixelDensity(state.window);
  // The look finger is dragged by the relative motion and may travel far outside the window: 10
  // units at density 2 and speed 1 move it by 20 pixels. The pointer position is left alone
  // meanwhile.
  if (state.lookTouch && state.relativeOn) {
    state.lookPos[0] += motion.xrel * density * state.mouseSpeed;
    state.lookPos[1] += motion.yrel * density * state.mouseSpeed;
    RaiseTouch(kTouchMoved, state.lookPos[0], state.lookPos[1]);
    return;
  }
  state.pointer[0] = motion.x;
  state.pointer[1] = motion.y;
  if (state.touchDown) RaiseTouch(kTouchMoved, motion.x * density, motion.y * density);
}

void HandleKey(InputState& state, const SDL_KeyboardEvent& key, bool down) {
  const int scancode = static_cast<int>(key.scancode);
  // Scancode 0 is SDL's unknown key and has no place in the array.
  const bool hasByte = scancode >= 1 && scancode <= kMaxScancode;
  if (!down) {
    ScriptHooks::OnKey(key.scancode, false);
    if (hasByte) state.keys[scancode] = 0;
    ReleaseBound(state, scancode);
    return;
  }
  // A repeat only marks the key as held; scripts and press actions see the first press alone.
  if (key.repeat) {
    if (hasByte) state.keys[scancode] = 1;
    return;
  }
  if (ScriptHooks::OnKey(key.scancode, true)) return;
  if (hasByte) state.keys[scancode] = 1;
  // Outside a hunt the key is remembered as held but starts no action.
  if (Game::GetInstance()->currentStage == kGameStageGame) PressBound(state, scancode);
}

// Drops all held state without running the release actions. The look finger is not lifted here;
// UpdateInput does that once its time is over.
void HandleFocusLost(InputState& state) {
  for (auto& k : state.keys) k = 0;
  for (auto& b : state.buttons) b = 0;
  state.captured = false;
  state.relativeRequested = false;
  state.zoomHeld = false;
  GameGUI::GetInstance()->m_callHoldUsed = false;
  // Must come after the flags above are cleared, since the wanted mouse mode is worked out from
  // them.
  UpdateRelativeMouse(state);
  if (state.touchDown) {
    state.touchDown = false;
    RaiseTouchAtPointer(state, kTouchEnded);
  }
}

}  // namespace

void InitInput(InputState& state, SDL_Window* window) {
  state = InputState{};
  state.window = window;
  state.mouseSpeed = 1.0f;
  if (const auto speed = EnvironmentNumber("VELDRAKKEN_MOUSE_SPEED", 0.0, 100.0))
    state.mouseSpeed = static_cast<float>(*speed);
}

void HandleInputEvent(InputState& state, const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_MOUSE_WHEEL: HandleWheel(state, event.wheel); break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN: HandleButton(state, event.button, true); break;
    case SDL_EVENT_MOUSE_BUTTON_UP: HandleButton(state, event.button, false); break;
    case SDL_EVENT_MOUSE_MOTION: HandleMotion(state, event.motion); break;
    case SDL_EVENT_KEY_DOWN: HandleKey(state, event.key, true); break;
    case SDL_EVENT_KEY_UP: HandleKey(state, event.key, false); break;
    case SDL_EVENT_WINDOW_FOCUS_LOST: HandleFocusLost(state); break;
    default: break;
  }
}

namespace {
// The look finger's clock: recorded time while recording, so that a
// recorded run lifts it at the same frame however fast the machine is.
std::uint64_t LookClockMs() {
  const double recorded = RecordingClock();
  // A negative clock means no recording, and SDL's time is used. Recorded seconds become
  // milliseconds: 1.5 gives 1500.
  return recorded >= 0 ? static_cast<std::uint64_t>(recorded * 1000.0) : SDL_GetTicks();
}
}  // namespace

void UpdateInput(InputState& state) {
  UpdateHuntActions(state);
  const bool focused = state.window && (SDL_GetWindowFlags(state.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
  // With VELDRAKKEN_SCRIPT set the capture does not wait for the window to have focus.
  if (MayCaptureMouse() && (focused || std::getenv("VELDRAKKEN_SCRIPT"))) {
    if (!state.captured) {
      state.captured = true;
      // The ordinary finger ends before the look finger begins, so the two touches never overlap.
      if (state.touchDown) {
        state.touchDown = false;
        RaiseTouchAtPointer(state, kTouchEnded);
      }
      // A look finger still down from the last capture is used on from where it is; a second begin
      // would have no end to match.
      if (!state.lookTouch) {
        state.lookPos[0] = state.lookPos[1] = kLookFingerOrigin;
        RaiseTouch(kTouchBegan, state.lookPos[0], state.lookPos[1]);
        state.lookTouch = true;
        state.lookTouchStart = LookClockMs();
      }
    }
  } else {
    state.captured = false;
    state.zoomHeld = false;
  }
  // Follows the capture decision above, so the mouse mode changes in the same frame.
  UpdateRelativeMouse(state);
  // The look finger lifts once looking mode has ended and it has been down
  // for more than the lift time.
  if (state.lookTouch && !state.captured && !state.relativeRequested &&
      LookClockMs() - state.lookTouchStart > kLookFingerLiftMs) {
    RaiseTouch(kTouchEnded, state.lookPos[0], state.lookPos[1]);
    state.lookTouch = false;
  }
}

float GetMoveSpeedFactor() { return g_runHeld ? 1.0f : 0.5f; }
void SetRunHeld(bool held) { g_runHeld = held; }

// Zero, a negative number or NaN turns the override off again.
void SetPixelDensityOverride(float density) { g_densityOverride = density > 0.0f ? density : 0.0f; }

void InjectTouch(SDL_Window* window, int phase, float x, float y) {
  const float density = PixelDensity(window);
  RaiseTouch(phase, x * density, y * density);
}

bool MayCaptureMouse() {
  if (OverlayCapturesInput()) return false;
  Player* player = HuntPlayer();
  if (!player) return false;
  GameGUI* gui = GameGUI::GetInstance();
  // These two flags can accompany a state and are masked out; the rest must match one of the
  // listed states exactly, so a further bit prevents the capture.
  const int state = gui->m_event & ~(GameGUIState_Flag8 | GameGUIState_SecondSlotTarget);
  if (state != GameGUIState_Hunt && state != GameGUIState_HuntOther && state != GameGUIState_TrophyRoom &&
      state != GameGUIState_Survival && state != GameGUIState_PhotoCamera) {
    return false;
  }
  // Written as "not above zero" so that a NaN health counts as dead too.
  if (player->mapOpen || !(player->health > 0) || g_gamePaused) return false;
  if (gui->IsPopupShown()) return false;
  // The menu is asked about popup 96 in game 0 only.
  if (GetCurrentGame() == 0 && Menu::GetInstance()->IsPopupShown(96)) return false;
  if (GUIControlManager::GetInstance()->transitionTimeLeft > 0) return false;
  return true;
}

// Leaves requests on GameGUI rather than acting itself. Actions with a rule of their own in the
// trophy room or during possession come first; the rest do nothing in the trophy room.
void ActionPressed(InputState& state, int action) {
  GameGUI* gui = GameGUI::GetInstance();
  const Player* player = HuntPlayer();
  const bool trophyRoom = InTrophyRoom(player);
  switch (action) {
    case kActionJump:
      // A possessed creature's jump comes from the held key in UpdateHuntActions instead.
      if (!Possessing()) gui->m_jumpRequest = true;
      return;
    case kActionFire:
      if (Possessing()) {
        devworld::RequestPossessedAttack();
      } else if (!trophyRoom) {
        // With the photo camera in hand, fire takes a picture, and only while the camera view is
        // up; it never becomes a shot.
        if (CharactersManager::GetInstance()->m_currentWeapon == kPhotoCameraSlot) {
          if (gui->m_event == GameGUIState_PhotoCamera) gui->m_photoRequest = true;
        } else {
          gui->m_fireRequest = true;
        }
      }
      return;
    case kActionZoom:
      if (!trophyRoom) {
        // The request is also used to put the binoculars away, so it is not raised when they are
        // already up. zoomHeld lets the release undo this press.
        if (!player || !player->binoculars) gui->m_binocularsRequest = true;
        state.zoomHeld = true;
      }
      return;
    case kActionCameraRoll:
      if (trophyRoom) gui->m_galleryRequest = true;
      return;
    case kActionTrophyLock:
      if (trophyRoom) gui->m_lockRequest = true;
      return;
    case kActionTrophyDelete:
      if (trophyRoom) gui->m_deleteRequest = true;
      return;
    default: break;
  }
  if (trophyRoom) return;
  // Nine slot keys in a row, stored from 0: the third gives 2. The interface state decides whether
  // it picks a call or a weapon slot.
  if (action >= kActionSlot1 && action < kActionSlot1 + 9) {
    ((gui->m_event & GameGUIState_SecondSlotTarget) ? gui->m_callSlotRequest : gui->m_slotRequest) = action - kActionSlot1;
    return;
  }
  switch (action) {
    case kActionBinoculars: gui->m_binocularsRequest = true; break;
    case kActionWeapon: gui->m_weaponRequest = true; break;
    case kActionMap:
      if (MapButtonUsable(gui->m_mapButton)) gui->m_mapRequest = true;
      break;
    case kActionResupply: gui->m_resupplyRequest = true; break;
    default: break;  // the held actions act in UpdateHuntActions
  }
}

void ActionReleased(InputState& state, int action) {
  GameGUI* gui = GameGUI::GetInstance();
  const Player* player = HuntPlayer();
  if (action == kActionZoom) {
    // False after focus or capture was lost during the hold; the late release must not bring the
    // binoculars up.
    if (!state.zoomHeld) return;
    state.zoomHeld = false;
    // Holding shows the binoculars, releasing puts them away.
    if (player && player->binoculars) gui->m_binocularsRequest = true;
  } else if (action == kActionCall) {
    // The call is made on release, and not if the hold has already been used. The mark is then
    // cleared for the next hold.
    if (player && !player->trophyRoom && !gui->m_callHoldUsed) gui->m_callRequest = true;
    gui->m_callHoldUsed = false;
  }
}

void UpdateHuntActions(InputState& state) {
  auto held = [&state](int action) { return IsActionHeld(state.keys, state.buttons, action) != 0; };
  // Set before the check for a hunter, so the run state stays current without one.
  SetRunHeld(held(kActionRun));
  GameGUI* gui = GameGUI::GetInstance();
  const Player* player = HuntPlayer();
  if (!player) {
    // Without a hunter no movement may linger from the last frame of a hunt.
    gui->m_moveKeys[0] = gui->m_moveKeys[1] = gui->m_moveKeys[2] = gui->m_moveKeys[3] = 0;
    gui->m_callKeyHeld = false;
    return;
  }
  gui->m_callKeyHeld = held(kActionCall) && !player->trophyRoom;
  gui->m_moveKeys[0] = held(kActionForward);
  gui->m_moveKeys[1] = held(kActionBack);
  gui->m_moveKeys[2] = held(kActionLeft);
  gui->m_moveKeys[3] = held(kActionRight);
  if (Possessing()) {
    // The movement keys steer the creature and are then zeroed for the hunter, who would otherwise
    // walk along.
    devworld::SetPossessionInput(held(kActionForward), held(kActionBack), held(kActionLeft), held(kActionRight),
                                 held(kActionRun), held(kActionJump));
    gui->m_moveKeys[0] = gui->m_moveKeys[1] = gui->m_moveKeys[2] = gui->m_moveKeys[3] = 0;
  }
}

void UpdateRelativeMouse(InputState& state) {
  const bool wanted = state.captured || state.relativeRequested;
  // Compares SDL's actual mode as well as the recorded one, so a mode changed from outside is set
  // again.
  if (state.relativeOn == wanted && SDL_GetWindowRelativeMouseMode(state.window) == wanted) return;
  const bool ok = SDL_SetWindowRelativeMouseMode(state.window, wanted);
  if (wanted) {
    SDL_HideCursor();
  } else {
    SDL_ShowCursor();
  }
  // Records the wish, not the result: after a failure SDL's mode still differs, and the next call
  // tries again.
  state.relativeOn = wanted;
  if (std::getenv("VELDRAKKEN_INPUT_DEBUG")) {
    std::fprintf(stderr, "input: relative mouse %s -> %s (now %d)\n", wanted ? "on" : "off",
                 ok ? "ok" : SDL_GetError(), SDL_GetWindowRelativeMouseMode(state.window) ? 1 : 0);
  }
}

}  // namespace Port
