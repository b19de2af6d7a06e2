// The mod scan: every folder and zip of the mods folder becomes a record;
// zips are unpacked once into the hidden store ".unpacked", a mod wrapped
// in one more folder is read from inside it, each folder is checked for
// the usual packing mistakes, and the records are put into the order of
// modlist.txt and split by the game they are made for.
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "Port/Mods/ModText.h"
#include "Port/Mods/Mods.h"
#include "Port/Package/DataInstall.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"

namespace Port {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarkerName = ".unpacked";
constexpr std::size_t kCopyBufferSize = 65536;
// How deep below a mod's folder the check looks for a misplaced mod.json.
constexpr int kMisplacedModJsonDepth = 3;

bool g_scanned = false;

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(Utf8Path(path), ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(Utf8Path(path), ec);
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A folder's entry names, sorted, so that every scan meets them in the same
// order; false when the folder cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::string>& names) {
  std::error_code ec;
  fs::directory_iterator it(Utf8Path(folder), ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    names.push_back(PathToUtf8(it->path().filename()));
  }
  std::sort(names.begin(), names.end());
  return true;
}

bool IsHidden(const std::string& name) { return name.empty() || name[0] == '.'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The lower-cased name begins with word, and no letter follows it.
bool BeginsWithWord(const std::string& lower, const std::string& word) {
  return lower.compare(0, word.size(), word) == 0 && (lower.size() == word.size() || !IsAsciiLetter(lower[word.size()]));
}

// The zip's size and modification time, as the marker keeps them.
bool ZipStamp(const std::string& zipPath, std::string& stamp) {
  std::error_code ec;
  const fs::path path = Utf8Path(zipPath);
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return false;
  const fs::file_time_type time = fs::last_write_time(path, ec);
  if (ec) return false;
  stamp = std::to_string(size) + " " + std::to_string(static_cast<long long>(time.time_since_epoch().count()));
  return true;
}

// The marker's text for a zip: its file name, then its size and time.
std::string MarkerText(const std::string& zipName, const std::string& stamp) { return zipName + "\n" + stamp + "\n"; }


bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(Utf8Path(path), std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return static_cast<bool>(out);
}

// No part of the path below the folder is a link, so that a write never
// goes through one to somewhere else.
bool NoLinkBelow(const std::string& folder, const std::string& relative) {
  std::string path = folder;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = relative.find('/', start);
    const std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty() && part != ".") {
      path += "/" + part;
      std::error_code ec;
      const fs::file_status status = fs::symlink_status(Utf8Path(path), ec);
      if (status.type() == fs::file_type::not_found) return true;
      if (ec || System::IsLink(path)) return false;
    }
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// A zip entry that stands for a symbolic link (its Unix mode says so).
bool IsLinkEntry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0170000) == 0120000;
}

// Copies one entry to target through the buffer; false when the file was
// not written whole (a part written is removed again).
bool CopyEntry(zip_t* archive, zip_uint64_t index, const std::string& target, std::vector<char>& buffer) {
  zip_file_t* entry = zip_fopen_index(archive, index, 0);
  if (entry == nullptr) return false;
  bool ok = true;
  {
    std::ofstream out(Utf8Path(target), std::ios::binary | std::ios::trunc);
    ok = static_cast<bool>(out);
    while (ok) {
      const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
      if (n < 0) ok = false;
      if (n <= 0) break;
      out.write(buffer.data(), static_cast<std::streamsize>(n));
      ok = static_cast<bool>(out);
    }
    if (out.is_open()) {
      out.close();
      ok = ok && static_cast<bool>(out);
    }
  }
  zip_fclose(entry);
  if (!ok) {
    std::error_code ignored;
    if (IsRegularFile(target) && !System::IsLink(target)) fs::remove(Utf8Path(target), ignored);
  }
  return ok;
}

// The first regular file named mod.json in the folder's tree, its own
// entries and kMisplacedModJsonDepth levels of subfolders below them; the
// holding folder relative to root ("" for root itself). Links to folders
// are not entered. False when none was found or the walk met an error.
bool FindMisplacedModJson(const std::string& root, const std::string& relative, int depth, std::string& found,
                          bool& failed) {
  const std::string folder = relative.empty() ? root : root + "/" + relative;
  std::vector<std::string> names;
  if (!ListFolder(folder, names)) {
    failed = true;
    return false;
  }
  if (std::find(names.begin(), names.end(), "mod.json") != names.end() && IsRegularFile(folder + "/mod.json")) {
    found = relative;
    return true;
  }
  if (depth >= kMisplacedModJsonDepth) return false;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(Utf8Path(path), ec);
    if (ec) {
      failed = true;
      return false;
    }
    if (status.type() != fs::file_type::directory || System::IsLink(path)) continue;
    if (FindMisplacedModJson(root, relative.empty() ? name : relative + "/" + name, depth + 1, found, failed)) {
      return true;
    }
    if (failed) return false;
  }
  return false;
}

}  // namespace

namespace ModText {

// A stream's read error is an exception of the C++ library (reading a
// folder, for one).
bool ReadFileText(const std::string& path, std::string& text) {
  if (!IsRegularFile(path)) return false;
  try {
    std::ifstream in(Utf8Path(path), std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
  } catch (const std::exception&) {
    text.clear();
    return false;
  }
}

}  // namespace ModText

bool ModsScanned() { return g_scanned; }

const char kReservedModIdProblem[] =
    "its folder name is one the game keeps for its files of mods (netconsent, console, or a name ending in "
    ".settings, .json, .tmp, .bak or .damaged): its script does not run (rename the folder)";

bool IsReservedModId(const std::string& folder) {
  std::string id = ModText::LowerAscii(folder);
  while (!id.empty() && (id.back() == '.' || id.back() == ' ')) id.pop_back();
  // "console" is the console's own record, whose save and data files the
  // player's typed lines keep. The endings are those of the other files'
  // temporary and kept-aside copies (".tmp" of every safe write, ".damaged"
  // of the consent file), which a mod's data folder would stand in for.
  for (const char* ending : {".settings", ".json", ".tmp", ".bak", ".damaged"}) {
    if (EndsWith(id, ending)) return true;
  }
  return id == "netconsent" || id == "console";
}

namespace {

// libzip's reason for an error code, its first letter made small for the
// middle of a sentence ("not a zip archive").
std::string ZipReason(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string reason = zip_error_strerror(&error);
  zip_error_fini(&error);
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
  return reason;
}

}  // namespace

bool UnpackModZip(const std::string& zipPath, const std::string& destination, std::string* problem) {
  const std::string marker = destination + "/" + kMarkerName;
  const std::string zipName = PathToUtf8(Utf8Path(zipPath).filename());
  std::string stamp, markerText;
  const bool stamped = ZipStamp(zipPath, stamp);
  // Up to date only while the zip is the very file the copy was made of:
  // a zip put back with an older time is a change too.
  if (stamped && IsRegularFile(marker) && ModText::ReadFileText(marker, markerText) && markerText == MarkerText(zipName, stamp)) {
    return true;
  }

  // The zip is opened first: one that cannot be read leaves no folder, and
  // no copy of what the zip held before.
  std::error_code ec;
  int zipError = 0;
  zip_t* archive = zip_open(zipPath.c_str(), ZIP_RDONLY, &zipError);
  RemoveTree(Utf8Path(destination), ec);
  if (archive == nullptr) {
    std::fprintf(stderr, "mods: cannot open %s (libzip error %d)\n", NativePath(zipPath).c_str(), zipError);
    if (problem) *problem = "cannot be read: " + ZipReason(zipError);
    return false;
  }
  fs::create_directories(Utf8Path(destination), ec);
  std::vector<char> buffer(kCopyBufferSize);
  int failed = 0;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const zip_uint64_t index = static_cast<zip_uint64_t>(i);
    const char* rawName = zip_get_name(archive, index, 0);
    if (rawName == nullptr) continue;
    const std::string name = rawName;
    if (name.empty() || name.back() == '/') continue;
    // Names that would leave the folder, or that Windows cannot hold, and
    // the marker's own name are no files of the mod; a link is never made.
    if (!IsSafeEntryName(name)) continue;
    if (name == kMarkerName || name.compare(0, std::strlen(kMarkerName) + 1, std::string(kMarkerName) + "/") == 0) {
      continue;
    }
    if (IsLinkEntry(archive, index)) continue;

    const std::string target = destination + "/" + name;
    const std::string parent = target.substr(0, target.rfind('/'));
    if (!NoLinkBelow(destination, name)) {
      ++failed;
      continue;
    }
    fs::create_directories(Utf8Path(parent), ec);
    if (!IsFolder(parent) || !CopyEntry(archive, index, target, buffer)) ++failed;
  }
  zip_close(archive);

  if (failed > 0) {
    const std::string why = std::to_string(failed) + " of its files could not be unpacked; the next look tries again";
    // The scan prints its records' problems itself.
    if (problem)
      *problem = why;
    else
      std::fprintf(stderr, "mods: %s: %s\n", zipName.c_str(), why.c_str());
  } else if (stamped) {
    WriteText(marker, MarkerText(zipName, stamp));
  }
  return true;
}

std::string FindModFolder(const std::string& root) {
  if (IsRegularFile(root + "/mod.json") || IsRegularFile(root + "/main.lua")) return root;
  std::vector<std::string> names;
  if (!ListFolder(root, names)) return root;
  std::string only;
  int counted = 0;
  for (const std::string& name : names) {
    if (IsHidden(name) || name == "__MACOSX" || name == "README.txt" || name == "README.md") continue;
    if (++counted > 1 || !IsFolder(root + "/" + name)) return root;
    only = root + "/" + name;
  }
  if (counted == 1 && (IsRegularFile(only + "/mod.json") || IsRegularFile(only + "/main.lua"))) return only;
  return root;
}

void CheckModFolder(ModRecord& record, const std::string& mainScript) {
  const std::string& folder = record.path;
  const bool hasModJson = IsRegularFile(folder + "/mod.json");
  const bool hasMain = IsRegularFile(folder + "/" + mainScript);
  const bool mainIsDefault = mainScript == "main.lua";

  std::vector<std::string> names;
  ListFolder(folder, names);
  int entries = 0, others = 0;
  for (const std::string& name : names) {
    if (IsHidden(name)) continue;
    ++entries;
    if (name != "mod.json" && name != "README.txt" && name != "README.md") ++others;
    if (!IsRegularFile(folder + "/" + name)) continue;
    const std::string lower = ModText::LowerAscii(name);
    if (!hasModJson && BeginsWithWord(lower, "mod") && lower.find(".json") != std::string::npos) {
      record.problems.push_back(name + ": the game reads only a file named exactly mod.json (rename it)");
      continue;
    }
    if (!hasMain && mainIsDefault && BeginsWithWord(lower, "main") && lower.find(".lua") != std::string::npos) {
      record.problems.push_back(name + ": the game runs only a file named exactly main.lua (rename it)");
    }
  }
  if (!mainIsDefault && !hasMain) record.problems.push_back("its script " + mainScript + " (mod.json \"main\") is missing");
  if (entries == 0) {
    record.problems.push_back("it is empty");
  } else if (others == 0 && hasModJson) {
    record.problems.push_back("it holds only mod.json: its main.lua (or other files) is missing");
    return;
  }
  if (hasModJson || hasMain) return;

  std::string found;
  bool failed = false;
  if (FindMisplacedModJson(folder, "", 0, found, failed) && !found.empty()) {
    record.problems.push_back("its mod.json is in " + found +
                              "/ inside it: a mod's own folder (or zip) goes straight into the mods folder");
  }
}

void ScanMods() {
  g_scanned = true;
  LoadedMods().clear();
  OtherGameMods().clear();
  OtherGameLines().clear();

  const std::string modsFolder = ModsFolder();
  std::error_code ec;
  fs::create_directories(Utf8Path(modsFolder), ec);

  // The store is the mods folder's own: through a link put in its place an
  // unpack would delete and write somewhere else.
  const std::string store = modsFolder + "/" + kMarkerName;
  const bool storeIsLink = System::IsLink(store);
  if (storeIsLink) {
    std::fprintf(stderr, "mods: %s is a link: no zipped mod is unpacked through it\n", NativePath(store).c_str());
  }

  std::map<std::string, ModRecord> found;  // by folder, in byte order
  std::vector<std::string> names;
  ListFolder(modsFolder, names);
  for (const std::string& name : names) {
    if (IsHidden(name)) continue;
    const std::string entry = modsFolder + "/" + name;
    ModRecord record;
    record.folder = name;
    std::string problem;
    if (IsFolder(entry)) {
      record.path = entry;
    } else if (EndsWith(name, ".zip") && IsRegularFile(entry)) {
      record.zip = true;
      record.path = store + "/" + name.substr(0, name.size() - 4);
      if (storeIsLink) {
        // Kept in the list (and its line in modlist.txt), with what its
        // folder holds and no fresh copy.
        record.problems.push_back("it is not unpacked: the mods folder's .unpacked is a link");
      } else if (!UnpackModZip(entry, record.path, &problem)) {
        record.path.clear();  // a row of its own, with nothing to read
      } else if (!problem.empty()) {
        record.problems.push_back(problem);
      }
    } else if (EndsWith(ModText::LowerAscii(name), ".zip") && IsRegularFile(entry)) {
      // "Pack.ZIP" is no mod: the extension counts its letter case, as
      // every name of the game's files does.
      record.zip = true;
      problem = "the game reads a zipped mod only when its name ends in .zip in small letters (rename it " +
                name.substr(0, name.size() - 4) + ".zip)";
    } else {
      continue;
    }
    if (record.Unread()) {
      record.name = record.folder;
      record.problems.push_back(problem);
      std::fprintf(stderr, "mods: %s: %s\n", record.folder.c_str(), problem.c_str());
      found[record.folder] = std::move(record);
      continue;
    }

    const std::string inner = FindModFolder(record.path);
    if (inner != record.path) {
      std::fprintf(stderr, "mods: %s: the mod is in its folder %s, read from there\n", record.folder.c_str(),
                   PathToUtf8(Utf8Path(inner).filename()).c_str());
      record.path = inner;
    }
    const std::string mainScript = ReadModJson(record);
    CheckModFolder(record, mainScript);
    if (IsReservedModId(record.folder)) record.problems.push_back(kReservedModIdProblem);
    for (const std::string& problem : record.problems) {
      std::fprintf(stderr, "mods: %s: %s\n", record.folder.c_str(), problem.c_str());
    }
    found[record.folder] = std::move(record);
  }

  std::vector<ModRecord> ordered;
  std::string listText;
  if (!ModText::ReadFileText(modsFolder + "/modlist.txt", listText)) listText.clear();
  for (const ModListEntry& line : ParseModList(listText)) {
    auto it = found.find(line.folder);
    if (it == found.end()) continue;
    it->second.enabled = line.enabled;
    ordered.push_back(std::move(it->second));
    found.erase(it);
  }
  for (auto& [folder, record] : found) {
    record.enabled = true;
    ordered.push_back(std::move(record));
  }

  const std::string gameId = CurrentGameId();
  std::string previous;
  for (ModRecord& record : ordered) {
    const std::string folder = record.folder;
    // A record that was not read cannot tell its games: both list it.
    if (record.IsForGame(gameId) || record.Unread()) {
      LoadedMods().push_back(std::move(record));
    } else {
      std::fprintf(stderr, "mods: %s (%s) is made for %s, not loaded in %s\n", record.folder.c_str(),
                   record.name.c_str(), ModGamesText(record).c_str(), CurrentGameTitle());
      OtherGameLines().push_back({record.enabled ? record.folder : "-" + record.folder, previous});
      OtherGameMods().push_back(std::move(record));
    }
    previous = folder;
  }

  RestoreModFileCounts(LoadedMods());

  std::string error;
  if (!WriteModList(&error)) std::fprintf(stderr, "mods: %s\n", error.c_str());
}

}  // namespace Port
