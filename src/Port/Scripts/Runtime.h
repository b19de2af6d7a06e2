#pragma once
// The script runtime's own state and services, shared by its files and the
// script libraries: the mods' records, the Lua state's allocator and hook,
// protected calls with the time limit, environments, the log.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

#include "Port/Scripts/Scripts.h"

namespace Scripts {

// A setting a mod declared with mod.setting, as the Settings tab shows it.
struct SettingInfo {
  std::string name;   // its key in mod.settings
  std::string label;  // the widget's text; the name when not given
  std::string help;   // the tooltip; empty for none
  std::string kind;   // "bool", "int", "number", "string" or "choice"
  double min = 0;     // the bounds, when hasRange
  double max = 0;
  bool hasRange = false;
  std::vector<std::string> options;  // a "choice"'s options, in order
};

// The script record of one mod: one per switched-on mod of the running
// game, in load order, then the console's record. A plain value.
struct ModState {
  std::string id;       // the mod's folder name; "console" for the console
  std::string name;     // display name; "Console" for the console
  std::string version;
  std::string folder;   // where its files are read from; empty for the console
  std::string main;     // main script, relative to folder
  int envRef = -2;      // registry references; -2 none
  int modRef = -2;
  int modulesRef = -2;
  bool scripted = false;  // main is a relative name of an existing file
  std::int32_t api = 0;
  std::vector<std::string> required;  // "requires" of mod.json (a keyword in C++)
  std::vector<std::string> optional;
  bool loaded = false;    // its main script ran to its end
  std::string error;      // why it did not start
  int errors = 0;         // failed protected calls charged to it
  std::vector<SettingInfo> settings;
};

constexpr int kApiVersion = 4;
constexpr std::uint64_t kMemoryLimit = 1ull << 30;
constexpr int kHookInstructions = 20000;
constexpr std::uint64_t kCallLimitMs = 3000;
constexpr std::uint64_t kMainLimitMs = 10000;
constexpr std::uint64_t kGraceMs = 1000;
// How long the finalizers of a closing state may run in all.
constexpr std::uint64_t kCloseLimitMs = 1000;
// Longest text kept of a log line or an error (bytes).
constexpr std::size_t kMaxLineBytes = 64 * 1024;
constexpr int kMaxErrorLines = 9;

extern std::vector<ModState> mods;
extern int consoleMod;
extern bool reloadRequested;
extern std::uint64_t memoryUsed;
// What the allocator lets the state hold; kMemoryLimit unless a test
// lowers it.
extern std::uint64_t memoryLimit;

// The call state of protected calls.
extern int currentMod;
extern int callDepth;
extern std::uint64_t deadline;
extern bool mainRunning;
extern std::string lastError;
// The running outermost call ran out of time: every pcall passes the
// error on and the hook raises it again until that call has ended.
extern bool overTime;

// The clock the time limit reads, in milliseconds (SDL_GetTicks unless a
// test sets another); null restores the real one.
using Clock = std::uint64_t (*)();
void SetClock(Clock clock);
std::uint64_t Now();

// The record of the index, or the fallback record (id "scripts").
ModState& ModAt(int index);
int CurrentMod();
int FindScriptMod(const std::string& id);

void* Allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize);
// What the runtime keeps in C++ for the scripts (handlers, timers, touch
// buttons) counts against the same limit as the state's own memory:
// ChargeMemory raises Lua's "not enough memory" error in the calling
// script when the bytes do not fit; ReleaseMemory gives them back.
void ChargeMemory(lua_State* L, std::size_t bytes);
void ReleaseMemory(std::size_t bytes);
void CountHook(lua_State* L, lua_Debug* ar);
// For library functions that work long inside C, where the hook cannot
// run: past the deadline, raises the time limit's error for the script
// that called them.
void CheckTimeLimit(lua_State* L);
// The string library's pattern functions with their work counted.
void InstallPatternFunctions(lua_State* L);

// The one way into script code (ProtectedCall.cpp): the function lies below
// its nargs arguments; on success nresults results remain in its place, on
// failure nothing, and the error is logged once and counted on mod.
bool ProtectedCall(lua_State* L, int nargs, int nresults, int mod, const char* what);
// Errors that come back frame after frame (those of the "draw" handlers,
// the ui containers and the panels): while limitRepeats is set, a failed
// call whose error line repeats one of the same mod's within
// kRepeatReportMs is not logged again but counted, and the count is logged
// in one line ("error in draw: the same error again N times in the last
// 10 s") once kRepeatReportMs have passed since the error's first line or
// its last count. Each such call still counts against the mod.
extern bool limitRepeats;
constexpr std::uint64_t kRepeatReportMs = 10000;
// ProtectedCall with limitRepeats set, for the functions that run in every
// frame (ui windows and containers, panels, pages).
bool FrameCall(lua_State* L, int nargs, int nresults, int mod, const char* what);
// Logs the counts of the repeats not shown for the repeat interval, so that
// an error that stops repeating still gets its line (every frame).
void FlushRepeatedErrors();
// Logs the counts not yet shown and forgets the errors (the runtime's
// stop: mod indexes change).
void ForgetRepeatedErrors();
// The kept text of an error: at most 9 lines, none holding "[C]: in ?",
// at most kMaxLineBytes.
std::string KeptErrorText(const std::string& text);
// The state's pcall, xpcall and coroutine.resume in their guarded form:
// they pass a time-limit error on instead of catching it.
void InstallGuardedCalls(lua_State* L);
// Runs the closing state's finalizers under a deadline and closes it.
void CloseState(lua_State* L);

// "[id] text" into the console buffer and as "lua: %s" on the error stream.
void Log(int mod, const std::string& text, bool error);
std::string ConsoleInspect(lua_State* L, int index);

void RegisterLibrary(lua_State* L, const char* name);
void RegisterSharedLibraries(lua_State* L);
// The weapons, equipment, hunt and profile libraries (HuntLibraries.cpp,
// HuntLibrary.cpp), with the shared handle types.
void RegisterHunt(lua_State* L);
// The hunt test of the libraries of the game, the hunter and the hunt: the
// game's stage is the hunt and the hunter exists.
bool InHunt();
// The hunt test's error, "not in a hunt (test game.inHunt() first)",
// unless InHunt().
void RequireHunt(lua_State* L);
// A hunt value as a library function: argument 1 present makes the hunt
// test and stores an integer 0..max (checked whole: "<label>: N is outside
// 0..max"); then in a hunt the value is the one result, outside none.
int HuntIntValue(lua_State* L, std::int32_t* target, unsigned max, const char* label);
// The same for seconds, a finite number 0..1000000.
int HuntFloatValue(lua_State* L, float* target, const char* label);
// The weather library (WeatherLibrary.cpp).
void RegisterWeather(lua_State* L);
// The ai library (AiLibrary.cpp).
void RegisterAi(lua_State* L);
// The hud library (HudLibrary.cpp).
void RegisterHud(lua_State* L);
// Argument arg as a HUD element's name (a number in its text form): its
// index, or the error "hud: no element ..." naming the ten elements.
int CheckHudElement(lua_State* L, int arg);
// The shader library (ShaderLibrary.cpp).
void RegisterShader(lua_State* L);
// "profile.<name>: old -> new" as an ordinary log line of the running mod;
// nothing when the values are equal.
void LogProfileChange(const char* name, long long old, long long now);
// A saved count as a library function: argument 1 absent reads it; an
// integer 0..max is logged and stored; another raises "profile.<name>: N is
// outside 0..max". One result.
int ProfileIntValue(lua_State* L, std::int32_t* target, const char* name, unsigned max);
// Builds the record's environment, mod table and module cache; false when
// that failed (logged).
bool BuildModEnv(int mod);
void PushModClosure(lua_State* L, lua_CFunction fn, int mod);
int UpvalueMod(lua_State* L);
// The mod whose environment the nearest script function up the stack runs
// in (the _ENV it was made with), else CurrentMod: a finalizer runs under
// whichever mod's call started the collection, its own code is still its
// mod's.
int CallingMod(lua_State* L);
// Pushes a shallow copy of the table on the stack top.
void CopyTable(lua_State* L);
// The environment's guarded setmetatable: a __gc finalizer of a script
// runs under the time limit, in a coroutine of its own.
int GuardedSetMetatable(lua_State* L);
// The prelude's Lua text.
extern const char* const kPrelude;

bool IsRelativeName(const std::string& name);
bool ReadFile(const std::string& path, std::string& text);
// The user data folder's "moddata": the mods' saves, settings, data
// folders and the consent file (created by the writers as needed).
std::string ModDataFolder();
// The data folder, the mod's id and the suffix (".json" the save file,
// ".settings.json" the settings file); the empty id for no record.
std::string ModDataFile(int mod, const char* suffix);

void UndoScriptChanges();
void ClearConsentPrompts();
// Carries out a requested reload when no script call runs (the frame tick).
void ReloadIfRequested();

// A queued network-consent question.
struct ConsentRequest {
  int mod = -1;
  std::string text;
};
extern std::vector<ConsentRequest> consentQueue;

}  // namespace Scripts
