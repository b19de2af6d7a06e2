/*
 * Holds two file readers, one over a data folder and one over a zip package, to the same
 * behaviour. Tests describe files in a samplepack::Pack, Readers writes that pack out in both
 * forms and opens a reader on each, and the test body runs the same calls on both through the
 * FilesManager interface. A FileHandler carries the state of one open file, so calls follow the
 * order open, read or seek, close. The remaining tests cover start-up checks, package lookup and
 * the process-wide instance.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/FilesManager.h"
#include "Core/FilesManagerAndroid.h"
#include "Port/App/GameTable.h"
#include "Port/Package/LooseFilesManager.h"
#include "Port/System/Paths.h"
#include "SamplePack.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

using samplepack::Bytes;
using vktest::TempDir;

namespace {

// A linear congruential generator whose unsigned arithmetic wraps, so a given seed yields the same
// bytes on each run. Taking bits 16 to 23 avoids the low bits, which repeat after short periods.
// Such data hardly compresses, which keeps a deflated entry large.
Bytes Noise(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  for (auto& b : out) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A package with the tags and whatever a test adds, with its manifest.
samplepack::Pack SmallPack(int game) {
  samplepack::Pack pack;
  pack.game = game;
  const Port::GameInfo& info = Port::GetGameInfo(game);
  pack.rootFiles["AndroidManifest.xml"] = samplepack::BinaryManifest(info.packageId, "2.0.1", 201);
  samplepack::AddTags(pack);
  return pack;
}

// The same pack as a data folder and as a package, with a reader over each.
struct Readers {
  // Must stay the first member: folder and apk are built from it, and since members are destroyed
  // in reverse order it outlives both readers.
  TempDir dir;
  std::string folder, apk;
  Port::LooseFilesManager loose;
  FilesManagerAndroid package;
  bool looseOk = false, packageOk = false;

  // A constructor cannot use ASSERT macros, because they return from the function. The outcome of
  // Init is therefore kept in two flags, which tests assert before using a reader that must have
  // opened.
  explicit Readers(const samplepack::Pack& pack) : folder(dir / "data"), apk(dir / "game.apk") {
    EXPECT_TRUE(samplepack::WriteFolder(pack, folder, nullptr));
    EXPECT_TRUE(samplepack::WriteApk(pack, apk, nullptr));
    looseOk = loose.Init(folder.c_str());
    packageOk = package.Init(apk.c_str());
  }
  // The pointers refer to members, so they are valid only while this object lives. The label tells
  // in a failure message which reader was at work.
  std::vector<std::pair<const char*, FilesManager*>> Both() { return {{"folder", &loose}, {"package", &package}}; }
};

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Reads the whole file in uneven steps.
Bytes ReadAll(FilesManager& fm, FileHandler& file) {
  // Needs an open file, since the size of a closed one is -1. The steps grow as 1, 10, 73, 514,
  // 3601 and so on, so reads start and end at odd offsets instead of on chunk borders.
  Bytes out(static_cast<std::size_t>(fm.GetFileSize(file)));
  std::size_t done = 0, step = 1;
  while (done < out.size()) {
    std::size_t n = std::min(step, out.size() - done);
    // A failed read is recorded without leaving the loop; done still advances, so the loop ends.
    if (!fm.ReadFile(file, out.data() + done, n)) ADD_FAILURE() << "read of " << n << " at " << done;
    done += n;
    step = step * 7 + 3;
  }
  return out;
}

class PerGame : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { VKTEST_USE_GAME(GetParam()); }
};

}  // namespace

TEST_P(PerGame, FolderAndPackageServeTheSameBytes) {
  samplepack::Pack pack = samplepack::Build(GetParam());
  // A stored entry (images are stored in the package) and a large deflated one.
  pack.Add("textures/sample_noise.png", Noise(300000, 7));
  pack.Add("sample/noise.bin", Noise(200000, 9));
  Readers r(pack);
  ASSERT_TRUE(r.looseOk);
  ASSERT_TRUE(r.packageOk);

  std::set<std::string> seen;
  for (const auto& [path, data] : pack.assets) {
    std::string name = BaseName(path);
    // Files are opened by base name alone. Two assets sharing a name would make one of them
    // compare against the other's bytes.
    ASSERT_TRUE(seen.insert(name).second) << "the sample package has one file per name: " << name;
    for (auto [label, fm] : r.Both()) {
      FileHandler file;
      ASSERT_TRUE(fm->OpenFile(file, name.c_str())) << label << " " << path;
      ASSERT_EQ(fm->GetFileSize(file), static_cast<std::int64_t>(data.size())) << label << " " << path;
      // Compared inside EXPECT_TRUE so that a mismatch does not print the contents of both
      // buffers.
      EXPECT_TRUE(ReadAll(*fm, file) == data) << label << " " << path;
      std::uint8_t extra;
      EXPECT_FALSE(fm->ReadFile(file, &extra, 1)) << label << ": reading past the end fails";
      fm->CloseFile(file);
    }
  }

  // Seeking back and skipping, in stored and deflated entries.
  for (const char* name : {"sample_noise.png", "noise.bin", "area1.man"}) {
    const Bytes* data = nullptr;
    for (const auto& [path, bytes] : pack.assets)
      if (BaseName(path) == name) data = &bytes;
    ASSERT_NE(data, nullptr);
    for (auto [label, fm] : r.Both()) {
      FileHandler file;
      ASSERT_TRUE(fm->OpenFile(file, name));
      Bytes buffer(160000);
      ASSERT_TRUE(fm->ReadFile(file, buffer.data(), 150000)) << label;
      // Going back from 150,000 to 70,000 is the hard case for a deflated entry, as a deflate
      // stream cannot simply be entered in the middle.
      ASSERT_TRUE(fm->SeekFile(file, 70000)) << label;
      ASSERT_TRUE(fm->ReadFile(file, buffer.data(), 1000)) << label;
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 1000, data->begin() + 70000)) << label << " " << name;
      // The read left the position at 71,000, and this skip moves it to 80,000. Skips of zero or a
      // negative count must not move it, which the next read proves by matching the data at
      // 80,000.
      fm->SkipBytes(file, 9000);
      fm->SkipBytes(file, 0);
      fm->SkipBytes(file, -5);
      ASSERT_TRUE(fm->ReadFile(file, buffer.data(), 10)) << label;
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 10, data->begin() + 80000)) << label << " " << name;
      ASSERT_TRUE(fm->SeekFile(file, 0)) << label;
      ASSERT_TRUE(fm->ReadFile(file, buffer.data(), 16)) << label;
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 16, data->begin())) << label << " " << name;
      fm->CloseFile(file);
    }
  }
}

TEST_P(PerGame, MapLayerFilesHoldTheirRunLengthLayers) {
  samplepack::Pack pack = samplepack::Build(GetParam());
  Readers r(pack);
  struct Layer {
    std::size_t size;
  } layers[] = {{1048576}, {262144}, {1048576}, {1048576}, {1048576}, {262144}, {262144}};
  for (auto [label, fm] : r.Both()) {
    FileHandler file;
    ASSERT_TRUE(fm->OpenFileOfType(file, "area1", "man", true)) << label;
    fm->SkipBytes(file, 5505024);
    std::vector<std::uint8_t> out(1048576);
    for (const Layer& layer : layers) {
      std::fill(out.begin(), out.end(), 0xAA);
      // Blocks follow one another without an index, so each call must leave the position exactly
      // at the next block. The failing one-byte read afterwards shows that the seven blocks use up
      // the file.
      EXPECT_TRUE(fm->ReadRleFile(file, out.data(), layer.size)) << label;
    }
    std::uint8_t extra;
    EXPECT_FALSE(fm->ReadFile(file, &extra, 1)) << label << ": nothing after the last layer";
    // The object layer marks three hunter starts.
    ASSERT_TRUE(fm->SeekFile(file, 5505024)) << label;
    // The third layer can only be reached by decoding the two before it, because their packed
    // sizes are not fixed. The three calls share one buffer, and the last fills it whole, so the
    // count below sees the third layer alone.
    ASSERT_TRUE(fm->ReadRleFile(file, out.data(), 1048576));
    ASSERT_TRUE(fm->ReadRleFile(file, out.data(), 262144));
    ASSERT_TRUE(fm->ReadRleFile(file, out.data(), 1048576));
    EXPECT_EQ(std::count(out.begin(), out.end(), 254), 3) << label;
    // Index 524,788, which is column 500 of row 512 when a row holds 1024 bytes.
    EXPECT_EQ(out[512 * 1024 + 500], 254) << label;
    fm->CloseFile(file);
  }
}

TEST_P(PerGame, InitLogsTheFileCountAndNeedsEveryTag) {
  int game = GetParam();
  samplepack::Pack pack = samplepack::Build(game);
  TempDir dir;
  std::string folder = dir / "data";
  ASSERT_TRUE(samplepack::WriteFolder(pack, folder, nullptr));
  {
    // Scoped so that this reader is gone before a tag is deleted from its folder.
    Port::LooseFilesManager fm;
    vktest::StderrCapture err;
    EXPECT_TRUE(fm.Init(folder.c_str()));
    std::string text = err.Take();
    std::string line =
        "I/Files: data folder " + Port::NativePath(folder) + ": " + std::to_string(pack.assets.size()) + " files\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(pack.assets.size(), static_cast<std::size_t>(Port::GetGameInfo(game).expectedFileCount));
  }

  const char* kTagMessage = "Failed to find TAG file: 'common_android.tag', check your asset folders, data packs etc.";
  pack.assets.erase("common_android.tag");
  // The folder was written while the pack still had the tag, so the file has to be removed by
  // hand; the package is written afterwards and lacks it already.
  std::filesystem::remove(folder + "/common_android.tag");
  std::string apk = dir / "game.apk";
  ASSERT_TRUE(samplepack::WriteApk(pack, apk, nullptr));
  Port::LooseFilesManager loose;
  FilesManagerAndroid package;
  for (auto [fm, path] : {std::pair<FilesManager*, std::string>{&loose, folder}, {&package, apk}}) {
    vktest::StderrCapture err;
    EXPECT_FALSE(fm->Init(path.c_str()));
    std::string text = err.Take();
    EXPECT_NE(text.find(kTagMessage), std::string::npos) << text;
    EXPECT_NE(text.find("E/FilesManager:"), std::string::npos) << text;
  }
  // The other tags are there: the file manager still opens files.
  FileHandler file;
  // A false result from Init over a missing tag does not close the package.
  EXPECT_TRUE(package.OpenFile(file, "common.tag"));
  package.CloseFile(file);
}

INSTANTIATE_TEST_SUITE_P(Games, PerGame, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

// Covers a file that is no zip archive and a path that does not exist. Both must log the path, and
// a later OpenFile must fail cleanly with a null handle.
TEST(FilesManagerAndroid, UnreadablePackage) {
  TempDir dir;
  vktest::WriteFile(dir / "broken.apk", "not a zip at all");
  for (std::string path : {dir / "broken.apk", dir / "missing.apk"}) {
    FilesManagerAndroid fm;
    vktest::StderrCapture err;
    EXPECT_FALSE(fm.Init(path.c_str()));
    std::string text = err.Take();
    EXPECT_NE(text.find("Failed to open package ZIP (self or OBB) at '" + path + "'. Error code: "), std::string::npos)
        << text;
    FileHandler file;
    EXPECT_FALSE(fm.OpenFile(file, "common.tag"));
    EXPECT_EQ(file.handle, nullptr);
  }
}

TEST(FilesManagerAndroid, FindsEntriesByFileNameFirstOneWins) {
  VKTEST_USE_GAME(0);
  samplepack::Pack pack = SmallPack(0);
  pack.Add("one/same.txt", "first");
  pack.Add("two/same.txt", "second");
  pack.rootFiles["outside.txt"] = Text("root file");
  Readers r(pack);
  ASSERT_TRUE(r.packageOk);
  FileHandler file;
  ASSERT_TRUE(r.package.OpenFile(file, "same.txt"));
  // Five characters suffice to tell the entries apart: the other one would give "secon".
  std::string text(5, '\0');
  EXPECT_TRUE(r.package.ReadFile(file, text.data(), 5));
  EXPECT_EQ(text, "first");
  r.package.CloseFile(file);
  EXPECT_TRUE(r.package.OpenFile(file, "outside.txt")) << "any folder of the package";
  r.package.CloseFile(file);
  EXPECT_FALSE(r.package.OpenFile(file, "Same.txt")) << "names are case-sensitive";
  // The handler was used before, so this shows that a failed open leaves no stale handle in it.
  EXPECT_EQ(file.handle, nullptr);
}

// What both readers share: names, types, sizes, short reads, run-length blocks.
class BothReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    samplepack::Pack pack = SmallPack(0);
    pack.Add("x.y.tga", "xy");
    pack.Add("grass.tga", "tga");
    pack.Add("grass.pkm", "pkm");
    pack.Add("rock.tga", "rock");
    pack.Add("ten.bin", "0123456789");
    pack.Add(std::string(140, 'n') + "." + std::string(20, 't'), "long");
    // Builds a block: a four-byte length, lowest byte first, then the body of (value, count)
    // pairs. The length counts body bytes, not pairs or output, so {7, 3, 9, 0} has length 4. A
    // length of -2 is stored as FE FF FF FF.
    auto rle = [](std::vector<std::uint8_t> body, std::int32_t length) {
      Bytes b;
      for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(length) >> (8 * k)));
      b.insert(b.end(), body.begin(), body.end());
      return b;
    };
    pack.Add("pairs.rle", rle({7, 3, 9, 0}, 4));
    pack.Add("empty.rle", rle({}, 0));
    pack.Add("negative.rle", rle({7, 3}, -2));
    pack.Add("odd.rle", rle({5, 2, 6}, 3));
    // An overrunning block followed by a good one: the second is still found.
    Bytes twice = rle({1, 200, 2, 200}, 4);
    Bytes next = rle({3, 4}, 2);
    twice.insert(twice.end(), next.begin(), next.end());
    pack.Add("overrun.rle", twice);
    pack.Add("cut.rle", rle({4, 2, 5}, 10));
    pack.Add("short.rle", Bytes{4, 0});
    Bytes big(80000);  // 80,000 bytes of pairs: more than one 64 KiB chunk
    // Each value stands twice in a row, so a pair covers just two bytes and the packed body is as
    // long as the output. Longer runs would shrink it below one chunk.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i / 2);
    pack.Add("big.rle", samplepack::RunLengthBlock(big));
    readers_ = std::make_unique<Readers>(pack);
    ASSERT_TRUE(readers_->looseOk);
    ASSERT_TRUE(readers_->packageOk);
  }
  // Created in SetUp, because Readers needs the finished pack in its constructor.
  std::unique_ptr<Readers> readers_;
};

TEST_F(BothReaders, NamesTypesAndSizes) {
  for (auto [label, fm] : readers_->Both()) {
    FileHandler file;
    EXPECT_EQ(fm->GetFileSize(file), -1) << label << ": never opened";
    EXPECT_STREQ(file.name, "");
    EXPECT_EQ(file.position, 0);
    EXPECT_FALSE(fm->OpenFile(file, "nodot")) << label;
    EXPECT_FALSE(fm->OpenFile(file, nullptr)) << label;
    EXPECT_FALSE(fm->OpenFileOfType(file, nullptr, "tga", true)) << label;
    EXPECT_FALSE(fm->OpenFile(file, "missing.tga")) << label;
    EXPECT_EQ(file.handle, nullptr);

    ASSERT_TRUE(fm->OpenFile(file, "x.y.tga")) << label;
    // The name is split at its last dot, so earlier dots stay part of the name.
    EXPECT_STREQ(fm->GetFileName(file), "x.y");
    EXPECT_STREQ(fm->GetFileType(file), "tga");
    EXPECT_EQ(fm->GetFileSize(file), 2);
    fm->CloseFile(file);
    EXPECT_EQ(fm->GetFileSize(file), -1) << label << ": closed";
    EXPECT_EQ(file.handle, nullptr);

    char text[8] = {};
    // The type argument is tried in place of the one in the name, so grass.tga opens grass.pkm.
    // For rock there is no pkm file, and the name as given is used.
    ASSERT_TRUE(fm->OpenFileWithType(file, "grass.tga", "pkm", true)) << label;
    EXPECT_TRUE(fm->ReadFile(file, text, 3));
    EXPECT_STREQ(text, "pkm");
    fm->CloseFile(file);
    ASSERT_TRUE(fm->OpenFileWithType(file, "rock.tga", "pkm", true)) << label;
    EXPECT_STREQ(fm->GetFileType(file), "tga");
    fm->CloseFile(file);

    std::string longName = std::string(140, 'n') + "." + std::string(20, 't');
    // The handler keeps at most 127 characters of the name and 15 of the type. The open succeeds
    // all the same, so the lookup must use the full name and not these shortened copies.
    ASSERT_TRUE(fm->OpenFile(file, longName.c_str())) << label;
    EXPECT_EQ(std::string(fm->GetFileName(file)), std::string(127, 'n'));
    EXPECT_EQ(std::string(fm->GetFileType(file)), std::string(15, 't'));
    fm->CloseFile(file);
    EXPECT_EQ(fm->ReservedQuery(), 0);
  }
}

TEST_F(BothReaders, AShortReadIsAFailure) {
  for (auto [label, fm] : readers_->Both()) {
    FileHandler file;
    char buffer[16] = {};
    EXPECT_FALSE(fm->ReadFile(file, buffer, 4)) << label << ": not open";
    ASSERT_TRUE(fm->OpenFile(file, "ten.bin"));
    EXPECT_TRUE(fm->ReadFile(file, buffer, 0)) << label;
    EXPECT_TRUE(fm->ReadFile(file, buffer, 6)) << label;
    // Six of ten bytes are consumed, so a request for six gets four and returns false. Those four
    // still land in the buffer, and the position moves to the end, where the next read fails too.
    EXPECT_FALSE(fm->ReadFile(file, buffer, 6)) << label << ": only 4 bytes are left";
    EXPECT_EQ(std::string(buffer, 4), "6789") << label << ": what arrived is kept";
    EXPECT_FALSE(fm->ReadFile(file, buffer, 1)) << label << ": at the end";
    fm->CloseFile(file);
    EXPECT_FALSE(fm->ReadFile(file, buffer, 1)) << label << ": closed";
  }
}

TEST_F(BothReaders, RunLengthBlocks) {
  // 0xAA marks bytes that must stay untouched. A count of 0 writes nothing, and a last value
  // without a count is ignored, so odd.rle gives 5, 5 and succeeds. A length of zero or less is a
  // failure. cut.rle promises 10 body bytes but has 3, so its one whole pair is written before the
  // call fails.
  struct Case {
    const char* name;
    std::size_t room;
    bool result;
    std::vector<std::uint8_t> written;  // the start of the destination afterwards
  } cases[] = {
      {"pairs.rle", 8, true, {7, 7, 7, 0xAA}},
      {"empty.rle", 8, false, {0xAA, 0xAA}},
      {"negative.rle", 8, false, {0xAA, 0xAA}},
      {"odd.rle", 8, true, {5, 5, 0xAA}},
      {"cut.rle", 8, false, {4, 4, 0xAA}},
      {"short.rle", 8, false, {0xAA}},
      {"overrun.rle", 300, false, std::vector<std::uint8_t>(200, 1)},
  };
  for (auto [label, fm] : readers_->Both()) {
    for (const Case& c : cases) {
      FileHandler file;
      ASSERT_TRUE(fm->OpenFile(file, c.name)) << c.name;
      // The 16 bytes beyond the room given to the call reveal a write past the destination.
      std::vector<std::uint8_t> out(c.room + 16, 0xAA);
      EXPECT_EQ(fm->ReadRleFile(file, out.data(), c.room), c.result) << label << " " << c.name;
      EXPECT_TRUE(std::equal(c.written.begin(), c.written.end(), out.begin())) << label << " " << c.name;
      if (std::string(c.name) == "overrun.rle") {
        // The first run takes 200 of the 300 bytes; the second also asks for 200 and is clipped to
        // the remaining 100, hence the false result.
        EXPECT_TRUE(std::all_of(out.begin() + 200, out.begin() + 300, [](auto b) { return b == 2; })) << label;
        EXPECT_EQ(out[300], 0xAA) << label << ": nothing past the destination";
        std::vector<std::uint8_t> next(8, 0);
        // Works only if the overrunning call consumed its whole body: 4 length bytes and 4 body
        // bytes put the position at 8, where the pair (3, 4) has its own header.
        EXPECT_TRUE(fm->ReadRleFile(file, next.data(), next.size())) << label << ": the next block";
        EXPECT_EQ(next, (std::vector<std::uint8_t>{3, 3, 3, 3, 0, 0, 0, 0})) << label;
      }
      fm->CloseFile(file);
    }
    FileHandler file;
    std::uint8_t out[4];
    EXPECT_FALSE(fm->ReadRleFile(file, out, sizeof out)) << label << ": not open";

    ASSERT_TRUE(fm->OpenFile(file, "big.rle"));
    std::vector<std::uint8_t> big(80000, 0xAA);
    EXPECT_TRUE(fm->ReadRleFile(file, big.data(), big.size())) << label;
    bool same = true;
    for (std::size_t i = 0; i < big.size(); ++i) same = same && big[i] == static_cast<std::uint8_t>(i / 2);
    EXPECT_TRUE(same) << label << ": across the 64 KiB chunks";
    fm->CloseFile(file);
  }
}

TEST(FilesManager, InstanceAndPositions) {
  // Holds only while nothing earlier in the same process has installed or requested an instance.
  EXPECT_EQ(FilesManager::GetInstalled(), nullptr);
  FilesManager& first = FilesManager::GetInstance();
  EXPECT_NE(dynamic_cast<FilesManagerAndroid*>(&first), nullptr) << "a package reader when none is installed";
  EXPECT_EQ(&FilesManager::GetInstance(), &first);
  FileHandler file;
  EXPECT_FALSE(first.OpenFile(file, "common.tag")) << "not initialised";
  // Ownership passes to FilesManager. The reference first is not used from here on, since the
  // object behind it may be gone.
  FilesManager::SetInstance(std::make_unique<Port::LooseFilesManager>());
  EXPECT_NE(dynamic_cast<Port::LooseFilesManager*>(&FilesManager::GetInstance()), nullptr);

  // The position helpers are static and work on the handler's numbers, so a size is enough and no
  // file need be open.
  file.size = 10;
  struct Case {
    std::int64_t set, move, expected;
  } cases[] = {{3, 0, 3}, {10, 0, 9}, {50, 0, 9}, {-4, 0, 0}, {5, 3, 8}, {5, 7, 9}, {5, -6, 0}, {2, -2, 0}};
  for (const Case& c : cases) {
    FilesManager::SetPosition(file, c.set);
    FilesManager::MovePosition(file, c.move);
    EXPECT_EQ(file.position, c.expected) << c.set << " " << c.move;
  }

  TempDir dir;
  vktest::WriteFile(dir / "f.txt", "1");
  // The flag chooses what counts as existing: a directory when true, a file when false. A path of
  // the other kind is reported as absent.
  EXPECT_TRUE(FilesManager::PathExists((dir / "f.txt").c_str(), false));
  EXPECT_FALSE(FilesManager::PathExists((dir / "f.txt").c_str(), true));
  EXPECT_TRUE(FilesManager::PathExists(dir.path().c_str(), true));
  EXPECT_FALSE(FilesManager::PathExists(dir.path().c_str(), false));
  EXPECT_FALSE(FilesManager::PathExists((dir / "none").c_str(), false));
  EXPECT_FALSE(FilesManager::PathExists(nullptr, false));
}
