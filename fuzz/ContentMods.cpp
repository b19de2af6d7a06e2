// A mod's content folder as the content rules load it: the input is the
// folder's files, each after a line "@@ PATH" (PATH below the content
// folder, "fernmoor/..." for the per-game ones), read through the mod list
// and a reset; the registry still holds together afterwards.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Port/Content/Content.h"
#include "Port/Mods/Mods.h"
#include "SamplePack.h"
#include "Support/ContentFuzz.h"
#include "Support/FuzzTarget.h"

// Turns one input into a whole content folder on disk, registers that folder as the single loaded
// mod and resets the content rules so that they read it. SplitFiles cuts the input into paths and
// texts, and FuzzOne writes them below content/ in the scratch folder. The mod list is shared
// state: it has to be set before the reset and is emptied again at the end.
VK_FUZZ_TARGET(ContentMods, 0)

namespace {

struct ModFile {
  std::string path;
  std::string text;
};

// The files of the input; a path that would leave the folder is dropped.
std::vector<ModFile> SplitFiles(const std::string &input) {
  std::vector<ModFile> files;
  std::size_t at = 0;
  // Anything before the first marker is skipped. In "@@ a\nxy\n@@ b" the path line ends at 4 and
  // the next marker's line break is at 7, so the text is the 2 characters from 5, "xy", and the
  // search goes on at 8.
  while ((at = input.find("@@ ", at)) != std::string::npos) {
    const std::size_t end = input.find('\n', at);
    const std::string path = input.substr(at + 3, end == std::string::npos ? std::string::npos : end - at - 3);
    const std::size_t next = end == std::string::npos ? std::string::npos : input.find("\n@@ ", end);
    const std::string text =
        end == std::string::npos
            ? ""
            : input.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
    at = next == std::string::npos ? input.size() : next + 1;
    // The path is joined to a real folder and written, so absolute paths, parent steps, drive
    // letters, backslashes and embedded zeros are dropped. The position has already moved on, so
    // skipping one cannot repeat it.
    if (path.empty() || path.size() > 120 || path[0] == '/' || path.find("..") != std::string::npos ||
        path.find('\\') != std::string::npos || path.find(':') != std::string::npos ||
        path.find('\0') != std::string::npos) {
      continue;
    }
    files.push_back({path, text});
    // Only kept files count towards the limit of 32.
    if (files.size() == 32) break;
  }
  return files;
}

void FuzzOne(const std::uint8_t *data, std::size_t size) {
  vkfuzz::StartContent();
  const std::string folder = vkfuzz::ScratchFolder() + "/mods/Fuzz";
  std::error_code ignored;
  // Files of the previous input would otherwise be loaded together with these.
  std::filesystem::remove_all(folder, ignored);
  for (const ModFile &file : SplitFiles(std::string(reinterpret_cast<const char *>(data), size))) {
    const std::string path = folder + "/content/" + file.path;
    // A file that cannot be written is left out, and the others are still loaded.
    if (!vkfuzz::WriteFile(path, reinterpret_cast<const std::uint8_t *>(file.text.data()), file.text.size())) continue;
    vkfuzz::WatchInput(path);
  }
  Port::ModRecord mod;
  mod.folder = "Fuzz";
  mod.path = folder;
  Port::LoadedMods() = {mod};
  Content::Reset();
  vkfuzz::ReaderReturned();
  vkfuzz::CheckContentRegistry();
  vkfuzz::UseAcceptedContent();
  Content::DumpListing();
  Port::LoadedMods().clear();
}

void FuzzSeeds(vkfuzz::Seeds &seeds) {
  std::string all;
  for (const auto &[path, text] : samplepack::ContentModFiles()) {
    // Cuts the 8 characters of "content/", which FuzzOne puts in front again.
    if (path.rfind("content/", 0) == 0) all += "@@ " + path.substr(8) + "\n" + text + "\n";
  }
  seeds.Add("sample mod", all);
  // Covers the same path in the shared and the per-game folder, broken JSON, names differing in
  // case, a file that is not .json and one a folder deeper.
  seeds.Add("merge",
            "@@ species/x.json\n{\"id\": \"raptor2\", \"copy\": \"raptor\", "
            "\"order\": 10}\n"
            "@@ fernmoor/species/x.json\n{\"order\": 20, \"calls\": [\"../../x\"]}\n"
            "@@ species/y.json\n{ broken\n@@ fernmoor/species/y.json\n[{\"id\": "
            "\"y\", \"file\": \"y\"}, {}]\n"
            "@@ weapons/B.json\n{\"id\": \"pistol\", \"price\": -1}\n@@ "
            "weapons/a.json\n{\"id\": \"rifle\"}\n"
            "@@ species/notes.txt\n{}\n@@ species/deeper/z.json\n{\"id\": \"z\", "
            "\"file\": \"z\"}\n"
            "@@ rules.json\n{\"score\": {\"multiplier\": 2}}\n@@ "
            "equipment/e.json\n{\"id\": \"e\"}\n");
}

}  // namespace
