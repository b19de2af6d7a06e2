#pragma once
// One frame of the main loop, in its fixed order. Every call the frame
// makes into another part of the program goes through FrameCalls, so the
// order can be watched; the life-cycle signals are raised straight on the
// holder.

#include <SDL3/SDL.h>

#include <cstdint>

namespace Port {

class FrameCalls {
 public:
  virtual ~FrameCalls() = default;
  virtual void RunTestScript(std::uint32_t frame, bool& quit) = 0;
  virtual bool TakeFpsCap(int& cap) = 0;
  virtual void SetSwapInterval(int interval) = 0;
  virtual void RegisterGameSwitch() = 0;
  // The test script's input events of this frame; they come before SDL's.
  virtual bool PollScriptEvent(SDL_Event& event) = 0;
  virtual bool PollEvent(SDL_Event& event) = 0;
  // A run a test script drives: its input comes from the script alone, so
  // SDL's events from the devices (keys, mouse, touch, pens, the window's
  // focus and the pointer entering it) are dropped.
  virtual bool IsScriptedRun() = 0;
  virtual bool FilterOverlayEvent(const SDL_Event& event) = 0;
  // The back key's takers before the back signal, in this order; each
  // answers whether it took the key.
  virtual bool ScriptKey(SDL_Scancode scancode) = 0;
  virtual bool ScriptBackEvent() = 0;
  virtual bool ScriptPageBack() = 0;
  virtual bool ResumeHunt() = 0;
  virtual void HandleInputEvent(const SDL_Event& event) = 0;
  virtual void RunMainThreadTasks() = 0;
  virtual bool IsGameSwitchPending() = 0;
  virtual void UpdateInput() = 0;
  virtual void NetPoll() = 0;
  virtual void ScriptFrame(float seconds) = 0;
  virtual void BeginScreenEffects() = 0;
  virtual void DrawGameFrame() = 0;
  virtual void EndScreenEffects() = 0;
  virtual void NetTick() = 0;
  virtual void DrawOverlay() = 0;
  virtual void SaveShots(std::uint32_t frame) = 0;
  virtual bool IsRecording() = 0;
  virtual void RecordVideoFrame() = 0;
  virtual void SwapWindow() = 0;
  virtual void RecordAudioFrame() = 0;
  virtual std::uint64_t NowNs() = 0;
  virtual void Delay(std::uint32_t ms) = 0;
  virtual void DelayNs(std::uint64_t ns) = 0;
};

struct LoopState {
  bool paused = false;
  bool running = true;
  std::uint32_t frame = 0;
  std::uint64_t period = 0;  // ns a frame; 0 without pacing
  std::uint64_t pacing = 0;  // the schedule's last frame time
  bool quit = false;
  long testSwitchFrame = -1;  // -1 when not armed
  std::uint64_t lastFrameTime = 0;
  bool lastFrameTimeSet = false;
};

// Runs one frame; false when the loop ends (quit request, quit event,
// pending game switch). The frame index goes up after a full frame.
bool RunFrame(LoopState& state, FrameCalls& calls);

// The events of a frame (step 5): the script's, then SDL's; overlay first,
// quit, minimise and restore, the back key, everything else to the input
// mapping.
void HandleFrameEvents(LoopState& state, FrameCalls& calls);

// An event a device or the desktop's input focus made: keyboard, text,
// mouse, joystick, gamepad, touch, pen, dropped files, the window's focus
// and the pointer entering or leaving it.
bool IsDeviceInputEvent(const SDL_Event& event);

// The minimise and restore reactions, also used by the launch options' hooks.
void RaisePause();
void RaiseResume();

}  // namespace Port
