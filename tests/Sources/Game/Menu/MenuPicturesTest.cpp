// Whole menu frames with the options screen, the credit shop and the daily
// reward popup, read back from the GL target. VK_MENU_PICTURES names a
// folder to keep them in as PPM files for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Game/Menu/BalanceBar.h"
#include "Game/Menu/CreditShop.h"
#include "Game/Menu/DailyRewardPopup.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/OptionsScreen.h"
#include "Game/Render.h"
#include "ScreenObjectFixture.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;

class MenuPicturesTest : public vktest::ScreenObjectFixture {
 protected:
  void SetUp() override {
    vktest::ScreenObjectFixture::SetUp();
    pipeline = RenderPipeline::GetInstance();
    pipeline->Initialize();
    target = std::make_unique<vktest::OffscreenTarget>(kWidth, kHeight);
    ASSERT_TRUE(target->complete());
    pipeline->targetFramebuffer = target->framebuffer();
    g_frameTime = 0;
  }
  void TearDown() override {
    Menu::GetInstance()->renderableObjects.clear();
    SetStage(kGameStageMenuMain);
    target.reset();
    vktest::ScreenObjectFixture::TearDown();
  }
  // One menu frame with the objects listed; its pixels, rows bottom first.
  std::vector<std::uint8_t> Frame(const std::vector<RenderableObject*>& objects, const char* name) {
    Menu::GetInstance()->renderableObjects = objects;
    for (int i = 0; i < 2; ++i) {  // the first frame makes the GUI matrix
      glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer());
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      pipeline->Render();
    }
    std::vector<std::uint8_t> pixels = target->Read();
    if (const char* folder = std::getenv("VK_MENU_PICTURES")) {
      std::ofstream out(std::string(folder) + "/" + name + ".ppm", std::ios::binary);
      out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
      for (int y = kHeight - 1; y >= 0; --y)
        for (int x = 0; x < kWidth; ++x) out.write(reinterpret_cast<const char*>(&pixels[(y * kWidth + x) * 4]), 3);
    }
    return pixels;
  }
  static int Brightness(const std::vector<std::uint8_t>& p, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
    return p[at] + p[at + 1] + p[at + 2];
  }
  static bool Same(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
    return a[at] == b[at] && a[at + 1] == b[at + 1] && a[at + 2] == b[at + 2];
  }
  // The menu draws its stage's screen behind the objects: the options and
  // the shop stages leave that to their objects.
  static void SetStage(GameStage stage) { Game::GetInstance()->currentStage = Game::GetInstance()->nextStage = stage; }
  RenderPipeline* pipeline = nullptr;
  std::unique_ptr<vktest::OffscreenTarget> target;
};

TEST_F(MenuPicturesTest, OptionsScreenCreditShopAndDailyRewardDrawTheirParts) {
  // The options screen covers the frame with its background and its rows.
  SetStage(kGameStageMenuOptions);
  OptionsMenu options;
  options.SetShown(true);
  controls->SetActiveGroup(2, 1);
  const std::vector<std::uint8_t> empty = Frame({}, "empty");
  const std::vector<std::uint8_t> screen = Frame({&options}, "options");
  EXPECT_GT(Brightness(screen, 240, 160), Brightness(empty, 240, 160));  // the background
  // The value texts sit right of the centre, one row below the other.
  int differing = 0;
  for (int y = 320 - 30 - 23 * 8 - 4; y < 320 - 20; ++y)
    for (int x = 300; x < 380; ++x) differing += !Same(screen, empty, x, y);
  EXPECT_GT(differing, 100);
  options.SetShown(false);

  // The shop: its background, its cells at grid places 19 and 20, and BUY.
  profile().score = 1000;
  FreetoplayShop shop;
  BalanceBar bar;
  shop.SetShown(true);
  SetStage(kGameStageMenuShop);
  controls->SetActiveGroup(6, 1);
  const std::vector<std::uint8_t> noShop = Frame({}, "no_shop");
  std::vector<RenderableObject*> listed{&shop};
  listed.insert(listed.end(), shop.cells.begin(), shop.cells.end());
  const std::vector<std::uint8_t> shopFrame = Frame(listed, "credit_shop");
  // Place 20 is row 3, column 2: x = 240 - 361 + 135 + 180, y = 160 + 121 - 237.
  const int cellX = 194 + 20, cellY = 44 + 20;
  EXPECT_FALSE(Same(shopFrame, noShop, cellX, cellY));
  float bx = 0, by = 0;
  controls->GetPosition(shop.buyButton, bx, by);
  EXPECT_TRUE(controls->IsVisible(shop.buyButton));
  EXPECT_FALSE(Same(shopFrame, noShop, static_cast<int>(bx), static_cast<int>(by) + 5));
  shop.SetShown(false);
  for (SelectButton* cell : shop.cells) delete cell;  // the menu's list would keep them for good

  // The daily reward over the main menu: dimmed around its window.
  SetStage(kGameStageMenuOptions);
  controls->SetActiveGroup(0, 1);
  DailyRewardPopup reward;
  options.SetShown(true);
  const std::vector<std::uint8_t> under = Frame({&options}, "under_reward");
  reward.showWithRewards(2, 1);
  const std::vector<std::uint8_t> withReward = Frame({&options, &reward}, "daily_reward");
  // The tint dims the volume caption left of the window.
  int dimmed = 0, lit = 0;
  for (int y = 260; y < 280; ++y) {
    for (int x = 50; x < 100; ++x) {
      lit += Brightness(under, x, y) > 0;
      dimmed += Brightness(withReward, x, y) < Brightness(under, x, y);
    }
  }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(dimmed, lit);
  EXPECT_FALSE(Same(withReward, under, 240 - 82, 160 - 15));         // the relocation cell
  EXPECT_FALSE(Same(withReward, under, 240 - 42, 160 + 50));         // the resupply cell
}

}  // namespace
