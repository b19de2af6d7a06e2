// The test driver's "content" command: definitions and rules given in the
// script, prices, licences, a species' values, the content listing and a
// reload, without a mod on disk.
#include <cstdio>
#include <cstring>
#include <string>

#include "Core/AppCore.h"
#include "Game/GUIControls.h"
#include "Game/Menu/Menu.h"
#include "Port/Content/Content.h"
#include "Port/TestDriver/TestScript.h"
#include "Port/TestDriver/TestScriptArgs.h"

namespace {

// The hunt menu's control of "arrow KIND SIDE", "equipment-arrow SIDE",
// "toggle SLOT" or "cell KIND INDEX" (kinds 0 areas, 1 species, 2
// weapons; sides 0 left, 1 right); -1 for none.
int HuntMenuControl(const char* what) {
  char word[32] = {};
  int a = -1, b = -1;
  // The word and one number are enough, since "equipment-arrow" and "toggle" take only one. A
  // missing second number leaves b at -1, which fails the range tests of "arrow" and "cell".
  if (std::sscanf(what, "%31s %d %d", word, &a, &b) < 2) return -1;
  const std::string name = word;
  const Content::HuntMenuState& state = Content::GetHuntMenuState();
  if (name == "arrow" && a >= 0 && a < 3 && (b == 0 || b == 1)) return state.arrowControls[a][b];
  if (name == "equipment-arrow" && (a == 0 || a == 1)) return state.equipmentArrowButtons[a];
  if (name == "toggle" && a >= 0 && a < static_cast<int>(state.toggleControls.size())) {
    return state.toggleControls[a].first;
  }
  if (name == "cell" && a >= 0 && a < 3) {
    const Menu* menu = Menu::GetInstance();
    const std::vector<SelectButton*>& cells = a == 0 ? menu->areaCells : a == 1 ? menu->speciesCells : menu->weaponCells;
    // The cell count changes with the menu's content, so the index is checked against the vector
    // before it is used.
    if (b >= 0 && b < static_cast<int>(cells.size())) return cells[b]->controlId;
  }
  return -1;
}

}  // namespace

void TestScript::RunContentCommand(const std::string& args) {
  char word[32] = {};
  // Zero-filled, so a command given without arguments sees an empty text. Otherwise it holds up to
  // 399 characters to the end of the line, blanks included, as JSON text needs.
  char rest[400] = {};
  if (std::sscanf(args.c_str(), "%31s %399[^\n]", word, rest) < 1) return;
  const std::string command = word;
  if (command == "report") {
    const std::string listing = Content::DumpListing();
    // Written by length and not as a format, so percent signs in the listing come out as they are.
    std::fwrite(listing.data(), 1, listing.size(), stderr);
  } else if (command == "reload") {
    Content::Reset();
  } else if (command == "species" || command == "weapon" || command == "map") {
    const int kind = command == "species" ? Content::kSpecies : command == "weapon" ? Content::kWeapon : Content::kMap;
    std::string error;
    if (!Content::DefineFromText(kind, rest, "script", &error)) {
      std::fprintf(stderr, "veldrakken: content %s: %s\n", word, error.c_str());
    }
  } else if (command == "rules") {
    std::string error;
    const Content::JsonValue value = Content::ParseJson(rest, &error);
    // Three ways to an error: a parse error skips ReadRules, a message from ReadRules is kept, and
    // a refusal without a message gets the fallback text.
    if (error.empty() && !Content::ReadRules(value, "script", &error) && error.empty()) error = "rules: not an object";
    if (!error.empty()) std::fprintf(stderr, "veldrakken: content rules: %s\n", error.c_str());
  } else if (command == "price" || command == "unlock") {
    char kindWord[16] = {};
    char id[64] = {};
    int value = 0;
    // The number read as ArgReader reads one: a value beyond the int range
    // is held to it, where sscanf's overflow would be undefined.
    if (std::sscanf(rest, "%15s %63s", kindWord, id) < 1) return;
    {
      // Starts again from the front of rest and skips the two words with the same limits, 15 and
      // 63, as the sscanf above, so both cut an overlong word at the same place. A number such as
      // 99999999999 becomes 2147483647.
      Port::ArgReader read(rest);
      std::string skipped;
      if (read.Word(skipped, 15) && read.Word(skipped, 63)) read.Int(value);
    }
    const std::string kindText = kindWord;
    // Words other than "species" and "weapon" select the map kind.
    const int kind = kindText == "species" ? Content::kSpecies : kindText == "weapon" ? Content::kWeapon : Content::kMap;
    if (command == "price") {
      const int old = Content::Price(kind, id);
      const bool ok = Content::SetPrice(kind, id, value);
      std::fprintf(stderr, "veldrakken: content price %s %s %d: %s, now %d\n", kindWord, id, value,
                   ok ? "set" : "unknown", old);
    } else {
      Content::SetUnlocked(kind, id, true);
      // Asks for the state again after the call, so the line shows the outcome and not the
      // request.
      std::fprintf(stderr, "veldrakken: content unlock %s %s: %d\n", kindWord, id,
                   Content::IsUnlocked(kind, id) ? 1 : 0);
    }
  } else if (command == "tap") {
    // A finger down and up in the middle of the control, as the window's
    // touches reach the control registry (surface pixels, y upwards).
    GUIControlManager* controls = GUIControlManager::GetInstance();
    const int control = HuntMenuControl(rest);
    float left = 0, right = 0, top = 0, bottom = 0;
    // Without a rectangle the command ends here, before any touch is sent.
    if (!controls->GetRect(control, left, right, top, bottom)) {
      std::fprintf(stderr, "veldrakken: content tap %s: no such control\n", rest);
      return;
    }
    // The rectangle is in virtual screen units and the touch in surface pixels. Edges 100 and 300
    // with a scale of 2 give 400.
    const Math::Vector2 at{(left + right) / 2 * VirtualScreenScale.x, (top + bottom) / 2 * VirtualScreenScale.y};
    // Both halves of the tap go out in the same call and at the same point, so no frame runs
    // between them and nothing is dragged.
    controls->OnTouchesBegan({at});
    controls->OnTouchesEnded({at});
  } else if (command == "menu") {
    const Content::HuntMenuState& state = Content::GetHuntMenuState();
    const Menu* menu = Menu::GetInstance();
    // Page indexes are stored from 0 and printed from 1, so the first of three equipment pages
    // reads "1 of 3". With no equipment pages the line reads "1 of 0".
    std::fprintf(stderr,
                 "veldrakken: hunt menu: pages %d %d %d, shown %d %d %d, equipment page %d of %d, cost %d, items %d\n",
                 static_cast<int>(state.pages[0].size()), static_cast<int>(state.pages[1].size()),
                 static_cast<int>(state.pages[2].size()), state.currentPage[0] + 1, state.currentPage[1] + 1,
                 state.currentPage[2] + 1, state.equipmentPage + 1, static_cast<int>(state.equipmentPages.size()),
                 menu->huntCost, menu->itemsTotal);
  } else if (command == "cell") {
    int kind = -1, index = -1;
    // Both numbers are required. A bad kind, like an index past the cells below, prints nothing.
    if (std::sscanf(rest, "%d %d", &kind, &index) < 2 || kind < 0 || kind > 2) return;
    const Menu* menu = Menu::GetInstance();
    const std::vector<SelectButton*>& cells =
        kind == 0 ? menu->areaCells : kind == 1 ? menu->speciesCells : menu->weaponCells;
    if (index < 0 || index >= static_cast<int>(cells.size())) return;
    const SelectButton* cell = cells[static_cast<std::size_t>(index)];
    // "placed" is worked out from the position: an x above -10000 counts as placed, anything else
    // as parked off the screen.
    std::fprintf(stderr, "veldrakken: cell %d %d: look %d, selected %d, placed %d, at %.1f %.1f\n", kind, index,
                 cell->look, cell->selected ? 1 : 0, cell->position.x > -10000 ? 1 : 0,
                 static_cast<double>(cell->position.x), static_cast<double>(cell->position.y));
  } else if (command == "species?") {
    // The id is the whole remaining text, not its first word, so a trailing blank would count as
    // part of it.
    const Content::SpeciesDef* s = Content::FindSpecies(rest);
    if (s == nullptr) {
      std::fprintf(stderr, "veldrakken: no species %s\n", rest);
      return;
    }
    // The scale is printed as minimum and range, not as a sum: 0.80+0.40 stands for those two
    // fields. The price is not read from the definition but asked from Content by the same id.
    std::fprintf(stderr,
                 "veldrakken: species %s type %d base %d health %.1f mass %.2f score %.0f scale %.2f+%.2f flags %d "
                 "price %d file %s\n",
                 s->id.c_str(), s->type, s->aiType, static_cast<double>(s->health), static_cast<double>(s->mass),
                 static_cast<double>(s->score), static_cast<double>(s->scaleMin), static_cast<double>(s->scaleRange),
                 s->flags, Content::Price(Content::kSpecies, rest), s->file.c_str());
  }
}
