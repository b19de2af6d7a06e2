#pragma once
// The scripts' menu pages among the menu's objects: its update runs the
// pages, its draw draws the open one; the back key and the menus' events
// for them.

#include "Game/Menu/RenderableObject.h"

namespace Scripts {

// "menu_action" and "menu_select" for the game menus' pressed buttons and
// items, a cancelled press undone.
void BeforeMenuProcess();
// An open script page takes the back key (its onBack may keep it open);
// true when a page was open.
bool PageBack();

class Layer : public RenderableObject {
 public:
  Layer(int drawOrder, bool shownAtStart) {
    layer = drawOrder;
    shown = shownAtStart;
  }
  void OnUpdate(float dt) override;
  void Render() override;
};

}  // namespace Scripts
