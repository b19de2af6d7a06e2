#pragma once
// The script runtime as the main function and the tool overlay use it: start
// and stop, the console, reloads, network-consent questions, the mod list and
// the scripts' own drawing.

#include <string>
#include <vector>

#include "Port/Scripts/EventNames.h"

struct lua_State;

namespace Scripts {

// The runtime's Lua state; null while the runtime is not running.
extern lua_State* state;
// The runtime runs and a handler is registered for the event.
bool HasHandlers(const char* event);
// Calls the event's handlers with the event table on the top of the stack;
// the table stays there for the caller to read (a handler cancels by
// setting its field "cancelled" to true).
void Dispatch(lua_State* L, EventName event);
// Pushes the script object of the id from the registry table (one object
// per id, made the first time), of the object type.
void PushObject(lua_State* L, const char* table, const char* type, int id);

// Loads and starts this game's script mods (once, before the first frame).
void Start();
// Stops the runtime at exit and undoes the scripts' changes.
void Stop();
// The program's own test for a request to end that waits among its events
// (a closed window, its quit event): asked every quarter of a second once a
// script call has run that long, since the frame loop cannot look
// meanwhile. Once it has answered true, as after a request from outside
// (Port::System::EndRequested), every call has half a second. Null: none.
using EndProbe = bool (*)();
void SetEndProbe(EndProbe probe);

struct ConsoleLine {
  std::string text;
  bool error = false;
};

struct ConsentPrompt {
  std::string modId;
  std::string displayName;
  std::string reason;
};

struct ModStatus {
  std::string id;
  std::string displayName;
  bool running = false;
  std::string lastError;
  int errorCount = 0;
};

// The console's lines, oldest first (at most 1500 kept).
std::vector<ConsoleLine>& ConsoleLines();
void ClearConsole();
// Runs one console line; echoes it and its results into the console lines.
std::string RunConsoleLine(const std::string& line);
// All script mods are reloaded at the start of the next script tick.
void RequestReload();
// A mod's network-consent question waits.
bool ConsentPending();
// A running mod asked for the mouse cursor (ui.cursor): the overlay hands
// input to Dear ImGui and the hunt keeps the mouse out of relative mode.
bool CursorRequested();
// The mods' ui.panel tabs, inside the mod menu's tab bar: the selected
// one's function runs (every frame the menu is open and the runtime runs).
void RunPanels();
// Fills the first waiting question; false when none is left.
bool NextConsentPrompt(ConsentPrompt& prompt);
// The user's answer to the first waiting question.
void EmitNetConsent(bool allowed);
// The mod menu's Network tab is wanted: a mod has a consent record or a
// multiplayer session exists (the consent file is read the first time).
bool NetworkWanted();
// The Network tab's body: the session, the player's name, the records.
void DrawNetworkTab();
// A script mod of the running runtime declared a setting.
bool SettingsDeclared();
// The Settings tab's body: a header per mod that declared settings, a
// widget per setting; a change is stored, saved and announced at once.
void DrawSettingsTab();
// The script mods of this game in load order (rebuilt on each call).
std::vector<ModStatus>& NetworkModList();
// The scripts want the overlay's Dear ImGui frame: the runtime runs and a
// mod handles "draw", a message is on screen or a consent question waits.
bool DrawFrame();
// Right after the overlay's ImGui::NewFrame: the "draw" event {name,
// width, height} (the display size), then the on-screen messages.
void EmitDraw();

}  // namespace Scripts

namespace Port {
// A menu page opened by a script mod is showing.
bool HasPendingOverlayItems();
}  // namespace Port
