/*
 * Checks the sample packages against the game table and against what was written to disk. The
 * SamplePack cases run once for each entry of kGames and build their Pack anew, so they share no
 * state; what they write goes to a TempDir and is read back through libzip, the port's folder
 * check or plain file reads. Two of them also run the sample pack tool as a child program and
 * compare it with the library. The full-size test stands apart, uses game 0 and works in memory
 * alone.
 */
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "Port/App/GameTable.h"
#include "SamplePack.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"
#include "Support/TestPrograms.h"

namespace {
// The UTF-16 strings of a binary manifest's string pool.
std::vector<std::string> PoolStrings(const samplepack::Bytes& b) {
  // Reads two bytes, low byte first: 0x34 0x12 gives 0x1234. at() throws on an offset past the
  // end, so a broken manifest fails the test instead of reading outside the data.
  auto u16 = [&](size_t o) { return static_cast<unsigned>(b.at(o) | (b.at(o + 1) << 8)); };
  auto u32 = [&](size_t o) { return u16(o) | (u16(o + 2) << 16); };
  std::vector<std::string> out;
  EXPECT_EQ(u16(0), 0x0003u);
  size_t h = u16(2);
  EXPECT_EQ(u16(h), 0x0001u);
  unsigned n = u32(h + 8), flags = u32(h + 16), start = u32(h + 20), p = u16(h + 2);
  EXPECT_EQ(flags & 0x100, 0u);
  for (unsigned i = 0; i < n; ++i) {
    // A string's offset counts from the start of the string data, which itself counts from the
    // pool's header: h = 8, start = 100 and offset 6 give 114.
    size_t at = h + start + u32(h + p + 4 * i);
    unsigned len = u16(at);
    std::string s;
    // Only the low byte of each unit is kept, so ASCII strings come out as written and others do
    // not.
    for (unsigned k = 0; k < len; ++k) s += static_cast<char>(u16(at + 2 + 2 * k));
    out.push_back(s);
  }
  return out;
}
}  // namespace

class SamplePack : public ::testing::TestWithParam<int> {};

TEST_P(SamplePack, ApkIsADeterministicCompletePackage) {
  int game = GetParam();
  const Port::GameInfo& info = Port::GetGameInfo(game);
  samplepack::Pack pack = samplepack::Build(game);
  samplepack::Bytes apk = samplepack::ApkBytes(pack);
  // Compares with a second, separate Build, so a difference in either the building or the packing
  // shows up.
  EXPECT_EQ(apk, samplepack::ApkBytes(samplepack::Build(game))) << "same bytes every run";

  vktest::TempDir dir;
  std::string file = dir / "game.apk";
  ASSERT_TRUE(samplepack::WriteApk(pack, file, nullptr));
  int err = 0;
  // ZIP_CHECKCONS makes libzip refuse an archive whose records disagree with each other, which a
  // plain open could let pass.
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  ASSERT_NE(z, nullptr) << "libzip error " << err;
  EXPECT_EQ(zip_get_name(z, 0, 0), std::string("AndroidManifest.xml"));
  int assets = 0;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    std::string name = zip_get_name(z, i, 0);
    // "assets/" alone is 7 characters long and is left out, as are folder entries, which end in
    // '/'. What remains are the files the game table counts.
    if (name.size() > 7 && name.rfind("assets/", 0) == 0 && name.back() != '/') ++assets;
  }
  EXPECT_GE(assets, info.minAssetCount);
  EXPECT_EQ(assets, info.expectedFileCount);
  for (const char* name : {"assets/common.tag", "assets/common_android.tag"}) {
    EXPECT_GE(zip_name_locate(z, name, 0), 0) << name;
  }
  EXPECT_GE(zip_name_locate(z, (std::string("assets/") + info.tagFileName).c_str(), 0), 0);
  for (int i = 0; i < info.keyFileCount; ++i) {
    EXPECT_GE(zip_name_locate(z, (std::string("assets/") + info.keyFiles[i].path).c_str(), 0), 0)
        << info.keyFiles[i].path;
  }
  // A deflated entry reads back whole.
  zip_stat_t st;
  ASSERT_EQ(zip_stat(z, "assets/common.tag", 0, &st), 0);
  zip_file_t* f = zip_fopen(z, "assets/common.tag", 0);
  ASSERT_NE(f, nullptr);
  // st.size is the size after inflating, so one read has to return the whole entry.
  std::string text(st.size, '\0');
  EXPECT_EQ(zip_fread(f, text.data(), st.size), static_cast<zip_int64_t>(st.size));
  zip_fclose(f);
  EXPECT_EQ(text, "common\n");
  zip_close(z);

  // The strings come from the manifest in memory, not from the archive written above.
  std::vector<std::string> strings = PoolStrings(pack.rootFiles.at("AndroidManifest.xml"));
  EXPECT_NE(std::find(strings.begin(), strings.end(), info.packageId), strings.end());
  EXPECT_NE(std::find(strings.begin(), strings.end(), "2.0.1"), strings.end());
}

TEST_P(SamplePack, FolderIsValidDataOfItsGameOnly) {
  int game = GetParam();
  vktest::TempDir dir;
  ASSERT_TRUE(samplepack::WriteFolder(samplepack::Build(game), dir / "data", nullptr));
  EXPECT_TRUE(Port::IsValidDataFolder(dir / "data", game));
  // The same folder must fail for the other game, so the check has to tell the two games' data
  // apart.
  EXPECT_FALSE(Port::IsValidDataFolder(dir / "data", Port::OtherGame(game)));

  // The tool writes the same.
  auto r = vktest::RunProgram(VK_SAMPLEPACK, {"--game", Port::GetGameInfo(game).id, "--apk", dir / "t.apk"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Only the lengths are compared here, not the bytes.
  EXPECT_EQ(vktest::ReadFile(dir / "t.apk").size(), samplepack::ApkBytes(samplepack::Build(game)).size());
  EXPECT_EQ(vktest::RunProgram(VK_SAMPLEPACK, {"--game", "nope", "--apk", "x"}).exitCode, 2);
}

// The tests' copies of the package, from the run's cache or (without one)
// built in the test, are the package the writer makes, file for file.
TEST_P(SamplePack, TheTestsCopiesAreThePackageWithOrWithoutTheCache) {
  int game = GetParam();
  vktest::TempDir dir;
  // Maps each file's path below the folder, with '/' between names, to its contents. Two folders
  // compare equal only with the same names and the same bytes; empty folders do not show.
  auto files = [](const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(vktest::Utf8(folder))) {
      if (e.is_regular_file()) {
        out[std::filesystem::relative(e.path(), vktest::Utf8(folder)).generic_string()] =
            vktest::ReadFile(e.path().string());
      }
    }
    return out;
  };
  ASSERT_TRUE(samplepack::WriteFolder(samplepack::Build(game), dir / "written", nullptr));
  const samplepack::Bytes apkBytes = samplepack::ApkBytes(samplepack::Build(game));
  const std::string apk(apkBytes.begin(), apkBytes.end());
  const auto written = files(dir / "written");
  ASSERT_TRUE(vktest::WriteSampleFolder(game, dir / "copied"));
  ASSERT_TRUE(vktest::WriteSampleApk(game, dir / "copied.apk"));
  // EXPECT_TRUE on the comparison keeps a failure from printing the contents of whole packages, as
  // EXPECT_EQ would.
  EXPECT_TRUE(files(dir / "copied") == written);
  EXPECT_TRUE(vktest::ReadFile(dir / "copied.apk") == apk);

  // Declared after dir and so destroyed before it: the cache variable is back when TempDir's
  // destructor looks for the trash folder beside the cache.
  vktest::EnvGuard env;
  // The copies above must come first, as they use the run's cache if it has one; from here on the
  // variable is gone.
  env.Unset("VKTEST_SAMPLE_CACHE");
  ASSERT_TRUE(vktest::WriteSampleFolder(game, dir / "built"));
  ASSERT_TRUE(vktest::WriteSampleApk(game, dir / "built.apk"));
  EXPECT_TRUE(files(dir / "built") == written);
  EXPECT_TRUE(vktest::ReadFile(dir / "built.apk") == apk);
}

TEST_P(SamplePack, ReportsTheKeyFilesChecksums) {
  int game = GetParam();
  const Port::GameInfo& info = Port::GetGameInfo(game);
  samplepack::Pack pack = samplepack::Build(game);
  std::vector<samplepack::KeyFileCrc> crcs = samplepack::KeyFileCrcs(pack);
  // KeyFileCrcs leaves out a key file the pack lacks. The list would then be shorter than
  // keyFileCount, and the loop below would index past its end, so the test stops here.
  ASSERT_EQ(static_cast<int>(crcs.size()), info.keyFileCount);
  std::string lines;
  for (int i = 0; i < info.keyFileCount; ++i) {
    EXPECT_EQ(crcs[i].path, info.keyFiles[i].path);
    const samplepack::Bytes& data = pack.assets.at(crcs[i].path);
    EXPECT_EQ(crcs[i].crc32, crc32(0L, data.data(), static_cast<uInt>(data.size())));
    char line[128];
    // Must match the tool's output to the character: a checksum of 0xbeef is written as
    // "0000beef".
    std::snprintf(line, sizeof line, "%s %08x\n", crcs[i].path.c_str(), static_cast<unsigned>(crcs[i].crc32));
    lines += line;
  }
  auto r = vktest::RunProgram(VK_SAMPLEPACK, {"--game", info.id, "--crcs"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, lines);
}

// GameName supplies the last part of each test's name, so it ends in "/Fernmoor" or "/Rimefall"
// instead of a number.
INSTANTIATE_TEST_SUITE_P(BothGames, SamplePack, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

TEST(SamplePackFullSize, RealSizeHalfTextHalfIncompressibleSameFiles) {
  const samplepack::Pack small = samplepack::Build(0);
  const samplepack::Pack full = samplepack::BuildFullSize(0);
  EXPECT_EQ(full.assets.size(), small.assets.size()) << "the game's file count";
  EXPECT_EQ(full.rootFiles, small.rootFiles);
  std::size_t total = 0, text = 0, noise = 0, grown = 0;
  // These point into full.assets, which lives unchanged to the end of the test; each ends up at
  // the last file of its kind.
  const samplepack::Bytes* someText = nullptr;
  const samplepack::Bytes* someNoise = nullptr;
  for (const auto& [path, data] : full.assets) {
    total += data.size();
    if (path.rfind("sample/padding/", 0) != 0) {
      // For a path the small pack lacks, a single byte of 1 stands in, so the mismatch is reported
      // with its path where at() would throw.
      EXPECT_EQ(small.assets.count(path) ? small.assets.at(path) : samplepack::Bytes{1}, data) << path;
      continue;
    }
    ++grown;
    const bool isText = path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0;
    (isText ? text : noise) += data.size();
    (isText ? someText : someNoise) = &data;
  }
  EXPECT_GT(grown, 500u);  // most of the files are padding
  EXPECT_NEAR(static_cast<double>(total), static_cast<double>(samplepack::kFullSizeBytes),
              0.05 * samplepack::kFullSizeBytes);
  // The text may make up 45 to 55 percent of the padding's bytes.
  EXPECT_NEAR(static_cast<double>(text) / static_cast<double>(text + noise), 0.5, 0.05);
  ASSERT_TRUE(someText && someNoise);

  // The text deflates as text does; the rest does not deflate at all.
  auto deflated = [](const samplepack::Bytes& data) {
    // compressBound gives room for the worst case, and compress2 then sets size to the bytes
    // really used: 1,000 bytes that shrink to 300 give 0.3.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    samplepack::Bytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
    return static_cast<double>(size) / static_cast<double>(data.size());
  };
  EXPECT_LT(deflated(*someText), 0.5);
  EXPECT_GT(deflated(*someNoise), 0.99);

  EXPECT_TRUE(samplepack::BuildFullSize(0).assets == full.assets) << "the same bytes every run";
}
