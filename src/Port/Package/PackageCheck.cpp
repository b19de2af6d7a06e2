// Judging an opened APK: which game, which version, complete or not,
// changed or not; and counting the files of a folder for the unpack
// progress.
#include <cstring>
#include <filesystem>
#include <string>

#include "Port/Package/Apk.h"

namespace Port {

namespace {

// Turns an open archive into a verdict stored in an ApkCandidate. The strings of the manifest give
// a package id and a version; the id gives a game index, and that index selects the table of key
// files and the smallest accepted asset count. The index has to be settled first, because an
// unknown game has no table to compare with. Presence, checksums and version then decide between a
// status and a message for the user. The folder count at the end shares nothing with this and
// works on the file system alone.
constexpr const char* kFirstGameId = "com.brenk.fernchasehd";
constexpr const char* kSecondGameId = "com.brenkgames.rimefall";
constexpr const char* kOlderFirstGameId = "com.brenk.fernchase";

bool StartsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

// At most 12 characters, digits and dots only, with at least one dot: "1.0.4" passes, "104" and
// "1.0b" do not.
bool IsDottedNumber(const std::string& s) {
  if (s.size() > 12 || s.find('.') == std::string::npos) return false;
  return s.find_first_not_of("0123456789.") == std::string::npos;
}

// An id that PackageIdToGame knows wins over everything else in the manifest. Failing that, the
// shortest string with one of the two publisher prefixes is taken, since component names usually
// extend the id: "com.brenk.fernchase" beats "com.brenk.fernchase.Main". The result is empty when
// nothing matches, and CheckApk has a message of its own for that.
std::string FindPackageId(const std::set<std::string>& strings) {
  std::string id;
  for (const std::string& s : strings) {
    if (PackageIdToGame(s) >= 0) id = s;
  }
  if (!id.empty()) return id;
  for (const std::string& s : strings) {
    if ((StartsWith(s, "com.brenk.") || StartsWith(s, "com.brenkgames.")) && (id.empty() || s.size() < id.size())) {
      id = s;
    }
  }
  return id;
}

// An exact "2.0.1" wins at once. Otherwise the last dotted number in the set's text order is kept,
// where "1.9" comes after "1.10". A manifest whose only dotted number is "6.2.0" gives an empty
// version, which CheckApk shows as "?".
std::string FindVersion(const std::set<std::string>& strings) {
  if (strings.count("2.0.1")) return "2.0.1";
  std::string version;
  for (const std::string& s : strings) {
    if (IsDottedNumber(s) && s != "6.2.0") version = s;
  }
  return version;
}

std::int32_t CountAssets(zip_t* archive) {
  std::int32_t count = 0;
  zip_int64_t entries = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    // The raw flag asks libzip for the name bytes as stored, without converting their encoding.
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name == nullptr) continue;
    std::size_t n = std::strlen(name);
    // Directory entries end in "/" and do not count: "assets/a" adds one, "assets/" and
    // "assets/sub/" add nothing.
    if (n > 7 && std::strncmp(name, "assets/", 7) == 0 && name[n - 1] != '/') ++count;
  }
  return count;
}

}  // namespace

// The result indexes the key file tables and goes to GetGameInfo, so -1 has to be turned away
// before either is used. The older id also gives -1.
int PackageIdToGame(const std::string& packageId) {
  if (packageId == kFirstGameId) return 0;
  if (packageId == kSecondGameId) return 1;
  return -1;
}

void CheckApk(zip_t* archive, ApkCandidate& candidate) { CheckApk(archive, candidate, GameKeyFileTables()); }

// Expects a fresh candidate, because missing files are appended and the counters are raised from
// their present values. Only a complete package gets a status here, Ok or Warning; the other
// outcomes leave the status as it came in and set just the message.
void CheckApk(zip_t* archive, ApkCandidate& candidate, const KeyFileTables& tables) {
  const std::set<std::string> strings = ReadManifestStrings(archive);
  candidate.packageId = FindPackageId(strings);
  candidate.game = PackageIdToGame(candidate.packageId);
  candidate.versionName = FindVersion(strings);
  candidate.assetCount = CountAssets(archive);

  if (candidate.game < 0) {
    if (candidate.packageId == kOlderFirstGameId) {
      candidate.message =
          "This is the older Veldrakken: Fernmoor Chase (before HD). The port needs the 2.0.1 APK of "
          "Veldrakken: Fernmoor Chase HD.";
    } else if (candidate.packageId.empty()) {
      candidate.message =
          "This is not Veldrakken: Fernmoor Chase HD or Veldrakken: Rimefall (no Brenk Games package name "
          "found).";
    } else {
      candidate.message = "This is another game (" + candidate.packageId +
                          "), not Veldrakken: Fernmoor Chase HD or Veldrakken: Rimefall.";
    }
    return;
  }

  const GameInfo& info = GetGameInfo(candidate.game);
  const KeyFileTable& table = tables[candidate.game];
  for (int i = 0; i < table.count; ++i) {
    const KeyFile& row = table.rows[i];
    std::string name = std::string("assets/") + row.path;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive, name.c_str(), 0, &st) != 0) {
      candidate.missingKeyFiles.push_back(row.path);
      continue;
    }
    // Without the real package's checksum the file can only be present.
    if (!row.crcKnown) continue;
    // Rows without a known checksum were skipped above, so this counts only the files that can be
    // compared, not all that are present.
    ++candidate.keyFilesFound;
    // Uses the checksum recorded in the archive without unpacking the file. If libzip reports
    // none, the file counts as found but not as matching, which leads to the warning below.
    if ((st.valid & ZIP_STAT_CRC) && st.crc == row.crc32) ++candidate.keyFilesMatching;
  }

  if (candidate.missingKeyFiles.empty() && candidate.assetCount >= info.minAssetCount) {
    if (candidate.versionName == "2.0.1") {
      // Matching cannot exceed found, so this means that all compared files agree; it also holds
      // at 0 of 0, when no present row has a known checksum. With 5 found and 3 matching the
      // message says "2 of 5".
      if (candidate.keyFilesMatching >= candidate.keyFilesFound) {
        candidate.status = ApkStatus::Ok;
      } else {
        candidate.status = ApkStatus::Warning;
        candidate.message = std::to_string(candidate.keyFilesFound - candidate.keyFilesMatching) + " of " +
                            std::to_string(candidate.keyFilesFound) +
                            " key game files differ from 2.0.1 (a changed copy?).";
      }
    } else {
      candidate.status = ApkStatus::Warning;
      candidate.message = "This is version " + (candidate.versionName.empty() ? std::string("?") : candidate.versionName) +
                          ", the port is made for 2.0.1.";
    }
    return;
  }
  // Also reached when every key file is present but the asset count is below the minimum; the
  // message then gives the count without an example.
  candidate.message = "Game files are missing (" + std::to_string(candidate.assetCount) + " found";
  if (!candidate.missingKeyFiles.empty()) candidate.message += ", e.g. " + candidate.missingKeyFiles.front();
  candidate.message += "). The port needs the complete 2.0.1 APK of " + std::string(info.fullTitle) + ".";
}

// Counts regular files at any depth without throwing, as each call reports through the error code.
// A folder that cannot be opened gives 0, and an error on the way gives the count reached so far.
int CountFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::recursive_directory_iterator it(fs::u8path(folder), fs::directory_options::none, ec);
  if (ec) return 0;
  int count = 0;
  const fs::recursive_directory_iterator end;
  while (it != end) {
    fs::file_type type = it->symlink_status(ec).type();
    // Links and entries of unclear type are resolved to their target, so a link to a regular file
    // counts and a broken one does not. Linked directories are not entered, as the iterator's
    // options do not ask for it.
    if (ec || type == fs::file_type::none || type == fs::file_type::unknown || type == fs::file_type::symlink) {
      type = it->status(ec).type();
      if (ec) type = fs::file_type::none;
    }
    if (type == fs::file_type::regular) ++count;
    it.increment(ec);
    if (ec) break;
  }
  return count;
}

}  // namespace Port
