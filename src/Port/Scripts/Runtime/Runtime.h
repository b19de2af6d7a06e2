#pragma once
// The script runtime's own state and services, shared by its files and the
// script libraries: the mods' records, the Lua state's allocator and hook,
// protected calls with the time limit, environments, the log.
// Main thread only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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
  // One of its finalizers ran out of time: the others are not run.
  bool finalizersStopped = false;
};

constexpr int kApiVersion = 4;
constexpr std::uint64_t kMemoryLimit = 1ull << 30;
constexpr int kHookInstructions = 20000;
constexpr std::uint64_t kCallLimitMs = 3000;
constexpr std::uint64_t kMainLimitMs = 10000;
constexpr std::uint64_t kGraceMs = 1000;
// How long the finalizers of a closing state may run in all.
constexpr std::uint64_t kCloseLimitMs = 1000;
// How long the finalizers that run outside any script call may run in all
// in one frame.
constexpr std::uint64_t kFinalizerBudgetMs = 250;
// The limit of every call once the program has been asked to end.
constexpr std::uint64_t kEndingLimitMs = 500;
// The bytes of a settings file, as of a save file.
constexpr std::size_t kMaxSettingsBytes = 16u << 20;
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
// What each record's code holds of memoryUsed, by record index (what runs
// outside any mod's code is not counted here).
std::uint64_t ModMemory(int mod);

// The call state of protected calls.
extern int currentMod;
extern int callDepth;
extern std::uint64_t deadline;
extern bool mainRunning;
extern std::string lastError;
// The running outermost call ran out of time: every pcall passes the
// error on and the hook raises it again until that call has ended.
extern bool overTime;
// The mod whose code was running when the time limit last struck, and how
// many times it has struck since the program started.
extern int struckMod;
extern std::uint32_t strikes;

// The clock the time limit reads, in milliseconds (SDL_GetTicks unless a
// test sets another); null restores the real one.
using Clock = std::uint64_t (*)();
void SetClock(Clock clock);
std::uint64_t Now();

// The record of the index, or the fallback record (id "scripts").
ModState& ModAt(int index);
int CurrentMod();
int FindScriptMod(const std::string& id);

// The state's allocator. Each block is charged to the mod whose code runs
// when it is made or grows (or to none outside the mods' code), and a mod
// may hold at most its share of the cap: what the others leave, and never
// more than half while another scripted mod runs.
void* Allocate(void* ud, void* block, std::size_t oldSize, std::size_t newSize);
// Whether the mod may take `bytes` more, and how many it may still take.
bool MemoryFits(int mod, std::uint64_t bytes);
std::uint64_t MemoryRoom(int mod);
// What the runtime keeps in C++ for a mod's scripts (handlers, timers,
// touch buttons, menu items, panels) counts against the same share as the
// state's own memory: ChargeMemory raises Lua's "not enough memory" error
// in the calling script when the bytes do not fit the mod's share;
// ReleaseMemory gives them back to the mod they were charged to.
void ChargeMemory(lua_State* L, std::size_t bytes, int mod);
void ReleaseMemory(std::size_t bytes, int mod);
// Memory kept outside the state for a mod that only the stop gives back
// (the pictures), counted without a check.
void AddMemory(std::uint64_t bytes, int mod);
void CountHook(lua_State* L, lua_Debug* ar);
// For library functions that work long inside C, where the hook cannot
// run: past the deadline, raises the time limit's error for the script
// that called them.
void CheckTimeLimit(lua_State* L);
// Work done inside C for the scripts, in units of about a byte scanned or
// copied: the clock is read every kWorkPerClockRead units, so that no loop
// of library calls outlives the deadline (CheckTimeLimit).
constexpr std::uint64_t kWorkPerClockRead = 1u << 20;
void CountWork(lua_State* L, std::uint64_t units);
// For the allocator: true when the limit strikes now (the allocation is
// refused, which ends the script with the limit's error). Past the first
// strike it answers false, so that the error can unwind.
bool AllocationOverdue();

// The string library's pattern functions with their work counted.
void InstallPatternFunctions(lua_State* L);
// The other library functions that can work long inside C (string.rep,
// format and byte, the table functions, utf8, os.date, tonumber) in forms
// whose work the time limit bounds.
void InstallBoundedFunctions(lua_State* L);
// Loads script text as lua_load does in text mode, reading it in pieces
// with the time limit looked at between them.
int LoadText(lua_State* L, const char* text, std::size_t size, const char* chunkName);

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

// The longest texts the scripts may have shown: a message, a toast or a
// menu text as ui.input takes a text; a label (of a button, a touch button);
// an id (of a page).
constexpr std::size_t kMaxShownTextBytes = 4096;
constexpr std::size_t kMaxLabelBytes = 256;
constexpr std::size_t kMaxIdBytes = 256;
// The length of the text held to `limit` bytes, cut before a UTF-8
// character that would not fit whole; the first cut of each mod's `what`
// has a line.
std::size_t CutText(const char* text, std::size_t size, std::size_t limit, const char* what);
// The cuts' lines are had again after a stop.
void ForgetCuts();
// Argument arg as a string (luaL_checklstring) held to `limit` bytes by
// CutText: the cut text takes the argument's place.
const char* CheckCutText(lua_State* L, int arg, std::size_t limit, const char* what, std::size_t* size = nullptr);
// Pushes a text for an error message and returns it: the bytes as they
// are, except that control bytes are escaped ("\0", "\n", "\x1f") and a
// long text is cut with "...".
const char* PushShownName(lua_State* L, const char* text, std::size_t size);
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
// The same from a stack level on (0: the running function itself).
int ModOfStack(lua_State* L, int level);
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
// Carries out a requested reload when no script call runs (the frame tick);
// one that a mod asked for (mods.reload) at most once in kReloadIntervalMs
// after the last: a request that comes sooner waits.
constexpr std::uint64_t kReloadIntervalMs = 1000;
void ReloadIfRequested();
// A new frame: the finalizers that run outside calls have their budget
// again.
void NewFinalizerBudget();

// A queued network-consent question.
struct ConsentRequest {
  int mod = -1;
  std::string text;
};
extern std::vector<ConsentRequest> consentQueue;

// The keys of mod.json the runtime takes at a start or reload.
std::span<const std::string_view> ModJsonScriptKeys();

}  // namespace Scripts
