#pragma once
// The scripts' menu pages among the menu's objects: its update runs the
// pages, its draw draws the open one.

#include "Game/Menu/RenderableObject.h"

namespace Scripts {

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
