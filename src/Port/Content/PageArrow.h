#pragma once
// A page arrow of one step of the hunt set-up: drawn on the arrow cell of
// the step while the step has more than one page, with the page dots; a
// tap turns the page (wrapping round). The menu owns it as one of its
// renderable objects.

#include "Core/Math.h"
#include "Game/Menu/RenderableObject.h"

namespace Content {

class PageArrow : public RenderableObject {
 public:
  PageArrow(int kind, int direction);
  void OnUpdate(float seconds) override;
  void Render() override;
  // The dots of the kind's pages centred on x, the current one lit.
  void DrawPageDots(float x, float y, float scale) const;

  int kind = 0;
  int direction = 1;  // -1 left, +1 right
  int control = -1;
  Math::Vector2 cellSize{0, 0};
  float baseScale = 1.0f;

 private:
  // On the step of its kind, the step paged, and of the last set-up.
  bool OnShow() const;
};

}  // namespace Content
