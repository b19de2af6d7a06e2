#include "Support/SampleData.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "Port/App/GameTable.h"
#include "Port/Package/LooseFilesManager.h"
#include "SamplePack.h"

namespace vktest {

namespace fs = std::filesystem;

namespace {

// The cache's copy of a game's folder or APK, or an empty path.
fs::path Cached(int game, const char* name) {
  const char* root = std::getenv("VK_SAMPLE_CACHE");
  if (!root || !*root) return {};
  fs::path p = Utf8(root) / Port::GetGameInfo(game == 1 ? 1 : 0).id / name;
  std::error_code ec;
  return fs::exists(p, ec) ? p : fs::path{};
}

}  // namespace

bool WriteSampleFolder(int game, const std::string& folder) {
  fs::path from = Cached(game, "data");
  if (!from.empty()) {
    std::error_code ec;
    fs::create_directories(Utf8(folder), ec);
    if (!ec) fs::copy(from, Utf8(folder), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (!ec) return true;
  }
  return samplepack::WriteFolder(samplepack::Build(game), folder, nullptr);
}

bool WriteSampleApk(int game, const std::string& file) {
  fs::path from = Cached(game, "package.apk");
  if (!from.empty()) {
    std::error_code ec;
    fs::path to = Utf8(file);
    if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
    if (!ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (!ec) return true;
  }
  return samplepack::WriteApk(samplepack::Build(game), file, nullptr);
}

SampleData::SampleData(int game, const std::map<std::string, std::string>& extra) : folder_(dir_ / "data") {
  Port::SetCurrentGame(game);
  WriteSampleFolder(game, folder_);
  for (const auto& [path, text] : extra) {
    fs::path file = Utf8(folder_) / Utf8(path);
    std::error_code ec;
    if (!text.empty()) {
      WriteFile(folder_ + "/" + path, text);
      continue;
    }
    // As a package without the file: gone, and so are the folders it leaves empty.
    fs::remove(file, ec);
    for (fs::path up = file.parent_path(); up != Utf8(folder_) && fs::is_empty(up, ec) && !ec; up = up.parent_path()) {
      fs::remove(up, ec);
    }
  }
  auto files = std::make_unique<Port::LooseFilesManager>();
  initialised_ = files->Init(folder_.c_str());
  FilesManager::SetInstance(std::move(files));
}

}  // namespace vktest
