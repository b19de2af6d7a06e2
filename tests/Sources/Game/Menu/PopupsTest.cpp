// The credit shop, the popups and the balance bar: purchases and what they
// leave in the profile, opening and closing, and the looks that matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Core/DrawRecorder.h"
#include "Core/LocalizationManager.h"
#include "Core/Privacy/UserPrivacyManager.h"
#include "Game/Menu/AlertPopup.h"
#include "Game/Menu/BalanceBar.h"
#include "Game/Menu/CreditShop.h"
#include "Game/Menu/DailyRewardPopup.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/MenuTexts.h"
#include "Game/Menu/PrivacyPopup.h"
#include "Game/Menu/RevivePopup.h"
#include "Game/Menu/UnlockItemPopup.h"
#include "ScreenObjectFixture.h"

namespace {

// Base of the suites that touch the Menu singleton. Tests hang local popups and listeners on it,
// so those links have to go before the next test runs.
class PopupsTest : public vktest::ScreenObjectFixture {
 protected:
  // The list and the two pointers are reset first, the shared teardown follows. The fixture's
  // SetUp empties the draw list again, but it does not reset the listener or the daily reward
  // popup, so this is where pointers to a finished test's locals are dropped.
  void TearDown() override {
    Menu::GetInstance()->renderableObjects.clear();
    Menu::GetInstance()->popupLifecycleListener = nullptr;
    Menu::GetInstance()->dailyRewardPopup = nullptr;
    vktest::ScreenObjectFixture::TearDown();
  }
};

// Counts both notifications, so a test can tell one report from a repeated one.
class CountingLifecycle : public PopupLifecycleListener {
 public:
  void OnPopupOpened() override { ++opened; }
  void OnPopupClosed() override { ++closed; }
  int opened = 0, closed = 0;
};

// --- the credit shop -------------------------------------------------------

class CreditShopTest : public PopupsTest {
 protected:
  void SetUp() override {
    PopupsTest::SetUp();
    // An ASSERT or skip in the base SetUp returns from that function alone, so it has to be
    // checked here before screens are built without a GL context or sample data.
    if (IsSkipped() || HasFatalFailure()) return;
    shop = std::make_unique<FreetoplayShop>();
    bar = std::make_unique<BalanceBar>();
    shop->balanceBar = bar.get();
    shop->SetShown(true);
    // The shop reacts to taps and draws while group 6 is active; NothingHappensOutsideTheShopGroup
    // switches to group 1 and gets neither.
    controls->SetActiveGroup(6, 1);
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when no shop was made. The cells are raw
    // pointers that also stand on the menu's list, so they are deleted while the shop still holds
    // them, and the list is emptied right after.
    if (shop != nullptr)
      for (SelectButton* cell : shop->cells) delete cell;  // the menu's list would keep them for good
    PopupsTest::TearDown();
  }
  // A tap just leaves a click in the control registry. The shop acts on it in its next update, so
  // both steps are needed for a purchase.
  void Buy() {
    Tap(shop->buyButton);
    shop->OnUpdate(0.016f);
  }
  std::unique_ptr<FreetoplayShop> shop;
  std::unique_ptr<BalanceBar> bar;
};

TEST_F(CreditShopTest, ExactBalanceBuysOneItemAndLeavesNothing) {
  ASSERT_EQ(shop->cells.size(), 2u);
  EXPECT_EQ(shop->selectedCell, shop->cells[0]);  // the relocations
  EXPECT_EQ(Menu::GetInstance()->renderableObjects.size(), 2u);
  // The balance equals the price, the lowest one that may buy: 50 - 50 leaves 0.
  profile().score = 50;  // RELOCATIONS_COST
  const int relocates = profile().relocates, resupplies = profile().resupplies;
  // Render sets the button's look from the current balance, so it has to run after the score
  // changes and before the checks.
  shop->Render();
  EXPECT_TRUE(controls->controls[shop->buyButton].visible);
  EXPECT_EQ(controls->controls[shop->buyButton].spriteColor.a, 255);
  Buy();
  EXPECT_EQ(profile().score, 0);
  EXPECT_EQ(profile().relocates, relocates + 1);
  EXPECT_EQ(profile().resupplies, resupplies);

  // The other cell; a tap on the selected cell keeps it selected.
  for (int tap = 0; tap < 2; ++tap) {
    // The second round selects a cell that is already selected, which must not toggle it off.
    shop->OnSelectButtonClicked(shop->cells[1], true);
    shop->cells[1]->OnUpdate(0.016f);
  }
  EXPECT_TRUE(shop->cells[1]->selected);
  EXPECT_FALSE(shop->cells[0]->selected);
  int cost = 0;
  // The price is asked from the shop, so this half holds whatever the balance data says.
  ASSERT_TRUE(FreetoplayShop::GetOfferCost(ShopOffer_Resupply, cost));
  // The surplus of 7 shows that exactly the price is taken: cost + 7 - cost = 7.
  profile().score = cost + 7;
  Buy();
  EXPECT_EQ(profile().score, 7);
  EXPECT_EQ(profile().resupplies, resupplies + 1);
}

TEST_F(CreditShopTest, OneCreditShortOnlyFlashesTheBalance) {
  profile().score = 49;
  const int relocates = profile().relocates;
  shop->Render();
  // At 49 of 50 credits the button is drawn at half opacity (128 of 255) but still takes the tap,
  // which then leads to the flash below instead of a purchase.
  EXPECT_EQ(controls->controls[shop->buyButton].spriteColor.a, 128);
  Buy();
  EXPECT_EQ(profile().score, 49);
  EXPECT_EQ(profile().relocates, relocates);
  // The shop reaches the bar through the balanceBar pointer set in SetUp. -1 is the start of the
  // flash; BalanceBar::StepCounter raises it from there.
  EXPECT_EQ(bar->creditsHighlight, -1);
}

TEST_F(CreditShopTest, MissingPriceDisablesBuyingInsteadOfPayingThePlayer) {
  BalanceTable& table = BalanceManager_GetTable();
  for (int i = 0; i < table.count; ++i) {
    if (std::strcmp(table.entries[i].name, "RELOCATIONS_COST") != 0) continue;
    // Removes the entry by copying the last one over it and shortening the table, so the order of
    // entries changes. The table is global; SetUp runs BalanceManager_Init again for the next
    // test.
    table.entries[i] = table.entries[--table.count];
    break;
  }
  profile().score = 10;
  const int relocates = profile().relocates;
  shop->Render();
  EXPECT_FALSE(controls->controls[shop->buyButton].enabled);
  // With the button disabled the tap would stop at the registry and prove nothing about the
  // purchase itself. Enabling it after Render lets the click reach OnUpdate, which has to refuse
  // on its own.
  controls->SetEnabled(shop->buyButton, true);  // even a tap that gets through
  Buy();
  EXPECT_EQ(profile().score, 10);
  EXPECT_EQ(profile().relocates, relocates);
}

TEST_F(CreditShopTest, NothingHappensOutsideTheShopGroup) {
  profile().score = 500;
  const int relocates = profile().relocates;
  // The tap lands while the shop's group is still active, so a click is waiting when the group
  // changes. The update must leave it alone.
  Tap(shop->buyButton);
  controls->SetActiveGroup(1, 1);
  shop->OnUpdate(0.016f);
  shop->Render();
  EXPECT_EQ(profile().relocates, relocates);
  EXPECT_EQ(UIBatchCount, 0);
}

TEST_F(PopupsTest, FewPointsPopupHoldsTheLifecycleListenerWhileShownAndReportsSkip) {
  struct Skipper : FewPointsPopupEventListener {
    void OnSkip() override { ++skips; }
    int skips = 0;
  } skipper;
  CountingLifecycle lifecycle;
  FewPointsPopup popup;
  popup.listener = &skipper;
  // Has to be set before the popup opens: SetShown(true) takes the listener over from the menu,
  // and SetShown(false) reports the close and lets go of it.
  Menu::GetInstance()->popupLifecycleListener = &lifecycle;
  popup.SetShown(true);
  EXPECT_EQ(popup.lifecycleListener, &lifecycle);
  EXPECT_EQ(lifecycle.opened, 1);
  controls->SetActiveGroup(1, 4);
  Tap(popup.skipButton);
  popup.OnUpdate(0.016f);
  EXPECT_EQ(skipper.skips, 1);
  popup.SetShown(false);
  EXPECT_EQ(lifecycle.closed, 1);
  EXPECT_EQ(popup.lifecycleListener, nullptr);
  EXPECT_FALSE(controls->IsVisible(popup.skipButton));
}

// --- the unlock popup ------------------------------------------------------

class UnlockItemPopupTest : public PopupsTest {
 protected:
  void SetUp() override {
    PopupsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    popup = std::make_unique<UnlockItemPopup>();
    // Mask 2 within group 1 is one of the three hunt set-up pages on which the popup is drawn;
    // PictureFrameFollowsTheHuntSetUpPage goes through all three.
    controls->SetActiveGroup(1, 2);
  }
  std::unique_ptr<UnlockItemPopup> popup;
};

TEST_F(UnlockItemPopupTest, ExactBalanceUnlocksOnceSavesAndClosesEvenWithCloseTappedToo) {
  CountingLifecycle lifecycle;
  Menu::GetInstance()->popupLifecycleListener = &lifecycle;
  ProfileManager* profiles = ProfileManager::GetInstance();
  ASSERT_FALSE(profiles->IsAreaUnlocked(2));
  // The first argument picks the kind of item and the second its index: 0 and 2 unlock area 2
  // here, while 1 and 3 stand for dinosaur 3 in the next test.
  popup->Setup(0, 2, "Misty Lake", 300);
  char expected[256];
  // The expected text goes through the same localized string and formatter, so it holds in any
  // language. The name is given in capitals because the popup shows it that way.
  FormatText(expected, LocalizationManager::GetInstance().get("STR_UNLOCK_ITEM_DESCRIPTION"), "MISTY LAKE", 300);
  EXPECT_STREQ(popup->description, expected);
  popup->SetShown(true);
  EXPECT_EQ(lifecycle.opened, 1);
  profile().score = 300;
  // With the old save gone, a file found after the purchase must have been written by it.
  std::filesystem::remove(savePath());
  Tap(popup->buyButton);
  // Both clicks wait for the same update. The purchase must still go through, and the popup must
  // close once, not once for each button.
  Tap(popup->closeButton);
  popup->OnUpdate(0.016f);
  EXPECT_FALSE(popup->shown);
  EXPECT_EQ(lifecycle.closed, 1);
  EXPECT_EQ(profile().score, 0);
  EXPECT_TRUE(profiles->IsAreaUnlocked(2));
  EXPECT_FALSE(controls->controls[popup->buyButton].visible);

  // The purchase is in the save file.
  ASSERT_TRUE(std::filesystem::exists(savePath()));
  profile().score = 999;
  // Wipes the purchase from memory before loading. Area 2 was locked after the reset in SetUp, so
  // finding it unlocked below means that the file holds it.
  profiles->ResetProfile();
  ASSERT_EQ(SaveGameManager::GetInstance()->LoadGame(), SaveGameManager::Loaded);
  EXPECT_EQ(profile().score, 0);
  EXPECT_TRUE(profiles->IsAreaUnlocked(2));
}

TEST_F(UnlockItemPopupTest, NoItemOrTooFewCreditsChargeNothingAndKeepItOpen) {
  profile().score = 1000;
  // The buy button can be tapped before Setup has named an item. With 1000 credits at hand, a
  // charge for nothing would show in the score.
  popup->SetShown(true);  // never set up: no item
  Tap(popup->buyButton);
  popup->OnUpdate(0.016f);
  EXPECT_EQ(profile().score, 1000);
  EXPECT_TRUE(popup->shown);

  // One credit too dear: 1001 against a balance of 1000. The popup stays open and the dinosaur
  // stays locked.
  popup->Setup(1, 3, "Raptor", 1001);
  Tap(popup->buyButton);
  popup->OnUpdate(0.016f);
  EXPECT_EQ(profile().score, 1000);
  EXPECT_FALSE(ProfileManager::GetInstance()->IsDinoUnlocked(3));
  EXPECT_TRUE(popup->shown);
}

TEST_F(UnlockItemPopupTest, PictureFrameFollowsTheHuntSetUpPage) {
  popup->SetShown(true);
  struct Case {
    int mask;
    const char* frame;
  } cases[] = {{2, "buy_area_popup_background"}, {4, "buy_dino_popup_background"}, {8, "buy_weapon_popup_background"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    // Empties the quad queue, so a frame drawn for the previous mask cannot satisfy this case.
    UIRenderer_Init();
    controls->SetActiveGroup(1, c.mask);
    popup->Render();
    Math::Vector2 size;
    Sprites_GetSpriteSize(c.frame, &size);
    bool found = false;
    // A queued quad carries no sprite name, so the frame is recognised by its scaled width and its
    // centre. A sprite 100 wide would span 218.75, from 130.625 to 349.375 about x = 240.
    for (const Quad& q : Queued(2100))
      found = found || (std::fabs((q.right - q.left) - size.x * 2.1875f) < 0.01f &&
                        std::fabs((q.left + q.right) / 2 - 240) < 0.01f);
    EXPECT_TRUE(found);
  }
}

// --- the daily reward ------------------------------------------------------

class CountingDailyListener : public DailyRewardPopupEventListener {
 public:
  void OnDailyRewardShown() override { ++shown; }
  void OnDailyRewardHidden() override { ++hidden; }
  int shown = 0, hidden = 0;
};

TEST_F(PopupsTest, DailyRewardOpensOnlyWithACountAndTellsItsListenerOncePerChange) {
  DailyRewardPopup popup;
  CountingDailyListener listener;
  popup.listener = &listener;
  EXPECT_EQ(popup.layer, 10000);
  // Two zero counts neither open the popup nor report a hide, since it was not shown before.
  popup.showWithRewards(0, 0);
  EXPECT_FALSE(popup.shown);
  EXPECT_EQ(listener.hidden, 0);
  // One count above zero is enough to open it.
  popup.showWithRewards(2, 0);
  EXPECT_TRUE(popup.shown);
  EXPECT_EQ(popup.relocations, 2);
  EXPECT_EQ(popup.resupplies, 0);
  // Called while the popup is already open: the counts are replaced, but the listener does not
  // hear of a second opening.
  popup.showWithRewards(1, 3);
  EXPECT_EQ(listener.shown, 1);
  EXPECT_EQ(popup.resupplies, 3);
  EXPECT_TRUE(controls->controls[popup.okButton].visible);

  Tap(popup.okButton);
  popup.OnUpdate(0.016f);
  EXPECT_FALSE(popup.shown);
  EXPECT_EQ(listener.hidden, 1);
  // Zero counts on a closed popup are no change, so the hidden count stays at 1.
  popup.showWithRewards(0, 0);
  EXPECT_EQ(listener.hidden, 1);
}

// One draw call as text: what, where, how and on which layer.
std::string Describe(const DrawRecord& r) {
  // Longer descriptions are cut to 511 characters and still end in a null.
  char line[512];
  // %g drops trailing zeros, which is why the expected lines read 240 and 2.1875. The font name is
  // written for text alone, so a sprite line goes straight on to its name.
  std::snprintf(line, sizeof line, "%s %s%s%s at %g,%g scale %g,%g flags %u colour %d,%d,%d,%d layer %d",
                r.text ? "text" : "sprite", r.text ? r.font.c_str() : "", r.text ? " " : "", r.name.c_str(), r.x, r.y,
                r.scaleX, r.scaleY, r.flags, r.colour.r, r.colour.g, r.colour.b, r.colour.a, r.layer);
  return line;
}

TEST_F(PopupsTest, DailyRewardTitleAndTextTakeTheLargerFontOnlyInEnglish) {
  DailyRewardPopup popup;
  popup.showWithRewards(2, 3);
  LocalizationManager& texts = LocalizationManager::GetInstance();
  // The language belongs to a singleton shared with later tests, so the name and column are kept
  // here and put back after the loop.
  const std::string kept = texts.language;
  const int keptColumn = texts.column;
  struct Case {
    const char* language;
    const char* font;
  };
  for (const Case& c : {Case{"en", "ofs15"}, Case{"de", "ofs13"}, Case{"fr", "ofs13"}, Case{"es", "ofs13"}}) {
    SCOPED_TRACE(c.language);
    ASSERT_GE(texts.SetLanguage(c.language), 0);
    ASSERT_EQ(texts.language, c.language);
    const std::string title = texts.get("STR_DAILYOFFER_TITLE"), text = texts.get("STR_DAILYOFFER_TEXT");
    // If the key itself came back, the comparison below would pass on an untranslated title.
    ASSERT_NE(title, "STR_DAILYOFFER_TITLE");
    std::vector<DrawRecord> draws;
    // The recorder points at a vector local to this round, so it is taken off again right after
    // Render, before any ASSERT can leave the function.
    g_drawRecorder = &draws;
    UIRenderer_Init();
    popup.Render();
    g_drawRecorder = nullptr;
    // The screen's tint below the window, then the window about the centre
    // (240, 160) of the 480 x 320 screen.
    ASSERT_FALSE(draws.empty());
    // Five layers below the popup's own 10000, so the black tint darkens the menu but not the
    // window.
    EXPECT_EQ(draws[0].layer, 9995);
    EXPECT_EQ(draws[0].colour.a, 176);
    EXPECT_EQ(draws[0].colour.r + draws[0].colour.g + draws[0].colour.b, 0);
    std::vector<std::string> drawn;
    // Starts at 1 because the tint was checked on its own above.
    for (std::size_t k = 1; k < draws.size(); ++k) drawn.push_back(Describe(draws[k]));
    const std::string white = " colour 255,255,255,255 layer ";
    const std::string f = std::string(c.font) + " ";
    // The vectors are compared in order, so the drawing sequence counts too. Each reward is a
    // cell, an icon five layers higher and a count five above that, with the count 25 lower in y:
    // 145 - 25 = 120 and 210 - 25 = 185. The counts stay in ofs15 in every language; the title and
    // text take the font of the case.
    const std::vector<std::string> expected = {
        "sprite game_stats_window at 240,160 scale 1,1 flags 10" + white + "10000",
        "sprite game_stats_window at 240,160 scale 1,1 flags 38" + white + "10000",
        "sprite game_stats_window at 240,160 scale 1,1 flags 25" + white + "10000",
        "sprite game_stats_window at 240,160 scale 1,1 flags 53" + white + "10000",
        "sprite daily_reward_popup_background at 240,160 scale 2.1875,2.1875 flags 0" + white + "10001",
        "text " + f + title + " at 359,206 scale 1,1 flags 1 colour 255,0,0,255 layer 10005",
        "text " + f + text + " at 359,184 scale 1,1 flags 1" + white + "10005",
        "sprite menu_cell_daily_reward at 158,145 scale 1,1 flags 0" + white + "10005",
        "sprite menu_shop_relocates at 158,145 scale 1,1 flags 0" + white + "10010",
        "text ofs15 +2 at 158,120 scale 1,1 flags 6" + white + "10015",
        "sprite menu_cell_daily_reward at 198,210 scale 1,1 flags 0" + white + "10005",
        "sprite menu_shop_resupplies at 198,210 scale 1,1 flags 0" + white + "10010",
        "text ofs15 +3 at 198,185 scale 1,1 flags 6" + white + "10015",
    };
    EXPECT_EQ(drawn, expected);
  }
  // An empty name means no language had been set, and there is none to hand to SetLanguage, so
  // both fields are written back directly.
  if (kept.empty()) {
    texts.language.clear();
    texts.column = keptColumn;
  } else {
    texts.SetLanguage(kept);
  }
}

TEST_F(PopupsTest, GrantingTheDailyRewardShowsOneOfEach) {
  DailyRewardPopup popup;
  // Game finds the popup through this pointer. The popup is local, so TearDown has to clear it.
  Menu::GetInstance()->dailyRewardPopup = &popup;
  const int relocates = profile().relocates;
  Game::GetInstance()->GrantDailyReward();
  EXPECT_EQ(profile().relocates, relocates + 1);
  EXPECT_TRUE(popup.shown);
  EXPECT_EQ(popup.relocations, 1);
  EXPECT_EQ(popup.resupplies, 1);
}

// --- the alert and the revive offer ----------------------------------------

TEST_F(PopupsTest, AlertPlacesItsButtonByScaleSwallowsTapsAndGivesTheGroupBack) {
  // The button sits 70 units times the scale below the centre: 160 - 70 = 90 at scale 1, and 160 -
  // 1.4 * 70 = 62 at scale 1.4.
  struct Case {
    float scale, buttonY;
  } cases[] = {{1, 160 - 70}, {1.4f, 160 - 98}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    // Create hands back a raw pointer that the caller owns. The button exists from then on but
    // stays hidden until Show.
    std::unique_ptr<AlertPopup> alert(AlertPopup::Create("", "Pick a place first", c.scale));
    EXPECT_EQ(alert->layer, 2200);
    EXPECT_EQ(alert->message, "Pick a place first");
    float x = 0, y = 0;
    controls->GetPosition(alert->okButton, x, y);
    EXPECT_FLOAT_EQ(x, 240);
    EXPECT_FLOAT_EQ(y, c.buttonY);
    EXPECT_FALSE(controls->IsVisible(alert->okButton));
  }

  std::unique_ptr<AlertPopup> alert(AlertPopup::Create("", "Pick a place first", 1));
  int under = -1;
  const Math::Vector2 at{10, 10}, size{40, 40};
  controls->AddControl(under, 1, 1, GUIControlKind_Button, &at, &size, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                       100);
  // The group active when Show is called is the one the alert must give back on closing.
  controls->SetActiveGroup(1, 1);
  alert->Show();
  controls->SetActiveGroup(5, 5);  // the owner moves on meanwhile
  Tap(under);
  alert->OnUpdate(0.016f);
  // A tap away from the OK button does not close the alert.
  EXPECT_TRUE(alert->shown);
  // The click is looked up with the button's own group active, so a false answer is not merely due
  // to the group being another one.
  controls->SetActiveGroup(1, 1);
  EXPECT_FALSE(controls->IsClicked(under));  // the blocker took it
  controls->SetActiveGroup(5, 5);
  Tap(alert->okButton);
  alert->OnUpdate(0.016f);
  EXPECT_FALSE(alert->shown);
  // Group 1 with mask 1 from the time of Show returns, not the 5 and 5 that were active when OK
  // was tapped.
  EXPECT_EQ(controls->activeGroup, 1);
  EXPECT_EQ(controls->activeMask, 1);
  EXPECT_FALSE(controls->IsVisible(alert->okButton));
}

TEST_F(PopupsTest, ReviveDismissRunsOnlyWhileIdleAndHandsTheHuntControlsBack) {
  RevivePopup popup;
  GameGUI* gui = GameGUI::GetInstance();
  g_playerDead = true;
  gui->m_controlMask = 0x100000;
  controls->SetActiveGroup(8, 0x100000);

  // While a video runs, DismissIfIdle must change nothing: the player stays dead, whether the
  // popup has been shown or not.
  popup.videoInProgress = true;
  popup.DismissIfIdle();
  EXPECT_TRUE(g_playerDead);
  popup.SetShown(false);
  popup.SetShown(true);
  popup.SetShown(false);  // a playing video keeps it shown
  EXPECT_TRUE(popup.shown);
  popup.DismissIfIdle();
  EXPECT_TRUE(g_playerDead);

  popup.videoInProgress = false;
  // With the video over the popup can be hidden. The dismissals below therefore start from a
  // hidden popup and must still revive the player and return the controls.
  popup.SetShown(false);
  // The second call finds everything already handed back and must leave the same state.
  for (int call = 0; call < 2; ++call) {
    popup.DismissIfIdle();
    EXPECT_FALSE(g_playerDead);
    EXPECT_FALSE(popup.shown);
    // The hunt interface's own mask and the registry's active mask must both go from 0x100000 to
    // 512, or the two would disagree about which controls are live.
    EXPECT_EQ(gui->m_controlMask, 512);
    EXPECT_EQ(controls->activeGroup, 8);
    EXPECT_EQ(controls->activeMask, 512);
    EXPECT_FALSE(controls->IsVisible(popup.reviveButton));
    EXPECT_FALSE(controls->IsVisible(popup.noButton));
  }
}

// --- the consent -----------------------------------------------------------

TEST_F(PopupsTest, ConsentIsSettledWithoutAWindowWhateverWasStoredBefore) {
  UserPrivacyManager* privacy = UserPrivacyManager::GetInstance();
  // Stored acceptances are the harder starting point: both answers must be turned to Declined, not
  // merely filled in where none exist.
  privacy->SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Accepted);
  privacy->SetPolicyUserDecisionState("UnderageStatus", IUserPrivacyManager::Accepted);
  // The second call starts from the settled answers and must neither ask nor change them.
  for (int call = 0; call < 2; ++call) {
    EXPECT_FALSE(ResolvePrivacyConsent());
    EXPECT_EQ(privacy->GetPolicyUserDecisionState("TermsOfUseAndPrivacy"), IUserPrivacyManager::Accepted);
    EXPECT_EQ(privacy->GetPolicyUserDecisionState("DataUsage"), IUserPrivacyManager::Declined);
    EXPECT_EQ(privacy->GetPolicyUserDecisionState("UnderageStatus"), IUserPrivacyManager::Declined);
  }
  // Even when the popup is built, it starts in mode 0, hidden, and its Render queues nothing.
  UserPrivacyPopup popup(nullptr);
  EXPECT_EQ(popup.mode, 0);
  EXPECT_FALSE(popup.shown);
  popup.Render();
  EXPECT_EQ(UIBatchCount, 0);
}

// --- the balance bar -------------------------------------------------------

TEST(BalanceBarCounterTest, EarningCountsUpLitWhileSpendingCountsDownFasterUnlit) {
  // The step grows with the gap plus one: (100 + 1) * 6 * 0.1 = 60.6, and a quarter of that when
  // earning, so 100 becomes 115.15. The added one keeps the last steps from shrinking to nothing,
  // so the counter arrives.
  double v = 100;
  float g = 0;
  BalanceBar::StepCounter(v, g, 200, 0.1f);
  EXPECT_NEAR(v, 100 + 101 * 0.6 * 0.25, 1e-6);
  EXPECT_NEAR(g, 1.0f, 1e-6);  // 12 per second, stopped at 1
  // 200 steps make 20 seconds, ample for the counter to arrive and the light to fade.
  for (int i = 0; i < 200; ++i) BalanceBar::StepCounter(v, g, 200, 0.1f);
  EXPECT_EQ(v, 200);  // arrived, never past
  EXPECT_LT(g, 1);    // and the light fades at 0.5 per second
  EXPECT_GE(g, 0);

  double down = 200;
  float dark = 0;
  // Spending takes the full step, four times that of earning: 200 - 60.6 = 139.4.
  BalanceBar::StepCounter(down, dark, 100, 0.1f);
  EXPECT_NEAR(down, 200 - 101 * 0.6, 1e-6);
  EXPECT_EQ(dark, 0);
  // A flash while counting up turns from blue towards green.
  float flash = -1;
  // The flash climbs at the same 12 per second as the light: -1 + 12 * 0.1 = 0.2, crossing zero
  // within one step.
  double up = 0;
  BalanceBar::StepCounter(up, flash, 50, 0.1f);
  EXPECT_NEAR(flash, 0.2f, 1e-6);
}

TEST_F(PopupsTest, PlusGlowRestsUnseenBetweenItsFirstSecondAndItsRestart) {
  BalanceBar bar;
  bar.SetShown(true);
  controls->SetActiveGroup(1, 2);
  struct Case {
    float before, dt;
    // The values fit 127 * (1 - t) cut to a whole number: 63 at half a second, then 0 from one
    // second on. 2.9 + 0.2 passes the restart and gives the full 127, so the clock goes back to 0
    // rather than keeping the 0.1 left over.
    int alpha;
  } cases[] = {{0, 0.5f, 63}, {0.9f, 0.6f, 0}, {2.0f, 0.5f, 0}, {2.9f, 0.2f, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + c.dt);
    UIRenderer_Init();
    BalanceBar::s_glowTime = c.before;
    // Render takes its time step from this global, not from an argument. The fixture's TearDown
    // restores it.
    g_frameTime = c.dt;
    bar.Render();
    const std::vector<Quad> glow = Queued(1982);
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_EQ(glow[0].colour.a, c.alpha);
  }
  // Outside the hunt set-up the glow is not drawn and its clock stands.
  UIRenderer_Init();
  controls->SetActiveGroup(6, 1);
  // The clock is static, shared by all bars. The frame time is still 0.2 from the last case, so a
  // running clock would show 0.7 afterwards.
  BalanceBar::s_glowTime = 0.5f;
  bar.Render();
  EXPECT_TRUE(Queued(1982).empty());
  EXPECT_EQ(BalanceBar::s_glowTime, 0.5f);
}

TEST_F(PopupsTest, BarFollowsTheProfileAndReportsATapOfFooterOrPlusOnce) {
  struct Listener : BalanceBarEventListener {
    void OnBalanceBarPressed() override { ++presses; }
    int presses = 0;
  } listener;
  // Set before the bar is built, because its counter starts from the profile's balance instead of
  // counting up from 0.
  profile().score = 40;
  BalanceBar bar;
  bar.listener = &listener;
  EXPECT_EQ(bar.shownCredits, 40);
  EXPECT_FALSE(controls->IsVisible(bar.footerControl));
  bar.SetShown(true);
  controls->SetActiveGroup(1, 4);
  profile().score = 90;
  controls->inputBlocked = true;  // the counters hold
  bar.OnUpdate(0.1f);
  EXPECT_EQ(bar.shownCredits, 40);
  controls->inputBlocked = false;
  // The gap of 50 gives a step of 51 * 0.6 * 0.25 = 7.65, so the counter shows 47.65, on its way
  // but not there.
  bar.OnUpdate(0.1f);
  EXPECT_GT(bar.shownCredits, 40);
  EXPECT_GT(bar.creditsHighlight, 0);

  Tap(bar.footerControl);
  // Both clicks are pending, but one update reports one press and leaves the second click in the
  // registry.
  Tap(bar.plusIconControl);
  bar.OnUpdate(0.1f);
  EXPECT_EQ(listener.presses, 1);
  bar.OnUpdate(0.1f);  // the plus icon's tap was left for later
  EXPECT_EQ(listener.presses, 2);
  bar.SetShown(false);
  EXPECT_FALSE(controls->IsVisible(bar.plusIconControl));
}

class SecondGameBarTest : public PopupsTest {
 protected:
  // Read by the fixture's SetUp to choose the game whose sample data is loaded.
  int GameNumber() const override { return 1; }
};

TEST_F(SecondGameBarTest, AccountLineIsTheCreditsLessTheChoices) {
  const int before = controls->GetControlCount();
  BalanceBar bar;
  // In this game the bar is a line of text and adds no controls to the registry.
  EXPECT_EQ(controls->GetControlCount(), before);
  profile().score = 500;
  // The line shows what would be left after the current choices: 500 - 120 = 380. The profile
  // itself is not charged.
  Menu::GetInstance()->huntSelectionCost = 120;
  bar.SetShown(true);
  bar.Render();
  const std::vector<Quad> line = Queued(1980);
  // Queued returned copies, so the queue can be emptied for the reference without losing the bar's
  // quads.
  UIRenderer_Init();
  const std::string expected = std::string(LocalizationManager::GetInstance().get("STR_YOUR_ACCOUNT")) + " 380";
  // Prints the expected text on the bar's layer. Equal quad counts and the same right edge of the
  // last glyph stand in for comparing the strings.
  FontManager::GetInstance()->PrintText(240, 11, 1, {255, 255, 255, 255}, expected.c_str(), 2, "ofs15", 1980);
  const std::vector<Quad> reference = Queued(1980);
  ASSERT_EQ(line.size(), reference.size());
  ASSERT_FALSE(line.empty());
  EXPECT_FLOAT_EQ(line.back().right, reference.back().right);
  UIRenderer_Init();
  Menu::GetInstance()->huntPageSliding = true;
  bar.Render();
  EXPECT_EQ(UIBatchCount, 0);
  // TearDown does not reset these two fields of the shared Menu, so the test puts them back
  // itself.
  Menu::GetInstance()->huntPageSliding = false;
  Menu::GetInstance()->huntSelectionCost = 0;
}

}  // namespace
