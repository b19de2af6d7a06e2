// JSON text as the scripts read it: a mod's save, data and settings files
// and the data of network messages, through Scripts::PushJson and through
// json.decode, whose value json.encode then writes back.
#include <lua.hpp>

#include <string>

#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Json.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/System/Paths.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(ScriptJson, 0)

namespace {

struct Input {
  const std::string* text;
  std::string* error;
  bool pushed = false;
  int added = 0;  // values left on the stack by PushJson
};

// Under a protected call, so that the conversion's script errors are caught
// outside the frames that hold the texts.
int PushInput(lua_State* L) {
  auto* input = static_cast<Input*>(lua_touserdata(L, 1));
  const int top = lua_gettop(L);
  input->pushed = Scripts::PushJson(L, *input->text, *input->error);
  input->added = lua_gettop(L) - top;
  return 0;
}

// json.decode(text), then json.encode of what it gave, compact and
// indented, and json.decode of that text again.
constexpr const char* kRoundTrip = R"(
local text = ...
local value, message = json.decode(text)
if value == nil and message ~= nil then
  assert(message:find("^invalid JSON at character %d+$"), message)
  return "invalid"
end
for _, pretty in ipairs({false, true}) do
  local ok, written = pcall(json.encode, value, pretty)
  if ok then
    assert(type(written) == "string")
    assert(select("#", json.decode(written)) == 1, "json.decode takes json.encode's text")
  else
    assert(written:find("^json: "), written)
  end
end
return "decoded"
)";

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  Port::SetUserDataPath(vkfuzz::ScratchFolder() + "/user");
  Scripts::memoryLimit = 64u << 20;
  Port::LoadedMods().clear();
  Scripts::Start();
  lua_State* L = Scripts::state;
  vkfuzz::Check(L != nullptr, "the runtime starts");
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;

  Input input{&text, &error};
  lua_pushcfunction(L, PushInput);
  lua_pushlightuserdata(L, &input);
  const int status = lua_pcall(L, 1, 0, 0);
  vkfuzz::Reached();
  if (status != LUA_OK) {
    const char* message = lua_tostring(L, -1);
    vkfuzz::Check(message != nullptr, "a failed conversion gives its message");
    lua_pop(L, 1);
  } else if (input.pushed) {
    vkfuzz::Check(input.added == 1 && error.empty(), "read JSON is one value");
  } else {
    vkfuzz::Check(input.added == 0 && error.rfind(Scripts::kInvalidJson, 0) == 0,
                  "text that is not JSON pushes nothing and says where it stopped");
  }
  vkfuzz::Check(lua_gettop(L) == 0, "the stack is as it was");

  // The same bytes through the json library in the console's environment.
  const int top = lua_gettop(L);
  if (luaL_loadbufferx(L, kRoundTrip, std::char_traits<char>::length(kRoundTrip), "=roundtrip", "t") == LUA_OK) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
    lua_setupvalue(L, -2, 1);
    lua_pushlstring(L, text.data(), text.size());
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
      const char* message = lua_tostring(L, -1);
      // Only memory may run out; every other outcome is an answer.
      vkfuzz::Check(message && std::string(message).find("not enough memory") != std::string::npos,
                    "json.decode and json.encode keep to their answers");
    }
  }
  lua_settop(L, top);
  Scripts::Stop();
  Scripts::ClearConsole();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("object", "{\"name\": \"Fern\", \"level\": 3, \"scores\": [1, 2.5, -0.0, null], \"ok\": true}");
  seeds.Add("settings", "{\n  \"volume\": 0.8, // a comment\n  \"keys\": {\"jump\": \"space\",},\n}");
  seeds.Add("bom", "\xEF\xBB\xBF[1, 2]");
  seeds.Add("numbers", "[9223372036854775807, 9223372036854775808, -9223372036854775808, 1e21, 1e-7, NaN, "
                       "-Infinity, 18446744073709551616]");
  seeds.Add("strings", "[\"\\ud83d\\ude00\", \"\\uD83D\", \"a\\u0000b\", \"\xFF\", \"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]");
  seeds.Add("zero", std::string("{\"a\": 1}\0tail", 13));
  seeds.Add("broken", "{\"a\": [1, 2}");
  seeds.Add("deep", std::string(300, '[') + std::string(300, ']'));
  seeds.Add("deep enough", std::string(256, '[') + std::string(256, ']'));
  seeds.Add("writer's bound", std::string(70, '[') + std::string(70, ']'));
}

}  // namespace
