// The run-length blocks of the map layers, read block after block through
// the file manager. The first two bytes give the destination's size, the
// rest is the file.
#include <vector>

#include "Core/FilesManager.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(RunLength, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const std::size_t room = static_cast<std::size_t>(data[0] | data[1] << 8);
  vkfuzz::ServeFiles({{"fuzz.man", vkfuzz::View(data + 2, size - 2)}});
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (!files.OpenFile(file, "fuzz.man")) return;
  std::vector<std::uint8_t> destination(room);
  for (int block = 0; block < 16; ++block) {
    bool whole = files.ReadRleFile(file, room ? destination.data() : nullptr, room);
    if (!whole && files.GetFileSize(file) <= 0) break;
  }
  files.CloseFile(file);
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  vkfuzz::Bytes decoded(300);
  for (std::size_t i = 0; i < decoded.size(); ++i) decoded[i] = static_cast<std::uint8_t>(i / 7);
  vkfuzz::Bytes block = samplepack::RunLengthBlock(decoded);
  vkfuzz::Bytes input{44, 1};  // room for 300 bytes
  input.insert(input.end(), block.begin(), block.end());
  input.insert(input.end(), block.begin(), block.end());
  seeds.Add("two-blocks", input);
}

}  // namespace
