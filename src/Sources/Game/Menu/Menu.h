#pragma once
// The menu object as the renderer sees it: the background draw, the
// loading bar and the renderable objects (popups and screen layers).

#include <vector>

#include "Core/Color.h"

class RenderableObject {
 public:
  virtual ~RenderableObject() = default;
  virtual void Render() = 0;
  bool shown = false;
};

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
  void AddRenderableObject(RenderableObject* object) { renderableObjects.push_back(object); }
  // The back action: closes a popup or steps back a screen; true when taken.
  bool OnBackPressed();
  // Queues a text for the notification bar.
  void PushNotification(const char* text);

  std::vector<RenderableObject*> renderableObjects;  // drawn in list order

  // The cloud icons fade in while set (a cloud load or save is out).
  bool cloudLoadActive = false;
  bool cloudSaveActive = false;

  // Whether one of the menu's numbered popups is showing; popup 96 keeps
  // the mouse out of looking mode.
  bool IsPopupShown(int popup) const { return popup == 96 && popup96Shown; }
  bool popup96Shown = false;
};
