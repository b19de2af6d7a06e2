#include "Support/SampleData.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "Port/App/GameTable.h"
#include "Port/Package/LooseFilesManager.h"
#include "SamplePack.h"

namespace vktest {

namespace fs = std::filesystem;

namespace {

// The cache's copy of a game's folder or APK (a UTF-8 path), or "".
std::string CachedName(int game, const char* name) {
  const char* root = std::getenv("VKTEST_SAMPLE_CACHE");
  if (!root || !*root) return {};
  const std::string p = std::string(root) + "/" + Port::GetGameInfo(game == 1 ? 1 : 0).id + "/" + name;
  std::error_code ec;
  return fs::exists(Utf8(p), ec) ? p : std::string{};
}
fs::path Cached(int game, const char* name) {
  const std::string p = CachedName(game, name);
  return p.empty() ? fs::path{} : Utf8(p);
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

namespace {

// A folder of links to the cache's files that the test run made beforehand
// (the cache's "pool", only made for the runs under Wine), moved into place
// whole: Wine matches file names without regard to case, so each name a
// Windows program creates costs a read of its whole folder, and linking
// the package's 1,500 files takes seconds of the one Wine server a test,
// where the host's own calls make the same folder in milliseconds. False
// when the pool is missing or empty, or the folder is there and not empty.
bool TakePooledFolder(int game, const fs::path& to) {
  const fs::path pool = Cached(game, "pool");
  if (pool.empty()) return false;
  std::error_code ec;
  if (fs::exists(to, ec)) {
    if (!fs::is_empty(to, ec) || !fs::remove(to, ec)) return false;
  } else if (to.has_parent_path()) {
    fs::create_directories(to.parent_path(), ec);
  }
  // Another test's process may take a folder first: the next one then.
  for (fs::directory_iterator it(pool, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code moved;
    fs::rename(it->path(), to, moved);
    if (!moved) return true;
  }
  return false;
}

// The cache's folder as links to its files, which is a fraction of the
// time of a copy; the files are never written through them (the file
// manager only reads), and the files of `leaveOut` (paths below the folder)
// get no link: SampleData writes or leaves out those itself. A link is never
// removed, as on Windows (and under Wine) a file that another test's
// process holds open through its own link cannot be. False, leaving what it
// made, when a link cannot be made (another file system): the caller
// copies then.
bool LinkSampleFolder(int game, const std::string& folder, const std::map<std::string, std::string>& leaveOut = {}) {
  const fs::path from = Cached(game, "data");
  if (from.empty()) return false;
  std::error_code ec;
  const fs::path to = Utf8(folder);
  if (TakePooledFolder(game, to)) {
    for (const auto& [path, text] : leaveOut) fs::remove(to / Utf8(path), ec);
    return true;
  }
  fs::create_directories(to, ec);
  if (ec) return false;
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(from);
    const fs::path target = to / relative;
    if (it->is_directory(ec)) fs::create_directories(target, ec);
    else if (!leaveOut.count(relative.generic_string())) fs::create_hard_link(it->path(), target, ec);
  }
  return !ec;
}

}  // namespace

bool LinkOrWriteSampleFolder(int game, const std::string& folder) {
  if (LinkSampleFolder(game, folder)) return true;
  std::error_code ec;
  fs::remove_all(Utf8(folder), ec);  // no copy over links to the cache
  return WriteSampleFolder(game, folder);
}

SampleData::SampleData(int game, const std::map<std::string, std::string>& extra) : folder_(dir_ / "data") {
  // A process runs one game: a test of the other one says so first
  // (Support/GameChoice.h) and skips; one that does not finds no data.
  if (!Port::SetCurrentGame(game)) {
    std::fprintf(stderr, "test: the sample package of %s in a process of %s: the test does not choose its game\n",
                 GameCaseName(game).c_str(), GameCaseName(Port::GetCurrentGame()).c_str());
    return;
  }
  // The package as it is: the cache's own folder, which nothing writes.
  const std::string cached = extra.empty() ? CachedName(game, "data") : std::string{};
  if (!cached.empty()) {
    folder_ = cached;
    auto files = std::make_unique<Port::LooseFilesManager>();
    initialised_ = files->Init(folder_.c_str());
    installed_ = files.get();
    FilesManager::SetInstance(std::move(files));
    return;
  }
  if (!LinkSampleFolder(game, folder_, extra)) {
    std::error_code ec;
    fs::remove_all(Utf8(folder_), ec);  // no copy over links to the cache
    WriteSampleFolder(game, folder_);
  }
  for (const auto& [path, text] : extra) {
    fs::path file = Utf8(folder_) / Utf8(path);
    std::error_code ec;
    if (!text.empty()) {
      // A new file, not the cache's through a link (a copied package's own
      // file is replaced).
      fs::remove(file, ec);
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
  installed_ = files.get();
  FilesManager::SetInstance(std::move(files));
}

SampleData::~SampleData() {
  if (installed_ != nullptr && FilesManager::GetInstalled() == installed_) FilesManager::SetInstance(nullptr);
}

}  // namespace vktest
