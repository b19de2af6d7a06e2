// A mod's description file, mod.json, as the mod scan reads it from the
// mod's folder.
#include <algorithm>
#include <filesystem>
#include <string>

#include "Port/Mods/Mods.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"

// Puts the input in a scratch mod folder, reads it into a fresh ModRecord and checks the rules the
// record must keep whatever the bytes were. Seeds come from the sample mods folder and from short
// texts written to be awkward.
VK_FUZZ_TARGET(ModJson, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string folder = vkfuzz::ScratchFolder() + "/Mod";
  const std::string file = folder + "/mod.json";
  vkfuzz::WriteFile(file, data, size);
  vkfuzz::WatchInput(file);
  Port::ModRecord record;
  record.folder = "Mod";
  record.path = folder;
  const std::string main = Port::ReadModJson(record);
  vkfuzz::ReaderReturned();

  // Always one known game or both, each once; a broken file keeps every default.
  vkfuzz::Check(!record.games.empty() && record.games.size() <= 2, "a mod is made for one game or both");
  for (const std::string& game : record.games) {
    vkfuzz::Check(game == "fernmoor" || game == "rimefall", "a mod's game is a known one");
    vkfuzz::Check(std::count(record.games.begin(), record.games.end(), game) == 1, "a mod names a game once");
  }
  vkfuzz::Check(record.problems.size() <= 1, "mod.json gives one problem at most");
  // The defaults are demanded only after this one problem, recognised by how its text begins. A
  // file that parses may have another problem and still set some fields.
  if (!record.problems.empty() && record.problems[0].rfind("mod.json is not valid JSON (line ", 0) == 0) {
    vkfuzz::Check(record.name == "Mod" && main == "main.lua" && record.games.size() == 1 &&
                      record.version.empty() && record.author.empty() && record.description.empty(),
                  "an unreadable mod.json leaves the defaults");
  }
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  // The sample mods folder's descriptions.
  const std::string folder = vkfuzz::ScratchFolder() + "/seed-mods";
  std::string error;
  // The folder is written only to read the descriptions back, and is removed below. Passing an
  // error_code there keeps a failed removal from throwing.
  if (samplepack::WriteModsFolder(folder, &error)) {
    for (const char* mod : {"Green Fern", "Frost Only", "Missing Script"}) {
      seeds.Add(mod, vkfuzz::ReadFile(folder + "/" + mod + "/mod.json"));
    }
    seeds.Add("Packing Mistakes", vkfuzz::ReadFile(folder + "/Packing Mistakes/Mod.json.txt"));
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  // Mixes a game repeated in other letter case, a number, a trailing comma and an escaped null
  // character inside the name.
  seeds.Add("games", "{\"games\": [\"fernmoor\", \"FERNMOOR\", 3, \"fc\", \"Rimefall\",], \"name\": \"a\\u0000b\"}");
  seeds.Add("broken", "{\n  \"name\": ,\n}");
  // A UTF-8 byte order mark before an empty object.
  seeds.Add("bom", "\xEF\xBB\xBF{}");
  seeds.Add("deep", std::string(300, '[') + std::string(300, ']'));
}

}  // namespace
