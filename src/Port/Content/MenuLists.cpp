// The hunt menu's lists from the content: which definition sits on a
// button, its price, the pages of the three steps and the equipment pages.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "Game/Menu/Menu.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"

namespace Content {

namespace {

bool Second() { return Port::GetCurrentGame() == 1; }

// The three values must be 0, 1 and 2: layouts, held button lists and pages are indexed with them,
// and GetMenuLayout builds its table with the plain numbers.
constexpr int kAreas = static_cast<int>(MenuKind::Areas);
constexpr int kSpeciesKind = static_cast<int>(MenuKind::Species);
constexpr int kWeapons = static_cast<int>(MenuKind::Weapons);

int KindOf(int kind) { return kind == kAreas || kind == kSpeciesKind ? kind : kWeapons; }

// The number of buttons the game's own menu makes of the kind.
int BuiltinCount(int kind) {
  switch (KindOf(kind)) {
    case kAreas: return Second() ? 5 : 7;
    case kSpeciesKind: return Second() ? 15 : 18;
    default: return 8;
  }
}

int ButtonCounter(int kind) {
  const Registry& r = GetRegistry();
  switch (KindOf(kind)) {
    case kAreas: return r.mapButtons;
    case kSpeciesKind: return r.speciesButtons;
    default: return r.weaponButtons;
  }
}

template <typename Fn>
auto WithDefinition(int kind, int index, Fn fn) {
  // The function gets a null pointer when no definition is on the button and must handle it. It
  // also has to return the same type for maps, species and weapons, since the return type is
  // deduced from all three.
  switch (KindOf(kind)) {
    case kAreas: return fn(MapAtButton(index));
    case kSpeciesKind: return fn(SpeciesAtButton(index));
    default: return fn(WeaponAtButton(index));
  }
}

// The two lists run in parallel: entry c of firstPage is the button shown in cells[c], so they
// must have the same length. That length is also the page size for added items.
MenuLayout MakeLayout(int kind, bool second) {
  MenuLayout l;
  switch (kind) {
    case kAreas:
      l.cells = second ? std::vector<int>{13, 14, 19, 20, 25} : std::vector<int>{13, 14, 19, 20, 24, 25, 26};
      l.firstPage = second ? std::vector<int>{0, 1, 2, 3, 4} : std::vector<int>{0, 1, 2, 3, 4, 5, 6};
      l.leftArrow = {15, -0.27f, 0.32f, 0.5f};
      l.rightArrow = {15, 0.27f, 0.32f, 0.5f};
      l.mask = 2;
      break;
    case kSpeciesKind:
      if (second) {
        l.cells = {44, 45, 46, 49, 50, 51, 52, 55, 56, 57, 58, 60, 61, 62, 63};
        l.firstPage = {0, 1, 2, 3, 4, 5, 9, 12, 6, 7, 14, 10, 13, 8, 11};
      } else {
        l.cells = {49, 50, 51, 52, 55, 56, 57, 58, 60, 61, 62, 63, 64, 66, 67, 68, 69, 70};
        // The built-in buttons are not in numeric order: the fourth cell, 52, shows button 9.
        l.firstPage = {0, 1, 2, 9, 10, 3, 11, 16, 4, 17, 5, 12, 6, 13, 7, 14, 15, 8};
      }
      l.leftArrow = {54, -0.27f, 0.10f, 0.5f};
      l.rightArrow = {54, 0.27f, 0.10f, 0.5f};
      l.mask = 4;
      break;
    default:
      l.cells = {97, 98, 103, 104, 108, 109, 110};
      // There are eight built-in weapon buttons but seven cells; button 6 has no place on the
      // first page, and added pages start at button 8.
      l.firstPage = {0, 1, 2, 3, 4, 5, 7};
      l.leftArrow = {99, -0.27f, 0.32f, 0.5f};
      l.rightArrow = {99, 0.27f, 0.32f, 0.5f};
      l.mask = 8;
      break;
  }
  return l;
}

}  // namespace

MapDef* MapAtButton(int index) {
  // A definition without a button has a negative menuIndex, so a negative index must not be
  // searched for: it would match one of those.
  if (index < 0) return nullptr;
  for (const auto& m : GetRegistry().maps) {
    if (m->menuIndex == index) return m.get();
  }
  return nullptr;
}

SpeciesDef* SpeciesAtButton(int index) {
  if (index < 0) return nullptr;
  for (const auto& s : GetRegistry().species) {
    // The index alone is not enough: a species that is not hunted is passed over even if it
    // carries the number.
    if (s->menuIndex == index && s->hunt) return s.get();
  }
  return nullptr;
}

WeaponDef* WeaponAtButton(int index) {
  if (index < 0) return nullptr;
  for (const auto& w : GetRegistry().weapons) {
    if (w->menuIndex == index) return w.get();
  }
  return nullptr;
}

int SpeciesTypeAtButton(int index) {
  const SpeciesDef* s = SpeciesAtButton(index);
  return s != nullptr ? s->type : -1;
}

// The buffer must hold 32 bytes; a longer id is cut to 31 characters. For built-in buttons and
// empty ones the result is false and the buffer stays as it was.
bool AddedItemAtButton(int kind, int index, char* out) {
  if (out == nullptr || index < BuiltinCount(kind)) return false;
  const std::string* id = WithDefinition(kind, index, [](const auto* def) -> const std::string* {
    return def != nullptr ? &def->id : nullptr;
  });
  if (id == nullptr) return false;
  std::snprintf(out, 32, "%s", id->c_str());
  return true;
}

int ButtonPrice(int kind, int index) {
  // Unlike the other lookups, an unknown kind is not taken for weapons here but costs 0.
  if (kind < 0 || kind > 2) return 0;
  const PriceScale& scale = GetRegistry().priceScale;
  switch (kind) {
    case kAreas: {
      const MapDef* m = MapAtButton(index);
      return m != nullptr ? ScalePrice(m->price, scale.maps) : 0;
    }
    case kSpeciesKind: {
      const SpeciesDef* s = SpeciesAtButton(index);
      return s != nullptr ? ScalePrice(s->price, scale.species) : 0;
    }
    default: {
      const WeaponDef* w = WeaponAtButton(index);
      return w != nullptr ? ScalePrice(w->price, scale.weapons) : 0;
    }
  }
}

int AmmoPriceAtButton(int index) {
  const WeaponDef* w = WeaponAtButton(index);
  return w != nullptr ? ScalePrice(w->ammoPrice, GetRegistry().priceScale.ammo) : 0;
}

// The smaller of what the registry wants and what the menu holds. With 10 weapons counted and 8
// buttons made the result is 8, until FillHuntMenu has added the other two. An empty menu list
// counts as the built-in number.
int MenuItemCount(int kind) {
  const Menu* menu = Menu::GetInstance();
  const std::size_t held[3] = {menu->areaCells.size(), menu->speciesCells.size(), menu->weaponCells.size()};
  const std::size_t have = held[KindOf(kind)];
  // The size is capped at 2 to the power of 30 so that it fits an int.
  const int limit = have == 0 ? BuiltinCount(kind) : static_cast<int>(std::min<std::size_t>(have, 1u << 30));
  return std::min(ButtonCounter(kind), limit);
}

bool NoSpeciesLeft() {
  const Registry& r = GetRegistry();
  // Before the content is loaded an empty species list says nothing, so the answer is no.
  if (!r.loaded) return false;
  for (const auto& s : r.species) {
    if (s->hunt && !s->hidden && s->menuIndex >= 0 && s->menuIndex < r.speciesButtons) return false;
  }
  return true;
}

bool HiddenAtButton(int kind, int index) {
  // A button without a definition counts as hidden, which keeps it off the pages.
  return WithDefinition(kind, index, [](const auto* def) { return def == nullptr || def->hidden; });
}

int OrderAtButton(int kind, int index) {
  return WithDefinition(kind, index, [](const auto* def) { return def != nullptr ? def->order : 0; });
}

const MenuLayout& GetMenuLayout(int kind) {
  // Built once for both games, so the returned reference stays valid when the game changes.
  static const std::array<std::array<MenuLayout, 3>, 2> layouts = {
      std::array<MenuLayout, 3>{MakeLayout(0, false), MakeLayout(1, false), MakeLayout(2, false)},
      std::array<MenuLayout, 3>{MakeLayout(0, true), MakeLayout(1, true), MakeLayout(2, true)}};
  return layouts[Second() ? 1 : 0][static_cast<std::size_t>(KindOf(kind))];
}

HuntMenuState& GetHuntMenuState() {
  // Each game has its own pages, loaded lists and icon names; a switch of game leaves the other's
  // state untouched.
  static std::array<HuntMenuState, 2> states;
  return states[Second() ? 1 : 0];
}

// Page 0 follows the fixed layout, later pages hold the added items sorted by order. It depends on
// the buttons the menu holds, so run it after the lists were filled.
int BuildMenuPages() {
  HuntMenuState& state = GetHuntMenuState();
  state.pagingActive = false;
  for (int k = 0; k < 3; ++k) {
    const MenuLayout& layout = GetMenuLayout(k);
    const std::size_t size = layout.cells.size();
    const int count = MenuItemCount(k);
    auto& pages = state.pages[static_cast<std::size_t>(k)];
    pages.clear();
    std::vector<int> first;
    // A hidden or absent built-in button leaves -1 in its cell; the others do not move up.
    for (int b : layout.firstPage) first.push_back(HiddenAtButton(k, b) || b >= count ? -1 : b);
    pages.push_back(std::move(first));
    std::vector<int> added;
    for (int j = BuiltinCount(k); j < count; ++j) {
      if (!HiddenAtButton(k, j)) added.push_back(j);
    }
    // The sort is stable, so items with the same order stay in button order.
    std::stable_sort(added.begin(), added.end(),
                     [k](int a, int b) { return OrderAtButton(k, a) < OrderAtButton(k, b); });
    // Cuts the sorted items into pages of the layout's size: 9 added weapons with 7 cells give one
    // full page and one with 2 items and five -1.
    for (std::size_t at = 0; at < added.size(); at += size) {
      std::vector<int> page(size, -1);
      for (std::size_t c = 0; c < size && at + c < added.size(); ++c) page[c] = added[at + c];
      pages.push_back(std::move(page));
    }
    int& current = state.currentPage[static_cast<std::size_t>(k)];
    // The player's page survives a rebuild as long as it still exists.
    if (current < 0 || current >= static_cast<int>(pages.size())) current = 0;
    // One flag serves the three kinds: a second page or a gap on page 0 in one of them is enough
    // to set it.
    if (pages.size() > 1 || std::find(pages[0].begin(), pages[0].end(), -1) != pages[0].end()) {
      state.pagingActive = true;
    }
  }
  state.pagesRevision = Revision();
  return state.pagesRevision;
}

void BuildEquipmentPages() {
  HuntMenuState& state = GetHuntMenuState();
  state.equipmentPages.clear();
  EquipmentPage first{};
  std::vector<EquipmentDef*> added;
  for (const auto& e : GetRegistry().equipment) {
    if (e->builtin) {
      if (e->builtinIndex >= 0 && e->builtinIndex < 4) {
        // A hidden built-in item leaves its slot empty, so the others keep the place of their
        // toggle.
        first[static_cast<std::size_t>(e->builtinIndex)] = e->hidden ? nullptr : e.get();
      }
    } else if (!e->hidden) {
      added.push_back(e.get());
    }
  }
  // Page 0 is added even when its slots are empty; UpdateEquipmentPage and VisibleEquipmentToggles
  // rely on added items starting at page 1.
  state.equipmentPages.push_back(first);
  std::stable_sort(added.begin(), added.end(),
                   [](const EquipmentDef* a, const EquipmentDef* b) { return a->order < b->order; });
  // Four items a page: 5 added items fill page 1 and put one on page 2, with three null slots
  // after it.
  for (std::size_t at = 0; at < added.size(); at += 4) {
    EquipmentPage page{};
    for (std::size_t c = 0; c < 4 && at + c < added.size(); ++c) page[c] = added[at + c];
    state.equipmentPages.push_back(page);
  }
  if (state.equipmentPage < 0 || state.equipmentPage >= static_cast<int>(state.equipmentPages.size())) {
    state.equipmentPage = 0;
  }
  state.equipmentRevision = Revision();
}

void ResetEquipmentPage() {
  HuntMenuState& state = GetHuntMenuState();
  // From here on UpdateEquipmentPage does its work; before this it returns at once.
  state.equipmentReady = true;
  state.equipmentPage = 0;
  BuildEquipmentPages();
  Menu* menu = Menu::GetInstance();
  // Indexed by builtinIndex, in the same order as BuiltinToggleControls.
  bool* switches[4] = {&menu->camouflage, &menu->coverScent, &menu->tranquilizer, &menu->radar};
  // Built-in items whose hidden and default settings no mod changed keep the switch the menu has.
  // A hidden item is switched off, since its toggle is not there to do it.
  for (const auto& e : GetRegistry().equipment) {
    if (!e->builtin || e->builtinIndex < 0 || e->builtinIndex > 3) continue;
    // Set by a mod: hidden (0x080) or default (0x100).
    if ((e->changed & (0x080u | 0x100u)) == 0) continue;
    *switches[e->builtinIndex] = e->hidden ? false : e->isDefault;
  }
}

// Keeps one weapon per slot: once the button at index is selected, other selected buttons with a
// weapon of the same slot are deselected. If the button is not selected, nothing changes.
void SelectWeaponButton(int index) {
  Menu* menu = Menu::GetInstance();
  const WeaponDef* chosen = WeaponAtButton(index);
  const int buttons = static_cast<int>(menu->weaponCells.size());
  // A negative index ends here too, because WeaponAtButton returns null for it; the read of the
  // cell below relies on that.
  if (chosen == nullptr || index >= buttons) return;
  const SelectButton* cell = menu->weaponCells[static_cast<std::size_t>(index)];
  if (cell == nullptr || !cell->selected) return;
  for (int i = 0; i < buttons; ++i) {
    SelectButton* other = menu->weaponCells[static_cast<std::size_t>(i)];
    if (i == index || other == nullptr || !other->selected) continue;
    const WeaponDef* w = WeaponAtButton(i);
    // A selected button without a definition has no slot to compare and stays selected.
    if (w != nullptr && w->slot == chosen->slot) other->SetSelected(false);
  }
}

}  // namespace Content
