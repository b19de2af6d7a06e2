/*
 * Checks the ads manager where no ad back end answers, and then with the answers of one played by
 * hand through the ApplovinManager bridge. Requests go in through the manager; results come back
 * through the bridge to a recording popup, the sound's mute state and the interstitial timers.
 * Privacy decisions enter through a fake privacy manager, and the consent calls they cause are
 * counted. The bridge has to exist before a manager is built, so the fixture creates it first and
 * destroys it last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Ads/AdsManager.h"
#include "Core/SoundManager.h"
#include "Port/Bridge/BridgeServices.h"
#include "Utils/AnalyticsManager.h"

namespace {

// A privacy manager that answers from a table and keeps its delegates.
class FakePrivacy : public IUserPrivacyManager {
 public:
  // The policy must not be null, since it is made into a string. A policy other than the two in
  // the table is Undecided.
  UserDecision GetPolicyUserDecisionState(const char* policy) const override {
    return std::string(policy) == "DataUsage" ? dataUsage : std::string(policy) == "UnderageStatus" ? underage
                                                                                                     : Undecided;
  }
  void SetPolicyUserDecisionState(const char*, UserDecision) override {}
  bool GetPolicyDocument(const char*, const char*, std::string&) const override { return false; }
  // Duplicates are kept, so a manager that registered twice would show up in the list comparisons.
  void AddDelegate(IUserPrivacyDelegate* delegate) override { delegates.push_back(delegate); }
  void RemoveDelegate(IUserPrivacyDelegate* delegate) override {
    delegates.erase(std::remove(delegates.begin(), delegates.end(), delegate), delegates.end());
  }
  UserDecision dataUsage = Undecided, underage = Undecided;
  std::vector<IUserPrivacyDelegate*> delegates;
};

// The ads manager with the consent calls to its back end counted.
class CountingAds : public AdsManagerApplovinAndroid {
 public:
  using AdsManagerApplovinAndroid::AdsManagerApplovinAndroid;
  // Calls made while the base class is being constructed do not reach this override, so the list
  // holds only what changed after construction.
  void SetHasUserConsent(bool consent) override { consents.push_back(consent); }
  void SetIsAgeRestrictedUser(bool restricted) override { ages.push_back(restricted); }
  std::vector<bool> consents, ages;
};

// Writes each answer down as text with the placement's number, so one comparison checks kind,
// order and placement together.
struct Popup : IRewardedVideoAdsDelegate {
  void OnRewardedVideoLoadingFailed() override { events.push_back("loading failed"); }
  void OnRewardedVideoStartShowing(AdsPlacement p) override { events.push_back("showing " + std::to_string(p)); }
  void OnRewardedVideoShowFailed(AdsPlacement p) override { events.push_back("failed " + std::to_string(p)); }
  void OnRewardedVideoClosed(AdsPlacement p, bool) override { events.push_back("closed " + std::to_string(p)); }
  void OnRewardedVideoFinished(AdsPlacement p, const std::string_view& r, double a) override {
    // The amount is cut to a whole number: 3 of "revive" for placement 7 reads "finished 7 revive
    // 3".
    events.push_back("finished " + std::to_string(p) + " " + std::string(r) + " " + std::to_string(int(a)));
  }
  std::vector<std::string> events;
};

// The "service_google_analytics" events.
struct Analytics : IAnalyticsService {
  void Start() override {}
  void LogEvent(const char* c, const char* a, const char* l) override { events.push_back(std::string(c) + a + l); }
  void LogEventValue(const char*, const char*, const char*, int) override {}
  void SetUserProperty(const void*) override {}
  void SetScreen(const void*) override {}
  void Flush() override {}
  std::vector<std::string> events;
};

// The privacy manager is a member and the ads managers on the stack are locals of the test body,
// so these are gone before the bridge and the privacy manager are.
class Ads : public ::testing::Test {
 protected:
  void SetUp() override { ApplovinManager::Create(); }
  void TearDown() override { ApplovinManager::Destroy(); }
  FakePrivacy privacy;
};

}  // namespace

TEST(AdsPlacements, NamesBothWays) {
  EXPECT_STREQ(AdsPlacementToString(AdsPlacement_GameLaunch), "GameLaunch");
  EXPECT_STREQ(AdsPlacementToString(AdsPlacement_RewardFreemiumShop), "RewardFreemiumShop");
  // Numbers without a name give null, so a caller must check before using the text.
  EXPECT_EQ(AdsPlacementToString(static_cast<AdsPlacement>(9)), nullptr);
  EXPECT_EQ(AdsPlacementToString(static_cast<AdsPlacement>(-1)), nullptr);
  EXPECT_EQ(AdsPlacementFromString("RewardFreemiumShop"), AdsPlacement_RewardFreemiumShop);
  EXPECT_EQ(AdsPlacementFromString("RewardRevive"), AdsPlacement_RewardRevive);
  EXPECT_EQ(AdsPlacementFromString(""), -1);
  // The whole name has to match, with its case; otherwise the answer is -1.
  EXPECT_EQ(AdsPlacementFromString("gamelaunch"), -1);
  EXPECT_EQ(AdsPlacementFromString("GameLaunchX"), -1);
}

TEST_F(Ads, ARewardedVideoFailsWithinTheRequest) {
  CountingAds ads(&privacy);
  bool ready = false;
  ads.Init([&ready] { ready = true; });
  EXPECT_TRUE(ready);  // no ad back end: the start-up goes on at once
  EXPECT_FALSE(ads.CanShowCMPForExistingUsers());

  Popup popup;
  ads.rewardedVideoDelegate = &popup;
  // Muted by hand, so that the unmuting on failure can be seen.
  SoundManager::GetInstance()->setMuted(true);
  // The failure arrives before this call returns, so a popup must have its delegate set beforehand
  // and be ready to be called from inside its own request.
  ads.ShowRewardedVideo(AdsPlacement_RewardRevive);
  EXPECT_EQ(popup.events, std::vector<std::string>{"failed 7"});
  EXPECT_FALSE(SoundManager::GetInstance()->isMuted());
  EXPECT_FALSE(ads.IsRewardedPending());

  ads.rewardedVideoDelegate = nullptr;  // the popup has gone: only the sound is unmuted
  SoundManager::GetInstance()->setMuted(true);
  ads.ShowRewardedVideo(AdsPlacement_RewardResourceInGame);
  EXPECT_FALSE(SoundManager::GetInstance()->isMuted());
  EXPECT_EQ(popup.events.size(), 1u);

  // An ad back end's answers reach the popup with the placement of their name.
  ads.rewardedVideoDelegate = &popup;
  ApplovinManager* bridge = ApplovinManager::Get();
  bridge->RewardedDisplayed("RewardRevive", "", "");
  bridge->UserRewarded("RewardRevive", "", "", 3, "revive");
  // A name that is no placement still closes the video, with placement -1.
  bridge->RewardedHidden("Unknown", "", "");
  EXPECT_EQ(popup.events,
            (std::vector<std::string>{"failed 7", "showing 7", "finished 7 revive 3", "closed -1"}));
  EXPECT_FLOAT_EQ(ads.InterstitialCooldown(), 30.0f);
}

TEST_F(Ads, TheInterstitialDelayRunsOutWithoutAnAd) {
  static Analytics analytics;  // the manager keeps it for the whole run
  ASSERT_TRUE(AnalyticsManager::GetInstance()->RegisterService("service_google_analytics", &analytics));
  // A name is taken once. An empty name and a null service are refused too.
  EXPECT_FALSE(AnalyticsManager::GetInstance()->RegisterService("service_google_analytics", &analytics));
  EXPECT_FALSE(AnalyticsManager::GetInstance()->RegisterService("", &analytics));
  EXPECT_FALSE(AnalyticsManager::GetInstance()->RegisterService("other", nullptr));

  CountingAds ads(&privacy);
  // -1 means that no delay is running.
  EXPECT_FLOAT_EQ(ads.InterstitialDelay(), -1.0f);
  ads.ArmInterstitialOnResume();
  EXPECT_FLOAT_EQ(ads.InterstitialDelay(), 1.0f);
  // 3 x 0.3 s leaves 0.1 s of the one second; the fourth frame passes zero, and the delay goes
  // back to -1 with nothing shown or logged.
  for (int frame = 0; frame < 3; ++frame) ads.UpdateInterstitialTimer(0.3f);
  EXPECT_NEAR(ads.InterstitialDelay(), 0.1f, 1e-5);
  ads.UpdateInterstitialTimer(0.3f);
  EXPECT_FLOAT_EQ(ads.InterstitialDelay(), -1.0f);
  EXPECT_TRUE(analytics.events.empty());
  EXPECT_EQ(ads.InterstitialsShown(), 0);

  ads.ArmInterstitialOnResume();
  ads.CancelInterstitialTimer();  // minimised again
  EXPECT_FLOAT_EQ(ads.InterstitialDelay(), -1.0f);

  // After a rewarded video the delay is not armed until the cool-down has run out.
  ads.NotifyRewardedVideoClosed(AdsPlacement_RewardRevive, true);
  ads.ArmInterstitialOnResume();
  EXPECT_FLOAT_EQ(ads.InterstitialDelay(), -1.0f);
  // 120 x 0.25 s is exactly the 30 s of the cool-down. The same call that runs the delay down also
  // runs the cool-down, so it must go on while no delay is armed.
  for (int frame = 0; frame < 120; ++frame) ads.UpdateInterstitialTimer(0.25f);
  EXPECT_FLOAT_EQ(ads.InterstitialCooldown(), 0.0f);
  ads.ArmInterstitialOnResume();
  EXPECT_FLOAT_EQ(ads.InterstitialDelay(), 1.0f);

  // Interstitials of an ad back end: the cool-down grows by 30 s each, up to 180 s.
  const float cooldowns[] = {30, 60, 90, 120, 150, 180, 180};
  ApplovinManager* bridge = ApplovinManager::Get();
  for (float expected : cooldowns) {
    bridge->InterstitialDisplayed("GameLaunch", "", "");
    EXPECT_TRUE(ads.IsInterstitialShowing());
    ads.CancelInterstitialTimer();  // kept while an interstitial shows
    // Still the second armed before the loop, as no timer update runs in between.
    EXPECT_FLOAT_EQ(ads.InterstitialDelay(), 1.0f);
    bridge->InterstitialHidden("GameLaunch", "", "");
    EXPECT_FLOAT_EQ(ads.InterstitialCooldown(), expected);
  }
  EXPECT_FALSE(SoundManager::GetInstance()->isMuted());
}

TEST_F(Ads, ConsentFollowsThePrivacyDecisions) {
  privacy.dataUsage = IUserPrivacyManager::Accepted;
  privacy.underage = IUserPrivacyManager::Declined;
  CountingAds ads(&privacy);
  // The decisions already made are read at construction, without waiting for a change to be
  // reported.
  EXPECT_TRUE(ads.HasUserConsent());
  EXPECT_FALSE(ads.IsAgeRestrictedUser());
  ASSERT_EQ(privacy.delegates, std::vector<IUserPrivacyDelegate*>{&ads});

  IUserPrivacyDelegate* delegate = &ads;
  // The table still says Accepted, so the new decision must be taken from the argument and not
  // asked for again.
  delegate->OnPolicyUserDecisionChanged("DataUsage", IUserPrivacyManager::Declined);
  delegate->OnPolicyUserDecisionChanged("DataUsage", IUserPrivacyManager::Declined);
  // Undecided counts as no consent, the same as Declined. The three calls are thus one change, and
  // the back end hears of it once.
  delegate->OnPolicyUserDecisionChanged("DataUsage", IUserPrivacyManager::Undecided);  // still no consent
  delegate->OnPolicyUserDecisionChanged("UnderageStatus", IUserPrivacyManager::Accepted);
  // Another policy or a null name must change nothing.
  delegate->OnPolicyUserDecisionChanged("TermsOfUseAndPrivacy", IUserPrivacyManager::Declined);
  delegate->OnPolicyUserDecisionChanged(nullptr, IUserPrivacyManager::Accepted);
  EXPECT_EQ(ads.consents, std::vector<bool>{false});
  EXPECT_EQ(ads.ages, std::vector<bool>{true});
}

TEST_F(Ads, AReplacedManagerLeavesThePrivacyDelegates) {
  AdsManager* first = new AdsManagerApplovinAndroid(&privacy);
  AdsManager::ReplaceInstance(first);
  EXPECT_EQ(AdsManager::GetInstance(), first);
  AdsManager* second = new AdsManagerApplovinAndroid(&privacy);
  AdsManager::ReplaceInstance(second);
  EXPECT_EQ(AdsManager::GetInstance(), second);
  // The replaced manager's entry must be gone, or the privacy manager would go on telling it of
  // decisions.
  EXPECT_EQ(privacy.delegates, std::vector<IUserPrivacyDelegate*>{second});
  // Replacing with null clears the last entry, so no manager stays tied to this fixture's privacy
  // manager after the test.
  AdsManager::ReplaceInstance(nullptr);
  EXPECT_TRUE(privacy.delegates.empty());
}
