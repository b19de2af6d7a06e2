// A line typed into the script console, and the same text as a mod's main
// script: compiled as text only and run in the sandbox under the time
// limit and the memory cap, whatever it does.
#include <lua.hpp>

#include <string>

#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/System/Paths.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(ScriptConsole, 0)

namespace {

// Every read of the clock is 50 ms later: an endless loop ends quickly.
std::uint64_t g_now = 0;
std::uint64_t FuzzClock() { return g_now += 50; }

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  Port::SetUserDataPath(vkfuzz::ScratchFolder() + "/user");
  Scripts::SetClock(FuzzClock);
  Scripts::memoryLimit = 64u << 20;
  const std::string folder = vkfuzz::ScratchFolder() + "/mods/Fuzzed";
  const std::string main = folder + "/main.lua";
  vkfuzz::WriteFile(main, data, size);
  vkfuzz::WatchInput(main);
  Port::LoadedMods().clear();
  Port::ModRecord record;
  record.folder = record.name = "Fuzzed";
  record.path = folder;
  Port::LoadedMods().push_back(record);
  Scripts::Start();
  vkfuzz::ReaderReturned();
  vkfuzz::Check(Scripts::state != nullptr, "the runtime starts");
  vkfuzz::Check(Scripts::ModAt(0).id == "Fuzzed" && Scripts::ModAt(0).scripted, "the fuzzed mod has its script");

  // The same bytes as one console line.
  const std::string line(reinterpret_cast<const char*>(data), size);
  Scripts::RunConsoleLine(line);
  vkfuzz::Reached("the console");
  vkfuzz::Check(Scripts::callDepth == 0 && Scripts::deadline == 0 && Scripts::CurrentMod() == -1,
                "a console line leaves no call behind");
  vkfuzz::Check(lua_gettop(Scripts::state) == 0, "a console line leaves the stack as it was");
  for (const Scripts::ConsoleLine& shown : Scripts::ConsoleLines()) {
    vkfuzz::Check(shown.text.size() <= Scripts::kMaxLineBytes + 64, "console lines are cut");
  }
  vkfuzz::Check(Scripts::RunConsoleLine("1 + 2") == "3", "the state stays usable");
  Scripts::Stop();
  Scripts::ClearConsole();
  Port::LoadedMods().clear();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("sum", "1 + 2");
  seeds.Add("print", "print('a', nil, true, {1, x = 2})");
  seeds.Add("loop", "while true do pcall(function() while true do end end) end");
  seeds.Add("bomb", "local t = {} for i = 1, 2^40 do t[i] = string.rep('x', i) end");
  seeds.Add("escape", "return getmetatable(''), io, os.exit, debug.getinfo, load(string.dump or '')");
  seeds.Add("finalizer", "setmetatable({}, {__gc = function() while true do end end}) collectgarbage()");
  seeds.Add("prelude", "return inspect({('a,,b'):split(), math.yaw(0, 0, 1, 1), class()})");
  seeds.Add("patterns", "return ('a=1, b=2'):gsub('(%w+)=(%w+)', '%2=%1'), ('f(a(b))'):match('%b()'), "
                        "('THE fox'):find('%f[%a]%a+'), ('x'):find('[%a-')");
  seeds.Add("backtracking", "return string.rep('a', 5000):find('.-.-.-.-b')");
  seeds.Add("syntax", "x = = 1");
  seeds.Add("binary", std::string("\x1bLua\x54\x00", 6));
}

}  // namespace
