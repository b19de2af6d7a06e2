#pragma once
// The player's Android package: opening an APK or a bundle that holds one,
// the string pool of its binary manifest, and the check that tells which
// game and version it is and whether it is complete and unchanged.

#include <zip.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Port/App/GameTable.h"

namespace Port {

enum class ApkStatus : int {
  Ok = 0,       // the complete, unchanged 2.0.1 APK of one of the games
  Warning = 1,  // complete, but another version or with changed key files
  Error = 2,    // cannot be used
};

// The result of opening and checking one package file.
struct ApkCandidate {
  ApkStatus status = ApkStatus::Error;
  std::string message;            // the sentence for the user; empty for Ok
  std::string path;               // the APK checked (a bundle's copy); empty when not a zip
  bool ownsTemporaryFile = false; // path is a copy the holder deletes when done
  bool fromBundle = false;        // path is the game APK copied out of a bundle
  int game = -1;
  std::string packageId;
  std::string versionName;
  std::int32_t assetCount = 0;
  std::vector<std::string> missingKeyFiles;  // relative to "assets/", in table order
  // Present key files whose checksum is known, and those of them whose
  // CRC-32 in the zip directory equals the table's. A row whose checksum is
  // not known counts as present but takes no part in this comparison.
  std::int32_t keyFilesMatching = 0;
  std::int32_t keyFilesFound = 0;
};

// One game's key-file table, as the check uses it.
struct KeyFileTable {
  const KeyFile* rows = nullptr;
  int count = 0;
};
using KeyFileTables = std::array<KeyFileTable, kGameCount>;

// The key-file tables of the game table.
KeyFileTables GameKeyFileTables();

// What a file that is no zip archive is told.
inline constexpr const char* kNotAPackage = "That file cannot be opened as an APK (not a zip archive, or unreadable).";

// Whether the file opens as a zip archive, as a package is read.
bool OpensAsPackage(const std::string& path);

// Opens an APK or a bundle; a bundle's game APK is copied to
// tempFolder + "/bundle-game.apk" (the folder is created when needed).
ApkCandidate OpenApk(const std::string& path, const std::string& tempFolder);
ApkCandidate OpenApk(const std::string& path, const std::string& tempFolder, const KeyFileTables& tables);

// The distinct strings (1 to 255 bytes) of the manifest's string pool, in
// byte order; empty when the manifest is missing, too large, unreadable or
// not binary XML.
std::set<std::string> ReadManifestStrings(zip_t* archive);

// Judges an open APK and fills the candidate's result fields.
void CheckApk(zip_t* archive, ApkCandidate& candidate);
void CheckApk(zip_t* archive, ApkCandidate& candidate, const KeyFileTables& tables);

// 0 for the first game's package id, 1 for the second's, else -1 (exact).
int PackageIdToGame(const std::string& packageId);

// The number of regular files anywhere below a folder; 0 when unreadable.
int CountFiles(const std::string& folder);

// The package check as the main function and the setup call it: opens and
// checks a package with a temporary folder for a bundle's copy.
ApkCandidate CheckPackage(const std::string& package, const std::string& tempFolder);

}  // namespace Port
