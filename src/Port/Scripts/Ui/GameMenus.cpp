// The game's own menus as the scripts see them: six named menus with fixed
// button ids, the scripts' hiding and moving of those buttons, the menu
// events before the menus act on a click, and the tie of the whole menu
// state to the Lua state that made it.
#include "Port/Scripts/Ui/Menus.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Core/AppCore.h"
#include "Game/Game.h"
#include "Game/GUIControls.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Player.h"
#include "Port/App/DesktopMenus.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Ui/Layer.h"
#include "Port/Scripts/Ui/MenuLayout.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"

namespace Scripts {

// Ties script keys of the form "menu.button" to the control indices that the live Menu and GameGUI
// objects hold at that moment. BeforeMenuProcess first binds the shared state to the current Lua
// state through GameUiTable, then peeks at clicks and emits events; when a handler cancels one,
// the control is reset so that the click is gone. ApplyButtonOverrides writes the scripts' wishes
// onto the controls and keeps the original place and flags in each entry, from which RestoreButton
// undoes them. The in-hunt menu's buttons take another path: only their hidden flags count, copied
// out by UpdateGameCellFlags.
const char* const kGameMenuNames[kGameMenuCount] = {"main",         "more",        "hunt_area",
                                                    "hunt_species", "hunt_weapon", "game"};

// Keyed "menu.id", the form FindButtonByKey splits. An entry holds both what a script asked for
// and the saved values needed to undo it, so erasing one before RestoreButton has run loses the
// button's original state.
std::map<std::string, ButtonOverride> buttonOverrides;
bool menuReadySent = false;

namespace {

// The position of "game" in kGameMenuNames; the two must change together.
constexpr int kGameMenu = 5;
constexpr const char* kMenuList = "menus: main, more, hunt_area, hunt_species, hunt_weapon, game";

GUIControlManager* Controls() { return GUIControlManager::GetInstance(); }
// Also the test for "no companion": the default index -1 fails it.
bool ValidControl(int index) { return index >= 0 && index < Controls()->GetControlCount(); }
float ScreenHeight() { return VirtualScreenSize.y; }

// The Lua state the menu state belongs to.
lua_State* uiState = nullptr;

}  // namespace

int GameMenuIndex(const char* name) {
  for (int i = 0; i < kGameMenuCount; ++i) {
    if (std::strcmp(name, kGameMenuNames[i]) == 0) return i;
  }
  return -1;
}

// True only in a hunt with a living player, with none of the three listed screens up. Any slide
// above 0 counts, so a menu that is only partly slid in is already shown. The negated comparison
// also turns away a health that is NaN.
bool GameMenuShown() {
  const Game* game = Game::GetInstance();
  if (game->currentStage != kGameStageGame || !game->player || !(game->player->health > 0)) return false;
  const GameGUI* gui = GameGUI::GetInstance();
  if (gui->m_event & (GameGUIState_Statistics | GameGUIState_RestartQuestion | GameGUIState_Gallery)) return false;
  return gui->m_menuSlide > 0;
}

// Gives an index into kGameMenuNames, or -1 where no named menu is up. In the hunt set-up, step 2
// is hunt_area, step 4 is hunt_species and any other step is hunt_weapon.
int CurrentGameMenu() {
  switch (Game::GetInstance()->currentStage) {
    case kGameStageMenuMain:
      return 0;
    case kGameStageMenuHunt: {
      const int step = Menu::GetInstance()->stepMask;
      return step == 2 ? 2 : step == 4 ? 3 : 4;
    }
    case kGameStageMenuMore:
      return 1;
    case kGameStageGame:
      return GameMenuShown() ? kGameMenu : -1;
    default:
      return -1;
  }
}

// Built anew on each call, so the control indices are those of the moment; don't keep rows across
// a rebuild of the menus. The ids are what scripts write, so renaming one breaks their keys.
std::vector<MenuButtonRow> MenuButtons() {
  const Menu* m = Menu::GetInstance();
  const GameGUI* gui = GameGUI::GetInstance();
  std::vector<MenuButtonRow> rows;
  rows.reserve(27);
  // The companion is the icon that moves and hides along with its toggle. The cell is the index
  // into hiddenGameButtons and is set for the in-hunt menu's rows alone.
  auto add = [&rows](int menu, const char* id, int control, int companion = -1, int cell = -1) {
    rows.push_back({menu, id, control, companion, cell});
  };
  add(0, "hunt", m->huntButton);
  // In the other games "main.survive" has no row: looking it up fails, and an override stored
  // under that key waits untouched.
  if (Port::GetCurrentGame() == 0) add(0, "survive", m->surviveButton);
  add(0, "trophy", m->trophyButton);
  add(0, "more", m->moreButton);
  add(0, "mods", Port::ModsButtonId());
  add(0, "quit", Port::g_quitButton);
  add(1, "options", m->optionsButton);
  add(1, "switch", Port::g_switchButton);
  add(1, "about", m->aboutButton);
  add(1, "back", m->moreBackButton);
  add(2, "back", m->areaBackButton);
  add(2, "next", m->areaNextButton);
  add(2, "dawn", m->dawnToggle, m->dawnIcon);
  add(2, "day", m->dayToggle, m->dayIcon);
  add(2, "night", m->nightToggle, m->nightIcon);
  add(2, "observer", m->observerToggle, m->observerIcon);
  add(3, "back", m->speciesBackButton);
  add(3, "next", m->speciesNextButton);
  add(4, "back", m->weaponsBackButton);
  add(4, "hunt", m->weaponsHuntButton);
  add(4, "camouflage", m->camouflageToggle, m->camouflageIcon);
  add(4, "cover_scent", m->coverScentToggle, m->coverScentIcon);
  add(4, "tranquilizer", m->tranquilizerToggle, m->tranquilizerIcon);
  add(4, "radar", m->radarToggle, m->radarIcon);
  add(kGameMenu, "escape", gui->m_menuEscape, -1, 0);
  add(kGameMenu, "restart", gui->m_menuRestart, -1, 1);
  add(kGameMenu, "options", gui->m_menuOptions, -1, 2);
  return rows;
}

// The result points into rows, so the caller must keep that vector alive while using it.
// "hunt_area.dawn" splits into menu 2 and id "dawn"; an unknown menu name becomes -1, which no row
// carries.
const MenuButtonRow* FindButtonByKey(const std::vector<MenuButtonRow>& rows, const std::string& key) {
  const std::size_t dot = key.find('.');
  if (dot == std::string::npos) return nullptr;
  const int menu = GameMenuIndex(key.substr(0, dot).c_str());
  const std::string id = key.substr(dot + 1);
  for (const MenuButtonRow& row : rows) {
    if (row.menu == menu && id == row.id) return &row;
  }
  return nullptr;
}

namespace {

// The row, or false with the message's list of the menu's ids (or of the
// menus) in known.
bool LookUpButton(int menu, const char* id, MenuButtonRow& found, char (&known)[256]) {
  known[0] = '\0';
  if (menu < 0) {
    std::snprintf(known, sizeof known, "%s", kMenuList);
    return false;
  }
  std::string list;
  for (const MenuButtonRow& row : MenuButtons()) {
    if (row.menu != menu) continue;
    if (std::strcmp(row.id, id) == 0) {
      found = row;
      return true;
    }
    if (!list.empty()) list += ", ";
    list += row.id;
  }
  // A list too long for the buffer is cut at 255 characters, still terminated.
  std::snprintf(known, sizeof known, "%s", list.c_str());
  return false;
}

}  // namespace

// Raises a Lua error for an unknown button, which jumps past destructors. That is why the id list
// reaches this function in a plain char array: the std::string and the rows behind it are already
// gone when LookUpButton returns.
MenuButtonRow FindMenuButton(lua_State* L) {
  const char* menuName = luaL_checkstring(L, 1);
  const char* id = luaL_checkstring(L, 2);
  MenuButtonRow row;
  char known[256];
  if (!LookUpButton(GameMenuIndex(menuName), id, row, known)) {
    luaL_error(L, "menu: no button \"%s\" in \"%s\" (%s)", id, menuName, known);
  }
  return row;
}

// Gives the centre, not a corner, in the scripts' y-down units, while the control's own y grows
// upwards. With x position 100 and width 40 the centre is 120 when left-aligned, 80 with
// AlignRight and 100 with AlignCenterX. The index isn't checked here, so callers test it with
// ValidControl first.
void ButtonRect(int control, float& x, float& y, float& w, float& h) {
  const GUIControl& c = Controls()->controls[static_cast<std::size_t>(control)];
  w = c.size.x * c.scale;
  h = c.size.y * c.scale;
  x = c.position.x + w / 2;
  if (c.alignment & AlignRight) x -= w;
  if (c.alignment & AlignCenterX) x -= w / 2;
  float gameY = c.position.y + h / 2;
  if (c.alignment & AlignCenterY) gameY -= h / 2;
  y = ScreenHeight() - gameY;
}

// Looks at the click without using it up, so the game still acts on it unless the caller resets
// the control. A click counts only on a visible, enabled control while input isn't blocked and no
// transition runs.
bool PeekClick(int control) {
  if (!ValidControl(control)) return false;
  const GUIControlManager* manager = Controls();
  const GUIControl& c = manager->controls[static_cast<std::size_t>(control)];
  return c.clicked && c.visible && c.enabled && !manager->inputBlocked && !(manager->transitionTimeLeft > 0);
}

// Undoes what ApplyButtonOverrides did to the controls but leaves the entry in the map; erasing it
// is the caller's job.
void RestoreButton(const std::string& key, ButtonOverride& entry) {
  const std::vector<MenuButtonRow> rows = MenuButtons();
  const MenuButtonRow* row = FindButtonByKey(rows, key);
  // In-hunt menu buttons never had anything saved from a control, so there is nothing to put back.
  if (!row || row->menu == kGameMenu || !ValidControl(row->control)) return;
  GUIControlManager* manager = Controls();
  if (entry.saved) manager->SetPosition(row->control, entry.savedX, entry.savedY);
  // Only while a hide is in force: otherwise the flags belong to the game, and the saved ones
  // would be stale.
  if (entry.hiding) {
    manager->SetVisible(row->control, entry.savedShown);
    manager->SetEnabled(row->control, entry.savedEnabled);
  }
  if (entry.savedCompanion && ValidControl(row->companion)) {
    manager->SetPosition(row->companion, entry.savedCompanionX, entry.savedCompanionY);
    if (entry.hiding) manager->SetVisible(row->companion, entry.savedCompanionShown);
  }
  entry.saved = false;
  entry.savedCompanion = false;
  entry.hiding = false;
}

// Can run again and again without drift, because each pass computes the place from the saved
// position and not from the current one.
void ApplyButtonOverrides() {
  if (buttonOverrides.empty()) return;
  const std::vector<MenuButtonRow> rows = MenuButtons();
  GUIControlManager* manager = Controls();
  for (auto it = buttonOverrides.begin(); it != buttonOverrides.end();) {
    ButtonOverride& entry = it->second;
    const MenuButtonRow* row = FindButtonByKey(rows, it->first);
    if (!row) {
      ++it;
      continue;
    }
    if (row->menu == kGameMenu) {
      // Only hiding works for these buttons, so an entry that merely moves one is dropped.
      it = entry.hidden ? std::next(it) : buttonOverrides.erase(it);
      continue;
    }
    // The control doesn't exist at the moment; the entry stays for a later pass.
    if (!ValidControl(row->control)) {
      ++it;
      continue;
    }
    // Nothing is asked of this button any more, so its own state comes back before the entry that
    // holds it goes.
    if (!entry.hidden && !entry.moved) {
      RestoreButton(it->first, entry);
      it = buttonOverrides.erase(it);
      continue;
    }
    GUIControl& c = manager->controls[static_cast<std::size_t>(row->control)];
    const bool companion = ValidControl(row->companion);
    // Saved once, before the first move; saving later would take the moved place for the original.
    if (!entry.saved) {
      entry.saved = true;
      entry.savedX = c.position.x;
      entry.savedY = c.position.y;
    }
    if (companion && !entry.savedCompanion) {
      const GUIControl& other = manager->controls[static_cast<std::size_t>(row->companion)];
      entry.savedCompanion = true;
      entry.savedCompanionX = other.position.x;
      entry.savedCompanionY = other.position.y;
    }
    if (entry.hidden) {
      if (!entry.hiding) {
        // The flags as the hide begins; the game may change them later.
        entry.hiding = true;
        entry.savedShown = c.visible;
        entry.savedEnabled = c.enabled;
        if (companion) entry.savedCompanionShown = manager->controls[static_cast<std::size_t>(row->companion)].visible;
      }
      manager->SetVisible(row->control, false);
      manager->SetEnabled(row->control, false);
      if (companion) manager->SetVisible(row->companion, false);
    } else if (entry.hiding) {
      // Shown again while still moved: the button's own flags come back,
      // once; from then on they are the game's again.
      entry.hiding = false;
      manager->SetVisible(row->control, entry.savedShown);
      manager->SetEnabled(row->control, entry.savedEnabled);
      if (companion) manager->SetVisible(row->companion, entry.savedCompanionShown);
    }
    float dx = 0, dy = 0;
    if (entry.moved) {
      // Back to the original place first, so that ButtonRect measures the original centre and the
      // shift comes out whole.
      manager->SetPosition(row->control, entry.savedX, entry.savedY);
      float cx = 0, cy = 0, w = 0, h = 0;
      ButtonRect(row->control, cx, cy, w, h);
      dx = entry.x - cx;
      dy = entry.y - cy;
    }
    // The y shift is subtracted because the control's y grows upwards. An original centre of (200,
    // 300) and a wish for (250, 280) give dx 50 and dy -20, so the control's y rises by 20. An
    // entry that only hides has a shift of 0 and thus returns to its saved place.
    manager->SetPosition(row->control, entry.savedX + dx, entry.savedY - dy);
    if (companion && entry.savedCompanion) {
      manager->SetPosition(row->companion, entry.savedCompanionX + dx, entry.savedCompanionY - dy);
    }
    ++it;
  }
}

void UpdateGameCellFlags() {
  // In the order of the cell numbers that MenuButtons gives these three buttons.
  static const char* const kCells[3] = {"game.escape", "game.restart", "game.options"};
  for (int i = 0; i < 3; ++i) {
    const auto it = buttonOverrides.find(kCells[i]);
    hiddenGameButtons[i] = it != buttonOverrides.end() && it->second.hidden ? 1 : 0;
  }
}

// Buttons are restored before the map is cleared, since the entries hold the only copy of their
// original state. Items and pages are likewise released before their containers are emptied.
void ResetGameUi() {
  for (auto& [id, item] : menuItems) ReleaseItem(item, false);
  menuItems.clear();
  for (auto& [id, page] : pages) ReleasePage(page, false);
  pages.clear();
  pageStack.clear();
  for (auto& [key, entry] : buttonOverrides) RestoreButton(key, entry);
  buttonOverrides.clear();
  for (std::int32_t& hidden : hiddenGameButtons) hidden = 0;
  HoldGame(false);
  if (IsControlIndex(PageBlocker)) {
    Controls()->SetVisible(PageBlocker, false);
    Controls()->SetEnabled(PageBlocker, false);
  }
}

// Call before touching the menu state. It does nothing while the same Lua state is in use, and
// otherwise clears what the previous one left behind.
void GameUiTable() {
  lua_State* L = state;
  if (!L) {
    if (uiState) ResetGameUi();
    uiState = nullptr;
    return;
  }
  // The address alone doesn't prove it is the same state, as a new one may be allocated where the
  // old one was. The mark lives in the registry and dies with its state, so a new state lacks it.
  lua_getfield(L, LUA_REGISTRYINDEX, "veld.gameui");
  const bool marked = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  if (marked && L == uiState) return;
  if (uiState || !menuItems.empty() || !pages.empty() || !buttonOverrides.empty()) ResetGameUi();
  menuReadySent = false;
  lua_pushboolean(L, 1);
  lua_setfield(L, LUA_REGISTRYINDEX, "veld.gameui");
  uiState = L;
}

namespace {

// The game-menu cells of the hunt set-up's current step and their kind.
const std::vector<SelectButton*>* SetupCells(int menu, const char*& kind) {
  Menu* m = Menu::GetInstance();
  switch (menu) {
    case 2:
      kind = "map";
      return &m->areaCells;
    case 3:
      kind = "species";
      return &m->speciesCells;
    case 4:
      kind = "weapon";
      return &m->weaponCells;
    default:
      return nullptr;
  }
}

// The pointer belongs to the definition and dies with it, so copy the text before a handler can
// reload the content. An index without a definition gives an empty string.
const char* SetupItemId(int menu, int index) {
  if (menu == 2) {
    const Content::MapDef* def = Content::MapAtButton(index);
    return def ? def->id.c_str() : "";
  }
  if (menu == 3) {
    const Content::SpeciesDef* def = Content::SpeciesAtButton(index);
    return def ? def->id.c_str() : "";
  }
  const Content::WeaponDef* def = Content::WeaponAtButton(index);
  return def ? def->id.c_str() : "";
}

void MenuActions(int menu) {
  GUIControlManager* manager = Controls();
  const char* menuName = kGameMenuNames[menu];
  for (const MenuButtonRow& row : MenuButtons()) {
    if (row.menu != menu || !PeekClick(row.control)) continue;
    if (menu == kGameMenu) {
      // Asked again for each row, because the handler of an earlier one may have closed the menu.
      if (!GameMenuShown()) continue;
      if (!(GameGUI::GetInstance()->m_event & (GameGUIState_GameMenu | GameGUIState_TrophyRoomMenu))) continue;
      if (row.cell >= 0 && hiddenGameButtons[row.cell]) continue;
    }
    // A true result means a handler cancelled the click; the reset takes it away before the menu
    // can act on it.
    if (EmitMenuEvent("menu_action", MenuButtonFields(menuName, row.id))) {
      manager->ResetState(row.control);
      std::fprintf(stderr, "gameui: %s.%s cancelled by a mod\n", menuName, row.id);
    }
  }
  if (menu != 4) return;
  // The added equipment's cells by control and id: a handler may reload the
  // content, which frees the definitions, so each is found again by its id
  // before it is told.
  std::vector<std::pair<int, std::string>> toggles;
  for (const auto& [control, def] : Content::VisibleEquipmentToggles()) {
    if (def) toggles.emplace_back(control, def->id);
  }
  for (const auto& [control, id] : toggles) {
    // Both are tested again here, since an earlier handler may have changed the controls or
    // removed the equipment.
    if (!PeekClick(control) || !Content::FindEquipment(id.c_str())) continue;
    // The event's fields take the copy: a finalizer may reload the content
    // while the event table is made.
    if (EmitMenuEvent("menu_action", WeaponButtonFields(id.c_str()))) manager->ResetState(control);
  }
}

void MenuSelects(int menu) {
  const char* kind = "";
  const std::vector<SelectButton*>* cells = SetupCells(menu, kind);
  if (!cells) return;
  // A handler may rebuild the cells: walk a copy of the controls.
  std::vector<std::pair<int, bool>> clicked;
  for (std::size_t i = 0; i < cells->size(); ++i) {
    const SelectButton* cell = (*cells)[i];
    // Unclicked and null cells go in as -1, which keeps each position equal to the cell's button
    // index. The flag is false only for a null cell or for one already selected and not sticky.
    clicked.emplace_back(cell && PeekClick(cell->controlId) ? cell->controlId : -1,
                         cell && (!cell->selected || cell->sticky));
  }
  for (std::size_t i = 0; i < clicked.size(); ++i) {
    if (clicked[i].first < 0) continue;
    const int index = static_cast<int>(i);
    // A copy, because the handlers may free the definition that the text comes from.
    const std::string id = SetupItemId(menu, index);
    if (EmitMenuEvent("menu_select",
                      SetupItemFields(kGameMenuNames[menu], kind, id.c_str(), index, clicked[i].second))) {
      Controls()->ResetState(clicked[i].first);
    }
  }
}

}  // namespace

// Has to run before the menus process their clicks, or a cancelled click would already have taken
// effect.
void BeforeMenuProcess() {
  if (!state) return;
  GameUiTable();
  const bool actions = HasHandlers("menu_action");
  const bool selects = HasHandlers("menu_select");
  if (!actions && !selects) return;
  // While a script's page is open, the menus beneath it send no events.
  if (!TopPageName().empty()) return;
  const Game* game = Game::GetInstance();
  if (game->currentStage != kGameStageGame && Menu::GetInstance()->popup96Shown) return;
  const int menu = CurrentGameMenu();
  if (actions && menu >= 0) MenuActions(menu);
  // Stage and step are read afresh, as an action handler may have changed them.
  if (selects && Game::GetInstance()->currentStage == kGameStageMenuHunt) MenuSelects(CurrentGameMenu());
}

void Layer::OnUpdate(float) { Update(); }

}  // namespace Scripts
