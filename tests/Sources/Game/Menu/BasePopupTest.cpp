// The popup base: what opening and closing save, give back and call, and
// the panel and title it draws.
#include "Game/Menu/BasePopup.h"

#include <gtest/gtest.h>

#include <string>

#include "Game/GUIControls.h"
#include "Game/Menu/BalanceBar.h"
#include "MenuFixture.h"

namespace {

// Checks a popup's opening and closing through a subclass that counts its show and hide hooks,
// then the colour ramp of the balance counter, then the quads a popup queues. The first test works
// on the shared control manager, so it sets the active group itself before the steps that depend
// on it and leaves group 0 with mask 1 at the end. The drawing test reads the queued quads back by
// layer, the panel on the popup's own layer and the title one above.
class CountingPopup : public BasePopup {
 public:
  CountingPopup() : BasePopup(2200, 1.5f) {}
  void OnUpdate(float) override {}
  void OnShow() override { ++shows; }
  void OnHide() override { ++hides; }
  int shows = 0, hides = 0;
};

TEST(BasePopupTest, ShowAndHideSaveAndGiveBackTheGroupOnce) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  CountingPopup popup;
  EXPECT_FALSE(popup.shown);
  EXPECT_EQ(popup.layer, 2200);
  EXPECT_EQ(popup.fontName, "ofs15");

  // Closing a closed popup restores nothing and calls nothing.
  controls->SetActiveGroup(3, 6);
  popup.Hide();
  EXPECT_EQ(popup.hides, 0);
  EXPECT_EQ(controls->activeGroup, 3);

  popup.Show();
  EXPECT_TRUE(popup.shown);
  EXPECT_EQ(popup.shows, 1);
  // The popup's own processing moves the group; showing again saves nothing.
  controls->SetActiveGroup(8, 0x200000);
  popup.Show();
  EXPECT_EQ(popup.shows, 1);
  // Group 8 was active at the second Show. Had it saved again, this would read 8 and closing would
  // return to the wrong group.
  EXPECT_EQ(popup.savedGroup, 3);
  controls->SetActiveGroup(9, 1);

  popup.Hide();
  EXPECT_FALSE(popup.shown);
  EXPECT_EQ(popup.hides, 1);
  EXPECT_EQ(controls->activeGroup, 3);
  EXPECT_EQ(controls->activeMask, 6);
  controls->SetActiveGroup(0, 1);
}

TEST(BalanceBarTest, CounterColourRunsFromWhiteToGreenAndToBlue) {
  // Channels are cut down, not rounded: at 0.5 green is (255 + 242) / 2 = 248.5 and gives 248, and
  // at -0.5 red is 127.5 and gives 127.
  struct Case {
    float factor;
    int r, g, b;
  } cases[] = {{0, 255, 255, 255},   {1, 105, 242, 14},  {-1, 0, 0, 255},
               {0.5f, 180, 248, 134}, {-0.5f, 127, 127, 255}, {0.001f, 254, 254, 254}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    const color::rgba<unsigned char> colour = BalanceBar::GetCounterColor(c.factor);
    EXPECT_EQ(colour.r, c.r);
    EXPECT_EQ(colour.g, c.g);
    EXPECT_EQ(colour.b, c.b);
    EXPECT_EQ(colour.a, 255);
  }
}

class BasePopupDrawTest : public vktest::MenuDrawFixture {};

TEST_F(BasePopupDrawTest, PanelIsOneCornerMirroredAroundTheCentreWithTheTitleAbove) {
  CountingPopup popup;
  popup.SetTitle("Paused");
  popup.Render();  // closed: nothing
  EXPECT_EQ(UIBatchCount, 0);

  popup.Show();
  popup.Render();
  Math::Vector2 corner;
  Sprites_GetSpriteSize("base_popup_background", &corner);
  ASSERT_GT(corner.x, 0);
  // The sprite covers a quarter of the panel and is drawn at the scale of 1.5 given to the
  // constructor.
  const float w = corner.x * 1.5f, h = corner.y * 1.5f;
  const std::vector<Quad> panel = Queued(2200);
  ASSERT_EQ(panel.size(), 4u);
  struct Expected {
    float left, bottom;
    bool mirroredX;
  } quarters[] = {{240 - w, 160, false}, {240 - w, 160 - h, false}, {240, 160, true}, {240, 160 - h, true}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(panel[i].left, quarters[i].left);
    EXPECT_FLOAT_EQ(panel[i].bottom, quarters[i].bottom);
    EXPECT_FLOAT_EQ(panel[i].right - panel[i].left, w);
    EXPECT_FLOAT_EQ(panel[i].top - panel[i].bottom, h);
    // Mirroring swaps the u coordinates, so u0 exceeds u1 on the right half.
    EXPECT_EQ(panel[i].u0 > panel[i].u1, quarters[i].mirroredX);
    EXPECT_EQ(panel[i].colour.a, 255);
    EXPECT_EQ(panel[i].colour.b, 255);
  }

  // The title: yellow, one layer up, centred on the screen's middle 60 units
  // above its centre, as the font places a centred text at that point.
  const std::vector<Quad> title = Queued(2201);
  // One quad for each letter of "Paused".
  ASSERT_EQ(title.size(), 6u);
  // Empties the queue, so that Queued() below returns the reference text alone.
  UIRenderer_Init();
  FontManager::GetInstance()->PrintText(240, 220, 1.1f, {255, 224, 32, 255}, "Paused", 2, "ofs15", 2201);
  const std::vector<Quad> expected = Queued();
  ASSERT_EQ(expected.size(), 6u);
  for (std::size_t i = 0; i < title.size(); ++i) {
    EXPECT_FLOAT_EQ(title[i].left, expected[i].left);
    EXPECT_FLOAT_EQ(title[i].bottom, expected[i].bottom);
  }
  EXPECT_EQ(title[0].colour.r, 255);
  EXPECT_EQ(title[0].colour.g, 224);
  EXPECT_EQ(title[0].colour.b, 32);
  EXPECT_NEAR((title.front().left + title.back().right) / 2, 240, 2);

  popup.Hide();
  UIRenderer_Init();
  popup.Render();
  EXPECT_EQ(UIBatchCount, 0);
}

}  // namespace
