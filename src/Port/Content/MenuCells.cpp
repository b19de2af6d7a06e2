// The hunt menu's buttons from the content: the looks (sprites and tint)
// of every button, icons that are a mod's image files made sprites, the
// rules' sprite lists, the buttons of added items, the refill when the
// registry changed, and the in-hunt icons of added weapons and species.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "Core/Sprites.h"
#include "Game/Menu/Menu.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Content/Internal.h"

namespace Content {

namespace {

// Game index 1 is the one with the shorter built-in lists: 5 areas and 15 species instead of 7 and
// 18.
bool Second() { return Port::GetCurrentGame() == 1; }

// The tint of a button without a definition. GetButtonLook hands out its address, so it has to
// outlive the call.
constexpr IconColor kOpaqueWhite{255, 255, 255, 255};
// Sprite names hold at most 31 characters.
constexpr std::size_t kSpriteName = 31;

// The first index that belongs to an added item. The counts must agree with BuiltinCount in
// MenuLists.cpp, or the refill and the pages would split the same list at different buttons. The
// kind is expected as MenuListKind returns it.
int BuiltinButtons(int kind) {
  switch (kind) {
    case 0: return Second() ? 5 : 7;
    case 1: return Second() ? 15 : 18;
    default: return 8;
  }
}

int ButtonCounter(int kind) {
  const Registry& r = GetRegistry();
  switch (MenuListKind(kind)) {
    case 0: return r.mapButtons;
    case 1: return r.speciesButtons;
    default: return r.weaponButtons;
  }
}

// The size test comes first because size() - 4 would wrap around on a shorter name. The cast to
// unsigned char is needed since tolower is undefined for negative values.
bool IsTgaName(const std::string& icon) {
  if (icon.size() <= 3) return false;
  std::string tail = icon.substr(icon.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".tga";
}

bool IsSprite(const std::string& name) { return !name.empty() && Sprites_GetSpriteIndex(name.c_str()) >= 0; }

// "c_" and the icon, cut to a sprite name's length; when another icon
// already has that name (the two agree in their first 29 characters) the
// end of the name becomes "~" and a number until it is free.
std::string SpriteNameFor(const std::string& icon, const std::map<std::string, std::string>& known) {
  const std::string cut = ("c_" + icon).substr(0, kSpriteName);
  auto taken = [&known](const std::string& name) {
    for (const auto& [other, sprite] : known) {
      if (sprite == name) return true;
    }
    return false;
  };
  // Free here means that no other icon in the map has the name. A sprite already loaded under it
  // is no clash: IconSprite finds it and uses it as it is.
  if (!taken(cut)) return cut;
  for (int n = 2;; ++n) {
    // The tail replaces the end, so the length stays at 31: "~2" keeps the first 29 characters of
    // the cut name, "~10" the first 28. A numbered name must also be unknown to the sprite table,
    // or the icon would show a stranger's picture.
    const std::string tail = "~" + std::to_string(n);
    std::string name = cut.substr(0, kSpriteName - tail.size()) + tail;
    if (!taken(name) && Sprites_GetSpriteIndex(name.c_str()) < 0) return name;
  }
}

// Icon and locked icon of a definition, the locked one the icon when empty.
void IconsOf(const std::string& icon, const std::string& locked, std::string& outIcon, std::string& outLocked) {
  outIcon = IconSprite(icon);
  outLocked = IconSprite(locked.empty() ? icon : locked);
}

}  // namespace

// Folds every number other than 0 and 1 to the weapons, so the result can index a three-element
// array without a check.
int MenuListKind(int kind) { return kind == 0 || kind == 1 ? kind : 2; }

// Hands out the menu's own vector, not a copy: what FillHuntMenu appends here is in the menu.
std::vector<SelectButton*>& MenuCellsOf(int kind) {
  Menu* menu = Menu::GetInstance();
  switch (MenuListKind(kind)) {
    case 0: return menu->areaCells;
    case 1: return menu->speciesCells;
    default: return menu->weaponCells;
  }
}

// A name that does not end in ".tga" comes back unchanged, the empty one too. An image is made a
// sprite on the first request and found in the map afterwards. A failed load is stored as well and
// not tried again, so the returned name may belong to no sprite; CheckIcon deals with that.
std::string IconSprite(const std::string& icon) {
  if (!IsTgaName(icon)) return icon;
  HuntMenuState& state = GetHuntMenuState();
  if (const auto found = state.iconSprites.find(icon); found != state.iconSprites.end()) return found->second;
  const std::string name = SpriteNameFor(icon, state.iconSprites);
  int index = Sprites_GetSpriteIndex(name.c_str());
  if (index < 0) {
    // The image comes from the mod's files: only a plain file name reaches
    // the texture loader.
    index = IsPlainFileName(icon) ? Sprites_AddSprite(icon.c_str(), 0, 0, 0, 0) : -1;
    if (index >= 0) {
      // The new sprite is renamed, since later lookups go by the made-up name and not by the file
      // name.
      std::snprintf(Sprites[index].name, sizeof Sprites[index].name, "%s", name.c_str());
      // The image takes the size of the menu's cell button, whatever its own size is.
      Math::Vector2 cell{0, 0};
      Sprites_GetSpriteSize("menu_hunt_cell_button", &cell);
      Sprites[index].width = cell.x;
      Sprites[index].height = cell.y;
    }
  }
  std::fprintf(stderr, "content: icon %s -> sprite %s (%d)\n", PrintableName(icon).c_str(), name.c_str(), index);
  state.iconSprites.emplace(icon, name);
  return name;
}

// An empty icon passes through, because to FillHuntMenu it means that the button's pictures stay.
// The fallback is returned unchecked and may be empty too. The set of reported icons keeps a bad
// name to one message per game, though this runs at every refill.
std::string CheckIcon(const std::string& icon, const std::string& fallback) {
  if (icon.empty() || IsSprite(icon)) return icon;
  if (GetHuntMenuState().reportedIcons.insert(icon).second) {
    std::fprintf(stderr,
                 "content: error: icon '%s' is not a sprite (its sprite file not loaded or misspelt); using '%s'\n",
                 PrintableName(icon).c_str(), PrintableName(fallback).c_str());
  }
  return fallback;
}

void LoadRuleSprites() {
  HuntMenuState& state = GetHuntMenuState();
  for (const std::string& list : GetRegistry().sprites) {
    // The list is marked before its name is checked, so a refused name is reported once and a good
    // file is read once, however often this is called.
    if (!state.loadedSpriteLists.insert(list).second) continue;
    if (!IsPlainFileName(list)) {
      std::fprintf(stderr, "content: error: sprite list '%s' is not a plain file name; not loaded\n",
                   PrintableName(list).c_str());
      continue;
    }
    Sprites_AddSpritesFromFile(list.c_str());
  }
}

// Works in three steps: take the raw names from the definition on the button, turn image files
// into sprites, then replace names that are no sprite. The colour is a pointer into the
// definition, so the look must not be kept beyond a change of the registry.
ButtonLook GetButtonLook(int kind, int index) {
  ButtonLook look;
  look.iconColor = &kOpaqueWhite;
  std::string icon, locked, fallbackIcon, fallbackLocked;
  bool found = false;
  const SpeciesDef* aiSpecies = nullptr;
  const WeaponDef* baseWeapon = nullptr;
  switch (MenuListKind(kind)) {
    case 0:
      if (const MapDef* m = MapAtButton(index)) {
        icon = m->icon;
        locked = m->iconLocked;
        look.iconColor = &m->iconColor;
        look.hidden = m->hidden;
        found = true;
      }
      break;
    case 1:
      if (const SpeciesDef* s = SpeciesAtButton(index)) {
        icon = s->icon;
        locked = s->iconLocked;
        look.iconColor = &s->iconColor;
        look.hidden = s->hidden;
        found = true;
        aiSpecies = FindSpecies(s->ai.c_str());
        // A species without an icon borrows both pictures from the species its ai names, as a
        // pair.
        if (icon.empty() && aiSpecies != nullptr) {
          icon = aiSpecies->icon;
          locked = aiSpecies->iconLocked;
        }
      }
      break;
    default:
      if (const WeaponDef* w = WeaponAtButton(index)) {
        icon = w->icon;
        locked = w->iconLocked;
        look.iconColor = &w->iconColor;
        look.hidden = w->hidden;
        found = true;
        // The base weapon serves as the fallback for a bad icon; a weapon with an empty icon
        // borrows nothing from it.
        baseWeapon = FindWeapon(w->base.c_str());
      }
      break;
  }
  // The lists must be loaded before CheckIcon runs, or an icon that comes from one of them would
  // be reported as missing.
  LoadRuleSprites();
  look.icon = IconSprite(icon);
  look.iconLocked = locked.empty() ? look.icon : IconSprite(locked);
  if (found) {
    if (MenuListKind(kind) == 0) {
      fallbackIcon = "button_area_active_1";
      fallbackLocked = "button_area_inactive_1";
    } else if (aiSpecies != nullptr) {
      IconsOf(aiSpecies->icon, aiSpecies->iconLocked, fallbackIcon, fallbackLocked);
    } else if (baseWeapon != nullptr) {
      IconsOf(baseWeapon->icon, baseWeapon->iconLocked, fallbackIcon, fallbackLocked);
    }
  }
  look.icon = CheckIcon(look.icon, fallbackIcon);
  look.iconLocked = CheckIcon(look.iconLocked, fallbackLocked);
  return look;
}

// The first loop makes the buttons the registry counts beyond those the menu holds, the second
// renews the look of the whole list. Buttons are not removed when the count falls.
void FillHuntMenu(int kind) {
  kind = MenuListKind(kind);
  LoadRuleSprites();
  Menu* menu = Menu::GetInstance();
  std::vector<SelectButton*>& buttons = MenuCellsOf(kind);
  const int count = ButtonCounter(kind);
  const int masks[3] = {2, 4, 8};
  // The start of each kind's button numbers: species button 18 becomes 128 + 18 = 146. The ranges
  // stay apart while areas and species have at most 128 buttons each.
  const int ids[3] = {0, 128, 256};
  for (int i = static_cast<int>(buttons.size()); i < count; ++i) {
    const ButtonLook look = GetButtonLook(kind, i);
    auto* button = new SelectButton(look.icon, look.iconLocked, 1, masks[kind]);
    button->position = {-10000, -10000};
    button->scale = {1, 1};
    if (kind == 1) button->selectorOnTop = false;
    // A button made after the screen prepared its buttons gets what the
    // preparation gives them.
    ISelectButtonEventListener* listener = buttons.empty() ? nullptr : buttons.front()->listener;
    // The button joins the list only after the front's listener was read; on an empty list the
    // front would be this button itself.
    buttons.push_back(button);
    menu->AddRenderableObject(button);
    if (listener != nullptr) {
      button->listener = listener;
      button->index = ids[kind] + i;
      button->SetActive(true);
      if (kind == 0) button->sticky = true;
    }
  }
  const int builtin = BuiltinButtons(kind);
  for (int j = 0; j < static_cast<int>(buttons.size()); ++j) {
    SelectButton* button = buttons[static_cast<std::size_t>(j)];
    if (button == nullptr) continue;
    const ButtonLook look = GetButtonLook(kind, j);
    if (j >= builtin) {
      if (!look.icon.empty()) button->activePicture = look.icon;
      if (!look.iconLocked.empty()) button->inactivePicture = look.iconLocked;
    } else if (!look.icon.empty()) {
      button->activePicture = look.icon;
      if (!look.iconLocked.empty()) button->inactivePicture = look.iconLocked;
    }
    const IconColor& c = *look.iconColor;
    button->tint = {c[0], c[1], c[2], c[3]};
  }
}

void RefreshHuntMenu() {
  // Runs on every call because it polls clicks on the page's controls; the rest waits for a new
  // registry revision.
  UpdateEquipmentPage();
  HuntMenuState& state = GetHuntMenuState();
  if (state.menuRevision == Revision()) return;
  // The lists are filled before BuildMenuPages, since MenuItemCount cuts the pages to the buttons
  // that exist.
  FillHuntMenu(0);
  FillHuntMenu(1);
  FillHuntMenu(2);
  SpeciesCardText();
  state.menuRevision = Revision();
  BuildMenuPages();
  Menu::GetInstance()->UpdateHuntButtons();
}

namespace {

// A builtin definition shows its icon in the hunt only when a mod set what
// the menu shows of it.
template <typename Def>
const char* HuntIcon(const Def* def, std::uint32_t shownBit, std::string& text) {
  if (def == nullptr || def->icon.empty() || (def->builtin && (def->changed & shownBit) == 0)) return nullptr;
  text = IconSprite(def->icon);
  return text.c_str();
}

}  // namespace

// The pointer leads into a static string that a later call may overwrite, so use or copy it first.
// SpeciesIcon has a string of its own.
const char* WeaponIcon(int weaponSlot) {
  static std::string text;
  return HuntIcon(WeaponInSlot(weaponSlot), kWeaponShown, text);
}

const char* SpeciesIcon(int speciesType) {
  static std::string text;
  return HuntIcon(SpeciesByType(speciesType), kSpeciesShown, text);
}

}  // namespace Content
