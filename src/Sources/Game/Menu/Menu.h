#pragma once
// The menu object as the renderer sees it: the background draw, the
// loading bar and the renderable objects (popups and screen layers).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Core/Color.h"
#include "Game/Menu/BalanceBar.h"
#include "Game/Menu/CreditShop.h"
#include "Game/Menu/DailyRewardPopup.h"
#include "Game/Menu/MenuCellButton.h"
#include "Game/Menu/MenuTexts.h"
#include "Game/Menu/OptionsScreen.h"
#include "Game/Menu/PrivacyPopup.h"
#include "Game/Menu/RenderableObject.h"

class BalanceBar;
class DailyRewardPopup;
class FewPointsPopup;
class GetResourceInGamePopup;
class RevivePopup;
class PopupLifecycleListener;
class UnlockItemPopup;

// The area of the next hunt, game-wide: the scripts, the population rules
// and the content rules read it.
extern std::int32_t g_selectedArea;

class Menu : public BalanceBarEventListener,
             public FewPointsPopupEventListener,
             public OptionsMenuEventListener,
             public ISelectButtonEventListener,
             public PopupLifecycleListener,
             public DailyRewardPopupEventListener,
             public UserPrivacyEventListener {
 public:
  static Menu* GetInstance();
  void Init();
  // The menus' frame: screens, and the hunt loading while the stage is
  // "Loading".
  void Process();
  void Release();
  bool huntStartRequested = false;  // the hunt set-up started a hunt
  // The current menu screen's background, logo and the area loading text.
  void RenderBackground();
  // "game_health_bar_progress" inside "game_health_bar_overlay", centred at x.
  void DrawHealthBar(float x, float y, float percent, const color::rgba<unsigned char>* colour, float scale);
  // Appends the object to the list and gives it back; a null object is
  // left out. Entries are never removed.
  RenderableObject* AddRenderableObject(RenderableObject* object) {
    if (object != nullptr) renderableObjects.push_back(object);
    return object;
  }
  // The back action: closes a popup or steps back a screen; true when taken.
  bool OnBackPressed();
  // Queues a text for the notification bar; a repeat of the newest waiting
  // text and texts beyond 32 waiting are dropped.
  void PushNotification(const char* text);
  // The bar sliding down from the top edge with the text on show, and the
  // queue advancing; once a frame, at the end of the background.
  void RenderNotificationBar();
  // The cloud save and load icons fading in and out; once a frame, after
  // the bar.
  void RenderCloudIcons();

  std::vector<RenderableObject*> renderableObjects;  // drawn in list order

  // The cloud icons fade in while set (a cloud load or save is out).
  bool cloudLoadActive = false;
  bool cloudSaveActive = false;
  float cloudSaveIconTarget = 0;
  float cloudSaveIconAlpha = 0;
  float cloudLoadIconTarget = 0;
  float cloudLoadIconAlpha = 0;

  // Whether one of the menu's numbered popups is showing; popup 96 keeps
  // the mouse out of looking mode.
  bool IsPopupShown(int popup) const { return popup == 96 && popup96Shown; }
  bool popup96Shown = false;

  // Hunt items: kind 0 areas, 1 species, 2 weapons, by their index in the
  // kind's cell list. Writes the item's short key into out (at least
  // kItemKeySize characters): an added item's id from the content rules,
  // else the built-in key, "none" for an index without one.
  static constexpr int kItemKeySize = 32;
  static void GetItemKey(int kind, int index, char* out);

  // The hunt set-up's services to the screen objects.
  // Writes the settings' defaults (nothing for false).
  void ResetSettings(bool confirmed);
  // The hunt set-up's step buttons and price texts.
  void UpdateHuntButtons();
  // The menus as the popups' lifecycle listener; the popups take it when
  // they open.
  PopupLifecycleListener* popupLifecycleListener = nullptr;
  DailyRewardPopup* dailyRewardPopup = nullptr;
  // Second game: the total cost of the current selection, whether the
  // hunt set-up is in observer mode, and whether its page slide runs.
  int huntSelectionCost = 0;
  bool huntObserverMode = false;
  bool huntPageSliding = false;

  // The name of the hunting area, stored by the hunt's start for the map's
  // caption.
  char huntAreaTitle[32] = {};
  // --- the menu object: its popups, its listeners and its input lock ---
  // The popups of the last Init; the first game's shop, credits and unlock
  // popups and daily reward exist only in the first game.
  FreetoplayShop* shop = nullptr;
  FewPointsPopup* fewPointsPopup = nullptr;
  UnlockItemPopup* unlockItemPopup = nullptr;
  UserPrivacyPopup* privacyPopup = nullptr;
  BalanceBar* balanceBar = nullptr;
  RevivePopup* revivePopup = nullptr;
  GetResourceInGamePopup* resourcePopup = nullptr;  // first game only
  OptionsMenu* optionsMenu = nullptr;
  std::string creditsText;         // the about text, built on its screen's first frame
  std::string policyDocumentText;  // the privacy document on show
  std::string versionText;
  std::string deviceInfoText;
  // While set every menu button reports nothing and drops its click.
  bool inputLocked = false;
  // The control's click, unless the input is locked: then its state is
  // reset so that the click never fires later.
  bool IsButtonClicked(int index);
  // Enables or disables the hunt cells; enabling also lifts the registry's
  // input block.
  void SetInputEnabled(bool enabled);
  // The transition of the kind: 0.12 s out and in, black.
  static void StartTransition(int kind);

  void OnBalanceBarPressed() override;
  void OnSkip() override;  // the not-enough-credits popup's skip
  void OnOptionsMenuBack() override;
  void OnSelectButtonClicked(SelectButton* button, bool value) override;
  void OnPopupOpened() override;
  void OnPopupClosed() override;
  void OnDailyRewardShown() override;
  void OnDailyRewardHidden() override;
  void OnPrivacyPopupShown() override;
  // Consent settled: the late start-up once both decisions are made.
  void OnPrivacyPopupHidden() override;

  // --- the menu's screens and their processing ---
  void CreateMainButtons();
  void CreateHelpButton();
  void CreateMoreButtons();
  void CreatePrivacyButtons();
  void CreateHelpAboutDocumentButtons();
  // Help page texts (stage 4) or the hunt toggles (stage 1).
  void RefreshScreenLooks(int stage);
  void LaunchSurvive();
  void ShowAchievements();
  void ReportChosenSpecies();
  void LeaveDocument();
  // The about text's step and the privacy document's step of one frame.
  void ProcessAboutText(float dt);
  void ProcessDocumentText();

  int huntButton = -1, surviveButton = -1, achievementsButton = -1, trophyButton = -1, moreButton = -1,
      helpButton = -1;
  int moreAchievementsButton = -1, optionsButton = -1, moreHelpButton = -1, privacyButton = -1, aboutButton = -1,
      moreBackButton = -1;
  int termsButton = -1, policyButton = -1, revokeButton = -1, consentFormButton = -1, privacyBackButton = -1;
  int helpPageButtons[4] = {-1, -1, -1, -1};
  int helpBackButton = -1, aboutScrollArea = -1, aboutBackButton = -1, documentBackButton = -1;
  float aboutScroll = 0, aboutScrollEnd = 0;
  float documentScroll = 0, documentScrollRange = 0, documentScrollVelocity = 0;
  int optionsReturnStage = 0;
  int helpReturnStage = 0;

  // --- desktop additions to the menus ---
  void PlaceDesktopMainButtons();
  void PlaceDesktopMoreButtons();

  // --- the hunt set-up: items, prices, selection and steps ----------------
  // The menu's copy of the balance table's hunt prices; a negative value
  // counts as 0.
  void LoadHuntPrices();
  void ResetHuntSelection();
  // Fades into the set-up and makes its cells and buttons current.
  void EnterHuntMenu();
  // The set-up's frame: step buttons, toggles and the step slide.
  void ProcessHuntMenu();
  // A cell after it toggled itself.
  void OnSelectButtonPressed(SelectButton& cell);
  bool SelectHuntArea(int index);
  void SelectHuntSpecies(int index);
  void SelectHuntWeapon(int index);
  void SetObserverMode(bool on);
  void RefreshHuntCells();
  // UpdateHuntButtons (above) refreshes the cells' looks, the step
  // buttons' texts and states, and the totals.
  void UpdateHuntSelectionTotals();
  // Opens the unlock popup for the item, or the not-enough-credits popup.
  void OfferLicence(int kind, int index);

  static constexpr int kMaxHuntAreas = 7, kMaxHuntSpecies = 18, kHuntWeapons = 8;
  int areaPrices[kMaxHuntAreas] = {};
  int speciesPrices[kMaxHuntSpecies] = {};
  int speciesScores[kMaxHuntSpecies] = {};
  int weaponPrices[kHuntWeapons] = {};
  int ammoCosts[kHuntWeapons] = {};

  int focusArea = 0;      // an area, or -1 dawn, -2 day, -3 night, -4 observer mode
  int focusSpecies = -1;  // -1 none
  int focusWeapon = 0;    // a weapon, or -1 radar, -2 camouflage, -3 cover scent, -4 tranquilizer, -10 none
  int dayTime = 1;        // 0 dawn, 1 day, 2 night
  bool tranquilizer = false;
  bool observer = false;
  bool camouflage = true;
  bool radar = true;
  bool coverScent = true;
  float slidePosition = 0;  // 0 areas ... 2 weapons
  float slideTarget = 0;
  int stepMask = 2;  // 2 areas, 4 species, 8 weapons
  std::vector<SelectButton*> areaCells, speciesCells, weaponCells;
  SelectButton* currentAreaCell = nullptr;
  int weaponCount = 0, speciesCount = 0;
  // First game: the licences of the selection; second game: the prices of
  // the selection and the equipment.
  int licenceTotal = 0;
  int itemsTotal = 0;
  int selectionPrice = 0;  // the totals with the area
  int huntCost = 0;        // what the hunt start charges (second game: the ammunition only)

  // --- the hunt set-up screen ---------------------------------------------
  void LoadHuntInfoTexts();
  void CreateAreaCells();
  void CreateSpeciesCells();
  void CreateWeaponCells();
  // Builds the set-up's texts, cells and controls; once per menu build.
  void InitHuntMenu();
  // The toggles show the pressed look while on; once a frame.
  void UpdateToggleLooks();
  void RenderHuntMenu();
  void DrawHuntCell(int slot, float x, float y, float scale);

  std::map<int, MenuTextRecord> areaTexts, speciesTexts, weaponTexts;
  int areaBackButton = -1, areaNextButton = -1;
  int speciesBackButton = -1, speciesNextButton = -1;
  int weaponsBackButton = -1, weaponsHuntButton = -1;
  int dawnToggle = -1, dayToggle = -1, nightToggle = -1, observerToggle = -1;
  int camouflageToggle = -1, coverScentToggle = -1, tranquilizerToggle = -1, radarToggle = -1;
  int dawnIcon = -1, dayIcon = -1, nightIcon = -1, observerIcon = -1;
  int camouflageIcon = -1, coverScentIcon = -1, tranquilizerIcon = -1, radarIcon = -1;

  // --- the hunt launch ------------------------------------------------------
  // A hunt of the set-up's choice, a Survive game or the trophy room
  // (trophy wins).
  void StartHunt(bool trophy, bool survive);
  void ReportWeaponChoice();
  // A hunt restarted from the in-hunt menu after charging huntCost again:
  // reports the weapon choice unless one of the three is set.
  void ReportRestartWeapons(bool trophyRoom, bool survive, bool observerHunt);
};

// The game-wide values of the help screen: its page (0 controls, 1 hunting,
// 2 scoring, 3 species guide) and whether it is on show.
extern int g_helpPage;
extern bool g_helpScreen;
