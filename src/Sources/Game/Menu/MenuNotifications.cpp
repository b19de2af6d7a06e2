// The menu's notification bar with its queue, and the cloud icons.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/Sprites.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"

namespace {

// Queues short texts and shows them one at a time on a bar that slides in from the top edge, and
// fades the cloud icons in and out. PushNotification appends to the waiting slots;
// RenderNotificationBar moves them down when the bar is free and runs the timer, so the queue
// advances only while it is called.
constexpr int kQueueLength = 32;
constexpr std::size_t kSlotSize = 128;
constexpr float kShowTime = 6;
// The six units of kShowTime thus pass in 4.8 units of g_frameTime.
constexpr float kCountdownRate = 1.25f;

// Slot 0 is the text on show; slots 1 .. g_waiting wait, oldest first.
char g_slots[kQueueLength + 1][kSlotSize];
int g_waiting = 0;
float g_timer = -1;  // below 0: nothing on show

const color::rgba<unsigned char> kWhite{255, 255, 255, 255};

// The target is chosen anew only when alpha reaches it, so a fade once begun runs to its end even
// if active changes midway. An equal alpha enters the first branch, which lets a resting icon
// notice the change.
void StepIcon(float& alpha, float& target, bool active, float step) {
  if (alpha >= target) {
    alpha -= step;
    if (alpha <= target) {
      alpha = target;
      target = active ? 1.0f : 0.0f;
    }
  } else {
    alpha += step;
    if (alpha >= target) {
      alpha = target;
      target = active ? 1.0f : 0.0f;
    }
  }
}

void DrawIcon(const char* sprite, float alpha) {
  // The cap is reached at an alpha of about 0.3, so the icon holds steady for the rest of the
  // fade.
  const int a = std::min(180, static_cast<int>(600 * alpha));
  const color::rgba<unsigned char> colour{255, 255, 255, static_cast<unsigned char>(a)};
  Sprites_DrawSpriteEx(sprite, 24, VirtualScreenSize.y - 16, 1, 1, 0, colour, 0, 10000);
}

}  // namespace

void Menu::PushNotification(const char* text) {
  if (text == nullptr) return;
  // Compares with the newest waiting text alone; a text on show or further up the queue can be
  // queued again.
  if (g_waiting > 0 && std::strcmp(text, g_slots[g_waiting]) == 0) return;
  // With 32 texts waiting, a new one is dropped and the older ones stay.
  if (g_waiting == kQueueLength) return;
  ++g_waiting;
  // A text too long for a slot keeps its first 127 bytes.
  std::snprintf(g_slots[g_waiting], kSlotSize, "%s", text);
}

void Menu::RenderNotificationBar() {
  if (g_timer < 0) {
    if (g_waiting == 0) return;
    // The ranges overlap, hence memmove. The count is lowered afterwards because it sets the
    // number of slots to move.
    std::memmove(g_slots[0], g_slots[1], static_cast<std::size_t>(g_waiting) * kSlotSize);
    --g_waiting;
    g_timer = kShowTime;
    return;
  }
  using Math::kPi;
  // d lifts the bar above its resting place: 32 at timer 6, 16 at 5.5, 0 from 5 to 1, and back to
  // 32 at 0.
  float d = 0;
  if (g_timer < 1) {
    d = 16 * (1 + std::cos(kPi * g_timer));
  } else if (g_timer > 5) {
    d = 16 * (1 + std::cos(kPi * (kShowTime - g_timer)));
  }
  Math::Vector2 size;
  FontManager* fonts = FontManager::GetInstance();
  fonts->GetTextSize(g_slots[0], "ofs13", size);
  const float cx = VirtualScreenCenterX, top = VirtualScreenSize.y;
  const color::rgba<unsigned char> halfWhite{255, 255, 255, 128};
  Sprites_DrawSpriteEx("notification_bar", cx, top + d, 1, 1, 0, halfWhite, 6, 10000);
  Sprites_DrawSpriteEx("notification_bar", cx, top + d, 1, 1, 0, halfWhite, 21, 10000);
  // Shrinks a text wider than 236 to fit: a width of 472 gives 0.5. Shorter texts keep their size.
  const float s = std::min(1.0f, 236 / size.x);
  fonts->PrintText(cx, top - 30 + d + size.y * (1 - s), s, kWhite, g_slots[0], 2, "ofs15", 10010);
  g_timer -= kCountdownRate * g_frameTime;
}

void Menu::RenderCloudIcons() {
  const float step = 2.5f * g_frameTime;
  StepIcon(cloudSaveIconAlpha, cloudSaveIconTarget, cloudSaveActive, step);
  StepIcon(cloudLoadIconAlpha, cloudLoadIconTarget, cloudLoadActive, step);
  if (cloudSaveIconAlpha > 0) DrawIcon("icon_cloud_save", cloudSaveIconAlpha);
  if (cloudLoadIconAlpha > 0) DrawIcon("icon_cloud_load", cloudLoadIconAlpha);
}

void Menu::DrawHealthBar(float x, float y, float health, const color::rgba<unsigned char>* colour, float scale) {
  // Health is held to 0..100 and mapped to 0..124, so 50 gives 62.
  const float fill = health < 0 ? 0 : health > 100 ? 124 : health / 100 * 124;
  const float x0 = x - 62 * scale;  // centred on x, 124 x scale wide when full
  const color::rgba<unsigned char> tint = colour ? *colour : kWhite;
  Sprites_DrawSpriteEx("game_health_bar_progress", x0, y, fill * scale, 3.5f * scale, 0, tint, 9, 1000);
  Sprites_DrawSpriteEx("game_health_bar_overlay", x0 - 4 * scale, y - 4 * scale, scale, scale, 0, kWhite, 9, 1010);
}
