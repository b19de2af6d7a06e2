// The script layer's frame: "menu_ready", the clean-up of items and pages,
// the layout of the open page and the placement of items among the game's
// own menu buttons, the page blocker and back buttons, and the GUI controls
// of buttons, game cells and lists with their clicks. Handlers run inside
// this step and may add or remove items and pages: every record is looked
// up again by its id after a script call.
#include "Port/Scripts/Ui/MenuLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/SoundManager.h"
#include "Core/Sprites.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Port/Content/Json.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Runtime.h"

namespace Scripts {

// An index into the game's control list. UpdateBlocker tests it against the list's length on each
// call and makes a new blocker when it no longer fits.
int PageBlocker = -1;
// LiftMainButtons moves the buttons by the difference from this value, so it must match how far
// they really stand raised. Clearing it alone would make the next lift add to the old one.
float mainMenuLift = 0;

namespace {

constexpr int kMainMenu = 0, kMoreMenu = 1, kHuntArea = 2, kHuntSpecies = 3, kHuntWeapon = 4, kGameMenu = 5;
// Kind 2 has no name here, but ItemHeight measures it by its sprite as it does a button.
constexpr int kButton = 0, kText = 1, kList = 3, kGameCell = 4;
constexpr int kCentreX = 0x04, kCentreY = 0x08;
constexpr std::uint32_t kDisabledTint = 0x80808080u;

GUIControlManager* Controls() { return GUIControlManager::GetInstance(); }
float W() { return VirtualScreenSize.x; }
float H() { return VirtualScreenSize.y; }

// Null when the id is gone. A pointer from here must not be used after a call that can run script
// code; look the id up again.
MenuItem* FindItem(int id) {
  const auto it = menuItems.find(id);
  return it == menuItems.end() ? nullptr : &it->second;
}

// The lowest byte is the first component: 0xFF0FB4FF becomes {255, 180, 15, 255}.
color::rgba<unsigned char> Rgba(std::uint32_t colour) {
  return {static_cast<unsigned char>(colour), static_cast<unsigned char>(colour >> 8),
          static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 24)};
}

// The sprite's height times the scale; fallback times the scale when the
// sprite is unknown.
float SpriteHeight(const std::string& sprite, float scale, float fallback) {
  const int index = FindSprite(sprite.c_str());
  if (index < 0) return fallback * scale;
  Math::Vector2 size{0, 0};
  Sprites_GetSpriteSize(index, &size);
  return size.y * scale;
}

// A click on a script control counts on a page, in a hunt, or while no
// popup of the game's menus is open.
bool ClickCounts(bool pageOpen) {
  return pageOpen || Game::GetInstance()->currentStage == kGameStageGame || !Menu::GetInstance()->popup96Shown;
}

// The text of a text item as it is drawn and measured: 8-bit, "#" a space.
std::string DrawnText(const std::string& text) {
  std::string out = Content::Utf8ToLatin1(text);
  std::replace(out.begin(), out.end(), '#', ' ');
  return out;
}

// The list handler's arguments: the row's number from 1, its text as the
// script gave it and the item's table.
struct ListRowArguments final : CallArguments {
  int row;
  // A reference, not a copy: the string must outlive the call. UpdateList passes a local copy,
  // because the handler may change or free the row itself.
  const std::string& text;
  int tableRef;
  ListRowArguments(int rowNumber, const std::string& rowText, int ref) : row(rowNumber), text(rowText), tableRef(ref) {}
  int operator()(lua_State* L) const override {
    lua_pushinteger(L, row);
    lua_pushlstring(L, text.data(), text.size());
    // -2 is Lua's LUA_NOREF. The handler gets nil in the table's place, so the count of three
    // arguments holds.
    if (tableRef == -2) {
      lua_pushnil(L);
    } else {
      lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    }
    return 3;
  }
};

void EmitMenuReady() {
  lua_State* L = state;
  if (!L || !lua_checkstack(L, 4)) return;
  // The height is put back at the end, whatever the event's construction and dispatch leave on the
  // stack.
  const int top = lua_gettop(L);
  NewEvent(L, "menu_ready");
  lua_pushnumber(L, W());
  lua_setfield(L, -2, "width");
  lua_pushnumber(L, H());
  lua_setfield(L, -2, "height");
  Dispatch(L, "menu_ready");
  lua_settop(L, top);
}

// ---- layout ----

void LayOutPage(const Page& page, const std::vector<MenuItem*>& items) {
  // y runs down the page as the top edge of the next item. Texts keep that edge as drawnY, the
  // other kinds their centre: a button 35 high at y 100 gets drawnY 117.5, and the next item
  // starts at 142.
  float y = page.top;
  for (MenuItem* collected : items) {
    MenuItem& item = *collected;
    // Hidden items take no room, and placed ones keep the x and y that Update gave them.
    if (!item.visible || item.placed) continue;
    const float h = ItemHeight(item);
    if (item.kind == kText) {
      float x = W() / 2;
      if (item.align != 1) {
        // Without a usable width (0, negative or NaN) the text block is 0.6 of the screen. At W
        // 480 that is 288, so align 0 starts at x 96 and align 2 ends at x 384.
        const float w = item.width > 0 ? std::min(item.width, kMaxItemExtent) : 0.6f * W();
        x = item.align == 0 ? W() / 2 - w / 2 : W() / 2 + w / 2;
      }
      item.drawnX = x;
      item.drawnY = y;
      y += h + 6;
    } else {
      item.drawnX = W() / 2;
      item.drawnY = y + h / 2;
      y += h + (item.kind == kButton ? 7 : 6);
    }
  }
}

// The visible, unplaced items of a kind among the collected ones.
std::vector<MenuItem*> Unplaced(const std::vector<MenuItem*>& items, int kind) {
  std::vector<MenuItem*> out;
  for (MenuItem* item : items) {
    if (item->visible && !item->placed && item->kind == kind) out.push_back(item);
  }
  return out;
}

void PlaceHuntColumn(const std::vector<MenuItem*>& ids, float baseline) {
  // b is measured upward from the bottom of the screen, so the column grows up while drawnY is y
  // down. With H 320, baseline 127 and sprites 30 high, the first button is centred at 178 and the
  // next at 140.
  float b = baseline;
  for (MenuItem* item : Unplaced(ids, kButton)) {
    const float h = SpriteHeight(item->sprite, item->scale, 30);
    item->drawnX = W() / 2 + 182;
    item->drawnY = H() - (b + h / 2);
    b += h + 8;
  }
}

// Raises the game's own main-menu buttons by the change of the lift. An
// overridden button's saved place moves with them, so that giving the
// button back puts it where the others stand.
void LiftMainButtons(float lift) {
  // Only the difference is applied: going from 42 back to 0 moves the buttons by -42, and an
  // unchanged lift leaves them alone.
  const float change = lift - mainMenuLift;
  if (change == 0) return;
  mainMenuLift = lift;
  GUIControlManager* manager = Controls();
  for (const MenuButtonRow& row : MenuButtons()) {
    if (row.menu != kMainMenu || !IsControlIndex(row.control)) continue;
    const auto entry = buttonOverrides.find(std::string("main.") + row.id);
    if (entry != buttonOverrides.end() && entry->second.saved) {
      entry->second.savedY += change;
      if (entry->second.savedCompanion) entry->second.savedCompanionY += change;
      continue;
    }
    float x = 0, y = 0;
    manager->GetPosition(row.control, x, y);
    // GUI positions have y up, so adding the change raises the button.
    manager->SetPosition(row.control, x, y + change);
  }
}

void PlaceMainGrid(const std::vector<MenuItem*>& ids) {
  const std::vector<MenuItem*> buttons = Unplaced(ids, kButton);
  const int n = static_cast<int>(buttons.size());
  // Up to four buttons stand in two columns, more in three. Five give two rows and so a lift of
  // 42: the first row at -142, 0 and 142 from the centre, the second, with two buttons, at -71 and
  // 71.
  const int columns = n <= 4 ? 2 : 3;
  const int rows = (n + columns - 1) / columns;
  const float lift = rows >= 2 ? 42.0f : 0.0f;
  for (int i = 0; i < n; ++i) {
    MenuItem* item = buttons[static_cast<std::size_t>(i)];
    const int row = i / columns, column = i % columns;
    const int inRow = std::min(columns, n - columns * row);
    const float h = SpriteHeight(item->sprite, item->scale, 35);
    item->drawnX = W() / 2 + (static_cast<float>(column) - static_cast<float>(inRow - 1) / 2) * 142;
    // The bracket is the height from the bottom of the screen. With H 320, lift 42 and sprites 35
    // high, row 0 is centred at drawnY 242.5 and row 1 at 284.5, 42 further down.
    item->drawnY = H() - (lift + H() / 2 - 16 - static_cast<float>(row + 3) * 42 + h / 2);
  }
  // Called without any script buttons too: rows is then 0 and the lift 0, which lowers the game's
  // buttons again after the last script button has gone.
  LiftMainButtons(lift);
}

void PlaceMoreColumns(const std::vector<MenuItem*>& ids) {
  const Menu* menu = Menu::GetInstance();
  GUIControlManager* manager = Controls();
  float optionsX = 0, floor = 1e9f, backY = 0;
  // The options button gives the columns their x and the first value of floor, even while it is
  // hidden and the loop below passes over it.
  if (IsControlIndex(menu->optionsButton)) manager->GetPosition(menu->optionsButton, optionsX, floor);
  if (IsControlIndex(menu->moreBackButton)) {
    float x = 0;
    manager->GetPosition(menu->moreBackButton, x, backY);
  }
  // The More screen's own shown buttons; "back" and overridden ones left
  // out, "options" always in.
  const std::vector<MenuButtonRow> rows = MenuButtons();
  for (int i = 0; i < manager->GetControlCount(); ++i) {
    const GUIControl& c = manager->controls[static_cast<std::size_t>(i)];
    if (c.group != 3 || c.kind != GUIControlKind_Button || !c.visible || i == menu->moreBackButton) continue;
    if (i != menu->optionsButton) {
      bool overridden = false;
      for (const MenuButtonRow& row : rows) {
        // An entry in buttonOverrides is enough, whatever its flags say. A button that a script
        // has moved would otherwise shift the start of the script's column.
        if (row.menu == kMoreMenu && row.control == i) overridden = buttonOverrides.count(std::string("more.") + row.id) != 0;
      }
      if (overridden) continue;
    }
    floor = std::min(floor, c.position.y);
  }
  // y is up here and each button goes 42 lower, until b would come within 40 of the back button;
  // the next column then starts at floor + 84. With floor 150 and backY 20, the buttons go to 108
  // and 66; the next value, 24, is below 60, so the third starts column 1 at 234.
  float b = floor - 42;
  int column = 0;
  for (MenuItem* item : Unplaced(ids, kButton)) {
    if (b < backY + 40) {
      ++column;
      b = floor + 84;
    }
    const float h = SpriteHeight(item->sprite, item->scale, 35);
    item->drawnX = optionsX + static_cast<float>(column) * 152;
    item->drawnY = H() - (b + h / 2);
    b -= 42;
  }
}

void PlaceGameCells(const std::vector<MenuItem*>& ids) {
  // Offsets from the screen's middle in x, and centres in script coordinates in y. The slots fill
  // the inner four places first, then the outer four.
  static const float kSlots[8][2] = {{-165, 16}, {-110, 53}, {110, 53}, {165, 16},
                                     {-275, 16}, {-220, 53}, {220, 53}, {275, 16}};
  int slot = 0;
  for (MenuItem* item : Unplaced(ids, kGameCell)) {
    item->drawnX = W() / 2 + kSlots[slot][0];
    item->drawnY = kSlots[slot][1];
    // Stops at the last slot: the eighth cell and those after it share one place.
    slot = std::min(slot + 1, 7);
  }
}

// ---- the page blocker and the back buttons ----

void UpdateBlocker(bool pageOpen) {
  GUIControlManager* manager = Controls();
  if (pageOpen && !IsControlIndex(PageBlocker)) {
    // Twice the screen in both directions; set back by half a screen below, it reaches past the
    // edges. Layer 2950 lies between the 1000 of game-menu buttons and the 3000 of a page's own
    // controls.
    const Math::Vector2 size{2 * W(), 2 * H()}, offset{0, 0};
    PageBlocker = MakeControl(0, &size, nullptr, nullptr, nullptr, nullptr, &offset, 2950);
  }
  // Before the first page opens there is no blocker, and so nothing to hide.
  if (!IsControlIndex(PageBlocker)) return;
  manager->SetVisible(PageBlocker, pageOpen);
  manager->SetEnabled(PageBlocker, pageOpen);
  manager->SetPosition(PageBlocker, -W() / 2, -H() / 2);
  manager->ResetState(PageBlocker);
}

void UpdateBackButtons(const std::string& open) {
  GUIControlManager* manager = Controls();
  // The ids are copied because onBack and ClosePage run inside the loop and may change pages,
  // which would break an iterator over it.
  std::vector<std::string> ids;
  ids.reserve(pages.size());
  for (const auto& [id, page] : pages) ids.push_back(id);
  for (const std::string& id : ids) {
    const auto it = pages.find(id);
    if (it == pages.end()) continue;
    Page& page = it->second;
    // The other pages' back buttons are hidden but kept, so that reopening a page can use its
    // control again.
    if (id != open) {
      if (IsControlIndex(page.backControl)) {
        manager->SetVisible(page.backControl, false);
        manager->SetEnabled(page.backControl, false);
      }
      continue;
    }
    if (page.back && page.backControl < 0) {
      const std::string label =
          page.backText.empty() ? LocalizationManager::GetInstance().get("STR_BACK") : GameText(page.backText.c_str());
      const Math::Vector2 offset{0, 9};
      page.backControl = MakeControl(kCentreX, nullptr, "button_small_01", nullptr, label.c_str(), "lith18", &offset, 3000);
    }
    if (!IsControlIndex(page.backControl)) continue;
    manager->SetVisible(page.backControl, page.back);
    manager->SetEnabled(page.backControl, page.back);
    if (!page.back) continue;
    // Set directly in GUI coordinates, y up: on a 480 x 320 screen this is (66, 2), at the lower
    // left.
    manager->SetPosition(page.backControl, W() / 2 - 174, H() / 2 - 158);
    // onBack may remove the page: nothing of its record is used after it.
    if (manager->IsClicked(page.backControl) && PageOnBack(page)) ClosePage(id, true);
  }
}

// ---- the controls of buttons and game cells ----

void UpdateButton(int id, bool active, bool pageOpen, const std::string& menuName) {
  // Not tested for null: the caller must have found the id just before, with no script call in
  // between.
  MenuItem* item = FindItem(id);
  GUIControlManager* manager = Controls();
  const bool cell = item->kind == kGameCell;
  if (!IsControlIndex(item->control)) {
    // A control is made when its item is first active, so items of menus that are never opened
    // cost none.
    if (!active) return;
    if (cell) {
      // No sprite and no text: the control only takes the touch. Its size matches the 57 that
      // ItemHeight gives for a cell.
      const Math::Vector2 size{54, 57};
      item->control = MakeControl(kCentreX | kCentreY, &size, nullptr, nullptr, nullptr, nullptr, nullptr, 1000);
    } else {
      const Math::Vector2 offset{0, item->sprite.find("small") != std::string::npos ? 9.0f : 11.0f};
      const std::string text =
          FitLabel(GameText(item->text.c_str()), item->font.c_str(), item->textScale, item->sprite.c_str());
      item->control = MakeControl(kCentreX, nullptr, item->sprite.c_str(),
                                  item->pressedSprite.empty() ? nullptr : item->pressedSprite.c_str(), text.c_str(),
                                  item->font.c_str(), &offset, pageOpen ? 3000 : 1000);
    }
  }
  const int control = item->control;
  // Shown and enabled are separate: a disabled button stays visible in the grey tint but takes no
  // click, while an inactive item is both hidden and disabled.
  bool enabled = active && item->enabled;
  if (cell) {
    // A cell outside the hunt's menu, or while the GUI is in neither of these states, is shown but
    // does not react.
    enabled = enabled && menuName == "game" && GameMenuShown() &&
              (GameGUI::GetInstance()->m_event & (GameGUIState_GameMenu | GameGUIState_TrophyRoomMenu)) != 0;
  }
  manager->SetVisible(control, active);
  manager->SetEnabled(control, enabled);
  if (active) {
    if (!cell) {
      // Scales and colours are set again on each active frame, so a script's change to the item
      // shows without making a new control. The text scale is multiplied by the button's, so the
      // label grows with it.
      manager->SetScale(control, item->scale);
      manager->SetTextScale(control, item->textScale * item->scale);
      manager->SetColors(control, Rgba(item->enabled ? item->color : kDisabledTint), Rgba(item->textColor));
    }
    PlaceControl(control, item->drawnX, item->drawnY);
  }
  if (!enabled || !manager->IsClicked(control) || !ClickCounts(pageOpen)) return;
  // Copies: the sound and the handler may remove the item.
  const int handler = item->handlerRef, mod = item->mod, table = item->tableRef;
  const std::string sound = item->sound;
  if (!sound.empty()) PlaySoundFile(sound);
  CallItemHandler(handler, mod, "a menu button's function", RefArgument(table));
}

}  // namespace

// Tests the range only: it rejects the -1 of a control not yet made and an index past the end of
// the list, but cannot tell whose control it is.
bool IsControlIndex(int id) { return id >= 0 && id < Controls()->GetControlCount(); }

bool IsModIndex(int mod) { return mod >= 0 && mod < static_cast<int>(mods.size()); }

int MakeControl(int flags, const Math::Vector2* size, const char* sprite, const char* pressedSprite, const char* text,
                const char* font, const Math::Vector2* textOffset, int layer) {
  // Far off the screen and hidden, so the control cannot appear anywhere before its owner places
  // and shows it.
  const Math::Vector2 position{-10000, -10000};
  const int index =
      MakeControl(-1, 1, GUIControlKind_Button, &position, size, flags, sprite, pressedSprite, text, font, textOffset, layer);
  Controls()->SetVisible(index, false);
  Controls()->SetEnabled(index, true);
  return index;
}

float PlaceControl(int control, float x, float y) {
  // The index is not checked here; callers must pass a valid one. Height and scale are copied
  // before the position is set.
  const GUIControl& c = Controls()->controls[static_cast<std::size_t>(control)];
  const float h = c.size.y, s = c.scale;
  if (c.alignment & kCentreY) {
    Controls()->SetPosition(control, x, H() - y);
    return h;
  }
  // Without vertical centring the position is the lower edge, so half the scaled height is taken
  // off. With H 320, y 100, height 40 and scale 0.5 it is 210, which puts the centre at 220, or
  // 100 from the top.
  Controls()->SetPosition(control, x, H() - y - h * s / 2);
  return h * s / 2;
}

void CallItemHandler(int ref, int mod, const char* label, const CallArguments& arguments) {
  if (!state || ref == -2 || !IsModIndex(mod)) return;
  CallWithArguments(ref, arguments, mod, label);
}

void PlaySoundFile(const std::string& file) {
  static int source = -1;
  static std::map<std::string, int> loaded;
  SoundManager* sounds = SoundManager::GetInstance();
  // While there is no source, each call asks for one again, unlike a file that failed, whose
  // result stays in the map.
  if (source < 0) source = sounds->createSource();
  auto it = loaded.find(file);
  if (it == loaded.end()) it = loaded.emplace(file, sounds->addSound(file.c_str(), 0, 0, 0)).first;
  if (it->second >= 0 && source >= 0) sounds->playSound(it->second, source, nullptr, 1, 1.0f);
}

float ListRowHeight(const MenuItem& item) {
  float h = item.rowHeight;
  // The negated test catches NaN as well as 0 and below. A font height of 18 at scale 0.8 gives
  // 18.4.
  if (!(h > 0)) h = FontHeight(item.font.c_str()) * item.textScale + 4;
  // A NaN textScale gets through the line before, and std::clamp would pass NaN on, so the scale
  // is left out here.
  if (std::isnan(h)) h = FontHeight(item.font.c_str()) + 4;
  return std::clamp(h, -kMaxItemExtent, kMaxItemExtent);
}

float ListWidth(const MenuItem& item) {
  // NaN is tested first because std::clamp would return it unchanged.
  return std::isnan(item.width) ? 40.0f : std::clamp(item.width, 40.0f, kMaxItemExtent);
}

float ItemHeight(const MenuItem& item) {
  switch (item.kind) {
    case kText: {
      // The same conversion and wrapping as for the drawn text, so that line breaks count toward
      // the height.
      const std::string text = WrapText(DrawnText(item.text), item.font.c_str(), item.textScale, item.width);
      float w = 0, h = 0;
      MeasureText(text.c_str(), item.font.c_str(), item.textScale, w, h);
      return h;
    }
    case kList: {
      const float rowHeight = ListRowHeight(item);
      const int shown = ListRowsShown(item);
      const bool paged = item.rows.size() > static_cast<std::size_t>(shown);
      // The extra 26 is the strip for the arrows under the rows: 12 rows, 5 of them shown at
      // height 20, make 126.
      return rowHeight * static_cast<float>(shown) + (paged ? 26.0f : 0.0f);
    }
    case kGameCell:
      return 57;
    case kButton:
    case 2:
      return SpriteHeight(item.sprite, item.scale, 30);
    default:
      return 0;
  }
}

std::string WrapText(const std::string& text, const char* font, float scale, float width) {
  if (!(width > 0)) return text;
  FontManager* fonts = FontManager::GetInstance();
  std::string out, line, word;
  // Adds word to line if the joined text still fits, else ends the line and starts a new one with
  // word. A single word wider than the width is not split. If "aa bb" fits and "aa bb cc" does
  // not, the result is "aa bb", a line break, then "cc".
  auto addWord = [&] {
    if (line.empty()) {
      line = word;
      return;
    }
    const std::string candidate = line + " " + word;
    Math::Vector2 size{0, 0};
    fonts->GetTextSize(candidate.c_str(), font, size);
    if (size.x * scale > width) {
      out += line;
      out += '\n';
      line = word;
    } else {
      line = candidate;
    }
  };
  for (char c : text) {
    if (c != ' ' && c != '\n') {
      word += c;
      continue;
    }
    addWord();
    word.clear();
    // A newline in the text ends the line whatever its width, so two in a row keep an empty line.
    if (c == '\n') {
      out += line;
      out += '\n';
      line.clear();
    }
  }
  // The last word has no separator after it and is still waiting here.
  addWord();
  out += line;
  return out;
}

void UpdateList(int id, bool active) {
  GUIControlManager* manager = Controls();
  MenuItem* item = FindItem(id);
  // Stores the height derived from the font in the item. Once it is above 0, a later change of
  // textScale alone no longer alters the row height.
  if (!(item->rowHeight > 0)) item->rowHeight = ListRowHeight(*item);
  // Read again after every handler: it may have changed the rows.
  auto shown = [&item] { return ListRowsShown(*item); };
  // The lambdas capture the pointer item by reference, so after it is looked up again below they
  // read the new record.
  auto count = [&item] { return static_cast<int>(item->rows.size()); };
  auto width = [&item] { return ListWidth(*item); };
  auto rowHeight = [&item] { return ListRowHeight(*item); };
  if (active) {
    // Controls for the rows there are: the others would only be hidden.
    while (static_cast<int>(item->rowControls.size()) < std::min(shown(), count())) {
      // Two less than the row height, which leaves a gap between neighbouring rows.
      const Math::Vector2 size{width(), rowHeight() - 2}, offset{0, 2};
      item->rowControls.push_back(MakeControl(kCentreX, &size, nullptr, nullptr, " ", item->font.c_str(), &offset, 3005));
    }
    if (count() > shown()) {
      static const char* const kArrows[2] = {"<", ">"};
      for (int k = 0; k < 2; ++k) {
        if (IsControlIndex(item->arrowControls[k])) continue;
        const Math::Vector2 offset{0, 5};
        const int control = MakeControl(kCentreX, nullptr, "menu_hunt_cell_button", "menu_hunt_cell_button_inactive",
                                        kArrows[k], "lith18", &offset, 3005);
        manager->SetScale(control, 0.3f);
        manager->SetTextScale(control, 0.8f);
        item->arrowControls[k] = control;
      }
    }
  }

  for (std::size_t i = 0; i < item->rowControls.size(); ++i) {
    const int control = item->rowControls[i];
    if (!IsControlIndex(control)) continue;
    const int row = item->firstRow + static_cast<int>(i);
    // Controls beyond the rows now shown are hidden, not given up, and serve again when the list
    // grows.
    if (!(active && static_cast<int>(i) < shown() && row >= 0 && row < count())) {
      manager->SetVisible(control, false);
      manager->SetEnabled(control, false);
      continue;
    }
    // drawnY is the list's centre. Worked out anew for each row because a handler may have changed
    // the height: at drawnY 200 and height 126 the top is 137, and a first row 20 high is centred
    // at 147.
    const float top = item->drawnY - ItemHeight(*item) / 2;
    manager->SetVisible(control, true);
    manager->SetEnabled(control, item->enabled);
    manager->SetText(control, GameText(item->rows[static_cast<std::size_t>(row)].c_str()).c_str());
    manager->SetTextScale(control, item->textScale);
    manager->SetSize(control, width(), rowHeight() - 2);
    manager->SetColors(control, Rgba(0xFFFFFFFFu),
                       item->selected == row ? color::rgba<unsigned char>{255, 180, 15, 255} : Rgba(item->textColor));
    PlaceControl(control, item->drawnX, top + (static_cast<float>(i) + 0.5f) * rowHeight());
    if (!item->enabled || !manager->IsClicked(control)) continue;
    // Stricter than ClickCounts: outside a hunt an open popup blocks the rows even on a script
    // page.
    if (Game::GetInstance()->currentStage != kGameStageGame && Menu::GetInstance()->popup96Shown) continue;
    // Set before the handler runs, so the handler finds the new selection and may change it.
    item->selected = row;
    // Copies: the sound and the handler may remove the list.
    const int handler = item->handlerRef, mod = item->mod, table = item->tableRef;
    const std::string sound = item->sound, text = item->rows[static_cast<std::size_t>(row)];
    if (!sound.empty()) PlaySoundFile(sound);
    CallItemHandler(handler, mod, "a menu list's function", ListRowArguments(row + 1, text, table));
    // The handler may have removed the list; then neither the remaining rows nor the arrows may be
    // touched.
    item = FindItem(id);
    if (!item) return;
  }

  const bool arrowsInUse = active && count() > shown();
  // Rounds up in 64 bits, so the sum cannot overflow an int: 12 rows at 5 a page make 3 pages. At
  // least 1, because an empty list would otherwise make the remainders below divide by zero.
  // shown() must not be 0.
  const int pageCount = static_cast<int>(std::max<std::int64_t>(
      1, (static_cast<std::int64_t>(count()) + shown() - 1) / shown()));
  const float top = item->drawnY - ItemHeight(*item) / 2;
  for (int k = 0; k < 2; ++k) {
    const int control = item->arrowControls[k];
    if (!IsControlIndex(control)) continue;
    manager->SetVisible(control, arrowsInUse);
    manager->SetEnabled(control, arrowsInUse && item->enabled);
    if (!arrowsInUse) continue;
    // 13 is the middle of the 26-high strip that ItemHeight adds for a paged list.
    PlaceControl(control, item->drawnX + (k == 0 ? -40.0f : 40.0f), top + static_cast<float>(shown()) * rowHeight() + 13);
    if (!item->enabled || !manager->IsClicked(control)) continue;
    // The pages wrap around. With 12 rows and 5 shown, ">" on first row 10 goes to 0, and "<" on 0
    // goes to 10. The rows were already filled in above, so the new page shows on the next frame.
    const int p = item->firstRow / shown();
    item->firstRow = shown() * (k == 0 ? (p - 1 + pageCount) % pageCount : (p + 1) % pageCount);
  }
}

// The order matters: pages and overrides are settled first, then positions are computed from the
// game's buttons as they stand, and only then are the controls updated, whose clicks run script
// code.
void Update() {
  // The state check, and the hunt's hold that never outlives the hunt.
  GameUiTable();
  if (pageHold && Game::GetInstance()->currentStage != kGameStageGame) pageHold = false;

  // Waits for sprites, fonts and a screen height, so that handlers can measure and lay out things.
  if (state && !menuReadySent && SpritesCount > 0 && !FontManager::GetInstance()->fonts.empty() && H() > 0) {
    // Set before the handlers run, and without any handlers too, so the event is not tried again
    // on each frame.
    menuReadySent = true;
    if (HasHandlers("menu_ready")) EmitMenuReady();
  }

  DropItemsOfDepartedMods();

  std::string page = TopPageName();
  // A page may have been removed while its name stayed on the stack. One such name is dropped per
  // call.
  if (!page.empty() && pages.find(page) == pages.end()) {
    pageStack.pop_back();
    page = TopPageName();
  }
  const bool pageOpen = !page.empty();
  // An open page takes the place of the game's menu: items of that menu become inactive and their
  // controls are hidden.
  const int gameMenu = pageOpen ? -1 : CurrentGameMenu();

  // Before the layout, because the main and More placements read the positions of the game's
  // buttons.
  if (!buttonOverrides.empty()) ApplyButtonOverrides();

  const std::string menuName = pageOpen ? page : gameMenu >= 0 ? kGameMenuNames[gameMenu] : "";
  if (!menuName.empty()) {
    // In id order, then stably by order; no script runs until the
    // controls' step, so the records stay where they are.
    std::vector<MenuItem*> ids;
    for (auto& [id, item] : menuItems) {
      if (item.menu == menuName) ids.push_back(&item);
    }
    std::stable_sort(ids.begin(), ids.end(), [](const MenuItem* a, const MenuItem* b) { return a->order < b->order; });
    for (MenuItem* item : ids) {
      // Placed items take the script's coordinates here; the layout functions below pass over
      // them.
      if (item->placed) {
        item->drawnX = item->x;
        item->drawnY = item->y;
      }
    }
    if (pageOpen) {
      const auto it = pages.find(page);
      // The name that came up after the pop above may have lost its page too, so the lookup is
      // checked again.
      if (it != pages.end()) LayOutPage(it->second, ids);
    } else if (gameMenu == kHuntArea || gameMenu == kHuntWeapon) {
      PlaceHuntColumn(ids, H() / 2 - 33);
    } else if (gameMenu == kHuntSpecies) {
      PlaceHuntColumn(ids, H() / 2 - 117);
    } else if (gameMenu == kMainMenu) {
      PlaceMainGrid(ids);
    } else if (gameMenu == kMoreMenu) {
      PlaceMoreColumns(ids);
    } else if (gameMenu == kGameMenu) {
      PlaceGameCells(ids);
    }
  }

  UpdateBlocker(pageOpen);
  // onBack may open or close pages here, but the rest of this call keeps the page and menu name
  // taken at its start; the change is laid out on the next frame.
  UpdateBackButtons(page);

  std::vector<int> all;
  all.reserve(menuItems.size());
  // The ids are copied because click handlers may add or remove items. Removed ones fail the
  // lookup below, and ones added during the loop wait for the next frame.
  for (const auto& [id, item] : menuItems) all.push_back(id);
  for (int id : all) {
    const MenuItem* item = FindItem(id);
    if (!item) continue;
    // Inactive items go through the update as well, since that is what hides their controls after
    // a menu change.
    const bool active = item->visible && !menuName.empty() && item->menu == menuName;
    if (item->kind == kButton || item->kind == kGameCell) {
      UpdateButton(id, active, pageOpen, menuName);
    } else if (item->kind == kList) {
      UpdateList(id, active);
    }
  }

  UpdateGameCellFlags();
}

}  // namespace Scripts
