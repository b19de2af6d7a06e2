/*
 * Checks how a file picked by a player is opened as an APK or a bundle of APKs, how the strings of
 * its binary manifest are read, and which verdict and message come out. The tests write small
 * archives or whole sample packages into a temporary folder, pass them to the package code and
 * compare the returned candidate field by field. The manifest tests patch single bytes of a valid
 * pool document, so that each failure has one known cause. The verdict tests start from a complete
 * sample package and change one or two things in it. Key file checksums match only when the sample
 * tables are passed along, because the program's own table does not know them.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>

#include "Port/Package/Apk.h"
#include "Port/App/GameTable.h"
#include "PackageFixtures.h"
#include "Support/SampleData.h"

using namespace pkgtest;
using Port::ApkCandidate;
using Port::ApkStatus;

namespace {

// The messages are compared in full, so a change of wording has to be made here too. These three
// follow the stages of opening: the outer file, its content, then the APK copied out of a bundle.
constexpr const char* kNotZip = "That file cannot be opened as an APK (not a zip archive, or unreadable).";
constexpr const char* kNoApp = "That archive holds no Android app (no AndroidManifest.xml, no .apk inside).";
constexpr const char* kInnerUnreadable = "The APK inside that bundle cannot be opened.";

// The manifest strings of a package holding the given manifest bytes.
std::set<std::string> StringsOf(const Bytes& manifest) {
  // An empty set can mean a rejected manifest or an archive that did not open. The expectation
  // below tells the two apart by failing the test in the second case.
  vktest::TempDir dir;
  WriteZip(dir / "m.apk", {{"AndroidManifest.xml", manifest}});
  int err = 0;
  zip_t* z = zip_open((dir / "m.apk").c_str(), ZIP_RDONLY, &err);
  EXPECT_NE(z, nullptr);
  if (!z) return {};
  std::set<std::string> strings = Port::ReadManifestStrings(z);
  zip_close(z);
  return strings;
}

}  // namespace

// ---- Opening files and bundles ----

TEST(OpenApk, FilesThatAreNoPackage) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "notes.txt", "just some text\n");
  ApkCandidate c = Port::OpenApk(dir / "notes.txt", dir / "tmp");
  EXPECT_EQ(c.status, ApkStatus::Error);
  EXPECT_EQ(c.message, kNotZip);
  // A file that does not open as a zip leaves the path empty. The picture archive below does open,
  // so its path is kept although the status is an error too.
  EXPECT_EQ(c.path, "");
  EXPECT_EQ(Port::OpenApk(dir / "missing.apk", dir / "tmp").message, kNotZip);

  // A valid zip with neither a manifest nor an inner .apk, which gets a different message from a
  // file that is no zip.
  WriteZip(dir / "pictures.zip", {{"a.png", ToBytes("png")}, {"b/c.jpg", ToBytes("jpg")}});
  c = Port::OpenApk(dir / "pictures.zip", dir / "tmp");
  EXPECT_EQ(c.status, ApkStatus::Error);
  EXPECT_EQ(c.message, kNoApp);
  EXPECT_EQ(c.path, dir / "pictures.zip");
  EXPECT_FALSE(c.ownsTemporaryFile);
  EXPECT_FALSE(c.fromBundle);
  EXPECT_FALSE(std::filesystem::exists(dir / "tmp/bundle-game.apk"));
}

class OpenApkGame : public ::testing::TestWithParam<int> {};

TEST_P(OpenApkGame, SamplePackageUnderABundleExtensionIsReadAsAnApk) {
  const int game = GetParam();
  const Port::GameInfo& info = Port::GetGameInfo(game);
  SampleTables sample;
  vktest::TempDir dir;
  ASSERT_TRUE(vktest::WriteSampleApk(game, dir / "game.xapk"));

  // The archive has a manifest of its own, so it is read in place whatever its extension says: the
  // path stays the player's file and there is no copy to delete. The sample tables hold the
  // checksums of the sample files, so all key files are both found and matching.
  ApkCandidate c = Port::OpenApk(dir / "game.xapk", dir / "tmp", sample.tables);
  EXPECT_EQ(c.status, ApkStatus::Ok) << c.message;
  EXPECT_EQ(c.message, "");
  EXPECT_EQ(c.path, dir / "game.xapk");
  EXPECT_FALSE(c.fromBundle);
  EXPECT_FALSE(c.ownsTemporaryFile);
  EXPECT_EQ(c.game, game);
  EXPECT_EQ(c.packageId, info.packageId);
  EXPECT_EQ(c.versionName, "2.0.1");
  EXPECT_EQ(c.assetCount, info.expectedFileCount);
  EXPECT_TRUE(c.missingKeyFiles.empty());
  EXPECT_EQ(c.keyFilesFound, info.keyFileCount);
  EXPECT_EQ(c.keyFilesMatching, info.keyFileCount);
  EXPECT_FALSE(std::filesystem::exists(dir / "tmp")) << "no folder for a plain APK";

  // With the program's own table, whose checksums are unknown, the key files
  // count as present and take no part in the changed-copy comparison.
  c = Port::CheckPackage(dir / "game.xapk", dir / "tmp");
  EXPECT_EQ(c.status, ApkStatus::Ok) << c.message;
  EXPECT_TRUE(c.missingKeyFiles.empty());
  EXPECT_EQ(c.keyFilesFound, 0);
  EXPECT_EQ(c.keyFilesMatching, 0);
}

TEST_P(OpenApkGame, BundleYieldsItsGameApkCopy) {
  const int game = GetParam();
  SampleTables sample;
  vktest::TempDir dir;
  Bytes apk = samplepack::ApkBytes(samplepack::Build(game));
  // The language split is made twice as large as base.apk, so a choice by size alone would pick
  // the wrong entry and the comparison of bytes at the end would fail.
  WriteZip(dir / "game.apks", {{"toc.pb", ToBytes("toc")},
                               {"splits/base.apk", apk, false},
                               {"splits/split_config.en.apk", Bytes(apk.size() * 2, 'x'), false}});
  const std::string temp = dir / "setup/0";  // made when needed
  ApkCandidate c = Port::OpenApk(dir / "game.apks", temp, sample.tables);
  EXPECT_EQ(c.status, ApkStatus::Ok) << c.message;
  EXPECT_EQ(c.game, game);
  EXPECT_TRUE(c.fromBundle);
  EXPECT_TRUE(c.ownsTemporaryFile);
  // The copy has a fixed name inside the given folder, so two bundles held at the same time need
  // folders of their own.
  EXPECT_EQ(c.path, temp + "/bundle-game.apk");
  EXPECT_EQ(vktest::ReadFile(c.path), std::string(apk.begin(), apk.end()));
}

INSTANTIATE_TEST_SUITE_P(BothGames, OpenApkGame, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

TEST(OpenApk, BundleEntryChoice) {
  struct Case {
    std::vector<std::pair<std::string, std::size_t>> entries;  // name, size
    std::string chosen;                                        // empty: none
  };
  // The cases fix the order of preference. An entry named after a known package wins even with 10
  // bytes against 900, then base.apk in whatever folder it lies, then the largest entry, and of
  // two equal ones the first. The extension is matched by case and needs its dot, so BASE.APK,
  // game.Apk and apk are all passed over.
  const Case cases[] = {
      {{{"base.apk", 900}, {"split_config.arm64_v8a.apk", 800}, {"com.brenk.fernchasehd.apk", 10}},
       "com.brenk.fernchasehd.apk"},
      {{{"base.apk", 10}, {"split_config.xxhdpi.apk", 900}}, "base.apk"},
      {{{"x/com.brenkgames.rimefall-2.apk", 5}, {"base.apk", 900}}, "x/com.brenkgames.rimefall-2.apk"},
      {{{"one.apk", 10}, {"two.apk", 20}, {"three.apk", 15}}, "two.apk"},
      {{{"one.apk", 20}, {"two.apk", 20}}, "one.apk"},
      {{{"BASE.APK", 20}, {"game.Apk", 20}, {"apk", 5}, {"notes.txt", 5}}, ""},
      {{{"splits/base.apk", 5}, {"other.apk", 50}}, "splits/base.apk"},
  };
  for (const Case& k : cases) {
    vktest::TempDir dir;
    std::vector<Entry> entries;
    // Each entry is filled with the first letter of its name. Letter and length together show
    // which entry was copied: two.apk and three.apk both hold the letter t, but 20 and 15 times.
    for (const auto& [name, size] : k.entries) entries.push_back({name, Bytes(size, static_cast<std::uint8_t>(name[0]))});
    WriteZip(dir / "b.xapk", entries);
    ApkCandidate c = Port::OpenApk(dir / "b.xapk", dir / "tmp");
    EXPECT_EQ(c.status, ApkStatus::Error);
    if (k.chosen.empty()) {
      EXPECT_EQ(c.message, kNoApp);
      EXPECT_EQ(c.path, dir / "b.xapk");
      EXPECT_FALSE(c.ownsTemporaryFile || c.fromBundle);
      continue;
    }
    // The entries are no zips: the copy is kept for its holder to delete.
    EXPECT_EQ(c.message, kInnerUnreadable) << k.chosen;
    EXPECT_TRUE(c.ownsTemporaryFile && c.fromBundle);
    EXPECT_EQ(c.path, dir / "tmp/bundle-game.apk");
    std::size_t size = 0;
    for (const auto& e : k.entries) {
      if (e.first == k.chosen) size = e.second;
    }
    EXPECT_EQ(vktest::ReadFile(c.path), std::string(size, k.chosen[0])) << k.chosen;
  }
}

TEST(OpenApk, BundleCopyThatCannotBeMadeIsNoApp) {
  vktest::TempDir dir;
  WriteZip(dir / "b.xapk", {{"base.apk", ToBytes("data")}});
  vktest::WriteFile(dir / "file", "x");  // the temporary folder cannot be made below a file
  // A failed copy is reported like an archive without an app. The path falls back to the bundle
  // itself and nothing is owned, so the caller has no file to delete.
  ApkCandidate c = Port::OpenApk(dir / "b.xapk", dir / "file/tmp");
  EXPECT_EQ(c.message, kNoApp);
  EXPECT_EQ(c.path, dir / "b.xapk");
  EXPECT_FALSE(c.ownsTemporaryFile);
}

// ---- The manifest's string pool ----

TEST(ManifestStrings, NotBinaryXmlOrTooLarge) {
  EXPECT_TRUE(StringsOf(ToBytes("<?xml version=\"1.0\"?><manifest package=\"com.brenk.fernchasehd\"/>")).empty());
  EXPECT_TRUE(StringsOf({}).empty());
  EXPECT_TRUE(StringsOf({0x03, 0x00, 0x08, 0x00}).empty()) << "shorter than 8 bytes";
  Bytes doc = PoolDocument({"com.brenk.fernchasehd"}, false);
  Bytes farHeader = doc;
  farHeader[2] = 0xF0;  // the pool would start past the end
  EXPECT_TRUE(StringsOf(farHeader).empty());
  // The first byte of the pool chunk is part of its type. With another type there, the strings
  // must not be read although the rest of the chunk is intact.
  Bytes notPool = doc;
  notPool[kPool] = 0x02;
  EXPECT_TRUE(StringsOf(notPool).empty());

  // The limit of 4 MiB is inclusive: 4,194,304 bytes are still read, one more byte gives no
  // strings at all. The zeros after the pool do no harm.
  Bytes atLimit = doc;
  atLimit.resize(4 * 1024 * 1024, 0);
  EXPECT_EQ(StringsOf(atLimit), std::set<std::string>{"com.brenk.fernchasehd"});
  Bytes overLimit = atLimit;
  overLimit.push_back(0);
  EXPECT_TRUE(StringsOf(overLimit).empty());
}

TEST(ManifestStrings, Utf16AndUtf8Pools) {
  const std::string zoe = "Zo\xC3\xAB";  // Z, o, e with diaeresis
  const std::string s255(255, 'a'), s256(256, 'b'), s200(200, 'c');
  // The strings cover the edges of the length rule: 255 characters are kept, 256 are dropped
  // rather than shortened. The 200-character string is there because a UTF-8 pool needs two bytes
  // for a length above 127. The empty string is dropped, and the repeated one appears once because
  // the result is a set.
  const std::vector<std::string> strings = {zoe, "", s255, s256, s200, "twice", "twice", "\xF0\x9F\x90\xBA"};
  // From a UTF-16 pool each unit outside ASCII becomes a question mark. The last string is one
  // character but a surrogate pair, hence two marks. A UTF-8 pool keeps the bytes as they are.
  EXPECT_EQ(StringsOf(PoolDocument(strings, false)),
            (std::set<std::string>{"Zo?", s255, s200, "twice", "??"}));
  EXPECT_EQ(StringsOf(PoolDocument(strings, true)),
            (std::set<std::string>{zoe, s255, s200, "twice", "\xF0\x9F\x90\xBA"}));

  // A whole sample manifest: the attribute names and values, in byte order.
  std::set<std::string> all = StringsOf(samplepack::BinaryManifest("com.brenkgames.rimefall", "2.0.1", 201));
  EXPECT_EQ(all, (std::set<std::string>{"2.0.1", "android", "com.brenkgames.rimefall",
                                        "http://schemas.android.com/apk/res/android", "manifest", "package",
                                        "versionCode", "versionName"}));
}

TEST(ManifestStrings, AtMostTheFirst100000Strings) {
  std::vector<std::string> strings;
  // Five more strings than are read. All of them differ, so the size of the set equals the number
  // of strings read: s0 to s99999.
  for (int i = 0; i < 100005; ++i) strings.push_back("s" + std::to_string(i));
  Bytes doc = PoolDocument(strings, true);
  // The claimed count is raised above both the limit and the real number of strings, so the limit
  // has to end the reading.
  Put32(doc, kPool + 8, 250000);
  std::set<std::string> got = StringsOf(doc);
  EXPECT_EQ(got.size(), 100000u);
  EXPECT_TRUE(got.count("s99999"));
  EXPECT_FALSE(got.count("s100000"));
}

TEST(ManifestStrings, PositionsOutsideTheBufferAreNeverRead) {
  for (bool utf8 : {false, true}) {
    Bytes doc = PoolDocument({"first", "second", "third"}, utf8);
    // Offsets take 4 bytes each, so this is the second entry. A bad offset costs its own string
    // only, and the third is still read.
    Put32(doc, kOffsets + 4, 0x7FFFFFF0);  // "second" points far past the end
    EXPECT_EQ(StringsOf(doc), (std::set<std::string>{"first", "third"})) << utf8;

    // Every huge start and offset: the sums must not wrap round into the buffer.
    Bytes wrap = doc;
    // In 32-bit arithmetic 0xFFFFFFFF twice adds up to 0xFFFFFFFE, which is minus 2. Added to the
    // pool's position, that would point just before the pool, inside the buffer, and stray bytes
    // would be read as a string.
    Put32(wrap, kPool + 20, 0xFFFFFFFF);
    Put32(wrap, kOffsets, 0xFFFFFFFF);
    EXPECT_TRUE(StringsOf(wrap).empty()) << utf8;

    // A count beyond the offsets array: the array's missing entries count as 0.
    Bytes many = PoolDocument({"only"}, utf8);
    Put32(many, kPool + 8, 5000);
    Put16(many, kPool + 2, 0xFFF0);  // pool header size: the offsets lie past the end
    // All 5000 offsets read as 0 and so name the first string again. The set reduces the repeats
    // to one.
    EXPECT_EQ(StringsOf(many), std::set<std::string>{"only"}) << utf8;
  }

  // A UTF-16 string cut off by the end of the buffer keeps its whole units.
  Bytes cut = PoolDocument({"abcdef"}, false);
  while (cut.size() > kOffsets + 4 + 2 + 7) cut.pop_back();  // length, then "abc" and half a unit
  // The stored length still says 6 units, but 7 bytes are left: three whole units and one odd
  // byte, which is ignored.
  EXPECT_EQ(StringsOf(cut), std::set<std::string>{"abc"});
  // A UTF-8 string whose bytes would run past the end is dropped.
  Bytes cut8 = PoolDocument({"abcdef"}, true);
  while (cut8.size() > kOffsets + 4 + 2 + 3) cut8.pop_back();
  // Two length bytes and 3 of the 6 text bytes are left. Unlike the UTF-16 case, no shortened
  // string is returned.
  EXPECT_TRUE(StringsOf(cut8).empty());
  // Two-part UTF-16 length: bit 15 set, the rest in the next unit.
  Bytes two = PoolDocument({"xy"}, false);
  // The inserted bytes form the unit 0x8000, stored low byte first: the flag is set and the high
  // part is 0. The old length unit behind it supplies the low part, so the length is still 2.
  two.insert(two.begin() + kOffsets + 4, {0x00, 0x80});
  EXPECT_EQ(StringsOf(two), std::set<std::string>{"xy"});
}

// ---- The verdict ----

namespace {

// Writes the pack as an APK and opens it with the given tables. The folder is local to this call,
// so callers look at the verdict and the counts, not at the candidate's path.
ApkCandidate Judge(const samplepack::Pack& pack, const Port::KeyFileTables& tables) {
  vktest::TempDir dir;
  EXPECT_TRUE(samplepack::WriteApk(pack, dir / "p.apk", nullptr));
  return Port::OpenApk(dir / "p.apk", dir / "tmp", tables);
}

// Replaces the manifest and leaves the assets alone. The extra strings go into the pool beside the
// id and the version, where the reader cannot tell them from attribute values.
void SetManifest(samplepack::Pack& pack, const std::string& id, const std::string& version,
                 std::vector<std::string> extra = {}) {
  samplepack::ManifestOptions options;
  options.extraStrings = std::move(extra);
  pack.rootFiles["AndroidManifest.xml"] = samplepack::BinaryManifest(id, version, 201, options);
}

// Drops padding files until the package holds count asset files.
void KeepAssets(samplepack::Pack& pack, std::size_t count) {
  // Only padding is dropped, so the key files stay and the asset count is the one thing that
  // changes. Erasing returns the next position, and therefore the loop advances only when it keeps
  // a file.
  for (auto it = pack.assets.begin(); it != pack.assets.end() && pack.assets.size() > count;) {
    if (it->first.rfind("sample/padding/", 0) == 0) it = pack.assets.erase(it);
    else ++it;
  }
  // Fails when there was too little padding to reach the count. In a helper this assertion leaves
  // the helper only, and the calling test goes on.
  ASSERT_EQ(pack.assets.size(), count);
}

}  // namespace

class CheckApkGame : public ::testing::TestWithParam<int> {
 protected:
  // Must stay above info, since members are initialised in the order of their declaration and info
  // looks up this game.
  int game = GetParam();
  const Port::GameInfo& info = Port::GetGameInfo(game);
  SampleTables sample;
};

TEST_P(CheckApkGame, ChangedKeyFilesWarn) {
  samplepack::Pack pack = samplepack::Build(game);
  // The file is still there under its path, so it counts as found and only the checksum comparison
  // fails.
  pack.Add(info.keyFiles[3].path, "changed\n");
  ApkCandidate c = Judge(pack, sample.tables);
  EXPECT_EQ(c.status, ApkStatus::Warning);
  EXPECT_EQ(c.message, "1 of " + std::to_string(info.keyFileCount) +
                           " key game files differ from 2.0.1 (a changed copy?).");
  EXPECT_EQ(c.keyFilesFound, info.keyFileCount);
  EXPECT_EQ(c.keyFilesMatching, info.keyFileCount - 1);

  // With unknown checksums a changed file is not told apart.
  EXPECT_EQ(Judge(pack, Port::GameKeyFileTables()).status, ApkStatus::Ok);

  // Even with all key files changed the verdict stays a warning, not an error.
  for (int i = 0; i < info.keyFileCount; ++i) pack.Add(info.keyFiles[i].path, "changed\n");
  c = Judge(pack, sample.tables);
  EXPECT_EQ(c.status, ApkStatus::Warning);
  const std::string f = std::to_string(info.keyFileCount);
  EXPECT_EQ(c.message, f + " of " + f + " key game files differ from 2.0.1 (a changed copy?).");
}

TEST_P(CheckApkGame, MissingFilesAreAnError) {
  samplepack::Pack pack = samplepack::Build(game);
  // Two faults at once: a key file is gone and the count is two below the minimum. The message
  // gives the count and names the file as an example.
  const std::string missing = info.keyFiles[info.keyFileCount - 9].path;
  pack.assets.erase(missing);
  KeepAssets(pack, static_cast<std::size_t>(info.minAssetCount - 2));
  ApkCandidate c = Judge(pack, sample.tables);
  EXPECT_EQ(c.status, ApkStatus::Error);
  EXPECT_EQ(c.message, "Game files are missing (" + std::to_string(info.minAssetCount - 2) + " found, e.g. " +
                           missing + "). The port needs the complete 2.0.1 APK of " + info.fullTitle + ".");
  EXPECT_EQ(c.missingKeyFiles, std::vector<std::string>{missing});
  EXPECT_EQ(c.keyFilesFound, info.keyFileCount - 1);

  // The minimum itself, with all key files present. One file too few is an error without an
  // example in its message, and exactly the minimum is accepted.
  pack = samplepack::Build(game);
  KeepAssets(pack, static_cast<std::size_t>(info.minAssetCount - 1));
  c = Judge(pack, sample.tables);
  EXPECT_EQ(c.status, ApkStatus::Error);
  EXPECT_EQ(c.message, "Game files are missing (" + std::to_string(info.minAssetCount - 1) +
                           " found). The port needs the complete 2.0.1 APK of " + info.fullTitle + ".");
  pack = samplepack::Build(game);
  KeepAssets(pack, static_cast<std::size_t>(info.minAssetCount));
  EXPECT_EQ(Judge(pack, sample.tables).status, ApkStatus::Ok);
}

TEST_P(CheckApkGame, OtherVersionsWarn) {
  struct Case {
    std::string version;
    std::vector<std::string> extra;
    std::string shown;
  };
  // The version is picked from the dotted strings of the pool, not from the version attribute:
  // with 10.0 as the manifest's own version and 9.0 beside it, 9.0 is shown. In the last case
  // neither v2 nor the string with ten digits before the dot passes as a version.
  const Case cases[] = {
      {"2.0.0", {"1.0"}, "2.0.0"},
      {"2.0.0", {"6.2.0"}, "2.0.0"},
      {"10.0", {"9.0"}, "9.0"},
      {"", {"v2", "1234567890.12"}, "?"},
  };
  for (const Case& k : cases) {
    samplepack::Pack pack = samplepack::Build(game);
    SetManifest(pack, info.packageId, k.version, k.extra);
    ApkCandidate c = Judge(pack, sample.tables);
    EXPECT_EQ(c.status, ApkStatus::Warning);
    EXPECT_EQ(c.message, "This is version " + k.shown + ", the port is made for 2.0.1.");
    // The question mark belongs to the message. The field stays empty when no version was found.
    EXPECT_EQ(c.versionName, k.shown == "?" ? "" : k.shown);
  }
  // 2.0.1 anywhere in the pool wins over every other dotted string.
  samplepack::Pack pack = samplepack::Build(game);
  SetManifest(pack, info.packageId, "9.9", {"2.0.1"});
  EXPECT_EQ(Judge(pack, sample.tables).status, ApkStatus::Ok);
}

INSTANTIATE_TEST_SUITE_P(BothGames, CheckApkGame, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

TEST(CheckApk, PackageIdentity) {
  SampleTables sample;
  struct Case {
    std::string id;
    std::vector<std::string> extra;
    int game;
    std::string message;  // for an unknown game
  };
  // In the first case both games' ids are in the pool and the second game wins, although the first
  // is the package's own id. For other games of the family the message may name a string that is
  // not the package id: for bbb with aaa and ccc beside it, it names aaa. In both such cases the
  // named one comes first in byte order.
  const Case cases[] = {
      {"com.brenk.fernchasehd", {"com.brenkgames.rimefall"}, 1, ""},
      {"com.brenk.fernchase", {}, -1,
       "This is the older Veldrakken: Fernmoor Chase (before HD). The port needs the 2.0.1 APK of Veldrakken: "
       "Fernmoor Chase HD."},
      {"com.brenk.huntingbuddy", {"com.brenk.hunting", "com.brenkgames.zzzzzzzzzzzz"}, -1,
       "This is another game (com.brenk.hunting), not Veldrakken: Fernmoor Chase HD or Veldrakken: Rimefall."},
      {"com.brenk.bbb", {"com.brenk.aaa", "com.brenk.ccc"}, -1,
       "This is another game (com.brenk.aaa), not Veldrakken: Fernmoor Chase HD or Veldrakken: Rimefall."},
      {"com.example.game", {}, -1,
       "This is not Veldrakken: Fernmoor Chase HD or Veldrakken: Rimefall (no Brenk Games package name found)."},
  };
  for (const Case& k : cases) {
    // The files are those of game 0 in all cases, whatever the id says.
    samplepack::Pack pack = samplepack::Build(0);
    SetManifest(pack, k.id, "2.0.1", k.extra);
    ApkCandidate c = Judge(pack, sample.tables);
    EXPECT_EQ(c.game, k.game) << k.id;
    if (k.game < 0) {
      EXPECT_EQ(c.status, ApkStatus::Error);
      EXPECT_EQ(c.message, k.message);
      // The version and the asset count are filled in even for an unknown game. Key files are not
      // looked for, since there is no list to compare with, so none are reported missing.
      EXPECT_EQ(c.versionName, "2.0.1");
      EXPECT_EQ(c.assetCount, Port::GetGameInfo(0).expectedFileCount);
      EXPECT_EQ(c.keyFilesFound, 0);
      EXPECT_TRUE(c.missingKeyFiles.empty());
    } else {
      // The second game's id, but the first game's files: its key files are missing.
      EXPECT_EQ(c.packageId, "com.brenkgames.rimefall");
      EXPECT_EQ(c.status, ApkStatus::Error);
    }
  }

  // No manifest at all (an inner APK without one) is an app without a package name.
  vktest::TempDir dir;
  WriteZip(dir / "b.xapk", {{"base.apk", ZipOf({{"assets/x", ToBytes("x")}}), false}});
  ApkCandidate c = Port::OpenApk(dir / "b.xapk", dir / "tmp");
  EXPECT_TRUE(c.fromBundle);
  // Takes the text of the last case by its index, so a case added before it must move this index
  // too.
  EXPECT_EQ(c.message, cases[4].message);
  EXPECT_EQ(c.assetCount, 1);

  // The id is compared as a whole: a trailing space is enough to make it unknown.
  EXPECT_EQ(Port::PackageIdToGame("com.brenk.fernchasehd"), 0);
  EXPECT_EQ(Port::PackageIdToGame("com.brenkgames.rimefall"), 1);
  EXPECT_EQ(Port::PackageIdToGame("com.brenk.fernchasehd "), -1);
  EXPECT_EQ(Port::PackageIdToGame(""), -1);
}

TEST(CheckApk, AssetCountTakesFilesBelowAssetsOnly) {
  vktest::TempDir dir;
  WriteZip(dir / "p.apk", {{"AndroidManifest.xml", samplepack::BinaryManifest("com.brenk.fernchasehd", "2.0.1", 1)},
                           {"assets/", {}},
                           {"assets/fonts/", {}},
                           {"Assets/x", ToBytes("x")},
                           {"assetsx", ToBytes("x")},
                           {"assets/x", ToBytes("x")},
                           {"assets/fonts/a.fnt", {}}});
  ApkCandidate c = Port::OpenApk(dir / "p.apk", dir / "tmp");
  // The two are assets/x and the empty a.fnt. Entries ending in a slash are folders, Assets/x
  // differs in case, and assetsx lies beside the folder, not below it.
  EXPECT_EQ(c.assetCount, 2);
  EXPECT_EQ(c.status, ApkStatus::Error);
  EXPECT_EQ(c.missingKeyFiles.size(), 22u);
  // Key files are listed by their path without the leading assets/.
  EXPECT_EQ(c.missingKeyFiles.front(), "areas/area1.man");
}

TEST(CountFiles, RegularFilesBelowAFolder) {
  vktest::TempDir dir;
  EXPECT_EQ(Port::CountFiles(dir / "missing"), 0);
  for (const char* f : {"a", "b", "c", "sub/d", "sub/deeper/e"}) vktest::WriteFile(dir / std::string("t/") + f, "x");
  // Files at all depths count, the folders sub and deeper do not.
  EXPECT_EQ(Port::CountFiles(dir / "t"), 5);
  EXPECT_EQ(Port::CountFiles(dir / "t/a"), 0) << "a file is no folder";
#ifdef _WIN32
  // Skipping returns from the test here, so the checks above have already run on Windows.
  GTEST_SKIP() << "symbolic links need the right to make them on Windows";
#endif
  // A link to a file counts; a link to a folder is not entered.
  std::filesystem::create_symlink(dir / "t/a", dir / "t/link");
  std::filesystem::create_directory_symlink(dir / "t/sub", dir / "t/sublink");
  // Five files and the file link make 6. Entering the folder link would add d and deeper/e a
  // second time and give 8.
  EXPECT_EQ(Port::CountFiles(dir / "t"), 6);
}
