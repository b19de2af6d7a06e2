#include "Support/SampleData.h"

#include <cstdio>
#include <memory>

#include "Port/App/GameTable.h"
#include "Port/Package/LooseFilesManager.h"
#include "SamplePack.h"

namespace vktest {

SampleData::SampleData(int game, const std::map<std::string, std::string>& extra) : folder_(dir_ / "data") {
  Port::SetCurrentGame(game);
  samplepack::Pack pack = samplepack::Build(game);
  for (const auto& [path, text] : extra) {
    if (text.empty()) pack.assets.erase(path);
    else pack.Add(path, text);
  }
  samplepack::WriteFolder(pack, folder_, nullptr);
  auto files = std::make_unique<Port::LooseFilesManager>();
  initialised_ = files->Init(folder_.c_str());
  FilesManager::SetInstance(std::move(files));
}

}  // namespace vktest
