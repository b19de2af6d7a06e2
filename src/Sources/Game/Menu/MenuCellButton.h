#pragma once
// One selectable cell of a menu grid: an area, a species licence or a
// weapon of the hunt set-up, or an offer of the credit shop. It draws a
// background, its picture, a pulsing selector frame while selected and a
// lock while locked; an invisible button of the control registry gives it
// its touch area.

#include <string>

#include "Core/Color.h"
#include "Core/Math.h"
#include "Game/Menu/RenderableObject.h"

class SelectButton;

class ISelectButtonEventListener {
 public:
  virtual ~ISelectButtonEventListener() = default;
  // After every tap of the cell has been handled; the flag is always true.
  virtual void OnSelectButtonClicked(SelectButton* button, bool value) = 0;
};

enum SelectButtonLook : int {
  SelectButtonLook_Locked = 0,
  SelectButtonLook_Inactive = 2,
  SelectButtonLook_Active = 3,
};

class SelectButton : public RenderableObject {
 public:
  SelectButton(const std::string& activePictureName, const std::string& inactivePictureName, int controlGroup,
               int controlMask);

  void OnUpdate(float dt) override;
  void Render() override;

  void SetSelected(bool value);
  void SetActive(bool value);
  void SetLocked(bool value);

  ISelectButtonEventListener* listener = nullptr;
  int look = SelectButtonLook_Active;
  bool sticky = false;
  int index = 0;
  std::string name;
  color::rgba<unsigned char> tint{255, 255, 255, 255};
  bool selected = false;
  bool selectorOnTop = true;
  int controlId = -1;
  std::string activePicture;
  std::string inactivePicture;
  Math::Vector2 cellSize{0, 0};
  int group = 0;
  int mask = 0;

 private:
  // The registry shows the cell's group and the cell's step: taps count.
  bool InView() const;
  // The registry shows the cell's group and the cell lies on the virtual
  // screen, wholly or in part: it is drawn (also while the steps slide).
  bool OnScreen() const;
};
