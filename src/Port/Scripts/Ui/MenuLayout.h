#pragma once
// The script layer's frame: where the menu items go on the game's menus
// and on script pages, the GUI controls that draw buttons, game cells, list
// rows, the page blocker and the back buttons and take their clicks, and
// the operations these share. Main thread only.

#include <string>

#include "Core/Color.h"
#include "Core/Math.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Ui/Menus.h"

namespace Scripts {

// The control that swallows touches under an open page; -1 until made.
extern int PageBlocker;
// The height by which the game's own main-menu buttons stand raised for
// the script buttons; kept across frames and across the game-UI reset.
extern float mainMenuLift;

// The per-frame step of the script layer (its OnUpdate).
void Update();

// A hidden, enabled push button of every group (mask 1) at (-10000,
// -10000), in a given-back control's place when there is one.
int MakeControl(int flags, const Math::Vector2* size, const char* sprite, const char* pressedSprite, const char* text,
                const char* font, const Math::Vector2* textOffset, int layer);
// Puts the control's centre on (x, y) in script coordinates (y down); its
// height, or half its scaled height when y is not its centre.
float PlaceControl(int control, float x, float y);
bool IsControlIndex(int id);
bool IsModIndex(int mod);
// Calls the registry's function ref for the mod under the protected call
// with the pushed arguments; nothing without a state, for ref -2 or a mod
// that is gone.
void CallItemHandler(int ref, int mod, const char* label, const CallArguments& arguments);
// Plays the sound file on the one UI source (loaded once, a failure too).
void PlaySoundFile(const std::string& file);
// An item's height in a vertical layout.
float ItemHeight(const MenuItem& item);
// A list's row height and width as it is placed and drawn: a row height
// not above 0 (NaN too) is the font's line height x textScale + 4, a NaN
// width 40; both within kMaxItemExtent, the width at least 40.
constexpr float kMaxItemExtent = 1e6f;
float ListRowHeight(const MenuItem& item);
float ListWidth(const MenuItem& item);
// Greedy word wrap to width (nothing for a width not above 0).
std::string WrapText(const std::string& text, const char* font, float scale, float width);
// The per-frame work of one list: rows, page controls, clicks.
void UpdateList(int id, bool active);

// ---- drawing on the game's interface (PageDrawing.cpp) ----

// True while a page's draw function or the "gui" event runs: the draw
// functions then draw on the game's interface, at GameUiLayer (1500, 3050
// in a page's draw function).
extern bool GameUiDrawing;
extern int GameUiLayer;
// 8-bit text in a game font with its top edge at y (script coordinates);
// align 1 centred on x, 2 its right edge at x, else its left edge.
void DrawText(const std::string& text, float x, float y, float scale, const color::rgba<unsigned char>& colour,
              int align, const char* font, int layer);
// Into the draw table on the stack top (its overlay functions set): text,
// textSize, fillRect, rect, line and screen replaced by versions that draw
// on the game's interface while GameUiDrawing is set and call the overlay
// function, kept by a registry reference, otherwise; then sprite and
// spriteSize (GameUiDraw.cpp).
void AddGameUiDraw(lua_State* L);
// Calls the function of the registry reference with the running C
// function's arguments; its results (errors pass through).
int CallOriginal(lua_State* L, int ref);
// The items of the menu (a game menu's name or a page id) that are not GUI
// controls: texts, images, list frames and game cells.
void DrawMenuItems(const std::string& menu, int layer);

}  // namespace Scripts
