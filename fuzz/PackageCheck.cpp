// The package check of a file the player offers: an APK, or a bundle whose
// game APK is copied out and checked.
#include <filesystem>

#include "Port/Package/Apk.h"
#include "Port/App/GameTable.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"
#include "Zip.h"

VK_FUZZ_TARGET(PackageCheck, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string package = vkfuzz::ScratchFolder() + "/offered.apk";
  const std::string temp = vkfuzz::ScratchFolder() + "/check";
  vkfuzz::WriteFile(package, data, size);
  vkfuzz::WatchInput(package);
  Port::ApkCandidate candidate = Port::CheckPackage(package, temp);
  std::error_code ignored;
  std::filesystem::remove_all(temp, ignored);
}

// A small APK of the game: its manifest and the key files that are small.
vkfuzz::Bytes SmallApk(int game) {
  const samplepack::Pack& pack = vkfuzz::SamplePack(game);
  std::vector<samplepack::ZipEntry> entries{{"AndroidManifest.xml", &pack.rootFiles.at("AndroidManifest.xml"), true}};
  const Port::GameInfo& info = Port::GetGameInfo(game);
  for (int i = 0; i < info.keyFileCount; ++i) {
    auto it = pack.assets.find(info.keyFiles[i].path);
    if (it != pack.assets.end() && it->second.size() <= 4096)
      entries.push_back({std::string("assets/") + it->first, &it->second, i % 2 == 0});
  }
  return samplepack::MakeZip(entries);
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  for (int game : {0, 1}) {
    vkfuzz::Bytes apk = SmallApk(game);
    seeds.Add(std::to_string(game) + "-apk", apk);
    const std::string inner = std::string(Port::GetGameInfo(game).packageId) + ".apk";
    seeds.Add(std::to_string(game) + "-bundle", samplepack::MakeZip({{inner, &apk, game == 1}}));
  }
}

}  // namespace
