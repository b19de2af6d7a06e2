// The menu's screens frame by frame: their buttons, the faded transitions
// between them, the back action and what is drawn behind the controls.
#include <algorithm>
#include <cmath>
#include <string>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/PlatformUtils.h"
#include "Core/Privacy/UserPrivacyManager.h"
#include "Core/SettingsManager.h"
#include "Core/SoundManager.h"
#include "Core/Sprites.h"
#include "Ads/AdsManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/GetResourceInGamePopup.h"
#include "Game/Menu/UnlockItemPopup.h"
#include "Game/ProfileManager.h"
#include "Port/App/DesktopMenus.h"
#include "Port/App/GameSwitch.h"
#include "Port/Content/Content.h"
#include "Port/Mods/Mods.h"
#include "Port/Overlay/Overlay.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/App/GameTable.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Utils/AnalyticsManager.h"
#include "Utils/FeaturesManager.h"
#include "Utils/GameServicesManager.h"

// Runs the menu's stages: Process reads clicks, RenderBackground draws the current stage, and
// OnBackPressed handles the back action. A click usually starts a transition with a kind number;
// the control manager's Update later reports that kind at the switch point, and OnSwitchPoint then
// changes the stage. The numbers given to StartTransition must therefore match the cases there,
// under the stage the transition leaves. Each screen's controls form a group, and a stage makes
// its group active before its buttons are tested.
int MenuMusicSound();

namespace {

bool FirstGame() { return Port::GetCurrentGame() == 0; }

const color::rgba<unsigned char> kWhite{255, 255, 255, 255};
constexpr const char* kAnalytics = "service_google_analytics";
// The maker's pages behind the privacy screen's two links.
constexpr const char* kTermsUrl = "https://veldrakken.invalid/terms-of-service";
constexpr const char* kPolicyUrl = "https://veldrakken.invalid/privacy-policy";

// The stage seen by the last Process call, or -1 before the first. It lets game services be
// switched on a change of stage and not in each frame.
int g_seenStage = -1;

Game* TheGame() { return Game::GetInstance(); }
// Takes a plain int so that stored return stages can be passed without a cast at each call.
void SetStage(int stage) { TheGame()->SetNextStage(static_cast<GameStage>(stage)); }

bool LateStageRun() { return (AppCore::GetInstance()->GetStageFlags() & AppCore::kLateDone) != 0; }

// A text button of the menu's defaults: kind 1, centred over its lower edge,
// "lith18", drawn at 1000.
int AddButton(int group, float x, float y, const char* sprite, const char* text, float textDy = 11) {
  int index = -1;
  const Math::Vector2 at{x, y}, offset{0, textDy};
  GUIControlManager::GetInstance()->AddControl(index, group, 1, GUIControlKind_Button, &at, nullptr, 4, sprite, nullptr,
                                               text, "lith18", &offset, 1000);
  return index;
}

// Visibility and enabling are separate settings, so both are cleared.
void Hide(int index) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetVisible(index, false);
  controls->SetEnabled(index, false);
}

void LogEvent(const char* category, const char* action, const char* label) {
  AnalyticsManager::GetInstance()->LogEvent(kAnalytics, category, action, label);
}

}  // namespace

// --- the screens' controls ---

void Menu::CreateMainButtons() {
  // The buttons form a column 42 apart. Both games fill four rows, so the More button is at y -
  // 126 in either case.
  const float x = VirtualScreenCenterX - 45, y = VirtualScreenCenterY - 16;
  huntButton = AddButton(0, x, y, "button_med_01", Localize_Text("STR_HUNT"));
  // Each game creates just one of surviveButton and achievementsButton here, and Process tests the
  // one that belongs to the running game.
  if (FirstGame()) {
    surviveButton = AddButton(0, x, y - 42, "button_med_02", Localize_Text("STR_SURVIVE"));
    trophyButton = AddButton(0, x, y - 84, "button_med_03", Localize_Text("STR_TROPHY"));
  } else {
    trophyButton = AddButton(0, x, y - 42, "button_med_03", Localize_Text("STR_TROPHY"));
    achievementsButton = AddButton(0, x, y - 84, "button_med_02", Localize_Text("STR_ACHIEVEMENTS"));
  }
  moreButton = AddButton(0, x, y - 126, "button_med_04", Localize_Text("STR_MORE"));
}

// Reads the place of moreButton, so CreateMainButtons must have run. The button starts hidden and
// disabled; Process handles its click once it has been enabled.
void Menu::CreateHelpButton() {
  float x = 0, y = 0;
  GUIControlManager::GetInstance()->GetPosition(moreButton, x, y);
  helpButton = AddButton(0, x - 120, y + 2, "button_tiny", "?", 9);
  Hide(helpButton);
}

void Menu::CreateMoreButtons() {
  const float x = VirtualScreenCenterX - 45, y = VirtualScreenCenterY + 89;
  moreAchievementsButton = AddButton(3, x, y, "button_med_02", Localize_Text("STR_ACHIEVEMENTS"));
  // The other game has its achievements button on the main screen. The one here is still created,
  // so the rows below stay where they are.
  if (!FirstGame()) Hide(moreAchievementsButton);
  optionsButton = AddButton(3, x, y - 42, "button_med_01", Localize_Text("STR_OPTIONS"));
  moreHelpButton = AddButton(3, x, y - 84, "button_med_02", Localize_Text("STR_HELP"));
  privacyButton = AddButton(3, x, y - 126, "button_med_02", Localize_Text("STR_PRIVACY_MENU_BUTTON"));
  aboutButton = AddButton(3, x, y - 168, "button_med_02", Localize_Text("STR_ABOUT"));
  moreBackButton = AddButton(3, x, y - 231, "button_med_04", Localize_Text("STR_BACK"));
}

void Menu::CreatePrivacyButtons() {
  const float x = VirtualScreenCenterX - 45, y = VirtualScreenCenterY + 89;
  termsButton = AddButton(12, x, y, "button_med_02", Localize_Text("STR_PRIVACY_TOU"));
  policyButton = AddButton(12, x, y - 42, "button_med_02", Localize_Text("STR_PRIVACY_POLICY"));
  revokeButton = AddButton(12, x, y - 84, "button_med_02", Localize_Text("STR_PRIVACY_MENU_REVOKE_BUTTON"));
  // Whether this button is offered is settled on each entry to the privacy screen, at switch point
  // 20.
  consentFormButton = AddButton(12, x, y - 126, "button_med_02", Localize_Text("STR_PRIVACY_MENU_CMP_BUTTON"));
  privacyBackButton = AddButton(12, x, y - 189, "button_med_02", Localize_Text("STR_BACK"));
}

void Menu::CreateHelpAboutDocumentButtons() {
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  const float w = VirtualScreenSize.x, h = VirtualScreenSize.y;
  helpBackButton = AddButton(4, 80, cy - 158, "button_small_01", Localize_Text("STR_BACK"), 9);
  static constexpr const char* kPages[4][2] = {{"button_med_01", "STR_HELP_CONTROLS"},
                                               {"button_med_02", "STR_HELP_HUNTING"},
                                               {"button_med_03", "STR_HELP_SCORING"},
                                               {"button_med_02", "STR_HELP_DINOPEDIA"}};
  for (int i = 0; i < 4; ++i) helpPageButtons[i] = AddButton(4, 85, cy + 52 - 42.0f * i, kPages[i][0], Localize_Text(kPages[i][1]));
  g_helpPage = 0;

  GUIControlManager* controls = GUIControlManager::GetInstance();
  const Math::Vector2 origin{0, 0}, size{w, h};
  // A button without sprite or text that covers the whole screen at layer 0. ProcessAboutText
  // reads whether it is held to speed up the credits.
  controls->AddControl(aboutScrollArea, 5, 1, GUIControlKind_Button, &origin, &size, 0, nullptr, nullptr, nullptr,
                       nullptr, nullptr, 0);
  aboutBackButton = AddButton(5, cx - 174, cy - 158, "button_small_01", Localize_Text("STR_BACK"), 9);
  documentBackButton = AddButton(13, w - 67, 7, "button_small_01", Localize_Text("STR_BACK"), 9);
}

// Handles the hunt and help stages; other stages return without a change.
void Menu::RefreshScreenLooks(int stage) {
  if (stage == kGameStageMenuHunt) {
    UpdateToggleLooks();
    return;
  }
  if (stage != kGameStageMenuHelp) return;
  static constexpr const char* kKeys[4] = {"STR_HELP_CONTROLS", "STR_HELP_HUNTING", "STR_HELP_SCORING",
                                           "STR_HELP_DINOPEDIA"};
  GUIControlManager* controls = GUIControlManager::GetInstance();
  // Resets the four labels before the open page gets its "#4" mark, so the page left behind loses
  // it. A g_helpPage outside 0..3 leaves all of them unmarked.
  for (int i = 0; i < 4; ++i) controls->SetText(helpPageButtons[i], Localize_Text(kKeys[i]));
  if (g_helpPage >= 0 && g_helpPage < 4)
    controls->SetText(helpPageButtons[g_helpPage], (std::string("#4") + Localize_Text(kKeys[g_helpPage])).c_str());
}

void Menu::LaunchSurvive() {
  LogEvent("Survive", "Traffic", "Launch");
  StartHunt(false, true);
}

void Menu::ShowAchievements() { GameServicesManager::GetInstance()->ShowAchievements(); }

void Menu::ReportChosenSpecies() {
  // g_huntSpecies holds ids that start at 16 in the first game and 116 in the other, while the
  // item lookups count from 0: id 19 or 119 gives index 3.
  const int first = FirstGame() ? 16 : 116;
  for (int i = 0; i < g_huntSpeciesCount && i < 512; ++i) {
    const int index = g_huntSpecies[i] - first;
    char name[kItemKeySize] = {};
    // Added items are tried first, and the built-in key is the fallback. name starts zeroed, so it
    // is an empty string if neither writes to it.
    if (!Content::AddedItemAtButton(1, index, name)) GetItemKey(1, index, name);
    LogEvent("Dinosaurs", "Chosen dinosaurs", name);
  }
}

void Menu::LeaveDocument() {
  // An open privacy popup with a mode other than 0 leads to kind 23, which returns to the main
  // menu and resolves the consent. Otherwise kind 22 returns to the privacy screen.
  StartTransition(privacyPopup != nullptr && privacyPopup->mode != 0 ? 23 : 22);
}

// --- the frame ---

void Menu::ProcessAboutText(float dt) {
  // The text is built on the first frame of a visit, and leaving the screen empties it again. If
  // the string is missing, the next frame tries once more.
  if (creditsText.empty()) {
    creditsText = Localize_Text("STR_CREDITS");
    if (!creditsText.empty()) {
      // Fills in the first occurrence of a field; a text without the field stays as it is.
      auto replace = [this](const std::string& field, const std::string& value) {
        const std::size_t at = creditsText.find(field);
        if (at != std::string::npos) creditsText.replace(at, field.size(), value);
      };
      replace("${game_edition}", Localize_Text("STR_GAME_EDITION"));
      replace("${version}", versionText);
      Math::Vector2 size{0, 0};
      FontManager::GetInstance()->GetTextSize(creditsText.c_str(), "ofs15", size);
      // One scroll unit is 20 pixels, the factor RenderBackground uses. With text 400 high and a
      // screen of 320, the end is 760 / 20 = 38, where the text is drawn at 740, that is 20 beyond
      // screen plus text.
      aboutScrollEnd = (40 + size.y + VirtualScreenSize.y) / 20;
    }
  }
  const bool held = GUIControlManager::GetInstance()->IsPressed(aboutScrollArea);
  // Holding the screen makes the credits run three times as fast.
  const float f = aboutScroll + (held ? 3 * dt : dt);
  // Starts over at the end. It also stays at 0 while no length has been measured, because
  // aboutScrollEnd is then 0.
  aboutScroll = aboutScrollEnd <= f ? 0 : f;
}

void Menu::ProcessDocumentText() {
  // Loads the document when none is held. If the manager has none to give, the text stays empty
  // and the next frame asks again.
  if (policyDocumentText.empty()) {
    const bool terms = TheGame()->currentStage == kGameStageMenuPrivacyDocTou;
    std::string text;
    if (UserPrivacyManager::GetInstance()->GetPolicyDocument("TermsOfUseAndPrivacy",
                                                             terms ? "TermsOfUse" : "PrivacyPolicy", text)) {
      policyDocumentText = text;
      Math::Vector2 size{0, 0};
      FontManager::GetInstance()->GetTextSize(policyDocumentText.c_str(), "ofs15", size);
      // 0.66 is the scale at which RenderBackground prints the text, and the two must agree. Text
      // 1000 high on a screen of 320 gives 660 - 320 + 20 = 360 pixels to scroll.
      documentScrollRange = 0.66f * size.y - VirtualScreenSize.y + 20;
    }
  }
  float dx = 0, dy = 0;
  GUIControlManager::GetInstance()->GetFreeTouchDelta(dx, dy);
  // A document that fits the screen has nothing to scroll: it stays at its top.
  if (!(documentScrollRange > 0)) {
    documentScroll = 0;
    documentScrollVelocity = 0;
    return;
  }
  if (std::fabs(dy) > 0) {
    // documentScroll is a share from 0 to 1, so the finger's pixels are divided by the range: 36
    // pixels of 360 move it by 0.1.
    const float p = std::clamp(documentScroll + dy / documentScrollRange, 0.0f, 1.0f);
    // Taken after the clamp, so a drag against either end leaves no speed to glide on with.
    documentScrollVelocity = p - documentScroll;
    documentScroll = p;
  } else {
    documentScroll = std::clamp(documentScroll + documentScrollVelocity, 0.0f, 1.0f);
    // The glide loses 3 per cent per call, whatever the frame time.
    documentScrollVelocity *= 0.97f;
  }
  if (std::fabs(documentScrollVelocity) > 0 && std::fabs(documentScrollVelocity) < 1e-8f) documentScrollVelocity = 0;
}

namespace {

// What each kind does at its switch point, in the stage that is current
// then; a kind from another stage does nothing.
void OnSwitchPoint(Menu& menu, int stage, int kind) {
  Game* game = TheGame();
  GUIControlManager* controls = GUIControlManager::GetInstance();
  // Begins at the first step with the slide at rest. report is false on the way back from a hunt,
  // so the analytics events are sent for entries from the main menu.
  auto enterHunt = [&](bool report) {
    menu.stepMask = 2;
    menu.slidePosition = menu.slideTarget = 0;
    SetStage(kGameStageMenuHunt);
    if (menu.balanceBar != nullptr) menu.balanceBar->SetShown(true);
    if (!report) return;
    AnalyticsEventTracker::GetInstance()->AddDesignEvent("menu:hunt");
    if (firstLaunch) {
      firstLaunch = false;
      AnalyticsEventTracker::GetInstance()->AddDesignEvent("progress:firstLaunch");
    }
  };
  // Clears the scroll values of the document read before. The text is not loaded here:
  // ProcessDocumentText does that in the new stage, where it can tell which document is wanted.
  auto openDocument = [&](int documentStage) {
    SetStage(documentStage);
    menu.documentScroll = menu.documentScrollRange = menu.documentScrollVelocity = 0;
  };
  switch (stage) {
    case kGameStageGame:
      if (kind == 1) {
        SetStage(kGameStageMenuOptions);
        if (menu.optionsMenu != nullptr) menu.optionsMenu->SetShown(true);
      } else if (kind == 2) {
        // The game is left before the stage changes. Input is switched on again here, since no
        // later step of this case does so.
        game->Exit();
        SetStage(kGameStageMenuMain);
        menu.SetInputEnabled(true);
      } else if (kind == 3) {
        game->Exit();
        menu.UpdateHuntButtons();
        menu.SetInputEnabled(true);
        if (!FirstGame()) menu.RefreshHuntCells();
        enterHunt(false);
      }
      break;
    case kGameStageMenuMain:
      if (kind == 4) enterHunt(true);
      else if (kind == 5) SetStage(kGameStageMenuMore);
      else if (kind == 6) {
        // Remembered because help can be opened from the main menu and from More, and kinds 7 and
        // 12 must return to the right one.
        menu.helpReturnStage = kGameStageMenuMain;
        SetStage(kGameStageMenuHelp);
        AnalyticsEventTracker::GetInstance()->AddDesignEvent("menu:help");
      } else if (kind == 16) SetStage(kGameStageMenuShop);
      else if (kind == 25) openDocument(kGameStageMenuPrivacyDocTou);
      else if (kind == 27) openDocument(kGameStageMenuPrivacyDocTou2);
      else if (kind == 80) Port::RequestQuit();
      break;
    case kGameStageMenuMore:
      if (kind == 9) SetStage(kGameStageMenuMain);
      else if (kind == 10) {
        SetStage(kGameStageMenuOptions);
        if (menu.optionsMenu != nullptr) menu.optionsMenu->SetShown(true);
      } else if (kind == 11) {
        menu.helpReturnStage = kGameStageMenuMore;
        SetStage(kGameStageMenuHelp);
        AnalyticsEventTracker::GetInstance()->AddDesignEvent("menu:help");
      } else if (kind == 14) {
        SetStage(kGameStageMenuAbout);
        // A length of 0 holds the credits at their start until ProcessAboutText has measured the
        // text.
        menu.aboutScroll = menu.aboutScrollEnd = 0;
      } else if (kind == 20) {
        // The offer is asked for on each entry, so the button follows the current answer of the
        // ads manager.
        const bool offered = AdsManager::GetInstance()->CanShowCMPForExistingUsers();
        controls->SetVisible(menu.consentFormButton, offered);
        controls->SetEnabled(menu.consentFormButton, offered);
        SetStage(kGameStageMenuPrivacy);
      } else if (kind == 81) Port::RegisterGameSwitchCallback();
      break;
    case kGameStageMenuHelp:
      if (kind == 7) SetStage(menu.helpReturnStage);
      else if (kind == 12) {
        SetStage(menu.helpReturnStage);
        GameServicesManager::GetInstance()->UnlockAchievement(0);
      } else if (kind == 19) SetStage(kGameStageGame);
      break;
    case kGameStageMenuOptions:
      if (kind == 13) {
        // Saves on the way out of the options, whichever screen they return to.
        game->SaveGame();
        SetStage(menu.optionsReturnStage);
        if (menu.optionsMenu != nullptr) menu.optionsMenu->SetShown(false);
      }
      break;
    case kGameStageMenuAbout:
      if (kind == 15) {
        // Emptying the text makes the next visit build and measure it again. Without this,
        // aboutScrollEnd would stay at the 0 set on entry and the credits would not move.
        menu.creditsText.clear();
        SetStage(kGameStageMenuMore);
      }
      break;
    case kGameStageMenuHunt:
      if (kind == 8) {
        if (menu.balanceBar != nullptr) menu.balanceBar->SetShown(false);
        SetStage(kGameStageMenuMain);
      } else if (kind == 16) SetStage(kGameStageMenuShop);
      break;
    case kGameStageMenuShop:
      if (kind == 17 && FirstGame()) {
        SetStage(kGameStageMenuHunt);
        if (menu.shop != nullptr) menu.shop->SetShown(false);
        // Brings the hunt buttons up to date after the visit to the shop.
        menu.UpdateHuntButtons();
      }
      break;
    case kGameStageMenuPrivacy:
      if (kind == 21) SetStage(kGameStageMenuMore);
      break;
    case kGameStageMenuPrivacyDocTou:
    case kGameStageMenuPrivacyDocTou2:
      if (kind == 22 || kind == 23) {
        // Must be emptied, as ProcessDocumentText loads only into an empty text; otherwise the
        // next document opened would show this one.
        menu.policyDocumentText.clear();
        SetStage(kind == 22 ? kGameStageMenuPrivacy : kGameStageMenuMain);
        if (kind == 23) ResolvePrivacyConsent();
      }
      break;
    default:
      break;
  }
}

}  // namespace

void Menu::Process() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  int kind = 0;
  // Update comes first and fills in kind if a transition reaches its switch point in this frame.
  // The result is used further down, after the clicks have been handled.
  const bool switched = controls->Update(kind, g_frameTime);
  ScriptHooks::BeforeMenuProcess();
  Game* game = TheGame();
  // Read once, so that click handling and OnSwitchPoint work with the same stage throughout the
  // call.
  const int s = game->currentStage;
  GameServicesManager* services = GameServicesManager::GetInstance();

  if (s == kGameStageGame) {
    g_helpScreen = false;
    if (g_seenStage != kGameStageGame) {
      // Game services are active on the main menu; going from there straight into the game must
      // switch them off, as the menu branch below does not run then.
      if (LateStageRun() && g_seenStage == kGameStageMenuMain) services->Deactivate();
      g_seenStage = kGameStageGame;
    }
    GameGUI::GetInstance()->Process();
    if (switched) OnSwitchPoint(*this, s, kind);
  } else {
    SoundManager* sound = SoundManager::GetInstance();
    if (!sound->isMuted()) sound->playMusic(MenuMusicSound(), 1.0f);
    // A muted device gets volume 0, but update still runs so that the sound manager keeps being
    // served.
    const float volume = sound->isMuted() ? 0.0f : SettingsManager::GetInstance().GetFloat("sound_volume", 0.8f);
    sound->update(nullptr, nullptr, nullptr, g_frameTime, volume);
    g_helpScreen = s == kGameStageMenuHelp;
    if (s != g_seenStage) {
      if (LateStageRun()) {
        if (s == kGameStageMenuMain) services->Activate();
        else if (g_seenStage == kGameStageMenuMain) services->Deactivate();
      }
      g_seenStage = s;
    }

    switch (s) {
      case kGameStageMenuMain:
        controls->SetActiveGroup(0, 1);
        // Noted in each frame here and in More, so that the options, once opened, know which of
        // the two to return to.
        optionsReturnStage = kGameStageMenuMain;
        // One chain of tests, so at most one button acts in a frame.
        if (IsButtonClicked(huntButton)) {
          EnterHuntMenu();
        } else if (FirstGame() ? IsButtonClicked(surviveButton) : IsButtonClicked(achievementsButton)) {
          if (FirstGame()) LaunchSurvive();
          else ShowAchievements();
        } else if (IsButtonClicked(trophyButton)) {
          StartHunt(true, false);
          ProfileManager::GetInstance()->SnapshotProfile();
          LogEvent("Trophy", "Traffic", "");
        } else if (IsButtonClicked(moreButton)) {
          StartTransition(5);
        } else if (!inputLocked && Port::IsModsButtonPressed()) {
          Port::OpenModsWindow();
        } else if (IsButtonClicked(Port::g_quitButton)) {
          StartTransition(80);
        } else if (IsButtonClicked(helpButton)) {
          StartTransition(6);
        }
        break;
      case kGameStageMenuHunt:
        ProcessHuntMenu();
        break;
      case kGameStageMenuMore:
        controls->SetActiveGroup(3, 1);
        optionsReturnStage = kGameStageMenuMore;
        if (IsButtonClicked(optionsButton)) {
          StartTransition(10);
          LogEvent("More Menu", "Options", "More menu");
        } else if (IsButtonClicked(moreAchievementsButton)) {
          LogEvent("More Menu", "Awards", "");
          ShowAchievements();
        } else if (IsButtonClicked(moreHelpButton)) {
          StartTransition(11);
          LogEvent("More Menu", "Help", "");
        } else if (IsButtonClicked(privacyButton)) {
          StartTransition(20);
        } else if (IsButtonClicked(aboutButton)) {
          StartTransition(14);
        } else if (IsButtonClicked(Port::g_switchButton)) {
          StartTransition(81);
        } else if (IsButtonClicked(moreBackButton)) {
          StartTransition(9);
        }
        break;
      case kGameStageMenuHelp:
        controls->SetActiveGroup(4, 1);
        if (IsButtonClicked(helpBackButton))
          StartTransition((GameGUI::GetInstance()->m_event & GameGUIState_GameMenu) != 0 ? 19 : 12);
        for (int i = 0; i < 4; ++i) {
          if (IsButtonClicked(helpPageButtons[i])) {
            g_helpPage = i;
            break;
          }
        }
        // Repeated in each frame, so a page chosen just above is marked at once.
        RefreshScreenLooks(s);
        break;
      case kGameStageMenuAbout:
        controls->SetActiveGroup(5, 1);
        ProcessAboutText(g_frameTime);
        if (IsButtonClicked(aboutBackButton)) StartTransition(15);
        break;
      case kGameStageMenuShop:
        if (FirstGame()) {
          controls->SetActiveGroup(6, 1);
          if (shop != nullptr) shop->SetShown(true);
        }
        break;
      case kGameStageMenuPrivacy:
        controls->SetActiveGroup(12, 1);
        if (IsButtonClicked(termsButton)) {
          PlatformUtils::GetInstance()->OpenUrl(kTermsUrl, false);
        } else if (IsButtonClicked(policyButton)) {
          PlatformUtils::GetInstance()->OpenUrl(kPolicyUrl, false);
        } else if (IsButtonClicked(revokeButton)) {
          ResolvePrivacyConsent();
        } else if (IsButtonClicked(privacyBackButton)) {
          StartTransition(21);
        } else if (IsButtonClicked(consentFormButton)) {
          AdsManager::GetInstance()->ShowCMPForExistingUsers();
        }
        break;
      case kGameStageMenuPrivacyDocTou:
      case kGameStageMenuPrivacyDocTou2:
        controls->SetActiveGroup(13, 1);
        ProcessDocumentText();
        if (IsButtonClicked(documentBackButton)) LeaveDocument();
        break;
      default:
        break;
    }
    // A kind that does not belong to stage s finds no case and is dropped.
    if (switched) OnSwitchPoint(*this, s, kind);
  }

  // A started loading shows the loading stage; one loading step a frame
  // once the stage is "Loading": the frame that asks for the stage takes
  // none.
  if (game->loading && game->currentStage != kGameStageLoading) {
    // The stage is requested here, and the first ContinueLoading follows once it has become
    // current.
    game->SetNextStage(kGameStageLoading);
  } else if (game->loading) {
    controls->SetActiveGroup(7, 1);
    game->ContinueLoading();
  }
  // Runs in all stages, the game included, after the stage's own work for the frame.
  RenderableObjects_Process(renderableObjects, g_frameTime);
}

void Menu::RenderBackground() {
  float insets[4] = {0, 0, 0, 0};
  // insets[2] is used as the left margin of the privacy documents, so their text starts clear of
  // that inset.
  PlatformUtils::GetInstance()->GetSafeAreaInsets(&insets[0], &insets[1], &insets[2], &insets[3]);
  GUIControlManager* controls = GUIControlManager::GetInstance();
  Game* game = TheGame();
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  const float w = VirtualScreenSize.x, h = VirtualScreenSize.y;
  FontManager* fonts = FontManager::GetInstance();
  switch (game->currentStage) {
    case kGameStageMenuMain:
      controls->SetActiveGroup(0, 1);
      controls->DrawBackground("menu_main_background");
      if (FirstGame()) Sprites_DrawSpriteEx("menu_main_logo", cx - 235, cy + 45, 1, 1, 0, kWhite, 9, 0);
      else Sprites_DrawSpriteEx("menu_main_logo", cx - 285, cy + 52, 1, 1, 0, kWhite, 9, 0);
      break;
    case kGameStageMenuHunt:
      RenderHuntMenu();
      break;
    case kGameStageMenuMore:
      controls->SetActiveGroup(3, 1);
      controls->DrawBackground("menu_more_background");
      fonts->PrintText(w - 5, 5, 0.75f, kWhite, deviceInfoText.c_str(), kTextAlignRight, "ofs15", 0);
      break;
    case kGameStageMenuHelp:
      controls->SetActiveGroup(4, 1);
      controls->DrawBackground("menu_help_background");
      Sprites_DrawSpriteEx("menu_main_logo_small", 18, cy + 108, 1, 1, 0, kWhite, 9, 2000);
      break;
    case kGameStageMenuAbout:
      controls->SetActiveGroup(5, 1);
      controls->DrawBackground("menu_about_background");
      // Starts 20 below the lower screen edge at scroll 0 and rises by 20 for each unit.
      fonts->PrintText(cx, aboutScroll * 20 - 20, 1, kWhite, creditsText.c_str(), kTextAlignCentre, "ofs15", 10);
      break;
    case kGameStageGame:
      GameGUI::GetInstance()->Render();
      break;
    case kGameStageMenuPrivacy:
      controls->SetActiveGroup(12, 1);
      controls->DrawBackground("menu_more_background");
      break;
    case kGameStageMenuPrivacyDocTou:
    case kGameStageMenuPrivacyDocTou2:
      controls->SetActiveGroup(13, 1);
      controls->DrawBackground("menu_about_background");
      // At scroll 0 the text starts 20 below the top edge. At scroll 1 it has moved up by the
      // whole range: with 360 and a screen of 320 it is drawn at 660, the full height of text that
      // measures 1000 before scaling.
      fonts->PrintText(10 + insets[2], documentScrollRange * documentScroll + h - 20, 0.66f, kWhite,
                       policyDocumentText.c_str(), 0, "ofs15", 10);
      break;
    default:
      break;
  }
  // The loading line is limited to steps 1 to 10.
  if (game->loading && game->loadingStep >= 1 && game->loadingStep <= 10)
    fonts->PrintText(cx, 11, 1, kWhite, Localize_Text("STR_LOADING_AREA"), kTextAlignCentre, "ofs15", 2020);
  // The bar and the icons come after the stage's own drawing and appear in all stages.
  RenderNotificationBar();
  RenderCloudIcons();
}

// Returns true when the press was used and false when the caller is left to deal with it. Presses
// are not handled until the game is initialized and the late start-up stage is done.
bool Menu::OnBackPressed() {
  AppCore* core = AppCore::GetInstance();
  if (!core->IsGameInitialized() || !LateStageRun()) return false;
  // The daily reward popup comes before the stage's own handling. Closing it has to give input
  // back to the menu.
  if (FirstGame() && dailyRewardPopup != nullptr && dailyRewardPopup->shown) {
    dailyRewardPopup->SetShown(false);
    SetInputEnabled(true);
    return true;
  }
  Game* game = TheGame();
  GameGUI* gui = GameGUI::GetInstance();
  switch (game->currentStage) {
    case kGameStageMenuHunt:
      // One press closes one thing: an open popup first, then a step of the grid, and the screen
      // itself only from the first step.
      if (fewPointsPopup != nullptr && fewPointsPopup->shown) fewPointsPopup->SetShown(false);
      else if (unlockItemPopup != nullptr && unlockItemPopup->shown) unlockItemPopup->SetShown(false);
      else if (resourcePopup != nullptr && resourcePopup->shown) resourcePopup->SetShown(false);
      else if (slidePosition > 0) slideTarget = slidePosition - 1;
      else {
        StartTransition(8);
        if (balanceBar != nullptr) balanceBar->SetShown(false);
      }
      return true;
    case kGameStageMenuOptions:
      StartTransition(13);
      return true;
    case kGameStageMenuMore:
      StartTransition(9);
      return true;
    case kGameStageMenuHelp:
      // With a return stage of 0, kind 7 goes back without the achievement that kind 12 unlocks.
      StartTransition(helpReturnStage != 0 ? 12 : 7);
      return true;
    case kGameStageMenuAbout:
      StartTransition(15);
      return true;
    case kGameStageMenuShop:
      StartTransition(17);
      return true;
    case kGameStageMenuPrivacyDocTou:
    case kGameStageMenuPrivacyDocTou2:
      LeaveDocument();
      break;
    default:
      break;
  }
  // Reached by stages that did not return above, the game among them. An open question or gallery
  // takes precedence over pausing.
  const int state = gui->m_event;
  if (state & GameGUIState_DeleteQuestion) {
    // Answers the question with no: the pause is lifted and the trophy room is shown again.
    g_gamePaused = false;
    gui->m_event = GameGUIState_TrophyRoom;
  } else if (state & GameGUIState_Gallery) {
    gui->m_galleryClosed = true;
    FeaturesManager::GetInstance()->HideGallery();
  } else if (state & GameGUIState_RestartQuestion) {
    g_gamePaused = false;
    // Cancels the restart and returns to the play state that GameGUI names.
    gui->m_event = GameGUI::PlayState();
  } else if (game->currentStage == kGameStageGame) {
    // With nothing open in the game, back pauses it.
    core->Pause();
  } else {
    return false;
  }
  return true;
}
