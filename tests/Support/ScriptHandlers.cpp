/*
 * Opens a bare Lua state, puts it in Scripts::state and registers handlers there for the game's
 * hooks to call. Both forms of On push a function, pass it to Scripts::AddHandler and pop it
 * again. The free functions at the end work inside a handler, on the event table at the stack top,
 * and leave the stack as they found it. As the handlers and the state pointer are globals of
 * Scripts, only one such object should live at a time.
 */
#include "Support/ScriptHandlers.h"

#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/World/ZoneLibrary.h"

namespace vktest {

namespace {

// The closure's first upvalue is the address of the C++ function. It returns no values to Lua, so
// a handler answers by changing the event table.
int CallHandler(lua_State* L) {
  auto* handler = static_cast<std::function<void(lua_State*)>*>(lua_touserdata(L, lua_upvalueindex(1)));
  (*handler)(L);
  return 0;
}

}  // namespace

ScriptHandlers::ScriptHandlers() {
  Scripts::ClearHandlers();
  L_ = luaL_newstate();
  luaL_openlibs(L_);
  Scripts::state = L_;
  Scripts::RegisterCreature(L_);
  // The zone and group objects of the events, without the libraries.
  for (const char* cache : {Scripts::kZoneCache, Scripts::kGroupCache}) {
    lua_newtable(L_);
    lua_setfield(L_, LUA_REGISTRYINDEX, cache);
  }
  // The metatables stay in the registry under their type names; each call also leaves one on the
  // stack, hence the pop of two.
  luaL_newmetatable(L_, Scripts::kZoneType);
  luaL_newmetatable(L_, Scripts::kGroupType);
  lua_pop(L_, 2);
}

ScriptHandlers::~ScriptHandlers() {
  // What a stop of the runtime gives back of the hooks' state.
  for (Scripts::CreatureSlot& slot : Scripts::creatureSlots) slot.aiOffGeneration = slot.overrideGeneration = 0;
  for (int i = 0; i < Scripts::kCreatureSlots; ++i) Scripts::CreatureAiState(i) = Scripts::CreatureAiRow{};
  Scripts::SpeciesBrains().clear();
  Scripts::textOverrides.clear();
  for (std::int32_t& hidden : Scripts::hiddenGameButtons) hidden = 0;
  // Handlers go before the state they were registered with is closed. The C++ functions in
  // handlers_ are members and die after this body, so the closures' pointers hold until lua_close
  // is done.
  Scripts::ClearHandlers();
  if (Scripts::state == L_) Scripts::state = nullptr;
  lua_close(L_);
}

int ScriptHandlers::On(const char* event, const std::string& body) {
  // The line break before "end" keeps a trailing Lua comment in body from swallowing it. Running
  // the chunk once leaves the function itself on the stack.
  const std::string chunk = "return function(e) " + body + "\nend";
  if (luaL_loadstring(L_, chunk.c_str()) != LUA_OK || lua_pcall(L_, 0, 1, 0) != LUA_OK) {
    // A body that does not compile leaves its error message here; it is dropped and -1 returned.
    lua_pop(L_, 1);
    return -1;
  }
  const int id = Scripts::AddHandler(L_, event, -1, -1, 0, false, -1);
  lua_pop(L_, 1);
  return id;
}

int ScriptHandlers::On(const char* event, std::function<void(lua_State*)> handler) {
  // Lua gets only a bare address, so each function has its own allocation, which stays put when
  // the vector grows.
  handlers_.push_back(std::make_unique<std::function<void(lua_State*)>>(std::move(handler)));
  lua_pushlightuserdata(L_, handlers_.back().get());
  lua_pushcclosure(L_, CallHandler, 1);
  const int id = Scripts::AddHandler(L_, event, -1, -1, 0, false, -1);
  lua_pop(L_, 1);
  return id;
}

std::string ScriptHandlers::Run(const std::string& code) {
  if (luaL_loadstring(L_, code.c_str()) != LUA_OK || lua_pcall(L_, 0, 0, 0) != LUA_OK) {
    // Copied before the pop, since Lua may free the string afterwards. An error that is not a
    // string has no text to give.
    std::string error = lua_type(L_, -1) == LUA_TSTRING ? lua_tostring(L_, -1) : "(error)";
    lua_pop(L_, 1);
    return error;
  }
  return "";
}

double ScriptHandlers::Number(const char* global) {
  lua_getglobal(L_, global);
  // The type is checked strictly: a global holding the string "12" gives 0.
  const double value = lua_type(L_, -1) == LUA_TNUMBER ? lua_tonumber(L_, -1) : 0;
  lua_pop(L_, 1);
  return value;
}

double EventField(lua_State* L, const char* field) {
  lua_getfield(L, -1, field);
  // A handle is userdata and gives 0 here; the checks below then replace it with its slot or id.
  // luaL_testudata returns null for another type instead of raising an error.
  double value = lua_isboolean(L, -1) ? lua_toboolean(L, -1) : lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0;
  if (const Scripts::CreatureRef* creature = Scripts::TestCreature(L, -1)) value = creature->index;
  for (const char* type : {Scripts::kZoneType, Scripts::kGroupType}) {
    if (const auto* object = static_cast<const Scripts::ObjectId*>(luaL_testudata(L, -1, type))) value = object->id;
  }
  lua_pop(L, 1);
  return value;
}

std::string EventText(lua_State* L, const char* field) {
  lua_getfield(L, -1, field);
  std::string text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  return text;
}

void CancelEvent(lua_State* L) {
  lua_pushboolean(L, 1);
  // The table is at -2 now, below the pushed value, which lua_setfield pops.
  lua_setfield(L, -2, "cancelled");
}

void SetEventField(lua_State* L, const char* field, double value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, field);
}

}  // namespace vktest
