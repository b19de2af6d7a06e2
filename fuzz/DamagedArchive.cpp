// Unpacking a damaged package: the whole archive's bytes unpacked into a
// folder of the scratch folder, and nothing may appear outside it.
#include <filesystem>
#include <set>
#include <string>

#include "Port/Package/DataInstall.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"
#include "Zip.h"

// Unpacks the input as an archive into out/data below the scratch folder, then lists the scratch
// folder and out to see that nothing else has appeared there. Both listings are one level deep and
// do not look inside the destination.
VK_FUZZ_TARGET(DamagedArchive, 0)

namespace {

namespace fs = std::filesystem;

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const fs::path scratch = vkfuzz::ScratchFolder();
  std::error_code ignored;
  // Clearing the whole scratch folder means that whatever the listings find comes from this run.
  fs::remove_all(scratch, ignored);
  const fs::path destination = scratch / "out" / "data";
  // Only the parent is made; the destination itself is left to the unpack.
  fs::create_directories(destination.parent_path());
  const std::string apk = (scratch / "damaged.apk").string();
  vkfuzz::WriteFile(apk, data, size);
  vkfuzz::WatchInput(apk);
  Port::ExtractAssets(apk.c_str(), destination.string());
  vkfuzz::ReaderReturned();
  for (const fs::directory_entry& entry : fs::directory_iterator(scratch, ignored)) {
    const fs::path path = entry.path();
    vkfuzz::Check(path == apk || path == destination.parent_path(), "the unpack wrote beside its destination");
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(destination.parent_path(), ignored)) {
    // Compares by leading text, so a sibling whose name starts with the destination's, such as
    // out/data.tmp, passes as well, while out/other fails.
    vkfuzz::Check(entry.path() == destination || entry.path().string().rfind(destination.string(), 0) == 0,
                  "the unpack wrote beside its destination");
  }
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  const vkfuzz::Bytes tag{'c', 'o', 'm', 'm', 'o', 'n', '\n'};
  const vkfuzz::Bytes text(300, 'x');
  // One entry lies outside assets/, the others directly in it or in a folder below.
  seeds.Add("package", samplepack::MakeZip({{"AndroidManifest.xml", &tag, false},
                                            {"assets/common.tag", &tag, true},
                                            {"assets/sub/long.txt", &text, true},
                                            {"assets/plain.txt", &text, false}}));
}

}  // namespace
