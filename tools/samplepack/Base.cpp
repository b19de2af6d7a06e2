// Tag files, the key files of the game table and the padding that brings a
// package up to the game's file count.
#include <zlib.h>

#include <cstdio>

#include "Port/App/GameTable.h"
#include "SamplePack.h"

namespace samplepack {

void AddTags(Pack& pack) {
  const Port::GameInfo& info = Port::GetGameInfo(pack.game);
  std::string tag = info.tagFileName;
  std::string androidTag = tag.substr(0, tag.size() - 4) + "_android.tag";
  pack.Add("common.tag", "common\n");
  pack.Add("common_android.tag", "common_android\n");
  pack.Add(tag, std::string(info.id) + "\n");
  pack.Add(androidTag, std::string(info.id) + "_android\n");
}

void AddKeyFiles(Pack& pack) {
  // Minimal content for now; each file's real writer replaces it.
  const Port::GameInfo& info = Port::GetGameInfo(pack.game);
  for (int i = 0; i < info.keyFileCount; ++i) {
    const char* path = info.keyFiles[i].path;
    if (!pack.assets.count(path)) pack.Add(path, std::string("sample ") + path + "\n");
  }
}

std::vector<KeyFileCrc> KeyFileCrcs(const Pack& pack) {
  const Port::GameInfo& info = Port::GetGameInfo(pack.game);
  std::vector<KeyFileCrc> crcs;
  for (int i = 0; i < info.keyFileCount; ++i) {
    const char* path = info.keyFiles[i].path;
    auto it = pack.assets.find(path);
    if (it == pack.assets.end()) continue;
    const Bytes& data = it->second;
    crcs.push_back({path, static_cast<std::uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())))});
  }
  return crcs;
}

void AddPadding(Pack& pack) {
  const Port::GameInfo& info = Port::GetGameInfo(pack.game);
  int missing = info.expectedFileCount - static_cast<int>(pack.assets.size());
  for (int i = 0; i < missing; ++i) {
    char name[48];
    std::snprintf(name, sizeof name, "sample/padding/%04d.txt", i);
    pack.Add(name, std::string(name) + "\n");
  }
}

}  // namespace samplepack
