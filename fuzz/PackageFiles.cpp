// Playing straight from a package: the whole archive's bytes opened as the
// game's file manager, then files of it found, read, read as run-length
// blocks and sought in.
#include <string>
#include <vector>

#include "Core/FilesManagerAndroid.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"
#include "Zip.h"

// Writes the input to a scratch file, because the file manager opens its archive by path, and
// stops when Init refuses it. Each name that opens goes through the same reads and seeks on one
// handle before it is closed. What the reads return is not compared with anything; the seeds
// supply whole archives holding three of the names asked for.
VK_FUZZ_TARGET(PackageFiles, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string package = vkfuzz::ScratchFolder() + "/played.apk";
  vkfuzz::WriteFile(package, data, size);
  vkfuzz::WatchInput(package);
  FilesManagerAndroid files;
  if (!files.Init(package.c_str())) return;
  std::vector<std::uint8_t> buffer(4096);
  for (const char* name : {"common.tag", "fuzz.txt", "fuzz.man", "missing.bin"}) {
    FileHandler file;
    // Neither seed holds missing.bin, so a name absent from the archive is asked for as well.
    if (!files.OpenFile(file, name)) continue;
    files.ReadFile(file, buffer.data(), buffer.size());
    files.SeekFile(file, 2);
    files.ReadRleFile(file, buffer.data(), buffer.size());
    files.SeekFile(file, -1);
    files.ReadFile(file, buffer.data(), 1);
    files.CloseFile(file);
  }
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  const vkfuzz::Bytes tag{'c', 'o', 'm', 'm', 'o', 'n', '\n'};
  const vkfuzz::Bytes text{'A', ' ', '=', ' ', '1', '\n', 'B', ' ', '2', '\n'};
  const vkfuzz::Bytes runs{4, 0, 0, 0, 0x83, 7, 2, 1, 2, 0};
  // Here fuzz.man lies in a subfolder while FuzzOne asks for it by its bare name; the deflated
  // archive has it directly under assets.
  seeds.Add("stored", samplepack::MakeZip({{"assets/common.tag", &tag, false},
                                           {"assets/fuzz.txt", &text, false},
                                           {"assets/sub/fuzz.man", &runs, false}}));
  seeds.Add("deflated", samplepack::MakeZip({{"assets/common.tag", &tag, true},
                                             {"assets/fuzz.txt", &text, true},
                                             {"assets/fuzz.man", &runs, true}}));
}

}  // namespace
