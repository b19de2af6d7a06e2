#pragma once
// The base of the simple modal popups: a panel mirrored into four around
// the screen centre, a yellow title above the centre, and the control
// group and mask of the moment it opened, given back when it closes.

#include <string>

#include "Core/Color.h"
#include "Game/Menu/Menu.h"

namespace PopupColors {
inline constexpr color::rgba<unsigned char> White{255, 255, 255, 255};
inline constexpr color::rgba<unsigned char> HalfWhite{255, 255, 255, 128};
inline constexpr color::rgba<unsigned char> Yellow{255, 224, 32, 255};
}  // namespace PopupColors

class BasePopup : public RenderableObject {
 public:
  BasePopup(int drawOrder, float backgroundScale);

  void Render() override;
  virtual void OnShow() {}
  virtual void OnHide() {}
  // A hook for derived popups; the base never calls it.
  virtual void OnExtraHook() {}
  // The panel and the title; a derived popup draws its content after it.
  virtual void Draw();

  void Show();
  void Hide();
  void SetTitle(const char* text) { title = text ? text : ""; }
  void SetFont(const char* name) { fontName = name ? name : ""; }

  std::string title;
  std::string fontName = "ofs15";
  int savedGroup = 0;
  int savedMask = 0;
  float backgroundScale;
};
