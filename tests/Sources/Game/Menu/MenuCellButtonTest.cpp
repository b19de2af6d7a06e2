// The menu cells: what a tap does to their selection and look in each
// game, the view gate, and the layers of their drawing.
#include "Game/Menu/MenuCellButton.h"

#include <gtest/gtest.h>

#include "ScreenObjectFixture.h"

namespace {

class CountingListener : public ISelectButtonEventListener {
 public:
  void OnSelectButtonClicked(SelectButton* button, bool value) override {
    ++calls;
    last = button;
    allTrue = allTrue && value;
  }
  int calls = 0;
  SelectButton* last = nullptr;
  bool allTrue = true;
};

class MenuCellButtonTest : public vktest::ScreenObjectFixture {
 protected:
  SelectButton* Cell() {
    auto* cell = new SelectButton("picture_on", "picture_off", 1, 4);
    cell->position = {100, 100};
    cell->scale = {1, 1};
    cells_.emplace_back(cell);
    return cell;
  }
  std::vector<std::unique_ptr<SelectButton>> cells_;

 public:
  // One tap in one frame on a fresh cell for each of the game's cases.
  void RunTapCasesOf(int game);
};

class SecondGameCellTest : public MenuCellButtonTest {
 protected:
  int GameNumber() const override { return 1; }
};

enum { Locked = 0, Inactive = 2, Active = 3 };

TEST_F(MenuCellButtonTest, FirstGameTapSelectsWhateverTheLookAndAlwaysTellsTheListener) { RunTapCasesOf(0); }
TEST_F(SecondGameCellTest, SecondGameTapSelectsOnlyActiveCellsAndAlwaysTellsTheListener) { RunTapCasesOf(1); }

void MenuCellButtonTest::RunTapCasesOf(int game) {
  struct Case {
    int game, look;
    bool sticky, selected;
    bool selectedAfter;
    int lookAfter;
  } cases[] = {
      // First game: the look never matters.
      {0, Active, false, false, true, Active},
      {0, Active, false, true, false, Active},
      {0, Active, true, true, true, Active},
      {0, Locked, false, false, true, Locked},
      {0, Inactive, false, false, true, Inactive},
      // Second game: only an active cell is selected; an inactive one wakes.
      {1, Active, false, false, true, Active},
      {1, Inactive, false, false, false, Active},
      {1, Locked, false, false, false, Locked},
      {1, Active, false, true, false, Active},
      {1, Inactive, false, true, false, Active},
      {1, Active, true, true, true, Active},
  };
  controls->SetActiveGroup(1, 4);
  for (const Case& c : cases) {
    if (c.game != game) continue;
    SCOPED_TRACE(testing::Message() << "game " << c.game << " look " << c.look << " sticky " << c.sticky
                                    << " selected " << c.selected);
    SelectButton* cell = Cell();
    EXPECT_EQ(cell->layer, 1000);
    EXPECT_TRUE(cell->shown);
    CountingListener listener;
    cell->listener = &listener;
    cell->look = c.look;
    cell->sticky = c.sticky;
    cell->selected = c.selected;
    Tap(cell->controlId);
    cell->OnUpdate(0.016f);
    EXPECT_EQ(cell->selected, c.selectedAfter);
    EXPECT_EQ(cell->look, c.lookAfter);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.last, cell);
    EXPECT_TRUE(listener.allTrue);
    cell->OnUpdate(0.016f);  // the tap is used up
    EXPECT_EQ(listener.calls, 1);
    cell->position = {-10000, -10000};  // out of the way of the next cell
    controls->SetPosition(cell->controlId, -10000, -10000);
  }
}

TEST_F(SecondGameCellTest, SecondGameWakesAnInactiveCellBeforeSelectingIt) {
  controls->SetActiveGroup(1, 4);
  SelectButton* cell = Cell();
  cell->SetActive(false);
  EXPECT_EQ(cell->look, 2);
  cell->SetSelected(false);  // any request wakes it, and selects nothing
  EXPECT_EQ(cell->look, 3);
  EXPECT_FALSE(cell->selected);
  cell->SetSelected(true);
  EXPECT_TRUE(cell->selected);
  cell->SetLocked(true);  // locking deselects in the second game
  EXPECT_EQ(cell->look, 0);
  EXPECT_FALSE(cell->selected);
  cell->SetSelected(true);  // nor can a locked cell be selected
  EXPECT_FALSE(cell->selected);
}

TEST_F(MenuCellButtonTest, FirstGameSelectsLockedCellsAndKeepsTheSelectionThroughLocking) {
  SelectButton* cell = Cell();
  cell->SetLocked(true);
  cell->SetSelected(true);
  EXPECT_TRUE(cell->selected);
  cell->SetLocked(false);
  cell->SetLocked(true);
  EXPECT_TRUE(cell->selected);
  cell->SetActive(false);
  EXPECT_EQ(cell->look, 2);
  cell->SetSelected(false);
  EXPECT_EQ(cell->look, 2);  // no waking in the first game
}

TEST_F(MenuCellButtonTest, CellOutsideTheActiveGroupDrawsNothingAndKeepsItsTap) {
  SelectButton* cell = Cell();
  CountingListener listener;
  cell->listener = &listener;
  controls->SetActiveGroup(1, 4);
  Tap(cell->controlId);
  controls->SetActiveGroup(2, 4);
  cell->OnUpdate(0.016f);
  cell->Render();
  EXPECT_EQ(listener.calls, 0);
  EXPECT_EQ(UIBatchCount, 0);
  // A cell on the screen is drawn on any step of its group (the steps
  // slide past each other), but takes taps on its own step only.
  controls->SetActiveGroup(1, 8);
  cell->Render();
  EXPECT_FALSE(Queued(1000).empty());
  Tap(cell->controlId);
  cell->OnUpdate(0.016f);
  EXPECT_EQ(listener.calls, 0);
}

TEST_F(MenuCellButtonTest, CellOffTheScreenDrawsNothingAndTakesItsTouchAreaAlong) {
  controls->SetActiveGroup(1, 4);
  SelectButton* cell = Cell();
  // Parked as the pages park a cell they do not show, and just beside
  // the screen's right edge.
  for (const Math::Vector2 at : {Math::Vector2{-10000, -10000}, Math::Vector2{VirtualScreenSize.x + 1, 100}}) {
    UIRenderer_Init();
    cell->position = at;
    cell->Render();
    EXPECT_EQ(UIBatchCount, 0) << at.x;
    float x = 0, y = 0;
    controls->GetPosition(cell->controlId, x, y);
    EXPECT_EQ(x, -10000);
  }
  // Partly on the screen at the left edge: drawn.
  cell->position = {-cell->cellSize.x / 2, 100};
  cell->Render();
  EXPECT_FALSE(Queued(1000).empty());
}

TEST_F(MenuCellButtonTest, LockedCellIsHalfTransparentWithTheLockCentredAndTheSelectorCanSitUnderThePicture) {
  controls->SetActiveGroup(1, 4);
  SelectButton* cell = Cell();
  cell->activePicture = cell->inactivePicture = "menu_shop_relocates";
  cell->SetLocked(true);
  cell->scale = {2, 3};
  cell->Render();
  const std::vector<Quad> background = Queued(1000), picture = Queued(1010), lock = Queued(1030);
  ASSERT_EQ(background.size(), 1u);
  ASSERT_EQ(picture.size(), 1u);
  ASSERT_EQ(lock.size(), 1u);
  EXPECT_EQ(background[0].colour.a, 128);
  EXPECT_EQ(picture[0].colour.a, 128);
  EXPECT_EQ(lock[0].colour.a, 255);
  // Centred on half the cell's width by x scale and half its height by y scale.
  EXPECT_FLOAT_EQ((lock[0].left + lock[0].right) / 2, 100 + 0.5f * cell->cellSize.x * 2);
  EXPECT_FLOAT_EQ((lock[0].bottom + lock[0].top) / 2, 100 + 0.5f * cell->cellSize.y * 3);
  // The touch area follows the cell.
  float x = 0, y = 0;
  controls->GetPosition(cell->controlId, x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(controls->GetScale(cell->controlId), 2);

  UIRenderer_Init();
  cell->SetLocked(false);
  cell->selected = true;
  cell->selectorOnTop = false;
  cell->tint = {10, 20, 30, 255};
  g_gameTime = 1.0f / 3;  // sin(pi / 2): the pulse at its brightest
  cell->Render();
  const std::vector<Quad> under = Queued(1010), over = Queued(1020), back = Queued(1000);
  ASSERT_EQ(under.size(), 1u);
  ASSERT_EQ(over.size(), 1u);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_GE(under[0].colour.a, 254);  // the selector at the top of its pulse
  EXPECT_EQ(back[0].colour.r, 10);
  EXPECT_TRUE(Queued(1030).empty());
}

}  // namespace
