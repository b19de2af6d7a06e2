#pragma once
// The scripts' events and their sense of time: the handler table with its
// dispatch, the timers, the script clock and the frame tick, the time
// scale and the deferral of creature kills and removals. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <lua.hpp>

#include "Port/Scripts/Api.h"
#include "Port/Scripts/EventNames.h"

namespace Scripts {

// One registered event handler. A plain value: a dispatch copies them.
struct Handler {
  std::int32_t id;
  std::int32_t mod;
  std::int32_t ref;       // registry reference of the function
  std::int32_t priority;
  bool once;
  std::int32_t key;       // -1, or the scancode a key binding waits for
  std::int32_t failures;  // failed calls in a row
};

// Event name -> its handlers in dispatch order (higher priority first, then
// in the order registered). Names stay with an empty list.
using HandlerTable = std::map<std::string, std::vector<Handler>, std::less<>>;
extern HandlerTable handlers;
// Ids of handlers, timers and touch buttons alike; 1 at program start and
// never reset.
extern std::int32_t nextId;
// Takes the next id.
std::int32_t TakeId();

// Registers the function at the stack index (a script error when it is not
// one); the new handler's id.
int AddHandler(lua_State* L, const char* event, int index, int mod, int priority, bool once, int key);
bool RemoveHandler(int id);
bool HasHandlers(const char* event);
// Moves on whenever a handler is added or removed: the hooks that run for
// every creature keep their answers of HasHandlers until it moves.
extern std::uint32_t handlersVersion;
// Pushes {name = event}.
void NewEvent(lua_State* L, EventName event);
void Dispatch(lua_State* L, EventName event);
// The same for the handlers of the mods that `accept` takes only, for an
// event of any name (a script's own, or the game's).
void DispatchTo(lua_State* L, const char* event, bool (*accept)(int mod));
// The event table on the stack top: its "cancelled" is true. The readers
// of an answer read raw: a handler's metatable on the event table cannot
// run code in the game's own frame, outside any protected call.
bool EventCancelled(lua_State* L);
// The number in the field of the event table on the stack top when it is
// a finite one, else fallback; held to the range of a float.
float ReadEventNumber(const char* field, float fallback);
// The same read for a double: false, and value untouched, when the field
// holds no finite number.
bool ReadEventValue(const char* field, double& value);
// Raises an event that has no fields but its name.
void Emit(EventName event);
// "stage" with the names of the stages left and entered.
void EmitStage(int from, int to);
// The stage's name in "stage" events.
const char* StageName(int stage);
// Every handler forgotten (the runtime's stop; the state closes next).
void ClearHandlers();
// The mod's handlers removed, its timers cancelled and its creatures' and
// species' brains given up; how many there were.
int DropModRegistrations(int mod);

// One timer of a mod.
struct Timer {
  std::int32_t id;
  std::int32_t mod;
  std::int32_t ref;
  double due;
  double interval;  // 0 for a timer that fires once
  bool cancelled;
};
extern std::vector<Timer> timers;
// Seconds of script time since the program started.
extern double clock;
// The number of the current frame: the ticks since the program started.
extern std::uint64_t ticks;
extern float timeScale;
extern std::int32_t deferDepth;
void AddDeferDepth(int delta);
void ClearTimers();

// A kill or removal a script asked for while the game was inside one of
// its creature loops; a kill names its killer (a creature's index, -1 the
// hunter, -2 a script) and whether it counts as the hunter's trophy.
struct CreatureAction {
  std::int32_t creature;
  std::int32_t generation;
  bool remove;
  std::int32_t killer = -2;
  bool trophy = false;
};
extern std::vector<CreatureAction> creatureActions;
void RunQueuedCreatureActions();

// The tick: a waiting reload, the clock, the queued creature actions, the
// network events, the timers and the "frame" event.
void Tick(float seconds);

// The events, timer and global on functions of the shared libraries and of
// a mod's environment (the table to fill is on the stack top).
void RegisterEventFunctions(lua_State* L);
void RegisterTimerFunctions(lua_State* L);
void AddModEventFunctions(lua_State* L, int env, int mod);
void AddModTimerFunctions(lua_State* L, int env, int mod);

// Every species overlay of the scripts applied again.
void ReapplyOverlays();

}  // namespace Scripts
