// The load-order file modlist.txt, read by a scan of a small mods folder
// that holds mods of both games, and written back at the scan's end.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Port/Mods/Mods.h"
#include "Port/System/Paths.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(ModList, 0)

namespace {

constexpr const char* kModListFolders[] = {"A", "B", "c", "X", "Y"};  // X and Y are Rimefall's

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string app = vkfuzz::ScratchFolder() + "/app";
  const std::string mods = app + "/mods";
  static bool made = false;
  if (!made) {
    for (const char* folder : kModListFolders) {
      const std::string name = folder;
      const vkfuzz::Bytes script{'-', '-', '\n'};
      vkfuzz::WriteFile(mods + "/" + name + "/main.lua", script);
      if (name == "X" || name == "Y") {
        const std::string json = "{\"games\": [\"rimefall\"]}";
        vkfuzz::WriteFile(mods + "/" + name + "/mod.json", vkfuzz::Bytes(json.begin(), json.end()));
      }
    }
    made = true;
  }
  Port::SetBasePathOverride(app);
  const std::string list = mods + "/modlist.txt";
  vkfuzz::WriteFile(list, data, size);
  vkfuzz::WatchInput(list);
  Port::ScanMods();
  vkfuzz::ReaderReturned();

  // Every mod once, in one list or the other; the file written holds them all.
  std::multiset<std::string> found;
  for (const Port::ModRecord& m : Port::LoadedMods()) found.insert(m.folder);
  for (const Port::ModRecord& m : Port::OtherGameMods()) found.insert(m.folder);
  vkfuzz::Check(found == std::multiset<std::string>(std::begin(kModListFolders), std::end(kModListFolders)),
                "every mod is listed once");
  vkfuzz::Check(Port::LoadedMods().size() == 3, "the running game keeps its own mods");
  const std::vector<std::string> written = Port::ModListLines();
  vkfuzz::Check(written.size() == 5, "the file written names every mod");

  // What was written reads back as the same order and switches.
  Port::ScanMods();
  vkfuzz::Check(Port::ModListLines() == written, "the order written reads back");
  Port::SetBasePathOverride("");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("written", std::string(Port::kModListHeader) + "c\n-X\nA\nY\n-B\n");
  seeds.Add("mixed", "#x\n\n-B \r\nA\r\n  A\n-A\nGone\n\tX\nX\n");
  seeds.Add("empty", "");
}

}  // namespace
