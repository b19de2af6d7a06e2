// The entry names of a zipped mod as its unpack into the mods folder's
// store meets them: every line of the input is one entry (a line starting
// with "@" a symbolic link to ".."), and nothing may appear outside the
// zip's folder of the store, nor a link inside it.
#include <filesystem>

#include "Port/Mods/Mods.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(ModZip, 0)

namespace {

namespace fs = std::filesystem;

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const fs::path scratch = vkfuzz::ScratchFolder();
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  const fs::path store = scratch / "mods" / ".unpacked";
  const fs::path destination = store / "Pack";
  fs::create_directories(store);
  const fs::path zip = scratch / "mods" / "Pack.zip";
  vkfuzz::WriteFile(zip.string(), vkfuzz::ZipOfEntryLines(vkfuzz::View(data, size)));
  vkfuzz::WatchInput(zip.string());
  const bool unpacked = Port::UnpackModZip(zip.string(), destination.string());
  vkfuzz::ReaderReturned();
  vkfuzz::Check(unpacked, "a zip that opens is unpacked");

  // Nothing but the store's folder of the zip is written, and no link is made.
  vkfuzz::CheckSandboxHoldsOnly({scratch.string(), (scratch / "mods").string(), store.string(), destination.string(),
                                 zip.string()},
                                destination.string(), true);
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("names", "Pack/mod.json\nPack/main.lua\n../evil.txt\n/abs.txt\na\\..\\..\\b\nC:x\nPack/NUL.txt\n"
                     ".unpacked\n.unpacked/x\n@Pack/link\nPack/link/through.txt\nx\nx/y\nPack/\nsub/dot.\n");
  seeds.Add("wrapped", "Wrapped Pack/mod.json\nWrapped Pack/main.lua\n");
}

}  // namespace
