#pragma once
// Script event handlers for the tests of the game's hooks: a Lua state of
// the test's own in the runtime's place (Scripts::state), without mods but
// with the Creature type, whose handlers are Lua functions or the test's own C++. The game's hooks
// see it as a running runtime; it closes again with the object, which
// gives back the creature slots' wishes, the script AI rows, the species
// brains, the text overrides and the hidden game-menu buttons as a stop
// does.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

namespace vktest {

class ScriptHandlers {
 public:
  ScriptHandlers();
  ~ScriptHandlers();
  ScriptHandlers(const ScriptHandlers&) = delete;
  ScriptHandlers& operator=(const ScriptHandlers&) = delete;

  // A handler in Lua: body is the body of function(e) ... end and sees the
  // state's globals. The handler's id.
  int On(const char* event, const std::string& body);
  // A handler in C++, called with the event table on the stack top.
  int On(const char* event, std::function<void(lua_State*)> handler);
  // Runs Lua code in the state's globals; its error text, or "".
  std::string Run(const std::string& code);
  // A global number of the state; 0 when it is no number.
  double Number(const char* global);
  lua_State* L() const { return L_; }

 private:
  lua_State* L_ = nullptr;
  std::vector<std::unique_ptr<std::function<void(lua_State*)>>> handlers_;
};

// The event table on the stack top: a field as a number (booleans 0 or 1,
// a Creature handle its slot, a Zone or Group object its id, else 0) or a text ("" when none), and setting cancelled or a number.
double EventField(lua_State* L, const char* field);
std::string EventText(lua_State* L, const char* field);
void CancelEvent(lua_State* L);
void SetEventField(lua_State* L, const char* field, double value);

}  // namespace vktest
