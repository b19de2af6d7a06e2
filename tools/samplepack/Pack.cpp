/*
 * Builds the sample package of one of two games in memory and writes it out as a zip archive or a
 * plain folder, or compares it with a folder on disk. Build hands out copies of a package made
 * once per game, which BuildFresh fills by letting one Add function after another put its files
 * into it. Root files and assets stay apart: the archive holds both, while the folder functions
 * deal with the assets alone.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "Port/App/GameTable.h"
#include "SamplePack.h"
#include "Zip.h"

namespace samplepack {

// A path added twice keeps the later content, as the map entry is overwritten.
void Pack::Add(const std::string& path, std::string_view text) { assets[path] = Bytes(text.begin(), text.end()); }
void Pack::Add(const std::string& path, Bytes bytes) { assets[path] = std::move(bytes); }

namespace {

Pack BuildFresh(int game) {
  Pack pack;
  // Any number but 1 stands for game 0, here and in Build, so the index into built stays within
  // its two slots.
  pack.game = game == 1 ? 1 : 0;
  const Port::GameInfo& info = Port::GetGameInfo(pack.game);
  pack.rootFiles["AndroidManifest.xml"] = BinaryManifest(info.packageId, "2.0.1", 201);
  pack.rootFiles["classes.dex"] = Bytes{'d', 'e', 'x', '\n', '0', '3', '5', 0};
  pack.rootFiles["META-INF/MANIFEST.MF"] = [] {
    std::string t = "Manifest-Version: 1.0\r\nCreated-By: veldrakken-samplepack\r\n\r\n";
    return Bytes(t.begin(), t.end());
  }();

  AddTags(pack);
  AddRender(pack);
  AddTables(pack);
  AddMaps(pack);
  AddKeyFiles(pack);
  AddSounds(pack);
  AddModels(pack);
  AddInterface(pack);
  AddCharacters(pack);
  AddPadding(pack);
  return pack;
}

}  // namespace

// The package is the same every time, and a test process asks for it again
// and again: it is built once per game and handed out as copies.
Pack Build(int game) {
  static std::mutex mutex;
  static std::optional<Pack> built[2];
  const int g = game == 1 ? 1 : 0;
  // The lock is held through the building and the copying, so a second thread waits for the
  // finished package. If BuildFresh throws, the slot stays empty and the next call tries again.
  std::lock_guard<std::mutex> lock(mutex);
  if (!built[g]) built[g] = BuildFresh(g);
  return *built[g];
}

namespace {
bool Compressed(const std::string& name) {
  for (const char* ext : {".ogg", ".png", ".jpg", ".pkm"}) {
    std::size_t n = std::char_traits<char>::length(ext);
    // The size test comes first: for a name shorter than the ending the subtraction would wrap and
    // compare would throw.
    if (name.size() >= n && name.compare(name.size() - n, n, ext) == 0) return true;
  }
  return false;
}
}  // namespace

Bytes ApkBytes(const Pack& pack) {
  std::vector<ZipEntry> entries;
  // The entries point into the pack's own maps, so the loops below bind by reference and the zip
  // is made before returning. Order: manifest, other root files, assets, then META-INF. A pack
  // without a manifest makes at() throw.
  entries.push_back({"AndroidManifest.xml", &pack.rootFiles.at("AndroidManifest.xml"), true});
  for (const auto& [name, data] : pack.rootFiles) {
    if (name != "AndroidManifest.xml" && name.rfind("META-INF/", 0) != 0) entries.push_back({name, &data, true});
  }
  for (const auto& [name, data] : pack.assets) entries.push_back({"assets/" + name, &data, !Compressed(name)});
  for (const auto& [name, data] : pack.rootFiles) {
    if (name.rfind("META-INF/", 0) == 0) entries.push_back({name, &data, true});
  }
  return MakeZip(entries);
}

namespace {
// Paths arrive in UTF-8 (on Windows a narrow path is read in the C run
// time's code page).
std::filesystem::path Utf8(const std::string& path) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

bool WriteFile(const std::filesystem::path& file, const Bytes& data, std::string* error) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  out.close();
  // Tested after close, so that a failed open, a short write and a failed flush all show up here.
  if (!out) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}
}  // namespace

bool WriteApk(const Pack& pack, const std::string& file, std::string* error) {
  std::error_code ec;
  std::filesystem::path path = Utf8(file);
  // The error code is not looked at: without the directory, opening the file fails and WriteFile
  // reports that.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  return WriteFile(path, ApkBytes(pack), error);
}

bool WriteFolder(const Pack& pack, const std::string& folder, std::string* error) {
  std::error_code ec;
  for (const auto& [name, data] : pack.assets) {
    std::filesystem::path path = Utf8(folder) / Utf8(name);
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      if (error) *error = "cannot create " + path.parent_path().string();
      return false;
    }
    // Files written before a failure stay in the folder, and so do files there that the package
    // does not have.
    if (!WriteFile(path, data, error)) return false;
  }
  return true;
}

bool FolderMatches(const Pack& pack, const std::string& folder, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  std::error_code ec;
  const std::filesystem::path root = Utf8(folder);
  std::size_t files = 0;
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    ++files;
    // Forward slashes on every platform, as in the keys of assets.
    const std::string name = it->path().lexically_relative(root).generic_string();
    const auto found = pack.assets.find(name);
    if (found == pack.assets.end()) return fail(name + " is not a file of the package");
    std::ifstream in(it->path(), std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes != found->second) return fail(name + " differs from the package's");
  }
  if (ec) return fail("cannot list " + folder);
  // Every file counted was found in the package, so equal counts mean that none is missing.
  if (files != pack.assets.size()) return fail("files of the package are missing");
  return true;
}

}  // namespace samplepack
