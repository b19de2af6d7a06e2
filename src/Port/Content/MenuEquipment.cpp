// The weapons step's equipment pages: page 0 holds the menu's own four
// toggles, later pages four toggles of added items each, with the page's
// own arrows and dots; made the first time there is more than one page.
#include <algorithm>
#include <cstdio>

#include "Core/AppCore.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Menu/Menu.h"
#include "Port/Content/Content.h"
#include "Port/Content/Internal.h"

namespace Content {

namespace {

// Stands in when there is no toggle of the menu whose colour can be copied.
constexpr color::rgba<unsigned char> kWhite{255, 255, 255, 255};

// Guards the direct read of the control array; -1, the mark of a control not made, fails it.
bool Valid(int control) { return control >= 0 && control < GUIControlManager::GetInstance()->GetControlCount(); }

// A control the page does not use now is hidden as well as disabled: the
// registry draws every visible control, enabled or not.
void Show(int control, bool on) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetEnabled(control, on);
  controls->SetVisible(control, on);
}

// The controls of the page belong to one build of the control registry;
// after its Init they name nothing of ours.
void ForgetStaleControls(HuntMenuState& state) {
  const int build = GUIControlManager::GetInstance()->GetBuildCount();
  // The old numbers are dropped without touching the controls, because in a new build they may
  // name something else. With toggleControls empty, UpdateEquipmentPage makes the controls again
  // when it needs them.
  if (state.controlsBuild == build) return;
  state.controlsBuild = build;
  state.toggleControls.clear();
  state.equipmentArrowButtons = {-1, -1};
  state.equipmentArrowIcons = {-1, -1};
  state.equipmentDots = {-1, -1, -1, -1, -1};
}

// Makes four toggles with pictures, two arrows with icons and five dots, 17 controls in all,
// placed relative to the screen centre. Call it once per registry build; the caller tells by
// toggleControls being empty.
void MakePageControls(HuntMenuState& state) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  auto add = [controls](int& id, int kind, float x, float y, int placement, const char* sprite, const char* pressed,
                        int layer) {
    const Math::Vector2 at{x, y};
    controls->AddControl(id, 1, 8, kind, &at, nullptr, placement, sprite, pressed, nullptr, nullptr, nullptr, layer);
    // Everything starts hidden; UpdateEquipmentPage shows what the current page uses.
    Show(id, false);
  };
  // The order is that of the slots on a page: item j of the page sits at places[j]. The columns
  // are 84 apart, the rows 42.
  const float places[4][2] = {{140, -75}, {224, -75}, {140, -117}, {224, -117}};
  for (const auto& place : places) {
    int button = -1, picture = -1;
    const float x = cx + place[0], y = cy + place[1];
    add(button, GUIControlKind_Button, x, y, 2, "button_small_05", "button_small_04", 1000);
    add(picture, GUIControlKind_Image, x - 8, y + 8, 2, "icon_camouflage", nullptr, 1010);
    state.toggleControls.emplace_back(button, picture);
  }
  const char* arrows[2] = {"port_page_arrow_left", "port_page_arrow_right"};
  for (int side = 0; side < 2; ++side) {
    const float x = cx + (side == 0 ? 116 : 204), y = cy - 30;
    // References into the state, so the numbers that add receives are stored there directly.
    int& button = state.equipmentArrowButtons[static_cast<std::size_t>(side)];
    int& icon = state.equipmentArrowIcons[static_cast<std::size_t>(side)];
    add(button, GUIControlKind_Button, x, y, 4, "menu_hunt_cell_button", "menu_hunt_cell_button_inactive", 1000);
    controls->SetScale(button, 0.36f);
    add(icon, GUIControlKind_Image, x, y + 7.956f, 4, arrows[side], nullptr, 1010);
    controls->SetScale(icon, 0.313875f);
  }
  // The dots start on one spot; their final places depend on the number of pages and are set at
  // each update.
  for (int& dot : state.equipmentDots) {
    add(dot, GUIControlKind_Image, cx + 160, cy - 30 + 14.5f, 4, "port_page_dot_off", nullptr, 1010);
    controls->SetScale(dot, 0.4375f);
  }
}

}  // namespace

// The item number is the builtinIndex of the definition. Another number gives -1 for both
// controls.
void BuiltinToggleControls(int item, int& button, int& picture) {
  const Menu* menu = Menu::GetInstance();
  switch (item) {
    case 0: button = menu->camouflageToggle; picture = menu->camouflageIcon; break;
    case 1: button = menu->coverScentToggle; picture = menu->coverScentIcon; break;
    case 2: button = menu->tranquilizerToggle; picture = menu->tranquilizerIcon; break;
    case 3: button = menu->radarToggle; picture = menu->radarIcon; break;
    default: button = picture = -1; break;
  }
}

// The arrow buttons come first, then their icons, then the dots. Entries are -1 until
// MakePageControls has run in this build, so callers must expect that.
std::array<int, 9> EquipmentPageControls() {
  const HuntMenuState& state = GetHuntMenuState();
  return {state.equipmentArrowButtons[0], state.equipmentArrowButtons[1], state.equipmentArrowIcons[0],
          state.equipmentArrowIcons[1],   state.equipmentDots[0],         state.equipmentDots[1],
          state.equipmentDots[2],         state.equipmentDots[3],         state.equipmentDots[4]};
}

std::vector<std::pair<int, EquipmentDef*>> VisibleEquipmentToggles() {
  HuntMenuState& state = GetHuntMenuState();
  ForgetStaleControls(state);
  std::vector<std::pair<int, EquipmentDef*>> result;
  const int page = state.equipmentPage;
  // Page 0 gives an empty list, as its toggles are the menu's own. The size test covers controls
  // that were just forgotten or not yet made.
  if (page < 1 || page >= static_cast<int>(state.equipmentPages.size()) || state.toggleControls.size() != 4) {
    return result;
  }
  for (std::size_t j = 0; j < 4; ++j) {
    EquipmentDef* item = state.equipmentPages[static_cast<std::size_t>(page)][j];
    if (item != nullptr) result.emplace_back(state.toggleControls[j].first, item);
  }
  return result;
}

void UpdateEquipmentPage() {
  HuntMenuState& state = GetHuntMenuState();
  // Nothing happens before ResetEquipmentPage has run for this game.
  if (!state.equipmentReady) return;
  ForgetStaleControls(state);
  // The rebuild comes before the pages are counted; it may also put the current page back to 0
  // when that page is gone.
  if (state.equipmentRevision != Revision()) BuildEquipmentPages();
  const int pages = static_cast<int>(state.equipmentPages.size());
  const bool multi = pages > 1;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  Menu* menu = Menu::GetInstance();

  std::array<const EquipmentDef*, 4> builtins{};
  for (const auto& e : GetRegistry().equipment) {
    if (!e->builtin || e->builtinIndex < 0 || e->builtinIndex > 3) continue;
    auto& slot = builtins[static_cast<std::size_t>(e->builtinIndex)];
    // The first definition with an index wins; a later one with the same index is ignored here.
    if (slot == nullptr) slot = e.get();
  }
  for (const EquipmentDef* item : builtins) {
    // The flag is not cleared here once it is set. That way toggles hidden earlier are shown again
    // when the registry drops to one page or an item is no longer hidden. Until it is set, the
    // menu's own toggles are left alone.
    if (item != nullptr && (multi || item->hidden)) state.builtinTogglesManaged = true;
  }
  if (state.builtinTogglesManaged) {
    for (int i = 0; i < 4; ++i) {
      const EquipmentDef* item = builtins[static_cast<std::size_t>(i)];
      if (item == nullptr) continue;
      const bool shown = state.equipmentPage == 0 && !item->hidden;
      int button = -1, picture = -1;
      BuiltinToggleControls(i, button, picture);
      Show(button, shown);
      Show(picture, shown);
    }
  }

  // The page's controls may exist from a time with more pages, so they are hidden and not just
  // skipped.
  if (!multi) {
    for (const auto& [button, picture] : state.toggleControls) {
      Show(button, false);
      Show(picture, false);
    }
    for (int control : EquipmentPageControls()) {
      if (control >= 0) Show(control, false);
    }
    return;
  }
  if (state.toggleControls.empty()) MakePageControls(state);

  for (int side = 0; side < 2; ++side) {
    const int button = state.equipmentArrowButtons[static_cast<std::size_t>(side)];
    Show(button, true);
    if (menu->IsButtonClicked(button)) {
      // Adding the page count keeps the left step from going negative: with 3 pages, left from
      // page 0 gives (0 - 1 + 3) % 3 = 2, and right from page 2 gives (2 + 1 + 3) % 3 = 0.
      state.equipmentPage = (state.equipmentPage + (side == 0 ? -1 : 1) + pages) % pages;
      std::fprintf(stderr, "content: equipment page %d of %d\n", state.equipmentPage + 1, pages);
    }
  }
  for (int icon : state.equipmentArrowIcons) Show(icon, true);

  const int m = std::min(pages, 5);
  // At most five dots slide along the pages with the current one near the middle. With 8 pages on
  // page 6, first is clamp(6 - 2, 0, 3) = 3: the dots stand for pages 3 to 7 and the fourth is
  // lit.
  const int first = std::clamp(state.equipmentPage - m / 2, 0, pages - m);
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  for (int j = 0; j < 5; ++j) {
    const int dot = state.equipmentDots[static_cast<std::size_t>(j)];
    Show(dot, j < m);
    if (j >= m) continue;
    controls->SetSprites(dot, first + j == state.equipmentPage ? "port_page_dot_on" : "port_page_dot_off", nullptr);
    // Spreads the dots 10 apart around 160 right of the centre: two dots sit at 155 and 165, five
    // run from 140 to 180.
    controls->SetPosition(dot, (static_cast<float>(j) - static_cast<float>(m - 1) * 0.5f) * 10 + 160 + cx,
                          cy - 30 + 14.5f);
  }

  int ownButton = -1, ownPicture = -1;
  BuiltinToggleControls(0, ownButton, ownPicture);
  // The page's controls copy the colour of the camouflage toggle at every update, so they follow
  // what is done to the menu's own.
  const color::rgba<unsigned char> colour =
      Valid(ownButton) ? controls->controls[static_cast<std::size_t>(ownButton)].spriteColor : kWhite;
  for (int control : EquipmentPageControls()) controls->SetColor(control, colour);

  for (std::size_t j = 0; j < 4; ++j) {
    const auto [button, picture] = state.toggleControls[j];
    // On page 0 there is no item for the slots, which hides the four added toggles.
    EquipmentDef* item =
        state.equipmentPage == 0 ? nullptr : state.equipmentPages[static_cast<std::size_t>(state.equipmentPage)][j];
    Show(button, item != nullptr);
    Show(picture, item != nullptr);
    if (item == nullptr) continue;
    // The click is handled before the sprites are chosen, so the button shows the item's state as
    // it is after the click.
    if (menu->IsButtonClicked(button)) {
      SetEquipped(item, !item->on);
      EquipmentInfoTexts();
      menu->focusWeapon = item->menuCode;
      menu->UpdateHuntButtons();
      std::fprintf(stderr, "content: equipment %s %s\n", PrintableName(item->id).c_str(), item->on ? "on" : "off");
    }
    // An item that is on swaps the two sprites the toggle was made with, so its resting picture is
    // the pressed one of an item that is off.
    if (item->on) {
      controls->SetSprites(button, "button_small_04", "button_small_05");
    } else {
      controls->SetSprites(button, "button_small_05", "button_small_04");
    }
    if (!item->icon.empty() && Sprites_GetSpriteIndex(item->icon.c_str()) >= 0) {
      controls->SetSprites(picture, item->icon.c_str(), nullptr);
    }
    controls->SetColor(button, colour);
    controls->SetColor(picture, colour);
  }
}

}  // namespace Content
