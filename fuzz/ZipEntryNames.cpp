// The names of a package's entries as the unpack meets them: every line of
// the input is one entry (a line starting with "@" a symbolic link to
// ".."), the archive is unpacked into a folder deep in the scratch folder,
// and nothing may appear anywhere else.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "Port/Package/DataInstall.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"
#include "Zip.h"

VK_FUZZ_TARGET(ZipEntryNames, 0)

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
  const fs::path destination = scratch / "a" / "b" / "data";
  fs::create_directories(destination.parent_path());
  const std::string apk = (scratch / "entries.apk").string();
  vkfuzz::WriteFile(apk, samplepack::MakeZip(entries));
  vkfuzz::WatchInput(apk);
  Port::ExtractAssets(apk.c_str(), destination.string());

  // The sandbox holds nothing but its own folders, the archive and the
  // folders around the destination; the destination's contents are free.
  const fs::path sandbox = vkfuzz::SandboxFolder();
  const std::set<fs::path> expected{sandbox / "user", sandbox / "data", sandbox / "home", scratch, scratch / "a",
                                    scratch / "a" / "b", destination, apk};
  const std::string inside = destination.generic_string() + "/";
  for (auto it = fs::recursive_directory_iterator(sandbox, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    const fs::path& p = it->path();
    if (expected.count(p) || p.generic_string().rfind(inside, 0) == 0) continue;
    std::fprintf(stderr, "fuzz: the unpack wrote %s outside its folder\n", p.string().c_str());
    std::abort();
  }
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("names", "assets/a.txt\nassets/sub/b.tga\nassets/../escape\nassets/sub/../../up\nassets/CON.txt\n"
                     "assets/c:d\nassets/e\\f\nassets//abs\nassets/dot.\n@assets/link\nassets/link/through\n"
                     "assets/\nAndroidManifest.xml\nassets/android-licenses/x");
}

}  // namespace
