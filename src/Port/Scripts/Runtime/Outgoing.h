#pragma once
// The emitters' event tables: one event from the game on its way to the
// handlers. The table is made only when the event has handlers and lies
// on the stack top for the object's life; the fields are set before the
// dispatch on the fresh table (no metamethod, no error), the answers read
// raw after it. Main thread only.

#include <lua.hpp>

#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

class Outgoing {
 public:
  explicit Outgoing(EventName event) : event_(event) {
    if (!HasHandlers(event) || !lua_checkstack(state, 8)) return;
    L_ = state;
    NewEvent(L_, event);
    table_ = lua_gettop(L_);
  }
  ~Outgoing() {
    if (L_ && L_ == state) lua_settop(L_, table_ - 1);
  }
  Outgoing(const Outgoing&) = delete;
  Outgoing& operator=(const Outgoing&) = delete;

  // Nobody listens (or the runtime is stopped): nothing to send.
  explicit operator bool() const { return L_ != nullptr; }

  void Integer(const char* field, lua_Integer value) {
    lua_pushinteger(L_, value);
    lua_setfield(L_, table_, field);
  }
  void Number(const char* field, double value) {
    lua_pushnumber(L_, value);
    lua_setfield(L_, table_, field);
  }
  void Boolean(const char* field, bool value) {
    lua_pushboolean(L_, value ? 1 : 0);
    lua_setfield(L_, table_, field);
  }
  void Text(const char* field, const char* value) {
    lua_pushstring(L_, value);
    lua_setfield(L_, table_, field);
  }
  // The creature's handle; nothing for an index below 0 or an empty slot.
  void Creature(const char* field, int creature) {
    if (creature < 0) return;
    PushCreature(L_, creature);
    lua_setfield(L_, table_, field);
  }
  void Species(const char* field, int type) {
    PushTypeName(L_, type);
    lua_setfield(L_, table_, field);
  }

  // Runs the handlers; only the readers below may follow.
  void Send() { Dispatch(L_, event_); }
  bool Cancelled() { return EventCancelled(L_); }
  float Read(const char* field, float fallback) { return ReadEventNumber(field, fallback); }
  bool Read(const char* field, double& value) { return ReadEventValue(field, value); }

 private:
  EventName event_;
  lua_State* L_ = nullptr;
  int table_ = 0;
};

// The deferral depth raised for an event raised from inside one of the
// game's creature loops.
struct Deferral {
  Deferral() { AddDeferDepth(1); }
  ~Deferral() { AddDeferDepth(-1); }
  Deferral(const Deferral&) = delete;
  Deferral& operator=(const Deferral&) = delete;
};

}  // namespace Scripts
