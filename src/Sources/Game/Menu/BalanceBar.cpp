/*
 * Shows the player's balance in one of two forms, chosen by the running game on each call. In the
 * first game OnUpdate moves three displayed counters towards the profile's values, StepCounter
 * sets their highlights, and Render turns those into text colours beside the icons. A click on the
 * footer or the plus icon goes to the listener. In the second game there are no controls or
 * counters, and Render prints a single account line.
 */
#include "Game/Menu/BalanceBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/Log.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Port/App/GameTable.h"

namespace {

bool SecondGameBar() { return Port::GetCurrentGame() == 1; }

const PlayerProfile& Profile() { return ProfileManager::GetInstance()->playerProfile; }

constexpr color::rgba<unsigned char> kWhite{255, 255, 255, 255};

// Halves away from zero.
int Nearest(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

float BalanceBar::s_glowTime = 0;

// Blends each channel linearly from white. At 0.5 the result is (180, 248, 134), at -0.5 it is
// (127, 127, 255). The factor must stay within -1..1, or the byte casts wrap.
color::rgba<unsigned char> BalanceBar::GetCounterColor(float factor) {
  using Byte = unsigned char;
  if (factor > 0) {
    const float rest = 1 - factor;
    return {static_cast<Byte>(105 + static_cast<int>(150 * rest)), static_cast<Byte>(242 + static_cast<int>(13 * rest)),
            static_cast<Byte>(14 + static_cast<int>(241 * rest)), 255};
  }
  if (factor < 0) {
    const Byte level = static_cast<Byte>(static_cast<int>(255 * (1 - std::fabs(factor))));
    return {level, level, 255, 255};
  }
  return {255, 255, 255, 255};
}

// The step shrinks with the remaining distance; the added 1 keeps it from stalling just short of
// the target. With 100 shown, a target of 200 and dt 0.02 the step is 12.12, and a rise takes a
// quarter of it, to 103.03. The highlight climbs to 1 during a rise and otherwise fades to 0 at
// 0.5 per second. A counter already at its target takes the second branch and stays there.
void BalanceBar::StepCounter(double& v, float& g, double target, float dt) {
  const double step = (std::fabs(v - target) + 1) * dt * 6;
  if (target > v) {
    g = std::min(1.0f, g + 12 * dt);
    v = std::min(target, v + step * 0.25);
  } else {
    if (g > 0)
      g = std::max(0.0f, g - 0.5f * dt);
    else if (g < 0)
      g = std::min(0.0f, g + 0.5f * dt);
    v = std::max(target, v - step);
  }
}

BalanceBar::BalanceBar() {
  layer = 1980;
  shown = false;
  // The second game leaves both control indices at -1, so methods that touch the controls must
  // check the game first.
  if (SecondGameBar()) return;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  const Math::Vector2 footerAt{cx + 2, cy - 154}, footerSize{212, 36}, plusAt{cx + 75, cy - 153};
  controls->AddControl(footerControl, 1, 14, GUIControlKind_Button, &footerAt, &footerSize, 4, nullptr, nullptr,
                       nullptr, nullptr, nullptr, 1980);
  controls->AddControl(plusIconControl, 1, 14, GUIControlKind_Button, &plusAt, nullptr, 1, "menu_shop_plus_icon",
                       nullptr, nullptr, nullptr, nullptr, 1990);
  controls->SetVisible(footerControl, false);
  controls->SetVisible(plusIconControl, false);
  const PlayerProfile& profile = Profile();
  // Starting at the profile's values keeps the counters from running up from 0 when the bar is
  // created.
  shownCredits = profile.score;
  shownResupplies = profile.resupplies;
  shownRelocations = profile.relocates;
}

void BalanceBar::SetShown(bool value) {
  shown = value;
  if (SecondGameBar()) return;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetVisible(footerControl, value);
  controls->SetVisible(plusIconControl, value);
}

void BalanceBar::FlashCredits() {
  // StepCounter fades this back to white in two seconds, unless the credits rise meanwhile.
  if (!SecondGameBar()) creditsHighlight = -1;
}

void BalanceBar::OnUpdate(float dt) {
  if (SecondGameBar()) return;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  // While input is blocked the counters and highlights stand still, so a change made then is
  // counted out afterwards.
  if (!controls->inputBlocked) {
    const PlayerProfile& profile = Profile();
    StepCounter(shownCredits, creditsHighlight, profile.score, dt);
    StepCounter(shownResupplies, resuppliesHighlight, profile.resupplies, dt);
    StepCounter(shownRelocations, relocationsHighlight, profile.relocates, dt);
  }
  if (!controls->IsClicked(footerControl) && !controls->IsClicked(plusIconControl)) return;
  LOG_I("Shop footer is pressed");
  if (listener != nullptr) listener->OnBalanceBarPressed();
}

// Runs a cycle of about three seconds on g_frameTime, which does not stop when the game is paused.
// At 0.5 seconds the scale is 0.55 and the alpha 63.
void BalanceBar::RenderGlow() {
  float& t = s_glowTime;
  t += g_frameTime;
  float glowScale = 0.25f;
  int alpha = 127;
  if (t > 3) {
    t = 0;
  } else {
    if (t <= 1) glowScale = 0.25f + 0.6f * t;
    // The fade of the first second goes below zero after it: the glow
    // rests unseen until the restart instead of wrapping round to bright.
    alpha = std::max(0, static_cast<int>((1 - t) * 0.5f * 255));
  }
  const color::rgba<unsigned char> colour{255, 255, 255, static_cast<unsigned char>(alpha)};
  Sprites_DrawSpriteEx("menu_shop_plus_fx", VirtualScreenCenterX + 88, VirtualScreenCenterY - 137, glowScale,
                       glowScale, 0, colour, 0, layer + 2);
}

void BalanceBar::RenderAccountLine() {
  const Menu* menu = Menu::GetInstance();
  if (menu->huntObserverMode || menu->huntPageSliding) return;
  char line[256];
  std::snprintf(line, sizeof line, "%s %d", LocalizationManager::GetInstance().get("STR_YOUR_ACCOUNT"),
                Profile().score - menu->huntSelectionCost);
  FontManager::GetInstance()->PrintText(VirtualScreenCenterX, VirtualScreenCenterY - 149, 1, kWhite, line, 2, "ofs15",
                                        layer);
}

void BalanceBar::Render() {
  if (SecondGameBar()) {
    RenderAccountLine();
    return;
  }
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY, y0 = cy - 148;
  const int L = layer;
  char credits[32], resupplies[32], relocations[32];
  std::snprintf(credits, sizeof credits, "%d$", Nearest(shownCredits));
  std::snprintf(resupplies, sizeof resupplies, "%d", Nearest(shownResupplies));
  std::snprintf(relocations, sizeof relocations, "%d", Nearest(shownRelocations));

  FontManager* fonts = FontManager::GetInstance();
  Math::Vector2 size;
  // Each group's width is its text plus the room for its icon, 25 or 23, the same figure as its
  // textShift below; change both together.
  fonts->GetTextSize(credits, "ofs15", size);
  const int wC = Nearest(size.x + 25);
  fonts->GetTextSize(resupplies, "ofs15", size);
  const int wR = Nearest(size.x + 23);
  fonts->GetTextSize(relocations, "ofs15", size);
  const int wL = Nearest(size.x + 23);
  // The space left of 165 units is split into the two gaps between three groups. Widths 55, 33 and
  // 35 leave 42, so each gap is 21 and the last group ends 165 units after the first begins.
  const int gap = Nearest((165 - (wC + wR + wL)) * 0.5);

  struct Group {
    const char* icon;
    const char* text;
    float highlight;
    float x;
    float textShift;
  };
  const float x0 = cx - 98, x1 = x0 + wC + gap, x2 = x1 + wR + gap;
  const Group groups[3] = {{"menu_profile_info_points", credits, creditsHighlight, x0, 25},
                           {"menu_profile_info_resupplies", resupplies, resuppliesHighlight, x1, 23},
                           {"menu_profile_info_relocates", relocations, relocationsHighlight, x2, 23}};
  for (const Group& g : groups) {
    Sprites_DrawSpriteEx(g.icon, g.x, y0, 1, 1, 0, kWhite, 9, L + 10);
    fonts->PrintText(g.x + g.textShift, y0 + 11, 1, GetCounterColor(g.highlight), g.text, 4, "ofs15", L + 20);
  }
  // The glow timer advances only here, so it stands still while another control group is active.
  if (GUIControlManager::GetInstance()->activeGroup == 1) RenderGlow();
  Sprites_DrawSpriteEx("menu_shop_footer", cx + 2, cy - 137, 1, 1, 0, color::rgba<unsigned char>{255, 255, 255, 128},
                       0, L);
}
