// Every entry into script code: the current mod, a traceback on failure,
// and the time limit. The count hook stops code that runs past the
// deadline; once it has, nothing in the scripts can catch that error (the
// guarded pcall, xpcall and coroutine.resume pass it on) and the hook
// raises it again at every count until the outermost call has ended. The
// mod whose code was running when the limit struck loses its handlers,
// timers and brains; a mod that called it goes on for a grace second.
// Script finalizers run in a coroutine of their own, where the hook works
// (Lua turns hooks off while it runs a __gc metamethod itself), charged to
// the mod that set them.
#include <SDL3/SDL_timer.h>

#include <cstring>
#include <string>
#include <vector>

#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/System/System.h"

namespace Scripts {

int currentMod = -1;
int callDepth = 0;
std::uint64_t deadline = 0;
bool mainRunning = false;
std::string lastError;
bool overTime = false;
bool limitRepeats = false;
int struckMod = -1;
std::uint32_t strikes = 0;

namespace {

constexpr const char* kTooLong = "the script ran for too long (an endless loop?) and was stopped";
constexpr const char* kEnding = "the script was stopped: the program is ending";
// How long a call runs before the program's own test for a waiting request
// to end is asked, and how often after that.
constexpr std::uint64_t kEndProbeMs = 250;
constexpr const char* kNoMemory = "not enough memory";
constexpr const char* kFinalizers = "veld.finalizers";
constexpr const char* kSentinel = "veld.sentinel";

std::uint64_t RealClock() { return SDL_GetTicks(); }
Clock g_clock = RealClock;

// The strike whose culprit has been dropped already, the grace second the
// running outermost call has had, the work counted since the clock was last
// read, and when the finalizers that run outside calls in this frame must
// end (0: none has run yet).
std::uint32_t g_handledStrike = 0;
bool g_graceGiven = false;
std::uint64_t g_work = 0;
std::uint64_t g_finalizerBudgetEnd = 0;

// The program's test for a request to end among its waiting events, when
// it was last asked, and whether it has seen one; when the outermost call
// began; whether the last strike came of a request to end.
EndProbe g_endProbe = nullptr;
std::uint64_t g_lastProbe = 0;
bool g_endSeen = false;
std::uint64_t g_callStart = 0;
bool g_endingStrike = false;

bool EndKnown() { return g_endSeen || Port::System::EndRequested(); }

// A request to end: from outside the program, or (asked now and then once
// a call has run a while, since the frame loop cannot look meanwhile) a
// closed window among the program's waiting events.
bool EndAsked() {
  if (EndKnown()) return true;
  if (!g_endProbe || deadline == 0) return false;
  const std::uint64_t now = Now();
  if (now - g_callStart < kEndProbeMs || now - g_lastProbe < kEndProbeMs) return false;
  g_lastProbe = now;
  g_endSeen = g_endProbe();
  return g_endSeen;
}

// A request to end the program shortens the running call's time.
void ShortenForEnding() {
  if (deadline == 0 || !EndAsked()) return;
  const std::uint64_t latest = Now() + kEndingLimitMs;
  if (deadline > latest) deadline = latest;
}

// Past the deadline: the limit strikes, blaming the mod.
bool Overdue() {
  if (deadline == 0) return false;
  if (overTime) return true;
  ShortenForEnding();
  return Now() > deadline;
}

void Strike(int mod) {
  if (!overTime) {
    struckMod = mod;
    ++strikes;
    g_endingStrike = EndKnown();
  }
  overTime = true;
  deadline = Now() + kGraceMs;
}

const char* StrikeText() { return g_endingStrike ? kEnding : kTooLong; }

// The mod's handlers, timers and brains go, with one line, once a strike
// (not when the program is ending: its "unload" handlers still run).
void DropStruckMod() {
  if (g_handledStrike == strikes) return;
  g_handledStrike = strikes;
  if (g_endingStrike) return;
  const int mod = struckMod;
  if (mod >= 0 && mod < static_cast<int>(mods.size()) && DropModRegistrations(mod) > 0) {
    Log(mod, "it ran for too long: its event handlers, timers and brains were removed", true);
  }
}

// The message handler: the stand-alone interpreter's, a traceback after
// the text.
int MessageHandler(lua_State* L) {
  const char* text = lua_tostring(L, 1);
  if (!text) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
    text = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  luaL_traceback(L, L, text, 1);
  return 1;
}

int FinishPcall(lua_State* L, int status, lua_KContext extra) {
  if (status != LUA_OK && status != LUA_YIELD) {
    if (overTime) return lua_error(L);
    lua_pushboolean(L, 0);
    lua_pushvalue(L, -2);
    return 2;
  }
  return lua_gettop(L) - static_cast<int>(extra);
}

int GuardedPcall(lua_State* L) {
  luaL_checkany(L, 1);
  lua_pushboolean(L, 1);
  lua_insert(L, 1);
  const int status = lua_pcallk(L, lua_gettop(L) - 2, LUA_MULTRET, 0, 0, FinishPcall);
  return FinishPcall(L, status, 0);
}

// The script's message handler (upvalue 1). After the time limit it is
// not called: Lua runs a handler at the place of the error, and the
// limit's error is raised inside the hook, where hooks are off, so the
// handler could loop for ever.
int XpcallHandler(lua_State* L) {
  if (overTime) return 1;
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

int GuardedXpcall(lua_State* L) {
  const int n = lua_gettop(L);
  luaL_checktype(L, 2, LUA_TFUNCTION);
  lua_pushvalue(L, 2);
  lua_pushcclosure(L, XpcallHandler, 1);
  lua_replace(L, 2);
  lua_pushboolean(L, 1);
  lua_pushvalue(L, 1);
  lua_rotate(L, 3, 2);
  const int status = lua_pcallk(L, n - 2, LUA_MULTRET, 2, 2, FinishPcall);
  return FinishPcall(L, status, 2);
}

// coroutine.resume around the library's own (upvalue 1).
int GuardedResume(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  if (overTime && lua_toboolean(L, 1) == 0) {
    lua_settop(L, 2);
    return lua_error(L);
  }
  return lua_gettop(L);
}

// Runs the finalizer f(object) (on the stack top, f below) in a new
// coroutine, for the mod that set it: inside a call within the call's
// time, outside calls within what is left of the frame's finalizer budget.
// One that runs out of time drops its mod; the call it interrupted goes on
// (with a grace second) unless it is that mod's own. False when there was
// no time left to run it.
bool RunFinalizer(lua_State* L, int maker) {
  const bool outside = deadline == 0;
  if (outside) {
    const std::uint64_t now = Now();
    // A budget a frame; without frames, a new one a second after the last
    // (or when the clock was set back).
    if (g_finalizerBudgetEnd == 0 || now >= g_finalizerBudgetEnd + kGraceMs ||
        now + kFinalizerBudgetMs < g_finalizerBudgetEnd) {
      g_finalizerBudgetEnd = now + kFinalizerBudgetMs;
    }
    if (now >= g_finalizerBudgetEnd) {
      lua_pop(L, 2);
      return false;
    }
  } else if (overTime) {
    lua_pop(L, 2);
    return false;
  }
  lua_State* co = lua_newthread(L);
  lua_rotate(L, -3, 1);  // thread, f, object
  lua_xmove(L, co, 2);
  const std::uint64_t savedDeadline = deadline;
  const int savedMod = currentMod;
  const std::uint32_t strikesBefore = strikes;
  if (outside) deadline = g_finalizerBudgetEnd;
  currentMod = maker;
  int results = 0;
  const int status = lua_resume(co, L, 1, &results);
  currentMod = savedMod;
  const bool struck = strikes != strikesBefore;
  if (status != LUA_OK && status != LUA_YIELD) {
    const char* text = lua_type(co, -1) == LUA_TSTRING ? lua_tostring(co, -1) : "(no message)";
    Log(maker, std::string("error in a __gc finalizer: ") + KeptErrorText(text), true);
  }
  lua_pop(L, 1);
  if (struck) {
    struckMod = maker;
    DropStruckMod();
    if (maker >= 0 && maker < static_cast<int>(mods.size())) mods[maker].finalizersStopped = true;
  }
  if (outside) {
    deadline = 0;
    overTime = false;
  } else if (struck && maker != savedMod && !g_graceGiven) {
    // Another mod's finalizer spent the call's time: the call finishes
    // its work within a grace second.
    overTime = false;
    const std::uint64_t grace = Now() + kGraceMs;
    deadline = savedDeadline > grace ? savedDeadline : grace;
    g_graceGiven = true;
  }
  return true;
}

// Ties a new sentinel to the table at the index, so that the table's __gc
// runs when both have become garbage; `maker` set it.
void TieSentinel(lua_State* L, int table, int maker) {
  table = lua_absindex(L, table);
  lua_getfield(L, LUA_REGISTRYINDEX, kFinalizers);
  lua_pushvalue(L, table);
  *static_cast<int*>(lua_newuserdatauv(L, sizeof(int), 1)) = maker;
  lua_pushvalue(L, table);
  lua_setiuservalue(L, -2, 1);
  luaL_setmetatable(L, kSentinel);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// The finalizer of a sentinel: its table (user value 1) has become garbage;
// the table's current __gc runs unless another sentinel took its place.
int SentinelGc(lua_State* L) {
  if (lua_getiuservalue(L, 1, 1) != LUA_TTABLE) return 0;
  const int object = lua_gettop(L);
  if (lua_getfield(L, LUA_REGISTRYINDEX, kFinalizers) != LUA_TTABLE) return 0;
  const int finalizers = lua_gettop(L);
  lua_pushvalue(L, object);
  lua_rawget(L, finalizers);
  const bool current = lua_rawequal(L, -1, 1);
  lua_pop(L, 1);
  if (!current) return 0;
  lua_pushvalue(L, object);
  lua_pushnil(L);
  lua_rawset(L, finalizers);
  const int maker = *static_cast<const int*>(lua_touserdata(L, 1));
  if (maker >= 0 && maker < static_cast<int>(mods.size()) && mods[maker].finalizersStopped) return 0;
  if (luaL_getmetafield(L, object, "__gc") == LUA_TNIL) return 0;
  if (!lua_isfunction(L, -1)) return 0;
  lua_pushvalue(L, object);
  // No time was left for it: it runs at a later collection.
  if (!RunFinalizer(L, maker)) TieSentinel(L, object, maker);
  return 0;
}

}  // namespace

void SetClock(Clock clock) { g_clock = clock ? clock : RealClock; }
std::uint64_t Now() { return g_clock(); }

void CountHook(lua_State* L, lua_Debug*) {
  if (!Overdue()) return;
  // The running function (level 0: a hook runs inside it) tells the mod.
  Strike(overTime ? struckMod : ModOfStack(L, 0));
  luaL_where(L, 0);
  lua_pushstring(L, StrikeText());
  lua_concat(L, 2);
  lua_error(L);
}

void CheckTimeLimit(lua_State* L) {
  if (!Overdue()) return;
  Strike(overTime ? struckMod : CallingMod(L));
  luaL_error(L, "%s", StrikeText());
}

void CountWork(lua_State* L, std::uint64_t units) {
  g_work += units;
  if (g_work < kWorkPerClockRead) return;
  g_work = 0;
  CheckTimeLimit(L);
}

bool AllocationOverdue() {
  // Once the limit has struck, the unwinding (and its traceback) may
  // allocate.
  if (deadline == 0 || overTime) return false;
  ShortenForEnding();
  if (Now() <= deadline) return false;
  Strike(currentMod);
  return true;
}

void NewFinalizerBudget() { g_finalizerBudgetEnd = 0; }

void SetEndProbe(EndProbe probe) { g_endProbe = probe; }

std::string KeptErrorText(const std::string& text) {
  std::string kept;
  int lines = 0;
  std::size_t at = 0;
  while (at < text.size() && lines < kMaxErrorLines) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + at, end - at);
    at = end + 1;
    if (line.find("[C]: in ?") != std::string_view::npos) continue;
    if (!kept.empty()) kept += '\n';
    kept.append(line.data(), line.size());
    ++lines;
  }
  if (kept.size() > kMaxLineBytes) kept.resize(kMaxLineBytes);
  return kept;
}

namespace {

// The errors of calls made in every frame, by mod and line: when the last
// line came and how many repeats it has not shown yet.
struct RepeatedError {
  int mod = -1;
  std::string line;
  std::uint64_t shown = 0;  // when the line or its count was last logged
  std::uint64_t seen = 0;   // the last time it came
  int count = 0;            // repeats since shown
};
constexpr std::size_t kRepeatedErrorLimit = 32;
std::vector<RepeatedError> g_repeated;

void LogRepeats(RepeatedError& entry, std::uint64_t now) {
  if (entry.count > 0) {
    const std::size_t colon = entry.line.find(": ");
    const std::string where = entry.line.substr(0, colon == std::string::npos ? entry.line.size() : colon);
    const std::uint64_t seconds = (now - entry.shown + 500) / 1000;
    Log(entry.mod,
        where + ": the same error again " + std::to_string(entry.count) + " times in the last " +
            std::to_string(seconds) + " s",
        true);
  }
  entry.count = 0;
  entry.shown = now;
}

// Logs the line unless it repeats one of the mod's within the repeat
// interval; a repeat is counted, and the count is logged once the interval
// has passed since the last line.
void LogFrameError(int mod, const std::string& line) {
  const std::uint64_t now = Now();
  for (RepeatedError& entry : g_repeated) {
    if (entry.mod != mod || entry.line != line) continue;
    if (now - entry.seen > kRepeatReportMs) {
      // It stopped for a while: it counts as new.
      LogRepeats(entry, entry.seen);
      Log(mod, line, true);
      entry.shown = entry.seen = now;
      return;
    }
    entry.seen = now;
    ++entry.count;
    if (now - entry.shown >= kRepeatReportMs) LogRepeats(entry, now);
    return;
  }
  if (g_repeated.size() >= kRepeatedErrorLimit) {
    auto oldest = g_repeated.begin();
    for (auto it = g_repeated.begin(); it != g_repeated.end(); ++it) {
      if (it->seen < oldest->seen) oldest = it;
    }
    LogRepeats(*oldest, oldest->seen);
    g_repeated.erase(oldest);
  }
  Log(mod, line, true);
  g_repeated.push_back({mod, line, now, now, 0});
}

bool Call(lua_State* L, int nargs, int nresults, int mod, const char* what) {
  const int base = lua_gettop(L) - nargs;
  const int savedMod = currentMod;
  const std::uint32_t strikesBefore = strikes;
  currentMod = mod;
  lua_pushcfunction(L, MessageHandler);
  lua_rotate(L, base, 1);
  int status;
  const bool outermost = callDepth == 0;
  if (!outermost) {
    ++callDepth;
    status = lua_pcallk(L, nargs, nresults, base, 0, nullptr);
    --callDepth;
    currentMod = savedMod;
  } else {
    const std::uint64_t limit = EndKnown() ? kEndingLimitMs : mainRunning ? kMainLimitMs : kCallLimitMs;
    g_callStart = Now();
    deadline = g_callStart + limit;
    overTime = false;
    g_graceGiven = false;
    callDepth = 1;
    status = lua_pcallk(L, nargs, nresults, base, 0, nullptr);
    callDepth = 0;
    currentMod = savedMod;
    deadline = 0;
    overTime = false;
  }
  lua_rotate(L, base, -1);
  lua_pop(L, 1);
  const bool struck = strikes != strikesBefore;
  // The limit struck in this mod's code, called from another mod's: the
  // caller finishes its own work within a grace second.
  if (!outermost && struck && overTime && struckMod == mod && savedMod != mod && !g_graceGiven) {
    overTime = false;
    deadline = Now() + kGraceMs;
    g_graceGiven = true;
  }
  if (status == LUA_OK) {
    if (struck && outermost) DropStruckMod();
    return true;
  }

  // Only a string is read: turning another value into text could raise.
  const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
  lastError = KeptErrorText(text ? text : "(no message)");
  lua_pop(L, 1);
  if (struck && lastError.rfind(kNoMemory, 0) == 0) {
    // Refused by the allocator when the limit struck.
    lastError.replace(0, std::strlen(kNoMemory), StrikeText());
  }
  if (limitRepeats) {
    LogFrameError(mod, std::string("error in ") + what + ": " + lastError);
  } else {
    Log(mod, std::string("error in ") + what + ": " + lastError, true);
  }
  if (mod >= 0 && mod < static_cast<int>(mods.size())) ++mods[mod].errors;
  // A mod that ran out of time would cost the limit again at every event,
  // timer and brain it has: it keeps none of them.
  if (struck && (struckMod == mod || outermost)) DropStruckMod();
  return false;
}

}  // namespace

bool ProtectedCall(lua_State* L, int nargs, int nresults, int mod, const char* what) {
  return Call(L, nargs, nresults, mod, what);
}

bool FrameCall(lua_State* L, int nargs, int nresults, int mod, const char* what) {
  const bool limited = limitRepeats;
  limitRepeats = true;
  const bool ok = Call(L, nargs, nresults, mod, what);
  limitRepeats = limited;
  return ok;
}

void FlushRepeatedErrors() {
  if (g_repeated.empty()) return;
  const std::uint64_t now = Now();
  for (RepeatedError& entry : g_repeated) {
    if (entry.count > 0 && now - entry.shown >= kRepeatReportMs) LogRepeats(entry, now);
  }
}

void ForgetRepeatedErrors() {
  for (RepeatedError& entry : g_repeated) LogRepeats(entry, entry.seen);
  g_repeated.clear();
}

void InstallGuardedCalls(lua_State* L) {
  lua_pushcfunction(L, GuardedPcall);
  lua_setglobal(L, "pcall");
  lua_pushcfunction(L, GuardedXpcall);
  lua_setglobal(L, "xpcall");
  lua_pushcfunction(L, GuardedSetMetatable);
  lua_setglobal(L, "setmetatable");
  lua_getglobal(L, LUA_COLIBNAME);
  lua_getfield(L, -1, "resume");
  lua_pushcclosure(L, GuardedResume, 1);
  lua_setfield(L, -2, "resume");
  lua_pop(L, 1);

  // The sentinels by their tables (weak keys), and the sentinels' type.
  lua_newtable(L);
  lua_newtable(L);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_setfield(L, LUA_REGISTRYINDEX, kFinalizers);
  luaL_newmetatable(L, kSentinel);
  lua_pushcfunction(L, SentinelGc);
  lua_setfield(L, -2, "__gc");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_pop(L, 1);
}

// setmetatable as the base library has it, except that a metatable with a
// __gc field does not make Lua finalize the table itself: a sentinel
// userdata tied to the table (an ephemeron entry) is finalized in its
// place, and runs the table's __gc as a script call.
int GuardedSetMetatable(lua_State* L) {
  const int type = lua_type(L, 2);
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_argexpected(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table");
  if (luaL_getmetafield(L, 1, "__metatable") != LUA_TNIL) return luaL_error(L, "cannot change a protected metatable");
  lua_settop(L, 2);
  bool finalizer = false;
  if (type == LUA_TTABLE) {
    lua_pushliteral(L, "__gc");
    finalizer = lua_rawget(L, 2) != LUA_TNIL;
  }
  if (!finalizer) {
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
  }
  // 3: the __gc value. The metatable is set while the field is away.
  lua_pushliteral(L, "__gc");
  lua_pushnil(L);
  lua_rawset(L, 2);
  lua_pushvalue(L, 2);
  lua_setmetatable(L, 1);
  lua_pushliteral(L, "__gc");
  lua_pushvalue(L, 3);
  lua_rawset(L, 2);

  TieSentinel(L, 1, CallingMod(L));
  lua_settop(L, 1);
  return 1;
}

void CloseState(lua_State* L) {
  // The finalizers that run now share one deadline.
  deadline = Now() + kCloseLimitMs;
  overTime = false;
  g_graceGiven = false;
  ++callDepth;
  lua_close(L);
  --callDepth;
  deadline = 0;
  overTime = false;
}

}  // namespace Scripts
