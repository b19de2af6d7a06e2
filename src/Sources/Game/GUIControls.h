#pragma once
// The touch-control registry.

#include <cstddef>
#include <utility>
#include <vector>

class GUIControlManager {
 public:
  static GUIControlManager* GetInstance();
  // Builds the controls of every group.
  void Init();
  void SetActiveGroup(int group, int mode);
  // The movement of touches that hold no control (and the mouse look).
  std::pair<float, float> GetFreeTouchDelta();
  std::pair<float, float> GetJoystickVector(int control);
  bool IsPressed(int control);
  void StartTransition(int kind, float fadeOut, float fadeIn, void (*callback)());
  // The controls of the active group.
  void Render();
  // The screen-transition fade as a full-screen sprite.
  void RenderTransition();
  // Touch points in surface pixels, y upwards.
  void OnTouchesBegan(const std::vector<std::pair<float, float>>& touches);
  void OnTouchesMoved(const std::vector<std::pair<float, float>>& touches);
  void OnTouchesEnded(const std::vector<std::pair<float, float>>& touches);
  void ResetTouches();

  struct Control {
    bool visible = false;
  };

  // Seconds left of the input block (counted down each frame); while above
  // 0 no control reacts and looking mode waits.
  float m_inputBlockTimer = 0;
  std::vector<Control> m_controls;

  int GetControlCount() const { return static_cast<int>(m_controls.size()); }
  // The control exists (index below the count) and is visible.
  bool IsControlVisible(int index) const {
    return index >= 0 && index < GetControlCount() && m_controls[static_cast<std::size_t>(index)].visible;
  }
};
