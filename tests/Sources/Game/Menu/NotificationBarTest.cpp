// The notification bar: what the queue keeps of repeated and surplus
// pushes, how long each text shows, where the bar hangs over time, and the
// cloud icons' fades.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Game/Menu/Menu.h"
#include "Utils/LoadingViewManager.h"
#include "MenuFixture.h"

namespace {

class NotificationBarTest : public vktest::MenuDrawFixture {
 protected:
  void SetUp() override {
    MenuDrawFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Drain();
  }
  void TearDown() override {
    Drain();
    MenuDrawFixture::TearDown();
  }
  // Shows out whatever an earlier test left queued, and fades out the cloud
  // icons of a cloud save or load an earlier game frame began.
  void Drain() {
    g_frameTime = 100;
    for (int i = 0; i < 80; ++i) menu->RenderNotificationBar();
    LoadingViewManager::GetInstance()->HideCloudIndicators();
    for (int i = 0; i < 4; ++i) menu->RenderCloudIcons();
    UIRenderer_Init();
  }
  struct Shown {
    bool bar = false;
    float top = 0;  // of the bar
    int glyphs = 0;
  };
  Shown Frame(float dt) {
    g_frameTime = dt;
    UIRenderer_Init();
    menu->RenderNotificationBar();
    Shown s;
    const std::vector<Quad> bar = Queued(10000);
    if (!bar.empty()) {
      s.bar = true;
      s.top = bar[0].top;
      EXPECT_EQ(bar.size(), 2u);
    }
    s.glyphs = static_cast<int>(Queued(10010).size());
    return s;
  }
  // The glyph counts of the texts shown one after the other (the font
  // leaves out glyphs above the screen), with the number of frames each
  // was on show, at 0.4 s a frame.
  std::vector<std::pair<int, int>> Showings(int frames) {
    std::vector<std::pair<int, int>> seen;
    bool before = false;
    for (int i = 0; i < frames; ++i) {
      const Shown s = Frame(0.4f);
      if (s.bar && !before) seen.push_back({s.glyphs, 0});
      if (s.bar) {
        seen.back().first = std::max(seen.back().first, s.glyphs);
        ++seen.back().second;
      }
      before = s.bar;
    }
    return seen;
  }

  Menu* menu = Menu::GetInstance();
};

TEST_F(NotificationBarTest, ARepeatWhileWaitingIsQueuedOnceEachShowsFourPointEightSeconds) {
  for (const char* text : {"one", "one", "three", "one"}) menu->PushNotification(text);
  // Frames at a timer of 6, 5.5, ... 0: 13 frames of 0.4 s, then one frame
  // in which the next text takes the bar.
  const std::vector<std::pair<int, int>> seen = Showings(60);
  const std::vector<std::pair<int, int>> expected{{3, 13}, {5, 13}, {3, 13}};
  EXPECT_EQ(seen, expected);
}

TEST_F(NotificationBarTest, TheTextOnShowIsShownAgainWhenNothingWaits) {
  menu->PushNotification("again");
  EXPECT_TRUE(Frame(0.4f).bar == false);  // the frame that takes it from the queue
  EXPECT_TRUE(Frame(0.4f).bar);
  menu->PushNotification("again");
  menu->PushNotification("again");  // a repeat of the newest waiting text
  const std::vector<std::pair<int, int>> seen = Showings(60);
  const std::vector<std::pair<int, int>> expected{{5, 12}, {5, 13}};
  EXPECT_EQ(seen, expected);
}

TEST_F(NotificationBarTest, TheThirtyThirdWaitingTextIsLost) {
  for (int i = 1; i <= 33; ++i) menu->PushNotification(std::string(static_cast<std::size_t>(i), 'x').c_str());
  std::vector<int> lengths;
  for (const auto& [glyphs, frames] : Showings(33 * 14)) lengths.push_back(glyphs);
  ASSERT_EQ(lengths.size(), 32u);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(lengths[static_cast<std::size_t>(i)], i + 1);
  // Room again once one has left the queue.
  menu->PushNotification("last");
  EXPECT_EQ(Showings(20).size(), 1u);
}

TEST_F(NotificationBarTest, TheBarSlidesDownFromAboveTheTopStaysAndGoesUp) {
  menu->PushNotification("Offline");
  EXPECT_FALSE(Frame(0.4f).bar);
  // The timer from 6 down to 0 by 0.5 a frame: the bar's top edge.
  const float H = 320;
  const float tops[] = {H + 32, H + 16, H, H, H, H, H, H, H, H, H, H + 16, H + 32};
  for (std::size_t i = 0; i < std::size(tops); ++i) {
    SCOPED_TRACE(i);
    g_frameTime = 0.4f;
    UIRenderer_Init();
    menu->RenderNotificationBar();
    const std::vector<Quad> bar = Queued(10000);
    ASSERT_EQ(bar.size(), 2u);
    Math::Vector2 size;
    Sprites_GetSpriteSize("notification_bar", &size);
    // The two halves hang from the top, meeting at the centre line; the
    // right one is the left one mirrored.
    EXPECT_NEAR(bar[0].top, tops[i], 1e-3);
    EXPECT_NEAR(bar[0].bottom, tops[i] - size.y, 1e-3);
    EXPECT_EQ(bar[0].right, 240);
    EXPECT_EQ(bar[1].left, 240);
    EXPECT_EQ(bar[1].top, bar[0].top);
    EXPECT_EQ(bar[0].u0 < bar[0].u1, bar[1].u0 > bar[1].u1);
    EXPECT_EQ(bar[0].colour.a, 128);
    if (tops[i] == H) {
      EXPECT_FALSE(Queued(10010).empty());  // the text is on screen
    }
  }
  EXPECT_FALSE(Frame(0.4f).bar);
}

TEST_F(NotificationBarTest, CloudIconReachesFullOpacityAfterAThirdAndFadesOutOverFourTenths) {
  menu->cloudSaveActive = true;
  std::vector<int> alphas;
  for (int i = 0; i < 5; ++i) {
    g_frameTime = 0.04f;  // 0.1 of alpha a frame
    UIRenderer_Init();
    menu->RenderCloudIcons();
    const std::vector<Quad> icons = Queued(10000);
    alphas.push_back(icons.empty() ? -1 : icons[0].colour.a);
  }
  // The first frame turns the target; 0.12 s of fading later it is at 180
  // (less what the float steps lose).
  const int expected[] = {-1, 60, 120, 180, 180};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(alphas[static_cast<std::size_t>(i)], expected[i], 1) << i;
  EXPECT_EQ(alphas[4], 180);
  for (int i = 0; i < 10; ++i) menu->RenderCloudIcons();
  menu->cloudSaveActive = false;
  int frames = 0;
  for (; frames < 20; ++frames) {
    UIRenderer_Init();
    menu->RenderCloudIcons();
    if (Queued(10000).empty()) break;
  }
  // One frame turns the target, then ten frames of 0.04 s.
  EXPECT_GE(frames, 10);
  EXPECT_LE(frames, 11);
  // The load icon takes the same place.
  menu->cloudLoadActive = true;
  for (int i = 0; i < 4; ++i) menu->RenderCloudIcons();
  UIRenderer_Init();
  menu->RenderCloudIcons();
  const std::vector<Quad> icons = Queued(10000);
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ((icons[0].left + icons[0].right) / 2, 24);
  EXPECT_EQ((icons[0].bottom + icons[0].top) / 2, 320 - 16);
  menu->cloudLoadActive = false;
  for (int i = 0; i < 40; ++i) menu->RenderCloudIcons();
}

}  // namespace

// The health bar (and the loading bar): centred on x, the fill as long as
// the health over 100 of its 124 units, the frame 4 units around it.
TEST_F(NotificationBarTest, HealthBarFillsByTheHealthAndItsFrameSitsAroundIt) {
  Math::Vector2 fillSize, frameSize;
  Sprites_GetSpriteSize("game_health_bar_progress", &fillSize);
  Sprites_GetSpriteSize("game_health_bar_overlay", &frameSize);
  ASSERT_EQ(fillSize.x, 1) << "the fill is stretched to the bar's length";
  const color::rgba<unsigned char> red{255, 0, 0, 255};
  struct Case {
    float health, scale, width;
  };
  for (const Case& c : {Case{-5, 1, 0}, Case{0, 1, 0}, Case{50, 1, 62}, Case{100, 1, 124}, Case{250, 1, 124},
                        Case{50, 2, 124}}) {
    SCOPED_TRACE(testing::Message() << c.health << " at scale " << c.scale);
    UIRenderer_Init();
    menu->DrawHealthBar(240, 5, c.health, &red, c.scale);
    const std::vector<Quad> fill = Queued(1000), frame = Queued(1010);
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_NEAR(frame[0].left, 240 - 66 * c.scale, 1e-3);
    EXPECT_NEAR(frame[0].bottom, 5 - 4 * c.scale, 1e-3);
    EXPECT_NEAR(frame[0].right - frame[0].left, frameSize.x * c.scale, 1e-3);
    if (c.width == 0) {
      EXPECT_TRUE(fill.empty() || fill[0].right == fill[0].left);
      continue;
    }
    ASSERT_EQ(fill.size(), 1u);
    EXPECT_NEAR(fill[0].left, 240 - 62 * c.scale, 1e-3);
    EXPECT_NEAR(fill[0].right - fill[0].left, c.width, 1e-3);
    EXPECT_NEAR(fill[0].bottom, 5, 1e-3);
    EXPECT_NEAR(fill[0].top - fill[0].bottom, 3.5f * c.scale * fillSize.y, 1e-3);
    EXPECT_EQ(fill[0].colour.r, 255);
    EXPECT_EQ(fill[0].colour.g, 0);
  }
}
