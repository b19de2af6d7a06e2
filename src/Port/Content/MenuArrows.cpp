// The hunt set-up's pages on screen: the generated arrow and dot pictures,
// the six page arrows, the set-up of each hunt menu build, and the buttons
// of the current pages placed into the grid's cells.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "Core/Sprites.h"
#include "Core/TextureManager.h"
#include "Game/GUIControls.h"
#include "Game/Menu/Menu.h"
#include "Port/Content/Content.h"
#include "Port/Content/Internal.h"
#include "Port/Content/PageArrow.h"

namespace Content {

namespace {

constexpr color::rgba<unsigned char> kWhite{255, 255, 255, 255};
// Tint of a pressed arrow: 200 of 255 leaves about 78 percent of its brightness.
constexpr color::rgba<unsigned char> kPressedGrey{200, 200, 200, 255};
constexpr unsigned kAnchor = kSpriteLeft | kSpriteBottom;  // 9
constexpr int kArrowSize = 128, kDotSize = 32;
// Index 0 is left and 1 is right, the same order as in arrowSprites and pageArrows. Each name
// serves both the texture and its sprite.
constexpr const char* kArrowNames[2] = {"port_page_arrow_left", "port_page_arrow_right"};
constexpr const char* kDotNames[2] = {"port_page_dot_off", "port_page_dot_on"};

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

int PageCount(int kind) { return static_cast<int>(GetHuntMenuState().pages[static_cast<std::size_t>(kind)].size()); }

// The points are fractions of the picture for an arrow to the right; the left one mirrors x. The
// tip at 0.92 lies at 117.76 of 128 pixels, mirrored at 10.24. Mirroring reverses the order of the
// corners round the shape, which the inside test in ArrowOutlineDistance does not mind.
std::vector<std::pair<float, float>> ArrowOutline(bool left) {
  const float points[7][2] = {{0.10f, 0.37f}, {0.50f, 0.37f}, {0.50f, 0.13f}, {0.92f, 0.50f},
                              {0.50f, 0.87f}, {0.50f, 0.63f}, {0.10f, 0.63f}};
  std::vector<std::pair<float, float>> outline;
  for (const auto& p : points) outline.emplace_back((left ? 1 - p[0] : p[0]) * kArrowSize, p[1] * kArrowSize);
  return outline;
}

// The callers' colour sums are already weighted by coverage, while the picture stores plain colour
// beside alpha, so the weight is divided out again: 50 at coverage 0.5 becomes 100. The floor
// avoids a division by zero, and the upper bound keeps the float within what an int can hold
// before the cast.
std::uint8_t Channel(float value, float coverage) {
  const float v = value / (coverage < 0.0001f ? 0.0001f : coverage);
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::fmin(v, 1e6f)), 0, 255));
}

// Adding 0.5 rounds to the nearest byte: 0.5 gives 128. Coverage must lie within 0 to 1.
std::uint8_t AlphaByte(float coverage) { return static_cast<std::uint8_t>(static_cast<int>(coverage * 255 + 0.5f)); }

// A generated picture as a texture and a sprite over all of it, named
// alike; the index of the sprite there is (made once).
int GeneratedSprite(const char* name, int size, std::vector<std::uint8_t> (*draw)(bool), bool flag) {
  int index = Sprites_GetSpriteIndex(name);
  // The set-up asks again at each menu build; this return keeps the pixels from being drawn anew.
  if (index >= 0) return index;
  // The texture has to be registered before a sprite of the same name is added, and it may already
  // be there when the sprite is not.
  if (GetMemoryTextureRegistry().count(name) == 0) RegisterMemoryTexture(name, size, size, draw(flag));
  index = Sprites_AddSprite(name, 0, 0, 0, 0);
  if (index >= 0) std::snprintf(Sprites[index].name, sizeof Sprites[index].name, "%s", name);
  return index;
}

}  // namespace

// Signed distance to the closed outline: negative inside, positive outside, and the largest float
// for an empty outline. For the square from (0,0) to (4,4), the point (1,2) gives -1.
float ArrowOutlineDistance(const std::vector<std::pair<float, float>>& outline, float x, float y) {
  if (outline.empty()) return std::numeric_limits<float>::max();
  float best = std::numeric_limits<float>::max();
  bool inside = false;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    // Each side runs from the previous point to this one; for i = 0 the previous is the last
    // point, which closes the outline.
    const auto [x1, y1] = outline[(i + outline.size() - 1) % outline.size()];
    const auto [x2, y2] = outline[i];
    const float ex = x2 - x1, ey = y2 - y1;
    const float length = ex * ex + ey * ey;
    // The nearest spot on the side, as a fraction of its length, held within its ends. A side of
    // no length counts as a single point.
    const float t = length > 0 ? std::clamp(((x - x1) * ex + (y - y1) * ey) / length, 0.0f, 1.0f) : 0.0f;
    const float dx = x - (x1 + t * ex), dy = y - (y1 + t * ey);
    best = std::min(best, std::sqrt(dx * dx + dy * dy));
    // Counts the sides crossed by a ray towards larger x; an odd count means inside. The first
    // half is true only where y1 and y2 differ, so the division after it never meets zero, and a
    // corner shared by two sides is not counted twice.
    if ((y < y1) != (y < y2) && x < (x2 - x1) * (y - y1) / (y2 - y1) + x1) inside = !inside;
  }
  return inside ? -best : best;
}

// Each pixel is worked out from its distance to the outline: a body inside a 4 pixel rim, over a
// soft shadow. The result is RGBA bytes, row by row.
std::vector<std::uint8_t> ArrowImage(bool left) {
  const auto outline = ArrowOutline(left);
  auto d = [&outline](float x, float y) { return ArrowOutlineDistance(outline, x, y); };
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kArrowSize * kArrowSize * 4));
  for (int r = 0; r < kArrowSize; ++r) {
    for (int c = 0; c < kArrowSize; ++c) {
      const float x = static_cast<float>(c) + 0.5f, y = static_cast<float>(r) + 0.5f;
      const float dist = d(x, y);
      // Coverage of the whole shape, softened over one pixel at the edge: distance -0.5 gives 1, 0
      // gives 0.5 and 0.5 gives 0. The next line does the same for the body, whose edge lies 4
      // pixels further in.
      const float u = Clamp01(0.5f - dist);
      const float a = Clamp01(0.5f - (dist + 4));
      const float rim = u - a;
      // The same outline moved by 3 columns and 4 rows. The shadow has strength 0.5 under the
      // shape and fades to nothing 5 pixels outside it.
      const float shadow = 0.5f * Clamp01(1 - d(x - 3, y - 4) / 5);
      // The shape laid over the shadow. The shadow adds to alpha but not to the colour sums below,
      // which makes it black.
      const float alpha = u + (1 - u) * shadow;
      const float g = 1 - y / kArrowSize;
      // Full at the body's edge, 4 pixels inside, and gone at 9; a depth of 6.5 gives 0.5.
      const float bevel = std::max(0.0f, 1 - (-dist - 4) / 5);
      // The change of distance across the pixel tells which way the nearest edge faces. An edge
      // facing later rows gets about 0.9 and is lightened, one facing earlier rows gets -0.9 and
      // is darkened.
      const float light =
          std::clamp(0.5f * (0.4f * (d(x + 1, y) - d(x - 1, y)) + 0.9f * (d(x, y + 1) - d(x, y - 1))), -1.0f, 1.0f);
      const float h = bevel * light;
      std::uint8_t* p = &pixels[static_cast<std::size_t>((r * kArrowSize + c) * 4)];
      p[0] = Channel((112 + 64 * g + 34 * h) * a + 22 * rim, alpha);
      p[1] = Channel((102 + 62 * g + 32 * h) * a + 18 * rim, alpha);
      p[2] = Channel((95 + 60 * g + 30 * h) * a + 12 * rim, alpha);
      p[3] = AlphaByte(alpha);
    }
  }
  return pixels;
}

// Same method as ArrowImage, with the distance from the centre at 16: a disc of radius 13 whose
// inner 10 pixels are the fill and the rest the rim.
std::vector<std::uint8_t> DotImage(bool on) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kDotSize * kDotSize * 4));
  for (int r = 0; r < kDotSize; ++r) {
    for (int c = 0; c < kDotSize; ++c) {
      const float xc = static_cast<float>(c) + 0.5f - 16, yc = static_cast<float>(r) + 0.5f - 16;
      const float rho = std::sqrt(xc * xc + yc * yc);
      const float o = Clamp01(0.5f - (rho - 13));
      const float i = Clamp01(0.5f - (rho - 10));
      // Grows from 0 at the centre to 1 at radius 10 and darkens the fill outwards: the red of a
      // lit dot falls from 235 to 150 before the highlight is added.
      const float e = o == 0 ? 1 : std::min(rho / 10, 1.0f);
      // A soft highlight, strongest 3.5 pixels before the centre in both column and row.
      const float q = std::exp(-((xc + 3.5f) * (xc + 3.5f) + (yc + 3.5f) * (yc + 3.5f)) / 30);
      const float fill[3] = {on ? 235 - 85 * e + 20 * q : 52 - 18 * e + 40 * q,
                             on ? 42 - 25 * e + 100 * q : 50 - 18 * e + 38 * q,
                             on ? 40 - 25 * e + 90 * q : 36 - 14 * e + 30 * q};
      const float rim[3] = {20, 16, 11};
      std::uint8_t* p = &pixels[static_cast<std::size_t>((r * kDotSize + c) * 4)];
      for (int k = 0; k < 3; ++k) p[k] = Channel(fill[k] * i + rim[k] * (o - i), o);
      p[3] = AlphaByte(o);
    }
  }
  return pixels;
}

// The arrow starts far off the screen and stays there until DrawHuntMenuCell gives it a place and
// a scale.
PageArrow::PageArrow(int kindOf, int directionOf) : kind(MenuListKind(kindOf)), direction(directionOf < 0 ? -1 : 1) {
  layer = 1000;
  shown = true;
  position = {-10000, -10000};
  scale = {1, 1};
  Sprites_GetSpriteSize("menu_hunt_cell_button", &cellSize);
}

// Only the arrow now stored for its list and side may answer; one left over from an earlier set-up
// fails the first test. There must also be more than one page, and the list's own menu must be the
// active one.
bool PageArrow::OnShow() const {
  const HuntMenuState& state = GetHuntMenuState();
  if (state.pageArrows[static_cast<std::size_t>(kind)][direction > 0 ? 1 : 0] != this) return false;
  const GUIControlManager* controls = GUIControlManager::GetInstance();
  return PageCount(kind) > 1 && controls->activeGroup == 1 && (controls->activeMask & GetMenuLayout(kind).mask) != 0;
}

void PageArrow::OnUpdate(float) {
  if (!OnShow() || !GUIControlManager::GetInstance()->IsClicked(control)) return;
  const int n = PageCount(kind);
  int& current = GetHuntMenuState().currentPage[static_cast<std::size_t>(kind)];
  // Adding n keeps the sum from going below zero, so the pages run round: left from page 0 of 3
  // gives (0 - 1 + 3) % 3 = 2. OnShow has already ensured that n is above 1.
  current = (current + direction + n) % n;
  const char* names[3] = {"map", "species", "weapon"};
  std::fprintf(stderr, "content: %s page %d of %d\n", names[kind], current + 1, n);
}

void PageArrow::Render() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float s = scale.x;
  if (!OnShow()) {
    // Only the current arrow may park the control. A replaced arrow can share its control with its
    // successor and would otherwise move it off the screen.
    if (GetHuntMenuState().pageArrows[static_cast<std::size_t>(kind)][direction > 0 ? 1 : 0] == this) {
      controls->SetPosition(control, -10000, -10000);
      controls->SetScale(control, s);
    }
    return;
  }
  const float x = position.x, y = position.y;
  controls->SetPosition(control, x, y);
  controls->SetScale(control, s);
  const bool pressed = controls->IsPressed(control);
  Sprites_DrawSpriteEx(pressed ? "menu_hunt_cell_button_inactive" : "menu_hunt_cell_button", x, y, s, s, 0, kWhite,
                       kAnchor, layer);
  const int sprite = GetHuntMenuState().arrowSprites[direction > 0 ? 1 : 0];
  Math::Vector2 size{0, 0};
  Sprites_GetSpriteSize(sprite, &size);
  const float w = cellSize.x, h = cellSize.y;
  // The anchor is the lower left corner, so half the scaled cell leads to its middle.
  const float cx = x + w * 0.5f * s, cy = y + h * 0.5f * s;
  if (sprite >= 0 && size.x > 0) {
    // Fits the arrow picture to 62 percent of the button's width: a cell 100 wide at scale 1 and a
    // picture of 128 give 0.484.
    const float k = 0.62f * w * s / size.x;
    const float t = pressed ? 1.5f * s : 0;
    Sprites_DrawSpriteEx(sprite, cx - 0.5f * size.x * k + t, cy - 0.5f * size.y * k - t, k, k, 0,
                         pressed ? kPressedGrey : kWhite, kAnchor, layer + 20);
  }
  // An arrow of about full cell size carries the dots within its own button. For smaller arrows
  // only the right one draws them, at the cell's scale, so that the row does not appear twice.
  if (s > 0.9f * baseScale) {
    DrawPageDots(cx, cy - 0.3f * h * s, s);
  } else if (direction > 0) {
    DrawPageDots(cx - 0.27f * w * baseScale, y - 4 * baseScale, baseScale);
  }
}

void PageArrow::DrawPageDots(float x, float y, float s) const {
  const int n = PageCount(kind);
  if (n <= 0) return;
  const HuntMenuState& state = GetHuntMenuState();
  const int m = std::min(n, 8);
  const int current = state.currentPage[static_cast<std::size_t>(kind)];
  // Shows at most 8 dots and slides them to keep the current page among them. With 12 pages, page
  // 6 shows pages 2 to 9, and page 11 is held to 4 to 11. As m never exceeds n, the bounds of the
  // clamp stay in order.
  const int first = std::clamp(current - m / 2, 0, n - m);
  Math::Vector2 dot{0, 0};
  Sprites_GetSpriteSize(state.dotSprites[0], &dot);
  if (dot.x <= 0) return;
  // Makes a dot 8 units wide at scale 1 whatever its picture's size; the 4 taken off below centres
  // it. The early return above keeps a width of zero out of this division.
  const float z = 8 * s / dot.x;
  for (int i = 0; i < m; ++i) {
    const int sprite = state.dotSprites[first + i == current ? 1 : 0];
    // Centres the row on x: three dots stand at -1, 0 and 1 steps of 10.5 units.
    const float at = static_cast<float>(i) - static_cast<float>(m - 1) / 2;
    Sprites_DrawSpriteEx(sprite, x + 10.5f * s * at - 4 * s, y - 4 * s, z, z, 0, kWhite, kAnchor, layer + 20);
  }
}

// The content set-up of the hunt screen, at the end of each build of it.
void DrawHuntMenuButton() {
  HuntMenuState& state = GetHuntMenuState();
  for (int side = 0; side < 2; ++side) {
    state.arrowSprites[static_cast<std::size_t>(side)] =
        GeneratedSprite(kArrowNames[side], kArrowSize, ArrowImage, side == 0);
    state.dotSprites[static_cast<std::size_t>(side)] = GeneratedSprite(kDotNames[side], kDotSize, DotImage, side == 1);
  }
  GUIControlManager* controls = GUIControlManager::GetInstance();
  // The arrows' controls of an earlier set-up in the same registry build
  // are taken again; the arrows of that set-up no longer answer.
  const bool reuse = state.arrowControlsBuild == controls->GetBuildCount();
  state.arrowControlsBuild = controls->GetBuildCount();
  Menu* menu = Menu::GetInstance();
  for (int k = 0; k < 3; ++k) {
    for (int side = 0; side < 2; ++side) {
      auto* arrow = new PageArrow(k, side == 0 ? -1 : 1);
      int& control = state.arrowControls[static_cast<std::size_t>(k)][static_cast<std::size_t>(side)];
      // A stored control number counts only within the build that gave it, and only while it is in
      // range; otherwise a new control is added.
      if (!reuse || control < 0 || control >= controls->GetControlCount()) {
        controls->AddControlWithSpriteIds(control, 1, GetMenuLayout(k).mask, GUIControlKind_Button, &arrow->position,
                                          &arrow->cellSize, AlignLeft, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          arrow->layer + 10);
      }
      controls->SetEnabled(control, true);
      controls->ResetState(control);
      arrow->control = control;
      // From here on OnShow answers for this arrow and no longer for the one stored before.
      state.pageArrows[static_cast<std::size_t>(k)][static_cast<std::size_t>(side)] = arrow;
      menu->AddRenderableObject(arrow);
    }
  }
  ResetEquipmentPage();
  SpeciesCardText();
  state.menuRevision = Revision();
  BuildMenuPages();
}

// Places what belongs in one grid cell. True means the cell is dealt with as part of a page; false
// is returned when paging is off, for an arrow's cell and for cells of no list.
bool DrawHuntMenuCell(int cell, float x, float y, float s) {
  HuntMenuState& state = GetHuntMenuState();
  if (state.pagesRevision != Revision()) BuildMenuPages();
  // Every button is parked first, also when the pages are no longer used:
  // after a reload the buttons of removed items stay in the menu, where
  // the last page put them, and the game's own grid places only its own.
  if (cell == 0) {
    for (int k = 0; k < 3; ++k) {
      for (SelectButton* button : MenuCellsOf(k)) {
        if (button != nullptr) button->position = {-10000, -10000};
      }
    }
  }
  if (!state.pagingActive) return false;
  for (int k = 0; k < 3; ++k) {
    const MenuLayout& layout = GetMenuLayout(k);
    if (cell == layout.leftArrow.cell || cell == layout.rightArrow.cell) {
      // Both sides are tried, since the two arrows of a list may share one cell.
      for (int side = 0; side < 2; ++side) {
        const ArrowCell& at = side == 0 ? layout.leftArrow : layout.rightArrow;
        PageArrow* arrow = state.pageArrows[static_cast<std::size_t>(k)][static_cast<std::size_t>(side)];
        if (at.cell != cell || arrow == nullptr) continue;
        const float w = arrow->cellSize.x, h = arrow->cellSize.y;
        arrow->baseScale = s;
        // Here dx and dy move the arrow's middle in whole cells from the middle of this cell, and
        // size scales it about that point. With dx 0 and size 1 the arrow fills the cell exactly;
        // with size 0.5 it starts a quarter of the cell further in.
        arrow->position = {(at.dx + 0.5f) * w * s + x - w * 0.5f * (at.size * s),
                           (at.dy + 0.5f) * h * s + y - h * 0.5f * (at.size * s)};
        arrow->scale = {at.size * s, at.size * s};
      }
      return false;
    }
    const auto found = std::find(layout.cells.begin(), layout.cells.end(), cell);
    if (found == layout.cells.end()) continue;
    const auto& pages = state.pages[static_cast<std::size_t>(k)];
    const int current = state.currentPage[static_cast<std::size_t>(k)];
    const std::size_t slot = static_cast<std::size_t>(found - layout.cells.begin());
    // A page number out of range, or a slot past the end of a short last page, gives -1 and so an
    // empty cell.
    const int b = current >= 0 && current < static_cast<int>(pages.size()) && slot < pages[current].size()
                      ? pages[static_cast<std::size_t>(current)][slot]
                      : -1;
    std::vector<SelectButton*>& buttons = MenuCellsOf(k);
    if (b >= 0 && b < static_cast<int>(buttons.size()) && buttons[static_cast<std::size_t>(b)] != nullptr) {
      buttons[static_cast<std::size_t>(b)]->position = {x, y};
      buttons[static_cast<std::size_t>(b)]->scale = {s, s};
      return true;
    }
    // Only cells whose number modulo 6 is 0 to 3 get the faint empty frame: 9 does, 10 does not.
    // The cell counts as dealt with in both cases.
    if (cell % 6 <= 3) Sprites_DrawSprite("menu_hunt_cell_empty", x, y, s, 0, {255, 255, 255, 50}, kAnchor, 0);
    return true;
  }
  return false;
}

}  // namespace Content
