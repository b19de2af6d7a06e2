// The staged unpack of a package into a data folder: extract into
// D.partial, test it as complete game data, move D aside, rename the new
// folder into place, delete the old one last.
#include "Port/Package/DataInstall.h"

#include <SDL3/SDL.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Core/ThreadPool.h"
#include "Port/Package/Apk.h"
#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"

namespace Port {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyBufferSize = 1024 * 1024;
constexpr unsigned kMaxUnpackWorkers = 8;
constexpr int kMaxRemoveDepth = 64;
constexpr int kRemoveAttempts = 20;
constexpr auto kRemoveWait = std::chrono::milliseconds(50);
constexpr int kRenameAttempts = 50;
constexpr auto kRenameWait = std::chrono::milliseconds(100);

// Android SDK files that ship in the packages' assets but are no game data.
// A name ending in "/" is a folder prefix; the others are whole names.
constexpr const char* kSkipList[] = {
    "ad-viewer/",
    "dexopt/",
    "audience_network.dex",
    "cid",
    "fyb_iframe_endcard_tmpl.html",
    "fyb_static_endcard_tmpl.html",
    "ia_js_load_monitor.txt",
    "ia_mraid_bridge.txt",
    "rv_binddatas.xml",
    "tt_mime_type.pro",
};

bool Exists(const fs::path& path, bool followLinks) {
  std::error_code ec;
  fs::file_status st = followLinks ? fs::status(path, ec) : fs::symlink_status(path, ec);
  if (st.type() == fs::file_type::not_found) return false;
  return !ec;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Device names that Windows reserves in every folder, with or without an
// extension ("NUL", "nul.txt", "Com1.tar.gz").
bool IsReservedDeviceName(const std::string& part) {
  std::string base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = AsciiUpper(c);
  for (const char* name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (base == name) return true;
  }
  if (base.size() >= 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0)) {
    std::string tail = base.substr(3);
    if (tail.size() == 1 && tail[0] >= '0' && tail[0] <= '9') return true;
    // The superscript digits 1, 2 and 3 in UTF-8.
    if (tail == "\xC2\xB9" || tail == "\xC2\xB2" || tail == "\xC2\xB3") return true;
  }
  return false;
}

// How a name on an output's way stands: missing, a link (or unreadable), or
// something else. An output never goes through a link to somewhere else.
enum class WayPart { kMissing, kLink, kPlain };

WayPart LookAt(const std::string& path) {
  std::error_code ec;
  fs::file_status st = fs::symlink_status(Utf8Path(path), ec);
  if (st.type() == fs::file_type::not_found) return WayPart::kMissing;
  if (ec || st.type() == fs::file_type::symlink) return WayPart::kLink;
  return WayPart::kPlain;
}

// The folders on the files' way, each looked at once an unpack: under
// Wine and on Windows every look at a name that is not there reads the
// whole folder, which for a folder of hundreds of files is most of the
// unpack's time. A folder the unpack made itself holds nothing but what
// it writes, so the names below it need no look at all.
class FolderWays {
 public:
  FolderWays(const std::string& folder, bool made) : folder_(folder) { seen_.emplace("", made); }

  // False when a folder on the way to the file of `parts` (the last one),
  // or the file's own name, is a link. `fresh` tells whether its folder is
  // one this unpack makes.
  bool Judge(const std::vector<std::string>& parts, bool& fresh) {
    pending_.clear();
    std::string key;
    bool made = seen_.at("");
    for (std::size_t p = 0; p + 1 < parts.size(); ++p) {
      key += (p == 0 ? "" : "/") + parts[p];
      auto at = seen_.find(key);
      if (at != seen_.end()) {
        made = at->second;
        continue;
      }
      if (!made) {
        const WayPart part = LookAt(folder_ + "/" + key);
        if (part == WayPart::kLink) return false;
        made = part == WayPart::kMissing;
      }
      pending_.emplace_back(key, made);
    }
    fresh = made;
    return made || parts.empty() ||
           LookAt(folder_ + "/" + (key.empty() ? "" : key + "/") + parts.back()) != WayPart::kLink;
  }

  // Whether the file of the last Judge needs folders made first.
  bool FoldersToMake() const { return !pending_.empty(); }
  // They are made.
  void Made() {
    for (const auto& [key, made] : pending_) seen_.emplace(key, made);
    pending_.clear();
  }

 private:
  std::string folder_;
  std::unordered_map<std::string, bool> seen_;  // folder below the unpack's -> made by it
  std::vector<std::pair<std::string, bool>> pending_;
};

// The program's own stream for a file it unpacks; tests put one in its place.
SDL_IOStream* OpenOutputFile(const char* path) { return SDL_IOFromFile(path, "wb"); }
std::atomic<OutputOpener> g_openOutput{&OpenOutputFile};

// SDL's error text of the failure just met, or what happened when SDL gave none.
std::string SdlReason(const char* otherwise) {
  const char* text = SDL_GetError();
  return (text && *text) ? std::string(text) : std::string(otherwise);
}

// Writes the whole chunk: a stream that takes only part of it is asked for
// the rest, so that a full disk is met by a call that says why.
bool WriteAll(SDL_IOStream* out, const unsigned char* data, std::size_t size, std::string& reason) {
  while (size > 0) {
    const std::size_t written = SDL_WriteIO(out, data, size);
    if (written == 0) {
      reason = SdlReason("nothing more could be written");
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

// Copies one entry to output; false with the reason when it was not written
// completely.
bool ExtractEntry(zip_t* archive, zip_uint64_t index, const std::string& output, std::vector<unsigned char>& buffer,
                  std::uint64_t& bytes, std::string& reason) {
  zip_file_t* entry = zip_fopen_index(archive, index, 0);
  if (entry == nullptr) {
    reason = zip_strerror(archive);
    return false;
  }
  SDL_IOStream* out = g_openOutput.load()(output.c_str());
  if (out == nullptr) {
    reason = SdlReason("the file could not be made");
    zip_fclose(entry);
    return false;
  }
  bool ok = true;
  for (;;) {
    zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
    if (n < 0) {
      reason = zip_file_strerror(entry);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n), reason)) {
      ok = false;
      break;
    }
    bytes += static_cast<std::uint64_t>(n);
  }
  if (!SDL_CloseIO(out) && ok) {
    reason = SdlReason("the file could not be closed");
    ok = false;
  }
  zip_fclose(entry);
  return ok;
}

// The first file that could not be written ends the unpack: a full disk or
// a folder without rights fails every file after it the same way.
class FirstFailure {
 public:
  // Keeps the failure of the earliest entry; the workers see it at once.
  void Record(zip_uint64_t index, const std::string& name, const std::string& reason) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!failed_.load() || index < index_) {
      index_ = index;
      name_ = name;
      reason_ = reason;
    }
    failed_.store(true);
  }
  bool Failed() const { return failed_.load(); }
  // "veldrakken: failed to extract NAME: REASON", once.
  void Print() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::fprintf(stderr, "veldrakken: failed to extract %s: %s\n", name_.c_str(), reason_.c_str());
  }

 private:
  mutable std::mutex lock_;
  std::atomic<bool> failed_{false};
  zip_uint64_t index_ = 0;
  std::string name_, reason_;
};

constexpr const char* kLinkOnTheWay = "its way leads through a link";

// One file of the unpack and the entries written to it, in archive order:
// a package that holds a name twice leaves the last one, as an unpack one
// entry after the other would.
struct Output {
  std::string path;
  std::vector<zip_uint64_t> entries;
  std::vector<std::string> names;  // per entry, as the archive spells it
  bool fresh = false;              // in a folder this unpack made
};

// The parts of a name below "assets/" without empty and "." ones: "a/./b"
// and "a//b" write the same file as "a/b".
std::vector<std::string> PathParts(const std::string& relative) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= relative.size();) {
    std::size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    std::string part = relative.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = slash + 1;
  }
  return parts;
}

// Takes outputs in turn until none is left. Every worker reads through an
// archive handle of its own: one libzip archive is not to be read from two
// threads at once.
std::uint64_t ExtractOutputs(zip_t* archive, std::vector<Output>& outputs, std::atomic<std::size_t>& next,
                             FirstFailure& failure) {
  // A failed open or write leaves SDL's error text in this worker's own
  // storage, which SDL frees only for threads it made.
  struct ErrorTextRelease {
    ~ErrorTextRelease() { SDL_CleanupTLS(); }
  } release;
  std::vector<unsigned char> buffer(kCopyBufferSize);
  std::uint64_t bytes = 0;
  for (std::size_t k = next.fetch_add(1); k < outputs.size() && !failure.Failed(); k = next.fetch_add(1)) {
    Output& o = outputs[k];
    for (std::size_t e = 0; e < o.entries.size(); ++e) {
      // A file in a folder that was there before is looked at once more
      // right before its write; its folders were looked at in the names' pass.
      std::string reason = kLinkOnTheWay;
      if ((!o.fresh && LookAt(o.path) == WayPart::kLink) ||
          !ExtractEntry(archive, o.entries[e], o.path, buffer, bytes, reason)) {
        failure.Record(o.entries[e], o.names[e], reason);
        return bytes;
      }
    }
  }
  return bytes;
}

}  // namespace

std::string PathToUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path Utf8Path(const std::string& utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

bool IsSkippedAsset(const std::string& relative) {
  for (const char* name : kSkipList) {
    std::size_t n = std::strlen(name);
    if (name[n - 1] == '/') {
      if (relative.compare(0, n, name) == 0) return true;
    } else if (relative == name) {
      return true;
    }
  }
  return false;
}

bool IsSafeEntryName(const std::string& relative) {
  if (relative.empty() || relative[0] == '/' || relative[0] == '\\') return false;
  if (relative.find('\\') != std::string::npos || relative.find(':') != std::string::npos) return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = relative.find_first_of("/\\", start);
    std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (part.back() == '.' || part.back() == ' ') return false;
      if (IsReservedDeviceName(part)) return false;
    }
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

int ExtractAssets(const char* apk, const std::string& folder) {
  int zipError = 0;
  zip_t* archive = zip_open(apk, ZIP_RDONLY, &zipError);
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, zipError);
    std::fprintf(stderr, "veldrakken: cannot open %s: %s\n", Port::NativePath(apk).c_str(), zip_error_strerror(&error));
    zip_error_fini(&error);
    return 1;
  }
  const bool folderMade = LookAt(folder) == WayPart::kMissing;
  if (!EnsureDirectory(folder)) {
    std::fprintf(stderr, "veldrakken: cannot create %s: %s\n", Port::NativePath(folder).c_str(), SDL_GetError());
    zip_close(archive);
    return 1;
  }

  // The names are judged and the folders made here, one entry after the
  // other, as an unpack entry by entry would meet them; the files are then
  // inflated on a pool of workers.
  long extracted = 0, leftOut = 0;
  FirstFailure failure;
  std::vector<Output> outputs;
  std::unordered_map<std::string, std::size_t> outputOf;  // the file's own path -> its output
  FolderWays ways(folder, folderMade);
  zip_int64_t entries = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const zip_uint64_t index = static_cast<zip_uint64_t>(i);
    const char* rawName = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (rawName == nullptr) continue;
    const std::string name = rawName;
    if (name.size() <= 7 || name.compare(0, 7, "assets/") != 0 || name.back() == '/') continue;
    const std::string relative = name.substr(7);
    if (IsSkippedAsset(relative) || !IsSafeEntryName(relative)) {
      ++leftOut;
      continue;
    }
    // A folder on the way that an earlier entry writes as a file cannot be
    // made, as it could not be once that file was written.
    const std::vector<std::string> parts = PathParts(relative);
    std::string key;
    bool fileOnTheWay = false;
    for (const std::string& part : parts) {
      if (!key.empty()) fileOnTheWay = fileOnTheWay || outputOf.count(key) != 0;
      key += (key.empty() ? "" : "/") + part;
    }
    const std::string output = folder + "/" + relative;
    if (fileOnTheWay) {
      failure.Record(index, name, "a file of the package stands where its folder must go");
      break;
    }
    bool fresh = false;
    if (!ways.Judge(parts, fresh)) {
      failure.Record(index, name, kLinkOnTheWay);
      break;
    }
    const std::string parent = output.substr(0, output.rfind('/'));
    if (ways.FoldersToMake() && !EnsureDirectory(parent)) {
      failure.Record(index, name, "cannot create " + parent + ": " + SdlReason("the folder could not be made"));
      break;
    }
    ways.Made();
    auto [at, added] = outputOf.emplace(key, outputs.size());
    if (added) outputs.push_back({output, {}, {}, fresh});
    Output& o = outputs[at->second];
    o.entries.push_back(index);
    o.names.push_back(name);
  }

  // The workers' archive handles are opened here, one after the other:
  // opening an archive converts every entry's date with mktime, and the C
  // library's time zone state is best left to one thread.
  using Handle = std::unique_ptr<zip_t, decltype(&zip_discard)>;
  std::vector<Handle> handles;
  handles.emplace_back(archive, &zip_discard);
  const std::size_t workers =
      std::min<std::size_t>({thread_pool::UsableProcessorCount(), kMaxUnpackWorkers, outputs.size()});
  while (!failure.Failed() && handles.size() < workers) {
    zip_t* handle = zip_open(apk, ZIP_RDONLY, &zipError);
    if (handle == nullptr) break;
    handles.emplace_back(handle, &zip_discard);
  }
  std::uint64_t bytes = 0;
  if (!outputs.empty() && !failure.Failed()) {
    std::atomic<std::size_t> next{0};
    thread_pool::ThreadPool pool(static_cast<unsigned>(handles.size()));
    std::vector<std::future<std::uint64_t>> done;
    for (const Handle& handle : handles) {
      zip_t* h = handle.get();
      done.push_back(pool.Submit([&, h] { return ExtractOutputs(h, outputs, next, failure); }));
    }
    for (std::future<std::uint64_t>& d : done) bytes += d.get();
  }
  handles.clear();
  if (failure.Failed()) {
    failure.Print();
    return 1;
  }
  for (const Output& o : outputs) extracted += static_cast<long>(o.entries.size());

  std::fflush(stderr);
  std::printf("veldrakken: extracted %ld files (%.1f MB) from %s into %s", extracted,
              static_cast<double>(bytes) / 1048576.0, Port::NativePath(apk).c_str(), Port::NativePath(folder).c_str());
  if (leftOut != 0) std::printf(", left out %ld Android SDK files", leftOut);
  std::printf("\n");
  std::fflush(stdout);

  if (extracted == 0) {
    std::fprintf(stderr, "veldrakken: no assets/ in %s: is it the game's APK?\n", Port::NativePath(apk).c_str());
    return 1;
  }
  return 0;
}

void SetOutputOpenerForTests(OutputOpener opener) { g_openOutput.store(opener ? opener : &OpenOutputFile); }

bool IsReplaceableDataFolder(const std::string& destination) {
  const fs::path path = Utf8Path(destination);
  if (!Exists(path, false)) return true;
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return false;
  fs::directory_iterator it(path, ec);
  if (ec) return false;
  if (it == fs::directory_iterator()) return true;
  for (const char* marker : {"common.tag", GetGameInfo(0).tagFileName, GetGameInfo(1).tagFileName}) {
    if (IsFile(destination + "/" + marker)) return true;
  }
  return false;
}

int InstallGameData(const ApkCandidate& package, const std::string& destination, int game) {
  return InstallGameData(package.path, destination, game, nullptr);
}

std::string NormalizeFolderPath(const std::string& folder) {
  if (folder.empty()) return folder;
  std::error_code ec;
  fs::path path = fs::absolute(Utf8Path(folder), ec);
  if (ec) path = Utf8Path(folder);
  std::string text = PathToUtf8(path.lexically_normal());
#ifdef _WIN32
  // One separator throughout, the one the program joins its names with.
  std::replace(text.begin(), text.end(), '\\', '/');
  // A drive's root keeps its separator.
  while (text.size() > 1 && text.back() == '/' && !(text.size() == 3 && text[1] == ':')) text.pop_back();
#else
  while (text.size() > 1 && text.back() == '/') text.pop_back();
#endif
  return text;
}

int InstallGameData(const std::string& apk, const std::string& destinationGiven, int game, std::mutex* lock) {
  const GameInfo& info = GetGameInfo(game);
  // "D/" or "D/." would put the staging and aside folders inside D.
  const std::string destination = NormalizeFolderPath(destinationGiven);
  // Whatever lives at the destination is moved aside and deleted below:
  // only ever do that to game data.
  if (!IsReplaceableDataFolder(destination)) {
    std::fprintf(stderr,
                 "veldrakken: %s already exists and is not a game data folder; it was left as it is. "
                 "Give a new or empty destination folder.\n",
                 Port::NativePath(destination).c_str());
    return 1;
  }

  const std::string staging = StagingPath(destination);
  std::unique_lock<std::mutex> guard;
  if (lock) guard = std::unique_lock<std::mutex>(*lock);
  std::error_code ec;
  bool removed = RemoveTree(Utf8Path(staging), ec, 0);
  if (guard.owns_lock()) guard.unlock();
  if (!removed) {
    std::fprintf(stderr, "veldrakken: cannot remove %s: %s\n", Port::NativePath(staging).c_str(), ec.message().c_str());
    return 1;
  }

  // Every failure from here on removes what was unpacked: a staging folder
  // left on a full disk keeps it full.
  auto discardStaging = [&] {
    std::unique_lock<std::mutex> held;
    if (lock && !guard.owns_lock()) held = std::unique_lock<std::mutex>(*lock);
    std::error_code removeError;
    if (!RemoveTree(Utf8Path(staging), removeError, 0)) {
      std::fprintf(stderr, "veldrakken: cannot remove %s: %s\n", Port::NativePath(staging).c_str(),
                   removeError.message().c_str());
    }
    return 1;
  };

  if (ExtractAssets(apk.c_str(), staging) != 0) return discardStaging();
  if (!IsValidDataFolder(staging, game)) {
    std::fprintf(stderr, "veldrakken: %s is not the complete data of %s\n", Port::NativePath(staging).c_str(),
                 info.fullTitle);
    return discardStaging();
  }

  if (lock) guard = std::unique_lock<std::mutex>(*lock);
  std::string aside;
  if (Exists(Utf8Path(destination), false)) {
    aside = destination + ".old";
    for (unsigned long n = 2; Exists(Utf8Path(aside), false); ++n) aside = destination + ".old" + std::to_string(n);
    RenameWithRetries(destination, aside, ec);
    if (ec) {
      std::fprintf(stderr, "veldrakken: cannot move %s aside: %s\n", Port::NativePath(destination).c_str(),
                   ec.message().c_str());
      return discardStaging();
    }
  }
  RenameWithRetries(staging, destination, ec);
  if (ec) {
    std::fprintf(stderr, "veldrakken: cannot rename %s to %s: %s\n", Port::NativePath(staging).c_str(),
                 Port::NativePath(destination).c_str(), ec.message().c_str());
    if (!aside.empty()) {
      std::error_code back;
      RenameWithRetries(aside, destination, back);
    }
    return discardStaging();
  }
  if (!aside.empty()) RemoveTree(Utf8Path(aside), ec, 0);
  std::fprintf(stderr, "veldrakken: %s data installed in %s\n", info.fullTitle, Port::NativePath(destination).c_str());
  return 0;
}

bool RemoveTree(const fs::path& path, std::error_code& error, int depth) {
  error.clear();
  fs::file_status st = fs::symlink_status(path, error);
  if (st.type() == fs::file_type::not_found) {
    error.clear();
    return true;
  }
  if (error) return false;

  if (st.type() == fs::file_type::directory && depth != kMaxRemoveDepth) {
    std::vector<fs::path> entries;
    fs::directory_iterator it(path, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) entries.push_back(it->path());
    if (error) return false;
    for (const fs::path& entry : entries) {
      if (!RemoveTree(entry, error, depth + 1)) return false;
    }
  }

  for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
    std::error_code removeError, statusError;
    fs::remove(path, removeError);
    fs::file_status after = fs::symlink_status(path, statusError);
    if (after.type() == fs::file_type::not_found) {
      error.clear();
      return true;
    }
    // Windows answers "access denied" for a folder that still has entries.
    std::error_code emptyError;
    if (after.type() == fs::file_type::directory && !fs::is_empty(path, emptyError) && !emptyError) {
      error = std::make_error_code(std::errc::directory_not_empty);
    } else if (removeError) error = removeError;
    else if (statusError) error = statusError;
    else error = std::make_error_code(std::errc::directory_not_empty);
    std::this_thread::sleep_for(kRemoveWait);
  }
  return false;
}

void RemoveFolder(const std::string& folder) {
  std::error_code ec;
  RemoveTree(Utf8Path(folder), ec, 0);
}

void RenameWithRetries(const std::string& from, const std::string& to, std::error_code& error) {
  for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
    error.clear();
    if (System::MoveReplacing(from, to, error)) return;
    std::this_thread::sleep_for(kRenameWait);
  }
}

std::string StagingPath(const std::string& destination) { return destination + ".partial"; }

std::string ChooseDataFolder(int game) {
  const std::string base = GetBaseDataFolder(game);
  // Something else by that name next to the program is never replaced, so
  // the install could only fail there.
  if (!IsReplaceableDataFolder(base)) return GetSavesDataFolder(game);
  const std::string probe = StagingPath(base);
  const bool existed = Exists(Utf8Path(probe), true);
  std::error_code ec;
  fs::create_directories(Utf8Path(probe), ec);
  // One path form on this platform, so one attempt.
  const std::string testFile = probe + "/.write_test";
  if (SDL_IOStream* file = SDL_IOFromFile(testFile.c_str(), "wb")) {
    SDL_CloseIO(file);
    SDL_RemovePath(testFile.c_str());
    return base;
  }
  if (!existed) RemoveTree(Utf8Path(probe), ec, 0);
  return GetSavesDataFolder(game);
}

std::string MakeTempFolderPath() {
  std::error_code ec;
  fs::path folder = fs::temp_directory_path(ec);
  if (ec || folder.empty()) folder = Utf8Path(GetSavesFolder(0));
  std::random_device device("default");
  const std::uint32_t random = device();
  const std::uint32_t ticks = static_cast<std::uint32_t>(SDL_GetTicksNS() & 0xffffffffu);
  char name[48];
  std::snprintf(name, sizeof name, "veldrakken-setup-%08x%08x", static_cast<unsigned>(random),
                static_cast<unsigned>(ticks));
  return PathToUtf8(folder / name);
}

std::string MakeSetupTempFolder() { return MakeTempFolderPath(); }

}  // namespace Port
