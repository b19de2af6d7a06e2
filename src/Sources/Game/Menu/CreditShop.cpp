/*
 * Sells two offers for the credits kept in the profile's score, and draws a popup with a skip
 * button. A table of offers drives the shop: the selected cell picks the row, which gives the
 * price, the texts and the profile count to raise. Render sets the buy button's state from that
 * row, OnUpdate carries out the purchase, and a finished rewarded video raises the same count and
 * then saves. Drawing and clicks are skipped unless the shop's control group is active, and the
 * shop is the ads delegate from OnActivate until OnDeactivate.
 */
#include "Game/Menu/CreditShop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/Log.h"
#include "Core/Sprites.h"
#include "Game/BalanceManager.h"
#include "Game/GUIControls.h"
#include "Game/Menu/BalanceBar.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/MenuTexts.h"
#include "Game/ProfileManager.h"
#include "Game/SaveGameManager.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Utils/AnalyticsManager.h"
#include "Utils/CloudManager.h"
#include "Port/Data/Numbers.h"

namespace {

constexpr int kShopGroup = 6;
constexpr color::rgba<unsigned char> kWhite{255, 255, 255, 255};
constexpr color::rgba<unsigned char> kRed{255, 0, 0, 255};

// costKey and videoKey name entries of the balance table: the price in credits, and how many units
// one video gives. resource is the name used in analytics, not a text key.
struct Offer {
  int index;
  const char* picture;
  const char* label;
  const char* costKey;
  const char* videoKey;
  const char* resource;
  const char* description1;
  const char* description2;
};

const Offer kOffers[2] = {
    {ShopOffer_Relocation, "menu_shop_relocates", "STR_SHOP_RELOCATES", "RELOCATIONS_COST", "WATCH_VIDEO_RELOCATIONS",
     "relocations", "STR_SHOP_RELOCATES_DESCRIPTION_1", "STR_SHOP_RELOCATES_DESCRIPTION_2"},
    {ShopOffer_Resupply, "menu_shop_resupplies", "STR_SHOP_RESUPPLIES", "RESUPPLIES_COST", "WATCH_VIDEO_RESUPPLIES",
     "resupplies", "STR_SHOP_RESUPPLIES_DESCRIPTION_1", "STR_SHOP_RESUPPLIES_DESCRIPTION_2"},
};

// The result points into the constant table, so it stays valid; an index without a row gives null.
const Offer* FindOffer(int index) {
  for (const Offer& offer : kOffers)
    if (offer.index == index) return &offer;
  return nullptr;
}

// Tells a missing entry from a stored number, which the value alone cannot do. Names must match
// exactly, case included.
bool HasBalanceValue(const char* name) {
  const BalanceTable& table = BalanceManager_GetTable();
  for (int i = 0; i < table.count; ++i)
    if (std::strcmp(table.entries[i].name, name) == 0) return true;
  return false;
}

// Returns a reference so that callers change the profile in place. Any index but the relocation
// one lands on resupplies, so pass only the index of a found offer.
int& OfferCount(PlayerProfile& profile, int offer) {
  return offer == ShopOffer_Relocation ? profile.relocates : profile.resupplies;
}

}  // namespace

bool FreetoplayShop::GetOfferCost(int index, int& cost) {
  const Offer* offer = FindOffer(index);
  // A missing price would read as -1 and pay the player for buying.
  if (offer == nullptr || !HasBalanceValue(offer->costKey)) return false;
  const double value = BalanceManager_GetValue(offer->costKey);
  cost = Data::CreditsOf(value);
  // The sign is tested on the table's own value, not on the converted cost. A price of 0 passes
  // and makes the offer free; a negative one fails although cost has already been written.
  return value >= 0;
}

FreetoplayShop::FreetoplayShop() {
  // The layer has to be set before Init, which derives the buttons' layers from it.
  layer = 0;
  shown = false;
  Init();
}

void FreetoplayShop::Init() {
  cells.clear();
  // Cleared before the first selection below, so that the click handler does not touch a cell from
  // an earlier Init.
  selectedCell = nullptr;
  for (const Offer& offer : kOffers) {
    SelectButton* cell = new SelectButton(offer.picture, offer.picture, kShopGroup, 1);
    cell->index = offer.index;
    cell->tint = {204, 246, 236, 255};
    cell->listener = this;
    cell->SetActive(true);
    cell->sticky = true;
    cells.push_back(cell);
    Menu::GetInstance()->AddRenderableObject(cell);
  }
  // Calls the click handler directly, so the relocation offer, first in the table, is selected
  // before the player taps anything.
  OnSelectButtonClicked(cells.front(), true);

  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  const Math::Vector2 backAt{cx - 174, cy - 158}, buyAt{cx + 170, cy - 115}, offset{0, 9};
  controls->AddControl(backButton, kShopGroup, 1, GUIControlKind_Button, &backAt, nullptr, 4, "button_small_01",
                       nullptr, Localize_Text("STR_BACK"), "lith18", &offset, layer + 20);
  controls->AddControl(buyButton, kShopGroup, 1, GUIControlKind_Button, &buyAt, nullptr, 4, "button_small_02",
                       nullptr, Localize_Text("STR_SHOP_BUY"), "lith18", &offset, layer + 10);
  // The buy button stays off until Render has found the selected offer.
  controls->SetEnabled(buyButton, false);
  controls->SetVisible(buyButton, false);
}

void FreetoplayShop::OnSelectButtonClicked(SelectButton* button, bool /*value*/) {
  // The old cell is released before the new one is marked, so a click on the cell already selected
  // still leaves it selected.
  if (selectedCell != nullptr && selectedCell->selected) selectedCell->selected = false;
  button->selected = true;
  selectedCell = button;
}

void FreetoplayShop::OnActivate() { AdsManager::GetInstance()->rewardedVideoDelegate = this; }

void FreetoplayShop::OnDeactivate() {
  AdsManager* ads = AdsManager::GetInstance();
  // Lets go of the delegate only if it is still this shop, so one that has replaced it meanwhile
  // is kept.
  if (ads->rewardedVideoDelegate == this) ads->rewardedVideoDelegate = nullptr;
}

void FreetoplayShop::Render() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  if (controls->activeGroup != kShopGroup) return;
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  controls->DrawBackground("menu_shop_background");

  const color::rgba<unsigned char> emptyColour{255, 255, 255, 50};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Cells are numbered six to a row although four are drawn. Each row lies 79 lower and 45
      // further right than the one before. Numbers 19 and 20, columns 1 and 2 of row 3, are left
      // empty for the offers.
      const int p = 6 * i + j;
      if (p == 19 || p == 20) continue;
      Sprites_DrawSpriteEx("menu_hunt_cell_empty", cx - 361 + 45 * i + 90 * j, cy + 121 - 79 * i, 1, 1, 0, emptyColour,
                           9, layer);
    }
  }

  FontManager* fonts = FontManager::GetInstance();
  for (SelectButton* cell : cells) {
    const int p = cell->index == ShopOffer_Resupply ? 19 : 20;
    // The same formula as the empty grid, so an offer fills its gap: 19 gives row 3, column 1,
    // which is x = cx - 136 and y = cy - 116.
    const int i = p / 6, j = p % 6;
    const float x = cx - 361 + 45 * i + 90 * j, y = cy + 121 - 79 * i;
    cell->position = {x, y};
    cell->scale = {1, 1};
    Sprites_DrawSpriteEx("button_mini", x + 45, y + 17, 1, 1, 0, kWhite, 0, 2010);
    const Offer* offer = FindOffer(cell->index);
    const char* label = Localize_Text(offer->label);
    Math::Vector2 size;
    fonts->GetTextSize(label, "ofs13", size);
    // Shrinks a label wider than 64 and never enlarges one: a width of 80 gives 0.8, a width of 40
    // stays at 1. An empty label would divide by zero.
    const float labelScale = size.x > 0 ? std::min(1.0f, 64 / size.x) : 1.0f;
    fonts->PrintText(x + 45, y + 21, labelScale, kWhite, label, 6, "ofs13", 2020);
  }

  const Offer* offer = selectedCell != nullptr ? FindOffer(selectedCell->index) : nullptr;
  if (offer == nullptr) return;
  int cost = 0;
  const bool priced = GetOfferCost(offer->index, cost);
  const int balance = ProfileManager::GetInstance()->playerProfile.score;
  const bool affordable = priced && balance >= cost;
  controls->SetVisible(buyButton, true);
  // Only a missing or negative price disables the button. With too few credits it is merely half
  // transparent, because OnUpdate needs the click to flash the balance bar.
  controls->SetEnabled(buyButton, priced);
  controls->SetColor(buyButton, affordable ? kWhite : color::rgba<unsigned char>{255, 255, 255, 128});

  char costText[96], line1[1024], line2[1024];
  FormatText(costText, affordable ? "%d$" : "#3#p%d $#0", cost);
  FormatText(line1, Localize_Text(offer->description1), Data::CreditsOf(BalanceManager_GetValue(offer->videoKey)));
  // The second description takes the finished cost text as its argument, so costText must be
  // formatted first.
  FormatText(line2, Localize_Text(offer->description2), static_cast<const char*>(costText));
  fonts->PrintText(cx + 225, cy + 125, 1, kRed, Localize_Text(offer->label), 1, "ofs15", 20);
  fonts->PrintText(cx + 225, cy + 85, 1, kWhite, line1, 1, "ofs13", 20);
  fonts->PrintText(cx + 225, cy - 35, 1, kWhite, line2, 1, "ofs13", 20);
}

void FreetoplayShop::OnUpdate(float /*dt*/) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  if (controls->activeGroup != kShopGroup) return;
  if (controls->IsClicked(backButton)) {
    const U8 black[3] = {0, 0, 0};
    controls->StartTransition(17, 0.12f, 0.12f, black, nullptr);
  }
  if (!controls->IsClicked(buyButton) || selectedCell == nullptr) return;
  const Offer* offer = FindOffer(selectedCell->index);
  int cost = 0;
  // The price is looked up again at the click, under the same rule Render used to enable the
  // button.
  if (offer == nullptr || !GetOfferCost(offer->index, cost)) return;
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  // An exact match is enough: 500 credits buy an offer of 500. A refusal returns before the
  // profile is changed.
  if (profile.score < cost) {
    if (balanceBar != nullptr) balanceBar->FlashCredits();
    return;
  }
  profile.score = Data::HeldCredits(profile.score, -static_cast<std::int64_t>(cost));
  ++OfferCount(profile, offer->index);
  AnalyticsEventTracker* tracker = AnalyticsEventTracker::GetInstance();
  tracker->AddResourceSpend("credits", static_cast<float>(cost), "shop", offer->resource);
  tracker->AddResourceGain(offer->resource, 1, "shop", "buy");
}

void FreetoplayShop::OnRewardedVideoLoadingFailed() {
  LOG_I("failed");
  Menu::GetInstance()->PushNotification(Localize_Text("STR_NO_ADS"));
}

void FreetoplayShop::OnRewardedVideoStartShowing(AdsPlacement /*placement*/) { LOG_I("start"); }

void FreetoplayShop::OnRewardedVideoShowFailed(AdsPlacement placement) {
  LOG_I("placement: %d", static_cast<int>(placement));
  // A failed showing gives the same notice as a failed loading, and neither changes the profile.
  Menu::GetInstance()->PushNotification(Localize_Text("STR_NO_ADS"));
}

void FreetoplayShop::OnRewardedVideoClosed(AdsPlacement /*placement*/, bool finished) {
  // Closing grants nothing, even when finished is true; the reward is given in
  // OnRewardedVideoFinished.
  LOG_I("finished: %s", finished ? "true" : "false");
}

void FreetoplayShop::OnRewardedVideoFinished(AdsPlacement /*placement*/, const std::string_view& reward,
                                             double amount) {
  // A string_view need not end in a zero, which %s requires, hence the copy.
  const std::string rewardName(reward);
  LOG_I("rewardName: '%s', rewardAmount: %f", rewardName.c_str(), amount);
  if (selectedCell == nullptr) return;
  // The grant follows the cell selected when the callback arrives. The network's reward name and
  // amount are only logged.
  const Offer* offer = FindOffer(selectedCell->index);
  if (offer != nullptr) {
    const bool relocation = offer->index == ShopOffer_Relocation;
    // A count of the balance value's, the profile's held to its bound.
    const int n = Data::CreditsOf(BalanceManager_GetValue(offer->videoKey));
    int& count = OfferCount(ProfileManager::GetInstance()->playerProfile, offer->index);
    // The sum is made in 64 bits so that it cannot overflow before the cap: 999998 plus 5 ends at
    // 999999.
    count = static_cast<int>(std::min<std::int64_t>(std::int64_t{count} + n, 999999));
    AnalyticsEventTracker* tracker = AnalyticsEventTracker::GetInstance();
    tracker->AddResourceGain(offer->resource, static_cast<float>(n), "shop", "video");
    tracker->AddDesignEvent(relocation ? "ads:video:relocations" : "ads:video:resupplies");
    AnalyticsManager::GetInstance()->LogEvent("service_google_analytics", "Ads", "Rewarded video",
                                              relocation ? "Relocations" : "Resupplies");
    Menu::GetInstance()->PushNotification(Localize_Text(relocation ? "STR_RELOCATION_RECEIVED" : "STR_RESUPPLY_RECEIVED"));
  }
  // Saving comes after the count has been raised, so that the stored progress includes the reward.
  SaveGameManager::GetInstance()->SaveGame();
  CloudManager::GetInstance()->SaveProgress();
}

// --- the popup of too few credits ------------------------------------------

FewPointsPopup::FewPointsPopup() {
  layer = 2000;
  shown = false;
  CreateControls();
}

void FewPointsPopup::CreateControls() {
  // Creating the controls drops the skip listener, so an owner has to set it afterwards.
  listener = nullptr;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const Math::Vector2 offset{0, 9};
  controls->AddControl(skipButton, 1, 14, GUIControlKind_Button, nullptr, nullptr, 4, "button_small_02", nullptr,
                       Localize_Text("STR_FEW_PTS_POPUP_SKIP"), "lith18", &offset, layer + 20);
  controls->SetPosition(skipButton, VirtualScreenCenterX - 120, VirtualScreenCenterY - 80);
  controls->SetVisible(skipButton, false);
}

void TellPopupLifecycle(PopupLifecycleListener*& held, bool shown) {
  if (shown) {
    // The listener is remembered at opening, so the same one hears the closing even if the menu's
    // has changed by then. A second closing finds null and tells nobody.
    held = Menu::GetInstance()->popupLifecycleListener;
    if (held != nullptr) held->OnPopupOpened();
  } else {
    if (held != nullptr) held->OnPopupClosed();
    held = nullptr;
  }
}

void FewPointsPopup::SetShown(bool value) {
  // Set before the lifecycle listener is told, so that it already sees the new state.
  shown = value;
  TellPopupLifecycle(lifecycleListener, value);
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetVisible(skipButton, value);
  controls->SetEnabled(skipButton, value);
}

void FewPointsPopup::Render() {
  const float x = VirtualScreenCenterX - 120, cy = VirtualScreenCenterY;
  Sprites_DrawSpriteEx("few_points_popup_background", x, cy, 1, 1, 0, kWhite, 0, layer);
  FontManager* fonts = FontManager::GetInstance();
  fonts->PrintText(x, cy + 100, 1, kWhite, Localize_Text("STR_SHOP_POPUP_TITLE"), 2, "ofs15", layer + 10);
  fonts->PrintText(x, cy + 45, 1, kWhite, Localize_Text("STR_SHOP_POPUP_TEXT"), 2, "ofs13", layer + 10);
}

void FewPointsPopup::OnUpdate(float /*dt*/) {
  if (!GUIControlManager::GetInstance()->IsClicked(skipButton)) return;
  LOG_I("fp_popup_skip");
  // The popup does not close itself; hiding it is left to the listener.
  if (listener != nullptr) listener->OnSkip();
}
