// One frame of the main loop with every outside call recorded: the order
// of the steps, the loop's three ends, the events (minimise and restore,
// the back key's takers), the script's frame-rate cap and the pacing.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Port/Bridge/BridgeSignals.h"
#include "Port/App/FrameLoop.h"
#include "Port/App/FramePacing.h"

namespace {

using Port::LoopState;

// Stands in for everything the loop calls outside itself. Steps write a line into the log,
// questions are answered from the fields a test sets, and time is a number that moves only when
// told to, so results can be compared exactly.
class RecordingCalls : public Port::FrameCalls {
 public:
  // Polls, yes-or-no questions without side effects and clock reads leave no line here, so the
  // expected logs in the tests do not list them.
  std::vector<std::string> log;
  std::deque<SDL_Event> events;
  std::deque<SDL_Event> scriptEvents;  // the test script's queue
  bool scripted = false;
  bool quitAtScript = false;
  int fpsCap = 0;
  // Makes TakeFpsCap answer true once; fpsCap alone has no effect.
  bool fpsCapPending = false;
  bool switchPending = false;
  bool recording = false;
  // The back key's takers answer these, in the loop's order.
  bool scriptKeyTakes = false, backEventTakes = false, pageTakes = false, resumeHuntTakes = false;
  bool overlayTakesAll = false;
  // Nanoseconds. Moved by the game's frame, the two delays and the tests themselves, never by real
  // time.
  std::uint64_t now = 1'000'000'000;
  std::uint64_t frameCost = 0;  // added to the clock by the game's frame
  // The seconds handed to ScriptFrame, one entry per frame that gets that far.
  std::vector<float> frameTimes;

  void RunTestScript(std::uint32_t frame, bool& quit) override {
    log.push_back("script " + std::to_string(frame));
    // Only ever sets quit to true, leaving the loop's own value alone otherwise.
    if (quitAtScript) quit = true;
  }
  bool TakeFpsCap(int& cap) override {
    if (!fpsCapPending) return false;
    // Cleared on reading, so a cap is applied in one frame and not again in the next.
    fpsCapPending = false;
    cap = fpsCap;
    return true;
  }
  void SetSwapInterval(int interval) override { log.push_back("swap interval " + std::to_string(interval)); }
  void RegisterGameSwitch() override { log.push_back("register switch"); }
  // Oldest event first; an empty queue leaves event as it was. Shared by the script's queue and
  // the one that stands for SDL's.
  static bool Take(std::deque<SDL_Event>& queue, SDL_Event& event) {
    if (queue.empty()) return false;
    event = queue.front();
    queue.pop_front();
    return true;
  }
  bool PollScriptEvent(SDL_Event& event) override { return Take(scriptEvents, event); }
  bool PollEvent(SDL_Event& event) override { return Take(events, event); }
  bool IsScriptedRun() override { return scripted; }
  bool FilterOverlayEvent(const SDL_Event&) override { return overlayTakesAll; }
  bool ScriptKey(SDL_Scancode scancode) override {
    log.push_back("script key " + std::to_string(scancode));
    return scriptKeyTakes;
  }
  bool ScriptBackEvent() override {
    log.push_back("script back event");
    return backEventTakes;
  }
  bool ScriptPageBack() override {
    log.push_back("script page back");
    return pageTakes;
  }
  bool ResumeHunt() override {
    log.push_back("resume hunt");
    return resumeHuntTakes;
  }
  void HandleInputEvent(const SDL_Event& event) override {
    // Events appear by their type number. The repeat mark is added for key presses only, because
    // event.key is meaningful just for key events.
    log.push_back("input " + std::to_string(event.type) +
                  (event.type == SDL_EVENT_KEY_DOWN && event.key.repeat ? " repeat" : ""));
  }
  void RunMainThreadTasks() override { log.push_back("tasks"); }
  bool IsGameSwitchPending() override { return switchPending; }
  void UpdateInput() override { log.push_back("update input"); }
  void NetPoll() override { log.push_back("net poll"); }
  void ScriptFrame(float seconds) override {
    log.push_back("script frame");
    frameTimes.push_back(seconds);
  }
  void BeginScreenEffects() override { log.push_back("begin effects"); }
  void DrawGameFrame() override {
    log.push_back("draw frame");
    // The only step that costs time by itself, so a test sets the length of a frame through
    // frameCost.
    now += frameCost;
  }
  void EndScreenEffects() override { log.push_back("end effects"); }
  void NetTick() override { log.push_back("net tick"); }
  void DrawOverlay() override { log.push_back("overlay"); }
  void SaveShots(std::uint32_t frame) override { log.push_back("shots " + std::to_string(frame)); }
  bool IsRecording() override { return recording; }
  void RecordVideoFrame() override { log.push_back("record video"); }
  void SwapWindow() override { log.push_back("swap"); }
  void RecordAudioFrame() override { log.push_back("record audio"); }
  std::uint64_t NowNs() override { return now; }
  void Delay(std::uint32_t ms) override {
    log.push_back("delay " + std::to_string(ms));
    // Milliseconds to nanoseconds: a delay of 50 moves the clock by 50,000,000.
    now += static_cast<std::uint64_t>(ms) * 1'000'000;
  }
  void DelayNs(std::uint64_t ns) override {
    // Logged as "sleep", not "delay", so a test can tell the two kinds of waiting apart.
    log.push_back("sleep " + std::to_string(ns));
    now += ns;
  }

  void Push(SDL_EventType type) {
    // Zeroed first, so fields the test does not set have a known value.
    SDL_Event event{};
    event.type = type;
    events.push_back(event);
  }
  void PushKey(SDL_Scancode scancode, bool repeat) {
    SDL_Event event{};
    event.type = SDL_EVENT_KEY_DOWN;
    event.key.scancode = scancode;
    event.key.down = true;
    event.key.repeat = repeat;
    events.push_back(event);
  }
};

// A life-cycle holder whose signals write into a log.
class LifecycleLog {
 public:
  // Creates the program-wide holder, so only one of these may exist at a time, and it must be
  // there before the loop raises a signal.
  LifecycleLog() {
    const std::string none;
    FernChaseAndroid::ApplicationDidFinishLaunchingData data{none, none, none, none, true, false};
    AppLifecycleSignals::Create(data);
    AppLifecycleSignals* life = AppLifecycleSignals::Get();
    life->pause.connect([this] { signals.push_back("pause"); });
    life->background.connect([this] { signals.push_back("background"); });
    life->resume.connect([this] { signals.push_back("resume"); });
    life->foreground.connect([this] { signals.push_back("foreground"); });
    life->back.connect([this] {
      signals.push_back("back");
      // The back signal's slots return a bool; this one reports the key as taken.
      return true;
    });
  }
  // The slots write into signals through this. Destroying the holder in the destructor's body
  // comes before the vector itself is destroyed.
  ~LifecycleLog() { AppLifecycleSignals::Destroy(); }
  std::vector<std::string> signals;
};

using Log = std::vector<std::string>;

}  // namespace

// The whole log is compared, so a step that is added, lost or moved fails the test. No swap
// interval and no sleep appear, as no cap is pending and the default state does not pace.
TEST(FrameLoop, OneFrameRunsItsStepsInOrder) {
  RecordingCalls calls;
  LoopState state;
  ASSERT_TRUE(Port::RunFrame(state, calls));
  EXPECT_EQ(calls.log, (Log{"script 0", "tasks", "update input", "net poll", "script frame", "begin effects",
                            "draw frame", "end effects", "net tick", "overlay", "shots 0", "swap", "record audio"}));
  EXPECT_EQ(state.frame, 1u);

  // Cleared so that the second comparison sees the second frame alone. Recording adds one step,
  // the video frame, after the shots and before the swap.
  calls.log.clear();
  calls.recording = true;
  ASSERT_TRUE(Port::RunFrame(state, calls));
  EXPECT_EQ(calls.log, (Log{"script 1", "tasks", "update input", "net poll", "script frame", "begin effects",
                            "draw frame", "end effects", "net tick", "overlay", "shots 1", "record video", "swap",
                            "record audio"}));
}

// Three frames: the first has no earlier one to measure from and gets 0; the second comes 25 ms
// later and gets 0.025. The third comes 500 ms later but gets a sixtieth of a second, since
// recording fixes the step whatever the clock says.
TEST(FrameLoop, FrameTimeStartsNearZeroAndIsASixtiethWhileRecording) {
  RecordingCalls calls;
  LoopState state;
  Port::RunFrame(state, calls);
  calls.now += 25'000'000;
  Port::RunFrame(state, calls);
  calls.recording = true;
  calls.now += 500'000'000;
  Port::RunFrame(state, calls);
  ASSERT_EQ(calls.frameTimes.size(), 3u);
  EXPECT_FLOAT_EQ(calls.frameTimes[0], 0.0f);
  EXPECT_FLOAT_EQ(calls.frameTimes[1], 0.025f);
  EXPECT_FLOAT_EQ(calls.frameTimes[2], 1.0f / 60.0f);
}

// The script's quit ends the frame at once: the key event is still in the queue afterwards and
// nothing follows the script in the log.
TEST(FrameLoop, ScriptQuitEndsTheLoopBeforeTheEvents) {
  RecordingCalls calls;
  calls.quitAtScript = true;
  calls.Push(SDL_EVENT_KEY_DOWN);
  LoopState state;
  EXPECT_FALSE(Port::RunFrame(state, calls));
  EXPECT_EQ(calls.log, (Log{"script 0"}));
  EXPECT_EQ(calls.events.size(), 1u);
}

// The quit event does not cut the event loop short: the key release queued behind it still reaches
// the input. Only then does the frame end, before the main-thread tasks.
TEST(FrameLoop, QuitEventStillHandlesLaterEventsThenEndsBeforeTheTasks) {
  RecordingCalls calls;
  calls.Push(SDL_EVENT_QUIT);
  calls.Push(SDL_EVENT_KEY_UP);
  LoopState state;
  EXPECT_FALSE(Port::RunFrame(state, calls));
  EXPECT_EQ(calls.log, (Log{"script 0", "input " + std::to_string(SDL_EVENT_KEY_UP)}));
}

TEST(FrameLoop, PendingSwitchEndsTheLoopAfterTheTasks) {
  RecordingCalls calls;
  calls.switchPending = true;
  LoopState state;
  // Frame 0 is the first to run, so the switch is registered in this very frame. The loop then
  // ends after the tasks, where a pending switch is looked at, and the input update never comes.
  state.testSwitchFrame = 0;
  EXPECT_FALSE(Port::RunFrame(state, calls));
  EXPECT_EQ(calls.log, (Log{"script 0", "register switch", "tasks"}));
}

TEST(FrameLoop, TestSwitchIsQueuedOnlyInItsFrame) {
  RecordingCalls calls;
  LoopState state;
  state.testSwitchFrame = 2;
  // Runs frames 0 to 3, so there is a frame after the chosen one in which a second registration
  // would show.
  for (int i = 0; i < 4; ++i) Port::RunFrame(state, calls);
  int registered = 0;
  for (const std::string& line : calls.log) registered += line == "register switch";
  EXPECT_EQ(registered, 1);
  auto at = std::find(calls.log.begin(), calls.log.end(), "register switch");
  // Makes sure there is a line before the found one, as the next check steps back by one.
  ASSERT_NE(at, calls.log.begin());
  EXPECT_EQ(*(at - 1), "script 2");
}

// The quit event is swallowed too, which is why the frame still returns true.
TEST(FrameLoop, OverlayConsumedEventsReachNobody) {
  RecordingCalls calls;
  calls.overlayTakesAll = true;
  calls.PushKey(SDL_SCANCODE_ESCAPE, false);
  calls.Push(SDL_EVENT_QUIT);
  LoopState state;
  EXPECT_TRUE(Port::RunFrame(state, calls));
  EXPECT_EQ(std::count(calls.log.begin(), calls.log.end(), "script back event"), 0);
}

// A run a test script drives takes its input from the script alone: the
// script's events come first, and of SDL's the devices' and the input
// focus's are dropped (another program's window taking the focus or moving
// the pointer changes nothing), while the quit and the window's own events
// still count. A run without a script takes them all.
TEST(FrameLoop, AScriptedRunTakesInputFromTheScriptAlone) {
  // These are the types a scripted run must drop. Without a script they have to arrive at the
  // input in exactly this order, as the expected log below is built from the same list.
  const SDL_EventType device[] = {SDL_EVENT_MOUSE_MOTION,        SDL_EVENT_MOUSE_BUTTON_DOWN,
                                  SDL_EVENT_MOUSE_WHEEL,         SDL_EVENT_KEY_UP,
                                  SDL_EVENT_TEXT_INPUT,          SDL_EVENT_WINDOW_FOCUS_LOST,
                                  SDL_EVENT_WINDOW_FOCUS_GAINED, SDL_EVENT_WINDOW_MOUSE_ENTER,
                                  SDL_EVENT_WINDOW_MOUSE_LEAVE,  SDL_EVENT_FINGER_DOWN,
                                  SDL_EVENT_GAMEPAD_BUTTON_DOWN, SDL_EVENT_PEN_MOTION,
                                  SDL_EVENT_DROP_FILE};
  for (const bool scripted : {true, false}) {
    SCOPED_TRACE(scripted ? "scripted" : "not scripted");
    LifecycleLog life;
    // A new holder for each pass, so that the slot below, which refers to this pass's sizes, does
    // not outlive them.
    SurfaceSignals::Create();
    std::vector<std::string> sizes;
    SurfaceSignals::Get()->sizeChanged.connect(
        [&sizes](int w, int h) { sizes.push_back(std::to_string(w) + "x" + std::to_string(h)); });
    RecordingCalls calls;
    calls.scripted = scripted;
    for (const SDL_EventType type : device) calls.Push(type);
    SDL_Event size{};
    size.type = SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
    size.window.data1 = 640;
    size.window.data2 = 400;
    calls.events.push_back(size);
    // Like the size change, a window event that must get through in both passes. Neither goes to
    // the input; their effects show in the signals instead of the log.
    calls.Push(SDL_EVENT_WINDOW_MINIMIZED);
    SDL_Event script{};
    script.type = SDL_EVENT_MOUSE_BUTTON_UP;
    calls.scriptEvents.push_back(script);
    // The queue holds copies, so the same variable can be changed and pushed again.
    script.type = SDL_EVENT_KEY_DOWN;
    script.key.scancode = SDL_SCANCODE_A;
    calls.scriptEvents.push_back(script);
    LoopState state;
    Port::HandleFrameEvents(state, calls);

    // The script's events are expected first although they were pushed last, since the loop
    // empties the script's queue before SDL's.
    Log expected = {"input " + std::to_string(SDL_EVENT_MOUSE_BUTTON_UP), "input " + std::to_string(SDL_EVENT_KEY_DOWN)};
    if (!scripted)
      for (const SDL_EventType type : device) expected.push_back("input " + std::to_string(type));
    EXPECT_EQ(calls.log, expected);
    EXPECT_EQ(sizes, (std::vector<std::string>{"640x400"}));
    EXPECT_EQ(life.signals, (Log{"pause", "background"}));
    SurfaceSignals::Destroy();

    calls.log.clear();
    // Even a run driven by a script must be closable from the window.
    calls.Push(SDL_EVENT_QUIT);
    Port::HandleFrameEvents(state, calls);
    EXPECT_FALSE(state.running);
  }
}

// The paused flag is what makes each change count once: a second minimise while paused, or a
// restore while not paused, raises nothing. The order within a pair matters as well: pause before
// background, resume before foreground.
TEST(FrameLoop, MinimiseAndRestoreRaiseTheirSignalsOnce) {
  LifecycleLog life;
  RecordingCalls calls;
  LoopState state;
  calls.Push(SDL_EVENT_WINDOW_RESTORED);  // without a minimise: nothing
  calls.Push(SDL_EVENT_WINDOW_MINIMIZED);
  calls.Push(SDL_EVENT_WINDOW_MINIMIZED);
  Port::RunFrame(state, calls);
  EXPECT_TRUE(state.paused);
  EXPECT_EQ(life.signals, (Log{"pause", "background"}));
  // A minimised window still runs its frames, 50 ms apart at least.
  EXPECT_NE(std::find(calls.log.begin(), calls.log.end(), "delay 50"), calls.log.end());

  calls.Push(SDL_EVENT_WINDOW_RESTORED);
  calls.Push(SDL_EVENT_WINDOW_RESTORED);
  // The 50 ms delay of the first frame must not be in the log when its absence is checked below.
  calls.log.clear();
  Port::RunFrame(state, calls);
  EXPECT_FALSE(state.paused);
  EXPECT_EQ(life.signals, (Log{"pause", "background", "resume", "foreground"}));
  EXPECT_EQ(std::find(calls.log.begin(), calls.log.end(), "delay 50"), calls.log.end());
}

TEST(FrameLoop, AWindowSizeChangeRaisesTheSurfaceSizeSignal) {
  SurfaceSignals::Create();
  std::vector<std::pair<int, int>> sizes;
  SurfaceSignals::Get()->sizeChanged.connect([&sizes](int w, int h) { sizes.emplace_back(w, h); });
  RecordingCalls calls;
  LoopState state;
  SDL_Event event{};
  event.type = SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED;
  // For this event data1 is the width and data2 the height, in pixels.
  event.window.data1 = 1920;
  event.window.data2 = 1080;
  calls.events.push_back(event);
  Port::RunFrame(state, calls);
  // The slot refers to the local sizes, so the holder goes first; the values already collected
  // stay for the check.
  SurfaceSignals::Destroy();
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{1920, 1080}}));
}

// The order is script key, back event, page back, resume hunt, and last the back signal. The first
// taker that answers true ends the chain: with index 2 the log stops at "script page back", and
// neither the hunt nor the signal is asked.
TEST(FrameLoop, EscapeGoesToEachTakerInTurnAndLastToTheBackSignal) {
  const std::string key = "script key " + std::to_string(SDL_SCANCODE_ESCAPE);
  struct Case {
    int takerIndex;  // which taker answers true; 4: none
    Log calls;
    bool backSignal;
  } cases[] = {
      {0, {key}, false},
      {1, {key, "script back event"}, false},
      {2, {key, "script back event", "script page back"}, false},
      {3, {key, "script back event", "script page back", "resume hunt"}, false},
      {4, {key, "script back event", "script page back", "resume hunt"}, true},
  };
  for (const Case& c : cases) {
    LifecycleLog life;
    RecordingCalls calls;
    // At most one of the four flags becomes true; index 4 matches none, so the key runs through to
    // the signal.
    calls.scriptKeyTakes = c.takerIndex == 0;
    calls.backEventTakes = c.takerIndex == 1;
    calls.pageTakes = c.takerIndex == 2;
    calls.resumeHuntTakes = c.takerIndex == 3;
    calls.PushKey(SDL_SCANCODE_ESCAPE, false);
    LoopState state;
    // Calls the event step alone instead of a whole frame, so the log holds only what the key
    // caused.
    Port::HandleFrameEvents(state, calls);
    EXPECT_EQ(calls.log, c.calls) << "taker " << c.takerIndex;
    EXPECT_EQ(life.signals, c.backSignal ? Log{"back"} : Log{}) << "taker " << c.takerIndex;
  }
}

// Only a fresh press of Escape goes through the takers. A repeat skips them all and goes to the
// input, as does the A key, so holding Escape does not go back again and again.
TEST(FrameLoop, HeldEscapeRepeatsGoToTheInputMapping) {
  LifecycleLog life;
  RecordingCalls calls;
  calls.PushKey(SDL_SCANCODE_ESCAPE, true);
  calls.PushKey(SDL_SCANCODE_A, false);
  LoopState state;
  Port::HandleFrameEvents(state, calls);
  const std::string keyDown = "input " + std::to_string(SDL_EVENT_KEY_DOWN);
  EXPECT_EQ(calls.log, (Log{keyDown + " repeat", keyDown}));
  EXPECT_TRUE(life.signals.empty());
}

// A cap of 30 gives a period of 1,000,000,000 / 30 = 33,333,333 ns. Both 0 and -1 switch the
// pacing off, but 0 keeps the swap interval at 1 while -1 sets it to 0.
TEST(FrameLoop, ScriptFpsCapSetsThePeriodAndTheSwapInterval) {
  struct Case {
    int cap;
    std::uint64_t period;
    int swapInterval;
  } cases[] = {{30, 33'333'333, 1}, {0, 0, 1}, {-1, 0, 0}};
  for (const Case& c : cases) {
    RecordingCalls calls;
    calls.fpsCap = c.cap;
    calls.fpsCapPending = true;
    LoopState state;
    // Starts from the period for 60, so a cap that leads to 0 has to change something to pass.
    state.period = Port::FramePeriodNs(60);
    Port::RunFrame(state, calls);
    EXPECT_EQ(state.period, c.period) << c.cap;
    ASSERT_GE(calls.log.size(), 2u);
    // Index 1 is the line right after "script 0": the cap takes effect in the frame in which the
    // script asks for it.
    EXPECT_EQ(calls.log[1], "swap interval " + std::to_string(c.swapInterval)) << c.cap;
  }
}

// The division drops the fraction, so 60 gives 16,666,666. A rate of 0 or below has no period, and
// only a negative one turns the swap interval off.
TEST(FramePacing, PeriodAndSwapIntervalFromTheRate) {
  EXPECT_EQ(Port::FramePeriodNs(30), 33'333'333u);
  EXPECT_EQ(Port::FramePeriodNs(60), 16'666'666u);
  EXPECT_EQ(Port::FramePeriodNs(0), 0u);
  EXPECT_EQ(Port::FramePeriodNs(-1), 0u);
  EXPECT_EQ(Port::SwapIntervalFor(60), 1);
  EXPECT_EQ(Port::SwapIntervalFor(0), 1);
  EXPECT_EQ(Port::SwapIntervalFor(-1), 0);
}

// The deadline is pacing + period, here 1,010,000. A frame that is done at 1,002,500 sleeps until
// then.
TEST(FramePacing, SleepsToTheDeadlineCatchesUpAndDropsABacklog) {
  const std::uint64_t period = 10'000;
  const std::uint64_t pacing = 1'000'000;
  // Early: sleep until pacing + period, which becomes the pacing time.
  Port::PacingStep early = Port::PaceFrame(pacing, period, pacing + 2'500);
  // An absolute time, not a length; 0 stands for no sleep.
  EXPECT_EQ(early.sleepUntil, pacing + period);
  EXPECT_EQ(early.nextPacing, pacing + period);
  // Late by up to four periods: no sleep, the schedule keeps its place.
  for (std::uint64_t late : {std::uint64_t{0}, std::uint64_t{1}, 4 * period}) {
    // Tries 1,010,000, 1,010,001 and 1,050,000. The pacing time still moves on by just one period,
    // so the frames after it can make up the lost time.
    Port::PacingStep step = Port::PaceFrame(pacing, period, pacing + period + late);
    EXPECT_EQ(step.sleepUntil, 0u) << late;
    EXPECT_EQ(step.nextPacing, pacing + period) << late;
  }
  // Further behind: the backlog is dropped.
  const std::uint64_t now = pacing + period + 4 * period + 1;
  // At 1,050,001 the frame is one nanosecond past the limit of four periods, and the schedule
  // starts afresh from the present time.
  Port::PacingStep dropped = Port::PaceFrame(pacing, period, now);
  EXPECT_EQ(dropped.sleepUntil, 0u);
  EXPECT_EQ(dropped.nextPacing, now);
}

// Each frame costs 5,000,000 ns and waits for the other 28,333,333 of its period. As deadlines are
// counted from the previous deadline and not from the wake-up time, no error adds up and the total
// over 30 frames is exact.
TEST(FramePacing, LoopKeepsTheAverageRateWhenFramesCostLessThanAPeriod) {
  RecordingCalls calls;
  calls.frameCost = 5'000'000;
  LoopState state;
  state.period = Port::FramePeriodNs(30);
  // Starts the schedule at the present time; otherwise the first frame would be far behind it and
  // drop the backlog.
  state.pacing = calls.now;
  const std::uint64_t start = calls.now;
  for (int i = 0; i < 30; ++i) Port::RunFrame(state, calls);
  EXPECT_EQ(calls.now - start, 30 * state.period);
}

// In milliseconds, the deadlines are 10, 20, 30 and so on to 60. The slow frame ends at 25, which
// is 15 late and within four periods, so the schedule stays. The second ends at 26, past 20, and
// does not sleep; the third ends at 27 and sleeps until 30. From there each frame meets its
// deadline, and the sixth ends at 60.
TEST(FramePacing, LoopCatchesUpOneSlowFrame) {
  RecordingCalls calls;
  LoopState state;
  state.period = 10'000'000;
  state.pacing = calls.now;
  const std::uint64_t start = calls.now;
  calls.frameCost = 25'000'000;  // one slow frame: two and a half periods
  Port::RunFrame(state, calls);
  calls.frameCost = 1'000'000;
  for (int i = 0; i < 5; ++i) Port::RunFrame(state, calls);
  // Six frames in six periods: the next frames ran without sleeping.
  EXPECT_EQ(calls.now - start, 6 * state.period);
}
