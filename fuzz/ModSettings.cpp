// A mod's settings file (moddata/<id>.settings.json), read into
// mod.settings while the mod's environment is built: whatever it holds,
// mod.setting answers values of the declared kinds within their ranges and
// choices, and the stop writes a JSON object or leaves the file as it was.
#include <lua.hpp>

#include <cstring>
#include <string>

#include "Core/JsonText.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/NetConsent.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Support/FuzzTarget.h"

// Writes a one-mod folder whose Lua script asserts on each setting it declares, places the input
// as that mod's settings file, and runs one start and stop of the script runtime. A failed assert
// in the script shows up as a mod that is not loaded, which ties the Lua checks to the C++ ones.
// The file is compared with the input twice, before the stop and after it. The clock, the memory
// limit and the mod list are shared state, set before the start and put back after the stop.
VK_FUZZ_TARGET(ModSettings, 0)

namespace {

// Eight settings are declared here, and FuzzOne checks for that same count, so the two change
// together. The default's Lua type picks the expected kind: 0 is an integer, so w must stay one
// even with bounds of 1e300, while 0.5 makes n a float. The test m == m fails for NaN alone.
constexpr const char* kMain = R"(
local b = mod.setting("b", true)
assert(type(b) == "boolean", "b")
local i = mod.setting("i", 5, {min = 0, max = 10})
assert(math.type(i) == "integer" and i >= 0 and i <= 10, "i")
local j = mod.setting("j", 7)
assert(math.type(j) == "integer", "j")
local w = mod.setting("w", 0, {min = -1e300, max = 1e300})
assert(math.type(w) == "integer", "w")
local n = mod.setting("n", 0.5, {min = -1, max = 1})
assert(math.type(n) == "float" and n >= -1 and n <= 1, "n")
local m = mod.setting("m", 2.5)
assert(type(m) == "number" and m == m and math.abs(m) <= 3.4028234663852886e38, "m")
local s = mod.setting("s", "x")
assert(type(s) == "string", "s")
local c = mod.setting("c", "a", {options = {"a", "b"}})
assert(c == "a" or c == "b", "c")
)";

std::uint64_t g_now = 0;
// Time moves only when it is read, 50 a call, and carries on from one input to the next.
std::uint64_t FuzzClock() { return g_now += 50; }

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  Scripts::SetClock(FuzzClock);
  Scripts::memoryLimit = 64u << 20;
  Scripts::ForgetNetConsent();
  const std::string folder = vkfuzz::ScratchFolder() + "/mods/Fuzzed";
  vkfuzz::WriteFile(folder + "/main.lua", reinterpret_cast<const std::uint8_t*>(kMain), std::strlen(kMain));
  // With the list emptied first, the mod pushed below has index 0, which ModAt(0) relies on.
  Port::LoadedMods().clear();
  Port::ModRecord record;
  record.folder = record.name = "Fuzzed";
  record.path = folder;
  Port::LoadedMods().push_back(record);
  const std::string file = Scripts::ModDataFolder() + "/Fuzzed.settings.json";
  vkfuzz::RemoveFile(file + ".tmp");
  vkfuzz::WriteFile(file, data, size);
  vkfuzz::WatchInput(file);
  Scripts::ClearConsole();
  Scripts::Start();
  vkfuzz::ReaderReturned();
  vkfuzz::Check(Scripts::state != nullptr, "the runtime starts");
  vkfuzz::Check(Scripts::ModAt(0).loaded, "mod.setting answers the declared kinds whatever the file holds");
  vkfuzz::Check(Scripts::ModAt(0).settings.size() == 8, "every setting is declared");
  vkfuzz::Check(vkfuzz::ReadFile(file) == vkfuzz::Bytes(data, data + size), "reading leaves the file alone");
  int damaged = 0;
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
    damaged += line.text.find("its settings file is damaged and was reset: ") != std::string::npos;
  }
  vkfuzz::Check(damaged <= 1, "a damaged file is one line");

  Scripts::Stop();
  const vkfuzz::Bytes after = vkfuzz::ReadFile(file);
  // An unchanged file passes even when it is broken JSON; only rewritten bytes have to parse, with
  // NaN and Infinity accepted as numbers.
  if (after != vkfuzz::Bytes(data, data + size)) {
    rapidjson::Document document;
    const JsonText::Outcome outcome = JsonText::Parse<rapidjson::kParseNanAndInfFlag>(
        document, reinterpret_cast<const char*>(after.data()), after.size());
    vkfuzz::Check(outcome.ok && document.IsObject(), "the stop writes a JSON object");
  }
  Scripts::SetClock(nullptr);
  Scripts::memoryLimit = Scripts::kMemoryLimit;
  Scripts::ClearConsole();
  Port::LoadedMods().clear();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("values", "{\n  \"b\": false,\n  \"i\": 7,\n  \"n\": -0.25,\n  \"s\": \"text\",\n  \"c\": \"b\"\n}");
  seeds.Add("out of range", "{\"i\": 12, \"j\": 3.7, \"w\": -3.7, \"n\": 2.5, \"c\": \"z\"}");
  // 1e39 lies above the script's limit of about 3.4e38 for m, and 1e300 does not fit a 64-bit
  // integer for j.
  seeds.Add("beyond", "{\"i\": NaN, \"j\": 1e300, \"w\": -Infinity, \"n\": Infinity, \"m\": 1e39}");
  seeds.Add("types", "{\"b\": 1, \"i\": \"5\", \"s\": 5, \"c\": true, \"m\": [1]}");
  seeds.Add("undeclared", "{\"x\": {\"y\": [1, 2, {\"z\": null}]}, \"1\": 2}");
  seeds.Add("array", "[1, 2, 3]");
  seeds.Add("string", "\"b\"");
  seeds.Add("broken", "{\"b\": tru");
  seeds.Add("empty", "");
  seeds.Add("deep", std::string(300, '[') + std::string(300, ']'));
  seeds.Add("deep object", "{\"x\": " + std::string(200, '[') + std::string(200, ']') + "}");
}

}  // namespace
