// A script message as another game's net.send made it, read back by the
// network events' emitter: what is dropped, and the topic and data handed
// to a mod's handlers of "net:" + topic and "net_message".
#include <lua.hpp>

#include <cstring>
#include <string>

#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/NetConsent.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Support/FuzzTarget.h"

// Starts a script runtime for each input, registers handlers from the console, and passes the
// bytes to ReadNetMessage. Only a message it keeps is checked against the raw bytes and dispatched
// to the handlers. Consent is held apart from the runtime, so it is forgotten before the start and
// after the stop.
VK_FUZZ_TARGET(ScriptNetMessage, 0)

namespace {

// The handlers check what they are given.
constexpr const char* kHandlers =
    "local function check(e) assert(type(e.topic) == 'string' and not e.topic:find('\\0', 1, true)) "
    "assert(e.from == 1 and e.reliable == true) "
    "assert(e.name == 'net_message' or e.name == 'net:' .. e.topic) end "
    "events.on('net_message', check) net.on('chat', check)";

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  Port::SetUserDataPath(vkfuzz::ScratchFolder() + "/user");
  Scripts::memoryLimit = 64u << 20;
  Port::LoadedMods().clear();
  Scripts::ForgetNetConsent();
  Scripts::Start();
  lua_State* L = Scripts::state;
  vkfuzz::Check(L != nullptr, "the runtime starts");
  // The console line below runs net.on for the console's mod, so consent is entered under that
  // mod's id first.
  Scripts::netConsent[Scripts::ModAt(Scripts::consoleMod).id] = true;
  Scripts::RunConsoleLine(kHandlers);

  Scripts::NetMessageView view;
  const bool kept = Scripts::ReadNetMessage(data, size, view);
  vkfuzz::Reached();
  if (kept) {
    // Byte 0 is the format, 0 or 1, byte 1 the topic's length, then come the topic and the data.
    // "chat" with "hi" takes 8 bytes, leaving 8 - 2 - 4 = 2 for the data.
    vkfuzz::Check(size >= 2 && data[0] <= 1 && view.topic.size() == data[1], "a kept message has its topic");
    vkfuzz::Check(std::memchr(view.topic.data(), 0, view.topic.size()) == nullptr, "no zero byte in a topic");
    vkfuzz::Check(view.size == size - 2 - view.topic.size(), "the data are the rest");
    const int top = lua_gettop(L);
    // The 1 and true are the sender and the reliable flag that the handlers assert.
    Scripts::DispatchNetMessage(L, 1, true, view);
    vkfuzz::Check(lua_gettop(L) == top, "the stack is as it was");
  }
  Scripts::Stop();
  Scripts::ClearConsole();
  Scripts::ForgetNetConsent();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  auto add = [&seeds](const char* name, bool json, const std::string& topic, const std::string& datum) {
    const auto bytes = Scripts::BuildNetMessage(json, topic, datum.data(), datum.size());
    seeds.Add(name, std::string(bytes.begin(), bytes.end()));
  };
  add("chat", false, "chat", "hi");
  add("number", true, "n", "5");
  add("table", true, "chat", "{\"x\":1,\"list\":[1,2,null]}");
  add("broken json", true, "chat", "{\"x\":");
  add("deep", true, "chat", std::string(300, '[') + std::string(300, ']'));
  // 255 is the longest topic whose length fits in the one length byte.
  add("long topic", false, std::string(255, 't'), "");
  // Written by hand to break one rule each: a zero inside a five-byte topic, a message without its
  // length byte, and a format above 1.
  seeds.Add("zero in topic", std::string("\0\5ch\0at", 7));
  seeds.Add("short", std::string("\0", 1));
  seeds.Add("format 2", std::string("\2\1a", 3));
}

}  // namespace
