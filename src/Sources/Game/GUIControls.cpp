/*
 * Keeps one flat list of controls addressed by index, turns touch points into presses, clicks,
 * drags and taps, and draws the list. A touch claims a slot when it begins, and later moves and
 * releases find that slot again by distance. Touch handlers only record state, so the game must
 * poll IsClicked, GetJoystickVector, UpdateSlider and the like to consume it. Update advances the
 * tap timer and the transition countdown, and clears stale presses after a group change. The
 * active group and mask decide which controls are drawn and can be touched, and input queries stay
 * silent while a transition runs.
 */
#include "Game/GUIControls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/Log.h"
#include "Core/Sprites.h"

namespace {

constexpr const char* kSource = "src/Sources/Game/GUIControls";
// Added to or used in place of a divisor that could be zero.
constexpr float kEpsilon = 1.1920929e-7f;
// Longest free touch that still counts as a tap, in the unit of Update's dt.
constexpr float kTapTime = 0.15f;
// Finger travel, in virtual units, at which the joystick vector reaches length 1; also the
// furthest the knob moves from its base.
constexpr float kJoystickRadius = 40;
// A point this far or farther from each occupied slot matches none of them.
constexpr float kMatchDistance = 1024;

// The callback of the running transition, called once at its switch point.
std::function<void()> g_pendingSwitch;
// The group that the previous Update saw.
int g_previousGroup = 0;
const color::rgba<unsigned char> kPressedTextColor{255, 64, 0, 255};
const color::rgba<unsigned char> kWhite{255, 255, 255, 255};

// Passes the left and right bits through, drops AlignCenterX and inverts the AlignCenterY bit.
// AlignLeft alone (1) gives 9, the value the full-screen fills use, and both centre bits (12) give
// 0, the value DrawBackground uses.
U32 SpriteFlags(int alignment) {
  return static_cast<U32>((alignment & 3) | (~alignment & 8));
}

// Shifts the right, centre-x and centre-y bits down to 1, 2 and 4 and drops AlignLeft, so both
// centre bits (12) give 6.
unsigned TextFlags(int alignment) { return static_cast<unsigned>((alignment >> 1) & 7); }

// Cuts text that is too long and always writes the terminator. The size must be at least 1,
// because size - 1 is unsigned, and text must be non-null and must not overlap dest.
void CopyText(char* dest, std::size_t size, const char* text) {
  const std::size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(dest, text, n);
  dest[n] = 0;
}


}  // namespace

GUIControlManager::GUIControlManager() {
  controls.reserve(1024);
  // The slots have no initializer of their own, and 0 would be a valid control index, so they must
  // be marked free explicitly.
  std::fill(std::begin(touchControl), std::end(touchControl), kSlotFree);
}

// Created on the first call and held by pointer, so no destructor runs for it at program exit.
GUIControlManager* GUIControlManager::GetInstance() {
  static GUIControlManager* instance = new GUIControlManager();
  return instance;
}

void GUIControlManager::Init() {
  Log_Message(LOG_PRIORITY_INFO, kSource, "void GUIControlManager::Init()", 40, "begin");
  inputBlocked = false;
  controls.clear();
  ++buildCount_;
  fadeOutTime = fadeInTime = transitionTimeLeft = freeTouchTime = 0;
  tapLatch = false;
  activeGroup = 0;
  activeMask = 1;
  transitionKind = -1;
  std::fill(std::begin(touchControl), std::end(touchControl), kSlotFree);
  // Cancels a running transition: a switch callback that has not run yet is dropped and will not
  // be called.
  g_pendingSwitch = nullptr;
  // A sprite of size 1 by 1 lets the full-screen fills pass the screen's width and height directly
  // as scale factors.
  whiteSprite = Sprites_AddSprite("white.tga", 0, 0, 1, 1);
  Log_Message(LOG_PRIORITY_INFO, kSource, "void GUIControlManager::Init()", 58, "end");
}

void GUIControlManager::Release() {}

// Resolves names to sprite ids and forwards. The second name counts only together with the first,
// and a missing name is passed on as a null pointer rather than as an id.
void GUIControlManager::AddControl(int& index, int group, int mask, int kind, const Math::Vector2* position,
                                   const Math::Vector2* size, int alignment, const char* spriteName,
                                   const char* altSpriteName, const char* text, const char* fontName,
                                   const Math::Vector2* textOffset, int drawOrder) {
  int sprite = -1, altSprite = -1;
  if (spriteName) {
    sprite = Sprites_GetSpriteIndex(spriteName);
    if (altSpriteName) altSprite = Sprites_GetSpriteIndex(altSpriteName);
  }
  AddControlWithSpriteIds(index, group, mask, kind, position, size, alignment, spriteName ? &sprite : nullptr,
                          spriteName && altSpriteName ? &altSprite : nullptr, text, fontName, textOffset, drawOrder);
}

void GUIControlManager::AddControlWithSpriteIds(int& index, int group, int mask, int kind,
                                                const Math::Vector2* position, const Math::Vector2* size,
                                                int alignment, const int* sprite, const int* altSprite,
                                                const char* text, const char* fontName,
                                                const Math::Vector2* textOffset, int drawOrder) {
  // Zero-initialised, so the press and click flags, the handle offset, the fit shift and the
  // slider value all start cleared.
  GUIControl c{};
  c.drawOrder = drawOrder;
  c.group = group;
  c.mask = mask;
  c.kind = kind;
  if (position) c.position = *position;
  if (size) c.size = *size;
  if (textOffset) c.textOffset = *textOffset;
  c.alignment = alignment;
  c.spriteColor = c.textColor = kWhite;
  c.scale = 1;
  c.enabled = c.visible = true;
  c.autoSize = size == nullptr;
  c.sprite = c.altSprite = -1;
  c.textScale = 1;
  c.sliderMin = -1;
  c.sliderMax = 1;
  if (sprite && *sprite >= 0) {
    c.hasSprite = true;
    c.sprite = *sprite;
    // Without a usable second sprite both ids are equal, so a pressed button keeps its normal
    // picture.
    c.altSprite = altSprite && *altSprite >= 0 ? *altSprite : *sprite;
  }
  // The font, not the text, decides whether the control has text. A font with null text gives an
  // empty label that SetText can fill later, while text without a font is dropped.
  if (fontName) {
    c.hasText = true;
    CopyText(c.font, sizeof c.font, fontName);
    CopyText(c.text, sizeof c.text, text ? text : "");
  }
  if (c.autoSize) {
    if (c.hasSprite) {
      Sprites_GetSpriteSize(c.sprite, &c.size);
    } else if (c.hasText) {
      FontManager::GetInstance()->GetTextSize(c.text, c.font, c.size);
    }
  }
  FitText(c);
  // The count before the append is the new control's index. It stays valid until Init clears the
  // list, since controls are only added at the end.
  index = GetControlCount();
  controls.push_back(c);
}

// Shrinks one-line text to 80 percent of the sprite's unscaled width and shifts it up to make up
// for the lost height. With a sprite 100 wide and text 160 by 20, the scale is 80 / 160 = 0.5 and
// the shift (20 - 10) * 0.38 = 3.8. Text that already fits gets scale 1 and shift 0. On an early
// return the earlier scale and shift stay.
void GUIControlManager::FitText(GUIControl& c) {
  if (c.sprite < 0 || !c.hasSprite || !c.hasText || c.font[0] == 0 || c.text[0] == 0) return;
  if (std::strchr(c.text, '\n')) return;
  Math::Vector2 text;
  FontManager::GetInstance()->GetTextSize(c.text, c.font, text);
  Math::Vector2 sprite;
  Sprites_GetSpriteSize(c.sprite, &sprite);
  c.textScale = 0.8f * sprite.x > text.x ? 1.0f : 0.8f * sprite.x / text.x;
  c.textFitShift.y = (text.y - text.y * c.textScale) * 0.38f;
}

// For an index outside the list x and y keep the caller's values, so initialise them first.
void GUIControlManager::GetPosition(int index, float& x, float& y) {
  if (!Valid(index)) return;
  x = controls[index].position.x;
  y = controls[index].position.y;
}

void GUIControlManager::SetPosition(int index, float x, float y) {
  if (Valid(index)) controls[index].position = {x, y};
}

void GUIControlManager::GetSize(int index, float& w, float& h) {
  if (!Valid(index)) return;
  w = controls[index].size.x;
  h = controls[index].size.y;
}

void GUIControlManager::SetSize(int index, float w, float h) {
  if (Valid(index)) controls[index].size = {w, h};
}

// Null keeps the current string but still measures it again. A label without a sprite takes the
// size of its new text, even if a size was given when it was added. With a sprite the text is
// fitted again, which replaces a scale set through SetTextScale.
void GUIControlManager::SetText(int index, const char* text) {
  if (!Valid(index)) return;
  GUIControl& c = controls[index];
  if (text) CopyText(c.text, sizeof c.text, text);
  if (!c.hasSprite && c.hasText) {
    FontManager::GetInstance()->GetTextSize(c.text, c.font, c.size);
  } else if (c.hasSprite && c.hasText) {
    FitText(c);
  }
}

void GUIControlManager::SetTextOffset(int index, float x, float y) {
  if (Valid(index)) controls[index].textOffset = {x, y};
}

void GUIControlManager::SetTextScale(int index, float scale) {
  if (Valid(index)) controls[index].textScale = scale;
}

float GUIControlManager::GetTextScale(int index) { return Valid(index) ? controls[index].textScale : 0; }

void GUIControlManager::SetScale(int index, float scale) {
  if (Valid(index)) controls[index].scale = scale;
}

float GUIControlManager::GetScale(int index) { return Valid(index) ? controls[index].scale : 0; }

void GUIControlManager::SetColor(int index, const color::rgba<unsigned char>& colour) { SetColors(index, colour, colour); }

void GUIControlManager::SetColors(int index, const color::rgba<unsigned char>& spriteColour,
                                  const color::rgba<unsigned char>& textColour) {
  if (!Valid(index)) return;
  controls[index].spriteColor = spriteColour;
  controls[index].textColor = textColour;
}

// Takes the first sprite's size, replacing one set through SetSize. The text is not fitted to the
// new sprite here; that happens at the next SetText.
void GUIControlManager::SetSprites(int index, const char* name, const char* secondName) {
  if (!Valid(index) || !name) return;
  GUIControl& c = controls[index];
  c.sprite = Sprites_GetSpriteIndex(name);
  c.altSprite = secondName ? Sprites_GetSpriteIndex(secondName) : c.sprite;
  if (c.hasSprite) Sprites_GetSpriteSize(c.sprite, &c.size);
}

void GUIControlManager::SetVisible(int index, bool visible) {
  if (Valid(index)) controls[index].visible = visible;
}

bool GUIControlManager::IsVisible(int index) const { return Valid(index) && controls[index].visible; }

void GUIControlManager::SetEnabled(int index, bool enabled) {
  if (Valid(index)) controls[index].enabled = enabled;
}

void GUIControlManager::SetAlignment(int index, int alignment) {
  if (Valid(index)) controls[index].alignment = alignment;
}

void GUIControlManager::SetGroup(int index, int group) {
  if (Valid(index)) controls[index].group = group;
}

// Neither clamps the value nor moves the handle, so follow it with SetSliderValue. Keep max above
// min: std::clamp needs ordered bounds, and an empty range would make PlaceSliderHandle divide by
// zero.
void GUIControlManager::SetSliderRange(int index, float min, float max) {
  if (!Valid(index)) return;
  controls[index].sliderMin = min;
  controls[index].sliderMax = max;
}

// The value is stored as given; clamping to the range happens only in UpdateSlider while a finger
// drags.
void GUIControlManager::SetSliderValue(int index, float value) {
  if (!Valid(index) || !controls[index].hasSprite) return;
  controls[index].sliderValue = value;
  PlaceSliderHandle(controls[index]);
}

float GUIControlManager::GetSliderValue(int index) { return Valid(index) ? controls[index].sliderValue : 0; }

// Clears the flags but not the touch slot, so a finger still holding the control can press it
// again by moving and click it on release.
void GUIControlManager::ResetState(int index) {
  if (!Valid(index)) return;
  controls[index].pressed = false;
  controls[index].clicked = false;
}

// With y upwards, bottom is the smaller y. A button at (100, 50), 40 by 20, scale 1, centred both
// ways, spans 80 to 120 and 40 to 60. When the result is false the outputs are not written.
bool GUIControlManager::GetRect(int index, float& left, float& right, float& top, float& bottom) const {
  if (!Valid(index)) return false;
  const GUIControl& c = controls[index];
  if (c.kind < GUIControlKind_Button || c.kind > GUIControlKind_Joystick) return false;
  const float w = c.size.x * c.scale, h = c.size.y * c.scale;
  left = c.position.x;
  right = left + w;
  bottom = c.position.y;
  top = bottom + h;
  // Makes the slider easier to grab. The padding is left out of h, so centring below still uses
  // the real height.
  if (c.kind == GUIControlKind_Slider) {
    bottom -= 8;
    top += 8;
  }
  if (!c.hasSprite && c.hasText) {
    bottom -= 2;
    top += 6;
  }
  if (c.alignment & AlignRight) {
    left -= w;
    right -= w;
  }
  if (c.alignment & AlignCenterX) {
    left -= w * 0.5f;
    right -= w * 0.5f;
  }
  if (c.alignment & AlignCenterY) {
    bottom -= h * 0.5f;
    top -= h * 0.5f;
  }
  return true;
}

bool GUIControlManager::HitTest(int index, float x, float y) const {
  float left, right, top, bottom;
  if (!GetRect(index, left, right, top, bottom)) return false;
  // The edges themselves do not count, so a rectangle of zero width or height is never hit.
  return left < x && x < right && bottom < y && y < top;
}

// Group -1 is active whatever the mask is; other controls need the same group and at least one
// shared mask bit.
bool GUIControlManager::IsActive(const GUIControl& c) const {
  return c.group == -1 || (c.group == activeGroup && (c.mask & activeMask) != 0);
}

// Presses and clicks are not cleared here but in the next Update, and only if the group differs; a
// change of mask alone clears nothing.
void GUIControlManager::SetActiveGroup(int group, int mask) {
  activeGroup = group;
  activeMask = mask;
}

// Control positions are in virtual units. At a scale of 2 the pixel (300, 200) becomes (150, 100).
Math::Vector2 GUIControlManager::ToVirtual(const Math::Vector2& point) const {
  return {point.x / VirtualScreenScale.x, point.y / VirtualScreenScale.y};
}

void GUIControlManager::OnTouchesBegan(const std::vector<Math::Vector2>& points) {
  for (const Math::Vector2& point : points) {
    if (!Responsive()) continue;
    int slot = 0;
    for (int i = 0; i < kTouchSlots; ++i) {
      if (touchControl[i] == kSlotFree) {
        slot = i;
        break;
      }
    }
    const Math::Vector2 p = ToVirtual(point);
    int chosen = -1;
    for (int i = 0; i < GetControlCount(); ++i) {
      const GUIControl& c = controls[i];
      if (!Usable(c) || c.kind == GUIControlKind_Image || !HitTest(i, p.x, p.y)) continue;
      // The highest drawOrder wins where controls overlap; on a tie the strict comparison keeps
      // the one added first.
      if (chosen < 0 || c.drawOrder > controls[chosen].drawOrder) chosen = i;
    }
    if (chosen >= 0) {
      controls[chosen].pressed = true;
      touchControl[slot] = chosen;
    } else {
      touchControl[slot] = kSlotFreeTouch;
      // Restarts the tap timer, which all free touches share.
      freeTouchTime = 0;
    }
    // The anchor is the point from which drags are measured, so a new touch starts with no
    // movement.
    touchPosition[slot] = touchAnchor[slot] = p;
  }
}

// The points carry no finger id, so a touch is recognised by the nearest last position. With slots
// at (100, 100) and (300, 100), a point at (110, 100) is 10 and 190 away and goes to the first.
// Returns -1 if nothing is near enough.
int GUIControlManager::MatchSlot(const Math::Vector2& p) const {
  int best = -1;
  float bestDistance = kMatchDistance;
  for (int i = 0; i < kTouchSlots; ++i) {
    if (touchControl[i] == kSlotFree) continue;
    const float d = std::hypot(touchPosition[i].x - p.x, touchPosition[i].y - p.y);
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

void GUIControlManager::OnTouchesMoved(const std::vector<Math::Vector2>& points) {
  for (const Math::Vector2& point : points) {
    const Math::Vector2 p = ToVirtual(point);
    const int slot = MatchSlot(p);
    if (slot < 0) continue;
    touchPosition[slot] = p;
    const int held = touchControl[slot];
    // A free touch only needs its new position, which GetFreeTouchDelta reads later.
    if (held < 0) continue;
    if (Valid(held) && Usable(controls[held])) {
      // Sliding off the control lifts the pressed look and sliding back restores it; the slot
      // keeps holding the control either way.
      controls[held].pressed = HitTest(held, p.x, p.y);
    } else {
      // The control was hidden, disabled or left the active group under the finger. The slot is
      // freed rather than turned into a free touch, so the rest of the drag does not steer the
      // camera.
      touchControl[slot] = kSlotFree;
    }
  }
}

void GUIControlManager::OnTouchesEnded(const std::vector<Math::Vector2>& points) {
  for (const Math::Vector2& point : points) {
    const Math::Vector2 p = ToVirtual(point);
    const int slot = MatchSlot(p);
    if (slot < 0) continue;
    const int held = touchControl[slot];
    if (held == kSlotFreeTouch) {
      touchPosition[slot] = touchAnchor[slot];
      // Update has been adding dt since the touch began, so this compares the touch's duration
      // with the tap limit.
      if (freeTouchTime <= kTapTime) tapLatch = true;
      freeTouchTime = 0;
    } else if (Valid(held)) {
      GUIControl& c = controls[held];
      if (HitTest(held, p.x, p.y)) {
        c.pressed = false;
        // The click is latched until IsClicked reads it or something clears it. Visibility and
        // enabled state are checked there, not here.
        if (IsActive(c)) c.clicked = true;
      } else {
        // Releasing outside cancels the press and also discards an earlier click that was not read
        // yet.
        c.pressed = c.clicked = false;
      }
    }
    touchControl[slot] = kSlotFree;
  }
}

// Frees the slots only; the controls keep their pressed and clicked flags.
void GUIControlManager::ResetTouches() { std::fill(std::begin(touchControl), std::end(touchControl), kSlotFree); }

// Reading a click consumes it, so only the first caller sees it. While input is blocked or a
// transition runs, the latch is left alone and can still be reported afterwards.
bool GUIControlManager::IsClicked(int index) {
  if (!Valid(index) || !Responsive()) return false;
  GUIControl& c = controls[index];
  if (!Usable(c) || !c.clicked) return false;
  c.clicked = false;
  return true;
}

bool GUIControlManager::IsPressed(int index) {
  if (!Valid(index) || !Responsive() || !Usable(controls[index])) return false;
  // Looks at the slots instead of the pressed flag, which goes false when the finger slides off.
  return std::find(std::begin(touchControl), std::end(touchControl), index) != std::end(touchControl);
}

bool GUIControlManager::WasTapped() {
  const bool tapped = tapLatch;
  tapLatch = false;
  return tapped;
}

void GUIControlManager::ReleaseControlTouch(int index) {
  if (!Valid(index)) return;
  int* slot = std::find(std::begin(touchControl), std::end(touchControl), index);
  // The anchor is kept, so the next GetFreeTouchDelta also returns movement made while the control
  // still held the touch and not yet consumed.
  if (slot != std::end(touchControl)) *slot = kSlotFreeTouch;
}

// Measures from where the finger went down, not from the control's centre, and limits the length
// to 1. A drag of (30, 0) gives (0.75, 0); a drag of (60, 80) has length 100 and gives (0.6, 0.8).
// The call also places the knob that Render draws, so it must be repeated for the knob to follow
// the finger and to return to rest after release.
void GUIControlManager::GetJoystickVector(int index, Math::Vector2& out) {
  out = {0, 0};
  if (!Valid(index)) return;
  GUIControl& c = controls[index];
  if (!Usable(c)) return;
  for (int i = 0; i < kTouchSlots; ++i) {
    if (touchControl[i] != index) continue;
    const float dx = touchPosition[i].x - touchAnchor[i].x, dy = touchPosition[i].y - touchAnchor[i].y;
    const float l = std::sqrt(dx * dx + dy * dy);
    if (l <= 0) {
      out = {0, 0};
      c.handleOffset = {0, 0};
      return;
    }
    const float d = l > kJoystickRadius ? l : kJoystickRadius;
    out = {dx / d, dy / d};
  }
  c.handleOffset = {out.x * kJoystickRadius, out.y * kJoystickRadius};
}

// Measured from the lower left corner without the touch padding, and not clamped, so a finger
// outside gives negative or oversized values. An untouched control gives (0, 0); use IsPressed to
// tell the cases apart. If several touches hold it, the highest slot wins.
void GUIControlManager::GetTouchLocalPosition(int index, Math::Vector2& out) {
  out = {0, 0};
  if (!Valid(index)) return;
  const GUIControl& c = controls[index];
  if (!Usable(c)) return;
  float left = c.position.x, bottom = c.position.y;
  const float w = c.size.x * c.scale, h = c.size.y * c.scale;
  if (c.alignment & AlignRight) left -= w;
  if (c.alignment & AlignCenterX) left -= w * 0.5f;
  if (c.alignment & AlignCenterY) bottom -= h * 0.5f;
  for (int i = kTouchSlots - 1; i >= 0; --i) {
    if (touchControl[i] != index) continue;
    out = {touchPosition[i].x - left, touchPosition[i].y - bottom};
    return;
  }
}

// Adds up all free touches, so two fingers each moving 10 to the right give 20. Moving the anchors
// consumes the movement, and what was not read before a finger lifts is lost with its slot.
void GUIControlManager::GetFreeTouchDelta(float& dx, float& dy) {
  dx = dy = 0;
  for (int i = 0; i < kTouchSlots; ++i) {
    if (touchControl[i] != kSlotFreeTouch) continue;
    dx += touchPosition[i].x - touchAnchor[i].x;
    dy += touchPosition[i].y - touchAnchor[i].y;
    touchAnchor[i] = touchPosition[i];
  }
}

// Slider value per unit of finger travel. The handle keeps a margin of 1 at each end of the track:
// a track 202 wide with a handle 40 wide leaves 160, so the range -1 to 1 gives 2 / 160 = 0.0125.
float GUIControlManager::SliderValuePerUnit(const GUIControl& c) const {
  Math::Vector2 track, handle;
  Sprites_GetSpriteSize(c.sprite, &track);
  Sprites_GetSpriteSize(c.altSprite, &handle);
  float travel = track.x - 2 - handle.x;
  if (travel == 0) travel = kEpsilon;
  return (c.sliderMax - c.sliderMin) / travel;
}

// The inverse mapping, from value to offset. With 0.0125 per unit and a minimum of -1, the value 0
// gives 1 / 0.0125 + 1 = 81, and the ends give 1 and 161.
void GUIControlManager::PlaceSliderHandle(GUIControl& c) {
  Math::Vector2 track, handle;
  Sprites_GetSpriteSize(c.sprite, &track);
  Sprites_GetSpriteSize(c.altSprite, &handle);
  c.handleOffset = {(c.sliderValue - c.sliderMin) / SliderValuePerUnit(c) + 1, (track.y - handle.y) * 0.5f};
}

void GUIControlManager::UpdateSlider(int index) {
  if (!Valid(index)) return;
  GUIControl& c = controls[index];
  if (!Usable(c) || !c.hasSprite) return;
  for (int i = 0; i < kTouchSlots; ++i) {
    if (touchControl[i] != index) continue;
    c.sliderValue += (touchPosition[i].x - touchAnchor[i].x) * SliderValuePerUnit(c);
    // Consumes the movement even when the value is clamped below, so a finger that overshot the
    // end moves the handle as soon as it turns back.
    touchAnchor[i].x = touchPosition[i].x;
    c.sliderValue = std::clamp(c.sliderValue, c.sliderMin, c.sliderMax);
    PlaceSliderHandle(c);
  }
}

// Replaces a running transition, and its callback is dropped if it has not run. The color must
// point to three bytes. fadeOut must be above 0, because Update looks for the remaining time
// falling from above fadeIn.
void GUIControlManager::StartTransition(int kind, float fadeOut, float fadeIn, const U8 color[3],
                                        const std::function<void()>& onSwitch) {
  transitionKind = kind;
  fadeOutTime = fadeOut;
  fadeInTime = fadeIn;
  transitionTimeLeft = fadeOut + fadeIn;
  g_pendingSwitch = onSwitch;
  std::copy(color, color + 3, fadeColor);
}

bool GUIControlManager::Update(int& kind, float dt) {
  float base = freeTouchTime;
  if (activeGroup != g_previousGroup) {
    if (!controls.empty()) {
      for (GUIControl& c : controls) c.pressed = c.clicked = false;
      tapLatch = false;
      // Puts the timer far beyond the tap limit, so a free touch that began in the previous group
      // cannot end as a tap in the new one.
      base = 1000;
    }
    g_previousGroup = activeGroup;
  }
  freeTouchTime = base + dt;
  const float old = transitionTimeLeft;
  transitionTimeLeft = old - dt;
  // True only in the step that crosses fadeInTime. With both fades 0.5 and dt 0.3, the time left
  // goes 1.0, 0.7, 0.4, and the second call switches.
  if (old > fadeInTime && fadeInTime >= transitionTimeLeft) {
    // Handed out before the callback runs, since the callback may call Init or StartTransition and
    // change transitionKind.
    kind = transitionKind;
    std::function<void()> callback;
    // Emptying the pending slot first lets the callback start another transition without its new
    // callback being lost.
    callback.swap(g_pendingSwitch);
    if (callback) callback();
    return true;
  }
  return false;
}

// Disabled controls are still drawn; only inactive or hidden ones are skipped. Text goes one draw
// order above its control, and sliders and joysticks draw none.
void GUIControlManager::Render() {
  FontManager* fonts = FontManager::GetInstance();
  for (GUIControl& c : controls) {
    if (!IsActive(c) || !c.visible) continue;
    const U32 flags = SpriteFlags(c.alignment);
    if (c.hasSprite) {
      const float x = c.position.x, y = c.position.y;
      switch (c.kind) {
        case GUIControlKind_Image:
          Sprites_DrawSpriteEx(c.sprite, x, y, c.scale, c.scale, 0, c.spriteColor, flags, c.drawOrder);
          break;
        case GUIControlKind_Button:
          Sprites_DrawSpriteEx(c.pressed ? c.altSprite : c.sprite, x, y, c.scale, c.scale, 0, c.spriteColor, flags,
                               c.drawOrder);
          break;
        case GUIControlKind_Slider:
        case GUIControlKind_Joystick:
          Sprites_DrawSpriteEx(c.sprite, x, y, c.scale, c.scale, 0, c.spriteColor, flags, c.drawOrder);
          // The handle offset comes from the last SetSliderValue, UpdateSlider or
          // GetJoystickVector call; nothing is recomputed here.
          Sprites_DrawSpriteEx(c.altSprite, x + c.handleOffset.x, y + c.handleOffset.y, c.scale, c.scale, 0,
                               c.spriteColor, flags, c.drawOrder + (c.kind == GUIControlKind_Slider ? 1 : 0));
          break;
        default: break;
      }
    }
    if (c.hasText && (c.kind == GUIControlKind_Image || c.kind == GUIControlKind_Button)) {
      const color::rgba<unsigned char>& colour = c.pressed ? kPressedTextColor : c.textColor;
      const float x = c.position.x + c.textOffset.x + c.textFitShift.x;
      const float y = c.position.y + c.textOffset.y + c.textFitShift.y;
      const unsigned textFlags = TextFlags(c.alignment);
      // Splits at the last line break. With y upwards, the second line goes 15 lower.
      if (const char* cut = std::strrchr(c.text, '\n')) {
        line1_.assign(c.text, static_cast<std::size_t>(cut - c.text));
        line2_.assign(cut + 1);
        fonts->PrintText(x, y, c.textScale, colour, line1_.c_str(), textFlags, c.font, c.drawOrder + 1);
        fonts->PrintText(x, y - 15, c.textScale, colour, line2_.c_str(), textFlags, c.font, c.drawOrder + 1);
      } else {
        fonts->PrintText(x, y, c.textScale, colour, c.text, textFlags, c.font, c.drawOrder + 1);
      }
    }
    // Drops the state after drawing, so a click latched before the button was disabled does not
    // show up when it is enabled again.
    if (c.kind == GUIControlKind_Button && !c.enabled) c.pressed = c.clicked = false;
  }
}

void GUIControlManager::RenderTransition() {
  const float left = transitionTimeLeft;
  if (!(left > 0)) return;
  // t rises from 0 to 1 during the fade-out and falls back to 0 during the fade-in; the cosine
  // then softens both ends. With both fades 1 and 1.5 left, t and level are 0.5 and the alpha is
  // 127.
  const float t = left > fadeInTime ? 1 - (left - fadeInTime) / (fadeOutTime + kEpsilon)
                                    : left / (fadeInTime + kEpsilon);
  const float level = (1 - std::cos(3.14159265f * t)) / 2;
  const color::rgba<unsigned char> colour{fadeColor[0], fadeColor[1], fadeColor[2],
                                          static_cast<unsigned char>(static_cast<int>(level * 255))};
  Sprites_DrawSpriteEx(whiteSprite, 0, 0, VirtualScreenSize.x, VirtualScreenSize.y, 0, colour, 9, 9999);
}

// Needs an earlier Init, which registers the white sprite.
void GUIControlManager::DrawScreenFill(const color::rgba<unsigned char>& color, int drawOrder) {
  Sprites_DrawSpriteEx(whiteSprite, 0, 0, VirtualScreenSize.x, VirtualScreenSize.y, 0, color, 9, drawOrder);
}

void GUIControlManager::DrawBackground(const char* spriteName) {
  // The larger ratio covers the screen and lets the other axis overhang. For 1024 by 576 the
  // ratios are 1.5 and 2, so the picture is drawn 1024 by 768 and loses 96 at the top and at the
  // bottom.
  const float scale = std::max(VirtualScreenSize.y / 384, VirtualScreenSize.x / 512);
  Sprites_DrawSpriteEx(spriteName, VirtualScreenSize.x * 0.5f, VirtualScreenSize.y * 0.5f, scale, scale, 0, kWhite, 0,
                       -1000);
}
