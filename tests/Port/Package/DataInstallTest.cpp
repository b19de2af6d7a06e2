/*
 * Unpacks small packages into temporary folders, installs them as game data, and tries the folder
 * and path functions this rests on. Extract and Install make the call with both output streams
 * captured and return its result beside the text, so a test can check the messages as well as the
 * files; Tree lists a folder for that comparison. The extraction tests write straight into the
 * folder given. The install tests run once per game and also look at the destination's siblings:
 * .partial for staging, .old names for data moved aside. The last tests pick and normalise folder
 * paths, partly in a sandbox whose base path is set back after an override.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "Port/Package/DataInstall.h"
#include "Port/App/GameTable.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"
#include "PackageFixtures.h"
#include "Support/SampleData.h"
#include "Support/GameEnv.h"

using namespace pkgtest;
namespace fs = std::filesystem;

namespace {

struct InstallOutcome {
  // Neither 0 nor 1, the two results the tests expect, so an outcome that was never filled in
  // fails either check.
  int result = -1;
  std::string out, err;
};

// Unpacks straight into folder, with no game to check against. Both captures begin before the call
// and are taken after it, so the texts hold just what this one call printed.
InstallOutcome Extract(const std::string& apk, const std::string& folder) {
  InstallOutcome r;
  StdoutCapture out;
  vktest::StderrCapture err;
  r.result = Port::ExtractAssets(apk.c_str(), folder);
  r.err = err.Take();
  r.out = out.Take();
  return r;
}

// Goes through the staged install, which checks the data against the given game. The lock is
// optional; only the test that looks at its release passes one.
InstallOutcome Install(const std::string& apk, const std::string& folder, int game, std::mutex* lock = nullptr) {
  InstallOutcome r;
  StdoutCapture out;
  vktest::StderrCapture err;
  r.result = Port::InstallGameData(apk, folder, game, lock);
  r.err = err.Take();
  r.out = out.Take();
  return r;
}

// Every path below root, relative, sorted.
std::set<std::string> Tree(const std::string& root) {
  // A set gives a fixed order, whatever order the file system lists its entries in, so results
  // compare directly with a literal set.
  std::set<std::string> paths;
  std::error_code ec;
  // With the error code passed to the constructor and to increment, a root that is not there gives
  // an empty set instead of an exception. An error on the way ends the walk with the paths found
  // so far.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    // Folders get a trailing slash, so "data/" and a plain file "data" are different results.
    // is_directory follows links, hence the second test: a link to a folder gets no slash.
    paths.insert(fs::relative(it->path(), root).generic_string() + (it->is_directory() && !it->is_symlink() ? "/" : ""));
  }
  return paths;
}

}  // namespace

// ---- Extraction ----

TEST(ExtractAssets, SkipListAndUnsafeNames) {
  vktest::TempDir dir;
  // Each of these must be skipped without failing the unpack. The summary counts them together as
  // Android SDK files, the unsafe names included, so this list's size is the number expected
  // there.
  const std::vector<std::string> leftOut = {
      // Android SDK files
      "assets/cid", "assets/ad-viewer/a.js", "assets/dexopt/x", "assets/tt_mime_type.pro",
      // out of the folder, absolute, drive and Windows separators
      "assets/../x", "assets/a/../../x", "assets/a/..", "assets//abs", "assets/a\\b", "assets/..\\..\\y",
      "assets/\\abs", "assets/c:x", "assets/C:/x",
      // names Windows reserves
      "assets/CON", "assets/nul.txt", "assets/dir/Com1.tar.gz", "assets/lpt9", "assets/aux .png",
      "assets/conout$", "assets/COM\xC2\xB9", "assets/trail.", "assets/trail /x", "assets/d/end ",
  };
  // Archive name and the path it must get below the folder. Several are near misses of the list
  // above: cid2 beside cid, CONSOLE.txt beside CON, com10 beside Com1. "a/./b" and "a//c" are
  // folded to "a/b" and "a/c", whereas "assets//abs" is left out, since what follows "assets/"
  // there is the absolute path "/abs".
  const std::vector<std::pair<std::string, std::string>> extracted = {
      {"assets/cid2", "cid2"}, {"assets/ad-viewerx", "ad-viewerx"}, {"assets/a/./b", "a/b"},
      {"assets/a//c", "a/c"},  {"assets/empty", "empty"},           {"assets/CONSOLE.txt", "CONSOLE.txt"},
      {"assets/com10", "com10"}, {"assets/.hidden", ".hidden"},      {"assets/x.y.z", "x.y.z"},
  };
  // These count neither as extracted nor as left out: folder entries, and names that do not start
  // with exactly "assets/" in lower case. The folder entry assets/sub/ does not even make a
  // folder, as the tree expected below has no data/sub/.
  std::vector<Entry> entries = {{"assets/", {}}, {"assets/sub/", {}}, {"other/x", ToBytes("o")},
                                {"x/assets/y", ToBytes("o")}, {"Assets/z", ToBytes("o")}};
  for (const std::string& name : leftOut) entries.push_back({name, ToBytes("bad")});
  // Each file holds its own archive name, so contents that end up under another file's path are
  // noticed.
  for (const auto& [name, path] : extracted) entries.push_back({name, path == "empty" ? Bytes{} : ToBytes(name)});
  WriteZip(dir / "p.apk", entries);

  InstallOutcome r = Extract(dir / "p.apk", dir / "out/data");
  EXPECT_EQ(r.result, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The whole line is compared: 9 files extracted and 23 left out. The contents are a few dozen
  // bytes, which print as 0.0 MB.
  EXPECT_EQ(r.out, "veldrakken: extracted " + std::to_string(extracted.size()) + " files (0.0 MB) from " +
                       Port::NativePath(dir / "p.apk") + " into " + Port::NativePath(dir / "out/data") + ", left out " +
                       std::to_string(leftOut.size()) + " Android SDK files\n");
  for (const auto& [name, path] : extracted) {
    EXPECT_EQ(vktest::ReadFile(dir / "out/data/" + path), path == "empty" ? "" : name) << name;
  }
  EXPECT_EQ(Tree(dir / "out"), (std::set<std::string>{"data/", "data/a/", "data/a/b", "data/a/c", "data/cid2",
                                                      "data/ad-viewerx", "data/empty", "data/CONSOLE.txt",
                                                      "data/com10", "data/.hidden", "data/x.y.z"}));
  // The listing starts at the temporary folder, two levels above the data folder, so a name that
  // climbed out with one or two ".." would show up here.
  std::set<std::string> everything = {"p.apk", "out/"};
  for (const std::string& p : Tree(dir / "out")) everything.insert("out/" + p);
  EXPECT_EQ(Tree(dir.path()), everything) << "nothing outside the folder";
  EXPECT_FALSE(fs::exists(dir / "x"));
  // This path lies outside the temporary folder, where the listing above cannot see it.
  EXPECT_FALSE(fs::exists("/abs"));
}

TEST(ExtractAssets, NothingIsWrittenThroughLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need the right to make them on Windows";
#endif
  // A link entry in the archive is written as a plain file, never as a link.
  {
    vktest::TempDir dir;
    // 0120777 is the Unix mode of a symbolic link: the type bits 0120000 plus the permissions
    // 0777. For such an entry the contents are the link's target, here "../outside".
    WriteZip(dir / "p.apk", {{"assets/arclink", ToBytes("../outside"), false, 0120777}, {"assets/ok", ToBytes("ok")}});
    InstallOutcome r = Extract(dir / "p.apk", dir / "data");
    EXPECT_EQ(r.result, 0) << r.err;
    // symlink_status looks at the entry itself. Plain status would follow a link and judge its
    // target instead.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "data/arclink")));
    EXPECT_EQ(vktest::ReadFile(dir / "data/arclink"), "../outside");
    EXPECT_EQ(vktest::ReadFile(dir / "data/ok"), "ok");
  }
  // A file that would be written through a link (or below a file the
  // package writes) ends the unpack before anything is written, also in a
  // folder that was there before and that an earlier entry went through.
  const struct {
    // The one entry of the package that must stop the unpack; reason is the end of the error line
    // expected for it. The first case collides with a file from the same package, the others with
    // links already on disk.
    Entry bad;
    std::string reason;
  } cases[] = {
      {{"assets/arclink/x", ToBytes("x")}, "a file of the package stands where its folder must go"},
      {{"assets/dirlink/new", ToBytes("x")}, "its way leads through a link"},
      {{"assets/dirlink/sub/new", ToBytes("x")}, "its way leads through a link"},
      {{"assets/filelink", ToBytes("x")}, "its way leads through a link"},
      {{"assets/real/filelink", ToBytes("x")}, "its way leads through a link"},
      {{"assets/real/dirlink/new", ToBytes("x")}, "its way leads through a link"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so nothing written in one case can hide or cause a failure in
    // the next.
    vktest::TempDir dir;
    vktest::MakeDirs(dir / "outside");
    vktest::WriteFile(dir / "outside/file", "keep");
    vktest::MakeDirs(dir / "data");
    fs::create_directory_symlink(dir / "outside", dir / "data/dirlink");
    fs::create_symlink(dir / "outside/file", dir / "data/filelink");
    // The same two links once more, one level down in a real folder. The entry assets/real/ok
    // passes through that folder first, so having found "real" itself to be a proper folder must
    // not let the links inside it through.
    vktest::MakeDirs(dir / "data/real");
    fs::create_directory_symlink(dir / "outside", dir / "data/real/dirlink");
    fs::create_symlink(dir / "outside/file", dir / "data/real/filelink");
    // The bad entry stands between good ones. Those before it show whether anything is written
    // ahead of the check, and the one after it whether the unpack goes on.
    WriteZip(dir / "p.apk", {{"assets/arclink", ToBytes("../outside"), false, 0120777},
                             {"assets/ok", ToBytes("ok")},
                             {"assets/real/ok", ToBytes("ok")},
                             c.bad,
                             {"assets/later", ToBytes("never")}});
    InstallOutcome r = Extract(dir / "p.apk", dir / "data");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.err, "veldrakken: failed to extract " + c.bad.name + ": " + c.reason + "\n");
    EXPECT_EQ(r.out, "");
    // Also catches a folder made through the link: for dirlink/sub/new, a "sub" would appear in
    // outside even if the file itself were refused.
    EXPECT_EQ(Tree(dir / "outside"), std::set<std::string>{"file"}) << c.bad.name;
    EXPECT_EQ(vktest::ReadFile(dir / "outside/file"), "keep");
    std::set<std::string> written;
    // Lists one level by file name, which gives the links under their own names and does not enter
    // them.
    for (const auto& e : fs::directory_iterator(dir / "data")) written.insert(e.path().filename().string());
    // Neither arclink nor ok is there, although both come before the bad entry: the paths of the
    // whole package are checked before the first file is written.
    EXPECT_EQ(written, (std::set<std::string>{"dirlink", "filelink", "real"})) << c.bad.name;
    written.clear();
    for (const auto& e : fs::directory_iterator(dir / "data/real")) written.insert(e.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{"dirlink", "filelink"})) << c.bad.name;
  }
}

TEST(ExtractAssets, FailuresAndEmptyPackages) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "text.apk", "no zip");
  InstallOutcome r = Extract(dir / "text.apk", dir / "out");
  EXPECT_EQ(r.result, 1);
  // rfind with position 0 tests for a prefix. The reason after the colon is left open, so its
  // wording may change without breaking the test.
  EXPECT_EQ(r.err.rfind("veldrakken: cannot open " + Port::NativePath(dir / "text.apk") + ": ", 0), 0u) << r.err;
  // The package is opened before the destination is made, so a file that is no zip leaves no empty
  // folder behind.
  EXPECT_FALSE(fs::exists(dir / "out"));

  WriteZip(dir / "none.apk", {{"AndroidManifest.xml", ToBytes("m")}, {"assets/", {}}, {"res/x", ToBytes("x")}});
  vktest::WriteFile(dir / "file", "x");
  // "file" is a plain file, so no folder can be created below it.
  r = Extract(dir / "none.apk", dir / "file/out");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.err.rfind("veldrakken: cannot create " + Port::NativePath(dir / "file/out") + ": ", 0), 0u) << r.err;

  // A package without assets is a failure, yet the summary with its 0 files is still printed, on
  // the other stream. The bare "assets/" folder entry does not count as an asset.
  r = Extract(dir / "none.apk", dir / "out");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.out, "veldrakken: extracted 0 files (0.0 MB) from " + Port::NativePath(dir / "none.apk") + " into " +
                       Port::NativePath(dir / "out") + "\n");
  EXPECT_EQ(r.err, "veldrakken: no assets/ in " + Port::NativePath(dir / "none.apk") + ": is it the game's APK?\n");

  // One damaged entry among others ends the unpack in one line that says why.
  Bytes zip = ZipOf({{"assets/a", ToBytes("aaaa")},
                     {"assets/bad", ToBytes("damaged entry contents"), false},
                     {"assets/c", Bytes(3 * 1024 * 1024 / 2, 'c')}});
  // The entry is written with false for its third field, which stores it uncompressed, so its text
  // can be found as it is among the archive's bytes.
  const std::string marker = "damaged entry contents";
  auto at = std::search(zip.begin(), zip.end(), marker.begin(), marker.end());
  // Must be an ASSERT: the next line writes through the iterator, which would be past the end if
  // nothing was found.
  ASSERT_NE(at, zip.end());
  *at = 'D';  // the stored CRC no longer matches
  WriteBytes(dir / "damaged.apk", zip);
  r = Extract(dir / "damaged.apk", dir / "d");
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.err, "veldrakken: failed to extract assets/bad: CRC error\n");
  // Unlike the package without assets, a damaged one gets no summary line.
  EXPECT_EQ(r.out, "");
}

TEST(ExtractAssets, ManyFilesAndNamesGivenTwice) {
  // Files enough for every worker of the unpack; a name given twice (also
  // spelt another way) ends with its last entry's contents, each entry
  // counted, as an unpack one entry after the other leaves it.
  vktest::TempDir dir;
  std::vector<Entry> entries;
  std::set<std::string> tree;
  // 300 files spread over seven folders, f0 to f6. The filler of i * 37 % 5000 bytes makes the
  // sizes vary: 4995 for file135, 32 for file136. The last field alternates, so stored and
  // compressed entries are mixed.
  for (int i = 0; i < 300; ++i) {
    char folder[8], path[32];
    std::snprintf(folder, sizeof folder, "f%d/", i % 7);
    std::snprintf(path, sizeof path, "%sfile%d", folder, i);
    entries.push_back({std::string("assets/") + path, ToBytes(path + std::string(i * 37 % 5000, 'x')), i % 2 == 0});
    tree.insert(folder);
    tree.insert(path);
  }
  // The earlier versions go near the front and the later ones to the very end, with hundreds of
  // entries between them, so different workers may well hold the two versions at the same time.
  entries.insert(entries.begin() + 10, {"assets/twice", ToBytes("first")});
  // Far larger than the version that must win. If the two were written in parallel this one could
  // finish last, and a file overwritten without being cut to length would keep a tail of it.
  entries.insert(entries.begin() + 20, {"assets/f1/./again", Bytes(300000, 'a'), false});
  entries.push_back({"assets/twice", ToBytes("last")});
  entries.push_back({"assets/f1//again", ToBytes("again, last")});
  // Four entries but only two paths: the tree gains two names, while the summary must count 300 +
  // 4 = 304 files.
  tree.insert({"twice", "f1/again"});
  WriteZip(dir / "p.apk", entries);

  InstallOutcome r = Extract(dir / "p.apk", dir / "data");
  EXPECT_EQ(r.result, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("veldrakken: extracted 304 files (", 0), 0u) << r.out;
  EXPECT_EQ(Tree(dir / "data"), tree);
  for (const Entry& e : entries) {
    // Drops the 7 characters of "assets/".
    const std::string path = e.name.substr(7);
    // The two spellings "f1/./again" and "f1//again" are one file on disk, so the earlier entry's
    // contents cannot match. Both repeated names are checked after the loop instead.
    if (path.rfind("f1/", 0) == 0 && path.find("again") != std::string::npos) continue;
    if (path == "twice") continue;
    EXPECT_EQ(vktest::ReadFile(dir / "data/" + path), std::string(e.data.begin(), e.data.end())) << path;
  }
  EXPECT_EQ(vktest::ReadFile(dir / "data/twice"), "last");
  EXPECT_EQ(vktest::ReadFile(dir / "data/f1/again"), "again, last");
}

// ---- The staged install ----

class InstallGame : public ::testing::TestWithParam<int> {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on without its package.
  void SetUp() override {
    ASSERT_TRUE(vktest::WriteSampleApk(game, apk));
  }
  // Members are initialised in the order declared: info needs game, and apk and dest need dir.
  // Keep that order when adding fields.
  int game = GetParam();
  const Port::GameInfo& info = Port::GetGameInfo(game);
  vktest::TempDir dir;
  std::string apk = dir / "game.apk";
  // The parent folder "games" does not exist at first and holds nothing but the destination, so
  // staging and aside folders left behind are easy to spot beside it.
  std::string dest = dir / "games/data";
};

TEST_P(InstallGame, FreshDestination) {
  std::mutex lock;
  InstallOutcome r = Install(apk, dest, game, &lock);
  EXPECT_EQ(r.result, 0) << r.err;
  // The closing message goes to the error stream and the count of files to standard output, hence
  // the two separate checks.
  EXPECT_EQ(r.err,
            std::string("veldrakken: ") + info.fullTitle + " data installed in " + Port::NativePath(dest) + "\n");
  EXPECT_EQ(r.out.rfind("veldrakken: extracted " + std::to_string(info.expectedFileCount) + " files (", 0), 0u)
      << r.out;
  EXPECT_TRUE(Port::IsValidDataFolder(dest, game));
  EXPECT_EQ(Port::CountFiles(dest), info.expectedFileCount);
  std::set<std::string> top;
  for (const auto& e : fs::directory_iterator(dir / "games")) top.insert(e.path().filename().string());
  EXPECT_EQ(top, std::set<std::string>{"data"}) << "no staging or old folder is left";
  EXPECT_TRUE(lock.try_lock()) << "the lock is released";
  lock.unlock();
}

TEST_P(InstallGame, OldDataIsRotatedAsideAndDeletedLast) {
  vktest::GameEnv::MakeDataFolder(dest, game);
  vktest::WriteFile(dest + "/old-only.txt", "old");
  // With .old and .old2 taken, the old data has to move to the next free name, .old3, and must not
  // replace or delete these two.
  vktest::WriteFile(dest + ".old/keep", "1");
  vktest::WriteFile(dest + ".old2/keep", "2");
  // The staging folder is to start empty: were the leftover file kept, it would be moved into
  // place with the new data.
  vktest::WriteFile(dest + ".partial/stale.txt", "left from an interrupted run");
  InstallOutcome r = Install(apk, dest, game);
  EXPECT_EQ(r.result, 0) << r.err;
  EXPECT_TRUE(Port::IsValidDataFolder(dest, game));
  EXPECT_FALSE(fs::exists(dest + "/old-only.txt"));
  EXPECT_FALSE(fs::exists(dest + "/stale.txt"));
  EXPECT_FALSE(fs::exists(dest + ".partial"));
  EXPECT_FALSE(fs::exists(dest + ".old3")) << "the old data went through .old3 and was deleted";
  EXPECT_EQ(vktest::ReadFile(dest + ".old/keep"), "1");
  EXPECT_EQ(vktest::ReadFile(dest + ".old2/keep"), "2");

  // Old data that cannot be deleted (too deep a tree) stays under its aside
  // name, and the install still succeeds.
  std::string deep = dest + "/deep";
  // 66 folders below "deep" are more than RemoveTree goes down, as the test of its depth limit
  // shows.
  for (int level = 0; level < 66; ++level) deep += "/d";
  vktest::WriteFile(deep + "/file", "x");
  r = Install(apk, dest, game);
  EXPECT_EQ(r.result, 0) << r.err;
  // substr cuts off the destination, leaving "/deep/d/d...", so this is the same file below the
  // aside folder. The name .old3 is free again because the first install deleted it.
  EXPECT_TRUE(fs::exists(dest + ".old3" + deep.substr(dest.size()) + "/file"));
  EXPECT_FALSE(fs::exists(dest + "/deep"));
  EXPECT_TRUE(Port::IsValidDataFolder(dest, game));
}

TEST_P(InstallGame, IncompleteUnpackLeavesTheOldData) {
  samplepack::Pack pack = samplepack::Build(game);
  // Everything but the game's tag file is there: the unpack itself succeeds, and only the
  // completeness check can refuse the result.
  pack.assets.erase(info.tagFileName);
  ASSERT_TRUE(samplepack::WriteApk(pack, apk, nullptr));
  vktest::GameEnv::MakeDataFolder(dest, game);
  InstallOutcome r = Install(apk, dest, game);
  EXPECT_EQ(r.result, 1);
  // The message names the staging folder, because the check comes before anything is swapped into
  // the destination.
  EXPECT_EQ(r.err, "veldrakken: " + Port::NativePath(Port::StagingPath(dest)) + " is not the complete data of " +
                       info.fullTitle + "\n");
  EXPECT_EQ(vktest::ReadFile(dest + "/common.tag"), "common\n");
  EXPECT_EQ(vktest::ReadFile(dest + "/" + info.keyFiles[0].path), "x") << "the old data is untouched";
  EXPECT_FALSE(fs::exists(dest + ".partial")) << "what was unpacked is removed";

  // The other game's package is not complete data of this one either.
  ASSERT_TRUE(vktest::WriteSampleApk(Port::OtherGame(game), apk));
  // These failures share one destination, so the last check covers them all: the wrong game's
  // package and a package that does not exist.
  EXPECT_EQ(Install(apk, dest, game).result, 1);
  EXPECT_EQ(Install(dir / "missing.apk", dest, game).result, 1);
  EXPECT_EQ(vktest::ReadFile(dest + "/" + info.keyFiles[0].path), "x");
}

TEST_P(InstallGame, OnlyGameDataIsEverReplaced) {
  // A folder of other things is left alone, and so is a file.
  vktest::WriteFile(dest + "/letters/mum.txt", "dear mum");
  InstallOutcome r = Install(apk, dest, game);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.err, "veldrakken: " + Port::NativePath(dest) +
                       " already exists and is not a game data folder; it was left as it is. Give a new or empty "
                       "destination folder.\n");
  EXPECT_EQ(Tree(dir / "games"), (std::set<std::string>{"data/", "data/letters/", "data/letters/mum.txt"}));
  vktest::WriteFile(dir / "plain", "file");
  EXPECT_EQ(Install(apk, dir / "plain", game).result, 1);
  EXPECT_EQ(vktest::ReadFile(dir / "plain"), "file");

  // Empty folders and either game's data folders may be replaced.
  EXPECT_TRUE(Port::IsReplaceableDataFolder(dir / "nothing-here"));
  vktest::MakeDirs(dir / "empty");
  EXPECT_TRUE(Port::IsReplaceableDataFolder(dir / "empty"));
  // The other game's tag file alone makes the folder count as game data; the key files need not be
  // there.
  vktest::WriteFile(dir / "other/" + Port::GetGameInfo(Port::OtherGame(game)).tagFileName, "tag\n");
  EXPECT_TRUE(Port::IsReplaceableDataFolder(dir / "other"));
  // common.tag alone is enough too, so a damaged install can be repaired by installing over it.
  vktest::WriteFile(dir / "broken/common.tag", "common\n");  // an install that lost files
  EXPECT_EQ(Install(apk, dir / "broken", game).result, 0);
  EXPECT_TRUE(Port::IsValidDataFolder(dir / "broken", game));
}

// Runs each InstallGame test once for every value in kGames, which the fixture reads with
// GetParam.
INSTANTIATE_TEST_SUITE_P(BothGames, InstallGame, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

// ---- Folder operations ----

TEST(RemoveTree, LinksAreRemovedNotFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need the right to make them on Windows";
#endif
  vktest::TempDir dir;
  vktest::WriteFile(dir / "target/precious", "keep");
  vktest::WriteFile(dir / "tree/a/b/file", "x");
  fs::create_directory_symlink(dir / "target", dir / "tree/a/dirlink");
  fs::create_symlink(dir / "target/precious", dir / "tree/filelink");
  // A link to nothing: a check that follows links reports it as absent, and the folder holding it
  // could then never be emptied.
  fs::create_symlink(dir / "nowhere", dir / "tree/dangling");
  std::error_code ec;
  EXPECT_TRUE(Port::RemoveTree(dir / "tree", ec, 0));
  EXPECT_FALSE(ec);
  // Asks about the path itself, so a link left in its place would count as still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree")));
  EXPECT_EQ(vktest::ReadFile(dir / "target/precious"), "keep");
  EXPECT_TRUE(Port::RemoveTree(dir / "tree", ec, 0)) << "an absent path is removed";

  // A link given as the top is removed as a link too.
  fs::create_directory_symlink(dir / "target", dir / "toplink");
  Port::RemoveFolder(dir / "toplink");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "toplink")));
  EXPECT_TRUE(fs::exists(dir / "target/precious"));
}

TEST(RemoveTree, StopsBelow64Levels) {
  vktest::TempDir dir;
  std::string path = dir / "top";
  // The file ends up 67 levels below the top, past the limit.
  for (int level = 1; level <= 66; ++level) path += "/d";
  vktest::WriteFile(path + "/deep", "x");
  std::error_code ec;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Port::RemoveTree(dir / "top", ec, 0));
  EXPECT_EQ(ec, std::errc::directory_not_empty);
  EXPECT_TRUE(fs::exists(path + "/deep"));
  // Only a lower bound, so a slow machine cannot fail it. It shows that a folder that will not go
  // is tried again for a while, and makes this test take about a second.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << "twenty tries";

  // 64 levels below the top are still removed whole.
  std::string ok = dir / "ok";
  // 63 folders below the top put the file at level 64, the deepest that is still removed.
  for (int level = 1; level <= 63; ++level) ok += "/d";
  vktest::WriteFile(ok + "/file", "x");
  EXPECT_TRUE(Port::RemoveTree(dir / "ok", ec, 0));
  EXPECT_FALSE(fs::exists(dir / "ok"));
}

TEST(RenameWithRetries, RenamesAndReportsTheLastError) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "a/f", "x");
  std::error_code ec;
  Port::RenameWithRetries(dir / "a", dir / "b", ec);
  EXPECT_FALSE(ec);
  EXPECT_EQ(vktest::ReadFile(dir / "b/f"), "x");

  // A missing source is not given up on at once: the retries run their full course, so this test
  // needs about five seconds.
  auto start = std::chrono::steady_clock::now();
  Port::RenameWithRetries(dir / "a", dir / "c", ec);
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4900)) << "fifty tries";
}

TEST(MoveReplacing, TakesThePlaceOfAnExistingFile) {
  vktest::TempDir dir;
  vktest::WriteFile(dir / "new", "new");
  vktest::WriteFile(dir / "old", "old");
  std::error_code ec;
  EXPECT_TRUE(Port::System::MoveReplacing(dir / "new", dir / "old", ec)) << ec.message();
  EXPECT_EQ(vktest::ReadFile(dir / "old"), "new");
  EXPECT_FALSE(fs::exists(dir / "new"));

  // The source is gone after the first move. A move that fails must leave the existing target as
  // it was, not delete it beforehand.
  EXPECT_FALSE(Port::System::MoveReplacing(dir / "new", dir / "old", ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_EQ(vktest::ReadFile(dir / "old"), "new");
}

TEST(DataFolders, ChooseDataFolderTestsThatTheProgramFolderIsWritable) {
  vktest::GameEnv sandbox;
  for (int game : vktest::kGames) {
    const std::string base = Port::GetBaseDataFolder(game);
    EXPECT_EQ(Port::ChooseDataFolder(game), base);
    EXPECT_TRUE(fs::is_directory(base + ".partial")) << "the probe folder stays for the install";
    EXPECT_FALSE(fs::exists(base + ".partial/.write_test"));
    // A probe that cannot be written: the saves folder's data folder.
    fs::create_directories(base + ".partial/.write_test");
    // A folder now stands where the probe file would go, so it cannot be opened for writing.
    // Unlike permission bits, this also works when the tests run as root.
    EXPECT_EQ(Port::ChooseDataFolder(game), Port::GetSavesDataFolder(game));
    EXPECT_TRUE(fs::is_directory(base + ".partial")) << "a probe folder that was there before is kept";
  }
  // A base path below a plain file: here not even the probe folder can be created.
  vktest::WriteFile(sandbox.dir() / "file", "x");
  Port::SetBasePathOverride(sandbox.dir() / "file/sub");
  EXPECT_EQ(Port::ChooseDataFolder(1), Port::GetSavesDataFolder(1));
  // The override stays in force after the call, so the sandbox's own base path is put back before
  // the test ends.
  Port::SetBasePathOverride(sandbox.base());
}

TEST(DataFolders, ChooseDataFolderPassesOverAFolderOfOtherThings) {
  vktest::GameEnv sandbox;
  for (int game : vktest::kGames) {
    const std::string base = Port::GetBaseDataFolder(game);
    vktest::WriteFile(base + "/notes.txt", "mine");
    EXPECT_EQ(Port::ChooseDataFolder(game), Port::GetSavesDataFolder(game));
    EXPECT_FALSE(fs::exists(base + ".partial")) << "no probe beside a folder that is refused anyway";
    EXPECT_EQ(vktest::ReadFile(base + "/notes.txt"), "mine");
  }
  // A file of that name too.
  fs::remove_all(Port::GetBaseDataFolder(1));
  // The loop left a folder with notes.txt at this path, which has to go before a file can take its
  // name.
  vktest::WriteFile(Port::GetBaseDataFolder(1), "a file");
  EXPECT_EQ(Port::ChooseDataFolder(1), Port::GetSavesDataFolder(1));
}

TEST(DataFolders, NormalizeFolderPath) {
  vktest::TempDir dir;
  const std::string d = dir / "data";
  // Neither data nor sub exists, so ".." has to be resolved from the text of the path alone.
  for (const std::string& given : {d, d + "/", d + "//", d + "/.", d + "/./", d + "/sub/..", dir.path() + "//data"}) {
    EXPECT_EQ(Port::NormalizeFolderPath(given), d) << given;
  }
  // An empty path stays empty and does not turn into the current folder.
  EXPECT_EQ(Port::NormalizeFolderPath(""), "");
#ifdef _WIN32
  // Either separator, given back as '/'; a drive's root keeps its own.
  for (const std::string& given : {d + "\\", d + "\\.\\", dir.path() + "\\sub\\..\\data"}) {
    EXPECT_EQ(Port::NormalizeFolderPath(given), d) << given;
  }
  EXPECT_EQ(Port::NormalizeFolderPath("C:\\"), "C:/");
  EXPECT_EQ(Port::NormalizeFolderPath("C:/"), "C:/");
  const std::string cwd = fs::current_path().generic_string();
#else
  // The root is the one path whose slash is not a trailing one to strip.
  EXPECT_EQ(Port::NormalizeFolderPath("/"), "/");
  const std::string cwd = fs::current_path().string();
#endif
  EXPECT_EQ(Port::NormalizeFolderPath("out/"), cwd + "/out");
  // StagingPath appends ".partial" to the path as text: "." would become "..partial", a name
  // inside the current folder, while the absolute path gives a sibling of it.
  EXPECT_EQ(Port::NormalizeFolderPath("."), cwd) << "never \"..partial\" inside the folder";
}

TEST(DataFolders, TemporaryFolderPath) {
  vktest::TempDir tmp;
  vktest::EnvGuard env;
  env.Set("TMPDIR", tmp.path());
  env.Set("TMP", tmp.path());  // Windows' GetTempPathW asks TMP first
  const std::string a = Port::MakeTempFolderPath(), b = Port::MakeSetupTempFolder();
  // equivalent compares the folders themselves, so a temporary folder spelt differently, for
  // instance through a link, still matches.
  EXPECT_TRUE(fs::equivalent(fs::u8path(a).parent_path(), fs::u8path(tmp.path()))) << a;
  EXPECT_TRUE(std::regex_match(fs::u8path(a).filename().string(), std::regex("veldrakken-setup-[0-9a-f]{16}"))) << a;
  // Two calls in a row must not give the same path, or two setups could share one folder.
  EXPECT_NE(a, b);
  EXPECT_FALSE(fs::exists(a)) << "only the path is made";
  EXPECT_EQ(Port::StagingPath("/x/data"), "/x/data.partial");
}
