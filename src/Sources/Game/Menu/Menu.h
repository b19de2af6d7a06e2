#pragma once
// The menu object as the renderer sees it: the background draw, the
// loading bar and the renderable objects (popups and screen layers).

#include <cstdint>
#include <map>
#include <vector>

#include "Core/Color.h"
#include "Game/Menu/MenuCellButton.h"
#include "Game/Menu/MenuTexts.h"
#include "Game/Menu/RenderableObject.h"

class BalanceBar;
class DailyRewardPopup;
class FewPointsPopup;
class PopupLifecycleListener;
class UnlockItemPopup;

// The area of the next hunt, game-wide: the scripts, the population rules
// and the content rules read it.
extern std::int32_t g_selectedArea;

class Menu : public ISelectButtonEventListener {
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
  void ResetSettingsToDefaults(bool reset);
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
  void OnSelectButtonClicked(SelectButton* button, bool value) override;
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
  // While set, every menu button reports no click.
  bool inputLocked = false;
  // The popups the set-up opens and the balance bar it hides.
  FewPointsPopup* fewPointsPopup = nullptr;
  UnlockItemPopup* unlockItemPopup = nullptr;
  BalanceBar* balanceBar = nullptr;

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
  void ReportRestartWeapons(bool trophyRoom, bool survive, bool observerHunt);

  // --- the menu's services to the hunt set-up --------------------------------
  // The menu's click test: false, and the click dropped, while inputLocked.
  bool IsButtonClicked(int index);
  // Clears or sets inputLocked, the cells' controls and the registry's
  // input block.
  void SetInputEnabled(bool enabled);
  // The per-stage looks of a screen, once a frame.
  void RefreshScreenLooks(int stage);
  // Reports every species of the coming hunt.
  void ReportChosenSpecies();
};
