#pragma once
// The touch-control registry.

class GUIControlManager {
 public:
  static GUIControlManager* GetInstance();
  // The controls of the active group.
  void Render();
  // The screen-transition fade as a full-screen sprite.
  void RenderTransition();
};
