// The touch-control registry: which control a touch takes and when it
// reports a click or a hold, the free touches and taps, the joystick and
// the slider, the transitions' switch point, and what is drawn (the fade,
// the controls' looks and texts) on a GL context with the sample data.
#include "Game/GUIControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/Sprites.h"
#include "Core/UIRenderer.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/TestSupport.h"

namespace {

using Points = std::vector<Math::Vector2>;
// Fade colour for the transition tests that don't look at the drawn quad.
const U8 kBlack[3] = {0, 0, 0};

// Runs the registry without a GL context or sample data. The registry is a singleton, so state
// would leak from one test to the next if SetUp and TearDown did not both call Init. Tests read
// its public fields (controls, touchControl, transitionTimeLeft) directly to check what the query
// methods hide.
class GUIControlsTest : public ::testing::Test {
 protected:
  // With a scale of 1 a touch's pixel coordinates equal the controls' virtual units, so the tests
  // can use one set of numbers for both. A test that needs another scale sets it itself, after
  // this.
  void SetUp() override {
    VirtualScreenScale = {1, 1};
    VirtualScreenSize = {480, 320};
    Sprites_Reset();
    vktest::StderrCapture quiet;  // no data folder: the white sprite is missing
    gui->Init();
    quiet.Take();
    Frame(0);  // the registry sees its group, before any control exists
  }
  // Init also drops a pending transition callback. The tests' callbacks capture local variables by
  // reference, so one left in the singleton would point into a finished test.
  void TearDown() override {
    vktest::StderrCapture quiet;
    gui->Init();
    quiet.Take();
  }

  // A control without sprite or text, of the given size, lower-left at (x, y).
  int Add(int kind, float x, float y, float w = 40, float h = 20, int drawOrder = 1000, int group = 0, int mask = 1,
          int alignment = 0) {
    // The registry writes the new control's index here. The defaults, group 0 and mask 1, are the
    // active group and mask that Init sets, so a control added with them can be touched at once.
    int index = -1;
    const Math::Vector2 position{x, y}, size{w, h};
    gui->AddControlWithSpriteIds(index, group, mask, kind, &position, &size, alignment, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, drawOrder);
    return index;
  }
  // A control with sprites of the given sizes (a texture-less sprite keeps them).
  int AddWithSprites(int kind, float x, float y, Math::Vector2 trackSize, Math::Vector2 handleSize) {
    // The size argument stays null below, so the control takes its size from the first sprite, the
    // track. The handle's size only matters for the slider's travel.
    const int track = Sprites_AddSprite("none.tga", 0, 0, trackSize.x, trackSize.y);
    const int handle = Sprites_AddSprite("none.tga", 0, 0, handleSize.x, handleSize.y);
    int index = -1;
    const Math::Vector2 position{x, y};
    gui->AddControlWithSpriteIds(index, 0, 1, kind, &position, nullptr, 0, &track, &handle, nullptr, nullptr, nullptr,
                                 1000);
    return index;
  }
  void Down(float x, float y) { gui->OnTouchesBegan(Points{{x, y}}); }
  void Move(float x, float y) { gui->OnTouchesMoved(Points{{x, y}}); }
  void Up(float x, float y) { gui->OnTouchesEnded(Points{{x, y}}); }
  // Advances the registry by dt seconds and drops both results of Update, the switch flag and the
  // kind. Tests that check the switch point call Update themselves.
  void Frame(float dt) {
    int kind = 0;
    gui->Update(kind, dt);
  }
  // Counts slots that hold no finger. A finger that hit no control still occupies its slot, marked
  // kSlotFreeTouch, and so is not counted here.
  int FreeSlots() const {
    int n = 0;
    for (int slot : gui->touchControl) n += slot == GUIControlManager::kSlotFree;
    return n;
  }

  GUIControlManager* gui = GUIControlManager::GetInstance();
};

// Changes the group, the mask, the input block and the transition first, so that the values
// checked after Init differ from those before it.
TEST_F(GUIControlsTest, InitialisationEmptiesTheRegistry) {
  Add(GUIControlKind_Button, 0, 0);
  gui->SetActiveGroup(3, 4);
  gui->inputBlocked = true;
  Down(10, 10);
  bool called = false;
  gui->StartTransition(7, 0.12f, 0.12f, kBlack, [&] { called = true; });
  vktest::StderrCapture log;
  gui->Init();
  const std::string text = log.Take();
  // The logged text is matched literally, number included, so a change to what Init logs must be
  // carried over to this string.
  EXPECT_NE(text.find("GUIControls:40: void GUIControlManager::Init() : begin"), std::string::npos) << text;
  EXPECT_EQ(gui->GetControlCount(), 0);
  EXPECT_EQ(gui->activeGroup, 0);
  EXPECT_EQ(gui->activeMask, 1);
  EXPECT_FALSE(gui->inputBlocked);
  EXPECT_EQ(gui->transitionKind, -1);
  EXPECT_EQ(gui->transitionTimeLeft, 0);
  EXPECT_EQ(FreeSlots(), 16);
  // The pending callback is dropped uncalled: a later switch point finds none.
  gui->StartTransition(1, 0.1f, 0.1f, kBlack, nullptr);
  // One step takes the time left from 0.2 to 0.05, past the fade-in time of 0.1, so the switch
  // point falls inside this single update.
  Frame(0.15f);
  EXPECT_FALSE(called);
}

// Once the slots are full, a new finger overwrites slot 0. Lifts carry only a position and are
// matched to the nearest held touch, so the overwritten finger's lift ends someone else's touch.
TEST_F(GUIControlsTest, SeventeenthTouchTakesSlotZeroAndTheFirstFingerIsForgotten) {
  const int button = Add(GUIControlKind_Button, 400, 200);
  // The fingers land at x = 10, 30, ... 310 on y = 10, well below the button, so they fill the
  // slots in order as free touches.
  for (int i = 0; i < 16; ++i) Down(10.0f + 20 * i, 10);
  EXPECT_EQ(FreeSlots(), 0);
  Down(410, 210);
  EXPECT_EQ(gui->touchControl[0], button);
  EXPECT_EQ(gui->touchPosition[0].x, 410);
  EXPECT_TRUE(gui->IsPressed(button));
  // The nearest held touch is the one in slot 0, at this very point, so the button gets its
  // release and slot 0 becomes free.
  Up(410, 210);
  EXPECT_TRUE(gui->IsClicked(button));
  // The first finger's own lift is matched to the nearest touch still held.
  Up(10, 10);
  EXPECT_EQ(gui->touchControl[1], GUIControlManager::kSlotFree);
  EXPECT_EQ(FreeSlots(), 2);
}

// A touch that begins during a block gets no slot. Its later moves and its lift therefore find
// nothing to match, even when the block has ended in between and the finger is over the button.
TEST_F(GUIControlsTest, TouchDuringABlockOrATransitionIsIgnoredForItsWholeLife) {
  for (bool transition : {false, true}) {
    SCOPED_TRACE(transition ? "transition" : "input blocked");
    gui->Init();
    const int button = Add(GUIControlKind_Button, 100, 100);
    if (transition) {
      gui->StartTransition(2, 0.12f, 0.12f, kBlack, nullptr);
    } else {
      gui->inputBlocked = true;
    }
    Down(110, 110);
    EXPECT_EQ(FreeSlots(), 16);
    EXPECT_FALSE(gui->controls[button].pressed);
    if (transition) {
      // Five steps of 0.06 make 0.3 seconds, more than the 0.24 of both fades together, so the
      // transition is over before the finger moves.
      for (int i = 0; i < 5; ++i) Frame(0.06f);
      EXPECT_LE(gui->transitionTimeLeft, 0);
    } else {
      gui->inputBlocked = false;
    }
    Move(112, 110);
    Up(112, 110);
    EXPECT_FALSE(gui->IsClicked(button));
    EXPECT_FALSE(gui->IsPressed(button));
    // A touch after the end is taken.
    Down(110, 110);
    Up(110, 110);
    EXPECT_TRUE(gui->IsClicked(button));
  }
}

// A block suppresses the reports, not the bookkeeping. The finger went down before the block, so
// its release still latches a click, and asking for it while blocked returns false without using
// it up.
TEST_F(GUIControlsTest, ClicksAndHoldsAreNotReportedWhileBlockedOrDuringATransition) {
  const int button = Add(GUIControlKind_Button, 100, 100);
  Down(110, 110);
  gui->inputBlocked = true;
  EXPECT_FALSE(gui->IsPressed(button));
  Up(110, 110);
  EXPECT_FALSE(gui->IsClicked(button));
  // The transition starts before the block is lifted, so the click stays held back without a gap,
  // now for the second reason.
  gui->StartTransition(2, 0.12f, 0.12f, kBlack, nullptr);
  gui->inputBlocked = false;
  EXPECT_FALSE(gui->IsClicked(button));
  for (int i = 0; i < 5; ++i) Frame(0.06f);
  // The latch waited.
  EXPECT_TRUE(gui->IsClicked(button));
}

TEST_F(GUIControlsTest, OverlappingControlsTheGreaterDrawOrderTakesTheTouchTiesTheFirstAdded) {
  struct Case {
    int kindA, orderA, kindB, orderB;
    int expected;  // 0 = A, 1 = B, -1 = a free touch
  } cases[] = {
      {GUIControlKind_Button, 1000, GUIControlKind_Button, 1000, 0},
      {GUIControlKind_Button, 1000, GUIControlKind_Button, 1010, 1},
      {GUIControlKind_Button, 1010, GUIControlKind_Button, 1000, 0},
      {GUIControlKind_Button, 1000, GUIControlKind_Image, 2000, 0},  // an image is never touched
      {GUIControlKind_Slider, 1000, 4, 2000, 0},                     // nor a kind beyond the joystick
      {GUIControlKind_Image, 1000, 5, 1000, -1},
      {GUIControlKind_Joystick, 1000, GUIControlKind_Slider, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kindA << "/" << c.orderA << " " << c.kindB << "/" << c.orderB);
    // A fresh registry per case puts the touch in slot 0 and keeps the previous case's controls
    // out of the hit test.
    gui->Init();
    const int a = Add(c.kindA, 100, 100, 40, 20, c.orderA);
    const int b = Add(c.kindB, 110, 105, 40, 20, c.orderB);
    // The rectangles are 100 to 140 by 100 to 120 and 110 to 150 by 105 to 125. The point (120,
    // 110) lies inside both, so only kind and draw order can decide.
    Down(120, 110);
    const int expected = c.expected == 0 ? a : c.expected == 1 ? b : -1;
    EXPECT_EQ(gui->touchControl[0], expected);
    if (expected >= 0) {
      EXPECT_TRUE(gui->controls[expected].pressed);
    }
  }
}

// Four buttons share one rectangle and differ in draw order, group and mask. Each step removes the
// current winner or changes the active page, and the next usable button by draw order must take
// the touch.
TEST_F(GUIControlsTest, ATouchSkipsHiddenDisabledAndInactiveControls) {
  const int top = Add(GUIControlKind_Button, 100, 100, 40, 20, 2000);
  const int other = Add(GUIControlKind_Button, 100, 100, 40, 20, 3000, 0, 2);  // another sub-page
  // Group -1 with mask 0 makes a control active whatever the group and mask are; it takes part
  // here beside the controls of group 0.
  const int everywhere = Add(GUIControlKind_Button, 100, 100, 40, 20, 1500, -1, 0);
  const int bottom = Add(GUIControlKind_Button, 100, 100, 40, 20, 1000);
  auto taken = [&] {
    // Clears the finger of the previous call, which was not lifted, so that the new touch lands in
    // slot 0 again.
    gui->ResetTouches();
    Down(120, 110);
    return gui->touchControl[0];
  };
  // The button with draw order 3000 loses although it is the highest: its mask 2 shares no bit
  // with the active mask 1.
  EXPECT_EQ(taken(), top);
  gui->SetVisible(top, false);
  EXPECT_EQ(taken(), everywhere);
  gui->SetEnabled(everywhere, false);
  EXPECT_EQ(taken(), bottom);
  // Mask 3 contains the bits 1 and 2, so both sub-pages are active and the button with draw order
  // 3000 wins over the bottom one.
  gui->SetActiveGroup(0, 3);
  EXPECT_EQ(taken(), other);
  // In group 1 the three buttons of group 0 drop out. The one that belongs to all groups is still
  // disabled from above, so the finger becomes a free touch.
  gui->SetActiveGroup(1, 3);
  EXPECT_EQ(taken(), GUIControlManager::kSlotFreeTouch);
}

// The expected edges come from a 40 by 20 control at (100, 100). Scaled by 2 and centred it is 80
// by 40, giving 60 to 140 and 80 to 120. A slider reaches 8 units further above and below, and a
// button with a text 6 further above and 2 below.
TEST_F(GUIControlsTest, TouchRectanglesFollowAlignmentScaleAndKind) {
  struct Case {
    int kind, alignment;
    float scale;
    bool text;
    float left, right, top, bottom;
  } cases[] = {
      {GUIControlKind_Button, 0, 1, false, 100, 140, 120, 100},
      {GUIControlKind_Button, AlignRight, 1, false, 60, 100, 120, 100},
      {GUIControlKind_Button, AlignCenterX | AlignCenterY, 2, false, 60, 140, 120, 80},
      {GUIControlKind_Slider, AlignLeft, 1, false, 100, 140, 128, 92},
      {GUIControlKind_Button, AlignCenterX, 1, true, 80, 120, 126, 98},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.alignment << " " << c.scale);
    gui->Init();
    int index = -1;
    const Math::Vector2 position{100, 100}, size{40, 20};
    vktest::StderrCapture quiet;  // the font is not loaded
    // "OK" is passed in each case, but a text counts only together with a font name, so a null
    // font gives the cases without text.
    gui->AddControlWithSpriteIds(index, 0, 1, c.kind, &position, &size, c.alignment, nullptr, nullptr, "OK",
                                 c.text ? "ofs15" : nullptr, nullptr, 1000);
    quiet.Take();
    gui->SetScale(index, c.scale);
    float left = 0, right = 0, top = 0, bottom = 0;
    ASSERT_TRUE(gui->GetRect(index, left, right, top, bottom));
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(bottom, c.bottom);
    // The hit test is strict at the edges.
    EXPECT_FALSE(gui->HitTest(index, c.left, (c.top + c.bottom) / 2));
    EXPECT_TRUE(gui->HitTest(index, c.left + 0.5f, (c.top + c.bottom) / 2));
  }
  // An image is not a touch target and has no rectangle to report. An index outside the list fails
  // in the same way, so callers must check the result before using the four values.
  const int image = Add(GUIControlKind_Image, 0, 0);
  float l, r, t, b;
  EXPECT_FALSE(gui->GetRect(image, l, r, t, b));
  EXPECT_FALSE(gui->GetRect(99, l, r, t, b));
}

// Tells two states apart: the control's pressed flag is its look and follows the finger in and out
// of the rectangle, while IsPressed reports the hold and lasts until the lift. Only a lift inside
// latches a click, and IsClicked uses it up.
TEST_F(GUIControlsTest, ReleaseInsideClicksOnceReleaseOutsideDoesNot) {
  VirtualScreenScale = {2, 2};  // touches arrive in pixels
  const int button = Add(GUIControlKind_Button, 100, 100);
  // At a scale of 2 the pixel (220, 220) is (110, 110) in virtual units, inside the button's 100
  // to 140 by 100 to 120. The later move to x = 400 is 200, outside it.
  Down(220, 220);
  EXPECT_TRUE(gui->controls[button].pressed);
  Move(400, 220);  // out of the rectangle: the look is released, the hold stays
  EXPECT_FALSE(gui->controls[button].pressed);
  EXPECT_TRUE(gui->IsPressed(button));
  Move(230, 220);  // back in
  EXPECT_TRUE(gui->controls[button].pressed);
  Move(400, 220);
  Up(400, 220);
  EXPECT_FALSE(gui->IsClicked(button));
  EXPECT_FALSE(gui->IsPressed(button));
  EXPECT_EQ(FreeSlots(), 16);

  Down(220, 220);
  Up(222, 222);
  EXPECT_FALSE(gui->controls[button].pressed);
  EXPECT_TRUE(gui->IsClicked(button));
  EXPECT_FALSE(gui->IsClicked(button));
  EXPECT_FALSE(gui->IsClicked(-1));
  EXPECT_FALSE(gui->IsClicked(gui->GetControlCount()));
}

TEST_F(GUIControlsTest, ThePlatformsTouchesReachTheRegistryThroughTheCore) {
  const int button = Add(GUIControlKind_Button, 100, 100);
  AppCore* core = AppCore::GetInstance();
  // One call may carry several fingers. The first takes the button and the second becomes a free
  // touch, so two of the 16 slots are used.
  core->TouchesBegan({{110, 110}, {300, 300}});
  EXPECT_TRUE(gui->IsPressed(button));
  EXPECT_EQ(FreeSlots(), 14);
  // Each event names only the finger that changed. The nearest held touch is found for it: (305,
  // 300) belongs to the free one, (111, 110) to the button's. The cancel at the end takes no
  // positions and clears whatever is still held.
  core->TouchesMoved({{305, 300}});
  core->TouchesEnded({{111, 110}});
  EXPECT_TRUE(gui->IsClicked(button));
  core->TouchesCancelled();
  EXPECT_EQ(FreeSlots(), 16);
}

TEST_F(GUIControlsTest, AClickLatchedWhileHiddenWaitsUntilAGroupChangeOrAReset) {
  const int button = Add(GUIControlKind_Button, 100, 100);
  // Leaves a latched click on a hidden button. The release still counts although the button was
  // hidden and disabled while held, and the two queries show that being hidden alone is enough to
  // hold the report back, without losing the click.
  auto click = [&] {
    Down(110, 110);
    gui->SetVisible(button, false);
    gui->SetEnabled(button, false);
    Up(110, 110);
    EXPECT_FALSE(gui->IsClicked(button));
    gui->SetEnabled(button, true);
    EXPECT_FALSE(gui->IsClicked(button));
  };
  click();
  gui->SetVisible(button, true);
  EXPECT_TRUE(gui->IsClicked(button));

  click();
  gui->ResetState(button);
  gui->SetVisible(button, true);
  EXPECT_FALSE(gui->IsClicked(button));

  click();
  // The button's page is left and entered again, with an update after each change so that the
  // registry sees it. The click from before must not fire on the return.
  gui->SetActiveGroup(2, 1);
  Frame(0.016f);
  gui->SetActiveGroup(0, 1);
  Frame(0.016f);
  gui->SetVisible(button, true);
  EXPECT_FALSE(gui->IsClicked(button));

  // A release in another group than the control's is no click at all.
  Down(110, 110);
  // Only the mask changes here, so another sub-page of the same group counts as elsewhere too.
  // Unlike the case before, no update runs between the two changes.
  gui->SetActiveGroup(0, 2);
  Up(110, 110);
  gui->SetActiveGroup(0, 1);
  EXPECT_FALSE(gui->IsClicked(button));
}

// Usability is checked again at each move, not just when the finger comes down. The slot is freed
// at once, so enabling the button again does not give the finger back to it and its lift clicks
// nothing.
TEST_F(GUIControlsTest, AMoveDropsTheTouchOfAControlThatIsNoLongerUsable) {
  const int button = Add(GUIControlKind_Button, 100, 100);
  Down(110, 110);
  gui->SetEnabled(button, false);
  Move(111, 110);
  EXPECT_EQ(FreeSlots(), 16);
  EXPECT_TRUE(gui->controls[button].pressed);  // the control keeps its flags
  gui->SetEnabled(button, true);
  Up(111, 110);  // matches no touch
  EXPECT_FALSE(gui->IsClicked(button));
}

// A free touch is a tap when it was held for at most 0.15 seconds, the limit included. Time passes
// only through Update, so a touch with no frame in between has a held time of 0. WasTapped clears
// its answer as it gives it.
TEST_F(GUIControlsTest, ShortFreeTouchesAreTapsAndMovementIsReadOnce) {
  struct Case {
    float held;
    bool tap;
  } cases[] = {{0.0f, true}, {0.1f, true}, {0.15f, true}, {0.16f, false}, {1.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    Down(200, 200);
    if (c.held > 0) Frame(c.held);
    Up(200, 200);
    EXPECT_EQ(gui->WasTapped(), c.tap);
    EXPECT_FALSE(gui->WasTapped());
  }
  // A group change while the finger is down: no tap.
  Add(GUIControlKind_Button, 400, 300, 10, 10);
  Down(200, 200);
  gui->SetActiveGroup(5, 1);
  // 0.01 seconds is well within the limit for a tap, so only the group change can be what prevents
  // it.
  Frame(0.01f);
  Up(200, 200);
  EXPECT_FALSE(gui->WasTapped());

  Down(200, 200);
  Move(210, 195);
  Down(50, 50);
  Move(48, 53);
  float dx = 0, dy = 0;
  // The movements of all free touches are added up: (10, -5) from the first finger and (-2, 3)
  // from the second make (8, -2). Reading resets the sum, so one caller per frame should read it.
  gui->GetFreeTouchDelta(dx, dy);
  EXPECT_EQ(dx, 8);
  EXPECT_EQ(dy, -2);
  gui->GetFreeTouchDelta(dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  // Movement not yet read when the finger lifts is dropped.
  Move(220, 195);
  Up(220, 195);
  gui->GetFreeTouchDelta(dx, dy);
  EXPECT_EQ(dx, 0);
}

// Releasing a control's touch does not end it: the finger keeps its slot and goes on as a free
// touch, so the move from (110, 110) to (130, 100) shows up as free movement.
TEST_F(GUIControlsTest, AReleasedControlTouchSteersTheCamera) {
  const int button = Add(GUIControlKind_Button, 100, 100);
  Down(110, 110);
  gui->ReleaseControlTouch(button);
  EXPECT_FALSE(gui->IsPressed(button));
  Move(130, 100);
  float dx = 0, dy = 0;
  gui->GetFreeTouchDelta(dx, dy);
  EXPECT_EQ(dx, 20);
  EXPECT_EQ(dy, -10);
}

TEST_F(GUIControlsTest, JoystickDeadCentreFullLengthAndRecentring) {
  const int stick = Add(GUIControlKind_Joystick, 20, 20, 100, 100);
  // Starts with values other than 0 to show that the query writes zeros for a stick that isn't
  // held, instead of leaving the vector alone.
  Math::Vector2 v{9, 9};
  gui->GetJoystickVector(stick, v);
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 0);
  // The centre is where the finger came down, not the control's position.
  Down(50, 60);
  struct Case {
    float dx, dy, vx, vy;
  } cases[] = {{0, 0, 0, 0}, {20, 0, 0.5f, 0}, {0, -40, 0, -1}, {30, 40, 0.6f, 0.8f}, {-300, 0, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    // Each case is an offset from the point where the finger came down, not from the previous
    // case. Full deflection is 40 units: (20, 0) gives 0.5, and (30, 40) has length 50 and is cut
    // to length 1 in the same direction, (0.6, 0.8).
    Move(50 + c.dx, 60 + c.dy);
    gui->GetJoystickVector(stick, v);
    EXPECT_FLOAT_EQ(v.x, c.vx);
    EXPECT_FLOAT_EQ(v.y, c.vy);
    EXPECT_FLOAT_EQ(gui->controls[stick].handleOffset.x, c.vx * 40);
    EXPECT_FLOAT_EQ(gui->controls[stick].handleOffset.y, c.vy * 40);
    EXPECT_FLOAT_EQ(std::hypot(v.x, v.y), std::fmin(1.0f, std::hypot(c.dx, c.dy) / 40));
  }
  // Lifts where the last case left the finger, at 50 - 300 = -250. The stick stays held that far
  // outside its rectangle and springs back only now.
  Up(-250, 60);
  gui->GetJoystickVector(stick, v);
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(gui->controls[stick].handleOffset.x, 0);
  EXPECT_EQ(gui->controls[stick].handleOffset.y, 0);
  // A hidden joystick gives nothing while held.
  Down(50, 60);
  Move(70, 60);
  gui->SetVisible(stick, false);
  gui->GetJoystickVector(stick, v);
  EXPECT_EQ(v.x, 0);
}

TEST_F(GUIControlsTest, SliderValueIsClampedOnlyByTheFinger) {
  // Track 104 wide, handle 22: 80 units of travel for the range -1 .. 1.
  const int slider = AddWithSprites(GUIControlKind_Slider, 100, 100, {104, 10}, {22, 16});
  EXPECT_EQ(gui->controls[slider].size.x, 104);  // the track's size
  gui->SetSliderValue(slider, 0);
  // The handle's offset runs from 1 at the lower end to 81 at the upper end, so the middle of the
  // range is 1 + 40 = 41. In y the handle is centred on the track: (10 - 16) / 2 = -3.
  EXPECT_FLOAT_EQ(gui->controls[slider].handleOffset.x, 41);
  EXPECT_FLOAT_EQ(gui->controls[slider].handleOffset.y, -3);
  // A value set by code may leave the range, and the handle follows it off the track: 1 + (3 + 1)
  // / 2 * 80 = 161.
  gui->SetSliderValue(slider, 3);  // not clamped
  EXPECT_EQ(gui->GetSliderValue(slider), 3);
  EXPECT_FLOAT_EQ(gui->controls[slider].handleOffset.x, 161);

  gui->SetSliderValue(slider, 0);
  Down(150, 95);  // inside the 8 units of extra reach below the track
  ASSERT_EQ(gui->touchControl[0], slider);
  // The slider follows the finger's movement, not its position: 20 of 80 units of travel are a
  // quarter of the range of 2, so the value rises from 0 to 0.5.
  Move(170, 95);
  gui->UpdateSlider(slider);
  EXPECT_FLOAT_EQ(gui->GetSliderValue(slider), 0.5f);
  EXPECT_FLOAT_EQ(gui->controls[slider].handleOffset.x, 61);
  gui->UpdateSlider(slider);  // the movement was taken
  EXPECT_FLOAT_EQ(gui->GetSliderValue(slider), 0.5f);
  Move(400, 95);
  gui->UpdateSlider(slider);
  EXPECT_FLOAT_EQ(gui->GetSliderValue(slider), 1);
  Move(-400, 95);
  gui->UpdateSlider(slider);
  EXPECT_FLOAT_EQ(gui->GetSliderValue(slider), -1);
  EXPECT_FLOAT_EQ(gui->controls[slider].handleOffset.x, 1);
  // Changing the range leaves the value at -1, now below the minimum. The next movement is added
  // to that: 40 units at 100 / 80 = 1.25 each are 50, which gives 49.
  gui->SetSliderRange(slider, 0, 100);
  Move(-360, 95);
  gui->UpdateSlider(slider);
  EXPECT_FLOAT_EQ(gui->GetSliderValue(slider), 49);  // -1 + 40 units of 1.25
}

// A transition counts down from fade-out plus fade-in time. Its switch point is the one update in
// which the time left reaches the fade-in time; that update returns true, fills in the kind and
// runs the callback.
TEST_F(GUIControlsTest, TransitionSwitchesOnceInTheExpectedUpdate) {
  int calls = 0;
  gui->StartTransition(42, 0.12f, 0.12f, kBlack, [&] { ++calls; });
  EXPECT_FLOAT_EQ(gui->transitionTimeLeft, 0.24f);
  std::vector<int> switches;
  for (int frame = 1; frame <= 8; ++frame) {
    // A value no transition here uses, which shows that Update leaves the argument alone in frames
    // without a switch.
    int kind = -7;
    if (gui->Update(kind, 0.05f)) {
      switches.push_back(frame);
      EXPECT_EQ(kind, 42);
    } else {
      EXPECT_EQ(kind, -7);
    }
  }
  // 0.24 -> 0.19 -> 0.14 -> 0.09: the third frame crosses 0.12.
  EXPECT_EQ(switches, std::vector<int>{3});
  EXPECT_EQ(calls, 1);
  EXPECT_LT(gui->transitionTimeLeft, 0);  // keeps falling while idle

  // A time left landing exactly on the fade-in time is the switch point.
  gui->StartTransition(5, 0.25f, 0.5f, kBlack, [&] { ++calls; });
  // The step and both times are exact in binary, so 0.75 - 0.125 - 0.125 is exactly 0.5 and the
  // comparison meets true equality, without a rounding error to either side.
  int kind = 0;
  EXPECT_FALSE(gui->Update(kind, 0.125f));
  EXPECT_TRUE(gui->Update(kind, 0.125f));
  EXPECT_EQ(calls, 2);
}

TEST_F(GUIControlsTest, TransitionWithoutFadeOutHasNoSwitchAndAReplacedOneDropsItsCallback) {
  int first = 0, second = 0;
  // Without a fade-out the time left starts at the fade-in time, already at the switch point, so
  // no update crosses it. Code that relies on the callback needs a fade-out time above 0.
  gui->StartTransition(1, 0, 0.5f, kBlack, [&] { ++first; });
  for (int i = 0; i < 20; ++i) {
    int kind = 0;
    EXPECT_FALSE(gui->Update(kind, 0.05f));
  }
  EXPECT_EQ(first, 0);

  gui->StartTransition(1, 0.12f, 0.12f, kBlack, [&] { ++first; });
  Frame(0.05f);
  // Replaces the first transition at 0.19 left, before its switch point at 0.12. The countdown
  // starts again at 0.24, and only the new kind and callback are seen.
  gui->StartTransition(2, 0.12f, 0.12f, kBlack, [&] { ++second; });
  int kind = 0, switched = 0;
  for (int i = 0; i < 10; ++i) switched += gui->Update(kind, 0.05f);
  EXPECT_EQ(switched, 1);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(GUIControlsTest, OperationsOnAnIndexOutsideTheListChangeNothing) {
  Add(GUIControlKind_Button, 0, 0);
  float x = 5, y = 6;
  // The list holds one control, so 1 is the first index past its end. GetPosition leaves its
  // arguments as they were for such an index, while GetTouchLocalPosition writes zeros.
  for (int index : {-1, 1, 1000}) {
    gui->GetPosition(index, x, y);
    gui->SetPosition(index, 1, 1);
    gui->SetVisible(index, true);
    gui->SetSliderValue(index, 1);
    gui->ReleaseControlTouch(index);
    EXPECT_FALSE(gui->IsVisible(index));
    EXPECT_FALSE(gui->IsPressed(index));
    EXPECT_FALSE(gui->HitTest(index, 0, 0));
    EXPECT_EQ(gui->GetScale(index), 0);
    Math::Vector2 v{3, 3};
    gui->GetTouchLocalPosition(index, v);
    EXPECT_EQ(v.x, 0);
  }
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(gui->GetControlCount(), 1);
}

TEST_F(GUIControlsTest, TouchLocalPositionIsFromTheLowerLeftCorner) {
  const int button = Add(GUIControlKind_Button, 100, 100, 40, 20, 1000, 0, 1, AlignCenterX | AlignCenterY);
  Math::Vector2 v{7, 7};
  gui->GetTouchLocalPosition(button, v);
  EXPECT_EQ(v.x, 0);
  // Centred on (100, 100), the 40 by 20 button has its lower-left corner at (80, 90), so the touch
  // at (95, 105) is (15, 15) from it. Without a touch the answer is 0.
  Down(95, 105);
  gui->GetTouchLocalPosition(button, v);
  EXPECT_EQ(v.x, 15);
  EXPECT_EQ(v.y, 15);
}

TEST_F(GUIControlsTest, LongTextsAndFontNamesAreCut) {
  const std::string font(40, 'f'), text(300, 't');
  int index = -1;
  vktest::StderrCapture quiet;  // no such font
  gui->AddControlWithSpriteIds(index, 0, 1, GUIControlKind_Image, nullptr, nullptr, 0, nullptr, nullptr, text.c_str(),
                               font.c_str(), nullptr, 0);
  quiet.Take();
  // The control holds its own shortened copies: 31 characters of the font name and 255 of the
  // text. Two font names that differ only after the 31st character would look the same here.
  EXPECT_EQ(std::string(gui->controls[index].font), font.substr(0, 31));
  EXPECT_EQ(std::string(gui->controls[index].text), text.substr(0, 255));
  // A text without a font name is not kept.
  gui->AddControlWithSpriteIds(index, 0, 1, GUIControlKind_Image, nullptr, nullptr, 0, nullptr, nullptr, "x", nullptr,
                               nullptr, 0);
  EXPECT_FALSE(gui->controls[index].hasText);
  EXPECT_STREQ(gui->controls[index].text, "");
}

// Drawing, on a GL context with the sample data's sprites and fonts.
class GUIControlsDrawTest : public ::testing::Test {
 protected:
  // The GL context must exist before the sprites and the font are loaded, since their textures
  // belong to it. Init of the registry and the renderer comes last, so that the test starts with
  // no controls and an empty queue.
  void SetUp() override {
    VKTEST_USE_GAME(0);
    gl_ = std::make_unique<vktest::GlTestContext>("es");
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<vktest::SampleData>(0);
    ASSERT_TRUE(data_->initialised());
    VirtualScreenSize = {480, 320};
    VirtualScreenScale = {1, 1};
    Sprites_Reset();
    for (const char* file : {"sprites_buttons.cfg", "sprites_game_gui.cfg"}) Sprites_AddSpritesFromFile(file);
    FontManager::GetInstance()->AddFont("lith18");
    gui->Init();
    UIRenderer_Init();
  }
  // Runs before the fixture's members are destroyed, so the fonts are removed while the GL context
  // and the sample data still exist.
  void TearDown() override {
    gui->Init();
    FontManager::GetInstance()->RemoveAllFonts();
    UIRenderer_Init();
  }
  // One axis-aligned rectangle from the renderer's queue, with its edges sorted so that a test
  // need not know the order of the corners.
  struct Quad {
    float left, right, bottom, top;
    color::rgba<unsigned char> colour;
    int layer, texture;
  };
  // Every quad queued since the last UIRenderer_Init, in queue order.
  static std::vector<Quad> Queued() {
    std::vector<Quad> quads;
    for (int b = 0; b < UIBatchCount; ++b) {
      for (int q = 0; q < UIBatches[b].quadCount; ++q) {
        // A quad takes 8 floats, x and y for four corners. The first and third corners lie
        // opposite each other, so their minimum and maximum give the edges. The colour is the
        // first corner's, which stands for the quad only when all four are alike.
        const float* p = UIQuadPositions + (UIBatches[b].firstQuad + q) * 8;
        Quad quad{std::fmin(p[0], p[4]), std::fmax(p[0], p[4]), std::fmin(p[1], p[5]), std::fmax(p[1], p[5]),
                  UIQuadColors[(UIBatches[b].firstQuad + q) * 4], UIBatches[b].layer, UIBatches[b].texture};
        quads.push_back(quad);
      }
    }
    return quads;
  }

  GUIControlManager* gui = GUIControlManager::GetInstance();
  // Members are destroyed in reverse order, so the sample data goes first and the GL context after
  // it. Keep this order.
  std::unique_ptr<vktest::GlTestContext> gl_;
  std::unique_ptr<vktest::SampleData> data_;
};

TEST_F(GUIControlsDrawTest, FadeAlphaFollowsTheCosineCurveAndCoversTheScreenAtTheSwitch) {
  const U8 colour[3] = {10, 20, 30};
  gui->StartTransition(3, 0.12f, 0.12f, colour, nullptr);
  constexpr double kPi = 3.14159265358979;
  int highest = 0, frames = 0;
  for (int frame = 0; frame < 9; ++frame) {
    SCOPED_TRACE(frame);
    // Read before drawing, and Update runs only at the end of the loop, so the expected alpha and
    // the drawn one belong to the same moment.
    const float left = gui->transitionTimeLeft;
    UIRenderer_Init();
    gui->RenderTransition();
    const std::vector<Quad> quads = Queued();
    if (!(left > 0)) {
      EXPECT_TRUE(quads.empty());
    } else {
      ++frames;
      // t rises from 0 to 1 during the fade-out and falls back to 0 during the fade-in. With 0.20
      // left, t is 1 - 0.08 / 0.12 = 1/3, the cosine is 0.5 and alpha about 64. In the first frame
      // alpha is 0, yet the quad is still queued.
      const double t = left > 0.12f ? 1 - (left - 0.12f) / 0.12 : left / 0.12;
      const double alpha = (1 - std::cos(kPi * t)) / 2 * 255;
      ASSERT_EQ(quads.size(), 1u);
      EXPECT_NEAR(quads[0].colour.a, alpha, 1);
      EXPECT_EQ(quads[0].colour.r, 10);
      EXPECT_EQ(quads[0].colour.g, 20);
      EXPECT_EQ(quads[0].colour.b, 30);
      EXPECT_EQ(quads[0].layer, 9999);
      EXPECT_EQ(quads[0].left, 0);
      EXPECT_EQ(quads[0].bottom, 0);
      EXPECT_EQ(quads[0].right, 480);
      EXPECT_EQ(quads[0].top, 320);
      highest = std::max(highest, static_cast<int>(quads[0].colour.a));
    }
    int kind = 0;
    gui->Update(kind, 0.04f);
  }
  // 0.24, 0.20, 0.16, 0.12 (the switch point, fully covered), 0.08, 0.04
  // and what float steps leave of it.
  EXPECT_GE(frames, 6);
  EXPECT_GE(highest, 254);
}

TEST_F(GUIControlsDrawTest, ButtonLooksTextsAndTheDisabledButtonsLatch) {
  Math::Vector2 spriteSize;
  Sprites_GetSpriteSize("button_small_01", &spriteSize);
  ASSERT_GT(spriteSize.x, 0);
  int button = -1;
  const Math::Vector2 position{200, 100}, textOffset{0, 9};
  gui->AddControl(button, 0, 1, GUIControlKind_Button, &position, nullptr, AlignCenterX, "button_small_01",
                  "button_close", "OK", "lith18", &textOffset, 1000);
  EXPECT_EQ(gui->controls[button].size.x, spriteSize.x);  // auto-sized from the sprite
  EXPECT_EQ(gui->controls[button].textScale, 1);

  // Emptying the queue first makes the result hold just this one rendering; without it the quads
  // of earlier calls would still be in front.
  auto drawn = [&] {
    UIRenderer_Init();
    gui->Render();
    return Queued();
  };
  std::vector<Quad> quads = drawn();
  ASSERT_EQ(quads.size(), 3u);  // the sprite, then "O" and "K"
  EXPECT_EQ(quads[0].layer, 1000);
  EXPECT_FLOAT_EQ(quads[0].left, 200 - spriteSize.x / 2);  // centred in x, y the lower edge
  EXPECT_FLOAT_EQ(quads[0].bottom, 100);
  EXPECT_EQ(quads[1].layer, 1001);
  EXPECT_EQ(quads[1].colour.g, 255);

  gui->OnTouchesBegan(Points{{200, 110}});
  quads = drawn();
  Math::Vector2 pressedSize;
  Sprites_GetSpriteSize("button_close", &pressedSize);
  // While pressed, the second sprite is drawn at its own width, not stretched to the size of the
  // first.
  EXPECT_FLOAT_EQ(quads[0].right - quads[0].left, pressedSize.x);
  EXPECT_EQ(quads[1].colour.r, 255);  // the pressed text colour
  EXPECT_EQ(quads[1].colour.g, 64);

  gui->OnTouchesEnded(Points{{200, 110}});
  gui->SetEnabled(button, false);
  // Called for its effect, not its result: rendering a disabled button drops its latched click.
  // Disabling alone keeps the latch, so without a rendering in between the click would be reported
  // once the button is enabled again.
  drawn();
  gui->SetEnabled(button, true);
  EXPECT_FALSE(gui->IsClicked(button));  // a drawing of the disabled button dropped the latch

  // A long text is shrunk to 0.8 of the sprite's width and raised.
  const std::string wide(40, 'W');
  gui->SetText(button, wide.c_str());
  Math::Vector2 textSize;
  FontManager::GetInstance()->GetTextSize(wide.c_str(), "lith18", textSize);
  // The text is scaled so that its width becomes 0.8 of the sprite's: a text 400 wide on a sprite
  // 100 wide would get 80 / 400 = 0.2. The shift up is 0.38 of the height lost by shrinking, which
  // keeps the small text from sitting too low.
  const float scale = 0.8f * spriteSize.x / textSize.x;
  EXPECT_FLOAT_EQ(gui->GetTextScale(button), scale);
  EXPECT_FLOAT_EQ(gui->controls[button].textFitShift.y, (textSize.y - textSize.y * scale) * 0.38f);
  // Hidden or in another group, nothing is drawn; kinds beyond the joystick never are.
  gui->SetVisible(button, false);
  EXPECT_TRUE(drawn().empty());
  gui->SetVisible(button, true);
  gui->SetActiveGroup(1, 1);
  EXPECT_TRUE(drawn().empty());
  gui->SetActiveGroup(0, 1);
  int odd = -1;
  // Group -1 and mask 0 make this control active everywhere, and it has both a sprite and a text,
  // so only its kind can keep it from being drawn.
  gui->AddControl(odd, -1, 0, 4, &position, nullptr, 0, "button_small_01", nullptr, "OK", "lith18", nullptr, 0);
  gui->SetVisible(button, false);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(GUIControlsDrawTest, ATextIsCutAtItsLastLineBreak) {
  int label = -1;
  const Math::Vector2 position{100, 200};
  gui->AddControl(label, 0, 1, GUIControlKind_Image, &position, nullptr, 0, nullptr, nullptr, "A\nB\nC", "lith18",
                  nullptr, 1000);
  UIRenderer_Init();
  gui->Render();
  std::vector<Quad> cut = Queued();
  // The same as the two parts drawn 15 units apart.
  UIRenderer_Init();
  // The layer is the label's draw order plus 1, where a control's text goes. The part after the
  // last break starts 15 units lower, at 200 - 15 = 185, while the earlier break stays inside the
  // first part.
  FontManager::GetInstance()->PrintText(100, 200, 1, {255, 255, 255, 255}, "A\nB", 0, "lith18", 1001);
  FontManager::GetInstance()->PrintText(100, 185, 1, {255, 255, 255, 255}, "C", 0, "lith18", 1001);
  std::vector<Quad> expected = Queued();
  ASSERT_EQ(cut.size(), 3u);
  ASSERT_EQ(expected.size(), 3u);
  for (std::size_t i = 0; i < cut.size(); ++i) {
    EXPECT_EQ(cut[i].left, expected[i].left);
    EXPECT_EQ(cut[i].bottom, expected[i].bottom);
  }
}

TEST_F(GUIControlsDrawTest, SliderAndJoystickDrawTheirSecondSpriteAtTheHandle) {
  int slider = -1, stick = -1;
  const Math::Vector2 position{100, 100};
  gui->AddControl(slider, 0, 1, GUIControlKind_Slider, &position, nullptr, AlignLeft, "button_small_01",
                  "button_close", "ignored", "lith18", nullptr, 1000);
  gui->AddControl(stick, 0, 1, GUIControlKind_Joystick, &position, nullptr, AlignLeft, "button_small_01",
                  "button_close", nullptr, nullptr, nullptr, 1200);
  gui->SetSliderValue(slider, 0.5f);
  // Set directly, without a touch, so that the drawing is tested apart from the joystick's input:
  // the second sprite must appear at (100 + 10, 100 + 20).
  gui->controls[stick].handleOffset = {10, 20};
  UIRenderer_Init();
  gui->Render();
  const std::vector<Quad> quads = Queued();
  // Two sprites per control in draw order: the slider's track and handle, then the joystick's
  // pair. The slider's handle goes one layer above its track, while the joystick's second sprite
  // shares the layer of the first and relies on the queue order.
  ASSERT_EQ(quads.size(), 4u);  // no text
  const Math::Vector2 offset = gui->controls[slider].handleOffset;
  EXPECT_EQ(quads[1].layer, 1001);
  EXPECT_FLOAT_EQ(quads[1].left, 100 + offset.x);
  EXPECT_EQ(quads[3].layer, 1200);
  EXPECT_FLOAT_EQ(quads[3].left, 110);
  EXPECT_FLOAT_EQ(quads[3].bottom, 120);
}

}  // namespace
