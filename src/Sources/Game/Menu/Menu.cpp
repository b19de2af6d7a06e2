// The menu object: building every screen, popup and panel, the popups'
// listeners, the input lock and the settings reset.
#include "Game/Menu/Menu.h"

#include <algorithm>

#include "Core/AppCore.h"
#include "Core/PlatformUtils.h"
#include "Core/SettingsManager.h"
#include "Core/SoundManager.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/GetResourceInGamePopup.h"
#include "Game/Menu/RevivePopup.h"
#include "Game/Menu/UnlockItemPopup.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/DesktopMenus.h"
#include "Port/App/GameTable.h"
#include "Core/Privacy/UserPrivacyManager.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Utils/FeaturesManager.h"

int g_helpPage = 0;
bool g_helpScreen = false;

namespace {

bool FirstGame() { return Port::GetCurrentGame() == 0; }

const unsigned char kBlack[3] = {0, 0, 0};

// Negative while no menu music is loaded: before the first Init and again after Release.
// MenuMusicSound hands this value out as it is, so its callers can receive -1.
int g_menuMusic = -1;

// Decided is accepted or declined for the current version of the policy.
bool Decided(IUserPrivacyManager::UserDecision decision) {
  // Any other state counts as undecided and keeps OnPrivacyPopupHidden from going on to the late
  // start-up.
  return decision == IUserPrivacyManager::Accepted || decision == IUserPrivacyManager::Declined;
}

}  // namespace

int MenuMusicSound() { return g_menuMusic; }

Menu* Menu::GetInstance() {
  // Built on the first call and never deleted, so the pointer stays valid for the whole run.
  // Construction builds no screens; that waits for Init.
  static Menu* instance = new Menu();
  return instance;
}

void Menu::StartTransition(int kind) {
  GUIControlManager::GetInstance()->StartTransition(kind, 0.12f, 0.12f, kBlack, nullptr);
}

// Builds the menus and can run again to rebuild them. The old objects are torn down first, then
// sprites, controls and popups are made, and only then is the first area chosen and consent looked
// at, since both can reach what was built before.
void Menu::Init() {
  versionText = AppInfo::GetVersion();
  deviceInfoText = AppInfo::GetDeviceInfo();
  LoadHuntPrices();

  // A rebuild: the popups, panels and cells of the last build go, and so do
  // their entries in the object list, so that nothing destroyed is updated
  // or drawn. The scripts' page layer is the desktop's and lives on.
  RenderableObject* scriptLayer = Port::ScriptPageLayer();
  // An active object lets go of what it holds (the ads' video delegate)
  // before it goes.
  for (RenderableObject* object : renderableObjects) {
    // The script layer is not the menu's to delete. It leaves the list with the others below and
    // is put back at the end of the build.
    if (object == scriptLayer || object == nullptr) continue;
    if (object->active) {
      // The flag is cleared first, so the object already counts as inactive while OnDeactivate
      // runs.
      object->active = false;
      object->OnDeactivate();
    }
    delete object;
  }
  renderableObjects.clear();
  areaCells.clear();
  speciesCells.clear();
  weaponCells.clear();
  // The second game does not create all of these, so a rebuild after a change of game would
  // otherwise keep pointers to deleted popups. Null is also how OnSkip and the shop link below
  // tell that a popup does not exist.
  shop = nullptr;
  fewPointsPopup = nullptr;
  unlockItemPopup = nullptr;
  dailyRewardPopup = nullptr;
  privacyPopup = nullptr;
  balanceBar = nullptr;
  revivePopup = nullptr;
  resourcePopup = nullptr;
  optionsMenu = nullptr;
  // A popup destroyed while open may not report its closing, which is what normally lifts the
  // lock; without this the new menus could start with dead buttons.
  inputLocked = false;

  for (const char* file : {"sprites_backgrounds.cfg", "sprites_buttons.cfg", "sprites_game_gui.cfg", "sprites_menu.cfg"})
    Sprites_AddSpritesFromFile(file);
  if (FirstGame()) {
    Sprites_AddSpritesFromFile("sprites_free_to_play_shop.cfg");
    Sprites_AddSpritesFromFile("sprites_menu_fernchase.cfg");
  } else {
    Sprites_AddSpritesFromFile("sprites_menu_rimefall.cfg");
    Sprites_AddSpritesFromFile("sprites_free_version.cfg");
  }

  ResetHuntSelection();
  g_menuMusic = SoundManager::GetInstance()->addSound("menumusic_cmpr.wav", 5, 0, 0);
  GameGUI::GetInstance()->Init();

  CreateMainButtons();
  if (FirstGame()) CreateHelpButton();
  PlaceDesktopMainButtons();
  CreateMoreButtons();
  PlaceDesktopMoreButtons();
  CreatePrivacyButtons();
  InitHuntMenu();
  CreateHelpAboutDocumentButtons();
  UpdateToggleLooks();
  RefreshScreenLooks(kGameStageMenuHelp);
  // No fade out and half a second of fade in: the new menus come up from black at once, unlike
  // StartTransition, which takes 0.12 s each way.
  GUIControlManager::GetInstance()->StartTransition(0, 0, 0.5f, kBlack, nullptr);

  // In the second game these five stay null, so code shared by both games must test them before
  // use.
  if (FirstGame()) {
    shop = static_cast<FreetoplayShop*>(AddRenderableObject(new FreetoplayShop()));
    fewPointsPopup = static_cast<FewPointsPopup*>(AddRenderableObject(new FewPointsPopup()));
    fewPointsPopup->listener = this;
    unlockItemPopup = static_cast<UnlockItemPopup*>(AddRenderableObject(new UnlockItemPopup()));
    dailyRewardPopup = static_cast<DailyRewardPopup*>(AddRenderableObject(new DailyRewardPopup()));
    dailyRewardPopup->listener = this;
    resourcePopup = static_cast<GetResourceInGamePopup*>(AddRenderableObject(GetResourceInGamePopup::Create()));
  }
  privacyPopup = static_cast<UserPrivacyPopup*>(AddRenderableObject(new UserPrivacyPopup(this)));
  balanceBar = static_cast<BalanceBar*>(AddRenderableObject(new BalanceBar()));
  balanceBar->listener = this;
  // The bar exists in both games but the shop only in the first, so the link waits until both have
  // been made and is skipped without a shop.
  if (shop != nullptr) shop->balanceBar = balanceBar;
  revivePopup = static_cast<RevivePopup*>(AddRenderableObject(new RevivePopup()));
  optionsMenu = static_cast<OptionsMenu*>(AddRenderableObject(new OptionsMenu()));
  optionsMenu->listener = this;
  popupLifecycleListener = this;

  // Sends the first area through the same handler as a player's press. It comes after the popups
  // because that handler belongs to the whole set-up, and it is skipped when no area cell was
  // built.
  if (!areaCells.empty() && areaCells.front() != nullptr) OnSelectButtonPressed(*areaCells.front());

  // The consent popup settles the decisions without opening; the late
  // start-up stage follows the first build of the menus.
  if (!ResolvePrivacyConsent()) AppCore::GetInstance()->LateInitialize();
  // Init emptied the list, so the layer has to be added on every build; it comes after the popups
  // because objects are drawn in list order.
  Port::AddScriptPageLayer();
}

// Lets go of the in-hunt interface, the music and the cell lists. The popups and other renderable
// objects stay until the next Init deletes them.
void Menu::Release() {
  GameGUI::GetInstance()->Release();
  // The test and the reset to -1 keep a second Release from releasing the same sound twice.
  if (g_menuMusic >= 0) SoundManager::GetInstance()->releaseSound(g_menuMusic);
  g_menuMusic = -1;
  areaCells.clear();
  speciesCells.clear();
  weaponCells.clear();
}

bool Menu::IsButtonClicked(int index) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  if (inputLocked) {
    controls->ResetState(index);
    return false;
  }
  return controls->IsClicked(index);
}

void Menu::SetInputEnabled(bool enabled) {
  inputLocked = !enabled;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  for (const std::vector<SelectButton*>* list : {&areaCells, &speciesCells, &weaponCells})
    for (SelectButton* cell : *list)
      if (cell != nullptr) controls->SetEnabled(cell->controlId, enabled);
  // The block is only lifted here, never set: disabling input relies on inputLocked and the
  // disabled cells.
  if (enabled) controls->inputBlocked = false;
}

void Menu::ResetSettings(bool confirmed) {
  // Takes the answer of a confirmation directly, so a refusal changes nothing.
  if (!confirmed) return;
  SettingsManager& settings = SettingsManager::GetInstance();
  // The one value that is not a constant: it is taken from the terrain's current detail level.
  // Settings not named in this list keep their values, and the method only stores them without
  // applying them to anything running.
  settings.SetInt("grass_preset", Terrain::GetInstance()->GetDetailLevel());
  settings.SetInt("graphics_preset", 1);
  settings.SetFloat("sound_volume", 0.8f);
  settings.SetInt("measurement", 0);
  settings.SetFloat("camera_sensitivity", 2.0f);
  settings.SetFloat("camera_acceleration", 0.1f);
  settings.SetBool("camera_invert_x", false);
  settings.SetBool("camera_invert_y", false);
  settings.SetInt("firing_method", 1);
  settings.SetBool("no_blood_trails", false);
  settings.SetBool("lefty_mode", false);
}

// --- listeners ---

void Menu::OnBalanceBarPressed() {
  // This press arrives as a callback and not through IsButtonClicked, so the lock has to be tested
  // here too.
  if (inputLocked) return;
  AnalyticsEventTracker::GetInstance()->AddDesignEvent("goToShop:resourceBar");
  StartTransition(16);
}

void Menu::OnPopupOpened() {
  // Popups lock the menu's input only in the first game; in the second, opening and closing them
  // leaves the lock and the cells as they were.
  if (FirstGame()) SetInputEnabled(false);
}

void Menu::OnPopupClosed() {
  if (FirstGame()) SetInputEnabled(true);
}

void Menu::OnSkip() {
  if (fewPointsPopup != nullptr && fewPointsPopup->shown) fewPointsPopup->SetShown(false);
  // Runs even when the popup is missing or already hidden, so a skip always ends with this control
  // group active.
  GUIControlManager::GetInstance()->SetActiveGroup(1, 1);
}

void Menu::OnOptionsMenuBack() { StartTransition(13); }

void Menu::OnSelectButtonClicked(SelectButton* button, bool /*value*/) {
  if (button != nullptr) OnSelectButtonPressed(*button);
}

// Sets only the flag, so the hunt cells' controls stay enabled, unlike with OnPopupOpened. The
// lock is a single flag and not a count: whichever popup closes first lifts it for all.
void Menu::OnDailyRewardShown() { inputLocked = true; }

void Menu::OnDailyRewardHidden() {
  inputLocked = false;
  if (FirstGame()) FeaturesManager::GetInstance()->OnDailyRewardPopupClosed();
}

void Menu::OnPrivacyPopupShown() { inputLocked = true; }

void Menu::OnPrivacyPopupHidden() {
  // Unlocked before the decisions are tested, so the menus respond even if one is still open. It
  // also has to precede the daily reward check: should that show its popup, OnDailyRewardShown
  // sets the lock again, and clearing it afterwards would undo that.
  inputLocked = false;
  UserPrivacyManager* privacy = UserPrivacyManager::GetInstance();
  // Both policies must be decided; with one accepted and the other open, the late start-up and the
  // reward check wait. Declining counts as a decision.
  if (!Decided(privacy->GetPolicyUserDecisionState("DataUsage")) ||
      !Decided(privacy->GetPolicyUserDecisionState("TermsOfUseAndPrivacy")))
    return;
  AppCore::GetInstance()->LateInitialize();
  if (FirstGame()) FeaturesManager::GetInstance()->CheckDailyReward();
}
