// Event handlers and their dispatch. A dispatch walks a copy of the event's
// list and finds each handler again by id before and after its call, so a
// handler may add, remove or raise events while it runs. The copy lives in
// Lua memory: a Lua error (they unwind with longjmp) cannot leak it.
#include "Port/Scripts/Runtime/Events.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Port/Data/Numbers.h"
#include "Port/Scripts/Runtime/Outgoing.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

// Keeps the script handlers by event name and calls them with one event table they all share, so a
// field written by one is seen by the next and by whoever raised the event. AddHandler charges the
// mod's memory and stores the function in the Lua registry; RemoveHandler and DropModRegistrations
// undo both for the handler. DispatchTo expects the event table on the stack top and leaves it
// there, where EventCancelled and ReadEventValue then read the answer. Additions and removals move
// handlersVersion, by which the creature hooks know that their remembered answers are stale.
HandlerTable handlers;
std::int32_t nextId = 1;
std::uint32_t handlersVersion = 0;

namespace {

// What a name's entry in the table costs against the memory limit, beside
// its name.
constexpr std::size_t kNameEntryBytes = 96;

std::vector<Handler>* Find(std::string_view event) {
  const auto it = handlers.find(event);
  return it == handlers.end() ? nullptr : &it->second;
}

// The pointer holds only until the list changes, as an insert or erase moves the handlers in the
// vector.
Handler* FindById(std::string_view event, int id) {
  std::vector<Handler>* list = Find(event);
  if (!list) return nullptr;
  for (Handler& handler : *list) {
    if (handler.id == id) return &handler;
  }
  return nullptr;
}

int EventsOn(lua_State* L, bool once) {
  const char* event = luaL_checkstring(L, 1);
  const lua_Integer priority = luaL_optinteger(L, 3, 0);
  // The mod comes from the closure's upvalue, not from an argument, and key -1 makes this a plain
  // handler rather than a key binding.
  const int id = AddHandler(L, event, 2, UpvalueMod(L), static_cast<std::int32_t>(priority), once, -1);
  lua_pushinteger(L, id);
  return 1;
}

int On(lua_State* L) { return EventsOn(L, false); }
int Once(lua_State* L) { return EventsOn(L, true); }

int Off(lua_State* L) {
  const lua_Integer id = luaL_checkinteger(L, 1);
  lua_pushboolean(L, RemoveHandler(static_cast<int>(id)));
  return 1;
}

int EmitFromScript(lua_State* L) {
  const char* event = luaL_checkstring(L, 1);
  // Whatever is not a table is replaced by a new one, and further arguments are cut off, so the
  // event table ends up at index 2 and on top for DispatchTo.
  if (lua_type(L, 2) != LUA_TTABLE) {
    lua_settop(L, 1);
    lua_newtable(L);
  } else {
    lua_settop(L, 2);
  }
  if (lua_getfield(L, 2, "name") == LUA_TNIL) {
    lua_pushvalue(L, 1);
    lua_setfield(L, 2, "name");
  }
  lua_pop(L, 1);
  DispatchTo(L, event, nullptr);
  // Returns the event table itself, so the script can read "cancelled" and other fields the
  // handlers set.
  return 1;
}

int Has(lua_State* L) {
  lua_pushboolean(L, HasHandlers(luaL_checkstring(L, 1)));
  return 1;
}

}  // namespace

std::int32_t TakeId() { return nextId++; }

int AddHandler(lua_State* L, const char* event, int index, int mod, int priority, bool once, int key) {
  luaL_checktype(L, index, LUA_TFUNCTION);
  const std::string_view name(event);
  const bool newName = Find(name) == nullptr;
  // A new name is charged once, since it stays in the table after its last handler is gone: one of
  // 10 bytes adds 96 + 10.
  ChargeMemory(L, sizeof(Handler) + (newName ? kNameEntryBytes + name.size() : 0), mod);
  lua_pushvalue(L, index);
  const Handler handler{TakeId(), mod, 0, priority, once, key, 0};
  // luaL_ref can raise a memory error, so it runs before the table is touched; otherwise an entry
  // could remain without its function.
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  std::vector<Handler>& list = handlers[std::string(name)];
  // Before the first of a lower priority: the list is in descending order.
  const auto at = std::upper_bound(list.begin(), list.end(), priority,
                                   [](int p, const Handler& h) { return p > h.priority; });
  // With priorities 10, 5, 5, 0 in the list, a new 5 goes in front of the 0, behind the older
  // fives.
  Handler& added = *list.insert(at, handler);
  added.ref = ref;
  ++handlersVersion;
  return added.id;
}

bool RemoveHandler(int id) {
  for (auto& [name, list] : handlers) {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->id != id) continue;
      if (state) luaL_unref(state, LUA_REGISTRYINDEX, it->ref);
      // Only the handler's own share is given back; the name and its charge remain.
      ReleaseMemory(sizeof(Handler), it->mod);
      list.erase(it);
      ++handlersVersion;
      // Must return here: the erase has invalidated the iterator.
      return true;
    }
  }
  return false;
}

bool HasHandlers(const char* event) {
  if (!state) return false;
  const std::vector<Handler>* list = Find(event);
  return list && !list->empty();
}

void NewEvent(lua_State* L, EventName event) {
  lua_createtable(L, 0, 0);
  lua_pushstring(L, event);
  lua_setfield(L, -2, "name");
}

void Dispatch(lua_State* L, EventName event) { DispatchTo(L, event, nullptr); }

void DispatchTo(lua_State* L, const char* event, bool (*accept)(int mod)) {
  const std::string_view name(event);
  const std::vector<Handler>* live = Find(name);
  if (!live || live->empty()) return;
  const int table = lua_gettop(L);
  if (!lua_checkstack(L, 8)) return;
  const int count = static_cast<int>(live->size());
  // The userdata stays on the stack during the loop, which keeps the collector off it. Its count
  // is fixed here, so a handler added during this dispatch first runs at the next one.
  auto* copy = static_cast<Handler*>(lua_newuserdatauv(L, sizeof(Handler) * static_cast<std::size_t>(count), 0));
  std::copy(live->begin(), live->end(), copy);

  int scancode = -1;
  bool down = false;
  // Read once, before the loop, so a handler that rewrites these fields cannot change which
  // bindings fire. For other events scancode stays -1, which no binding matches.
  if (name == "key") {
    lua_pushliteral(L, "scancode");
    lua_rawget(L, table);
    scancode = static_cast<int>(lua_tointegerx(L, -1, nullptr));
    lua_pop(L, 1);
    lua_pushliteral(L, "down");
    lua_rawget(L, table);
    down = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
  }

  for (int i = 0; i < count; ++i) {
    const Handler record = copy[i];
    const Handler* now = FindById(name, record.id);
    if (!now) continue;
    if (accept && !accept(now->mod)) continue;
    const bool binding = now->key >= 0;
    if (binding && (scancode != now->key || !down)) continue;
    lua_rawgeti(L, LUA_REGISTRYINDEX, now->ref);
    lua_pushvalue(L, table);
    const bool ok = ProtectedCall(L, 1, binding ? 1 : 0, record.mod, event);
    if (ok && binding) {
      // A binding swallows its key unless it returns exactly false: true, nil or no result set
      // "cancelled". The loop still goes on to the remaining handlers.
      const bool passes = lua_type(L, -1) == LUA_TBOOLEAN && !lua_toboolean(L, -1);
      lua_pop(L, 1);
      if (!passes) {
        lua_pushliteral(L, "cancelled");
        lua_pushboolean(L, 1);
        lua_rawset(L, table);
      }
    }
    // The call may have removed this handler or moved the list, so the earlier pointer must not be
    // used again.
    Handler* after = FindById(name, record.id);
    if (!after) continue;
    if (ok) {
      after->failures = 0;
      if (record.once) RemoveHandler(record.id);
      continue;
    }
    // Counts failures in a row only: after 19 of them, one success starts again from 0. A once
    // handler goes after its first call even if that failed.
    ++after->failures;
    if (record.once) {
      RemoveHandler(record.id);
    } else if (after->failures >= 20) {
      Log(record.mod, "its \"" + std::string(name) + "\" handler failed 20 times in a row and was removed", true);
      RemoveHandler(record.id);
    }
  }
  lua_settop(L, table);
}

bool EventCancelled(lua_State* L) {
  lua_pushliteral(L, "cancelled");
  lua_rawget(L, -2);
  const bool cancelled = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return cancelled;
}

bool ReadEventValue(const char* field, double& value) {
  lua_State* L = state;
  if (!L) return false;
  lua_pushstring(L, field);
  lua_rawget(L, -2);
  // The type is checked first because lua_tonumber would also accept a string such as "5".
  const bool number = lua_type(L, -1) == LUA_TNUMBER;
  const double read = number ? static_cast<double>(lua_tonumber(L, -1)) : 0;
  lua_pop(L, 1);
  // NaN, the infinities and what a float cannot hold are no answer: 0/0
  // must not reach a health, nor 1e39 a damage.
  if (!number || !Data::FitsFloat(read)) return false;
  value = read;
  return true;
}

float ReadEventNumber(const char* field, float fallback) {
  double value = 0;
  if (!ReadEventValue(field, value)) return fallback;
  // Clamped before the cast, as converting a double beyond the range of float is undefined.
  return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

void Emit(EventName event) {
  // The generations move before any handler runs, and also when the event has none, so the last
  // hunt's creature overrides no longer count.
  if (std::strcmp(event, "new_hunt") == 0) NewCreatureGeneration();
  if (Outgoing outgoing(event); outgoing) outgoing.Send();
}

const char* StageName(int stage) {
  static const char* const kNames[] = {"menu_main", "menu_hunt",    "menu_options", "menu_more",
                                       "menu_help", "menu_about",   "menu_shop",    "loading",
                                       "hunt",      "menu_privacy", "privacy_terms", "privacy_policy"};
  // The stage number is the index, so the order of the names matters: 8 gives "hunt", while -1 and
  // 12 give "none".
  return stage >= 0 && stage < static_cast<int>(std::size(kNames)) ? kNames[stage] : "none";
}

void EmitStage(int from, int to) {
  Outgoing event("stage");
  if (!event) return;
  event.Text("from", StageName(from));
  event.Text("to", StageName(to));
  event.Send();
}

void ClearHandlers() {
  // Neither registry references nor charged memory are given back here, so this suits only a state
  // about to close.
  handlers.clear();
  ++handlersVersion;
}

int DropModRegistrations(int mod) {
  int dropped = 0;
  for (auto& [name, list] : handlers) {
    for (auto it = list.begin(); it != list.end();) {
      if (it->mod != mod) {
        ++it;
        continue;
      }
      if (state) luaL_unref(state, LUA_REGISTRYINDEX, it->ref);
      it = list.erase(it);
      ReleaseMemory(sizeof(Handler), mod);
      ++handlersVersion;
      ++dropped;
    }
  }
  for (Timer& timer : timers) {
    // Timers are marked and stay in the vector; one already cancelled is not counted again.
    if (timer.mod == mod && !timer.cancelled) {
      timer.cancelled = true;
      ++dropped;
    }
  }
  auto drop = [mod, &dropped](Brain& brain) {
    if (brain.kind == kBrainNone || brain.mod != mod) return false;
    if (state && brain.ref >= 0) luaL_unref(state, LUA_REGISTRYINDEX, brain.ref);
    brain = Brain{};
    ++dropped;
    return true;
  };
  // The creature rows stay and only their brains are reset, while emptied species entries are
  // erased below: RunBrain takes its quick path only when that map is empty.
  for (CreatureAiRow& row : creatureAiRows) drop(row.brain);
  std::map<std::int32_t, Brain>& species = SpeciesBrains();
  for (auto it = species.begin(); it != species.end();) {
    it = drop(it->second) ? species.erase(it) : std::next(it);
  }
  return dropped;
}

void RegisterEventFunctions(lua_State* L) {
  // These carry no mod, so one set serves all; on and once need a closure for each mod.
  static const luaL_Reg kShared[] = {{"off", Off}, {"emit", EmitFromScript}, {"has", Has}, {nullptr, nullptr}};
  luaL_setfuncs(L, kShared, 0);
}

// env must be an absolute index, as it is used again after further pushes.
void AddModEventFunctions(lua_State* L, int env, int mod) {
  if (lua_getfield(L, env, "events") == LUA_TTABLE) {
    PushModClosure(L, On, mod);
    // The copy lets one closure serve both as events.on and as the environment's own on.
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "on");
    lua_setfield(L, env, "on");
    PushModClosure(L, Once, mod);
    lua_setfield(L, -2, "once");
  }
  lua_pop(L, 1);
  AddModTimerFunctions(L, env, mod);
}

}  // namespace Scripts
