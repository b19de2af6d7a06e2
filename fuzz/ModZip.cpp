// The entry names of a zipped mod as its unpack into the mods folder's
// store meets them: every line of the input is one entry (a line starting
// with "@" a symbolic link to ".."), and nothing may appear outside the
// zip's folder of the store, nor a link inside it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "Port/Mods/Mods.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"
#include "Zip.h"

VK_FUZZ_TARGET(ModZip, 0)

namespace {

namespace fs = std::filesystem;

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const vkfuzz::Bytes kContents{'x'};
  static const vkfuzz::Bytes kLinkTarget{'.', '.'};
  std::vector<std::string> names;
  std::string_view text = vkfuzz::View(data, size);
  while (!text.empty() && names.size() < 64) {
    std::size_t end = text.find('\n');
    names.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  std::vector<samplepack::ZipEntry> entries;
  for (const std::string& name : names) {
    if (!name.empty() && name[0] == '@') entries.push_back({name.substr(1), &kLinkTarget, false, 0120777});
    else entries.push_back({name, &kContents, false});
  }

  const fs::path scratch = vkfuzz::ScratchFolder();
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  const fs::path store = scratch / "mods" / ".unpacked";
  const fs::path destination = store / "Pack";
  fs::create_directories(store);
  const fs::path zip = scratch / "mods" / "Pack.zip";
  vkfuzz::WriteFile(zip.string(), samplepack::MakeZip(entries));
  vkfuzz::WatchInput(zip.string());
  const bool unpacked = Port::UnpackModZip(zip.string(), destination.string());
  vkfuzz::ReaderReturned();
  vkfuzz::Check(unpacked, "a zip that opens is unpacked");

  const fs::path sandbox = vkfuzz::SandboxFolder();
  const std::set<fs::path> expected{sandbox / "user", sandbox / "data", sandbox / "home", scratch,
                                    scratch / "mods", store, destination, zip};
  const std::string inside = destination.generic_string() + "/";
  for (auto it = fs::recursive_directory_iterator(sandbox, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    const fs::path& p = it->path();
    if (it->is_symlink(ignored)) {
      std::fprintf(stderr, "fuzz: the unpack made the link %s\n", p.string().c_str());
      std::abort();
    }
    if (expected.count(p) || p.generic_string().rfind(inside, 0) == 0) continue;
    std::fprintf(stderr, "fuzz: the unpack wrote %s outside its folder\n", p.string().c_str());
    std::abort();
  }
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("names", "Pack/mod.json\nPack/main.lua\n../evil.txt\n/abs.txt\na\\..\\..\\b\nC:x\nPack/NUL.txt\n"
                     ".unpacked\n.unpacked/x\n@Pack/link\nPack/link/through.txt\nx\nx/y\nPack/\nsub/dot.\n");
  seeds.Add("wrapped", "Wrapped Pack/mod.json\nWrapped Pack/main.lua\n");
}

}  // namespace
