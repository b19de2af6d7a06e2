// The names of a package's entries as the unpack meets them: every line of
// the input is one entry (a line starting with "@" a symbolic link to
// ".."), the archive is unpacked into a folder deep in the scratch folder,
// and nothing may appear anywhere else.
#include <filesystem>

#include "Port/Package/DataInstall.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(ZipEntryNames, 0)

namespace {

namespace fs = std::filesystem;

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const fs::path scratch = vkfuzz::ScratchFolder();
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  const fs::path destination = scratch / "a" / "b" / "data";
  fs::create_directories(destination.parent_path());
  const std::string apk = (scratch / "entries.apk").string();
  vkfuzz::WriteFile(apk, vkfuzz::ZipOfEntryLines(vkfuzz::View(data, size)));
  vkfuzz::WatchInput(apk);
  Port::ExtractAssets(apk.c_str(), destination.string());

  // The sandbox holds nothing but its own folders, the archive and the
  // folders around the destination; the destination's contents are free.
  vkfuzz::CheckSandboxHoldsOnly({scratch.string(), (scratch / "a").string(), (scratch / "a" / "b").string(),
                                 destination.string(), apk},
                                destination.string(), false);
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("names", "assets/a.txt\nassets/sub/b.tga\nassets/../escape\nassets/sub/../../up\nassets/CON.txt\n"
                     "assets/c:d\nassets/e\\f\nassets//abs\nassets/dot.\n@assets/link\nassets/link/through\n"
                     "assets/\nAndroidManifest.xml\nassets/android-licenses/x");
}

}  // namespace
