#include "Port/Hud/HudElements.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/AppCore.h"

namespace Port {

namespace {

constexpr int kCompass = HudIndex("compass");
static_assert(kCompass >= 0);

bool hidden[kHudElementCount] = {};
float scale[kHudElementCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
float offsetX[kHudElementCount] = {};
float offsetY[kHudElementCount] = {};

}  // namespace

int HudFind(const char* name) {
  for (int i = 0; i < kHudElementCount; ++i) {
    if (std::strcmp(name, HudElement[i].name) == 0) return i;
  }
  return -1;
}

const char* HudName(int element) { return HudElement[element].name; }
const char* HudDescription(int element) { return HudElement[element].description; }
bool HudMovable(int element) { return HudElement[element].movable; }

bool HudShown(int element) { return !hidden[element]; }
void HudSetShown(int element, bool shown) { hidden[element] = !shown; }

float HudScale(int element) { return scale[element]; }
void HudSetScale(int element, float value) { scale[element] = value; }

void HudGetOffset(int element, float& x, float& y) {
  x = offsetX[element];
  y = offsetY[element];
}

void HudSetOffset(int element, float x, float y) {
  offsetX[element] = x;
  offsetY[element] = y;
}

Math::Vector2 HudOffset(int element) {
  const float x = offsetX[element], y = offsetY[element];
  if (x == 0 && y == 0) return {0, 0};
  // The overlay's display in pixels; none before the overlay's first frame
  // (or without its context) counts as one pixel a unit.
  const ImVec2 display = ImGui::GetCurrentContext() ? ImGui::GetIO().DisplaySize : ImVec2(0, 0);
  const double fx = display.x > 0 ? VirtualScreenSize.x / static_cast<double>(display.x) : 1;
  const double fy = display.y > 0 ? VirtualScreenSize.y / static_cast<double>(display.y) : 1;
  // A tiny display (or a huge stored offset) gives no infinite place.
  auto bounded = [](double v) { return std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, -1e9, 1e9)); };
  return {bounded(x * fx), bounded(-y * fy)};
}

void HudReset() {
  for (int i = 0; i < kHudElementCount; ++i) {
    hidden[i] = false;
    scale[i] = 1;
    offsetX[i] = offsetY[i] = 0;
  }
}

bool HudPlaceCompass(float& x, float& y, float& size) {
  if (hidden[kCompass]) return false;
  size *= 0.6f;
  // A fixed spot near the bottom-left corner, where a larger compass grows
  // away from the corner.
  const float growth = DeviceIsTablet ? 19.2f : 26.4f;
  x = DeviceIsTablet ? 23.2f : 30.4f;
  y = DeviceIsTablet ? 21.2f : 28.4f;
  const float s = scale[kCompass];
  if (s != 1.0f) {
    size *= s;
    const float d = (s - 1) * growth;
    x += d;
    y += d;
  }
  const Math::Vector2 offset = HudOffset(kCompass);
  x += offset.x;
  y += offset.y;
  return true;
}

}  // namespace Port
