/*
 * Offers a relocation or a resupply in the middle of a hunt, for credits or for a rewarded video.
 * Create makes the buttons once; Open pauses the game and switches the interface to the offer,
 * OnUpdate polls the buttons, and Close returns to the hunt. While waitingForVideo is set the
 * popup can be neither hidden nor opened anew, until one of the video callbacks clears the flag.
 * The reward is granted in the finished callback, while the closed and failed ones decide whether
 * the offer comes back.
 */
#include "Game/Menu/GetResourceInGamePopup.h"

#include <cstdio>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/Log.h"
#include "Core/Sprites.h"
#include "Game/BalanceManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/MenuTexts.h"
#include "Game/ProfileManager.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Utils/LoadingViewManager.h"
#include "Port/Data/Numbers.h"

namespace {

constexpr int kGroup = 8;
constexpr int kMask = GameGUIState_ResourceOffer;
constexpr const char* kSource = "src/Sources/Game/Menu/GetResourceInGamePopup";
constexpr color::rgba<unsigned char> kWhite{255, 255, 255, 255};
constexpr color::rgba<unsigned char> kGrey{128, 128, 128, 128};

}  // namespace

GetResourceInGamePopup::GetResourceInGamePopup() {
  layer = 2000;
  shown = false;
  active = false;
}

// The popup is allocated here and handed out as a plain pointer, so its lifetime is up to the
// caller. Relocation is just the starting kind; Open sets the one on offer.
GetResourceInGamePopup* GetResourceInGamePopup::Create() {
  auto* popup = new GetResourceInGamePopup();
  popup->resourceKind = kRelocation;
  popup->waitingForVideo = false;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float w = VirtualScreenSize.x, h = VirtualScreenSize.y;
  const Math::Vector2 offset{0, 9};
  const Math::Vector2 buyAt{w / 2, h / 2 - 96};
  controls->AddControl(popup->buyButton, kGroup, kMask, GUIControlKind_Button, &buyAt, nullptr, 4, "button_small_01",
                       nullptr, Localize_Text("STR_SHOP_BUY"), "lith18", &offset, 2010);
  const Math::Vector2 videoAt{w / 2 + 68, h / 2 - 96};
  controls->AddControl(popup->watchVideoButton, kGroup, kMask, GUIControlKind_Button, &videoAt, nullptr, 4,
                       "button_small_02", nullptr, Localize_Text("STR_SHOP_WATCH_VIDEO"), "lith18", &offset, 2010);
  Math::Vector2 window;
  Sprites_GetSpriteSize("game_stats_window", &window);
  // Close sits one sprite width right and one height up from the centre, less 4 and 35. For a 200
  // by 150 sprite and a centre of 240, 160 that is x = 436 and y = 275.
  const Math::Vector2 closeAt{w / 2 - 4 + window.x, h / 2 - 35 + window.y};
  controls->AddControl(popup->closeButton, kGroup, kMask, GUIControlKind_Button, &closeAt, nullptr, 4, "button_close",
                       "button_close_pressed", nullptr, nullptr, nullptr, 2010);
  return popup;
}

void GetResourceInGamePopup::ShowButtons(bool visible) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  for (int index : {buyButton, watchVideoButton, closeButton}) controls->SetVisible(index, visible);
}

void GetResourceInGamePopup::Open(int kind) {
  // A second call while the offer is up or a video pending does nothing, so resourceKind cannot
  // change under an offer already made.
  if (shown || waitingForVideo) return;
  GameGUI::GetInstance()->m_event = GameGUIState_ResourceOffer;
  g_gamePaused = true;
  resourceKind = kind;
  ShowButtons(true);
  SetShown(true);
}

// Callers must make sure waitingForVideo is false first: SetShown(false) would otherwise be
// ignored while the rest of this method resumed the hunt.
void GetResourceInGamePopup::Close() {
  LoadingViewManager::GetInstance()->ClearDelegate();
  SetShown(false);
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetVisible(watchVideoButton, false);
  controls->SetVisible(closeButton, false);
  GameGUI::GetInstance()->m_event = GameGUIState_Hunt;
  // OnUpdate had made the offer's mask the active one, so the hunt's has to be put back here.
  controls->SetActiveGroup(kGroup, GameGUIState_Hunt);
  g_gamePaused = false;
}

void GetResourceInGamePopup::SetShown(bool value) {
  if (!value && waitingForVideo) return;
  shown = value;
  // The menu's popup flag keeps the mouse free while the offer is open.
  Menu::GetInstance()->popup96Shown = value;
}

// Brings the same offer back after a video that failed or was broken off. It undoes the state and
// pause set by Close, and resourceKind is still the one from Open.
void GetResourceInGamePopup::Reopen() {
  waitingForVideo = false;
  SetShown(true);
  GameGUI::GetInstance()->m_event = GameGUIState_ResourceOffer;
  g_gamePaused = true;
}

void GetResourceInGamePopup::OnActivate() { AdsManager::GetInstance()->rewardedVideoDelegate = this; }

void GetResourceInGamePopup::OnDeactivate() {
  AdsManager* ads = AdsManager::GetInstance();
  // Another object may have registered since; its registration is left alone.
  if (ads->rewardedVideoDelegate == this) ads->rewardedVideoDelegate = nullptr;
}

// Looked up on each call, so the price drawn by Render and the one charged by OnUpdate come from
// the same balance value.
int GetResourceInGamePopup::Cost() const {
  return Data::CreditsOf(BalanceManager_GetValue(resourceKind == kRelocation ? "RELOCATIONS_COST" : "RESUPPLIES_COST"));
}

void GetResourceInGamePopup::OnUpdate(float /*dt*/) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetActiveGroup(kGroup, kMask);
  if (controls->IsClicked(closeButton)) {
    // While a video is pending the button does nothing; the callbacks end the offer then.
    if (!waitingForVideo) Close();
    return;
  }
  if (controls->IsClicked(buyButton)) {
    PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
    AnalyticsEventTracker* tracker = AnalyticsEventTracker::GetInstance();
    const int cost = Cost();
    // Tested again at the moment of buying, because Render disables the button only when it draws.
    const bool affordable = profile.score >= cost;
    if (resourceKind == kResupply) {
      if (affordable) {
        // Payment and the raised stock come before the action itself. A score of 500 and a cost of
        // 200 pass 500 and -200 to HeldCredits.
        profile.score = Data::HeldCredits(profile.score, -static_cast<std::int64_t>(cost));
        ++profile.resupplies;
        tracker->AddResourceSpend("credits", static_cast<float>(cost), "gameplay", "resupplies");
        tracker->AddResourceGain("resupplies", 1, "gameplay", "buy");
        GameGUI::GetInstance()->Resupply(true);
      }
    } else if (affordable) {
      // Only a relocation paid for starts one.
      profile.score = Data::HeldCredits(profile.score, -static_cast<std::int64_t>(cost));
      ++profile.relocates;
      tracker->AddResourceSpend("credits", static_cast<float>(cost), "gameplay", "relocations");
      tracker->AddResourceGain("relocations", 1, "gameplay", "buy");
      GameGUI::GetInstance()->Relocate();
    }
    // Also reached when the credits were short: a click on Buy ends the offer in either case.
    if (!waitingForVideo) Close();
    return;
  }
  if (controls->IsClicked(watchVideoButton)) {
    // Set before the call, so that a callback arriving during it can clear the flag. Set
    // afterwards, it would stay on and block the popup.
    waitingForVideo = true;
    AdsManager::GetInstance()->ShowRewardedVideo(AdsPlacement_RewardResourceInGame);
  }
}

void GetResourceInGamePopup::Render() {
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  for (U32 flags : {10u, 38u, 25u, 53u}) Sprites_DrawSpriteEx("game_stats_window", cx, cy, 1, 1, 0, kWhite, flags, 2000);
  const int cost = Cost();
  const bool affordable = ProfileManager::GetInstance()->playerProfile.score >= cost;
  char price[64];
  // A cost of 200 gives "#7200$#0" when affordable and "#3#p200$#0" when not; the digit after #
  // belongs to the text code, not to the price.
  std::snprintf(price, sizeof price, affordable ? "#7%d$#0" : "#3#p%d$#0", cost);
  char message[512];
  FormatText(message, Localize_Text(resourceKind == kRelocation ? "STR_GET_RELOCATION_IN_GAME" : "STR_GET_RESUPPLY_IN_GAME"),
             static_cast<const char*>(price));
  FontManager::GetInstance()->PrintText(cx, cy + 30, 1, kWhite, message, 2, "ofs15", 2010);
  GUIControlManager* controls = GUIControlManager::GetInstance();
  // Refreshed with every drawing, so the button follows a change of the credits while the offer is
  // open.
  controls->SetEnabled(buyButton, affordable);
  controls->SetColor(buyButton, affordable ? kWhite : kGrey);
  // The desktop has no videos to offer.
  controls->SetVisible(watchVideoButton, false);
  controls->SetEnabled(watchVideoButton, false);
}

void GetResourceInGamePopup::OnRewardedVideoStartShowing(AdsPlacement /*placement*/) {
  Log_Message(LOG_PRIORITY_INFO, kSource, "OnRewardedVideoStartShowing", __LINE__, "start");
  ShowButtons(false);
}

void GetResourceInGamePopup::OnRewardedVideoLoadingFailed() {
  Log_Message(LOG_PRIORITY_INFO, kSource, "OnRewardedVideoLoadingFailed", __LINE__, "failed");
  Menu::GetInstance()->PushNotification(Localize_Text("STR_NO_ADS"));
  ShowButtons(true);
  // Reopen also clears waitingForVideo, without which the offer could no longer be closed.
  Reopen();
}

void GetResourceInGamePopup::OnRewardedVideoShowFailed(AdsPlacement placement) {
  Log_MessageF(LOG_PRIORITY_INFO, kSource, "OnRewardedVideoShowFailed", __LINE__, "placement: %d",
               static_cast<int>(placement));
  Menu::GetInstance()->PushNotification(Localize_Text("STR_NO_ADS"));
  ShowButtons(true);
  Reopen();
}

void GetResourceInGamePopup::OnRewardedVideoClosed(AdsPlacement /*placement*/, bool finished) {
  Log_MessageF(LOG_PRIORITY_INFO, kSource, "OnRewardedVideoClosed", __LINE__, "finished: %s",
               finished ? "true" : "false");
  // The flag must fall before Close, or SetShown would refuse to hide the popup. After an
  // unfinished video Reopen then overrides the Hunt state that Close has just set, so the offer is
  // back and the game paused.
  waitingForVideo = false;
  Close();
  ShowButtons(true);
  if (!finished) Reopen();
}

void GetResourceInGamePopup::OnRewardedVideoFinished(AdsPlacement /*placement*/, const std::string_view& reward,
                                                     double amount) {
  // A string_view need not end in a null character, which %s requires, hence the copy. Name and
  // amount are merely logged: the reward is one unit of the kind on offer, whatever they say.
  const std::string name(reward);
  Log_MessageF(LOG_PRIORITY_INFO, kSource, "OnRewardedVideoFinished", __LINE__, "rewardName: '%s', rewardAmount: %f",
               name.c_str(), amount);
  PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  AnalyticsEventTracker* tracker = AnalyticsEventTracker::GetInstance();
  if (resourceKind == kRelocation) {
    ++profile.relocates;
    tracker->AddResourceGain("relocations", 1, "gameplay", "video");
    GameGUI::GetInstance()->Relocate();
  } else {
    ++profile.resupplies;
    tracker->AddResourceGain("resupplies", 1, "gameplay", "video");
    GameGUI::GetInstance()->Resupply(true);
  }
}
