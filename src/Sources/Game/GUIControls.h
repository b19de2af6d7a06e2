#pragma once
// The touch-control registry: every button, label, slider and the movement
// joystick of the menus, the popups and the in-hunt interface, the touch
// slots that hold them, and the screen transitions (a fade to a colour and
// back with a switch point in the middle).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Core/Color.h"
#include "Core/Math.h"

typedef std::uint8_t U8;

enum GUIControlKind : std::int32_t {
  GUIControlKind_Image = 0,
  GUIControlKind_Button = 1,
  GUIControlKind_Slider = 2,
  GUIControlKind_Joystick = 3,
};

// Alignment bits of a control.
enum : std::int32_t {
  AlignLeft = 1,
  AlignRight = 2,
  AlignCenterX = 4,
  AlignCenterY = 8,
};

struct GUIControl {
  std::int32_t drawOrder;
  std::int32_t group;  // -1: every group
  std::int32_t mask;
  std::int32_t kind;
  Math::Vector2 position;
  Math::Vector2 handleOffset;  // of a slider's handle or a joystick's knob
  Math::Vector2 size;
  std::int32_t alignment;
  color::rgba<unsigned char> spriteColor;
  color::rgba<unsigned char> textColor;
  float scale;
  bool hasSprite;
  bool hasText;
  bool enabled;
  bool visible;
  bool pressed;
  bool clicked;
  bool autoSize;
  std::int32_t sprite;
  std::int32_t altSprite;
  char font[32];
  float textScale;
  char text[256];
  Math::Vector2 textOffset;
  Math::Vector2 textFitShift;
  float sliderValue;
  float sliderMin;
  float sliderMax;
};

class GUIControlManager {
 public:
  static constexpr int kTouchSlots = 16;
  static constexpr int kSlotFree = -500;
  static constexpr int kSlotFreeTouch = -1;

  static GUIControlManager* GetInstance();

  // Empties the list and resets the touches, the transition and the group;
  // every screen then adds its controls again.
  void Init();
  void Release();

  // Appends a control and writes its index. Without a sprite name the
  // control has no sprite; without a size it takes its sprite's or text's.
  void AddControl(int& index, int group, int mask, int kind, const Math::Vector2* position, const Math::Vector2* size,
                  int alignment, const char* spriteName, const char* altSpriteName, const char* text,
                  const char* fontName, const Math::Vector2* textOffset, int drawOrder);
  void AddControlWithSpriteIds(int& index, int group, int mask, int kind, const Math::Vector2* position,
                               const Math::Vector2* size, int alignment, const int* sprite, const int* altSprite,
                               const char* text, const char* fontName, const Math::Vector2* textOffset,
                               int drawOrder);

  // Setters and getters by index; an index outside the list changes nothing.
  void GetPosition(int index, float& x, float& y);
  void SetPosition(int index, float x, float y);
  void GetSize(int index, float& w, float& h);
  void SetSize(int index, float w, float h);
  void SetText(int index, const char* text);
  void SetTextOffset(int index, float x, float y);
  void SetTextScale(int index, float scale);
  float GetTextScale(int index);
  void SetScale(int index, float scale);
  float GetScale(int index);
  void SetColor(int index, const color::rgba<unsigned char>& colour);
  void SetColors(int index, const color::rgba<unsigned char>& spriteColour,
                 const color::rgba<unsigned char>& textColour);
  void SetSprites(int index, const char* name, const char* secondName);
  void SetVisible(int index, bool visible);
  bool IsVisible(int index) const;
  void SetEnabled(int index, bool enabled);
  void SetAlignment(int index, int alignment);
  void SetGroup(int index, int group);
  void SetSliderRange(int index, float min, float max);
  void SetSliderValue(int index, float value);
  float GetSliderValue(int index);
  void ResetState(int index);
  // The touch rectangle; false for kinds other than button, slider and joystick.
  bool GetRect(int index, float& left, float& right, float& top, float& bottom) const;
  bool HitTest(int index, float x, float y) const;

  void SetActiveGroup(int group, int mask);
  // Touch points of one platform event in surface pixels, y upwards.
  void OnTouchesBegan(const std::vector<Math::Vector2>& points);
  void OnTouchesMoved(const std::vector<Math::Vector2>& points);
  void OnTouchesEnded(const std::vector<Math::Vector2>& points);
  void ResetTouches();
  // True once after a release inside the control.
  bool IsClicked(int index);
  // True while a finger holds the control, inside its rectangle or not.
  bool IsPressed(int index);
  // True once after a short touch that held no control.
  bool WasTapped();
  // The first touch that holds the control steers the camera from now on.
  void ReleaseControlTouch(int index);
  void GetJoystickVector(int index, Math::Vector2& out);
  void GetTouchLocalPosition(int index, Math::Vector2& out);
  // The movement of touches that hold no control since the last call.
  void GetFreeTouchDelta(float& dx, float& dy);
  // Moves a slider by the finger that holds it, within its range.
  void UpdateSlider(int index);

  // A fade to color (red, green, blue) and back; at the switch point
  // Update hands back kind and onSwitch runs.
  void StartTransition(int kind, float fadeOut, float fadeIn, const U8 color[3],
                       const std::function<void()>& onSwitch);
  // Once a frame; true in the one call that reaches the switch point.
  bool Update(int& kind, float dt);
  void Render();
  void RenderTransition();
  // The white sprite over the whole screen.
  void DrawScreenFill(const color::rgba<unsigned char>& color, int drawOrder);
  // A 512 x 384 picture scaled to cover the screen, centred, at -1000.
  void DrawBackground(const char* spriteName);

  int GetControlCount() const { return static_cast<int>(controls.size()); }
  // Counts the Init calls: a control index kept from an earlier count names
  // nothing (or another screen's control) now.
  int GetBuildCount() const { return buildCount_; }

  std::vector<GUIControl> controls;
  bool inputBlocked = false;
  U8 fadeColor[3] = {0, 0, 0};
  std::int32_t activeGroup = 0;
  std::int32_t activeMask = 1;
  std::int32_t whiteSprite = -1;
  std::int32_t touchControl[kTouchSlots];
  Math::Vector2 touchPosition[kTouchSlots];
  Math::Vector2 touchAnchor[kTouchSlots];
  std::int32_t transitionKind = -1;
  float fadeOutTime = 0;
  float fadeInTime = 0;
  float transitionTimeLeft = 0;  // a transition runs while above 0
  bool tapLatch = false;
  float freeTouchTime = 0;

 private:
  GUIControlManager();
  bool Valid(int index) const { return index >= 0 && index < GetControlCount(); }
  bool IsActive(const GUIControl& c) const;
  // Active, visible and enabled.
  bool Usable(const GUIControl& c) const { return IsActive(c) && c.visible && c.enabled; }
  bool Responsive() const { return !inputBlocked && !(transitionTimeLeft > 0); }
  void FitText(GUIControl& c);
  void PlaceSliderHandle(GUIControl& c);
  float SliderValuePerUnit(const GUIControl& c) const;
  int MatchSlot(const Math::Vector2& p) const;
  Math::Vector2 ToVirtual(const Math::Vector2& point) const;

  std::string line1_, line2_;  // the two lines of a text being drawn
  int buildCount_ = 0;
};
