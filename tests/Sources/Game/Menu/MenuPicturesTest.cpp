// Whole menu frames with the options screen, the credit shop and the daily
// reward popup, read back from the GL target; and every screen of the menus
// as the game builds them, with the places where their parts show.
// VKTEST_MENU_PICTURES names a folder to keep the pictures in as PNG files for
// looking at.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Core/DrawRecorder.h"
#include "Core/LocalizationManager.h"
#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Game/Menu/BalanceBar.h"
#include "Game/Menu/CreditShop.h"
#include "Game/Menu/DailyRewardPopup.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/OptionsScreen.h"
#include "Game/Menu/UnlockItemPopup.h"
#include "Game/Render.h"
#include "MenuFixture.h"
#include "Port/App/DesktopMenus.h"
#include "ScreenObjectFixture.h"
#include "Support/OwnProcess.h"
#include "Support/Screenshots.h"

namespace {

constexpr int kPicturesWidth = 480, kPicturesHeight = 320;

class MenuPicturesTest : public vktest::ScreenObjectFixture {
 protected:
  void SetUp() override {
    vktest::ScreenObjectFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    pipeline = RenderPipeline::GetInstance();
    pipeline->Initialize();
    target = std::make_unique<vktest::OffscreenTarget>(kPicturesWidth, kPicturesHeight);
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
    vktest::KeepFrame({kPicturesWidth, kPicturesHeight, pixels}, name);
    return pixels;
  }
  static int Brightness(const std::vector<std::uint8_t>& p, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * kPicturesWidth + x) * 4;
    return p[at] + p[at + 1] + p[at + 2];
  }
  static bool Same(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * kPicturesWidth + x) * 4;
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

// --- the screens as the game builds them ------------------------------------

namespace {

using vktest::DrawChoice;
using vktest::Frame;
using vktest::Region;

std::string Box(const Region& r) {
  return "[" + std::to_string(r.left) + ".." + std::to_string(r.right) + " x " + std::to_string(r.bottom) + ".." +
         std::to_string(r.top) + ", " + std::to_string(r.count) + " px]";
}

struct ScreenCase {
  int game;
  const char* language;
};
void PrintTo(const ScreenCase& c, std::ostream* out) { *out << "game " << c.game << " in " << c.language; }

// Every screen of the menus on the sample package, as a player sees it in
// a window of 480 x 320 units: the background covers the frame, texts stay
// on their buttons and away from the cells, buttons and pictures beside
// them. VKTEST_MENU_PICTURES names a folder to keep the pictures in. The
// menus' screens are built once a process, at its first menu: each test's
// body runs in a process of its own, over a set-up of its own.
class MenuScreenPicturesTest : public vktest::MenuHarness, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  void SetUp() override {
    Open(GetParam().game, GetParam().language);
    ASSERT_EQ(LocalizationManager::GetInstance().language, GetParam().language);
    frames_ = std::make_unique<vktest::PipelineFrames>(480, 320);
    ASSERT_TRUE(frames_->ok());
  }
  void TearDown() override {
    frames_.reset();
    vktest::MenuHarness::TearDown();
  }
  // The screen of a stage, after a menu frame has made its group active.
  Frame Show(int stage, const std::string& name) {
    SetStage(stage);
    g_frameTime = 0;
    menu->Process();
    return frames_->Draw(Name(name));
  }
  std::string Name(const std::string& screen) const {
    return screen + (GetParam().game == 0 ? "_fernmoor_" : "_rimefall_") + GetParam().language;
  }
  Region Find(const Frame& full, const DrawChoice& choice) { return frames_->Find(full, choice); }

  const GUIControl& Control(int index) const { return controls->controls[static_cast<std::size_t>(index)]; }
  // A control's sprite, drawn at its place, and its text (both lines of one
  // with a line break).
  static DrawChoice SpriteOf(const GUIControl& c) {
    const std::string name = c.sprite >= 0 ? Sprites[c.sprite].name : "";
    const float x = c.position.x, y = c.position.y;
    return [name, x, y](const DrawRecord& r) { return !r.text && r.name == name && r.x == x && r.y == y; };
  }
  static DrawChoice TextOf(const GUIControl& c) {
    const float x = c.position.x + c.textOffset.x + c.textFitShift.x;
    const float y = c.position.y + c.textOffset.y + c.textFitShift.y;
    return [x, y](const DrawRecord& r) { return r.text && r.x == x && (r.y == y || r.y == y - 15); };
  }
  // The visible controls of a group with a sprite and a text: each text
  // lies on its own button, and no two buttons touch.
  void ExpectButtonsHoldTheirTexts(const Frame& full, int group, Region* all) {
    std::vector<std::pair<int, Region>> buttons;
    for (std::size_t i = 0; i < controls->controls.size(); ++i) {
      const GUIControl& c = controls->controls[i];
      if (c.group != group || !c.visible || !c.hasSprite || !c.hasText || c.text[0] == 0) continue;
      const Region face = Find(full, SpriteOf(c));
      const Region text = Find(full, TextOf(c));
      SCOPED_TRACE(c.text);
      EXPECT_FALSE(face.Empty());
      EXPECT_FALSE(text.Empty());
      EXPECT_TRUE(text.Within(face)) << "text " << Box(text) << " off its button " << Box(face);
      for (const auto& [other, region] : buttons)
        EXPECT_FALSE(face.Touches(region, 0)) << "touches " << Control(other).text;
      buttons.push_back({static_cast<int>(i), face});
      *all |= face;
      *all |= text;
    }
    EXPECT_GE(buttons.size(), 3u);
  }
  static void ExpectCovered(const Frame& frame) {
    EXPECT_EQ(vktest::CountUncovered(frame), 0) << "the background leaves pixels uncovered";
  }

  std::unique_ptr<vktest::PipelineFrames> frames_;
};

TEST_P(MenuScreenPicturesTest, MainScreenShowsTheLogoAboveItsButtons) {
  vktest::InAProcessOfItsOwn([&] {
    const Frame main = Show(kGameStageMenuMain, "main");
    ExpectCovered(main);
    Region buttons;
    ExpectButtonsHoldTheirTexts(main, 0, &buttons);
    const Region logo = Find(main, vktest::SpriteNamed("menu_main_logo"));
    EXPECT_GT(logo.count, 5000);
    EXPECT_FALSE(logo.Touches(buttons)) << "logo " << Box(logo) << " buttons " << Box(buttons);
    EXPECT_GT(logo.bottom, buttons.top);
  });
}

TEST_P(MenuScreenPicturesTest, MoreScreenHoldsTheSwitchLinesOnTheirButton) {
  vktest::InAProcessOfItsOwn([&] {
    const Frame more = Show(kGameStageMenuMore, "more");
    ExpectCovered(more);
    Region buttons;
    ExpectButtonsHoldTheirTexts(more, 3, &buttons);
    // The switch button's two lines, both on its face.
    ASSERT_GE(Port::g_switchButton, 0);
    const GUIControl& button = Control(Port::g_switchButton);
    const Region face = Find(more, SpriteOf(button));
    for (float dy : {0.0f, -15.0f}) {
      const float x = button.position.x + button.textOffset.x, y = button.position.y + button.textOffset.y + dy;
      const Region line = Find(more, [x, y](const DrawRecord& r) { return r.text && r.x == x && r.y == y; });
      EXPECT_GT(line.count, 20) << dy;
      EXPECT_TRUE(line.Within(face)) << "line " << Box(line) << " off the button " << Box(face);
    }
    const Region version = Find(more, vktest::TextContaining(menu->deviceInfoText));
    EXPECT_FALSE(version.Empty());
    EXPECT_FALSE(version.Touches(buttons)) << Box(version);
  });
}

TEST_P(MenuScreenPicturesTest, OptionsRowsKeepTheirLabelsValuesAndButtonsApart) {
  vktest::InAProcessOfItsOwn([&] {
    SetStage(kGameStageMenuMore);
    Menu::StartTransition(10);
    Settle();
    ASSERT_TRUE(menu->optionsMenu->shown);
    const Frame options = Show(kGameStageMenuOptions, "options");
    ExpectCovered(options);
    const float labelX = VirtualScreenCenterX - 188, valueX = VirtualScreenCenterX + 101;
    const Region labels = Find(options, [labelX](const DrawRecord& r) { return r.text && r.x == labelX; });
    const Region values = Find(options, [valueX](const DrawRecord& r) {
      return (r.text && r.x == valueX) || (!r.text && r.name.compare(0, 7, "slider_") == 0);
    });
    const OptionsMenu& screen = *menu->optionsMenu;
    Region buttons = Find(options, SpriteOf(Control(screen.backButton)));
    for (int index : {screen.backButton, screen.controlsButton, screen.resetButton})
      buttons |= Find(options, TextOf(Control(index)));
    EXPECT_GT(labels.count, 500);
    EXPECT_GT(values.count, 500);
    EXPECT_FALSE(labels.Touches(values)) << Box(labels) << " " << Box(values);
    EXPECT_FALSE(buttons.Touches(labels)) << Box(buttons) << " " << Box(labels);
    EXPECT_FALSE(buttons.Touches(values)) << Box(buttons) << " " << Box(values);
  });
}

// The first game's own screens: the shop and two popups.
class FirstGameScreenPicturesTest : public MenuScreenPicturesTest {};

// The credit shop: the offer's title and lines right of the
// cells, the price in the second line, BUY below them.
TEST_P(FirstGameScreenPicturesTest, ShopShowsTheOfferBesideItsCellsWithItsPrice) {
  vktest::InAProcessOfItsOwn([&] {
    int cost = 0;
    ASSERT_TRUE(FreetoplayShop::GetOfferCost(ShopOffer_Relocation, cost));
    ProfileManager::GetInstance()->playerProfile.score = cost;
    const Frame shop = Show(kGameStageMenuShop, "shop");
    ExpectCovered(shop);
    const float textX = VirtualScreenCenterX + 225, cy = VirtualScreenCenterY;
    auto panelLine = [textX](float y) {
      return [textX, y](const DrawRecord& r) { return r.text && r.x == textX && r.y == y; };
    };
    const Region title = Find(shop, panelLine(cy + 125)), first = Find(shop, panelLine(cy + 85)),
                 second = Find(shop, panelLine(cy - 35));
    Region cells;
    for (const char* prefix : {"menu_hunt_cell_button", "menu_hunt_cell_selector", "menu_shop_re", "button_mini"})
      cells |= Find(shop, vktest::SpritesStartingWith(prefix));
    cells |= Find(shop, [](const DrawRecord& r) { return r.text && r.font == "ofs13" && r.layer == 2020; });
    const GUIControl& buy = Control(menu->shop->buyButton);
    Region buyButton = Find(shop, SpriteOf(buy));
    buyButton |= Find(shop, TextOf(buy));
    const std::pair<const char*, const Region*> parts[] = {
        {"title", &title}, {"first line", &first}, {"second line", &second}, {"cells", &cells}, {"BUY", &buyButton}};
    for (std::size_t i = 0; i < std::size(parts); ++i) {
      EXPECT_GT(parts[i].second->count, 20) << parts[i].first;
      for (std::size_t j = i + 1; j < std::size(parts); ++j)
        EXPECT_FALSE(parts[i].second->Touches(*parts[j].second))
            << parts[i].first << " " << Box(*parts[i].second) << " on " << parts[j].first << " " << Box(*parts[j].second);
    }
    // One credit short, the price in the second line turns to its warning
    // colours: the line holds the price.
    ProfileManager::GetInstance()->playerProfile.score = cost - 1;
    const Region changed = vktest::Changed(shop, frames_->Draw(Name("shop_short")));
    EXPECT_TRUE(changed.Touches(second, 0)) << "no price in the second line " << Box(second);
  });
}

// The daily reward over the main screen: the title and the text right of
// the two cells, their counts on them, all of it in the window.
TEST_P(FirstGameScreenPicturesTest, DailyRewardKeepsItsTextsClearOfTheCellsInItsWindow) {
  vktest::InAProcessOfItsOwn([&] {
    SetStage(kGameStageMenuMain);
    g_frameTime = 0;
    menu->Process();
    menu->dailyRewardPopup->showWithRewards(1, 1);
    const Frame reward = frames_->Draw(Name("daily_reward"));
    const Region window = Find(reward, vktest::SpriteNamed("game_stats_window"));
    const Region title = Find(reward, vktest::TextContaining(Localize_Text("STR_DAILYOFFER_TITLE")));
    const Region text = Find(reward, [](const DrawRecord& r) {
      return r.text && r.name == Localize_Text("STR_DAILYOFFER_TEXT");
    });
    Region cells = Find(reward, vktest::SpriteNamed("menu_cell_daily_reward"));
    cells |= Find(reward, vktest::SpritesStartingWith("menu_shop_re"));
    const Region counts = Find(reward, vktest::TextContaining("+1"));
    const GUIControl& ok = Control(menu->dailyRewardPopup->okButton);
    Region okButton = Find(reward, SpriteOf(ok));
    okButton |= Find(reward, TextOf(ok));
    const std::pair<const char*, const Region*> parts[] = {
        {"title", &title}, {"text", &text}, {"cells", &cells}, {"counts", &counts}, {"OK", &okButton}};
    for (const auto& [name, region] : parts) {
      EXPECT_GT(region->count, 20) << name;
      EXPECT_TRUE(region->Within(window)) << name << " " << Box(*region) << " off the window " << Box(window);
    }
    for (const Region* words : {&title, &text}) {
      EXPECT_FALSE(words->Touches(cells)) << Box(*words) << " on the cells " << Box(cells);
      EXPECT_FALSE(words->Touches(counts)) << Box(*words) << " on the counts " << Box(counts);
      EXPECT_FALSE(words->Touches(okButton)) << Box(*words) << " on OK " << Box(okButton);
    }
    EXPECT_FALSE(title.Touches(text));
    EXPECT_TRUE(counts.Within(cells)) << "the counts " << Box(counts) << " off their cells " << Box(cells);
    menu->dailyRewardPopup->SetShown(false);
  });
}

// The unlock popup over the hunt set-up, for the species with the longest
// name: its question in the window, clear of BUY and the close button.
TEST_P(FirstGameScreenPicturesTest, UnlockPopupKeepsItsQuestionClearOfItsButtons) {
  vktest::InAProcessOfItsOwn([&] {
    SetStage(kGameStageMenuMain);
    Menu::StartTransition(4);
    Settle();
    SetStage(kGameStageMenuHunt);
    menu->stepMask = 4;
    menu->slidePosition = menu->slideTarget = 1;
    g_frameTime = 0;
    menu->Process();
    menu->unlockItemPopup->Setup(1, 9, Localize_Text("STR_PACHYCEPHALLOSAURUS"), 1500);
    menu->unlockItemPopup->SetShown(true);
    const Frame popup = frames_->Draw(Name("unlock"));
    const Region window = Find(popup, vktest::SpriteNamed("game_stats_window_2"));
    const Region question = Find(popup, [](const DrawRecord& r) { return r.text && r.layer == 2110; });
    const UnlockItemPopup& unlock = *menu->unlockItemPopup;
    Region buy = Find(popup, SpriteOf(Control(unlock.buyButton)));
    buy |= Find(popup, TextOf(Control(unlock.buyButton)));
    const Region close = Find(popup, SpriteOf(Control(unlock.closeButton)));
    EXPECT_GT(question.count, 100);
    EXPECT_TRUE(question.Within(window)) << Box(question) << " off the window " << Box(window);
    EXPECT_TRUE(buy.Within(window)) << Box(buy);
    EXPECT_TRUE(close.Within(window, 8)) << Box(close);
    EXPECT_FALSE(question.Touches(close)) << "the close button " << Box(close) << " on the question " << Box(question);
    EXPECT_FALSE(question.Touches(buy)) << "BUY " << Box(buy) << " on the question " << Box(question);
    menu->unlockItemPopup->SetShown(false);
  });
}

std::string CaseName(const ::testing::TestParamInfo<ScreenCase>& info) {
  return std::string(info.param.game == 0 ? "Fernmoor" : "Rimefall") + "_" + info.param.language;
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuScreenPicturesTest,
                         ::testing::Values(ScreenCase{0, "en"}, ScreenCase{0, "fr"}, ScreenCase{1, "en"},
                                           ScreenCase{1, "de"}),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Screens, FirstGameScreenPicturesTest,
                         ::testing::Values(ScreenCase{0, "en"}, ScreenCase{0, "fr"}), CaseName);

}  // namespace
