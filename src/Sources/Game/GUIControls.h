#pragma once
// The touch-control registry.

#include <utility>
#include <vector>

class GUIControlManager {
 public:
  static GUIControlManager* GetInstance();
  // The controls of the active group.
  void Render();
  // The screen-transition fade as a full-screen sprite.
  void RenderTransition();
  // Touch points in surface pixels, y upwards.
  void OnTouchesBegan(const std::vector<std::pair<float, float>>& touches);
  void OnTouchesMoved(const std::vector<std::pair<float, float>>& touches);
  void OnTouchesEnded(const std::vector<std::pair<float, float>>& touches);
  void ResetTouches();
};
