#pragma once
// The menu object as the renderer sees it: the background draw, the
// loading bar and the renderable objects (popups and screen layers).

#include <vector>

#include "Core/Color.h"
#include "Game/Menu/RenderableObject.h"

class DailyRewardPopup;
class GetResourceInGamePopup;
class RevivePopup;
class PopupLifecycleListener;

class Menu {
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

  // The in-hunt popups the menu creates at its set-up (the resource popup
  // only in the first game); null until then.
  GetResourceInGamePopup* getResourceInGamePopup = nullptr;
  RevivePopup* revivePopup = nullptr;
  // What a hunt start charges: the ammunition of the selected weapons (and
  // in the first game the equipment in use).
  int huntCost = 0;
  // A hunt restarted from the in-hunt menu after charging huntCost again:
  // reports the weapon choice unless one of the three is set.
  void ReportRestartWeapons(bool trophyRoom, bool survive, bool observer);
  // The name of the hunting area, stored by the hunt's start for the map's
  // caption.
  char huntAreaTitle[32] = {};
};
