// The test driver's loader, its frame commands (quit, fps), the character
// references and on/off arguments, and the input commands as the events
// they queue for the frame's event loop; "shot" and the queued keys reaching the
// overlay are shown end to end with the program (GameMainTest).
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Port/App/FrameLoop.h"
#include "Port/Bridge/BridgeSignals.h"
#include "Port/System/Paths.h"
#include "Port/TestDriver/TestScript.h"
#include "Support/TestSupport.h"

namespace {

struct Loaded {
  std::vector<TestScript::Entry> entries;
};

// The script and its input state end with this function, so the entries are handed back in a
// vector of their own. Loading needs no window, hence the nullptr.
Loaded LoadText(const std::string& text) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "script.txt", text);
  Port::InputState input;
  TestScript script(nullptr, input);
  EXPECT_TRUE(script.Load((dir / "script.txt").c_str()));
  return {script.GetEntries()};
}

// %g drops trailing zeros, so 0.5 reads "0.5" and a command without a position reads "0,0". The
// brackets make spaces at the ends of the arguments visible.
std::string Describe(const TestScript::Entry& e) {
  char position[64];
  std::snprintf(position, sizeof position, "%g,%g", e.x, e.y);
  return std::to_string(e.frame) + " " + e.command + " " + position + " [" + e.args + "]";
}

std::vector<std::string> Describe(const std::vector<TestScript::Entry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(Describe(e));
  return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(TestScript, ExpansionsGiveAPressAndAReleaseThreeFramesLater) {
  Loaded l = LoadText(
      "10 click\n"
      "20 click 0.25 0.75\n"
      "5 tap 0.1 0.2\n"
      "7 key space\n");
  // The script is in frame order, not in file order: the key of frame 7 is released at 7 + 3 = 10,
  // the frame of the first click's press. There the click stays ahead, as its line comes first in
  // the file. A click without numbers goes to the middle, 0.5,0.5.
  EXPECT_EQ(Describe(l.entries), (Lines{"5 down 0.1,0.2 []", "7 keydown 0,0 [space]", "8 up 0.1,0.2 []",
                                        "10 ldown 0.5,0.5 []", "10 keyup 0,0 [space]", "13 lup 0.5,0.5 []",
                                        "20 ldown 0.25,0.75 []", "23 lup 0.25,0.75 []"}));
}

TEST(TestScript, MalformedLinesAndCommentsAreSkipped) {
  Loaded l = LoadText(
      "# a comment line\n"
      "\n"
      "5 tap 0.5\n"             // a touch needs two numbers
      "6 down x y\n"
      "quit\n"                  // no frame
      "12\n"                    // no command
      "3 quit # the end\n"
      "4 shot /tmp/a b.bmp\n");
  // The "#" and what follows it are not part of quit's arguments, while the space inside the path
  // of the shot is kept.
  EXPECT_EQ(Describe(l.entries), (Lines{"3 quit 0,0 []", "4 shot 0,0 [/tmp/a b.bmp]"}));
}

TEST(TestScript, SameFrameKeepsFileOrderAndLaterLinesMayComeFirst) {
  Loaded l = LoadText("9 b\n2 a\n9 c\n2 d\n");
  // Entries are ordered by frame alone, and those of one frame keep the order of their lines: a
  // before d, b before c. Unknown command words such as these are loaded too.
  EXPECT_EQ(Describe(l.entries), (Lines{"2 a 0,0 []", "2 d 0,0 []", "9 b 0,0 []", "9 c 0,0 []"}));
}

TEST(TestScript, LongCommandWordIsCutAndItsRestStartsTheArguments) {
  const std::string word(40, 'w');
  Loaded l = LoadText("1 " + word + " tail\n");
  ASSERT_EQ(l.entries.size(), 1u);
  // The command word holds at most 31 characters. Of the 40 here 9 are left over, and they open
  // the arguments without a space in between.
  EXPECT_EQ(l.entries[0].command, std::string(31, 'w'));
  EXPECT_EQ(l.entries[0].args, std::string(9, 'w') + " tail");
}

TEST(TestScript, UnreadableFileIsReported) {
  Port::InputState input;
  TestScript script(nullptr, input);
  vktest::StderrCapture err;
  EXPECT_FALSE(script.Load("/nonexistent/script.txt"));
  EXPECT_EQ(err.Take(), "veldrakken: cannot read the script '" + Port::NativePath("/nonexistent/script.txt") +
                            "': No such file or directory\n");
  EXPECT_TRUE(script.GetEntries().empty());
}

// Frames no frame counter reaches, numbers beyond every integer type, and
// paths that are no script: each is refused with its line, the rest of the
// file loads, and nothing waits or reads without end. The loaded ones run
// their frame 0; an "fps" line whose rate cannot be read, or a touch whose
// position cannot, is skipped with its line.
TEST(TestScript, OutOfReachFramesAndPathsThatAreNoScriptAreRefusedWithALine) {
  vktest::TempDir dir;
  const std::string folder = dir / "a folder";
  vktest::MakeDirs(folder);
  const std::string tooLarge = dir / "large.txt";
  // "0 quit" with its line end is 7 bytes, so the padding brings the file to 7 + 1048576 - 6 =
  // 1048577 bytes, the smallest size refused.
  vktest::WriteFile(tooLarge, "0 quit\n" + std::string((1 << 20) - 6, ' '));  // 1 MiB and a byte
  const std::string largest = dir / "largest.txt";
  // Filled with line ends instead of spaces, the file is at the limit and consists of one command
  // and empty lines.
  vktest::WriteFile(largest, "0 quit\n" + std::string((1 << 20) - 7, '\n'));  // 1 MiB
  const std::string missing = dir / "missing.txt";
  // A command that expands has its release three frames after its press, and the release must fit
  // into an int as well: 2147483647 - 3 = 2147483644 is the last frame for its press.
  auto OutOfReach = [](int line, const char* frame, bool expands) {
    return "veldrakken: script line " + std::to_string(line) + ": frame " + frame + " is outside -2147483648 to " +
           (expands ? "2147483644" : "2147483647") + ", line skipped\n";
  };
  auto NoRate = [](int line, const char* rate) {
    return "veldrakken: script line " + std::to_string(line) + ": fps needs a whole number from -1 to 1000, not \"" +
           rate + "\", line skipped\n";
  };
  auto NoFile = [](const std::string& path) {
    return "veldrakken: cannot read the script '" + Port::NativePath(path) + "': not a regular file\n";
  };
  // A row with an empty path has its text written to a file first; the others name something that
  // exists already or is missing on purpose. The messages of loading and of frame 0 are compared
  // as one string, so their order counts too.
  struct Case {
    const char* what;
    std::string text;  // the script, or
    std::string path;  // a path of another kind
    bool loads;
    Lines entries;
    std::string err;  // the loader's lines, then frame 0's
    int cap;          // frame 0's fps cap, when it has one
  };
  // Lies outside the accepted rates of -1 to 1000, so a cap that was not touched cannot be
  // mistaken for one that was set.
  constexpr int kNoCap = -12345;
  std::vector<Case> cases = {
      {"a click at the last frame has no frame for its release",
       "2147483647 click\n1 quit\n",
       "",
       true,
       {"1 quit 0,0 []"},
       OutOfReach(1, "2147483647", true),
       kNoCap},
      {"a click whose release is at the last frame",
       "2147483644 click\n",
       "",
       true,
       {"2147483644 ldown 0.5,0.5 []", "2147483647 lup 0.5,0.5 []"},
       "",
       kNoCap},
      {"taps and keys as clicks",
       "2147483645 tap 0.5 0.5\n2147483645 key A\n2147483644 tap 0.5 0.5\n",
       "",
       true,
       {"2147483644 down 0.5,0.5 []", "2147483647 up 0.5,0.5 []"},
       OutOfReach(1, "2147483645", true) + OutOfReach(2, "2147483645", true),
       kNoCap},
      {"beyond the last frame, counted in the file's lines",
       "2147483647 quit\n# one\n\n2147483648 quit\n4294967296 quit\n",
       "",
       true,
       {"2147483647 quit 0,0 []"},
       OutOfReach(4, "2147483648", false) + OutOfReach(5, "4294967296", false),
       kNoCap},
      {"below the first frame",
       "-2147483649 quit\n-2147483648 quit\n",
       "",
       true,
       {"-2147483648 quit 0,0 []"},
       OutOfReach(1, "-2147483649", false),
       kNoCap},
      {"beyond every integer",
       "  99999999999999999999999 shot a.bmp\n+7 shot b.bmp\n",
       "",
       true,
       {"7 shot 0,0 [b.bmp]"},
       OutOfReach(1, "99999999999999999999999", false),
       kNoCap},
      {"a line read in pieces keeps its number",
       "1 text " + std::string(504, 'a') + "4294967296 quit\n8589934592 quit\n",
       "",
       true,
       {"1 text 0,0 [" + std::string(399, 'a') + "]"},
       OutOfReach(1, "4294967296", false) + OutOfReach(2, "8589934592", false),
       kNoCap},
      {"fps rates that are no rate, and the ends of the range",
       "0 fps -99999999999\n0 fps 99999999999\n0 fps abc\n0 fps 30x\n0 fps -2\n0 fps 1001\n0 fps\n0 fps 1000 \n",
       "",
       true,
       {"0 fps 0,0 [1000 ]"},
       NoRate(1, "-99999999999") + NoRate(2, "99999999999") + NoRate(3, "abc") + NoRate(4, "30x") + NoRate(5, "-2") +
           NoRate(6, "1001") + NoRate(7, "") + "veldrakken: frame 0: fps cap 1000\n",
       1000},
      {"the lowest rate",
       "0 fps -1\n",
       "",
       true,
       {"0 fps 0,0 [-1]"},
       "veldrakken: frame 0: fps cap -1\n",
       -1},
      {"a touch without its position",
       "0 tap 0.5\n0 down x y\n0 up 0.5 0.25\n",
       "",
       true,
       {"0 up 0.5,0.25 []"},
       "veldrakken: script line 1: tap needs a position X Y, not \"0.5\", line skipped\n"
       "veldrakken: script line 2: down needs a position X Y, not \"x y\", line skipped\n",
       kNoCap},
      {"a folder", "", folder, false, {}, NoFile(folder), kNoCap},
      {"a file of more than 1 MiB",
       "",
       tooLarge,
       false,
       {},
       "veldrakken: cannot read the script '" + Port::NativePath(tooLarge) + "': larger than 1 MiB\n",
       kNoCap},
      {"a file of 1 MiB", "", largest, true, {"0 quit 0,0 []"}, "", kNoCap},
      {"no file",
       "",
       missing,
       false,
       {},
       "veldrakken: cannot read the script '" + Port::NativePath(missing) + "': No such file or directory\n",
       kNoCap},
  };
#ifndef _WIN32
  // Opening a pipe for reading normally blocks until someone opens it for writing, so a loader
  // that opened it like a plain file would hang the test here. /dev/zero can be opened but has no
  // end to read to.
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({"a pipe, which no one writes", "", fifo, false, {}, NoFile(fifo), kNoCap});
  cases.push_back({"a device without end", "", "/dev/zero", false, {}, NoFile("/dev/zero"), kNoCap});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = c.path;
    if (path.empty()) {
      path = dir / "script.txt";
      vktest::WriteFile(path, c.text);
    }
    Port::InputState input;
    TestScript script(nullptr, input);
    vktest::StderrCapture err;
    EXPECT_EQ(script.Load(path.c_str()), c.loads);
    EXPECT_EQ(script.IsLoaded(), c.loads) << "a script that did not load drives nothing";
    bool quit = false;
    // Frame 0 runs for the scripts that failed to load as well: they must add no message and set
    // no cap.
    script.RunFrame(0, quit);
    // Taken after the frame, so that the text has the loader's lines first and then the "fps cap"
    // line of frame 0.
    EXPECT_EQ(err.Take(), c.err);
    EXPECT_EQ(Describe(script.GetEntries()), c.entries);
    int cap = kNoCap;
    // The return value is not needed: without a cap the variable keeps kNoCap, which is what the
    // row expects.
    script.TakeFpsCap(cap);
    EXPECT_EQ(cap, c.cap);
  }
}

TEST(TestScript, QuitAndFpsRunAtTheirFrameOnly) {
  vktest::TempDir dir;
  // The line with frame -1 loads, but RunFrame counts in unsigned frames from 0, and neither of
  // the first two may quit because of it.
  vktest::WriteFile(dir / "s.txt", "-1 quit\n2 fps 30\n4 quit\n4 fps -1\n");
  Port::InputState input;
  TestScript script(nullptr, input);
  ASSERT_TRUE(script.Load((dir / "s.txt").c_str()));

  vktest::StderrCapture err;
  int cap = 99;
  for (std::uint32_t frame = 0; frame < 2; ++frame) {
    bool quit = false;
    script.RunFrame(frame, quit);
    EXPECT_FALSE(quit) << frame;
    EXPECT_FALSE(script.TakeFpsCap(cap));
    // Without a new cap the caller's variable must stay as it was.
    EXPECT_EQ(cap, 99);
  }
  bool quit = false;
  // The same quit variable is used again for frame 4, so it has to be false up to that point.
  script.RunFrame(2, quit);
  EXPECT_FALSE(quit);
  ASSERT_TRUE(script.TakeFpsCap(cap));
  EXPECT_EQ(cap, 30);
  EXPECT_FALSE(script.TakeFpsCap(cap));  // taken once

  // At frame 4 the quit line stands before the fps line in the file, which is why the cap below
  // shows that quit does not cut the frame short.
  script.RunFrame(4, quit);
  EXPECT_TRUE(quit);
  ASSERT_TRUE(script.TakeFpsCap(cap));  // the rest of the frame still ran
  EXPECT_EQ(cap, -1);
  EXPECT_EQ(err.Take(), "veldrakken: frame 2: fps cap 30\nveldrakken: frame 4: fps cap -1\n");
}

TEST(TestScript, ShotWithoutAWindowWritesItsLineAndNoFile) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "s.txt", "3 shot " + (dir / "x.bmp") + "\n");
  Port::InputState input;
  TestScript script(nullptr, input);
  ASSERT_TRUE(script.Load((dir / "s.txt").c_str()));
  vktest::StderrCapture err;
  // Frame 2 has no shot and must write nothing: the captured text is the line of frame 3 alone.
  script.SaveShots(2);
  script.SaveShots(3);
  EXPECT_EQ(err.Take(), "veldrakken: frame 3 -> " + Port::NativePath(dir / "x.bmp") + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "x.bmp"));
}

TEST(TestScript, OverlongLineIsReadInPiecesAndItsArgumentsCut) {
  // The first 511 characters are one line, the rest of it another.
  const std::string first = "1 text " + std::string(504, 'a');
  // The line break comes after "9 quit", so the remainder is a complete command by itself and is
  // loaded as one. Of the 504 letters in the first piece the arguments keep 399.
  Loaded l = LoadText(first + "9 quit\n");
  ASSERT_EQ(l.entries.size(), 2u);
  EXPECT_EQ(l.entries[0].command, "text");
  EXPECT_EQ(l.entries[0].args, std::string(399, 'a'));
  EXPECT_EQ(Describe(l.entries[1]), "9 quit 0,0 []");
}

TEST(TestScript, CharacterReferences) {
  Port::InputState input;
  const TestScript script(nullptr, input);
  // Nothing spawned yet, no session: no peer has a stand-in, nothing mirrors.
  // A text that is no reference names no character (-1), never character 0.
  const struct {
    const char* text;
    int index;
  } cases[] = {
      {"12", 12},     {"-3", -3},   {"  4", 4},      {"4 ", 4},       {"7x", -1},   {"", -1},
      {"x", -1},      {"abc", -1},  {"4 5", -1},     {"h7", 7},       {"h12", 12},  {"h", -1},
      {"hx", -1},     {"h-1", -1},  {"p3", -1},      {"p", -1},       {"px", -1},   {"last", -1},
      {"lastone", -1}, {"prev", -1}, {"previous", -1}, {"las", -1},
  };
  // Spaces around a number are accepted, but anything else behind it is not: "4 " gives 4, "4 5"
  // and "7x" give -1. A plain negative number passes through, as "-3" does, while "h-1" is
  // refused.
  for (const auto& c : cases) EXPECT_EQ(script.ResolveCharacter(c.text), c.index) << '"' << c.text << '"';
}

TEST(TestScript, OnOffArguments) {
  // What matters is how the text begins: the accepted ones start with "on" or "1", so "one", "10"
  // and "on off" count as on. The comparison heeds case and a leading space, which rules out "On"
  // and " on".
  for (const char* on : {"on", "one", "1", "10", "on off"}) EXPECT_TRUE(TestScript::IsOn(on)) << on;
  for (const char* off : {"off", "0", "", "On", " on", "o", "yes", "true"}) EXPECT_FALSE(TestScript::IsOn(off)) << off;
}

namespace {

// A 1280 x 720 window of SDL's display-less video driver, the driver on it,
// and the events it queued read back from its own queue. Nothing goes to
// SDL's: a scripted run drops the devices' events there, and SDL would
// stamp them with the real clock.
class TestScriptInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its video driver during SDL_Init, so the variable has to be set before that call.
    env.Set("SDL_VIDEO_DRIVER", "dummy");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) << SDL_GetError();
    window = SDL_CreateWindow("script", 1280, 720, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // Creating the window may queue events of its own; they are dropped so that the first frame
    // starts with an empty queue.
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
  }
  void TearDown() override {
    // The script was given the window's pointer, so it goes first, then the window, then SDL. The
    // check for null covers a SetUp that stopped before the window was made, since TearDown runs
    // then too.
    script.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  void Load(const std::string& text) {
    vktest::WriteFile(dir / "script.txt", text);
    // Each call builds a new script, so a test may load several in turn. An ASSERT in this helper
    // leaves the helper only, not the test that called it.
    script = std::make_unique<TestScript>(window, input);
    ASSERT_TRUE(script->Load((dir / "script.txt").c_str()));
  }
  // The events of one frame, described.
  std::vector<std::string> Frame(std::uint32_t frame) {
    // Callers check events here, not the end of the run, so the quit flag is dropped.
    bool quit = false;
    script->RunFrame(frame, quit);
    SDL_Event e;
    // SDL's queue is emptied each time, and an input event without a window id fails the test: the
    // script's events belong in its own queue, read below.
    while (SDL_PollEvent(&e)) {
      // Those SDL made for the window itself carry its id (at one place in
      // every event of a window).
      if (Port::IsDeviceInputEvent(e) && e.window.windowID == 0) ADD_FAILURE() << "event " << e.type << " on SDL's queue";
    }
    std::vector<std::string> out;
    while (script->PollEvent(e)) {
      // A time from the real clock would differ from run to run, so the script's events have to
      // carry 0.
      EXPECT_EQ(e.common.timestamp, 0u);
      char text[160];
      switch (e.type) {
        case SDL_EVENT_MOUSE_BUTTON_DOWN:
        case SDL_EVENT_MOUSE_BUTTON_UP:
          std::snprintf(text, sizeof text, "button %s %d down %d clicks %d at %g,%g",
                        e.type == SDL_EVENT_MOUSE_BUTTON_DOWN ? "pressed" : "released", e.button.button,
                        e.button.down, e.button.clicks, e.button.x, e.button.y);
          break;
        case SDL_EVENT_MOUSE_MOTION:
          std::snprintf(text, sizeof text, "motion rel %g,%g at %g,%g state %u", e.motion.xrel, e.motion.yrel,
                        e.motion.x, e.motion.y, static_cast<unsigned>(e.motion.state));
          break;
        case SDL_EVENT_MOUSE_WHEEL:
          std::snprintf(text, sizeof text, "wheel %g,%g direction %d at %g,%g", e.wheel.x, e.wheel.y,
                        static_cast<int>(e.wheel.direction), e.wheel.mouse_x, e.wheel.mouse_y);
          break;
        case SDL_EVENT_KEY_DOWN:
        case SDL_EVENT_KEY_UP:
          std::snprintf(text, sizeof text, "key %s key %u scancode %d down %d repeat %d mod %u",
                        e.type == SDL_EVENT_KEY_DOWN ? "pressed" : "released", static_cast<unsigned>(e.key.key),
                        static_cast<int>(e.key.scancode), e.key.down, e.key.repeat, static_cast<unsigned>(e.key.mod));
          break;
        case SDL_EVENT_TEXT_INPUT:
          std::snprintf(text, sizeof text, "text [%s]", e.text.text);
          break;
        default:
          // Inside the switch this continues the while loop, so an event of another type adds no
          // line and text is not read before it is filled.
          continue;
      }
      out.push_back(text);
    }
    return out;
  }

  vktest::EnvGuard env;
  vktest::TempDir dir;
  SDL_Window* window = nullptr;
  // Declared ahead of script, which is built on it, so it is destroyed after it.
  Port::InputState input;
  std::unique_ptr<TestScript> script;
};

}  // namespace

// A press comes where the pointer went the frame before, as a hand's does.
TEST_F(TestScriptInputTest, ClickPressesAtItsPositionAndReleasesThreeFramesLater) {
  // Positions are fractions of the 1280 x 720 window: 0.25 and 0.75 give 320,540, and a click
  // without numbers gives 640,360. Frame 0 ends with a motion to 0,0 because the right button of
  // frame 1 has no position, and frame 4 moves to 640,360 for the click of frame 5. The first
  // click has no motion before it, as no frame comes earlier.
  Load("0 click 0.25 0.75\n1 rdown\n1 rup\n5 click\n6 ldown\n");
  // Buttons written directly have no position: the pointer goes to the
  // top left corner.
  EXPECT_EQ(Frame(0), (Lines{"button pressed 1 down 1 clicks 0 at 320,540", "motion rel 0,0 at 0,0 state 0"}));
  EXPECT_EQ(Frame(1), (Lines{"button pressed 3 down 1 clicks 0 at 0,0", "button released 3 down 0 clicks 0 at 0,0"}));
  // Releases get no motion ahead of them: frame 3 releases at 320,540 while the pointer was last
  // sent to 0,0, and this frame is still empty.
  EXPECT_EQ(Frame(2), Lines{});
  EXPECT_EQ(Frame(3), (Lines{"button released 1 down 0 clicks 0 at 320,540"}));
  EXPECT_EQ(Frame(4), (Lines{"motion rel 0,0 at 640,360 state 0"}));
  EXPECT_EQ(Frame(5), (Lines{"button pressed 1 down 1 clicks 0 at 640,360", "motion rel 0,0 at 0,0 state 0"}));
  EXPECT_EQ(Frame(6), (Lines{"button pressed 1 down 1 clicks 0 at 0,0"}));
  // The release of the click at frame 5, at its own position although another press came at 0,0 in
  // frame 6.
  EXPECT_EQ(Frame(8), (Lines{"button released 1 down 0 clicks 0 at 640,360"}));
}

TEST_F(TestScriptInputTest, MotionWheelKeysAndText) {
  Load(
      "0 rel 10 -5\n"
      "0 rel 3\n"
      "0 wheel -1\n"
      "0 wheel\n"
      "0 keydown Space\n"
      "0 keyup A\n"
      "0 keydown NoSuchKey\n"
      "0 text a b  c\n"
      "2 key Escape\n");
  const std::string space = std::to_string(SDLK_SPACE) + " scancode " + std::to_string(SDL_SCANCODE_SPACE);
  const std::string a = std::to_string(SDLK_A) + " scancode " + std::to_string(SDL_SCANCODE_A);
  // Numbers left out count as 0, so "rel 3" moves by 3,0 and a bare "wheel" turns by nothing, yet
  // both still send an event. A key name that is not known is sent as key 0 with scancode 0. The
  // two spaces inside the text survive.
  EXPECT_EQ(Frame(0), (Lines{"motion rel 10,-5 at 0,0 state 0", "motion rel 3,0 at 0,0 state 0",
                             "wheel 0,-1 direction 0 at 0,0", "wheel 0,0 direction 0 at 0,0",
                             "key pressed key " + space + " down 1 repeat 0 mod 0",
                             "key released key " + a + " down 0 repeat 0 mod 0",
                             "key pressed key 0 scancode 0 down 1 repeat 0 mod 0", "text [a b  c]"}));
  const std::string escape = std::to_string(SDLK_ESCAPE) + " scancode " + std::to_string(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(Frame(2), (Lines{"key pressed key " + escape + " down 1 repeat 0 mod 0"}));
  // The release of the key from frame 2, three frames on.
  EXPECT_EQ(Frame(5), (Lines{"key released key " + escape + " down 0 repeat 0 mod 0"}));
}

// Window positions become pixels at the window's pixel density: that of
// the display-less driver's window, 1, and 2 as on a high-density screen.
TEST_F(TestScriptInputTest, TouchesReachTheTouchSignalsAtWindowPositions) {
  // With density 1 the first touch is at 0.5 * 1280 = 640 and 0.25 * 720 = 180, and with density 2
  // at 1280,360. The last two lines of a row belong to the tap, which has a beginning and an end
  // but no move.
  const struct {
    float density;  // 0: the window's own
    Lines touches;
  } cases[] = {
      {0, {"began 640,180", "moved 960,360", "ended 1280,720", "began 128,72", "ended 128,72"}},
      {2, {"began 1280,360", "moved 1920,720", "ended 2560,1440", "began 256,144", "ended 256,144"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.density);
    Port::SetPixelDensityOverride(c.density);
    // The signals must exist before Get and connect. They are destroyed at the end of each pass,
    // because the connected functions refer to the touches vector of that pass.
    SurfaceSignals::Create();
    std::vector<std::string> touches;
    SurfaceSignals* s = SurfaceSignals::Get();
    // The position arrives through this signal first and is stored as a new line; the signals
    // below then put their word in front of it. They rely on that order, since back() needs an
    // entry to be there.
    s->touch.connect([&](int x, int y) { touches.push_back(std::to_string(x) + "," + std::to_string(y)); });
    s->touchesBegan.connect([&] { touches.back() = "began " + touches.back(); });
    s->touchesMoved.connect([&] { touches.back() = "moved " + touches.back(); });
    s->touchesEnded.connect([&] { touches.back() = "ended " + touches.back(); });
    Load("0 down 0.5 0.25\n1 move 0.75 0.5\n2 up 1 1\n4 tap 0.1 0.1\n");
    // The tap pressed at frame 4 is released at 4 + 3 = 7, so the frames have to run up to 7 for
    // its "ended" line.
    for (std::uint32_t frame = 0; frame < 8; ++frame) EXPECT_EQ(Frame(frame), Lines{}) << frame;  // no SDL events
    SurfaceSignals::Destroy();
    // The override is not tied to this fixture, so 0 hands the next pass and the other tests the
    // window's own density again.
    Port::SetPixelDensityOverride(0);
    EXPECT_EQ(touches, c.touches);
  }
}
