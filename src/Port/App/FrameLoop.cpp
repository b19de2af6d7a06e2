/*
 * Runs one pass of the main loop: script and frame cap first, then events, queued tasks, input and
 * network, then drawing, swap and pacing. RunFrame calls HandleFrameEvents once a pass, and both
 * keep what lasts between frames in LoopState. Every early false return comes before the drawing,
 * so a pass that ends the loop swaps nothing and leaves the frame index as it was.
 */
#include "Port/App/FrameLoop.h"

#include "Core/FrameStages.h"
#include "Port/Bridge/BridgeSignals.h"
#include "Port/App/FramePacing.h"

namespace Port {

// Leaves LoopState::paused alone: HandleFrameEvents sets the flag itself, and GameMain's hooks
// raise the signals only while it is clear.
void RaisePause() {
  if (AppLifecycleSignals* life = AppLifecycleSignals::Get()) {
    life->pause();
    life->background();
  }
}

void RaiseResume() {
  if (AppLifecycleSignals* life = AppLifecycleSignals::Get()) {
    life->resume();
    life->foreground();
  }
}

bool IsDeviceInputEvent(const SDL_Event& event) {
  const std::uint32_t type = event.type;
  // Both ends count, and the ranges rely on SDL numbering related events in a row. Quit, close,
  // minimise, restore and size events lie outside them, so they still work in a scripted run.
  auto from = [type](SDL_EventType first, SDL_EventType last) { return type >= first && type <= last; };
  return from(SDL_EVENT_WINDOW_MOUSE_ENTER, SDL_EVENT_WINDOW_FOCUS_LOST) ||
         from(SDL_EVENT_KEY_DOWN, SDL_EVENT_MOUSE_REMOVED) ||                     // keyboard, text, mouse
         from(SDL_EVENT_JOYSTICK_AXIS_MOTION, SDL_EVENT_FINGER_CANCELED) ||      // joysticks, gamepads, touch
         from(SDL_EVENT_DROP_FILE, SDL_EVENT_DROP_POSITION) || from(SDL_EVENT_PEN_PROXIMITY_IN, SDL_EVENT_PEN_AXIS);
}

void HandleFrameEvents(LoopState& state, FrameCalls& calls) {
  state.running = true;
  const bool scripted = calls.IsScriptedRun();
  SDL_Event event;
  for (;;) {
    // SDL's queue is read only once the script has no event left, and the script is asked again
    // after each SDL event.
    const bool fromScript = calls.PollScriptEvent(event);
    if (!fromScript && !calls.PollEvent(event)) break;
    if (!fromScript && scripted && IsDeviceInputEvent(event)) continue;
    if (calls.FilterOverlayEvent(event)) continue;
    switch (event.type) {
      case SDL_EVENT_QUIT:
        // The loop goes on draining the queue; RunFrame acts on the flag afterwards.
        state.running = false;
        break;
      case SDL_EVENT_WINDOW_MINIMIZED:
        // The flag keeps the signals in pairs: a second minimise without a restore between them
        // raises nothing.
        if (!state.paused) {
          state.paused = true;
          RaisePause();
        }
        break;
      case SDL_EVENT_WINDOW_RESTORED:
        if (state.paused) {
          state.paused = false;
          RaiseResume();
        }
        break;
      case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
        // The game's virtual screen follows the window (fullscreen windows
        // often get their final size only after they were created).
        if (SurfaceSignals* surface = SurfaceSignals::Get()) surface->sizeChanged(event.window.data1, event.window.data2);
        break;
      case SDL_EVENT_KEY_DOWN:
        if (event.key.scancode == SDL_SCANCODE_ESCAPE && !event.key.repeat) {
          // The chain stops at the first taker. A fresh Escape never reaches the input mapping,
          // while its repeats and its release do.
          if (!calls.ScriptKey(SDL_SCANCODE_ESCAPE) && !calls.ScriptBackEvent() && !calls.ScriptPageBack() &&
              !calls.ResumeHunt()) {
            if (AppLifecycleSignals* life = AppLifecycleSignals::Get()) life->back();
          }
          break;
        }
        calls.HandleInputEvent(event);
        break;
      default:
        calls.HandleInputEvent(event);
        break;
    }
  }
}

bool RunFrame(LoopState& state, FrameCalls& calls) {
  FrameStages_BeginFrame();
  state.quit = false;
  calls.RunTestScript(state.frame, state.quit);
  int cap = 0;
  if (calls.TakeFpsCap(cap)) {
    // A cap of 60 gives 16666666 ns; 0 or less gives 0, which turns the pacing below off.
    state.period = FramePeriodNs(cap);
    calls.SetSwapInterval(SwapIntervalFor(cap));
  }
  if (state.testSwitchFrame >= 0 && static_cast<long>(state.frame) == state.testSwitchFrame) {
    calls.RegisterGameSwitch();
  }
  if (state.quit) return false;

  HandleFrameEvents(state, calls);
  if (!state.running) return false;
  calls.RunMainThreadTasks();
  // Asked right after the tasks, since a queued SwitchToOtherGame may just have marked its game.
  if (calls.IsGameSwitchPending()) return false;
  calls.UpdateInput();
  calls.NetPoll();

  const std::uint64_t now = calls.NowNs();
  if (!state.lastFrameTimeSet) {
    state.lastFrameTime = now;
    state.lastFrameTimeSet = true;
  }
  // Recording uses a fixed step, so scripts advance evenly however long a frame takes to make.
  // Otherwise the first frame gets 0 seconds.
  const float seconds =
      calls.IsRecording() ? 1.0f / 60.0f : static_cast<float>(static_cast<double>(now - state.lastFrameTime) / 1e9);
  calls.ScriptFrame(seconds);
  state.lastFrameTime = now;

  calls.BeginScreenEffects();
  calls.DrawGameFrame();
  calls.EndScreenEffects();
  calls.NetTick();
  {
    FrameStageScope overlayStage(FrameStage::kInterface);
    calls.DrawOverlay();
  }
  // Shots and video come after the overlay and before the swap, which leaves the back buffer's
  // contents undefined.
  calls.SaveShots(state.frame);
  if (calls.IsRecording()) calls.RecordVideoFrame();
  {
    FrameStageScope swapStage(FrameStage::kSwap);
    calls.SwapWindow();
  }
  calls.RecordAudioFrame();
  if (state.paused) calls.Delay(50);

  if (state.period != 0) {
    const std::uint64_t current = calls.NowNs();
    const PacingStep step = PaceFrame(state.pacing, state.period, current);
    // A non-zero sleepUntil lies after current, so the unsigned difference cannot wrap.
    if (step.sleepUntil != 0) calls.DelayNs(step.sleepUntil - current);
    state.pacing = step.nextPacing;
  }
  FrameStages_EndFrame();
  ++state.frame;
  return true;
}

}  // namespace Port
